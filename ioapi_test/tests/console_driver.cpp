#include "console_driver.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "Emulator.h"

namespace ioapitest {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

const milliseconds kLimit(10000);  // for any one wait

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Console::Console(Input input, const fs::path& dir, const std::map<std::string, std::string>& env)
    : input_(input), dir_(dir)
{
    std::map<std::string, std::string> childEnv = {{"STANDIN_CALL_LOG", (dir / "calls.log").string()}};
    for (auto& e : env)
        childEnv[e.first] = e.second;
    std::vector<std::string> envText = standinkit::ChildEnvironment(childEnv, {"RTSTANDIN_", "HESTO_", "IOAPI_"});
    std::vector<std::string> command = standinkit::ProgramCommand(IOAPI_TEST);
    std::vector<char*> envp = standinkit::ExecArray(envText), argv = standinkit::ExecArray(command);
    std::string errPath = (dir / "stderr").string();

    signal(SIGPIPE, SIG_IGN);  // typing to a console that has ended fails instead of ending the test
    int childIn = -1, childOut = -1;
    if (input == Input::Pipe) {
        int inPipe[2], outPipe[2];
        Check(pipe2(inPipe, O_CLOEXEC) == 0 && pipe2(outPipe, O_CLOEXEC) == 0, "pipe");
        childIn = inPipe[0];
        in_ = inPipe[1];
        out_ = outPipe[0];
        childOut = outPipe[1];
    } else {
        // The child inherits the terminal's slave side open, so the master side reads its end only
        // once the child is gone.
        in_ = out_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        Check(in_ >= 0 && grantpt(in_) == 0 && unlockpt(in_) == 0, "pseudo-terminal");
        childIn = childOut = open(ptsname(in_), O_RDWR | O_NOCTTY | O_CLOEXEC);
        Check(childIn >= 0, "terminal");
    }

    pid_ = fork();
    Check(pid_ >= 0, "fork");
    if (pid_ == 0) {
        // At a terminal the console leads a session of its own, with the terminal as its
        // controlling terminal.
        if (input == Input::Terminal && (setsid() < 0 || ioctl(childIn, TIOCSCTTY, 0) < 0))
            _exit(121);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || dup2(childIn, 0) < 0 || dup2(childOut, 1) < 0 || dup2(err, 2) < 0)
            _exit(120);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(childIn);
    if (childOut != childIn)
        close(childOut);
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

Console::~Console()
{
    if (!reaped_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (in_ >= 0)
        close(in_);
    if (out_ >= 0 && out_ != in_)
        close(out_);
}

void Console::Type(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(in_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;  // the console is gone; what it printed tells the rest
        done += static_cast<size_t>(n);
    }
}

void Console::CloseInput()
{
    if (input_ == Input::Terminal) {
        termios modes{};
        tcgetattr(in_, &modes);
        Type(std::string(1, static_cast<char>(modes.c_cc[VEOF])));
    } else if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
}

Console::Pumped Console::Pump(milliseconds wait)
{
    pollfd p{out_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return Pumped::Idle;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EAGAIN) {
            return Pumped::Data;
        } else if (!(n < 0 && errno == EINTR)) {
            return Pumped::Ended;  // 0 from a pipe, EIO from a terminal: no writer left
        }
    }
}

bool Console::WaitFor(const std::string& text)
{
    auto deadline = Clock::now() + kLimit;
    for (;;) {
        size_t at = Output().find(text, matched_);
        if (at != std::string::npos) {
            matched_ = at + text.size();
            return true;
        }
        if (Clock::now() > deadline || ended_)
            return false;
        if (Pump(milliseconds(20)) == Pumped::Ended)
            ended_ = true;  // one more look at what came last
    }
}

bool Console::WaitForCall(const std::string& line, long times) const
{
    auto deadline = Clock::now() + kLimit;
    for (;;) {
        std::vector<std::string> calls = Calls();
        if (std::count(calls.begin(), calls.end(), line) >= times)
            return true;
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
}

int Console::Wait()
{
    if (reaped_)
        return status_;
    auto deadline = Clock::now() + kLimit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && Clock::now() < deadline)
        Pump(milliseconds(20));
    reaped_ = true;
    if (done != pid_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        return status_ = -1;
    }
    while (!ended_ && Clock::now() < deadline)
        ended_ = Pump(milliseconds(20)) == Pumped::Ended;
    return status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

std::string Console::Output() const
{
    if (input_ == Input::Pipe)
        return output_;
    std::string text;
    for (size_t i = 0; i < output_.size(); ++i)
        if (!(output_[i] == '\r' && i + 1 < output_.size() && output_[i + 1] == '\n'))
            text += output_[i];
    return text;
}

std::string Console::Errors() const
{
    return ReadFile(dir_ / "stderr");
}

std::vector<std::string> Console::Calls() const
{
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(dir_ / "calls.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace ioapitest
