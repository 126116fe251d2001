// Runs a launcher program as a child process against the stand-in platform and reads back what it
// did: its exit status, its console lines and the platform calls of the stand-ins' common call log.
// Add-on manager callbacks are fed through the add-on host stand-in's input file: each line is
// one callback (or a note, wait or peek), fired on the stand-in's callback thread in order; a line
// "@<n> <line>" fires on the stand-in's callback thread n instead, beside the first.
#ifndef LAUNCHER_RUN_H
#define LAUNCHER_RUN_H

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>
#include <memory>

#include "TempFiles.h"

namespace launchertest {

struct Launcher {
    const char* name;
    const char* path;  // the program as built for the device image
    // The program that the tests run: generic_launcher itself; for appstore_launcher its test
    // build, the same program with a dispatcher pause that the test ends
    // (Options::dispatcherPauseUntil) and that otherwise lasts the whole run.
    const char* run;
    bool appstore;
};
extern const Launcher kAppstore;
extern const Launcher kGeneric;
extern const Launcher kBoth[2];

// Folders holding the stand-in kernel library and a kernel library without its unload entry.
extern const char* const kRuntimeDir;
extern const char* const kIncompleteKernelDir;

// What a launcher prints at the end of a run (through the runtime's debug output).
std::string ExitCodeLine(const Launcher& l, int code);
std::string DimsLine(const Launcher& l, int width, int height);
// What its notifier prints on the first output-plane update.
std::string FirstPlaneUpdateLine(const Launcher& l);

// One callback fired from the input file.
struct Fired {
    std::string input;               // as logged: "msg 5 1 size=0", "key 10 0", "pointer 1 2 3 0"
    std::vector<std::string> calls;  // the platform calls made meanwhile, without the kernel's
                                     // "IStagecraft" hand-outs
    int result = -1000;              // what the callback returned; -1000 when it did not return
};

struct Outcome {
    std::string launcher;  // the program's name
    int status = -1;       // exit status; 1000 + signal when killed by one
    std::string out;
    std::string err;
    std::vector<std::string> calls;  // call log, window addresses (8 hex digits or more) replaced by W1, W2, ...

    bool Called(const std::string& line) const;
    // Index of the first line that begins with prefix (calls.size() when there is none).
    size_t Find(const std::string& prefix) const;
    // The lines strictly between the first that begins with from and the first after it that
    // begins with to (empty when either is missing).
    std::vector<std::string> Between(const std::string& from, const std::string& to) const;
    // The lines that begin with prefix, in order.
    std::vector<std::string> Starting(const std::string& prefix) const;
    // The callbacks fired from the input file on callback thread `thread`, in order.
    std::vector<Fired> Fires(int thread = 1) const;
};

struct Options {
    std::map<std::string, std::string> env;  // stand-in scripting
    std::string libraryPath = kRuntimeDir;   // where the kernel library is looked for
    int policy = -1;                         // scheduling policy to start the child under
    // Lines of the add-on host stand-in's input file. With input the run lasts until a last line
    // "note end" has been read, however long that takes, unless env sets RTSTANDIN_RUN_* itself;
    // a run that hangs fails when the child's bound (120 s) ends it.
    std::vector<std::string> input;
    // The input is read once the movie runs and the launcher has handled its first output-plane
    // update, so that no start-up call falls among the calls of a callback.
    bool inputOnceRunning = true;
    // appstore_launcher's user-event dispatcher: each of its pauses logs "UserEventPause
    // <seconds>" and ends once the call log holds a line that begins with this text (at most
    // 20 s). Empty: the first pause lasts the whole run, so that whatever the dispatcher would
    // print or deliver after it (3 s after the first output-plane update) never depends on how
    // long the run takes.
    std::string dispatcherPauseUntil;
};

const int kPolicyRefused = 121;

class LauncherTest : public ::testing::Test {
protected:
    Outcome Launch(const Launcher& launcher, const std::vector<std::string>& args, const Options& options = {});

    testkit::TempFolder folder_{"launcher_test"};
    std::filesystem::path dir_ = folder_.Path();
};

std::string Describe(const Outcome& run);

// What one fired callback is expected to have done.
struct Expected {
    std::vector<std::string> calls;
    int result;
};
// Expects the callbacks fired from the input, in order, to have made these calls and returned
// these results.
void ExpectFires(const Outcome& run, const std::vector<Expected>& expected);

// The runtime's call-log lines of an ActionScript event and of the key calls.
std::string Event(const std::string& eventClass, const std::string& value);
std::string KeyDown(uint32_t key, bool repeat = true);
std::string KeyUp(uint32_t key);

}  // namespace launchertest

#endif  // LAUNCHER_RUN_H
