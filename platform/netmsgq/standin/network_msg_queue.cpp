// Stand-in network message queue: records each call and answers what the test scripted.
#include "NetMsgQueueStandin.h"
#include "network_msg_queue.h"

namespace netmsgqstandin {

standinkit::CallRecorder& Recorder()
{
    static standinkit::CallRecorder* r = new standinkit::CallRecorder;  // outlives static destructors
    return *r;
}

}  // namespace netmsgqstandin

extern "C" int init_network_msg_queue(void)
{
    return netmsgqstandin::Recorder().Call("init_network_msg_queue");
}
extern "C" int uninit_network_msg_queue(void)
{
    return netmsgqstandin::Recorder().Call("uninit_network_msg_queue");
}
