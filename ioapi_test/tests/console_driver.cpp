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
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ChildProcess.h"
#include "FileText.h"

namespace ioapitest {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

namespace {

const milliseconds kLimit(10000);  // for any one wait

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

Console::Console(Input input, const fs::path& dir, const std::map<std::string, std::string>& env)
    : input_(input), dir_(dir)
{
    testkit::ChildOptions child;
    child.env = {{"STANDIN_CALL_LOG", (dir / "calls.log").string()}};
    for (auto& e : env)
        child.env[e.first] = e.second;
    child.dropped = {"RTSTANDIN_", "HESTO_", "IOAPI_"};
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

    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(err >= 0, "error file");
    child.in = childIn;
    child.out = childOut;
    child.err = err;
    // The console runs in dir, so that a relative file name it is given names a file there. At a
    // terminal it leads a session of its own, with the terminal as its controlling terminal.
    const std::string folder = dir.string();
    const bool terminal = input == Input::Terminal;
    child.beforeExec = [folder, terminal] {
        if (chdir(folder.c_str()) != 0)
            return 122;
        return terminal && (setsid() < 0 || ioctl(0, TIOCSCTTY, 0) < 0) ? 121 : 0;
    };
    child_ = std::make_unique<testkit::ChildProcess>(IOAPI_TEST, child);
    close(err);
    close(childIn);
    if (childOut != childIn)
        close(childOut);
    fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
}

Console::~Console()
{
    child_.reset();  // ends a console that is still running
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
    if (child_->Ended())
        return child_->TimedOut() ? -1 : child_->Wait(kLimit);
    auto deadline = Clock::now() + kLimit;
    int status = child_->Wait(kLimit, [this] { Pump(milliseconds(20)); });
    if (child_->TimedOut())
        return -1;
    while (!ended_ && Clock::now() < deadline)
        ended_ = Pump(milliseconds(20)) == Pumped::Ended;
    return status;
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
    return testkit::ReadFile(dir_ / "stderr");
}

std::vector<std::string> Console::Calls() const
{
    std::vector<std::string> lines;
    std::istringstream in(testkit::ReadFile(dir_ / "calls.log"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace ioapitest
