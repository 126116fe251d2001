// The console test's input lines: the input is what is typed at the console, to its end.
//
// Properties: the console stops at the end of its input, reading at least one character per
// round; every file it hands to the add-on host is the whole rest of an input line that ends with
// a line end (the menu reads single characters, so an answer may start within a line), of at most
// 255 characters: a line holding a NUL byte, whose C string would end early, and a last line that
// the input ends before its line end never reach the host. The stand-in host answers the file
// calls without touching any file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "HestoStandin.h"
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

// Whether text is the end of one of the lines.
bool IsLineTail(const std::string& text, const std::vector<std::string_view>& lines)
{
    return std::any_of(lines.begin(), lines.end(), [&](std::string_view line) {
        return line.size() >= text.size() && line.substr(line.size() - text.size()) == text;
    });
}

}  // namespace

// The stand-in host as at the start: every file call answers success without touching a file.
void fuzzsupport::Forget()
{
    hestostandin::Reset();
    for (const auto& call : kFileCalls)
        hestostandin::SetResult(call.name, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunConsole(data, size);
    if (!hestostandin::Calls().empty())
        g_hostCalls.Hit();

    // The lines that end with a line end: the piece after the last line end has none.
    std::vector<std::string_view> lines = fuzzsupport::Split(fuzzsupport::Text(data, size), "\n");
    lines.pop_back();
    for (const hestostandin::Call& call : hestostandin::Calls()) {
        for (const auto& fileCall : kFileCalls) {
            if (call.name != fileCall.name)
                continue;
            for (size_t i = 0; i < fileCall.paths; ++i) {
                const std::string& path = call.args.at(i);
                Require(path.size() <= kAnswerMax, call.Line() + ": a path of at most 255 characters");
                Require(
                    IsLineTail(path, lines), call.Line() + ": a path that is the whole rest of a finished input line");
            }
        }
    }
    // Everything the input made is freed before it ends (else the leak checker runs each time).
    fuzzsupport::Forget();
    return 0;
}
