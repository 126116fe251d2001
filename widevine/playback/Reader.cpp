// The reader thread: pulls the stream from the Widevine library in 128 KiB chunks and pushes them
// into player buffers; and its life cycle (see ReaderLife).
#include <cstring>
#include <system_error>

#include "CMyWVPlaybackAPI.h"
#include "PlaybackModule.h"

namespace wvplayback {

namespace {

std::atomic<ThreadStartHook> g_threadStartHook{nullptr};

enum class Answer { kData, kRetry, kError };

// What a WV_GetData status means to the reader; any other status is a read error.
struct AnswerEntry {
    WVStatus status;
    Answer answer;
};
constexpr AnswerEntry kAnswers[] = {
    {WV_Status_OK, Answer::kData},
    {WV_Status_Data_2000, Answer::kData},
    {WV_Status_Data_2001, Answer::kData},
    {WV_Status_Data_Warning, Answer::kRetry},
};

Answer AnswerOf(WVStatus status)
{
    for (const AnswerEntry& e : kAnswers)
        if (e.status == status)
            return e.answer;
    return Answer::kError;
}

// How the filling of one chunk ended.
enum class FillEnd {
    kFull,   // the chunk is full
    kDry,    // the library had no more data for now: the part read goes to the player
    kCut,    // the reader was asked to stop
    kError,  // a read error, or an answer of more bytes than the room given
};

struct Fill {
    size_t filled = 0;
    FillEnd end = FillEnd::kFull;
};

Fill FillChunk(std::vector<uint8_t>& chunk, const ReaderTicket& ticket)
{
    Fill fill;
    while (fill.filled < kChunkSize) {
        if (!ReaderLife::Reading(ticket)) {
            fill.end = FillEnd::kCut;
            return fill;
        }
        size_t room = kChunkSize - fill.filled;
        size_t read = 0;
        WVStatus status = WV_GetData(g_session.load(), chunk.data() + fill.filled, room, &read, 0);
        Answer answer = AnswerOf(status);
        if (answer == Answer::kError) {
            Log("ERROR: WV_GetData returned status %d", status);
            fill.end = FillEnd::kError;
            return fill;
        }
        if (read > room) {  // the library overran the chunk: nothing it handed out can be trusted
            Log("ERROR: WV_GetData returned %zu bytes for a room of %zu", read, room);
            fill.end = FillEnd::kError;
            return fill;
        }
        fill.filled += read;
        if (answer == Answer::kRetry) {
            Log("WARNING: WV_GetData returned status %d", status);
            Sleep(kRetryPauseMs);
        } else if (read == 0) {
            if (fill.filled > 0) {
                fill.end = FillEnd::kDry;
                return fill;
            }
            Sleep(kRetryPauseMs);  // nothing at all yet: ask again after the long pause
        } else {
            Sleep(kStepPauseMs);
        }
    }
    return fill;
}

enum class Step { kNow, kAfterPause, kFailed };

// One push buffer: requested, filled and handed back to the player. Every buffer obtained goes
// back through SendData, with whatever the chunk holds (a full chunk, the last bytes of the data,
// or the bytes read before a stop or a read error, possibly none), so the player gets all its
// buffers back when it stops.
Step PushChunk(std::vector<uint8_t>& chunk, const ReaderTicket& ticket)
{
    int handle = g_playerHandle.load();
    void* buffer = nullptr;
    int ret = IVexaPb_Ctrl_GetBuffer(handle, kChunkSize, &buffer);
    StoreBufferReady(ret);
    if (ret == IVEXA_PB_CTRL_BUFFER_PENDING) {
        Log("get push buffer pending ");
        g_pending.fetch_add(1);
        return Step::kNow;
    }
    if (ret != 0) {
        Log("get push buffer failed ");
        return Step::kFailed;
    }

    Fill fill = FillChunk(chunk, ticket);
    if (fill.end == FillEnd::kFull || fill.end == FillEnd::kDry)
        Log("Read:%d", static_cast<int>(fill.filled));
    else if (fill.end == FillEnd::kCut)
        Log("Warning, bytesRead:%d pb status%d ", static_cast<int>(fill.filled), g_state.load());
    std::memcpy(buffer, chunk.data(), fill.filled);
    ret = IVexaPb_Ctrl_SendData(handle, static_cast<uint32_t>(fill.filled), buffer);
    if (ret != 0) {
        Log("Error, send push data failed ! :%d %p", ret, buffer);
        return Step::kFailed;
    }
    return fill.end == FillEnd::kError ? Step::kFailed : Step::kAfterPause;
}

// The stop of a failed reader's playback, unless that playback has ended or another one has begun
// since (a Play in the error event's callback, or a Stop or Close meanwhile).
void StopAfterFailure(const ReaderTicket& ticket)
{
    Operation op;
    if (Life().Playback() != ticket.playback) {
        Log("playback %llu already over, just return", static_cast<unsigned long long>(ticket.playback));
        return;
    }
    StopLocked(op);
}

}  // namespace

void eventHandler(std::shared_ptr<ReaderTicket> ticket)
{
    StoreBufferReady(0);
    g_pending = 0;
    std::vector<uint8_t> chunk(kChunkSize);
    bool failed = false;
    while (ReaderLife::Reading(*ticket)) {
        if (g_state.load() == kPaused) {
            Sleep(kStepPauseMs);
            continue;
        }
        if (LoadBufferReady() == IVEXA_PB_CTRL_BUFFER_PENDING) {
            if (g_pending.load() > 0) {
                Sleep(kStepPauseMs);
                continue;
            }
            // The buffer-free event has come, perhaps before the request was counted as pending:
            // the request is answered, ask again.
            ClearPendingResult();
        }
        Step step = PushChunk(chunk, *ticket);
        if (step == Step::kFailed) {
            failed = true;
            break;
        }
        if (step == Step::kAfterPause)
            Sleep(kStepPauseMs);
    }
    if (failed && Life().Fail(*ticket)) {
        DeliverEvents();  // the error event, unless another thread delivers it
        StopAfterFailure(*ticket);
        Log("----> _exit leave %s", __func__);
    } else {
        Log("----> leave %s", __func__);
    }
    ticket->ended = true;
}

ReaderLife& Life()
{
    static ReaderLife* life = new ReaderLife;  // never destroyed: a reader may run while the process exits
    return *life;
}

bool ReaderLife::Reading()
{
    std::lock_guard<std::mutex> lock(m_);
    return current_.ticket != nullptr;
}

bool ReaderLife::Start(void (*main)(std::shared_ptr<ReaderTicket>), uint64_t closes)
{
    CollectEnded();
    std::lock_guard<std::mutex> lock(m_);
    auto ticket = std::make_shared<ReaderTicket>(++playback_, closes);
    try {
        ThreadStartHook hook = g_threadStartHook.load();
        if (hook != nullptr)
            hook();
        current_.thread = std::thread(main, ticket);
    } catch (const std::system_error& e) {
        Log("cannot start the reader: %s", e.what());
        return false;
    }
    current_.ticket = std::move(ticket);
    return true;
}

void ReaderLife::StopAndWait()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> lock(m_);
        if (current_.ticket == nullptr)
            return;
        current_.ticket->fate = ReaderTicket::kStop;
        if (current_.thread.get_id() == std::this_thread::get_id()) {  // see the class comment: never
            ended_.push_back(std::move(current_));
            current_ = Slot{};
            return;
        }
        thread = std::move(current_.thread);
        current_ = Slot{};
    }
    thread.join();
}

uint64_t ReaderLife::Playback()
{
    std::lock_guard<std::mutex> lock(m_);
    return playback_;
}

void ReaderLife::NewPlayback()
{
    std::lock_guard<std::mutex> lock(m_);
    ++playback_;
}

bool ReaderLife::Reading(const ReaderTicket& ticket)
{
    return ticket.fate.load() == ReaderTicket::kReading;
}

bool ReaderLife::Fail(ReaderTicket& ticket)
{
    std::lock_guard<std::mutex> lock(m_);
    int reading = ReaderTicket::kReading;
    if (!ticket.fate.compare_exchange_strong(reading, ReaderTicket::kFailed))
        return false;  // asked to stop first: whoever asked waits for it and stops the player
    // A reading reader is always the current one.
    ended_.push_back(std::move(current_));
    current_ = Slot{};
    // In the same step: a close that finds the slot empty queues its event after this one, and
    // this reader, not the closing thread, delivers both (unless another thread delivers already).
    SendEvent(WVPlaybackAPI::WV_Event_Error, ticket.closes);
    return true;
}

void ReaderLife::CollectEnded()
{
    std::vector<std::thread> returned;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (auto it = ended_.begin(); it != ended_.end();) {
            if (it->ticket->ended.load()) {
                returned.push_back(std::move(it->thread));
                it = ended_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& t : returned)
        t.join();  // they have returned: this waits for nothing
}

void SetThreadStartHook(ThreadStartHook hook)
{
    g_threadStartHook = hook;
}

}  // namespace wvplayback
