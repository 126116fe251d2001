#include <gtest/gtest.h>

#include <string>

#include "base/RKString.h"

namespace {

TEST(RKString, DefaultIsEmptyWithCapacitySeven)
{
    RKString s;
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(0u, s.length());
    EXPECT_EQ(7u, s.capacity());
    EXPECT_STREQ("", s.c_str());
}

struct Growth {
    bool append;        // append the second text, else assign it
    uint32_t first;     // length assigned first (from capacity 7)
    uint32_t second;    // length assigned or appended next
    uint32_t capacity;  // capacity afterwards
};

// Assignment: buffer size ((c/2 > n/3 ? c + c/2 : n) + 8) rounded down to a multiple of 8 for n
// bytes at capacity c; capacity = size - 1. An append that does not fit grows a fresh capacity-7
// string by the same rule for the total length.
const Growth kGrowth[] = {
    {false, 0, 7, 7},        // fits
    {false, 0, 8, 15},       // c=7: 3 > 2 -> 10 + 8 = 18 -> 16
    {false, 0, 9, 15},       // 3 > 3 fails -> 9 + 8 = 17 -> 16
    {false, 0, 20, 23},      // 28 -> 24
    {false, 20, 100, 103},   // c=23: 11 > 33 fails -> 108 -> 104
    {false, 100, 104, 159},  // c=103: 51 > 34 -> 154 + 8 = 162 -> 160
    {false, 100, 50, 103},   // shrinking keeps the buffer
    {true, 7, 1, 15},        // total 8 -> 16
    {true, 15, 1, 23},       // capacity 15, total 16: 16 + 8 = 24
    {true, 10, 3, 15},       // fits in 15
    {true, 100, 10, 111},    // capacity 103, total 110 -> 118 -> 112 (not c + c/2)
    {true, 100, 3, 103},     // fits
    {true, 0, 0, 7},         // appending nothing
};

TEST(RKString, CapacityAfterGrowth)
{
    for (const Growth& c : kGrowth) {
        SCOPED_TRACE(testing::Message() << c.first << (c.append ? " + " : " then ") << c.second);
        const std::string a(c.first, 'a'), b(c.second, 'b');
        RKString s;
        s.assign(a.data(), c.first);
        if (c.append)
            s.append(b.data(), c.second);
        else
            s.assign(b.data(), c.second);
        EXPECT_EQ(c.capacity, s.capacity());
        EXPECT_EQ(c.append ? a + b : b, s.c_str());
        EXPECT_EQ(c.append ? c.first + c.second : c.second, s.length());
    }
}

TEST(RKString, CopyTakesItsOwnBuffer)
{
    RKString a("hello world, a longer text");
    RKString b(a);
    b[0] = 'H';
    EXPECT_EQ(RKString("hello world, a longer text"), a);
    EXPECT_STREQ("Hello world, a longer text", b.c_str());
    EXPECT_EQ(31u, b.capacity());  // 26 bytes from capacity 7: 34 -> 32
}

TEST(RKString, HoldsZeroBytesFromPointerAndLength)
{
    const char raw[] = {'a', '\0', 'b', 'c'};
    RKString s(raw, 4);
    EXPECT_EQ(4u, s.length());
    EXPECT_EQ('b', s[2]);
    EXPECT_EQ(2u, s.find('b'));
    EXPECT_EQ(RKString(raw, 4), s);
    EXPECT_NE(RKString(raw, 3), s);
    EXPECT_TRUE(s == "a");  // comparison with text stops at the first zero byte
}

struct FindCase {
    const char* text;
    char ch;
    uint32_t pos;
    uint32_t expected;
};

const FindCase kFindCases[] = {
    {"abcabc", 'b', 0, 1},
    {"abcabc", 'b', 2, 4},
    {"abcabc", 'x', 0, RKString::npos},
    {"abc", 'a', 3, RKString::npos},   // position at the end
    {"abc", 'a', 10, RKString::npos},  // past the end
    {"", 'a', 0, RKString::npos},
};

TEST(RKString, Find)
{
    for (const FindCase& c : kFindCases)
        EXPECT_EQ(c.expected, RKString(c.text).find(c.ch, c.pos)) << c.text << " " << c.pos;
}

struct SubstrCase {
    const char* text;
    uint32_t pos;
    uint32_t n;
    const char* expected;
};

const SubstrCase kSubstrCases[] = {
    {"abcdef", 0, RKString::npos, "abcdef"},
    {"abcdef", 2, 3, "cde"},
    {"abcdef", 4, 100, "ef"},
    {"abcdef", 6, 1, ""},
    {"abcdef", 7, 1, ""},
    {"abcdef", 1, 0, ""},
};

TEST(RKString, Substr)
{
    for (const SubstrCase& c : kSubstrCases)
        EXPECT_EQ(RKString(c.expected), RKString(c.text).substr(c.pos, c.n)) << c.text << " " << c.pos;
}

struct TrimCase {
    const char* text;
    const char* expected;
};

const TrimCase kTrimCases[] = {
    {"  abc  ", "abc"},
    {"abc", "abc"},
    {"     ", ""},
    {"", ""},
    {"\tabc\t", "\tabc\t"},  // only blanks go
    {" a b ", "a b"},
};

TEST(RKString, Trim)
{
    for (const TrimCase& c : kTrimCases) {
        RKString s(c.text);
        s.trim();
        EXPECT_STREQ(c.expected, s.c_str()) << '"' << c.text << '"';
        EXPECT_EQ(std::string(c.expected).size(), s.length());
    }
}

TEST(RKString, SelfAssignmentAndSelfAppend)
{
    RKString s("abcdefg");
    s = s;
    EXPECT_STREQ("abcdefg", s.c_str());
    s += s;  // grows while reading its own text
    EXPECT_STREQ("abcdefgabcdefg", s.c_str());
    s.assign(s.c_str() + 7, 7);  // overlapping, in place
    EXPECT_STREQ("abcdefg", s.c_str());
}

TEST(RKString, AppendForms)
{
    RKString s("a");
    s += "bc";
    s += RKString("de");
    s += 'f';
    s.append("gh", 1);
    EXPECT_STREQ("abcdefg", s.c_str());
    EXPECT_STREQ("xabcdefg", ("x" + s).c_str());
    EXPECT_STREQ("abcdefgy", (s + "y").c_str());
    EXPECT_STREQ("abcdefgabcdefg", (s + s).c_str());
}

TEST(RKString, SwapExchangesRecords)
{
    RKString a("short"), b("a considerably longer text");
    const uint32_t capA = a.capacity(), capB = b.capacity();
    a.swap(b);
    EXPECT_STREQ("a considerably longer text", a.c_str());
    EXPECT_STREQ("short", b.c_str());
    EXPECT_EQ(capB, a.capacity());
    EXPECT_EQ(capA, b.capacity());
}

struct CompareCase {
    const char* a;
    const char* b;
    int order;  // sign of the byte-wise comparison
};

const CompareCase kCompareCases[] = {
    {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1}, {"", "a", -1},
    {"\xe9", "z", 1},  // bytes compare unsigned
};

TEST(RKString, Comparisons)
{
    for (const CompareCase& c : kCompareCases) {
        SCOPED_TRACE(testing::Message() << c.a << " ? " << c.b);
        const RKString a(c.a), b(c.b);
        EXPECT_EQ(c.order == 0, a == b);
        EXPECT_EQ(c.order != 0, a != b);
        EXPECT_EQ(c.order == 0, a == c.b);
        EXPECT_EQ(c.order == 0, c.a == b);
        EXPECT_EQ(c.order != 0, a != c.b);
        EXPECT_EQ(c.order != 0, c.a != b);
        EXPECT_EQ(c.order < 0, a < b);
        EXPECT_EQ(c.order > 0, a > b);
        EXPECT_EQ(c.order <= 0, a <= b);
        EXPECT_EQ(c.order >= 0, a >= b);
    }
}

TEST(RKString, NposIsAllOnes)
{
    EXPECT_EQ(0xFFFFFFFFu, RKString::npos);
}

}  // namespace
