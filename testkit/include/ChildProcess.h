// Starting the build's own programs (and the system's tools) from tests as child processes: with
// an environment of their own, arguments, redirected standard streams, a deadline after which the
// child is killed, its exit status and its captured output.
//
// A cross build runs its programs through its emulator (FLASHAPPS_EMULATOR: the emulator's command
// words, separated by spaces), so that no binfmt_misc registration is needed; a native build starts
// them directly.
#ifndef TESTKIT_CHILD_PROCESS_H
#define TESTKIT_CHILD_PROCESS_H

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testkit {

// The command words that start program: the emulator's first, when the build has one.
std::vector<std::string> ProgramCommand(const std::string& program);

// An exit status as a number: the exit code, or 1000 + the signal that ended the child.
int StatusNumber(int waitStatus);

struct ChildOptions {
    std::vector<std::string> args;  // after the program's name
    // The child's environment: this process's own entries, less those that begin with one of
    // dropped (a name prefix such as "RTSTANDIN_", or "NAME=" for one name) and those env sets,
    // then env.
    std::map<std::string, std::string> env;
    std::vector<std::string> dropped;
    // Descriptors that become the child's standard input, output and error (-1: this process's).
    int in = -1, out = -1, err = -1;
    // Runs in the child once its streams are in place, before the program starts: a result other
    // than 0 ends the child with that exit code instead. Only async-signal-safe calls belong here.
    std::function<int()> beforeExec;
    // Starts program as it is, not through the build's emulator, looked up on PATH when it names
    // no folder (for the system's tools).
    bool native = false;
};

// One child process. Its destructor kills and reaps a child that is still running.
class ChildProcess {
public:
    // Starts program; throws std::system_error when it cannot fork. A program that cannot be
    // started ends the child with exit code 127.
    ChildProcess(const std::string& program, const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits until the child ends, at most for limit, calling meanwhile (if any) between short
    // waits; a child still running then is killed. Answers StatusNumber of how it ended; TimedOut()
    // tells whether it was killed for the deadline. Once ended, answers the same again.
    int Wait(std::chrono::milliseconds limit, const std::function<void()>& meanwhile = nullptr);
    bool TimedOut() const { return timedOut_; }
    bool Ended() const { return reaped_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    bool timedOut_ = false;
    int status_ = -1;
};

// What a child that ran to its end did.
struct ChildRun {
    int status = -1;        // StatusNumber; after a time-out that of the kill
    bool timedOut = false;  // it was killed for the deadline
    std::string out, err;   // its standard output and error (err empty when mergeErr)
};

// Runs program to its end (at most limit) with its standard output and error captured, together
// in out when mergeErr. options.out and options.err are not used.
ChildRun RunChild(
    const std::string& program, ChildOptions options, std::chrono::milliseconds limit, bool mergeErr = false);

// The standard output of a shell command, for tests that look at built files with the system's
// tools (nm, readelf, md5sum); empty when the command cannot be started.
std::string CommandOutput(const std::string& command);

}  // namespace testkit

#endif  // TESTKIT_CHILD_PROCESS_H
