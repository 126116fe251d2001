// Widevine playback adapter: the playback API of the Widevine library over the device player in
// push mode. The process loads it beside the Widevine library and the player control, which it
// uses without naming them among its needed libraries.
#ifndef CMYWVPLAYBACKAPI_H
#define CMYWVPLAYBACKAPI_H

#include <atomic>
#include <mutex>
#include <string>

#include "IVexaPb_Ctrl.h"
#include "WVClient.h"

// Exported: result of the last push-buffer request, -100 while it is pending. Read and written
// whole and atomically by the reader and the player's callback thread.
extern "C" int i4_BufferReady;

namespace wvplayback {

// Playback states (the state word). 0 also covers a stream opened but not played yet: the player
// handle and the session tell the two apart.
enum State : int { kIdle = 0, kStarting = 1, kPlaying = 2, kPausing = 3, kPaused = 4, kStopping = 5, kStopped = 6 };

// The reader's fixed pauses, in milliseconds: between steps, and after a "read again shortly"
// answer of the library or an answer with no data.
constexpr unsigned kStepPauseMs = 1;
constexpr unsigned kRetryPauseMs = 100;

// Every pause of the reader goes through this function; tests replace it (null restores the real
// sleep).
using SleepFunction = void (*)(unsigned milliseconds);
void SetSleepFunction(SleepFunction sleep);

// Runs just before each reader thread is made; tests make it throw std::system_error, as a failed
// thread creation does (null: nothing runs).
using ThreadStartHook = void (*)();
void SetThreadStartHook(ThreadStartHook hook);

class Operation;
void SendEvent(WVPlaybackAPI::WVEventType event, uint64_t closes);

// Module-wide state, for tests.
int CurrentState();
int PendingRequests();
int PlayerHandle();
bool LibraryInitialised();
// The state and the number of events sent so far (queued for a callback), taken together: the
// events sent up to then, in order, end in that state.
struct StateAndEvents {
    int state;
    uint64_t eventsSent;
};
StateAndEvents CurrentStateAndEvents();
// No event is waiting or being delivered.
bool EventsDelivered();

}  // namespace wvplayback

class CMyWVPlaybackAPI : WVPlaybackAPI {
    friend class WVPlaybackAPI;  // Instance and Terminate hand the one instance out and take it back

public:
    WVStatus Initialize() override;
    WVStatus ConfigureCredentials(const WVCredentials& credentials) override;
    WVStatus ConfigureBandwidthCheck(const std::string& url, unsigned long size) override;
    WVStatus ConfigureProxy(const WVProxySettings& proxy) override;
    WVStatus ConfigureQualityCallback(QualityCallback callback, void* userData) override;
    WVStatus ConfigureBandwidthCallback(BandwidthCallback callback, void* userData) override;
    WVStatus ConfigureEventCallback(EventCallback callback, void* userData) override;
    WVStatus ConfigureErrorCallback(ErrorCallback callback, unsigned long period, void* userData) override;
    WVStatus ConfigureTimeCallback(TimeCallback callback, void* context, void* userData) override;
    WVStatus OpenURL(WVSession*& session, const std::string& url) override;
    WVStatus Close(WVSession*& session) override;
    WVStatus Play(WVSession* session, float speed, float* actualSpeed) override;
    WVStatus Pause(WVSession* session) override;
    WVStatus Stop(WVSession* session) override;
    WVStatus Seek(WVSession* session, const std::string& position) override;
    std::string GetDuration(WVSession* session, const std::string& format) override;

private:
    CMyWVPlaybackAPI() = default;
    ~CMyWVPlaybackAPI() override;

    // Closes the open stream (the reader, the player, then the session) and ends the library's
    // start-up when no other session is set up; under the operation lock.
    static WVStatus CloseLocked(WVSession*& session, wvplayback::Operation& op);

    friend void wvplayback::SendEvent(WVEventType event, uint64_t closes);
    std::mutex eventMutex_;  // guards the callback and its user data
    void* eventUserData_ = nullptr;
    EventCallback eventCallback_ = nullptr;
};

#endif  // CMYWVPLAYBACKAPI_H
