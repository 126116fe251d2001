// Bounds on what a peer can make one exchange cost. Each is a setting: the environment variable
// named below, read once at first use; its default when unset or not a positive number.
//
//   RKWS_MAX_ANSWER_BYTES   the largest answer of one exchange, counted as received and, for a
//                           compressed SOAP answer, again after decompression; default 64 MiB
//   RKWS_MAX_VALUE_BYTES    the largest single text value of a SOAP answer; default 1 MiB
//   RKWS_EXCHANGE_DEADLINE  seconds one exchange may take from its connect to the end of its
//                           answer, head and body; default 300
//
// A SOAP call over a bound fails with RK_WS_ERR_SOAP_BASE - 45 (length), past its deadline with
// RK_WS_ERR_EOF like a receive time-out; a plain HTTP request fails with RK_WS_ERR_IO.
#ifndef RK_LIMITS_H
#define RK_LIMITS_H

#include <cstdint>

namespace RKLimits {

uint64_t MaxAnswerBytes();
uint64_t MaxValueBytes();
int64_t DeadlineMs();

// For tests: replaces the settings (0 keeps a setting as it is) until Reset.
void Override(uint64_t maxAnswerBytes, uint64_t maxValueBytes, int64_t deadlineMs);
void Reset();

}  // namespace RKLimits

#endif
