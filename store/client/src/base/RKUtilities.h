// RKUtilities: the helper functions shared by the service client. This header holds the base ones
// (text, numbers, time, random bytes); the others are declared with their concern:
// soap/RKStatus.h (status codes), http/ServiceEnvironment.h (environment and base URL),
// base/UniqueIdentifier.h (device identifier), boxart/BoxArtFiles.h (box-art names and image
// records) and calls/RKConvert.h (service responses into result records).
#ifndef RK_UTILITIES_H
#define RK_UTILITIES_H

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>

#include "RK_WS.h"
#include "base/RKString.h"

namespace RKUtilities {

// A new array (array new) holding a copy of s; never null (one byte "" for a null or empty s).
char* StrDup(const char* s);
// Fills a text record with a StrDup copy of s and the copy's length.
void SetText(RK_WS_String& record, const char* s);
// True when s equals "true" ignoring case.
bool Str2Bool(const char* s);
// A required text: given and not empty.
inline bool Given(const char* s)
{
    return s != nullptr && s[0] != '\0';
}
// Sort orders 0 to 3 map to 0 to 3; anything else gives 0.
int SortOrder2Int(RK_WS_SortOrder order);
// Letters, digits and "-_.!~*'()" pass; every other byte becomes %XX (upper-case hex).
RKString URLEncode(const char* s);
// The n bytes as lower-case hex digits, two per byte (a digest as md5sum and sha256sum print it).
RKString HexDigits(const unsigned char* bytes, size_t n);
// Room for the text of TM2Str: 19 characters and the terminator.
const size_t kTimeTextSize = 20;
// "%Y/%m/%d %H:%M:%S" as strftime writes it; the empty text when the time does not fit that form.
RKString TM2Str(const struct tm& t);
// The same into text; false (and text empty) when the time does not fit.
bool TM2Text(const struct tm& t, char (&text)[kTimeTextSize]);
// The broken-down time of a calendar date and time of day (month 1-12, full year).
struct tm CalendarTime(int year, int month, int day, int hour, int minute, int second);
// Days since 1970-01-01 of a proleptic Gregorian date (month 1 to 12).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
// Seconds since 1970-01-01 00:00:00 UTC of a calendar date and time of day, in 64 bits.
int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second);
// Whether a number of seconds fits the time type T (time_t is 32 bits on the device).
template <class T> bool FitsIn(int64_t seconds)
{
    return seconds >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
        seconds <= static_cast<int64_t>(std::numeric_limits<T>::max());
}
// Milliseconds of the time of day, wrapping modulo 2^32.
uint32_t MillisecondTime();
// FNV-1 steps over the n bytes (read unsigned), starting from seed.
uint32_t Hash(uint32_t seed, const char* data, uint32_t n);
// n bytes from OpenSSL's generator (seeded by OpenSSL itself); 1 on success, else failure.
int RandomBytes(char* buf, uint32_t n);
// vsnprintf into buf (at most bufsize bytes with the terminator); returns buf. Stops the process
// when buf or format is null or bufsize is below 2.
char* safe_snprintf(char* buf, size_t bufsize, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace RKUtilities

#endif
