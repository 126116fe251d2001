// RKString: the client's string value type (deep copy, may hold zero bytes when built from a
// pointer and a length).
#ifndef RK_STRING_H
#define RK_STRING_H

#include <cstdint>

// A value string whose text always lives on the heap; every constructor allocates, so m_rep is
// never null and length(), data() and c_str() need no check.
class RKString {
public:
    static const uint32_t npos;

    RKString();
    RKString(const char* text);
    RKString(const char* buf, uint32_t n);
    RKString(const RKString& other);
    ~RKString();

    // Always zero-terminated, even when empty.
    const char* c_str() const { return data(); }
    uint32_t length() const { return m_rep->length; }
    uint32_t size() const { return m_rep->length; }
    bool empty() const { return m_rep->length == 0; }
    uint32_t capacity() const { return m_rep->capacity; }

    char operator[](uint32_t idx) const;
    char& operator[](uint32_t idx);

    uint32_t find(char ch, uint32_t pos = 0) const;
    // A pos at or past the end gives an empty string, and an n beyond the end is cut to the rest.
    RKString substr(uint32_t pos, uint32_t n = npos) const;

    RKString& assign(const char* buf, uint32_t n);
    RKString& operator=(const char* text);
    RKString& operator=(const RKString& other);

    RKString& append(const char* buf, uint32_t n);
    RKString& operator+=(const char* text);
    RKString& operator+=(const RKString& other);
    RKString& operator+=(char ch);

    void trim();
    void swap(RKString& other);

private:
    // Heap record: length, capacity (buffer size - 1), then the buffer.
    struct Rep {
        uint32_t length;
        uint32_t capacity;
    };

    // The buffer starts right after the Rep header, in the same block.
    char* data() const { return reinterpret_cast<char*>(m_rep + 1); }
    static Rep* NewRep(uint32_t bufferSize);
    static void FreeRep(Rep* rep);
    // Buffer size, a multiple of 8, for n bytes of text; throws std::bad_alloc when that size
    // would pass 0xFFFFFFF8.
    static uint32_t GrownSize(uint32_t capacity, uint32_t n);

    Rep* m_rep;
};

bool operator==(const RKString& a, const RKString& b);
bool operator!=(const RKString& a, const RKString& b);
bool operator==(const RKString& a, const char* b);
bool operator!=(const RKString& a, const char* b);
bool operator==(const char* a, const RKString& b);
bool operator!=(const char* a, const RKString& b);
bool operator<(const RKString& a, const RKString& b);
bool operator>(const RKString& a, const RKString& b);
bool operator<=(const RKString& a, const RKString& b);
bool operator>=(const RKString& a, const RKString& b);

RKString operator+(const RKString& a, const RKString& b);
RKString operator+(const RKString& a, const char* b);
RKString operator+(const char* a, const RKString& b);

#endif
