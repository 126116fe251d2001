// What the adapter's operations and its reader share inside the library: the module-wide state,
// the reader's life cycle, the console log and the reader's pauses.
#ifndef WV_PLAYBACK_MODULE_H
#define WV_PLAYBACK_MODULE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CMyWVPlaybackAPI.h"

namespace wvplayback {

constexpr uint32_t kChunkSize = IVEXA_PB_CTRL_PUSH_BUFFER_SIZE;  // 128 KiB per push buffer
constexpr int kNoPlayer = -1;

// One per process, shared by the caller's thread, the reader and the player's callback thread.
// The state word and the player handle change only under the operation lock; the reader and the
// player's callback read them.
extern std::atomic<int> g_state;
extern std::atomic<int> g_playerHandle;
extern std::atomic<int> g_pending;         // buffer requests answered -100 and not released yet
extern std::atomic<WVSession*> g_session;  // of the open stream

// A playback under way: starting, playing, pausing or paused.
constexpr bool IsPlayback(int state)
{
    return state >= kStarting && state <= kPaused;
}

// What one reader is told and what it tells: its playback, whether it has been asked to stop and
// whether its thread has ended.
struct ReaderTicket {
    enum Fate : int {
        kReading,  // reads for its playback
        kStop,     // asked to stop: it leaves, and whoever asked waits for it
        kFailed,   // failed: it ends its playback itself and nobody waits for it there
    };
    explicit ReaderTicket(uint64_t playbackId) : playback(playbackId) {}
    const uint64_t playback;
    std::atomic<int> fate{kReading};
    std::atomic<bool> ended{false};  // the thread's function has returned
};

// The reader's life cycle, the one place that starts, stops and waits for readers.
//
// The API operations run one at a time under the operation lock (Operation below). At most one
// reader reads at a time: Play starts it; Stop, Close, OpenURL and Terminate ask it to stop and
// wait for it under the operation lock, which is safe because a reader asked to stop needs no lock
// and calls nobody back. A reader that fails decides instead, in one step with the same guard, that
// it ends its playback itself (Fail): it leaves the slot for the ended readers, sends the error
// event and stops its playback through the operation lock, unless another playback has begun
// since. Ended readers are waited for by the next Close or Terminate on a thread that is not a
// reader (with no lock held, since they may still be in the user's callback), and ones that have
// returned are collected when the next reader starts.
//
// Events go to the user's callback only once the operation has released its lock, so a callback
// may call every operation, also from the reader's thread.
class ReaderLife {
public:
    // ---- Under the operation lock ----
    // A reader reads for the current playback.
    bool Reading();
    // Starts a reader for a new playback (after collecting ended readers that have returned); false,
    // with the slot left empty, when the thread cannot be made.
    bool Start(void (*main)(std::shared_ptr<ReaderTicket>));
    // Asks the current reader to stop and waits for it. The current reader never runs this itself:
    // a reader calls operations only after it has failed and left the slot.
    void StopAndWait();
    // The current playback's number; a new stream also begins a new one.
    uint64_t Playback();
    void NewPlayback();

    // ---- On the reader ----
    // False when the reader has been asked to stop. Only a reading reader can fail.
    static bool Reading(const ReaderTicket& ticket);
    // After a failure: true when the reader now ends its playback itself (it was not asked to stop
    // first); it leaves the slot.
    bool Fail(ReaderTicket& ticket);

    // ---- With no lock held ----
    // Waits for every ended reader but the calling thread (nothing when called on a reader).
    void WaitForEnded();
    static bool OnReader();

private:
    struct Slot {
        std::thread thread;
        std::shared_ptr<ReaderTicket> ticket;
    };

    std::mutex m_;  // guards the slots and the playback number; held for no call out
    Slot current_;
    std::vector<Slot> ended_;
    uint64_t playback_ = 0;
};

ReaderLife& Life();

// The operation lock: every API operation that changes the playback holds it while it works, and
// sends its events once it has released it.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    // Queues an event; it goes out when the operation ends, after the lock is released.
    void Send(WVPlaybackAPI::WVEventType event) { events_.push_back(event); }
    // Releases the lock and sends the queued events now (the destructor does it otherwise).
    void Finish();
    // Releases the lock; the queued events still go out at the end.
    void Unlock();

private:
    std::unique_lock<std::mutex> lock_;
    std::vector<WVPlaybackAPI::WVEventType> events_;
};

// The reader thread (one per playback).
void eventHandler(std::shared_ptr<ReaderTicket> ticket);

// To the user's event callback, if one is configured. Never called with a lock held.
void SendEvent(WVPlaybackAPI::WVEventType event);

// The stop of a playback, under the operation lock: the reader is asked to stop and waited for,
// then the player stops (state 5, then 6, event 4). Does nothing in state 0 or 6.
void StopLocked(Operation& op);

int LoadBufferReady();
void StoreBufferReady(int value);
// Turns a pending result into 0; false when it was no longer pending.
bool ClearPendingResult();

// Console line: the adapter's tag, a blank and the text (with a newline when it has none).
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reader's pauses.
void Sleep(unsigned milliseconds);

// A URL as it may be logged: scheme, host, port and path. User-info, parameters, query and fragment
// carry tokens: they are cut wherever the URL's authority may be (after "scheme:" and its slashes or
// backslashes, after leading slashes, or at the start of a URL without them).
std::string LoggableUrl(const std::string& url);

}  // namespace wvplayback

#endif  // WV_PLAYBACK_MODULE_H
