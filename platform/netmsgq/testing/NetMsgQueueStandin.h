// Test side of the stand-in network message queue. Calls are recorded by name
// ("init_network_msg_queue", "uninit_network_msg_queue"); each answers 0 unless a result is
// scripted for its name.
#ifndef NET_MSG_QUEUE_STANDIN_H
#define NET_MSG_QUEUE_STANDIN_H

#include "CallRecorder.h"

namespace netmsgqstandin {

standinkit::CallRecorder& Recorder();

}  // namespace netmsgqstandin

#endif  // NET_MSG_QUEUE_STANDIN_H
