/*
 * Drives the device's video player for one live game at a time, and keeps the plug-in's small
 * files. The DIAMOPb_Ctrl methods open the player, set the stream, play, pause, seek and stop it.
 * The registered callback turns player and HLS notifications into the movie's "TovanEvent" events,
 * and into the one seek that puts a new game where the movie asked. Both sides share state through
 * globals: the handle, the play_info flags and the atomic durations, with the bitrate tables
 * guarded by br_table_mutex. Calls go: construct, DIAMO_PbCtrl_Start, DIAMO_PbCtrl_Setparam, one
 * DIAMO_Save* for the start position, then Play; Stop ends a game, and DIAMO_CloseController ends
 * the player.
 */
#include "DIAMOPb_Ctrl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "DIAMOClock.h"
#include "DIAMOFiles.h"
#include "DIAMOLog.h"
#include "HOA_Api.h"
#include "Stagecraft.h"

// The player's handle, which every IVexaPb_Ctrl call below uses; the durations beside it are in
// seconds.
std::atomic<int> h_handle{0};
std::atomic<bool> bStatus_in_game{false};
std::atomic<uint32_t> u4LiveTotalDuration{0};
std::atomic<uint32_t> u4Start_ad_time{0};
std::atomic<uint32_t> u4AdDuration{0};
DIAMO_BITRATE_INFO_T bitrate_info;
DIAMO_BR_TABLE_T _g_st_br_info;
pthread_t h_thread[DIAMO_WORKER_COUNT];
pthread_mutex_t bitrate_mutex;
DIAMO_PLAY_INFO_T play_info;
std::mutex br_table_mutex;

namespace {

// h_handle holds this value until IVexaPb_Ctrl_Open returns and the handle it wrote is stored.
constexpr int kInitialHandle = 10;
constexpr uint32_t kOpenMode = 2;
constexpr uint32_t kFingerPrintLength = 17;  // 16 bytes and a NUL
// Nine characters and the NUL; Setparam copies all ten bytes.
constexpr char kUserAgent[10] = "TOVAN_BDP";
// Handed to the player in this order as buffer sizes 1, 2 and 3.
constexpr uint32_t kPlayerBufferSizes[3] = {0x1900000, 0x1400000, 0x640000};
// A seek waits at most three times 500 ms, 1.5 s, for a bitrate change to finish before it gives
// up.
constexpr int kSeekWaits = 3;
constexpr uint32_t kSeekWaitMs = 500;

// "[ATTOOL][<stage>][DIAMO]-<operation>", flushed at once to keep its order with the player's output.
void Attool(const char* stage, const char* operation)
{
    std::printf("[ATTOOL][%s][DIAMO]-%s\n", stage, operation);
    std::fflush(stdout);
}

// A player call between its check and release lines.
template <class Call> int AttoolCall(const char* operation, Call call)
{
    Attool("CHECK", operation);
    int ret = call();
    Attool("RELEASE", operation);
    return ret;
}

void AttoolError(const char* operation)
{
    Attool("ERROR", operation);
}

// The movie's playback events and when each goes out.
enum class Rule { kAlways, kInGame, kStartsBuffering, kEndsBuffering };
struct UIMessage {
    const char* value;
    Rule rule;
};
// Indexed by the DIAMO_MSG_* code, so entries must stay in code order; entry 0 is never sent,
// because SendMessageToUI rejects code 0.
const UIMessage kUIMessages[] = {
    {nullptr, Rule::kAlways},
    {"slow_network", Rule::kInGame},
    {"http_error", Rule::kInGame},
    {"buffer_start", Rule::kStartsBuffering},
    {"buffer_end", Rule::kEndsBuffering},
    {"game_stop", Rule::kAlways},
};

// Clears what a stop or the end of the program leaves behind (both list the same fields, apart
// from the variant request and the paused flag, which each clears itself).
void ClearGame()
{
    // Leaving the game first means any in-game message raised while the rest is cleared is no
    // longer sent.
    bStatus_in_game = false;
    play_info.bJoinLiveGame = false;
    play_info.bGame_buffering = false;
    play_info.slow_network = false;
    play_info.bBitrateChanging = false;
    play_info.bBitrateSettedFirst = false;
    play_info.download_speed = 0;
    play_info.g_u4CurTm = 0;
    u4LiveTotalDuration = 0;
    u4Start_ad_time = 0;
    u4AdDuration = 0;
    play_info.start_game_time = 0;
    play_info.first_setting_bitrate = true;
}

// The end of a seek the player reported.
void EndSeek()
{
    // buffer_end also clears the buffering flag, so the next buffering can send its buffer_start
    // again.
    SendMessageToUI(DIAMO_MSG_BUFFER_END);
    play_info.bPaused = false;
    play_info.bSeeking = false;
}

// A seek of the content notification: no video clearing, no "buffer_start".
void ContentSeek(uint32_t seconds)
{
    // Raised only for the length of the player call.
    play_info.bSeekInProgress = true;
    int ret = IVexaPb_Ctrl_TimeSeek(h_handle, seconds);
    play_info.bSeekInProgress = false;
    if (ret != 0) {
        DIAMOEDK_log("%s seek fail\n", __func__);
        SendMessageToUI(DIAMO_MSG_HTTP_ERROR);
    }
}

// Seeks to game + offset seconds into the stream, unless that lies beyond the playlist.
void SeekIntoGame(uint32_t offset)
{
    // With u4AdDuration 1795 and offset 120 the target is 1915; against a playlist of 1900 seconds
    // it is only logged.
    uint32_t target = u4AdDuration + offset;
    uint32_t total = u4LiveTotalDuration;
    if (target > total)
        DIAMOEDK_log("%s invalid seek time %d < %d\n", __func__, static_cast<int>(total), static_cast<int>(target));
    else
        ContentSeek(target);
}

// The stream's start time of day from the content's date-time text (…THH:MM:SS…), and the game
// start's offset inside the stream. A text without a 'T' followed by eight characters counts as a
// stream starting at midnight.
void DateToInt(const char* text, size_t size)
{
    // strnlen bounds the scan to the field, so a text without a NUL is not read past its end; the
    // eight-character check keeps t+1 to t+8 inside it.
    size_t length = strnlen(text, size);
    const char* t = static_cast<const char*>(std::memchr(text, 'T', length));
    uint32_t start = 0;
    if (t != nullptr && static_cast<size_t>(text + length - (t + 1)) >= 8) {
        auto pair = [](const char* p) { return static_cast<uint32_t>(10 * (p[0] - '0') + (p[1] - '0')); };
        // "…T19:30:05" gives (19·60 + 30)·60 + 5 = 70205 seconds after midnight.
        start = (pair(t + 1) * 60 + pair(t + 4)) * 60 + pair(t + 7);
    }
    u4Start_ad_time = start;
    uint32_t game = play_info.start_game_time;
    // A game starting at 72000 in a stream starting at 70205 lies 1795 seconds in; a game earlier
    // in the day than the stream start counts as the next day.
    if (game >= start) {
        u4AdDuration = game - start;
    } else {
        u4AdDuration = game + DIAMO_SECONDS_PER_DAY - start;
        DIAMOEDK_log("%s special u4AdDuration = %d \n", __func__, static_cast<int>(u4AdDuration.load()));
    }
}

// Start-position rules: the seek that starts a game where the movie asked for it.
void ContentInfo(const IVEXA_PB_CTRL_HLS_NFY_T& record)
{
    // With no start request pending, a content notification only ends a seek the player reported.
    if (!play_info.play_from_beginning && !play_info.bJoinLiveGame && !play_info.resume_game &&
        !play_info.bSwitchFeed) {
        if (play_info.bSeeking)
            EndSeek();
        return;
    }
    DateToInt(record.u.tContent.szDateTime, sizeof record.u.tContent.szDateTime);
    uint32_t total = u4LiveTotalDuration;
    // The requests are checked in this order and only the first pending one is served; a start
    // from the beginning needs a known stream start time, or the next request is tried.
    if (play_info.play_from_beginning && u4Start_ad_time != 0) {
        // Taken as signed: 1795 with a 1900-second playlist seeks, 0 or anything beyond the
        // playlist is logged with a buffer_end, and a duration of 2^31 or more reads negative.
        int32_t seek = static_cast<int32_t>(u4AdDuration.load());
        if (seek >= 1 && static_cast<uint32_t>(seek) <= total) {
            ContentSeek(static_cast<uint32_t>(seek));
        } else if (seek >= -1) {
            DIAMOEDK_log(
                "%s invalid seek time %d < %d or seek_time = %d\n", __func__, static_cast<int>(total), seek, seek);
            SendMessageToUI(DIAMO_MSG_BUFFER_END);
        }
        play_info.play_from_beginning = false;
    } else if (play_info.resume_game) {
        SeekIntoGame(play_info.resume_game_time);
        play_info.resume_game = false;
        play_info.resume_game_time = 0;
    } else if (play_info.bJoinLiveGame) {
        // Joins DIAMO_LIVE_EDGE_SECONDS before the playlist's end, or at 0 when the playlist is
        // shorter than that.
        ContentSeek(total >= DIAMO_LIVE_EDGE_SECONDS ? total - DIAMO_LIVE_EDGE_SECONDS : 0);
        play_info.bJoinLiveGame = false;
        play_info.play_from_beginning = false;
    } else if (play_info.bSwitchFeed) {
        SeekIntoGame(play_info.u4Switch_game_time);
        play_info.bSwitchFeed = false;
        play_info.u4Switch_game_time = 0;
    } else if (play_info.bSeeking) {
        EndSeek();
    }
}

// The player ends the game itself: stop it, tell the movie with game_stop and undo the screensaver
// setting Play made.
void EndOfProgram()
{
    DIAMOEDK_log("%s end of program: stop the player\n", __func__);
    IVexaPb_Ctrl_Stop(h_handle);
    IVexaPb_Ctrl_ClearVideo(h_handle);
    SendMessageToUI(DIAMO_MSG_GAME_STOP);
    ClearGame();
    play_info.bBitrateChangeRequested = false;
    HOA_CTRL_SetScreensaverOff(0);
}

void StreamEvent(uint32_t code)
{
    switch (code) {
    case IVEXA_PB_CTRL_HLS_EVENT_END_OF_PROGARM:
        EndOfProgram();
        break;
    case IVEXA_PB_CTRL_HLS_EVENT_START_OF_SEEK:
        // The player starts a seek: the movie sees buffer_start, and EndSeek ends it on the next
        // content notification or play-done event.
        play_info.bSeeking = true;
        play_info.bPaused = true;
        SendMessageToUI(DIAMO_MSG_BUFFER_START);
        break;
    default:
        DIAMOEDK_log("%s hls event %u\n", __func__, code);
        break;
    }
}

// Seconds of a playlist duration, truncated toward zero; negative and NaN give 0, values beyond
// the 32-bit range its largest value.
uint32_t WholeSeconds(float seconds)
{
    // A NaN fails every comparison, so this test catches it together with zero and negative
    // values.
    if (!(seconds > 0))
        return 0;
    // 4294967296 is 2^32; a float cast at or above it is undefined, hence the clamp; 3599.9 gives
    // 3599.
    if (seconds >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(seconds);
}

void HlsNotification(const IVEXA_PB_CTRL_HLS_NFY_T& record)
{
    switch (record.eType) {
    case IVEXA_PB_CTRL_HLS_CB_BR_INFO:
        DIAMO_StoreBitrates(record);
        break;
    case IVEXA_PB_CTRL_HLS_CB_EVENT:
        StreamEvent(record.u.tEvent.eEvent);
        break;
    case IVEXA_PB_CTRL_HLS_CB_CHG_BR_OK:
        // Ends the wait in DIAMO_PbCtrl_Seek.
        play_info.bBitrateChanging = false;
        break;
    case IVEXA_PB_CTRL_HLS_CB_STATUS:
        // Four calls give one line of tab-separated fields, each with its own prefix; only the
        // last ends the line.
        DIAMOEDK_log("eErrType=%d\t", record.u.tStatus.eErrType);
        DIAMOEDK_log("eStatus=%d\t", record.u.tStatus.eStatus);
        DIAMOEDK_log("i4Code=%d\t", record.u.tStatus.i4Code);
        DIAMOEDK_log("i4Err=%d\n", record.u.tStatus.i4Err);
        // http_error goes out only while a game is on.
        if (record.u.tStatus.eStatus < 0)
            SendMessageToUI(DIAMO_MSG_HTTP_ERROR);
        break;
    case IVEXA_PB_CTRL_HLS_CB_CONTENT_INFO:
        ContentInfo(record);
        break;
    case IVEXA_PB_CTRL_HLS_CB_PLAYLIST_INFO:
        // The bound every seek here is checked against.
        u4LiveTotalDuration = WholeSeconds(record.u.tPlaylist.fTotalDuration);
        break;
    default:
        break;
    }
}

}  // namespace

// Owned here: DIAMO_CloseController closes and deletes it.
DIAMOPb_Ctrl* diamo_pb_ctrl = nullptr;

// A second call finds the pointer null and does nothing.
void DIAMO_CloseController()
{
    if (diamo_pb_ctrl == nullptr)
        return;
    diamo_pb_ctrl->DIAMO_PbCtrl_Close();
    delete diamo_pb_ctrl;
    diamo_pb_ctrl = nullptr;
}

// Returns true only when the event was dispatched; without the kernel or its IStagecraft interface
// nothing is sent and no buffering flag changes.
bool SendMessageToUI(unsigned code)
{
    if (code == 0 || code >= sizeof kUIMessages / sizeof kUIMessages[0])
        return false;
    IAEKernel* kernel = IAEKernel::GetKernel();
    auto* stagecraft =
        kernel != nullptr ? static_cast<ae::stagecraft::IStagecraft*>(kernel->GetInterface("IStagecraft")) : nullptr;
    if (stagecraft == nullptr)
        return false;
    const UIMessage& message = kUIMessages[code];
    switch (message.rule) {
    case Rule::kInGame:
        if (!bStatus_in_game)
            return false;
        break;
    case Rule::kStartsBuffering:
        // Atomic test-and-set: of two buffer_start calls during one buffering only the first is
        // sent.
        if (play_info.bGame_buffering.exchange(true))
            return false;  // one "buffer_start" per buffering
        break;
    case Rule::kEndsBuffering:
        // buffer_end is always sent and clears the flag even when no buffer_start went out.
        play_info.bGame_buffering = false;
        break;
    case Rule::kAlways:
        break;
    }
    stagecraft->DispatchEvent("TovanEvent", message.value);
    return true;
}

// The callback given to the player; tag is not used, and for an HLS notification data carries the
// record's address.
int autotest_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_T event, void* tag, uintptr_t data)
{
    switch (event) {
    case IVEXA_PB_CTRL_EVENT_EOS:
        DIAMOEDK_log("%s end of stream\n", __func__);
        break;
    case IVEXA_PB_CTRL_EVENT_PLAY_DONE:
        if (play_info.bSeeking)
            EndSeek();
        break;
    case IVEXA_PB_CTRL_EVENT_BUFF_READY:
        SendMessageToUI(DIAMO_MSG_BUFFER_END);
        break;
    case IVEXA_PB_CTRL_EVENT_HLS_NFY:
        if (data != 0)
            HlsNotification(*reinterpret_cast<const IVEXA_PB_CTRL_HLS_NFY_T*>(data));
        break;
    default:
        break;
    }
    return 0;
}

// Resets all shared state; threads_exit stays true until DIAMO_PbCtrl_Start starts the worker
// threads.
DIAMOPb_Ctrl::DIAMOPb_Ctrl()
{
    DIAMOEDK_log("%s\n", __func__);
    {
        std::lock_guard<std::mutex> lock(br_table_mutex);
        bitrate_info = DIAMO_BITRATE_INFO_T{};
        _g_st_br_info = DIAMO_BR_TABLE_T{};
    }
    ClearGame();
    play_info.threads_exit = true;
    play_info.play_from_beginning = true;
    play_info.bBitrateChangeRequested = false;
    play_info.bSeeking = false;
    play_info.bPaused = false;
    play_info.resume_game = false;
    play_info.bSwitchFeed = false;
    play_info.bSeekInProgress = false;
    play_info.u4Switch_game_time = 0;
    play_info.resume_game_time = 0;
}

DIAMOPb_Ctrl::~DIAMOPb_Ctrl()
{
    DIAMOEDK_log("%s\n", __func__);
}

// Init, open, register the callback, then start the threads; a failure returns false with the
// threads not started and the player not closed.
bool DIAMOPb_Ctrl::DIAMO_PbCtrl_Start()
{
    int handle = kInitialHandle;
    h_handle = handle;
    IVexaPb_Ctrl_Init();
    int ret = IVexaPb_Ctrl_Open(&handle, IVEXA_PB_CTRL_SRC_URL, kOpenMode, 0);
    // Stores whatever handle Open wrote, even when it failed.
    h_handle = handle;
    if (ret != 0) {
        DIAMOEDK_log(" %s open engine fail\n", __func__);
        return false;
    }
    ret = IVexaPb_Ctrl_RegCallback(handle, nullptr, autotest_prog_nfy_fct);
    if (ret != 0) {
        DIAMOEDK_log("%s Auto test failed to register callback return i4_ret %d\n", __func__, ret);
        return false;
    }
    play_info.threads_exit = false;
    thread_init();
    return true;
}

// Undoes Start in reverse: threads first, so none uses the handle after it is closed.
void DIAMOPb_Ctrl::DIAMO_PbCtrl_Close()
{
    thread_uninit();
    if (IVexaPb_Ctrl_Close(h_handle) != 0)
        DIAMOEDK_log("%s close fail\n", __func__);
    if (IVexaPb_Ctrl_Terminate() != 0)
        DIAMOEDK_log("%s Terminate fail\n", __func__);
}

// The user agent is a heap copy freed right after SetFeatureParam; a failed malloc leaves it null.
void DIAMOPb_Ctrl::DIAMO_PbCtrl_Setparam(char*& main_url, char*& http_query, char*& finger_print)
{
    char* agent = static_cast<char*>(std::malloc(sizeof kUserAgent));
    if (agent != nullptr)
        std::memcpy(agent, kUserAgent, sizeof kUserAgent);
    IVEXA_PB_CTRL_FEATURE_PARAM_T param{};
    param.u4Type = 1;
    if (main_url == nullptr) {
        DIAMOEDK_log("main_url == NULL\n");
    } else {
        param.pszUrl = main_url;
        param.u4UrlLen = static_cast<uint32_t>(std::strlen(main_url));
        DIAMOEDK_log("%s main_url = %s\n", __func__, main_url);
    }
    param.pszUserAgent = agent;
    if (http_query == nullptr)
        DIAMOEDK_log("http_query == NULL\n");
    param.pszQuery = http_query;
    param.pu1FingerPrint = reinterpret_cast<uint8_t*>(finger_print);
    // A fingerprint is always passed as 17 bytes, so a caller must hand over that many.
    param.u4FingerPrintLen = finger_print != nullptr ? kFingerPrintLength : 0;
    param.u4BufferSize1 = kPlayerBufferSizes[0];
    param.u4BufferSize2 = kPlayerBufferSizes[1];
    param.u4BufferSize3 = kPlayerBufferSizes[2];
    if (IVexaPb_Ctrl_SetFeatureParam(h_handle, &param) != 0)
        DIAMOEDK_log("set feature paramter fail\n");  // frozen: the device's log text
    std::free(agent);
}

void DIAMOPb_Ctrl::DIAMO_PbCtrl_Play()
{
    Play(false);
}

void DIAMOPb_Ctrl::DIAMO_PbCtrl_PlayAfterSeek()
{
    Play(true);
}

// The screensaver is turned off before any check, even when the play is refused.
void DIAMOPb_Ctrl::Play(bool afterSeek)
{
    HOA_CTRL_SetScreensaverOff(1);
    // A play after a seek goes on although the seek set buffering.
    if (!afterSeek && play_info.bGame_buffering) {
        DIAMOEDK_log("%s: leaving...... game_buffering = true \n", "DIAMO_PbCtrl_Play");
        return;
    }
    DIAMO_InitParam();
    DIAMO_PbCtrl_SetRegion();
    int ret = AttoolCall("PLAY", [] { return IVexaPb_Ctrl_Play(h_handle, 0); });
    // buffer_start only on the first play of a game and only if not already buffering; a failed
    // play then ends only the buffering it started itself.
    bool startedBuffering = !bStatus_in_game && SendMessageToUI(DIAMO_MSG_BUFFER_START);
    // Set even when the play failed.
    bStatus_in_game = true;
    if (ret != 0) {
        DIAMOEDK_log("%s play fail\n", "DIAMO_PbCtrl_Play");
        AttoolError("PLAY");
        if (startedBuffering)
            SendMessageToUI(DIAMO_MSG_BUFFER_END);
    }
}

// Refused while buffering; paused and a zero download speed are recorded even when the player's
// pause failed.
void DIAMOPb_Ctrl::DIAMO_PbCtrl_Pause()
{
    if (play_info.bGame_buffering) {
        DIAMOEDK_log("%s: leaving...... game_buffering = true\n", __func__);
        return;
    }
    int ret = AttoolCall("PAUSE", [] { return IVexaPb_Ctrl_Pause(h_handle); });
    play_info.bPaused = true;
    play_info.download_speed = 0;
    if (ret != 0) {
        DIAMOEDK_log("%s pause fail\n", __func__);
        AttoolError("PAUSE");
    }
}

// Returns false when buffering, beyond the playlist (seconds equal to the total are allowed), when
// a bitrate change outlasts three waits, or when the player's seek fails.
bool DIAMOPb_Ctrl::DIAMO_PbCtrl_Seek(unsigned seconds)
{
    if (play_info.bGame_buffering) {
        DIAMOEDK_log("%s: leaving...... game_buffering = true \n", __func__);
        return false;
    }
    uint32_t total = u4LiveTotalDuration;
    if (total < seconds) {
        DIAMOEDK_log("%s invalid seek time %d < %d\n", __func__, static_cast<int>(total), static_cast<int>(seconds));
        return false;
    }
    for (int waits = 0; play_info.bBitrateChanging; ++waits) {
        if (waits == kSeekWaits)
            return false;
        diamo::GetClock().SleepMs(kSeekWaitMs);
    }
    play_info.bSeekInProgress = true;
    int ret = AttoolCall("SEEK", [seconds] { return IVexaPb_Ctrl_TimeSeek(h_handle, seconds); });
    play_info.bSeekInProgress = false;
    if (IVexaPb_Ctrl_ClearVideo(h_handle) != 0)
        DIAMOEDK_log("%s clear video fail\n", __func__);
    // On success buffering stays on until a buffer_end from the player's events.
    bool startedBuffering = SendMessageToUI(DIAMO_MSG_BUFFER_START);
    if (ret != 0) {
        DIAMOEDK_log("%s seek fail\n", __func__);
        AttoolError("SEEK");
        SendMessageToUI(DIAMO_MSG_HTTP_ERROR);
        if (startedBuffering)
            SendMessageToUI(DIAMO_MSG_BUFFER_END);
        return false;
    }
    return true;
}

// Clearing the parameters first ends the game, so in-game messages raised while the player stops
// are not sent.
void DIAMOPb_Ctrl::DIAMO_PbCtrl_Stop()
{
    DIAMO_UninitParam();
    int ret = AttoolCall("STOP", [] { return IVexaPb_Ctrl_Stop(h_handle); });
    if (ret != 0) {
        DIAMOEDK_log("%s stop fail\n", __func__);
        AttoolError("STOP");
    }
    if (IVexaPb_Ctrl_ClearVideo(h_handle) != 0)
        DIAMOEDK_log("%s clear video fail\n", __func__);
    HOA_CTRL_SetScreensaverOff(0);
}

void DIAMOPb_Ctrl::DIAMO_PbCtrl_SetRegion()
{
    // The same rectangle is passed as both rectangles.
    const IVEXA_PB_CTRL_RECT_T full = {0, 0, 10000, 10000};
    IVexaPb_Ctrl_SetDisplayRectangle(h_handle, &full, &full);
}

// The paused flag is always cleared; the rest is reset only before a game starts, so a play during
// a game keeps its positions and requests.
void DIAMOPb_Ctrl::DIAMO_InitParam()
{
    play_info.bPaused = false;
    if (bStatus_in_game)
        return;
    play_info.play_from_beginning = true;
    play_info.first_setting_bitrate = true;
    play_info.bSeeking = false;
    play_info.bBitrateChangeRequested = false;
    play_info.slow_network = false;
    play_info.bBitrateSettedFirst = false;
    play_info.download_speed = 0;
    play_info.g_u4CurTm = 0;
    u4Start_ad_time = 0;
    u4AdDuration = 0;
    play_info.start_game_time = 0;
    u4LiveTotalDuration = 0;
}

// Clears bitrate_info under its lock but keeps _g_st_br_info.
void DIAMOPb_Ctrl::DIAMO_UninitParam()
{
    {
        std::lock_guard<std::mutex> lock(br_table_mutex);
        bitrate_info = DIAMO_BITRATE_INFO_T{};
    }
    ClearGame();
    play_info.bPaused = false;
}

// The game start as seconds after midnight, which DateToInt measures against the stream's start.
void DIAMOPb_Ctrl::DIAMO_SaveStartTime(int seconds)
{
    play_info.start_game_time = static_cast<uint32_t>(seconds);
    DIAMOEDK_log("%s start_game_time = %d\n", __func__, seconds);
}

// Served by ContentInfo on the next content notification, which then clears it.
void DIAMOPb_Ctrl::DIAMO_SaveResume(int seconds)
{
    play_info.resume_game_time = static_cast<uint32_t>(seconds);
    play_info.resume_game = true;
    play_info.play_from_beginning = false;
    DIAMOEDK_log("%s resume_game_time = %d\n", __func__, seconds);
}

void DIAMOPb_Ctrl::DIAMO_SaveFeed(int seconds)
{
    play_info.u4Switch_game_time = static_cast<uint32_t>(seconds);
    play_info.bSwitchFeed = true;
    play_info.play_from_beginning = false;
    DIAMOEDK_log("%s u4Switch_game_time = %d\n", __func__, seconds);
}

void DIAMOPb_Ctrl::DIAMO_SaveLivingGame()
{
    play_info.bJoinLiveGame = true;
    play_info.play_from_beginning = false;
    DIAMOEDK_log("%s bJoinLiveGame = 1\n", __func__);
}

// Buffering is reported as other before the player is asked; a failed state query leaves CLOSED,
// also other.
int DIAMOPb_Ctrl::get_play_status()
{
    if (play_info.bGame_buffering)
        return DIAMO_STATUS_OTHER;
    IVEXA_PB_CTRL_STATE_T state = IVEXA_PB_CTRL_STATE_CLOSED;
    IVexaPb_Ctrl_GetState(h_handle, &state);
    switch (state) {
    case IVEXA_PB_CTRL_STATE_PLAYING:
        return DIAMO_STATUS_PLAYING;
    case IVEXA_PB_CTRL_STATE_PAUSED:
        return DIAMO_STATUS_PAUSED;
    default:
        return DIAMO_STATUS_OTHER;
    }
}

// 1800500 ms gives 1800 s; less the 1795-second game offset, 5. A position before the game gives
// 0, and a failed query returns the last time stored.
uint32_t DIAMOPb_Ctrl::get_play_time_total()
{
    uint32_t milliseconds = 0;
    uint64_t bytes = 0;
    if (IVexaPb_Ctrl_GetCurrentPos(h_handle, &milliseconds, &bytes) == 0) {
        uint32_t seconds = milliseconds / 1000;
        uint32_t offset = u4AdDuration;
        play_info.g_u4CurTm = seconds > offset ? seconds - offset : 0;
    }
    return play_info.g_u4CurTm;
}

// Digits are taken left to right: "305" gives 3, 30, 305; an empty text gives 0.
int DIAMOPb_Ctrl::AEStringToInt(const AEString& text)
{
    uint32_t value = 0;
    for (const char* p = text.CString(); *p != '\0'; ++p)
        value = value * 10 + static_cast<uint32_t>(static_cast<unsigned char>(*p) - '0');
    return static_cast<int>(value);
}

namespace {

// Retries on EINTR and continues after short writes; a write of 0 bytes counts as failure.
bool WriteAll(int fd, const char* data, size_t left)
{
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

// The text goes into a fresh file of the owner alone (mode 0600), which then takes the old file's
// name in one step: a reader that opened the old file, whatever its mode, never sees the new text,
// and the file holds either the old or the whole new text. Anything at the name but a regular file
// (a FIFO, a link, a folder) is left as it is and nothing is written. A text longer than a getter
// reads (kFileMaxBytes) is refused, with a log line, and the old file stays: a getter then still
// answers the text set before.
void DIAMOPb_Ctrl::save_File(const char* path, AEString text)
{
    const char* data = text.CString();
    const size_t length = std::strlen(data);
    if (length > diamo::kFileMaxBytes) {
        DIAMOEDK_log("%s refused: %zu bytes, more than the %zu a file holds; the file stays as it was\n", path, length,
            diamo::kFileMaxBytes);
        return;
    }
    diamo::FileFolder folder(path);
    if (!folder.IsOpen())
        return;
    struct stat st;
    bool absent = ::fstatat(folder.Fd(), folder.Name(), &st, AT_SYMLINK_NOFOLLOW) != 0;
    // A lookup failing for a reason other than absence, or anything but a regular file at the
    // name, writes nothing.
    if (absent ? errno != ENOENT : !S_ISREG(st.st_mode))
        return;
    // Process-wide, so concurrent calls pick different names, e.g. ".passcode.txt.1234.0"; a taken
    // name makes one of at most eight attempts.
    static std::atomic<unsigned> serial{0};
    std::string fresh;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        fresh = std::string(".") + folder.Name() + "." + std::to_string(::getpid()) + "." + std::to_string(serial++);
        fd = ::openat(folder.Fd(), fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return;
    }
    if (fd < 0)
        return;
    // The umask can only remove bits from the open's 0600, so the mode is made exactly 0600 here.
    bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, data, length);
    // A failed close can mean the text was not stored, so it counts as a failed write.
    written = ::close(fd) == 0 && written;
    // On any failure the fresh file is removed and the old one stays at the name.
    if (!written || ::renameat(folder.Fd(), fresh.c_str(), folder.Fd(), folder.Name()) != 0)
        ::unlinkat(folder.Fd(), fresh.c_str(), 0);
}

// Only a regular file of at most kFileMaxBytes is read, and it is looked at before it is opened:
// opening a FIFO would release a writer waiting on it, opening a device may act on the device.
// The size is compared whole, before anything is sized from it, and the open descriptor must
// still be that file, so that nothing swapped in at the name in between is read.
void DIAMOPb_Ctrl::read_File(const char* path, char*& out)
{
    // out stays null on every failure; otherwise it is a malloc'd, NUL-ended buffer the caller
    // frees.
    out = nullptr;
    diamo::FileFolder folder(path);
    if (!folder.IsOpen())
        return;
    auto readable = [](const struct stat& st) {
        return S_ISREG(st.st_mode) && st.st_size >= 0 && st.st_size <= static_cast<off_t>(diamo::kFileMaxBytes);
    };
    struct stat named;
    if (::fstatat(folder.Fd(), folder.Name(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !readable(named))
        return;
    // O_NONBLOCK keeps the open from blocking if a FIFO took the file's place after the check.
    int fd = ::openat(folder.Fd(), folder.Name(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st;
    // The same device and inode as the name checked before, so nothing swapped in at the name in
    // between is read.
    if (::fstat(fd, &st) != 0 || !readable(st) || st.st_dev != named.st_dev || st.st_ino != named.st_ino) {
        ::close(fd);
        return;
    }
    size_t size = static_cast<size_t>(st.st_size);  // at most kFileMaxBytes
    // One byte more for the NUL; an empty file gives the empty text.
    char* buffer = static_cast<char*>(std::malloc(size + 1));
    if (buffer == nullptr) {
        ::close(fd);
        return;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        // A file that shrank while being read stops the loop; the text ends at what was read.
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    buffer[got] = '\0';
    ::close(fd);
    out = buffer;
}

// Returns 1 when the file was removed, else 0; a missing file gives 0 and logs ENOENT's text.
int DIAMOPb_Ctrl::remove_File(const char* path)
{
    diamo::FileFolder folder(path);
    if (folder.IsOpen() && ::unlinkat(folder.Fd(), folder.Name(), 0) == 0) {
        DIAMOEDK_log("remove %s success\n", path);
        return 1;
    }
    // errno from the unlink, or the folder's own reason when the folder could not be opened.
    int error = folder.IsOpen() ? errno : folder.Error();
    DIAMOEDK_log("remove file fail\n");
    DIAMOEDK_log("%s\n", std::strerror(error));
    return 0;
}
