// Stand-in network message queue: records each call and answers what the test scripted.
#include "NetMsgQueueStub.h"
#include "network_msg_queue.h"

namespace netmsgqstub {

stubkit::CallRecorder& Recorder()
{
    static stubkit::CallRecorder* r = new stubkit::CallRecorder;  // outlives static destructors
    return *r;
}

}  // namespace netmsgqstub

extern "C" int init_network_msg_queue(void)
{
    return netmsgqstub::Recorder().Call("init_network_msg_queue");
}
extern "C" int uninit_network_msg_queue(void)
{
    return netmsgqstub::Recorder().Call("uninit_network_msg_queue");
}
