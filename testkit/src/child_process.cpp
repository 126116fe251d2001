/*
 * Starts a child process by building its argument and environment texts before fork, moving the
 * given descriptors onto the child's standard streams and then execing the program, either
 * directly or behind the emulator's command words. Wait polls waitpid without blocking until the
 * child ends or the deadline passes, kills it with SIGKILL in the latter case, and keeps the
 * converted status so later calls answer it again. RunChild wraps one child with its output and
 * error sent into files of a temporary folder, which it reads back once the child has been reaped;
 * CommandOutput runs a shell command through RunChild.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "FileText.h"
#include "TempFiles.h"

namespace testkit {

namespace {

// An entry is kept unless its name (the text before the first '=') is a key of options.env or the
// entry starts with one of options.dropped; env's pairs then follow in key order. With dropped
// {"A_"} and env {{"B","2"}}, the entries A_X=1, B=1, C=3 become C=3, B=2.
std::vector<std::string> ChildEnvironment(const ChildOptions& options)
{
    std::vector<std::string> text;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry = *e;
        bool drop = options.env.count(entry.substr(0, entry.find('='))) != 0;
        for (const std::string& prefix : options.dropped)
            drop = drop || entry.rfind(prefix, 0) == 0;
        if (!drop)
            text.push_back(entry);
    }
    for (const auto& e : options.env)
        text.push_back(e.first + "=" + e.second);
    return text;
}

// The texts as execve takes them: pointers into texts (which must outlive them), then null.
std::vector<char*> ExecArray(std::vector<std::string>& texts)
{
    std::vector<char*> array;
    for (std::string& t : texts)
        array.push_back(&t[0]);
    array.push_back(nullptr);
    return array;
}

}  // namespace

std::vector<std::string> ProgramCommand(const std::string& program)
{
    std::vector<std::string> words;
#ifdef FLASHAPPS_EMULATOR
    std::istringstream emulator(FLASHAPPS_EMULATOR);
    for (std::string word; emulator >> word;)
        words.push_back(word);
#endif
    words.push_back(program);
    return words;
}

int StatusNumber(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 1000 + WTERMSIG(waitStatus);
}

ChildProcess::ChildProcess(const std::string& program, const ChildOptions& options)
{
    // Everything the child needs is made before the fork: after it, the child only moves
    // descriptors and starts the program.
    std::vector<std::string> envText = ChildEnvironment(options);
    // For a native program argv[0] is program itself, which execvpe looks up on PATH; otherwise
    // argv[0] is the emulator's first word, or program when there is none, so the emulator gets
    // program as an argument.
    std::vector<std::string> argText = options.native ? std::vector<std::string>{program} : ProgramCommand(program);
    argText.insert(argText.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv = ExecArray(argText), envp = ExecArray(envText);

    pid_ = fork();
    if (pid_ < 0)
        throw std::system_error(errno, std::generic_category(), "fork");
    if (pid_ == 0) {
        const int streams[3] = {options.in, options.out, options.err};
        for (int fd = 0; fd < 3; ++fd)
            if (streams[fd] >= 0 && dup2(streams[fd], fd) < 0)
                _exit(120);
        if (options.beforeExec)
            if (int code = options.beforeExec())
                _exit(code);
        if (options.native)
            execvpe(argv[0], argv.data(), envp.data());
        else
            execve(argv[0], argv.data(), envp.data());
        // Reached only when exec failed; _exit skips atexit handlers and stdio flushing, which
        // belong to the parent's copy of the process.
        _exit(127);
    }
}

ChildProcess::~ChildProcess()
{
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

int ChildProcess::Wait(std::chrono::milliseconds limit, const std::function<void()>& meanwhile)
{
    // A second Wait answers the kept status without touching the pid, which after the reap may
    // belong to another process.
    if (reaped_)
        return status_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    // When meanwhile is given it takes the place of the 5 ms sleep, so it sets the pace of the
    // polling itself.
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        if (meanwhile)
            meanwhile();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The loop also stops at the deadline with the child still running; it is then killed and
    // reaped blocking, so the status becomes 1000 + SIGKILL.
    if (done != pid_) {
        timedOut_ = true;
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    reaped_ = true;
    return status_ = StatusNumber(status);
}

ChildRun RunChild(const std::string& program, ChildOptions options, std::chrono::milliseconds limit, bool mergeErr)
{
    const TempFolder folder("child_run");
    const std::string outPath = folder.Path("out"), errPath = folder.Path("err");
    // O_CLOEXEC keeps these descriptors out of the child's program; dup2 in the child gives it
    // copies on 1 and 2 without that flag.
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = mergeErr ? out : ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildRun run;
    // When either file cannot be opened no child is started: status stays -1 and the outputs read
    // back empty.
    if (out >= 0 && err >= 0) {
        options.out = out;
        options.err = err;
        ChildProcess child(program, options);
        run.status = child.Wait(limit);
        run.timedOut = child.TimedOut();
    }
    if (out >= 0)
        ::close(out);
    if (err >= 0 && err != out)
        ::close(err);
    run.out = ReadFile(outPath);
    if (!mergeErr)
        run.err = ReadFile(errPath);
    return run;
}

std::string CommandOutput(const std::string& command)
{
    ChildOptions options;
    options.args = {"-c", command};
    options.native = true;
    ChildRun run = RunChild("/bin/sh", options, std::chrono::minutes(5));
    std::fputs(run.err.c_str(), stderr);  // as if it had written there itself
    return run.out;
}

}  // namespace testkit
