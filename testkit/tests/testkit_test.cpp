// The kit's child-process runner and temporary folders: what a child gets (arguments, environment,
// streams), what comes back (exit status, output), the deadline; folders and files under TMPDIR
// that go away with everything in them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "TempFiles.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Options that run script through sh -c; native keeps the emulator out, since /bin/sh is the
// system's own.
testkit::ChildOptions Shell(const std::string& script)
{
    testkit::ChildOptions options;
    options.args = {"-c", script};
    options.native = true;
    return options;
}

TEST(ChildProcessTest, StatusAndOutputComeBack)
{
    struct Case {
        std::string script;
        int status;
        std::string out, err;
    };
    // Each case is one way a child ends: a normal exit with both streams written, an exit code,
    // and a signal the shell sends itself, which StatusNumber turns into 1000 + SIGTERM while the
    // "x" printed before it is still captured.
    for (const Case& c : {Case{"echo out; echo err >&2", 0, "out\n", "err\n"}, Case{"exit 3", 3, "", ""},
             Case{"printf x; kill -TERM $$", 1000 + SIGTERM, "x", ""}}) {
        testkit::ChildRun run = testkit::RunChild("/bin/sh", Shell(c.script), 60s);
        EXPECT_EQ(run.status, c.status) << c.script;
        EXPECT_FALSE(run.timedOut) << c.script;
        EXPECT_EQ(run.out, c.out) << c.script;
        EXPECT_EQ(run.err, c.err) << c.script;
    }
    testkit::ChildRun merged = testkit::RunChild("/bin/sh", Shell("echo a; echo b >&2; echo c"), 60s, true);
    EXPECT_EQ(merged.out, "a\nb\nc\n");
    EXPECT_EQ(merged.err, "");
    // When exec fails the child ends with _exit(127), so a missing program comes back as a status
    // rather than an exception.
    EXPECT_EQ(testkit::RunChild("no-such-program-here", Shell(""), 60s).status, 127);
}

TEST(ChildProcessTest, TheEnvironmentIsThisOneLessTheDroppedThenTheChildsOwn)
{
    setenv("KIT_TEST_KEPT", "kept", 1);
    setenv("KIT_TEST_DROPPED_A", "a", 1);
    setenv("KIT_TEST_ONE", "one", 1);
    setenv("KIT_TEST_SET", "old", 1);
    testkit::ChildOptions options = Shell("env | grep ^KIT_TEST_ | sort");
    options.dropped = {"KIT_TEST_DROPPED_", "KIT_TEST_ONE="};
    options.env = {{"KIT_TEST_SET", "new"}, {"KIT_TEST_DROPPED_B", "b"}};
    testkit::ChildRun run = testkit::RunChild("/bin/sh", options, 60s);
    for (const char* name : {"KIT_TEST_KEPT", "KIT_TEST_DROPPED_A", "KIT_TEST_ONE", "KIT_TEST_SET"})
        unsetenv(name);
    // DROPPED_A goes by its prefix, ONE by its exact "NAME=" entry, and the old SET by env's own
    // key; DROPPED_B is added from env although it matches a dropped prefix, because dropped
    // filters only this process's entries.
    EXPECT_EQ(run.out, "KIT_TEST_DROPPED_B=b\nKIT_TEST_KEPT=kept\nKIT_TEST_SET=new\n");
}

TEST(ChildProcessTest, ArgumentsStreamsAndTheStepBeforeTheProgram)
{
    // With sh -c the first word after the script becomes $0, so "zero" lands in $0 and "one two"
    // stays a single argument in $1.
    testkit::ChildOptions options = Shell("read line; echo \"$line|$0|$1\"");
    options.args.insert(options.args.end(), {"zero", "one two"});
    int in[2];
    ASSERT_EQ(pipe(in), 0);
    options.in = in[0];
    // The line is written and the writing end closed before the child starts, so read finds the
    // line and then end of file; six bytes fit in the pipe's buffer with no reader yet.
    ASSERT_EQ(write(in[1], "typed\n", 6), 6);
    close(in[1]);
    testkit::ChildRun run = testkit::RunChild("/bin/sh", options, 60s);
    close(in[0]);
    EXPECT_EQ(run.out, "typed|zero|one two\n");

    testkit::ChildOptions refused = Shell("echo started");
    refused.beforeExec = [] { return 42; };
    testkit::ChildRun stopped = testkit::RunChild("/bin/sh", refused, 60s);
    EXPECT_EQ(stopped.status, 42);
    EXPECT_EQ(stopped.out, "");
}

// What a child wrote to a pipe until its next line end, or until it closed the pipe; waits at most
// limit for it.
std::string ReadLine(int fd, std::chrono::milliseconds limit)
{
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char c = 0;
    // Stops at a line end, at the deadline, or when read gets end of file or an error; poll's 100
    // ms timeout lets the deadline be checked while nothing arrives.
    while (c != '\n' && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        if (read(fd, &c, 1) != 1)
            break;
        line += c;
    }
    return line;
}

TEST(ChildProcessTest, AChildPastItsDeadlineIsKilled)
{
    // The deadline passes only once the child has shown that it runs: its first line has come.
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    testkit::ChildOptions options = Shell("echo begun; exec sleep 60");
    options.out = out[1];
    {
        testkit::ChildProcess child("/bin/sh", options);
        // Closing this process's write end leaves the child's standard output as the only writer,
        // so once the child is killed ReadLine sees end of file and answers empty.
        close(out[1]);
        EXPECT_EQ(ReadLine(out[0], 60s), "begun\n");
        // exec makes sleep take over the shell's pid, so the kill ends the very process that holds
        // the pipe.
        EXPECT_EQ(child.Wait(200ms), 1000 + SIGKILL);
        EXPECT_TRUE(child.TimedOut());
        EXPECT_TRUE(child.Ended());
        EXPECT_EQ(ReadLine(out[0], 60s), "") << "nothing after the kill; the pipe is closed";
    }
    close(out[0]);

    // RunChild's deadline: the child is killed whatever it has done by then.
    testkit::ChildRun run = testkit::RunChild("/bin/sh", Shell("exec sleep 60"), 200ms);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.status, 1000 + SIGKILL);

    pid_t pid = -1;
    {
        testkit::ChildProcess child("/bin/sh", Shell("exec sleep 60"));
        pid = child.Pid();
        EXPECT_FALSE(child.Ended());
    }
    // kill with signal 0 only checks whether the pid exists; after the destructor's kill and reap
    // it no longer does.
    EXPECT_NE(kill(pid, 0), 0) << "the destructor kills and reaps a child still running";
}

TEST(ChildProcessTest, CommandOutputIsTheShellsStandardOutput)
{
    EXPECT_EQ(testkit::CommandOutput("echo a b; echo c >&2; exit 4"), "a b\n");
}

TEST(TempFolderTest, FoldersAndFilesAreMadeUnderTmpdirAndGoAway)
{
    const testkit::TempFolder outer("kit_test_outer");
    const char* saved = std::getenv("TMPDIR");
    const std::string old = saved != nullptr ? saved : "";
    setenv("TMPDIR", outer.Path().c_str(), 1);
    std::string inner;
    {
        const testkit::TempFolder folder("kit_test");
        inner = folder.Path();
        EXPECT_EQ(fs::path(inner).parent_path(), fs::path(outer.Path()));
        EXPECT_EQ(fs::path(inner).filename().string().rfind("kit_test.", 0), 0u);
        EXPECT_EQ(folder.Path("a"), inner + "/a");
        // What a test leaves, even unreadable and unwritable, goes with the folder.
        fs::create_directories(folder.Path("sub/deeper"));
        std::ofstream(folder.Path("sub/deeper/file")) << "x";
        // A folder with no permissions inside one that cannot be written is what RemoveAll must
        // give permissions back to before remove_all can empty it.
        fs::permissions(folder.Path("sub/deeper"), fs::perms::none);
        fs::permissions(folder.Path("sub"), fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(inner));
    testkit::TempFile file = testkit::MakeTempFile("kit_file");
    EXPECT_GE(file.fd, 0);
    EXPECT_EQ(fs::path(file.path).parent_path(), fs::path(outer.Path()));
    struct stat st {};
    EXPECT_EQ(fstat(file.fd, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    close(file.fd);
    unlink(file.path.c_str());
    unsetenv("TMPDIR");
    EXPECT_EQ(testkit::TempRoot(), "/tmp");
    setenv("TMPDIR", "", 1);
    EXPECT_EQ(testkit::TempRoot(), "/tmp");
    setenv("TMPDIR", outer.Path("missing").c_str(), 1);
    EXPECT_THROW(testkit::TempFolder("kit_test"), std::system_error);
    // TMPDIR is restored from old, a copy taken before the first setenv, because saved may no
    // longer point to valid text once the variable changed.
    if (saved != nullptr)
        setenv("TMPDIR", old.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

}  // namespace
