/*
 * Checks RKUtilities's free helpers with table-driven cases: the seeded hash, URL encoding, string
 * duplication, boolean and sort-order parsing, time formatting, the millisecond clock and random
 * bytes, plus the ownership calls of RKAutoCharPtr. Each table row carries its input and expected
 * result, and the loops stream the input on failure so a failing row names itself. The time-text
 * test compares against strftime's own output rather than fixed strings, so it follows whatever
 * the C library writes at the edges of each field.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/time.h>

#include "base/RKAutoCharPtr.h"
#include "base/RKUtilities.h"

namespace {

// n can be shorter than the text, so a row with n 0 hashes no bytes whatever the data holds.
struct HashCase {
    uint32_t seed;
    const char* data;
    uint32_t n;
    uint32_t expected;
};

// With seed 0, a single byte hashes to its own value, so "\xff" gives 255. The "a\x80" and
// "\x80abc" rows pin bytes above 0x7F to their unsigned value.
const HashCase kHashCases[] = {
    {0, "abc", 3, 2230358368u},    // 0x84F09160
    {0, "a\x80", 2, 1627428915u},  // byte above 0x7F read unsigned (signed would give 2667538227)
    {0, "\xff", 1, 255u},          // the first byte alone is the first value
    {0,
        "\x80"
        "abc",
        4, 4165613280u},
    {5, "anything", 0, 5u},  // no bytes: the seed
    {0, "", 0, 0u},
    {0x12345678u, "x", 0, 0x12345678u},
};

TEST(RKUtilitiesHash, Cases)
{
    for (const HashCase& c : kHashCases)
        EXPECT_EQ(c.expected, RKUtilities::Hash(c.seed, c.data, c.n)) << c.data << " " << c.n;
}

struct EncodeCase {
    const char* in;
    const char* out;
};

// Letters, digits and -_.!~*'() pass through unchanged. Every other byte, '%' and bytes above 0x7F
// included, becomes '%' and two upper-case hex digits, so "/" gives "%2F".
const EncodeCase kEncodeCases[] = {
    {"a b/c", "a%20b%2Fc"},
    {"", ""},
    {"AZaz09", "AZaz09"},
    {"-_.!~*'()", "-_.!~*'()"},
    {"%+&=?#", "%25%2B%26%3D%3F%23"},
    {"\xe9t\xc3\xa9", "%E9t%C3%A9"},  // bytes above 0x7F: two upper-case hex digits
    {"\x01\x7f", "%01%7F"},
};

TEST(RKUtilitiesURLEncode, Cases)
{
    for (const EncodeCase& c : kEncodeCases)
        EXPECT_STREQ(c.out, RKUtilities::URLEncode(c.in).c_str()) << c.in;
    // A null input encodes to the empty text.
    EXPECT_STREQ("", RKUtilities::URLEncode(nullptr).c_str());
}

TEST(RKUtilitiesStrDup, NeverNull)
{
    // StrDup returns a fresh array even for null or empty input, so the copy never aliases its
    // argument and RKAutoCharPtr always has something to own.
    for (const char* s : {static_cast<const char*>(nullptr), "", "abc"}) {
        RKAutoCharPtr copy(RKUtilities::StrDup(s));
        ASSERT_NE(nullptr, copy.get());
        EXPECT_STREQ(s ? s : "", copy.get());
        EXPECT_NE(s, copy.get());
    }
}

struct BoolCase {
    const char* text;
    bool expected;
};

// Only "true", in any letter case, gives true. Surrounding blanks, "1", "yes", the empty text and
// null all give false.
const BoolCase kBoolCases[] = {
    {"true", true},
    {"TRUE", true},
    {"tRuE", true},
    {"false", false},
    {"1", false},
    {"yes", false},
    {"", false},
    {"true ", false},
    {" true", false},
    {nullptr, false},
};

TEST(RKUtilitiesStr2Bool, Cases)
{
    for (const BoolCase& c : kBoolCases)
        EXPECT_EQ(c.expected, RKUtilities::Str2Bool(c.text)) << (c.text ? c.text : "(null)");
}

TEST(RKUtilitiesSortOrder2Int, TableAndDefault)
{
    // Each pair is an input and its expected result: 0 to 3 map to themselves, and anything else,
    // negatives included, maps to 0.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c[1], RKUtilities::SortOrder2Int(c[0])) << c[0];
}

TEST(RKUtilitiesTM2Str, Formats)
{
    struct tm t = {};
    // tm_year counts from 1900 and tm_mon from 0, so an all-zero tm prints year 1900, month 01 and
    // day 00; year 111 with month 1 prints 2011/02.
    EXPECT_STREQ("1900/01/00 00:00:00", RKUtilities::TM2Str(t).c_str());
    t.tm_year = 111;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 4;
    t.tm_min = 5;
    t.tm_sec = 6;
    EXPECT_STREQ("2011/02/03 04:05:06", RKUtilities::TM2Str(t).c_str());
    t.tm_year = 10000 - 1900;  // does not fit the 20-byte text
    EXPECT_STREQ("", RKUtilities::TM2Str(t).c_str());
}

// Each field of a time at the edges of its plain form (a year of four digits, other fields of two)
// and beyond: the text is strftime's, the empty text (and false) where strftime's does not fit.
TEST(RKUtilitiesTM2Str, WritesWhatStrftimeWrites)
{
    // The values sit around each field's plain range and at the int limits. Each one replaces a
    // single field of 2011-02-03 04:05:06 at a time.
    const int values[] = {
        INT_MIN, -1901, -1900, -1000, -901, -900, -10, -2, -1, 0, 1, 9, 10, 59, 60, 98, 99, 100, 8099, 8100, INT_MAX};
    int tm::*const members[] = {&tm::tm_year, &tm::tm_mon, &tm::tm_mday, &tm::tm_hour, &tm::tm_min, &tm::tm_sec};
    for (auto member : members) {
        for (int value : values) {
            struct tm t = RKUtilities::CalendarTime(2011, 2, 3, 4, 5, 6);
            t.*member = value;
            char expected[RKUtilities::kTimeTextSize];
            // strftime returns 0 when the text does not fit, and the buffer's content is then not
            // defined, so the expected text is cleared.
            if (std::strftime(expected, sizeof expected, "%Y/%m/%d %H:%M:%S", &t) == 0)
                expected[0] = '\0';
            char text[RKUtilities::kTimeTextSize];
            SCOPED_TRACE(value);
            // TM2Text must report true exactly when strftime's text fits, and write the same text.
            EXPECT_EQ(expected[0] != '\0', RKUtilities::TM2Text(t, text));
            EXPECT_STREQ(expected, text);
            EXPECT_STREQ(expected, RKUtilities::TM2Str(t).c_str());
        }
    }
}

TEST(RKUtilitiesMillisecondTime, FollowsTheTimeOfDay)
{
    auto now = [] {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        return static_cast<uint32_t>(uint64_t(tv.tv_sec) * 1000u + uint64_t(tv.tv_usec) / 1000u);
    };
    const uint32_t before = now();
    const uint32_t t = RKUtilities::MillisecondTime();
    const uint32_t after = now();
    // Unsigned differences keep the check right even if the 32-bit millisecond count wraps between
    // the calls: t must lie between before and after.
    EXPECT_LE(uint32_t(t - before), uint32_t(after - before));  // modulo 2^32
}

TEST(RKUtilitiesRandomBytes, FillsFromOpenSSL)
{
    char a[32] = {}, b[32] = {};
    EXPECT_EQ(1, RKUtilities::RandomBytes(a, sizeof a));
    EXPECT_EQ(1, RKUtilities::RandomBytes(b, sizeof b));
    // Two 32-byte draws that matched would point to a fixed source; a zero-length request still
    // returns 1.
    EXPECT_NE(0, std::memcmp(a, b, sizeof a));
    EXPECT_EQ(1, RKUtilities::RandomBytes(a, 0));
}

TEST(RKUtilitiesRandomBytes, LeavesTheStandardGeneratorAlone)
{
    std::srand(42);
    const int expected = std::rand();
    std::srand(42);
    char buf[128];
    ASSERT_EQ(1, RKUtilities::RandomBytes(buf, sizeof buf));
    // The value rand gives after srand(42) must be the same with RandomBytes called in between, so
    // RandomBytes neither reseeds nor draws from rand.
    EXPECT_EQ(expected, std::rand());
}

TEST(RKAutoCharPtr, OwnsItsArray)
{
    RKAutoCharPtr p(new char[4]());
    EXPECT_NE(nullptr, p.get());
    p.reset(new char[8]());
    // After release, p holds nothing and the caller owns the array, so the test deletes it itself.
    char* raw = p.release();
    EXPECT_EQ(nullptr, p.get());
    delete[] raw;
}

}  // namespace
