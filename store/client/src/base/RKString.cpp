/*
 * Implements RKString as one heap block: a Rep header with length and capacity, followed by the
 * text buffer, which always ends in a zero byte. Every constructor starts from an 8-byte buffer
 * (capacity 7) and copies through assign. assign and append regrow through GrownSize, which keeps
 * the capacity at least the new length. The comparison and concatenation operators are free
 * functions built on c_str, length and append.
 */
#include "base/RKString.h"

#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// Serves both as find's "not found" and as substr's "to the end".
const uint32_t RKString::npos = 0xFFFFFFFFu;

namespace {
const uint32_t kDefaultBufferSize = 8;
}

RKString::Rep* RKString::NewRep(uint32_t bufferSize)
{
    // One allocation holds the header and bufferSize bytes; the byte beyond capacity is for the
    // terminator.
    Rep* rep = static_cast<Rep*>(::operator new(sizeof(Rep) + bufferSize));
    rep->length = 0;
    rep->capacity = bufferSize - 1;
    reinterpret_cast<char*>(rep + 1)[0] = '\0';
    return rep;
}

void RKString::FreeRep(Rep* rep)
{
    ::operator delete(rep);
}

RKString::RKString() : m_rep(NewRep(kDefaultBufferSize)) {}

RKString::RKString(const char* text) : RKString()
{
    assert(text != nullptr);
    assign(text, static_cast<uint32_t>(std::strlen(text)));
}

RKString::RKString(const char* buf, uint32_t n) : RKString()
{
    assert(buf != nullptr);
    assign(buf, n);
}

RKString::RKString(const RKString& other) : RKString()
{
    assign(other.data(), other.length());
}

RKString::~RKString()
{
    FreeRep(m_rep);
}

// Buffer size for n bytes of text when the capacity is c: ((c/2 > n/3 ? c + c/2 : n) + 8) rounded
// down to a multiple of 8 (divisions truncate).
uint32_t RKString::GrownSize(uint32_t c, uint32_t n)
{
    // Example: capacity 7, n 10: 3 > 3 fails, so wanted is 10 and size is 18 rounded down to 16
    // (capacity 15). Capacity 15, n 16: 7 > 5, so wanted is 22 and size 24. In either branch
    // wanted is at least n, so the new capacity (size - 1) holds n.
    const uint64_t wanted = (c / 2 > n / 3) ? uint64_t(c) + c / 2 : uint64_t(n);
    const uint64_t size = (wanted + 8) & ~uint64_t(7);
    // Sizes above 0xFFFFFFF8 are refused as an allocation failure.
    if (size > 0xFFFFFFF8u)
        throw std::bad_alloc();
    return static_cast<uint32_t>(size);
}

char RKString::operator[](uint32_t idx) const
{
    assert(idx < length());
    return data()[idx];
}

char& RKString::operator[](uint32_t idx)
{
    assert(idx < length());
    return data()[idx];
}

uint32_t RKString::find(char ch, uint32_t pos) const
{
    // Handles the empty string and a pos past the end without scanning.
    if (pos >= length())
        return npos;
    const void* hit = std::memchr(data() + pos, ch, length() - pos);
    return hit ? static_cast<uint32_t>(static_cast<const char*>(hit) - data()) : npos;
}

RKString RKString::substr(uint32_t pos, uint32_t n) const
{
    if (pos >= length())
        return RKString();
    const uint32_t rest = length() - pos;
    // n is cut to what remains, so the default npos takes the rest: "abcdef".substr(2) is "cdef".
    return RKString(data() + pos, n < rest ? n : rest);
}

RKString& RKString::assign(const char* buf, uint32_t n)
{
    assert(buf != nullptr);
    if (n > capacity()) {
        Rep* fresh = NewRep(GrownSize(capacity(), n));
        std::memcpy(fresh + 1, buf, n);  // buf may point into the old buffer: copy before freeing it
        FreeRep(m_rep);
        m_rep = fresh;
    } else {
        // memmove, not memcpy, because buf may overlap the current text, as when trim passes a
        // pointer into it.
        std::memmove(data(), buf, n);
    }
    m_rep->length = n;
    data()[n] = '\0';
    return *this;
}

RKString& RKString::operator=(const char* text)
{
    assert(text != nullptr);
    return assign(text, static_cast<uint32_t>(std::strlen(text)));
}

RKString& RKString::operator=(const RKString& other)
{
    if (this != &other)
        assign(other.data(), other.length());
    return *this;
}

// An append that does not fit moves the text into a fresh buffer grown from the default capacity.
RKString& RKString::append(const char* buf, uint32_t n)
{
    assert(buf != nullptr);
    if (n == 0)
        return *this;
    const uint32_t total = length() + n;
    // The 32-bit sum wrapped around.
    if (total < n)
        throw std::bad_alloc();
    Rep* old = nullptr;
    if (total > capacity()) {
        old = m_rep;
        // Example: length 7 at capacity 7, appending 1: GrownSize(7, 8) gives wanted 10, size 16,
        // capacity 15.
        m_rep = NewRep(GrownSize(kDefaultBufferSize - 1, total));
        std::memcpy(data(), old + 1, old->length);
        m_rep->length = old->length;
    }
    std::memmove(data() + length(), buf, n);  // buf may point into the old buffer, still alive
    m_rep->length = total;
    data()[total] = '\0';
    // old is null when nothing was regrown, and deleting a null pointer does nothing.
    FreeRep(old);
    return *this;
}

RKString& RKString::operator+=(const char* text)
{
    assert(text != nullptr);
    return append(text, static_cast<uint32_t>(std::strlen(text)));
}

RKString& RKString::operator+=(const RKString& other)
{
    return append(other.data(), other.length());
}

RKString& RKString::operator+=(char ch)
{
    return append(&ch, 1);
}

void RKString::trim()
{
    char* text = data();
    uint32_t end = length();
    // Trailing spaces are overwritten with zero bytes; only ' ' counts, not tabs or newlines.
    while (end > 0 && text[end - 1] == ' ')
        text[--end] = '\0';
    uint32_t start = 0;
    // Stops at the terminator at the latest; a string of only spaces ends with start 0 and an
    // empty result.
    while (text[start] == ' ')
        ++start;
    // strlen measures from start, so the kept text ends at the first zero byte after it.
    assign(text + start, static_cast<uint32_t>(std::strlen(text + start)));
}

void RKString::swap(RKString& other)
{
    // Only the heap records change hands: nothing is copied or allocated.
    std::swap(m_rep, other.m_rep);
}

bool operator==(const RKString& a, const RKString& b)
{
    // Compares all length bytes, zero bytes included, whereas the comparisons with a C string and
    // the ordering below stop at the first zero byte through strcmp.
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}

bool operator!=(const RKString& a, const RKString& b)
{
    return !(a == b);
}

bool operator==(const RKString& a, const char* b)
{
    assert(b != nullptr);
    return std::strcmp(a.c_str(), b) == 0;
}

bool operator!=(const RKString& a, const char* b)
{
    return !(a == b);
}

bool operator==(const char* a, const RKString& b)
{
    return b == a;
}

bool operator!=(const char* a, const RKString& b)
{
    return !(b == a);
}

bool operator<(const RKString& a, const RKString& b)
{
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

bool operator>(const RKString& a, const RKString& b)
{
    return b < a;
}

bool operator<=(const RKString& a, const RKString& b)
{
    return !(a > b);
}

bool operator>=(const RKString& a, const RKString& b)
{
    return !(a < b);
}

RKString operator+(const RKString& a, const RKString& b)
{
    RKString sum(a);
    sum += b;
    return sum;
}

RKString operator+(const RKString& a, const char* b)
{
    RKString sum(a);
    sum += b;
    return sum;
}

RKString operator+(const char* a, const RKString& b)
{
    RKString sum(a);
    sum += b;
    return sum;
}
