// Runs the console as a child process against the stand-in add-on host. Its standard input is a
// pipe or a pseudo-terminal that the test types into; its standard output is read back as it
// comes, its standard error goes to a file, and its host calls come from the common call log.
// Every wait is bounded.
#ifndef IOAPI_CONSOLE_DRIVER_H
#define IOAPI_CONSOLE_DRIVER_H

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"

namespace ioapitest {

class Console {
public:
    enum class Input { Pipe, Terminal };

    // Starts the console in dir, its working folder (its call log and error output live there too),
    // with env added to the test's environment (less the stand-ins' and the console's own
    // variables).
    Console(Input input, const std::filesystem::path& dir, const std::map<std::string, std::string>& env);
    ~Console();  // ends a console that is still running
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Writes text to the console's input, as a pipe writer or a typist at the terminal.
    void Type(const std::string& text);
    // Ends the input: closes the pipe, or types the terminal's end-of-file character.
    void CloseInput();

    // Waits until the output shows text after what earlier waits matched; false on time-out.
    bool WaitFor(const std::string& text);
    // Waits until the call log holds line at least times times; false on time-out.
    bool WaitForCall(const std::string& line, long times = 1) const;
    // Waits until the console ends: its exit status, 1000 + the signal that ended it, or -1 when
    // it did not end in time (it is then killed).
    int Wait();

    // Standard output so far; from a terminal with its line ends read as "\n".
    std::string Output() const;
    std::string Errors() const;
    // The call log: one line per platform call.
    std::vector<std::string> Calls() const;

private:
    enum class Pumped { Data, Idle, Ended };
    Pumped Pump(std::chrono::milliseconds wait);  // reads what came within wait

    Input input_;
    std::filesystem::path dir_;
    std::unique_ptr<testkit::ChildProcess> child_;
    int in_ = -1;   // our end of the console's input (the terminal's master side for Terminal)
    int out_ = -1;  // our end of its output (the same master side for Terminal)
    std::string output_;
    size_t matched_ = 0;
    bool ended_ = false;  // the output has ended
};

}  // namespace ioapitest

#endif  // IOAPI_CONSOLE_DRIVER_H
