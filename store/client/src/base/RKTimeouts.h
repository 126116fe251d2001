// Time-outs of the client's connections (in seconds, the toolkit's units).
#ifndef RK_TIMEOUTS_H
#define RK_TIMEOUTS_H

namespace RKTimeouts {

// Connect and send time-out of every connection.
constexpr int kSendSeconds = 30;
// Receive time-out: the longest wait for one read.
constexpr int kRecvSeconds = 88;

}  // namespace RKTimeouts

#endif
