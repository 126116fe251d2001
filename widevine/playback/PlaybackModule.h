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

// What one reader is told and what it tells: its playback, the closes begun before it started,
// whether it has been asked to stop and whether its thread has ended.
struct ReaderTicket {
    enum Fate : int {
        kReading,  // reads for its playback
        kStop,     // asked to stop: it leaves, and whoever asked waits for it
        kFailed,   // failed: it ends its playback itself and nobody waits for it
    };
    ReaderTicket(uint64_t playbackId, uint64_t closesBegun) : playback(playbackId), closes(closesBegun) {}
    const uint64_t playback;
    const uint64_t closes;
    std::atomic<int> fate{kReading};
    std::atomic<bool> ended{false};  // the thread's function has returned
};

// The reader's life cycle, the one place that starts, stops and joins readers.
//
// The API operations run one at a time under the operation lock (Operation below). At most one
// reader reads at a time: Play starts it; Stop, Close, OpenURL and Terminate ask it to stop and
// wait for it under the operation lock, which is safe because a reader asked to stop needs no lock
// and calls nobody back. A reader that fails decides instead, in one step with the same guard, that
// it ends its playback itself (Fail): it leaves the slot, sends the error event and stops its
// playback through the operation lock, unless another playback or stream has begun since. Nobody
// waits for a failed reader, since it may be in the user's callback: it is joined once it has
// returned, by the next start of a reader, Close or Terminate.
class ReaderLife {
public:
    // ---- Under the operation lock ----
    // A reader reads for the current playback.
    bool Reading();
    // Begins a new playback and starts its reader; false, with the slot left empty, when the thread
    // cannot be made.
    bool Start(void (*main)(std::shared_ptr<ReaderTicket>), uint64_t closes);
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
    // first). In one step it leaves the slot and queues the error event, so a close that finds the
    // slot empty queues its own event after it.
    bool Fail(ReaderTicket& ticket);

    // ---- Anywhere ----
    // Joins the failed readers whose function has returned (waits for none that has not).
    void CollectEnded();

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

// The operation lock: every API operation that changes the playback holds it while it works. The
// events it sends are queued in the order of the state changes and go out once it has released the
// lock (see SendEvent).
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    // Queues an event in its place after every event sent before it.
    void Send(WVPlaybackAPI::WVEventType event);
    // Releases the lock and delivers the queued events (the destructor does it otherwise).
    void Finish();

private:
    std::unique_lock<std::mutex> lock_;
};

// Closes and Terminates begun so far (changed under the operation lock). Every event carries the
// count of its sending; a call from the callback of an event sent before a Close or Terminate
// began, or of the event Terminate sends, is refused (FromStaleCallback), so such a callback opens
// nothing behind a close, nor ends, silences or reconfigures what is opened after it.
extern std::atomic<uint64_t> g_closes;
bool FromStaleCallback();

// Events to the user's event callback, one at a time and in the order they were sent: SendEvent
// queues an event with the callback configured now (none: no event) and the count of closes it
// belongs to; DeliverEvents hands the queue to the callback with no adapter lock held. One thread
// delivers at a time: the first to queue an event while nobody delivers. An event queued while
// another thread delivers goes out from that thread once the callbacks before it have returned, so
// no call waits for the user's code on another thread. A callback may call every operation: what
// that sends goes out at once, from the callback's own thread, after every event sent before it.
void SendEvent(WVPlaybackAPI::WVEventType event, uint64_t closes);
void DeliverEvents();

// The reader thread (one per playback).
void eventHandler(std::shared_ptr<ReaderTicket> ticket);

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
// carry tokens. Since the authority may be any piece between slashes or backslashes, whatever comes
// before the scheme, every piece loses what comes up to its last '@' and from its first ';'.
std::string LoggableUrl(const std::string& url);

}  // namespace wvplayback

#endif  // WV_PLAYBACK_MODULE_H
