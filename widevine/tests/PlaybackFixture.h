// Fixture for the playback adapter's tests: the adapter's code with the stand-in Widevine library
// and player in one process, the reader's pauses replaced by short counted ones, the user's events
// recorded, the console captured and the merged call log of both stand-ins at hand.
#ifndef WV_PLAYBACK_FIXTURE_H
#define WV_PLAYBACK_FIXTURE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CMyWVPlaybackAPI.h"
#include "VexaPbStandin.h"
#include "WVClientStandin.h"

namespace wvtest {

constexpr size_t kChunk = IVEXA_PB_CTRL_PUSH_BUFFER_SIZE;
constexpr WVStatus kPlayerFailure = WV_Status_Playback_Failure;
constexpr const char* kUrl = "http://127.0.0.1/movie.wvm";

constexpr WVPlaybackAPI::WVEventType kPlaying_ = WVPlaybackAPI::WV_Event_Playing;
constexpr WVPlaybackAPI::WVEventType kPaused_ = WVPlaybackAPI::WV_Event_Paused;
constexpr WVPlaybackAPI::WVEventType kStopped_ = WVPlaybackAPI::WV_Event_Stopped;
constexpr WVPlaybackAPI::WVEventType kError_ = WVPlaybackAPI::WV_Event_Error;

// The library's next read fails (status 2010): what has been read is the whole stream.
void NextReadFails();
bool Has(const std::vector<int>& events, int event);

// The reader's pauses: counted by length, and much shorter than asked.
struct Pauses {
    std::atomic<int> step{0};   // 1 ms
    std::atomic<int> retry{0};  // 100 ms
    std::atomic<int> other{0};
    // Pauses taken in the paused state with no read since the previous one: the reader rests.
    std::atomic<int> resting{0};
    std::atomic<uint64_t> readsAtPausedPause{~uint64_t{0}};
};
Pauses& PauseCount();
void ShortSleep(unsigned milliseconds);

// Standard output or error sent into a file for as long as the object lives, readable at any time:
// what other threads print is kept whenever they print it.
class StreamCapture {
public:
    explicit StreamCapture(int fd);
    ~StreamCapture();
    StreamCapture(const StreamCapture&) = delete;
    StreamCapture& operator=(const StreamCapture&) = delete;
    std::string Text();  // everything written so far

private:
    int fd_;
    int saved_;
    FILE* file_;
};

// Ends the test program with a message when a test has not ended within its time (a hang is a
// failure, never a test that waits forever): threads stuck in a deadlock cannot be recovered.
class HangDetector {
public:
    explicit HangDetector(std::chrono::seconds limit);
    ~HangDetector();
    HangDetector(const HangDetector&) = delete;
    HangDetector& operator=(const HangDetector&) = delete;

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool done_ = false;
    std::thread thread_;
};

class PlaybackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;
    // How long a test may take before the hang detector ends the program.
    virtual std::chrono::seconds TimeLimit() const { return std::chrono::seconds(60); }

    // ---- Driving ----
    WVStatus Open(const std::string& url = kUrl);
    WVStatus Play(float speed = 1.0f, float* actual = nullptr);
    WVStatus Pause() { return api_->Pause(session_); }
    WVStatus Stop() { return api_->Stop(session_); }
    WVStatus Close() { return api_->Close(session_); }
    // Opens a stream and brings the playback to the given state through the operations (1 and 3
    // through a failed player play or pause, 5 through a failed teardown of a playing stream).
    void DriveTo(int state);
    // Plays with one player buffer that the player frees only when told (ConsumeBuffers): returns
    // once the first chunk is pushed and the next buffer request is pending.
    void PlayUntilPending();
    // Polls until pred holds (bounded: fails the test after 10 s).
    void WaitFor(const std::function<bool()>& pred, const char* what);
    // The same for a stand-in hook or an event callback on another thread, which holds its call
    // until pred holds (or fails the test after 10 s and lets the call go on).
    static void HoldUntil(const std::function<bool()>& pred, const char* what);
    // Runs f in the user's event callback, on the thread that sends the event, after the event is
    // recorded; null removes it (the fixture's callback is configured on the instance in SetUp).
    void OnEventDo(std::function<void(int event)> f);
    // The instance as Instance() hands it out now (a new one after Terminate), with the fixture's
    // event callback configured.
    void ConfigureEvents();
    // Runs f on the calling thread at every player call, before the call takes effect (see
    // vexapbstandin::SetCallObserver); null removes it.
    void DuringPlayerCalls(std::function<void(const vexapbstandin::Call&)> f);

    // ---- Observing ----
    std::vector<int> Events();
    std::vector<std::string> EventTexts();
    std::vector<std::string> CallLog();  // merged call log of the player and the Widevine library
    // The lines of the call log from index `from` on, without the data path (buffer requests,
    // pushes, reads) and the player's event lines; ControlCalls gives their call names only.
    std::vector<std::string> ControlLines(size_t from = 0);
    std::vector<std::string> ControlCalls(size_t from = 0);
    size_t CallCount(const std::string& name);  // in the player's and the library's records
    // Writes text to the test program's own standard error, past the capture.
    static void PrintToTerminal(const std::string& text);
    std::string Console();  // everything printed to standard output so far
    std::string Errors();   // everything printed to standard error so far
    // Threads that have asked the player for a push buffer (one per reader).
    size_t ReaderThreads();

    WVPlaybackAPI* api_ = nullptr;
    WVSession* session_ = nullptr;

private:
    static void OnEvent(WVPlaybackAPI::WVEventType event, const std::string& text, void* userData);

    std::mutex m_;
    std::vector<int> events_;
    std::vector<std::string> eventTexts_;
    std::atomic<size_t> readers_{0};
    std::function<void(const vexapbstandin::Call&)> duringCall_;
    std::function<void(int)> onEvent_;
    std::unique_ptr<class HangDetector> hangDetector_;
    std::unique_ptr<StreamCapture> console_;
    std::unique_ptr<StreamCapture> errors_;
};

}  // namespace wvtest

#endif  // WV_PLAYBACK_FIXTURE_H
