// The device's network message queue ("libnetwork_msg_queue.so"). 0 = success.
#ifndef NETWORK_MSG_QUEUE_H
#define NETWORK_MSG_QUEUE_H

#ifdef __cplusplus
extern "C" {
#endif

int init_network_msg_queue(void);
int uninit_network_msg_queue(void);

#ifdef __cplusplus
}
#endif

#endif  // NETWORK_MSG_QUEUE_H
