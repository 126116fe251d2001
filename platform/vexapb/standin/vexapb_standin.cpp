// Stand-in media player control: records every call, copies the records it is given, answers
// scripted results and runs each open player's events on a thread of its own (see VexaPbStandin.h).
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "CallRecorder.h"
#include "StandinSupport.h"
#include "VexaPbStandin.h"

namespace vexapbstandin {

namespace {

using Clock = std::chrono::steady_clock;

// Number of push buffers each player makes on its first GetBuffer when SetBufferCount has scripted
// none.
constexpr unsigned kDefaultBufferCount = 4;
constexpr int kFail = IVEXA_PB_CTRL_FAIL;
// Result GetBuffer gives when no buffer is free; each such answer is counted in Player::pending
// until a BUFF_READY event answers it.
constexpr int kPending = IVEXA_PB_CTRL_BUFFER_PENDING;

// One queued player event, delivered by the player's thread once due has passed; data goes to the
// callback unchanged.
struct Event {
    IVEXA_PB_CTRL_EVENT_T event;
    uintptr_t data;
    // For HLS notifications data is the address of this copy; the thread moves the Event out
    // before the callback, so the shared_ptr keeps the record alive during the call.
    std::shared_ptr<IVEXA_PB_CTRL_HLS_NFY_T> hls;  // owned copy for event 16
    Clock::time_point due;
};

// Life of a push buffer: GetBuffer moves kFree to kHandedOut, SendData moves kHandedOut to
// kQueued, and consuming or Stop moves kQueued back to kFree.
enum class BufferState { kFree, kHandedOut, kQueued };

// One open player, shared by the table in State and by its own thread, which holds a shared_ptr so
// the record outlives its removal from the table; every field is read and written under State::m.
struct Player {
    int handle = 0;
    bool push = false;
    // Moved by Play, Pause, Stop, SetFeatureParam and SetMediaInfo; GetState reports the scripted
    // state instead when one is set.
    IVEXA_PB_CTRL_STATE_T state = IVEXA_PB_CTRL_STATE_OPENED;
    IVEXA_PB_CTRL_NFY_FCT callback = nullptr;
    void* tag = nullptr;

    // Runs PlayerThreadMain; ClosePlayer joins it, or detaches it when the close comes from this
    // player's own callback.
    std::thread thread;
    // Notified when anything the thread waits on changes: a queued event, a state change, a sent
    // buffer, added budget, closing or a script setter.
    std::condition_variable wake;
    std::deque<Event> events;
    // Set by ClosePlayer; the thread leaves its loop at its next check, and events still queued
    // are never delivered.
    bool closing = false;
    bool busy = false;      // a callback is running
    bool detached = false;  // closed from its own callback: the thread ends by itself

    // Push buffers.
    std::vector<std::vector<uint8_t>> buffers;
    // Parallel to buffers: index i holds the state of buffers[i].
    std::vector<BufferState> bufferStates;
    // Indices of sent buffers in the order SendData received them; consumed from the front.
    std::deque<size_t> queued;
    // GetBuffer requests answered with kPending and not yet answered by BUFF_READY; each buffer
    // consumed answers one.
    int pending = 0;
    // Buffers the thread still consumes regardless of state and autoConsume; added by
    // ConsumeBuffers and dropped to zero once the queue is empty.
    unsigned consumeBudget = 0;
};

// Values scripted in-process; unset ones fall back to the player's own state or to environment
// variables read at each call.
struct Script {
    std::optional<IVEXA_PB_CTRL_STATE_T> state;
    std::optional<uint32_t> position;
    std::optional<uint32_t> speed;
    std::optional<Simulation> simulation;
    std::optional<unsigned> bufferCount;
    // While true, a player in PLAYING state frees its queued buffers by itself; while false, only
    // ConsumeBuffers budget frees them.
    bool autoConsume = true;
};

struct State {
    standinkit::CallRecorder calls{"VEXAPB_RESULT"};

    std::mutex m;  // guards everything below; never held while a callback runs
    // Notified whenever a player may have become idle; WaitIdle waits on it with IdleLocked as
    // predicate.
    std::condition_variable idle;
    Script script;
    // Keyed by handle; Reset leaves nextHandle alone, so handles are never reused within the
    // process.
    std::map<int, std::shared_ptr<Player>> players;
    // Latest handle opened; Fire, FireHls, ConsumeBuffers, PendingRequests and PlayerThread act
    // only on it. Reset sets 0, which names no player since handles start at 1.
    int lastOpened = 0;
    int nextHandle = 1;
    std::vector<Feature> features;
    std::vector<IVEXA_PB_CTRL_FEATURE_CMD_T> commands;
    std::vector<Delivery> deliveries;
    // One entry per successful SendData: its first size bytes, copied at the time of the call.
    std::vector<std::vector<uint8_t>> pushed;
    std::vector<MediaInfo> mediaInfos;
    std::function<void(const Call&)> observer;
    int detachedThreads = 0;  // players closed from their own callback whose thread still runs
    int lostBuffers = 0;      // push buffers still handed out when their player closed
};

State& S()
{
    static State* s = new State;  // never destroyed: player threads may outlive static destructors
    return *s;
}

std::string Num(long long v)
{
    return std::to_string(v);
}

// Threads that have asked for a push buffer and have not ended: each counts itself in on its first
// request and out when it ends (its thread-local record is destroyed).
std::atomic<int> g_bufferThreads{0};

struct BufferThread {
    BufferThread() { ++g_bufferThreads; }
    ~BufferThread() { --g_bufferThreads; }
};

void CountBufferThread()
{
    // Constructed on a thread's first call and destroyed when that thread exits, so a thread
    // counts once however many buffers it asks for.
    static thread_local BufferThread counted;
    (void)counted;
}

// Records one call and answers its result.
int Record(const char* name, std::vector<std::string> args = {})
{
    // The result comes from the recorder before the observer runs; the observer is copied under m
    // and called with m released.
    Call call{name, std::move(args)};
    int result = S().calls.Record(call).result;
    std::function<void(const Call&)> observer;
    {
        std::lock_guard<std::mutex> lock(S().m);
        observer = S().observer;
    }
    if (observer)
        observer(call);
    return result;
}

// Caller holds m; the pointer is only good while m stays held, since ClosePlayer may erase the
// entry.
Player* FindLocked(int handle)
{
    auto it = S().players.find(handle);
    return it != S().players.end() ? it->second.get() : nullptr;
}

// Null once the last-opened player closes, even when older players are still open.
Player* OpenPlayerLocked()
{
    return FindLocked(S().lastOpened);
}

// Delivery is strictly in queue order: the thread looks only at the front, so an event queued
// behind a later-due one waits for it.
void QueueLocked(Player& p, Event event)
{
    p.events.push_back(std::move(event));
    p.wake.notify_all();
}

void QueueHlsLocked(Player& p, const IVEXA_PB_CTRL_HLS_NFY_T& record, Clock::time_point due)
{
    // The caller's record is copied, so it may be a temporary; the callback receives the copy's
    // address.
    auto copy = std::make_shared<IVEXA_PB_CTRL_HLS_NFY_T>(record);
    QueueLocked(p, Event{IVEXA_PB_CTRL_EVENT_HLS_NFY, reinterpret_cast<uintptr_t>(copy.get()), copy, due});
}

std::string EventText(const Event& e)
{
    // An HLS status notification, for example, reads "player event 16 hls 3".
    std::string text = "player event " + Num(e.event);
    if (e.hls)
        text += " hls " + Num(e.hls->eType);
    return text;
}

// Frees one queued push buffer; it answers one pending request.
void ConsumeOneLocked(Player& p)
{
    // Caller makes sure queued is not empty. BUFF_READY is queued only while a request is pending,
    // so freeing a buffer nobody waits for raises no event.
    size_t index = p.queued.front();
    p.queued.pop_front();
    p.bufferStates[index] = BufferState::kFree;
    if (p.pending > 0) {
        --p.pending;
        QueueLocked(p, Event{IVEXA_PB_CTRL_EVENT_BUFF_READY, 0, nullptr, Clock::now()});
    }
}

// Checks the player's own state, not the one scripted for GetState; a paused or stopped player
// keeps its queue unless budget is given.
bool CanConsumeLocked(const Player& p)
{
    if (p.queued.empty())
        return false;
    return p.consumeBudget > 0 || (S().script.autoConsume && p.state == IVEXA_PB_CTRL_STATE_PLAYING);
}

// Holds m except around a callback. Each pass does one thing in priority order: deliver the front
// event if due, else consume one buffer, else sleep until notified or until the front event is
// due. p is held by value so the record lives until the thread exits.
void PlayerThreadMain(std::shared_ptr<Player> p)
{
    std::unique_lock<std::mutex> lock(S().m);
    while (!p->closing) {
        if (!p->events.empty() && p->events.front().due <= Clock::now()) {
            Event e = std::move(p->events.front());
            p->events.pop_front();
            // The event has already left the queue, so busy is what keeps WaitIdle from returning
            // while the callback runs.
            p->busy = true;
            // Read under the lock; a RegCallback made during the callback takes effect from the
            // next event.
            IVEXA_PB_CTRL_NFY_FCT callback = p->callback;
            void* tag = p->tag;
            // Recorded before the callback, so Deliveries lists events even when no callback is
            // registered.
            S().deliveries.push_back(Delivery{e.event, e.data, e.hls ? e.hls->eType : 0u, std::this_thread::get_id()});
            // Released so the callback may call the player functions, Close on its own handle
            // included.
            lock.unlock();
            std::string text = EventText(e);
            standinkit::CallLog(callback != nullptr ? text : text + " (no callback)");
            if (callback != nullptr)
                callback(e.event, tag, e.data);
            lock.lock();
            p->busy = false;
            S().idle.notify_all();
            // Rechecks closing, which the callback may have set by closing its own player.
            continue;
        }
        if (CanConsumeLocked(*p)) {
            if (p->consumeBudget > 0)
                --p->consumeBudget;
            ConsumeOneLocked(*p);
            continue;
        }
        // Budget left with nothing to consume is dropped, so it cannot free buffers sent later.
        if (p->consumeBudget > 0 && p->queued.empty())
            p->consumeBudget = 0;
        S().idle.notify_all();
        // Without events it sleeps until notified; otherwise until the front event's due time. A
        // spurious wake only reruns the loop.
        if (p->events.empty())
            p->wake.wait(lock);
        else
            p->wake.wait_until(lock, p->events.front().due);
    }
    // A detached thread counts itself out so IdleLocked can report idle again.
    if (p->detached)
        --S().detachedThreads;
    S().idle.notify_all();
}

// Takes the player out of the table, ends its events and waits for its thread (unless called on
// that thread, from a callback: the thread then ends after the callback returns).
void ClosePlayer(std::unique_lock<std::mutex>& lock, int handle)
{
    // Caller holds lock. Buffers still handed out are added to lostBuffers; queued events are
    // dropped undelivered.
    auto it = S().players.find(handle);
    if (it == S().players.end())
        return;
    std::shared_ptr<Player> p = it->second;
    S().players.erase(it);
    S().lostBuffers +=
        static_cast<int>(std::count(p->bufferStates.begin(), p->bufferStates.end(), BufferState::kHandedOut));
    p->closing = true;
    p->events.clear();
    p->wake.notify_all();
    // Called from this player's own callback: joining would wait on itself, so the thread is
    // detached and counted until its loop sees closing.
    if (p->thread.get_id() == std::this_thread::get_id()) {
        ++S().detachedThreads;
        p->detached = true;
        p->thread.detach();
        return;
    }
    // m is released while joining because the thread needs m to leave its loop.
    lock.unlock();
    p->thread.join();
    lock.lock();
    S().idle.notify_all();
}

// Reads begin() afresh each time since ClosePlayer releases the lock while joining, and the table
// may change meanwhile.
void CloseAll(std::unique_lock<std::mutex>& lock)
{
    while (!S().players.empty())
        ClosePlayer(lock, S().players.begin()->first);
}

// Idle means no detached thread still running and, for every open player, no queued event even if
// not yet due, no callback running and no buffer it could consume now; WaitIdle therefore also
// waits out events delayed by fetchDelay.
bool IdleLocked()
{
    if (S().detachedThreads > 0)
        return false;
    for (const auto& entry : S().players) {
        const Player& p = *entry.second;
        if (!p.events.empty() || p.busy || CanConsumeLocked(p))
            return false;
    }
    return true;
}

// An in-process simulation wins; otherwise VEXAPB_SIMULATE is read as rates;seconds;dateTime with
// comma-separated rates. "800000,1600000;120.5;T" gives variants (800000,"v1") and (1600000,"v2"),
// totalDuration 120.5 and dateTime "T"; unparsable numbers become 0, and an unset variable means
// no simulation.
std::optional<Simulation> SimulationLocked()
{
    if (S().script.simulation)
        return S().script.simulation;
    std::string text = standinkit::EnvString("VEXAPB_SIMULATE");
    if (text.empty())
        return std::nullopt;
    Simulation sim;
    std::stringstream parts(text);
    std::string rates, seconds;
    std::getline(parts, rates, ';');
    std::getline(parts, seconds, ';');
    std::getline(parts, sim.dateTime);
    std::stringstream list(rates);
    std::string rate;
    while (std::getline(list, rate, ','))
        sim.variants.emplace_back(
            static_cast<uint32_t>(std::strtoul(rate.c_str(), nullptr, 10)), "v" + Num(sim.variants.size() + 1));
    sim.totalDuration = std::strtof(seconds.c_str(), nullptr);
    return sim;
}

// The in-process value wins; otherwise the variable read as an integer with 0 as default.
uint32_t ScriptedWord(const std::optional<uint32_t>& inProcess, const char* variable)
{
    return inProcess ? *inProcess : static_cast<uint32_t>(standinkit::EnvInt(variable, 0));
}

// Keeps a null pointer apart from an empty string in the copied record.
std::optional<std::string> CopyText(const char* text)
{
    return text != nullptr ? std::optional<std::string>(text) : std::nullopt;
}

// Copies each string and u4FingerPrintLen fingerprint bytes so the record can be checked after the
// caller frees it; raw holds the record's own bytes, pointer values included, and reservedZero
// checks every reserved word.
Feature CopyFeature(int handle, const IVEXA_PB_CTRL_FEATURE_PARAM_T& r)
{
    Feature f;
    f.handle = handle;
    f.type = r.u4Type;
    f.url = CopyText(r.pszUrl);
    f.urlLength = r.u4UrlLen;
    f.userAgent = CopyText(r.pszUserAgent);
    f.query = CopyText(r.pszQuery);
    f.fingerPrintLength = r.u4FingerPrintLen;
    if (r.pu1FingerPrint != nullptr)
        f.fingerPrint = std::vector<uint8_t>(r.pu1FingerPrint, r.pu1FingerPrint + r.u4FingerPrintLen);
    f.bufferSizes[0] = r.u4BufferSize1;
    f.bufferSizes[1] = r.u4BufferSize2;
    f.bufferSizes[2] = r.u4BufferSize3;
    auto zero = [](const uint32_t* words, size_t n) {
        return std::all_of(words, words + n, [](uint32_t w) { return w == 0; });
    };
    f.reservedZero =
        zero(r.au4Reserved1, 4) && zero(r.au4Reserved2, 5) && r.u4Reserved3 == 0 && zero(r.au4Reserved4, 2);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&r);
    f.raw.assign(bytes, bytes + sizeof r);
    return f;
}

// {0,0,10000,10000} gives "0,0,10000,10000".
std::string RectText(const IVEXA_PB_CTRL_RECT_T* r)
{
    if (r == nullptr)
        return "null";
    return Num(r->u4X) + "," + Num(r->u4Y) + "," + Num(r->u4W) + "," + Num(r->u4H);
}

// A call on a player: recorded; when it succeeds, effect runs on the player under the lock and
// gives the result. Fails (-1) when the handle names no open player.
template <class Effect> int PlayerCall(const char* name, int handle, std::vector<std::string> args, Effect effect)
{
    // The handle leads the recorded arguments. A non-zero scripted result returns before the
    // lookup, so no effect runs and nothing is stored.
    args.insert(args.begin(), Num(handle));
    int result = Record(name, std::move(args));
    if (result != 0)
        return result;
    // The effect runs with m held and must not call anything that takes m.
    std::lock_guard<std::mutex> lock(S().m);
    Player* p = FindLocked(handle);
    return p != nullptr ? effect(*p) : vexapbstandin::kFail;
}

// For calls that only record and check the handle.
int PlayerCall(const char* name, int handle, std::vector<std::string> args = {})
{
    return PlayerCall(name, handle, std::move(args), [](Player&) { return 0; });
}

// The effect of a call that moves the player to a state.
auto MoveTo(IVEXA_PB_CTRL_STATE_T state)
{
    // Notifies the thread because CanConsumeLocked depends on state: entering PLAYING may let
    // queued buffers drain.
    return [state](Player& p) {
        p.state = state;
        p.wake.notify_all();
        return 0;
    };
}

}  // namespace

// Closes every player first, joining their threads, so no callback runs afterwards, then clears
// scripts, records and counters; nextHandle and detachedThreads are kept.
void Reset()
{
    std::unique_lock<std::mutex> lock(S().m);
    CloseAll(lock);
    S().calls.Reset();
    S().script = Script{};
    S().lastOpened = 0;
    S().features.clear();
    S().commands.clear();
    S().deliveries.clear();
    S().pushed.clear();
    S().mediaInfos.clear();
    S().observer = nullptr;
    S().lostBuffers = 0;
}

// Each setter wakes every player, since autoConsume changes what their threads may do.
#define VEXAPB_SETTER(signature, assignment)                                                                           \
    void signature                                                                                                     \
    {                                                                                                                  \
        std::lock_guard<std::mutex> lock(S().m);                                                                       \
        assignment;                                                                                                    \
        for (auto& entry : S().players)                                                                                \
            entry.second->wake.notify_all();                                                                           \
    }
VEXAPB_SETTER(SetState(IVEXA_PB_CTRL_STATE_T state), S().script.state = state)
VEXAPB_SETTER(SetPosition(uint32_t milliseconds), S().script.position = milliseconds)
VEXAPB_SETTER(SetDownloadSpeed(uint32_t bytesPerSecond), S().script.speed = bytesPerSecond)
VEXAPB_SETTER(SetSimulation(const Simulation& simulation), S().script.simulation = simulation)
VEXAPB_SETTER(SetBufferCount(unsigned count), S().script.bufferCount = count)
VEXAPB_SETTER(SetAutoConsume(bool on), S().script.autoConsume = on)
VEXAPB_SETTER(SetCallObserver(std::function<void(const Call&)> observer), S().observer = std::move(observer))
#undef VEXAPB_SETTER

void SetResult(const std::string& call, int result)
{
    // Handed to the recorder, which Record consults for that call's result.
    S().calls.Script(call, result);
}

// Queues only on the last-opened player, due now; false when it is closed.
bool Fire(IVEXA_PB_CTRL_EVENT_T event, uintptr_t data)
{
    std::lock_guard<std::mutex> lock(S().m);
    Player* p = OpenPlayerLocked();
    if (p == nullptr)
        return false;
    QueueLocked(*p, Event{event, data, nullptr, Clock::now()});
    return true;
}

// The record is copied, so the caller's may go out of scope at once.
bool FireHls(const IVEXA_PB_CTRL_HLS_NFY_T& record)
{
    std::lock_guard<std::mutex> lock(S().m);
    Player* p = OpenPlayerLocked();
    if (p == nullptr)
        return false;
    QueueHlsLocked(*p, record, Clock::now());
    return true;
}

// No timeout: an event due far ahead holds the caller that long.
void WaitIdle()
{
    std::unique_lock<std::mutex> lock(S().m);
    S().idle.wait(lock, IdleLocked);
}

// Adds budget whatever the state or autoConsume; budget beyond the queued buffers is dropped once
// the queue empties.
bool ConsumeBuffers(unsigned count)
{
    std::lock_guard<std::mutex> lock(S().m);
    Player* p = OpenPlayerLocked();
    if (p == nullptr)
        return false;
    p->consumeBudget += count;
    p->wake.notify_all();
    return true;
}

IVEXA_PB_CTRL_HLS_NFY_T HlsBitrates(const std::vector<std::pair<uint32_t, std::string>>& variants)
{
    // Zero-initialised, so fields of other kinds read 0.
    IVEXA_PB_CTRL_HLS_NFY_T r{};
    r.eType = IVEXA_PB_CTRL_HLS_CB_BR_INFO;
    // At most 32 variants are kept; snprintf cuts each id to 31 characters plus NUL.
    size_t n = std::min<size_t>(variants.size(), IVEXA_PB_CTRL_HLS_BR_MAX);
    r.u.tBrInfo.u4Num = static_cast<uint32_t>(n);
    for (size_t i = 0; i < n; ++i) {
        r.u.tBrInfo.atEntry[i].u4Bitrate = variants[i].first;
        std::snprintf(
            r.u.tBrInfo.atEntry[i].szProgramId, IVEXA_PB_CTRL_PROGRAM_ID_LEN, "%s", variants[i].second.c_str());
    }
    return r;
}

IVEXA_PB_CTRL_HLS_NFY_T HlsEvent(IVEXA_PB_CTRL_HLS_EVENT_CODE_T code)
{
    IVEXA_PB_CTRL_HLS_NFY_T r{};
    r.eType = IVEXA_PB_CTRL_HLS_CB_EVENT;
    r.u.tEvent.eEvent = code;
    return r;
}

IVEXA_PB_CTRL_HLS_NFY_T HlsChangeDone()
{
    IVEXA_PB_CTRL_HLS_NFY_T r{};
    r.eType = IVEXA_PB_CTRL_HLS_CB_CHG_BR_OK;
    return r;
}

IVEXA_PB_CTRL_HLS_NFY_T HlsStatus(int32_t status, int32_t errType, int32_t err, int32_t code)
{
    IVEXA_PB_CTRL_HLS_NFY_T r{};
    r.eType = IVEXA_PB_CTRL_HLS_CB_STATUS;
    r.u.tStatus.eStatus = status;
    r.u.tStatus.eErrType = errType;
    r.u.tStatus.i4Err = err;
    r.u.tStatus.i4Code = code;
    return r;
}

IVEXA_PB_CTRL_HLS_NFY_T HlsContent(const std::string& dateTime, uint32_t duration, uint32_t sequence)
{
    IVEXA_PB_CTRL_HLS_NFY_T r{};
    r.eType = IVEXA_PB_CTRL_HLS_CB_CONTENT_INFO;
    // Cut to 31 characters plus NUL; title and encryption stay empty.
    std::snprintf(r.u.tContent.szDateTime, sizeof r.u.tContent.szDateTime, "%s", dateTime.c_str());
    r.u.tContent.u4Duration = duration;
    r.u.tContent.u4Sequence = sequence;
    return r;
}

IVEXA_PB_CTRL_HLS_NFY_T HlsPlaylist(float totalDuration, uint32_t playlistType)
{
    IVEXA_PB_CTRL_HLS_NFY_T r{};
    r.eType = IVEXA_PB_CTRL_HLS_CB_PLAYLIST_INFO;
    r.u.tPlaylist.fTotalDuration = totalDuration;
    r.u.tPlaylist.ePlaylistType = playlistType;
    return r;
}

std::vector<Call> Calls()
{
    // Read from the recorder, without m.
    return S().calls.Records();
}

std::vector<std::string> CallNames()
{
    return S().calls.Calls();
}

std::vector<Feature> Features()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().features;
}

std::vector<IVEXA_PB_CTRL_FEATURE_CMD_T> Commands()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().commands;
}

std::vector<MediaInfo> MediaInfos()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().mediaInfos;
}

std::vector<Delivery> Deliveries()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().deliveries;
}

std::vector<std::vector<uint8_t>> Pushed()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().pushed;
}

// Zero when the last-opened player is closed.
int PendingRequests()
{
    std::lock_guard<std::mutex> lock(S().m);
    Player* p = OpenPlayerLocked();
    return p != nullptr ? p->pending : 0;
}

// Counts across all open players; buffers of closed players show in LostBuffers instead.
int HandedOutBuffers()
{
    std::lock_guard<std::mutex> lock(S().m);
    int n = 0;
    for (const auto& entry : S().players)
        n += static_cast<int>(
            std::count(entry.second->bufferStates.begin(), entry.second->bufferStates.end(), BufferState::kHandedOut));
    return n;
}

int LostBuffers()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().lostBuffers;
}

// Counts threads, not buffers, until each thread exits.
int LiveBufferThreads()
{
    return g_bufferThreads.load();
}

int OpenPlayers()
{
    std::lock_guard<std::mutex> lock(S().m);
    return static_cast<int>(S().players.size());
}

// Empty id when the last-opened player is closed; comparable with the thread ids in Deliveries.
std::thread::id PlayerThread()
{
    std::lock_guard<std::mutex> lock(S().m);
    Player* p = OpenPlayerLocked();
    return p != nullptr ? p->thread.get_id() : std::thread::id();
}

}  // namespace vexapbstandin

using vexapbstandin::Num;
using vexapbstandin::S;

extern "C" {

int IVexaPb_Ctrl_Init(void)
{
    return vexapbstandin::Record("IVexaPb_Ctrl_Init");
}

int IVexaPb_Ctrl_Terminate(void)
{
    // Closes every player even when a failure is scripted.
    int result = vexapbstandin::Record("IVexaPb_Ctrl_Terminate");
    std::unique_lock<std::mutex> lock(S().m);
    vexapbstandin::CloseAll(lock);
    return result;
}

int IVexaPb_Ctrl_Open(int* handle, uint32_t source, uint32_t mode, uint32_t flags)
{
    // mode and flags are only recorded; any source other than push behaves as a URL source.
    int result = vexapbstandin::Record("IVexaPb_Ctrl_Open", {Num(source), Num(mode), Num(flags)});
    if (result != 0 || handle == nullptr)
        return result != 0 ? result : vexapbstandin::kFail;
    auto p = std::make_shared<vexapbstandin::Player>();
    p->push = source == IVEXA_PB_CTRL_SRC_PUSH;
    std::lock_guard<std::mutex> lock(S().m);
    p->handle = S().nextHandle++;
    S().players[p->handle] = p;
    S().lastOpened = p->handle;
    // Started after the player is in the table and while m is held, so the thread's first pass
    // waits until Open has finished.
    p->thread = std::thread(vexapbstandin::PlayerThreadMain, p);
    *handle = p->handle;
    return 0;
}

int IVexaPb_Ctrl_Close(int handle)
{
    // The player closes even under a scripted failure; that result wins, then -1 for a handle that
    // names no open player.
    int result = vexapbstandin::Record("IVexaPb_Ctrl_Close", {Num(handle)});
    std::unique_lock<std::mutex> lock(S().m);
    bool open = vexapbstandin::FindLocked(handle) != nullptr;
    vexapbstandin::ClosePlayer(lock, handle);
    return result != 0 ? result : (open ? 0 : vexapbstandin::kFail);
}

int IVexaPb_Ctrl_RegCallback(int handle, void* tag, IVEXA_PB_CTRL_NFY_FCT callback)
{
    // Only whether tag and callback are null is recorded, not their values.
    std::vector<std::string> args = {tag != nullptr ? "tag" : "0", callback != nullptr ? "callback" : "null"};
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_RegCallback", handle, args, [&](vexapbstandin::Player& p) {
        p.callback = callback;
        p.tag = tag;
        return 0;
    });
}

int IVexaPb_Ctrl_SetFeatureParam(int handle, const IVEXA_PB_CTRL_FEATURE_PARAM_T* param)
{
    // Read for the record before the handle is checked; success copies the record and moves the
    // player to READY.
    std::string url = param == nullptr ? "null" : (param->pszUrl != nullptr ? param->pszUrl : "(none)");
    return vexapbstandin::PlayerCall(
        "IVexaPb_Ctrl_SetFeatureParam", handle, {"url=" + url}, [&](vexapbstandin::Player& p) {
            if (param == nullptr)
                return vexapbstandin::kFail;
            S().features.push_back(vexapbstandin::CopyFeature(handle, *param));
            return vexapbstandin::MoveTo(IVEXA_PB_CTRL_STATE_READY)(p);
        });
}

int IVexaPb_Ctrl_SendFeatureCmd(int handle, const IVEXA_PB_CTRL_FEATURE_CMD_T* cmd)
{
    std::vector<std::string> args;
    if (cmd != nullptr)
        args = {Num(cmd->u4Type), Num(cmd->u4Cmd), Num(cmd->u4Bitrate),
            std::string(cmd->szProgramId, strnlen(cmd->szProgramId, sizeof cmd->szProgramId))};
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_SendFeatureCmd", handle, args, [&](vexapbstandin::Player& p) {
        if (cmd == nullptr)
            return vexapbstandin::kFail;
        S().commands.push_back(*cmd);
        // Under a simulation each accepted command queues a CHG_BR_OK notification due at once.
        if (vexapbstandin::SimulationLocked())
            vexapbstandin::QueueHlsLocked(p, vexapbstandin::HlsChangeDone(), vexapbstandin::Clock::now());
        return 0;
    });
}

int IVexaPb_Ctrl_GetFeatureInfo(int handle, IVEXA_PB_CTRL_FEATURE_INFO_T* info)
{
    std::vector<std::string> args;
    if (info != nullptr)
        args = {Num(info->u4Type), Num(info->u4Info)};
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_GetFeatureInfo", handle, args, [&](vexapbstandin::Player&) {
        if (info == nullptr)
            return vexapbstandin::kFail;
        // Only u4Result is written; the other fields stay as the caller gave them.
        info->u4Result = vexapbstandin::ScriptedWord(S().script.speed, "VEXAPB_SPEED");
        return 0;
    });
}

int IVexaPb_Ctrl_SetDisplayRectangle(
    int handle, const IVEXA_PB_CTRL_RECT_T* source, const IVEXA_PB_CTRL_RECT_T* display)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_SetDisplayRectangle", handle,
        {vexapbstandin::RectText(source), vexapbstandin::RectText(display)});
}

int IVexaPb_Ctrl_Play(int handle, uint32_t param)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_Play", handle, {Num(param)}, [](vexapbstandin::Player& p) {
        // Resuming from PAUSED is not a start, so it queues nothing again.
        bool starting = p.state != IVEXA_PB_CTRL_STATE_PLAYING && p.state != IVEXA_PB_CTRL_STATE_PAUSED;
        vexapbstandin::MoveTo(IVEXA_PB_CTRL_STATE_PLAYING)(p);
        std::optional<vexapbstandin::Simulation> sim = vexapbstandin::SimulationLocked();
        // A URL player under a simulation gets bit-rate, playlist and content notifications, then
        // BUFF_READY, all due after fetchDelay and in that order.
        if (starting && !p.push && sim) {
            auto due = vexapbstandin::Clock::now() + sim->fetchDelay;
            vexapbstandin::QueueHlsLocked(p, vexapbstandin::HlsBitrates(sim->variants), due);
            vexapbstandin::QueueHlsLocked(p, vexapbstandin::HlsPlaylist(sim->totalDuration), due);
            vexapbstandin::QueueHlsLocked(p, vexapbstandin::HlsContent(sim->dateTime), due);
            vexapbstandin::QueueLocked(p, vexapbstandin::Event{IVEXA_PB_CTRL_EVENT_BUFF_READY, 0, nullptr, due});
        }
        return 0;
    });
}

int IVexaPb_Ctrl_Pause(int handle)
{
    return vexapbstandin::PlayerCall(
        "IVexaPb_Ctrl_Pause", handle, {}, vexapbstandin::MoveTo(IVEXA_PB_CTRL_STATE_PAUSED));
}

int IVexaPb_Ctrl_Stop(int handle)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_Stop", handle, {}, [](vexapbstandin::Player& p) {
        // Queued buffers return to free unconsumed; pending requests are dropped without
        // BUFF_READY, and handed-out buffers stay handed out.
        for (size_t index : p.queued)
            p.bufferStates[index] = vexapbstandin::BufferState::kFree;
        p.queued.clear();
        p.pending = 0;
        p.consumeBudget = 0;
        return vexapbstandin::MoveTo(IVEXA_PB_CTRL_STATE_STOPPED)(p);
    });
}

int IVexaPb_Ctrl_TimeSeek(int handle, uint32_t seconds)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_TimeSeek", handle, {Num(seconds)}, [](vexapbstandin::Player& p) {
        std::optional<vexapbstandin::Simulation> sim = vexapbstandin::SimulationLocked();
        // The seconds are only recorded and the state is unchanged; a simulated URL player gets
        // START_OF_SEEK then PLAY_DONE after fetchDelay.
        if (!p.push && sim) {
            auto due = vexapbstandin::Clock::now() + sim->fetchDelay;
            vexapbstandin::QueueHlsLocked(p, vexapbstandin::HlsEvent(IVEXA_PB_CTRL_HLS_EVENT_START_OF_SEEK), due);
            vexapbstandin::QueueLocked(p, vexapbstandin::Event{IVEXA_PB_CTRL_EVENT_PLAY_DONE, 0, nullptr, due});
        }
        return 0;
    });
}

int IVexaPb_Ctrl_ClearVideo(int handle)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_ClearVideo", handle);
}

int IVexaPb_Ctrl_GetState(int handle, IVEXA_PB_CTRL_STATE_T* state)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_GetState", handle, {}, [&](vexapbstandin::Player& p) {
        if (state == nullptr)
            return vexapbstandin::kFail;
        *state = S().script.state.value_or(p.state);
        return 0;
    });
}

int IVexaPb_Ctrl_GetCurrentPos(int handle, uint32_t* milliseconds, uint64_t* bytes)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_GetCurrentPos", handle, {}, [&](vexapbstandin::Player&) {
        if (milliseconds != nullptr)
            *milliseconds = vexapbstandin::ScriptedWord(S().script.position, "VEXAPB_POSITION_MS");
        // Either pointer may be null; the byte position is always 0.
        if (bytes != nullptr)
            *bytes = 0;
        return 0;
    });
}

int IVexaPb_Ctrl_SetEngineParam(int handle, const uint32_t* param)
{
    // Only the first word of param is read.
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_SetEngineParam", handle, {param != nullptr ? Num(*param) : "null"});
}

int IVexaPb_Ctrl_SetMediaInfo(int handle, const IVEXA_PB_CTRL_MEDIA_INFO_T* info)
{
    std::vector<std::string> args = {"null"};
    if (info != nullptr)
        args = {Num(info->u4MediaType), Num(info->u4VideoType), Num(info->u1VideoStreamId), Num(info->u4AudioType),
            Num(info->u1AudioStreamId)};
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_SetMediaInfo", handle, args, [&](vexapbstandin::Player& p) {
        // Null info is stored as an entry without raw bytes and leaves the state as it is.
        vexapbstandin::MediaInfo copy{handle, std::nullopt};
        if (info != nullptr) {
            const uint8_t* bytes = reinterpret_cast<const uint8_t*>(info);
            copy.raw = std::vector<uint8_t>(bytes, bytes + sizeof *info);
        }
        S().mediaInfos.push_back(std::move(copy));
        return info != nullptr ? vexapbstandin::MoveTo(IVEXA_PB_CTRL_STATE_READY)(p) : 0;
    });
}

int IVexaPb_Ctrl_GetBuffer(int handle, uint32_t size, void** buffer)
{
    // Counted before the handle check, so a failing request counts its thread too.
    vexapbstandin::CountBufferThread();
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_GetBuffer", handle, {Num(size)}, [&](vexapbstandin::Player& p) {
        if (buffer == nullptr || !p.push)
            return vexapbstandin::kFail;
        // The first request makes the buffers, each of its size: count 4 and size 0x20000 give
        // four 128 KiB buffers. A count of 0 makes none, so every request fails.
        if (p.buffers.empty()) {
            unsigned count = S().script.bufferCount.value_or(vexapbstandin::kDefaultBufferCount);
            p.buffers.assign(count, std::vector<uint8_t>(size));
            p.bufferStates.assign(count, vexapbstandin::BufferState::kFree);
        }
        // Larger later requests fail; smaller ones get a full-size buffer.
        if (p.buffers.empty() || size > p.buffers.front().size())
            return vexapbstandin::kFail;
        // Lowest free index first; with none free the request is counted as pending.
        for (size_t i = 0; i < p.buffers.size(); ++i) {
            if (p.bufferStates[i] == vexapbstandin::BufferState::kFree) {
                p.bufferStates[i] = vexapbstandin::BufferState::kHandedOut;
                *buffer = p.buffers[i].data();
                return 0;
            }
        }
        ++p.pending;
        return vexapbstandin::kPending;
    });
}

int IVexaPb_Ctrl_SendData(int handle, uint32_t size, void* buffer)
{
    return vexapbstandin::PlayerCall("IVexaPb_Ctrl_SendData", handle, {Num(size)}, [&](vexapbstandin::Player& p) {
        for (size_t i = 0; i < p.buffers.size(); ++i) {
            // Matched by address; the buffer must be handed out, so sending it twice fails the
            // second time, and size must fit in it.
            if (p.buffers[i].data() == buffer && p.bufferStates[i] == vexapbstandin::BufferState::kHandedOut &&
                size <= p.buffers[i].size()) {
                S().pushed.emplace_back(p.buffers[i].begin(), p.buffers[i].begin() + size);
                p.bufferStates[i] = vexapbstandin::BufferState::kQueued;
                p.queued.push_back(i);
                // Wakes the thread, which consumes at once if the player is PLAYING with
                // autoConsume on or budget remains.
                p.wake.notify_all();
                return 0;
            }
        }
        return vexapbstandin::kFail;  // not a buffer the player handed out
    });
}

}  // extern "C"
