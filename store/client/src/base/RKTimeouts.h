// Time-outs of the client's connections (in seconds, the toolkit's units), and the clock that
// deadlines are measured on.
#ifndef RK_TIMEOUTS_H
#define RK_TIMEOUTS_H

#include <cstdint>
#include <time.h>

namespace RKTimeouts {

// Connect and send time-out of every connection.
constexpr int kSendSeconds = 30;
// Receive time-out: the longest wait for one read.
constexpr int kRecvSeconds = 88;

// Milliseconds of a time-out in the toolkit's units (seconds when positive, microseconds when
// negative, rounded up); 0 for none.
inline int64_t TimeoutMs(int timeout)
{
    return timeout > 0 ? int64_t{timeout} * 1000 : (-int64_t{timeout} + 999) / 1000;
}

// Milliseconds on the monotonic clock, for deadlines.
inline int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace RKTimeouts

#endif
