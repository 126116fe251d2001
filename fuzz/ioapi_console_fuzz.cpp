// The console test's input lines: the input is what is typed at the console, to its end.
//
// Properties: the console stops at the end of its input, reading at least one character per
// round; every file it hands to the add-on host is the rest of an input line (the menu reads
// single characters, so an answer may start within a line), cut at a NUL byte where the C string
// ends, of at most 255 characters. The stand-in host answers the file calls without touching any
// file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "HestoStub.h"
#include "console.h"

namespace {

using fuzzsupport::Require;

fuzzsupport::Reach g_hostCalls("console commands that called the add-on host");

// The file calls and how many of their arguments are paths.
const struct {
    const char* name;
    size_t paths;
} kFileCalls[] = {{"HOA_IO_CopyFile", 2}, {"HOA_IO_MoveFile", 2}, {"HOA_IO_DeleteFile", 1}};

const size_t kAnswerMax = 255;

// Runs the menu, as main does, with the input as standard input.
void RunConsole(const uint8_t* data, size_t size)
{
    std::vector<char> input(data, data + size);
    input.push_back('\0');  // fmemopen wants a buffer even for no input
    FILE* typed = fmemopen(input.data(), size, "r");
    Require(typed != nullptr, "the input opens as a stream");
    FILE* saved = stdin;
    stdin = typed;
    size_t rounds = 0;
    while (Run() != -1)
        Require(++rounds <= size, "every round reads at least one character");
    stdin = saved;
    std::fclose(typed);
}

// Whether text is the end of one of the lines, or a piece of one that a NUL byte ends.
bool IsLineTail(const std::string& text, const std::vector<std::string_view>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
        for (size_t at = line.find(text); at != std::string_view::npos; at = line.find(text, at + 1)) {
            size_t end = at + text.size();
            if (end == line.size() || line[end] == '\0')
                return true;
        }
        return false;
    });
}

}  // namespace

// The stand-in host as at the start: every file call answers success without touching a file.
void fuzzsupport::Forget()
{
    hestostub::Reset();
    for (const auto& call : kFileCalls)
        hestostub::SetResult(call.name, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunConsole(data, size);
    if (!hestostub::Calls().empty())
        g_hostCalls.Hit();

    const std::vector<std::string_view> lines = fuzzsupport::Split(fuzzsupport::Text(data, size), "\n");
    for (const hestostub::Call& call : hestostub::Calls()) {
        for (const auto& fileCall : kFileCalls) {
            if (call.name != fileCall.name)
                continue;
            for (size_t i = 0; i < fileCall.paths; ++i) {
                const std::string& path = call.args.at(i);
                Require(path.size() <= kAnswerMax, call.Line() + ": a path of at most 255 characters");
                Require(IsLineTail(path, lines), call.Line() + ": a path that is the rest of an input line");
            }
        }
    }
    // Everything the input made is freed before it ends (else the leak checker runs each time).
    fuzzsupport::Forget();
    return 0;
}
