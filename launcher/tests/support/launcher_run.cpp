#include "launcher_run.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <memory>

#include "ChildProcess.h"
#include "FileText.h"

namespace launchertest {

namespace fs = std::filesystem;

// Only the appstore launcher has a separate build for its second path, the one with the controlled
// pause; the generic launcher uses the same binary for both.
const Launcher kAppstore = {"appstore_launcher", APPSTORE_LAUNCHER, APPSTORE_LAUNCHER_PAUSED, true};
const Launcher kGeneric = {"generic_launcher", GENERIC_LAUNCHER, GENERIC_LAUNCHER, false};
const Launcher kBoth[2] = {kAppstore, kGeneric};
const char* const kRuntimeDir = RUNTIME_DIR;
const char* const kIncompleteKernelDir = INCOMPLETE_KERNEL_DIR;

namespace {

// The kernel's "IStagecraft" hand-outs: every callback asks for one.
const char kStagecraftQuery[] = "IAEKernel::GetInterface IStagecraft";

// Numbering spans the whole log, so an address seen in several lines always gets the same name.
// For example, the first distinct address becomes W1 everywhere and the second becomes W2. The
// regex requires 8 or more hex digits, so short hex values such as key codes are left as they are.
std::vector<std::string> NamedWindows(const std::string& log)
{
    std::map<std::string, std::string> names;
    std::regex address("0x[0-9a-f]{8,}");  // window addresses, not key codes
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::string named;
        auto begin = std::sregex_iterator(line.begin(), line.end(), address);
        size_t last = 0;
        for (auto it = begin; it != std::sregex_iterator(); ++it) {
            std::string found = it->str();
            if (!names.count(found))
                names[found] = "W" + std::to_string(names.size() + 1);
            // Appends the text between the previous match and this one, followed by the address's
            // name.
            named += line.substr(last, static_cast<size_t>(it->position()) - last) + names[found];
            last = static_cast<size_t>(it->position() + it->length());
        }
        // Adds whatever follows the last match; a line with no address passes through unchanged.
        lines.push_back(named + line.substr(last));
    }
    return lines;
}

// True for an empty prefix, and false when the line is shorter than the prefix.
bool Begins(const std::string& line, const std::string& prefix)
{
    return line.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// The two launchers print different text, spacing and line breaks; for example, appstore with code
// 0 gives "[Appstore_launcher]  1 pIStagecraft->m_ExitCode = 0 \n".
std::string ExitCodeLine(const Launcher& l, int code)
{
    return (l.appstore ? "[Appstore_launcher]  1 " : "\n [KUVO] ") + std::string("pIStagecraft->m_ExitCode = ") +
        std::to_string(code) + " \n";
}

// For example, generic with 1280 and 720 gives "[KUVO] dims (1280, 720) \n".
std::string DimsLine(const Launcher& l, int width, int height)
{
    return std::string(l.appstore ? "[Appstore_Launcher]" : "[KUVO]") + " dims (" + std::to_string(width) + ", " +
        std::to_string(height) + ") \n";
}

std::string FirstPlaneUpdateLine(const Launcher& l)
{
    return l.appstore ? "[Appstore_Launcher] OnStageWindowPlaneEvent 150\n\n"
                      : "Notifier::OnStageWindowPlaneEvent OutputPlaneUpdated!!!";
}

bool Outcome::Called(const std::string& line) const
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// Returns calls.size() when no line has the prefix, and Between checks for that value.
size_t Outcome::Find(const std::string& prefix) const
{
    for (size_t i = 0; i < calls.size(); ++i)
        if (Begins(calls[i], prefix))
            return i;
    return calls.size();
}

// Returns the lines strictly between the first line beginning with from and the next line after it
// beginning with to. For calls A, x, y, B this gives {x, y}; if either line is absent the result
// is empty.
std::vector<std::string> Outcome::Between(const std::string& from, const std::string& to) const
{
    size_t a = Find(from);
    if (a == calls.size())
        return {};
    for (size_t b = a + 1; b < calls.size(); ++b)
        if (Begins(calls[b], to))
            return std::vector<std::string>(
                calls.begin() + static_cast<long>(a) + 1, calls.begin() + static_cast<long>(b));
    return {};
}

std::vector<std::string> Outcome::Starting(const std::string& prefix) const
{
    std::vector<std::string> lines;
    for (const std::string& line : calls)
        if (Begins(line, prefix))
            lines.push_back(line);
    return lines;
}

// A callback line that does not report a return opens a new Fired with result -1000, which stays
// if no return line follows. Later lines are attached to it until a "returned" or "not registered"
// line closes it. For example, "callback msg go", "IStagecraft::DispatchEvent a b", "callback msg
// returned 0" gives input "msg go", one call and result 0. A return line with no open fire is
// ignored.
std::vector<Fired> Outcome::Fires(int thread) const
{
    // The stand-in's lines of callback thread n: "callback ..." for the first, "callback@n ..."
    // for the others.
    const std::regex fired(R"(callback(@(\d+))? (.*))");
    const std::regex returned(R"((msg|key|pointer) (returned (-?\d+)|not registered))");
    std::vector<Fired> fires;
    bool open = false;
    for (const std::string& line : calls) {
        std::smatch m;
        if (std::regex_match(line, m, fired)) {
            // An unsuffixed callback line belongs to thread 1.
            if ((m[2].matched ? std::stoi(m[2]) : 1) != thread)
                continue;  // another thread's callback
            std::string what = m[3];
            std::smatch r;
            if (std::regex_match(what, r, returned)) {
                if (open)
                    fires.back().result = r[3].matched ? std::stoi(r[3]) : -1;
                open = false;
            } else {
                fires.push_back(Fired{what, {}, -1000});
                open = true;
            }
        } else if (open && line != kStagecraftQuery && !Begins(line, "note ")) {
            // The input's notes are logged by the thread that reads the input, never by a
            // callback, and may fall between another thread's callback lines.
            fires.back().calls.push_back(line);
        }
    }
    return fires;
}

Outcome LauncherTest::Launch(const Launcher& launcher, const std::vector<std::string>& args, const Options& options)
{
    Outcome run;
    run.launcher = launcher.name;
    // Removes the previous run's log, so its lines cannot appear in this run's calls.
    fs::remove(dir_ / "calls.log");
    std::map<std::string, std::string> env = {{"LD_LIBRARY_PATH", options.libraryPath},
        {"STANDIN_CALL_LOG", (dir_ / "calls.log").string()}, {"RTSTANDIN_RUN_MS", "0"}};
    if (!options.input.empty()) {
        std::ofstream input(dir_ / "input", std::ios::trunc);
        // Prepends a wait for the host call each launcher makes on its first output-plane update
        // (compare the notifier tests), so the input starts only once the launcher is running.
        if (options.inputOnceRunning)
            input << (launcher.appstore ? "wait HOA_CTRL_SwitchToOSD" : "wait HOA_CTRL_SendMessage 164") << "\n";
        for (const std::string& line : options.input)
            input << line << "\n";
        input << "note end\n";
        env["HESTO_INPUT"] = (dir_ / "input").string();
        env["RTSTANDIN_RUN_UNTIL"] = "note end";
        env.erase("RTSTANDIN_RUN_MS");  // however long the input takes; the child's bound catches a hang
    }
    // ThreadSanitizer lets a process whose threads still run sleep 1 s at exit, to catch races
    // at exit; a tenth of that serves here and keeps the many short runs quick. The launchers have
    // suppressions of their own.
    const char* tsan = std::getenv("TSAN_OPTIONS");
    // Appended after any inherited options, so the test's sleep length and suppressions follow the
    // caller's settings.
    env["TSAN_OPTIONS"] =
        std::string(tsan != nullptr ? tsan : "") + ":atexit_sleep_ms=100:suppressions=" LAUNCHER_TSAN_SUPPRESSIONS;
    if (!options.dispatcherPauseUntil.empty())
        env["LAUNCHER_TEST_PAUSE_UNTIL"] = options.dispatcherPauseUntil;
    // Applied last, so a test can override any variable set above.
    for (auto& e : options.env)
        env[e.first] = e.second;
    testkit::ChildOptions child;
    child.args = args;
    child.env = env;
    child.dropped = {"RTSTANDIN_", "HESTO_", "LAUNCHER_TEST_", "FLASH_EMANUAL_PATH="};
    const int policy = options.policy;
    // A negative policy leaves scheduling untouched. Otherwise the child sets the policy with
    // priority 0 before exec, and returns kPolicyRefused instead of 0 if the call fails.
    if (policy >= 0)
        child.beforeExec = [policy] {
            sched_param param{};
            return sched_setscheduler(0, policy, &param) != 0 ? kPolicyRefused : 0;
        };
    // On timeout a failure is added, but whatever the child produced is still collected and
    // returned.
    testkit::ChildRun ran = testkit::RunChild(launcher.run, child, std::chrono::seconds(120));
    if (ran.timedOut)
        ADD_FAILURE() << launcher.name << " did not end";
    run.status = ran.status;
    run.out = ran.out;
    run.err = ran.err;
    run.calls = NamedWindows(testkit::ReadFile(dir_ / "calls.log"));
    return run;
}

// Streamed after failing assertions, so the whole run, including every call line, appears in the
// failure message.
std::string Describe(const Outcome& run)
{
    std::string text = "status " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "\n--- stderr\n" +
        run.err + "\n--- calls\n";
    for (auto& c : run.calls)
        text += c + "\n";
    return text;
}

void ExpectFires(const Outcome& run, const std::vector<Expected>& expected)
{
    std::vector<Fired> fires = run.Fires();
    // ASSERT stops here on a count mismatch, before the loop indexes expected.
    ASSERT_EQ(fires.size(), expected.size()) << Describe(run);
    for (size_t i = 0; i < fires.size(); ++i) {
        EXPECT_THAT(fires[i].calls, ::testing::ElementsAreArray(expected[i].calls))
            << run.launcher << ": " << fires[i].input;
        EXPECT_EQ(fires[i].result, expected[i].result) << run.launcher << ": " << fires[i].input;
    }
}

std::string Event(const std::string& eventClass, const std::string& value)
{
    return "IStagecraft::DispatchEvent " + eventClass + " " + value;
}

// For example, key 0x1b without repeat gives "IStagecraft::DispatchKeyDown 0x1b false". Any key
// below 0x10000000 has fewer than 8 hex digits, so NamedWindows leaves it alone.
std::string KeyDown(uint32_t key, bool repeat)
{
    char text[64];
    std::snprintf(text, sizeof text, "IStagecraft::DispatchKeyDown 0x%x %s", key, repeat ? "true" : "false");
    return text;
}

std::string KeyUp(uint32_t key)
{
    char text[64];
    std::snprintf(text, sizeof text, "IStagecraft::DispatchKeyUp 0x%x", key);
    return text;
}

}  // namespace launchertest
