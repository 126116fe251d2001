// The console test's input lines: the input is what is typed at the console, to its end.
//
// Property: no host call that the input did not ask for. Beside the console, a model of its reading
// rules reads the same input round by round: a line ends with LF or CR LF (a CR alone is a
// character); the menu reads one character (one line end before it is skipped) and stops at the
// exit letter or the end of the input; a file test drops the rest of the menu's line and reads its
// answers in turn, each the next line that is not only a line end; a line holding a NUL byte or
// longer than 255 characters is dropped, and the test's remaining answers are still read and
// dropped; a last line that the input ends before its line end ends the program. In each round
// the console must make exactly the file call whose paths are the accepted answer lines (none
// when one was dropped), only calls of the test that the round's letter names, or none for any
// other character, and it must stop exactly when the model does. The stand-in host answers
// every call with 0, the file calls without touching any file.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "HestoStandin.h"
#include "console.h"

namespace {

using fuzzsupport::Require;

fuzzsupport::Reach g_hostCalls("console commands that called the add-on host");
fuzzsupport::Reach g_dropped("file tests that ended on a dropped answer and read the rest");
fuzzsupport::Reach g_crlf("file calls whose answers ended with CR LF");
fuzzsupport::Reach g_menuRest("file calls after a menu line that held more than its letter");

// The menu letters whose tests call the host, and the calls each may make.
const struct {
    char letter;
    const char* call;  // the file call, or null for a test that calls only the queries below
    size_t answers;
    std::vector<std::string> queries;
} kTests[] = {
    {'c', "HOA_IO_CopyFile", 2, {}},
    {'f', "HOA_IO_MoveFile", 2, {}},
    {'d', "HOA_IO_DeleteFile", 1, {}},
    {'a', nullptr, 0, {"HOA_IO_GetAvailableStorage"}},
    {'s', nullptr, 0, {"HOA_IO_GetAvailableStorage", "HOA_IO_GetStoragePath"}},
    {'m', nullptr, 0, {"HOA_IO_GetNetworkSettings"}},
    {'i', nullptr, 0, {"HOA_IO_GetNetworkSettings"}},
    {'n', nullptr, 0, {"HOA_IO_GetNetworkSettings", "HOA_IO_SetNetworkSettings"}},
    {'t', nullptr, 0, {"HOA_IO_GetNetworkStatus", "HOA_IO_GetWirelessNetworkStatus"}},
};

const size_t kAnswerMax = 255;

// What the console must do in one round of the menu.
struct Round {
    bool stop = false;
    int letter = EOF;
    bool dropped = false;            // an answer of the file test was dropped
    std::vector<std::string> paths;  // the accepted answers
    bool crlf = false;               // an accepted answer ended with CR LF
    bool menuRest = false;           // the menu's line held more than its letter
};

// The reading rules, over the input.
class Model {
public:
    explicit Model(std::string_view input) : input_(input) {}

    Round Next()
    {
        Round round;
        int c = Get();
        if (c == '\n')
            c = Get();
        round.letter = c;
        round.stop = c == EOF || c == 'e';
        for (const auto& test : kTests) {
            if (test.letter != c || test.answers == 0)
                continue;
            // The answers are the lines after the menu's.
            int rest;
            while ((rest = Get()) != EOF && rest != '\n')
                round.menuRest = true;
            for (size_t i = 0; i < test.answers && !round.stop; ++i) {
                std::string_view line;
                bool crlf = false;
                while (Line(line, crlf) && line.empty()) {}
                if (at_ > input_.size())
                    round.stop = true;
                else if (line.size() > kAnswerMax || line.find('\0') != std::string_view::npos)
                    round.dropped = true;
                else
                    round.paths.emplace_back(line);
                round.crlf = round.crlf || crlf;
            }
        }
        return round;
    }

private:
    // The next character; a CR LF reads as one '\n'.
    int Get()
    {
        if (at_ + 1 < input_.size() && input_[at_] == '\r' && input_[at_ + 1] == '\n')
            ++at_;
        return at_ < input_.size() ? static_cast<unsigned char>(input_[at_++]) : EOF;
    }

    // The next line without its line end (LF or CR LF); false, past the input's end, when it has
    // none.
    bool Line(std::string_view& line, bool& crlf)
    {
        size_t end = at_ <= input_.size() ? input_.find('\n', at_) : std::string_view::npos;
        if (end == std::string_view::npos) {
            at_ = input_.size() + 1;
            return false;
        }
        line = input_.substr(at_, end - at_);
        crlf = !line.empty() && line.back() == '\r';
        if (crlf)
            line.remove_suffix(1);
        at_ = end + 1;
        return true;
    }

    std::string_view input_;
    size_t at_ = 0;
};

// Checks the host calls of one round against what the model says it asked for.
void CheckRound(const Round& round, const std::vector<hestostandin::Call>& calls)
{
    std::string where = "round of '" + std::string(1, static_cast<char>(round.letter)) + "'";
    for (const auto& test : kTests) {
        if (test.letter != round.letter)
            continue;
        if (test.call != nullptr) {
            bool asked = !round.stop && !round.dropped;
            Require(calls.size() == (asked ? 1u : 0u), where + ": a file call only for answers all accepted");
            if (asked) {
                Require(calls[0].name == test.call, where + ": " + calls[0].Line() + " is the letter's file call");
                for (size_t i = 0; i < round.paths.size(); ++i)
                    Require(calls[0].args.at(i) == round.paths[i],
                        where + ": " + calls[0].Line() + " names the accepted answer lines");
            }
            return;
        }
        Require(!calls.empty(), where + ": the letter's test calls the host");
        for (const hestostandin::Call& call : calls) {
            bool known = false;
            for (const std::string& query : test.queries)
                known = known || call.name == query;
            Require(known, where + ": " + call.Line() + " belongs to the letter's test");
        }
        return;
    }
    Require(calls.empty(),
        where + ": no host call for a character without a test" + (calls.empty() ? "" : ", yet " + calls[0].Line()));
}

// Runs the menu, as main does, with the input as standard input, round by round beside the model.
void RunConsole(const uint8_t* data, size_t size)
{
    std::vector<char> input(data, data + size);
    input.push_back('\0');  // fmemopen wants a buffer even for no input
    FILE* typed = fmemopen(input.data(), size, "r");
    Require(typed != nullptr, "the input opens as a stream");
    FILE* saved = stdin;
    stdin = typed;
    Model model(fuzzsupport::Text(data, size));
    for (size_t rounds = 0;; ++rounds) {
        Require(rounds <= size, "every round reads at least one character");
        fuzzsupport::Forget();  // the stand-in then holds this round's calls alone
        int result = Run();
        const std::vector<hestostandin::Call> calls = hestostandin::Calls();
        Round round = model.Next();
        CheckRound(round, calls);
        if (!calls.empty())
            g_hostCalls.Hit();
        if (round.dropped && !round.stop)
            g_dropped.Hit();
        if (!calls.empty() && round.crlf)
            g_crlf.Hit();
        if (!calls.empty() && round.menuRest && !round.paths.empty())
            g_menuRest.Hit();
        Require((result == -1) == round.stop,
            "the console stops exactly where the model does: at the exit letter or the input's end");
        if (round.stop)
            break;
    }
    stdin = saved;
    std::fclose(typed);
}

}  // namespace

// The stand-in host as at the start: every file call answers success without touching a file.
void fuzzsupport::Forget()
{
    hestostandin::Reset();
    for (const auto& test : kTests)
        if (test.call != nullptr)
            hestostandin::SetResult(test.call, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RunConsole(data, size);
    // Everything the input made is freed before it ends (else the leak checker runs each time).
    fuzzsupport::Forget();
    return 0;
}
