// Helpers shared by the fuzz targets.
//
// Each target defines fuzzsupport::Forget, which frees what one input made in the stand-ins and
// puts them back as the target wants them, and calls it at the end of every input: an input that
// leaves memory behind makes the leak checker scan the process after it, which slows a run many
// times. The shared start-up (FuzzSupport.cpp) sends standard output nowhere, since the code under
// test writes console lines, calls Forget once before the first input and, at the end of the run,
// reports the places the target is named for (Reach).
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

// A property that every input must keep. A violation is reported and aborts the run, so that the
// fuzzer keeps the input as a crash.
inline void Require(bool holds, const std::string& property)
{
    if (!holds) {
        std::fprintf(stderr, "property violated: %s\n", property.c_str());
        std::abort();
    }
}

// Defined by each target.
void Forget();

// A place that a target is named for, counted where its inputs get there, so that a run can tell
// that the target still reaches the code it is named for. Each target names its places once, at
// namespace scope, and marks one each time an input gets there:
//     fuzzsupport::Reach g_answered("a call answered from the service's answer");
//     ... g_answered.Hit();
// At its end a run writes every place's count to standard error ("reach: WHAT: N"). With the
// environment variable FUZZ_REACH_GUARD set (the short runs of scripts/run-fuzz set it), a place
// that no input reached, or a target without places, fails the run with exit code 1.
class Reach {
public:
    explicit Reach(const char* what);
    Reach(const Reach&) = delete;
    Reach& operator=(const Reach&) = delete;
    void Hit() { m_Hits.fetch_add(1, std::memory_order_relaxed); }
    const char* What() const { return m_What; }
    unsigned long Hits() const { return m_Hits.load(std::memory_order_relaxed); }

private:
    const char* m_What;
    std::atomic<unsigned long> m_Hits{0};
};

inline std::string_view Text(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The pieces of text between separators (an empty text gives one empty piece).
inline std::vector<std::string_view> Split(std::string_view text, std::string_view separator)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return pieces;
        text.remove_prefix(end + separator.size());
    }
}

// Reads an input from the front: past its end every byte reads 0 and every run of bytes is empty.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool Empty() const { return at_ >= size_; }
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // A little-endian word of the given number of bytes (at most 4).
    uint32_t Word(int bytes)
    {
        uint32_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= static_cast<uint32_t>(Byte()) << (8 * i);
        return value;
    }
    // The next n bytes, or as many as are left.
    std::string_view Bytes(size_t n)
    {
        n = std::min(n, size_ - at_);
        std::string_view bytes(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return bytes;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace fuzzsupport

#endif  // FUZZ_SUPPORT_H
