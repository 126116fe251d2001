#include "PlaybackFixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TempFiles.h"
#include <memory>

namespace wvtest {

namespace {

namespace fs = std::filesystem;

// The folder of a test suite's call log, from its set-up to its tear-down.
std::unique_ptr<testkit::TempFolder> g_folder;

fs::path CallLogPath()
{
    // Valid only between SetUpTestSuite and TearDownTestSuite, while g_folder is set.
    return g_folder->Path("calls.log");
}

// A read-write file that is gone once closed.
FILE* ScratchFile()
{
    testkit::TempFile file = testkit::MakeTempFile("wv_playback_capture");
    // Unlinked at once, so the file leaves the folder but stays readable and writable through its
    // descriptor until closed; a null from fdopen leaves StreamCapture capturing nothing.
    unlink(file.path.c_str());
    return fdopen(file.fd, "w+");
}

bool IsDataPath(const std::string& line)
{
    static const char* kDataPath[] = {"IVexaPb_Ctrl_GetBuffer", "IVexaPb_Ctrl_SendData", "WV_GetData", "player event"};
    // rfind with position 0 matches only at the start of the line, so it is a prefix test.
    for (const char* prefix : kDataPath)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

}  // namespace

void NextReadFails()
{
    wvclientstandin::DataScript data;
    data.length = kChunk;
    data.end = static_cast<WVStatus>(2010);
    wvclientstandin::SetData(data);
}

bool Has(const std::vector<int>& events, int event)
{
    return std::find(events.begin(), events.end(), event) != events.end();
}

Pauses& PauseCount()
{
    static Pauses pauses;
    return pauses;
}

void ShortSleep(unsigned milliseconds)
{
    Pauses& p = PauseCount();
    (milliseconds == 1 ? p.step : milliseconds == 100 ? p.retry : p.other).fetch_add(1);
    if (wvplayback::CurrentState() == wvplayback::kPaused) {
        uint64_t reads = wvclientstandin::DataCalls();
        // The exchange stores the library's read count now and returns the one from the previous
        // paused pause. For example, 7 reads then and 7 now means no read happened in between, so
        // the reader is resting.
        if (p.readsAtPausedPause.exchange(reads) == reads)
            p.resting.fetch_add(1);
    }
    // 20 µs per millisecond asked: a 100 ms retry pause lasts 2 ms.
    std::this_thread::sleep_for(std::chrono::microseconds(20 * milliseconds));
}

StreamCapture::StreamCapture(int fd) : fd_(fd), saved_(-1), file_(ScratchFile())
{
    // Flushes every stdio stream so text buffered before the capture goes to the old destination.
    std::fflush(nullptr);
    // The original descriptor is kept in saved_ before fd_ is pointed at the scratch file. If
    // fdopen or dup fails, nothing is redirected and the destructor restores nothing.
    if (file_ != nullptr && (saved_ = dup(fd_)) >= 0)
        dup2(fileno(file_), fd_);
}

StreamCapture::~StreamCapture()
{
    // Flushes first so buffered captured text reaches the file before fd_ is restored.
    std::fflush(nullptr);
    if (saved_ >= 0) {
        dup2(saved_, fd_);
        close(saved_);
    }
    if (file_ != nullptr)
        std::fclose(file_);
}

std::string StreamCapture::Text()
{
    std::fflush(nullptr);
    std::string text;
    if (file_ == nullptr)
        return text;
    char buffer[4096];
    ssize_t n;
    // pread at the length read so far leaves the shared file offset alone, so writers through fd_
    // keep appending at the end.
    while ((n = pread(fileno(file_), buffer, sizeof buffer, static_cast<off_t>(text.size()))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

// Set once by the first SetUpTestSuite and never closed, so it outlives every capture.
int g_realStderr = -1;  // standard error before any capture, for the hang detector

HangDetector::HangDetector(std::chrono::seconds limit)
{
    thread_ = std::thread([this, limit] {
        std::unique_lock<std::mutex> lock(m_);
        // Returns quietly when the destructor sets done_ before the limit. Otherwise it ends the
        // program.
        if (cv_.wait_for(lock, limit, [this] { return done_; }))
            return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string text = std::string("HANG: ") + (test != nullptr ? test->name() : "?") + " did not end within " +
            std::to_string(limit.count()) + " s; ending the test program\n";
        // Both branches exit with status 3. _Exit runs no destructors, so threads stuck in the
        // adapter are never joined.
        if (g_realStderr >= 0 && write(g_realStderr, text.data(), text.size()) < 0)
            std::_Exit(3);
        std::_Exit(3);
    });
}

HangDetector::~HangDetector()
{
    {
        std::lock_guard<std::mutex> lock(m_);
        // Set under the lock so the waiting thread's predicate cannot miss it.
        done_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void PlaybackTest::PrintToTerminal(const std::string& text)
{
    // Before the first SetUpTestSuite there is no saved copy, so the current standard error is
    // used.
    int fd = g_realStderr >= 0 ? g_realStderr : STDERR_FILENO;
    if (write(fd, text.data(), text.size()) < 0)
        return;
}

void PlaybackTest::SetUpTestSuite()
{
    if (g_realStderr < 0)
        g_realStderr = dup(STDERR_FILENO);
    g_folder = std::make_unique<testkit::TempFolder>("wv_playback_calls");
    setenv("STANDIN_CALL_LOG", CallLogPath().c_str(), 1);  // before any thread runs
}

void PlaybackTest::TearDownTestSuite()
{
    unsetenv("STANDIN_CALL_LOG");
    g_folder.reset();
}

void PlaybackTest::SetUp()
{
    // Made first so the rest of SetUp and the whole test run under the time limit.
    hangDetector_ = std::make_unique<HangDetector>(TimeLimit());
    vexapbstandin::Reset();
    wvclientstandin::Reset();
    // The temporary stream, opened with trunc and closed at once, empties the log left by the
    // previous test.
    std::ofstream(CallLogPath(), std::ios::trunc);
    PauseCount().step = 0;
    PauseCount().retry = 0;
    PauseCount().other = 0;
    PauseCount().resting = 0;
    // The all-ones start cannot equal a real read count, so the first paused pause is never
    // counted as resting.
    PauseCount().readsAtPausedPause = ~uint64_t{0};
    wvplayback::SetSleepFunction(ShortSleep);
    wvclientstandin::DataScript data;
    data.length = 4 * kChunk;  // then empty answers: the reader keeps reading
    wvclientstandin::SetData(data);
    vexapbstandin::SetCallObserver([this](const vexapbstandin::Call& call) {
        // Thread ids are reused once a thread is joined; a thread's own storage is not.
        static thread_local bool counted = false;
        if (call.name == "IVexaPb_Ctrl_GetBuffer" && !counted) {
            counted = true;
            ++readers_;
        }
        std::function<void(const vexapbstandin::Call&)> during;
        {
            std::lock_guard<std::mutex> lock(m_);
            // Copied under the lock and run without it, so the hook may block, or call
            // DuringPlayerCalls itself, without deadlocking on m_.
            during = duringCall_;
        }
        if (during)
            during(call);
    });
    console_ = std::make_unique<StreamCapture>(STDOUT_FILENO);
    errors_ = std::make_unique<StreamCapture>(STDERR_FILENO);
    ConfigureEvents();
}

void PlaybackTest::ConfigureEvents()
{
    api_ = WVPlaybackAPI::Instance();
    api_->ConfigureEventCallback(OnEvent, this);
}

void PlaybackTest::TearDown()
{
    // Hooks are removed first so that the calls of the teardown do not run the test's actions.
    DuringPlayerCalls(nullptr);
    OnEventDo(nullptr);
    // A test may have scripted a failing teardown, as DriveTo does for state 5; success lets Close
    // end the stream.
    wvclientstandin::SetResult("WV_Teardown", WV_Status_OK);
    api_->Close(session_);
    WVPlaybackAPI::Terminate();
    // Failed readers are not waited for by Close or Terminate, and events may still be on their way
    // from another thread: both end before the stand-ins and this fixture go.
    WaitFor([] { return wvplayback::EventsDelivered() && vexapbstandin::LiveBufferThreads() == 0; },
        "the readers and the events to end");
    WVPlaybackAPI::Terminate();  // joins the failed readers that have returned since
    // Read before the captures are reset; printed after, so the text reaches the real terminal.
    std::string console = Console();
    std::string errors = Errors();
    console_.reset();
    errors_.reset();
    if (HasFailure())  // the failure messages went to the captured output too
        std::printf("---- console of the failed test:\n%s---- standard error:\n%s", console.c_str(), errors.c_str());
    EXPECT_EQ(wvplayback::CurrentState(), wvplayback::kIdle);
    EXPECT_EQ(wvplayback::PlayerHandle(), -1);
    vexapbstandin::Reset();
    wvclientstandin::Reset();
    wvplayback::SetSleepFunction(nullptr);
    hangDetector_.reset();
}

WVStatus PlaybackTest::Open(const std::string& url)
{
    return api_->OpenURL(session_, url);
}

WVStatus PlaybackTest::Play(float speed, float* actual)
{
    // The operation writes the actual speed through the pointer, so a local variable takes it when
    // the caller wants none.
    float ignored = 0;
    return api_->Play(session_, speed, actual != nullptr ? actual : &ignored);
}

void PlaybackTest::DriveTo(int state)
{
    using namespace wvplayback;
    switch (state) {
    case kIdle:
        ASSERT_EQ(Open(), WV_Status_OK);
        break;
    case kStarting:
        ASSERT_EQ(Open(), WV_Status_OK);
        // A failing player play leaves the playback in state 1 with its reader started.
        vexapbstandin::SetResult("IVexaPb_Ctrl_Play", IVEXA_PB_CTRL_FAIL);
        ASSERT_EQ(Play(), kPlayerFailure);
        vexapbstandin::SetResult("IVexaPb_Ctrl_Play", IVEXA_PB_CTRL_OK);
        WaitFor([this] { return ReaderThreads() == 1; }, "the reader's first buffer request");
        break;
    case kPlaying:
        ASSERT_EQ(Open(), WV_Status_OK);
        ASSERT_EQ(Play(), WV_Status_OK);
        WaitFor([this] { return ReaderThreads() == 1; }, "the reader's first buffer request");
        break;
    case kPausing:
        DriveTo(kPlaying);
        vexapbstandin::SetResult("IVexaPb_Ctrl_Pause", IVEXA_PB_CTRL_FAIL);
        ASSERT_EQ(Pause(), kPlayerFailure);
        vexapbstandin::SetResult("IVexaPb_Ctrl_Pause", IVEXA_PB_CTRL_OK);
        break;
    case kPaused:
        DriveTo(kPlaying);
        ASSERT_EQ(Pause(), WV_Status_OK);
        break;
    case kStopping:
        DriveTo(kPlaying);
        // A failing teardown status during Close leaves a playing stream in state 5. The status
        // comes back as Close's result.
        wvclientstandin::SetResult("WV_Teardown", static_cast<WVStatus>(2006));
        ASSERT_EQ(Close(), 2006);
        wvclientstandin::SetResult("WV_Teardown", WV_Status_OK);
        break;
    case kStopped:
        DriveTo(kPlaying);
        ASSERT_EQ(Stop(), WV_Status_OK);
        break;
    default:
        FAIL() << "no state " << state;
    }
    ASSERT_EQ(CurrentState(), state);
}

void PlaybackTest::PlayUntilPending()
{
    // With one buffer that is never freed, the first chunk takes it and the next request is
    // answered pending.
    vexapbstandin::SetBufferCount(1);
    vexapbstandin::SetAutoConsume(false);
    DriveTo(wvplayback::kPlaying);
    WaitFor([] { return wvplayback::PendingRequests() == 1; }, "a pending buffer request");
}

void PlaybackTest::DuringPlayerCalls(std::function<void(const vexapbstandin::Call&)> f)
{
    std::lock_guard<std::mutex> lock(m_);
    duringCall_ = std::move(f);
}

void PlaybackTest::WaitFor(const std::function<bool()>& pred, const char* what)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        // ASSERT_LT ends only WaitFor, with a fatal failure that the test can check.
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "waited in vain for " << what;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void PlaybackTest::HoldUntil(const std::function<bool()>& pred, const char* what)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) {
            // A non-fatal failure and a return, so the held call on the other thread goes on
            // instead of blocking.
            ADD_FAILURE() << "held a call in vain for " << what;
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

void PlaybackTest::OnEventDo(std::function<void(int event)> f)
{
    std::lock_guard<std::mutex> lock(m_);
    onEvent_ = std::move(f);
}

void PlaybackTest::OnEvent(WVPlaybackAPI::WVEventType event, const std::string& text, void* userData)
{
    auto* self = static_cast<PlaybackTest*>(userData);
    std::function<void(int)> action;
    {
        std::lock_guard<std::mutex> lock(self->m_);
        // Recorded under the lock. The action runs after the lock is released, so it may call
        // operations whose events re-enter OnEvent on this thread.
        self->events_.push_back(event);
        self->eventTexts_.push_back(text);
        action = self->onEvent_;
    }
    if (action)
        action(event);
}

std::vector<int> PlaybackTest::Events()
{
    std::lock_guard<std::mutex> lock(m_);
    return events_;
}

std::vector<std::string> PlaybackTest::EventTexts()
{
    std::lock_guard<std::mutex> lock(m_);
    return eventTexts_;
}

std::vector<std::string> PlaybackTest::CallLog()
{
    std::ifstream in(CallLogPath());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> PlaybackTest::ControlLines(size_t from)
{
    std::vector<std::string> lines = CallLog();
    std::vector<std::string> control;
    for (size_t i = from; i < lines.size(); ++i)
        if (!IsDataPath(lines[i]))
            control.push_back(lines[i]);
    return control;
}

std::vector<std::string> PlaybackTest::ControlCalls(size_t from)
{
    std::vector<std::string> names;
    for (const std::string& line : ControlLines(from))
        names.push_back(line.substr(0, line.find(' ')));
    return names;
}

size_t PlaybackTest::CallCount(const std::string& name)
{
    std::vector<std::string> names = vexapbstandin::CallNames();
    std::vector<std::string> wv = wvclientstandin::Recorder().Calls();
    names.insert(names.end(), wv.begin(), wv.end());
    // Counts exact name matches in the player's and the library's records together.
    return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

std::string PlaybackTest::Console()
{
    return console_->Text();
}

std::string PlaybackTest::Errors()
{
    return errors_->Text();
}

size_t PlaybackTest::ReaderThreads()
{
    return readers_.load();
}

}  // namespace wvtest
