// The reader thread: pulls the stream from the Widevine library in 128 KiB chunks and pushes each
// full chunk into a player buffer.
#include <cstring>

#include "CMyWVPlaybackAPI.h"
#include "PlaybackModule.h"

using namespace wvplayback;

namespace {

thread_local bool t_onReader = false;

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

}  // namespace

void CMyWVPlaybackAPI::StartReader(int prev)
{
    // From a playback state the reader of this playback is still there; otherwise one that ended
    // (after a stop or a read error) is waited for first.
    if (IsPlayback(prev) && reader_.joinable())
        return;
    JoinReader();
    reader_ = std::thread(eventHandler, this);
}

void CMyWVPlaybackAPI::JoinReader()
{
    if (t_onReader)  // a stop after a read error, on the reader itself: it ends by itself
        return;
    if (reader_.joinable())
        reader_.join();
}

void CMyWVPlaybackAPI::eventHandler(CMyWVPlaybackAPI* self)
{
    t_onReader = true;
    StoreBufferReady(0);
    g_pending = 0;
    std::vector<uint8_t> chunk(kChunkSize);
    for (;;) {
        int state = g_state.load();
        if (state == kStopping) {
            Log("----> leave %s", __func__);
            return;
        }
        if (state == kPaused) {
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
        Step step = self->PushChunk(chunk);
        if (step == Step::kFailed)
            break;
        if (step == Step::kAfterPause)
            Sleep(kStepPauseMs);
    }
    self->SendEvent(WV_Event_Error);
    self->Stop(self->session_);
    Log("----> _exit leave %s", __func__);
}

CMyWVPlaybackAPI::Step CMyWVPlaybackAPI::PushChunk(std::vector<uint8_t>& chunk)
{
    void* buffer = nullptr;
    int ret = IVexaPb_Ctrl_GetBuffer(g_playerHandle, kChunkSize, &buffer);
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

    size_t filled = 0;
    while (g_state != kStopping && filled < kChunkSize) {
        size_t read = 0;
        WVStatus status = WV_GetData(session_, chunk.data() + filled, kChunkSize - filled, &read, 0);
        switch (AnswerOf(status)) {
        case Answer::kData:
            filled += read;
            Sleep(kStepPauseMs);
            break;
        case Answer::kRetry:
            Log("WARNING: WV_GetData returned status %d", status);
            Sleep(kRetryPauseMs);
            filled += read;
            break;
        case Answer::kError:
            Log("ERROR: WV_GetData returned status %d", status);
            return Step::kFailed;
        }
    }
    if (filled != kChunkSize) {  // cut short by a stop: dropped
        Log("Warning, bytesRead:%d pb status%d ", static_cast<int>(filled), g_state.load());
        return Step::kAfterPause;
    }
    Log("Read:%d", static_cast<int>(filled));
    std::memcpy(buffer, chunk.data(), kChunkSize);
    ret = IVexaPb_Ctrl_SendData(g_playerHandle, kChunkSize, buffer);
    if (ret != 0) {
        Log("Error, send push data failed ! :%d %p", ret, buffer);
        return Step::kFailed;
    }
    return Step::kAfterPause;
}
