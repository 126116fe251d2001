// Helpers shared by the fuzz targets.
//
// Each target defines fuzzsupport::Forget, which frees what one input made in the stand-ins and
// puts them back as the target wants them, and calls it at the end of every input: an input that
// leaves memory behind makes the leak checker scan the process after it, which slows a run many
// times. The shared start-up (FuzzSupport.cpp) sends standard output nowhere, since the code under
// test writes console lines, and calls Forget once before the first input.
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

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

inline std::string_view Text(const uint8_t* data, size_t size)
{
    return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The pieces of text between separators (an empty text gives one empty piece).
inline std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> pieces;
    for (;;) {
        size_t end = text.find(separator);
        pieces.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            return pieces;
        text.remove_prefix(end + 1);
    }
}

}  // namespace fuzzsupport

#endif  // FUZZ_SUPPORT_H
