/*
 * Implements the base helpers: zero-terminated copies allocated with array new, URL and hex
 * encoding over fixed digit tables, calendar arithmetic in 64 bits, a 32-bit FNV-1 hash, OpenSSL
 * random bytes and a snprintf wrapper that aborts on bad arguments. The functions keep no state
 * between calls besides the constant tables in the anonymous namespace.
 */
#include "base/RKUtilities.h"

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <openssl/rand.h>
#include <strings.h>
#include <sys/time.h>

namespace {

// Sort orders 0 to 3 and the number each is sent as.
const int kSortOrders[] = {0, 1, 2, 3};

// Bytes that URL encoding leaves as they are, besides letters and digits.
const char kUrlUnreserved[] = "-_.!~*'()";

bool UrlPassesUnchanged(unsigned char b)
{
    // The b != 0 test matters because strchr finds the terminator for a zero byte and would let it
    // pass.
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
        (b != 0 && std::strchr(kUrlUnreserved, b) != nullptr);
}

// The 32-bit FNV prime.
const uint32_t kFnvPrime = 16777619u;

}  // namespace

char* RKUtilities::StrDup(const char* s)
{
    // A null s is treated as the empty string, so its copy is a single terminator.
    const size_t n = s != nullptr ? std::strlen(s) : 0;
    char* copy = new char[n + 1];
    if (n > 0)
        std::memcpy(copy, s, n);
    copy[n] = '\0';
    return copy;
}

void RKUtilities::SetText(RK_WS_String& record, const char* s)
{
    record.text = StrDup(s);
    // The length comes from the copy, so a null s gives length 0.
    record.length = static_cast<uint32_t>(std::strlen(record.text));
}

bool RKUtilities::Str2Bool(const char* s)
{
    return s != nullptr && strcasecmp(s, "true") == 0;
}

int RKUtilities::SortOrder2Int(RK_WS_SortOrder order)
{
    const int count = static_cast<int>(sizeof kSortOrders / sizeof kSortOrders[0]);
    // An order outside the table, a negative one included, maps to 0 instead of reading past the
    // array.
    return order >= 0 && order < count ? kSortOrders[order] : 0;
}

RKString RKUtilities::URLEncode(const char* s)
{
    static const char kHex[] = "0123456789ABCDEF";
    RKString encoded;
    if (s == nullptr)
        return encoded;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p) {
        if (UrlPassesUnchanged(*p)) {
            encoded += static_cast<char>(*p);
        } else {
            // Each byte becomes '%' and its two upper-case hex digits, high nibble first: a space
            // (0x20) gives "%20".
            const char escape[3] = {'%', kHex[*p >> 4], kHex[*p & 0x0F]};
            encoded.append(escape, 3);
        }
    }
    return encoded;
}

RKString RKUtilities::HexDigits(const unsigned char* bytes, size_t n)
{
    static const char kHex[] = "0123456789abcdef";
    RKString text;
    for (size_t i = 0; i < n; ++i) {
        // For example, 0xAB becomes "ab".
        const char pair[2] = {kHex[bytes[i] >> 4], kHex[bytes[i] & 0x0F]};
        text.append(pair, 2);
    }
    return text;
}

struct tm RKUtilities::CalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    // Zero-initialised, so tm_wday, tm_yday and tm_isdst are 0; nothing normalises out-of-range
    // fields.
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

RKString RKUtilities::TM2Str(const struct tm& t)
{
    char text[kTimeTextSize];
    TM2Text(t, text);
    return RKString(text);
}

bool RKUtilities::TM2Text(const struct tm& t, char (&text)[kTimeTextSize])
{
    // A time whose year has four digits and whose other fields two is written here, each field
    // with the separator after it; any other time as strftime writes it.
    const struct {
        int64_t value;
        int64_t low, high;
        int digits;
        char separator;
    } parts[] = {{int64_t{t.tm_year} + 1900, 1000, 9999, 4, '/'}, {int64_t{t.tm_mon} + 1, 0, 99, 2, '/'},
        {t.tm_mday, 0, 99, 2, ' '}, {t.tm_hour, 0, 99, 2, ':'}, {t.tm_min, 0, 99, 2, ':'}, {t.tm_sec, 0, 99, 2, '\0'}};
    // Every field must fall within its bounds: a year below 1000 or above 9999, or any other field
    // negative or over 99, sends the time to strftime.
    bool plain = true;
    for (const auto& part : parts)
        plain = plain && part.value >= part.low && part.value <= part.high;
    if (!plain) {
        // strftime returns 0 when its result would not fit in 20 bytes, and text is then emptied.
        if (std::strftime(text, kTimeTextSize, "%Y/%m/%d %H:%M:%S", &t) != 0)
            return true;
        text[0] = '\0';
        return false;
    }
    char* out = text;
    for (const auto& part : parts) {
        int64_t value = part.value;
        // Digits are written right to left, so leading zeros appear: a month value of 3 becomes
        // "03".
        for (int i = part.digits - 1; i >= 0; --i, value /= 10)
            out[i] = static_cast<char>('0' + value % 10);
        out += part.digits;
        *out++ = part.separator;
    }
    // The fixed form fills 14 digits and 6 separators, 20 bytes in all, with the last separator as
    // the terminator: exactly kTimeTextSize.
    return true;
}

int64_t RKUtilities::DaysFromCivil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as months 13 and 14 of the previous year, so the leap day comes
    // at the end of a year.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years; each era is 400 years, or
    // 146097 days.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day within the March-based year: March gives (0+2)/5 = 0, April (153+2)/5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes the epoch day 0: for 1970, 1, 1, y is 1969, era 4, yoe 369, doy 306 and doe
    // 135080, and 4 × 146097 + 135080 = 719468.
    return era * 146097 + doe - 719468;
}

int64_t RKUtilities::UtcSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // The day, hour and minute products are formed in int64_t, so none of them overflows 32 bits.
    return DaysFromCivil(year, month, day) * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

uint32_t RKUtilities::MillisecondTime()
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    // The product is taken in 64 bits and then truncated, so the value wraps every 2^32 ms, about
    // 49.7 days.
    return static_cast<uint32_t>(
        static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u);
}

uint32_t RKUtilities::Hash(uint32_t seed, const char* data, uint32_t n)
{
    assert(data != nullptr || n == 0);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    uint32_t h = seed;
    // An n of 0 returns seed unchanged.
    for (uint32_t i = 0; i < n; ++i)
        h = (h * kFnvPrime) ^ bytes[i];
    return h;
}

// Key material: only OpenSSL's own seeding from the system's entropy, never a time-based seed.
int RKUtilities::RandomBytes(char* buf, uint32_t n)
{
    assert(buf != nullptr);
    // RAND_bytes takes an int count, so a larger request fails with 0 instead of being truncated.
    if (n > static_cast<uint32_t>(INT_MAX))
        return 0;
    // RAND_poll is tried only when the generator reports itself unseeded; if it also fails, no
    // bytes are produced.
    if (RAND_status() != 1 && RAND_poll() != 1)
        return 0;
    return RAND_bytes(reinterpret_cast<unsigned char*>(buf), static_cast<int>(n));
}

char* RKUtilities::safe_snprintf(char* buf, size_t bufsize, const char* format, ...)
{
    // Checked even in builds without assertions: the message mimics assert's, and abort stops the
    // process.
    if (!((buf != 0) && (format != 0) && (bufsize > 1))) {
        std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", __FILE__, __LINE__, __func__,
            "(buf != 0) && (format != 0) && (bufsize > 1)");
        std::abort();
    }
    va_list args;
    va_start(args, format);
    // Output longer than bufsize - 1 is cut without notice, but the result is always terminated.
    std::vsnprintf(buf, bufsize, format, args);
    va_end(args);
    return buf;
}
