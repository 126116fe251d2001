// The controller's four workers (download speed, variant command, slow network, buffer status)
// and the variant choice.
#include <algorithm>
#include <cstring>
#include <limits>

#include "DIAMOClock.h"
#include "DIAMOLog.h"
#include "DIAMOPb_Ctrl.h"

namespace {

// Compared with the smoothed download_speed in bits per second: 499999 or less is slow, 500000 and
// above is not. A speed of 0, as after a reset, is slow.
constexpr uint32_t kSlowNetworkBps = 499999;  // at or below: slow
// WatchSlowPeriod warns only when a check lands exactly this many seconds after its start.
constexpr int64_t kSlowNetworkWindowSeconds = 60;
constexpr uint32_t kSecondMs = 1000;
constexpr uint32_t kHalfSecondMs = 500;
// notify_download_speed counts one pass per second once the first variant is chosen, skipped and
// failed queries included. It reconsiders the variant on the fifth pass or, if that pass is
// skipped, on the next sampled one.
constexpr unsigned kSamplesPerChoice = 4;  // the variant is reconsidered when the count exceeds it
constexpr unsigned kBufferLogPasses = 100;

struct Worker {
    void* (*body)(void*);
    const char* createError;
};
// Same order as h_thread: thread_init creates and thread_uninit joins them in this order, so "#NUM
// i" in the join log is entry i.
const Worker kWorkers[DIAMO_WORKER_COUNT] = {
    {&DIAMOPb_Ctrl::notify_slow_network, "create pthread notify_slow_network error"},
    {&DIAMOPb_Ctrl::notify_get_buffer_status, "create pthread notify_http_error error"},
    {&DIAMOPb_Ctrl::notify_download_speed, "create pthread notify_download_speed error"},
    {&DIAMOPb_Ctrl::notify_bitrate_change, "create pthread notify_bitrate_change error"},
};
// Marks each worker whose pthread_create succeeded, so thread_uninit joins only those and clears
// the mark after the join.
bool g_created[DIAMO_WORKER_COUNT];  // runtime thread only

// Every worker loop tests this at its top. Once thread_uninit sets it and interrupts the clock,
// each worker ends within one pass.
bool Exiting()
{
    return play_info.threads_exit;
}

// All waits go through the settable diamo clock, so a test clock can run them in virtual time.
void Sleep(uint32_t milliseconds)
{
    diamo::GetClock().SleepMs(milliseconds);
}

// Tells the clock that the worker ends, however it ends.
struct WorkerScope {
    // Balances the ThreadStart that thread_init made before creating the worker, on every way out
    // of the worker body.
    ~WorkerScope() { diamo::GetClock().ThreadExit(); }
};

// Program ids are kept as NUL-terminated texts of at most 31 characters.
void CopyProgramId(char* to, const char* from)
{
    // strnlen is bounded by the player's id length, so an unterminated source is not read past it.
    // The 31-character cap leaves room for the NUL: a 40-character id keeps its first 31.
    size_t n = std::min<size_t>(strnlen(from, IVEXA_PB_CTRL_PROGRAM_ID_LEN), DIAMO_PROGRAM_ID_LEN - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

}  // namespace

// A zero sample resets the speed to zero. The first sample after a reset is taken whole, and each
// later one is averaged with the current value. Example: current 800000 and sample 150000 bytes/s
// (1200000 bits/s) give (800000 + 1200000) / 2 = 1000000.
void DIAMO_AddSpeedSample(uint32_t bytesPerSecond)
{
    if (bytesPerSecond == 0) {
        play_info.download_speed = 0;
        return;
    }
    // 64-bit arithmetic keeps the times-eight and the sum from wrapping; the result is clamped to
    // 32 bits.
    uint64_t bits = static_cast<uint64_t>(bytesPerSecond) * 8;
    uint64_t current = play_info.download_speed;
    uint64_t speed = current == 0 ? bits : (current + bits) / 2;
    play_info.download_speed = static_cast<uint32_t>(std::min<uint64_t>(speed, std::numeric_limits<uint32_t>::max()));
}

namespace {

// Sends the chosen variant under the bitrate lock, with the flag changes around it.
template <class Before, class After> void SendVariantLocked(Before before, After after)
{
    // The bitrate lock comes first and the table lock only inside sendFeatureCmd, the order
    // notify_download_speed also uses. A variant choice therefore cannot fall between the flag
    // changes and the command.
    pthread_mutex_lock(&bitrate_mutex);
    before();
    sendFeatureCmd();
    after();
    pthread_mutex_unlock(&bitrate_mutex);
}

// Waits out a slow period; sets slow_network and warns the movie when one one-second check lands
// on the window's last second with the speed still slow.
void WatchSlowPeriod()
{
    // Each pass sleeps a second. The watch stops when the game ends, pauses or the workers exit,
    // when the speed rises above the limit, or when the clock ran backwards or past the window.
    int64_t start = diamo::GetClock().NowSeconds();
    for (;;) {
        if (Exiting() || !bStatus_in_game || play_info.bPaused)
            return;
        Sleep(kSecondMs);
        if (play_info.download_speed > kSlowNetworkBps)
            return;
        int64_t now = diamo::GetClock().NowSeconds();
        if (now < start || now - start > kSlowNetworkWindowSeconds)
            return;
        // Only an exact hit warns. A check jumping from second 59 to 61 returns above without a
        // warning, and notify_slow_network may then start a new window.
        if (now - start == kSlowNetworkWindowSeconds) {
            play_info.slow_network = true;
            SendMessageToUI(DIAMO_MSG_SLOW_NETWORK);
            return;
        }
    }
}

}  // namespace

void DIAMO_StoreBitrates(const IVEXA_PB_CTRL_HLS_NFY_T& record)
{
    // The table lock is held across the copy and the choice, as setting_bitrate requires; the
    // bitrate lock is not taken here.
    std::lock_guard<std::mutex> lock(br_table_mutex);
    // At most 16 variants are kept; further entries are dropped.
    uint32_t count = std::min<uint32_t>(record.u.tBrInfo.u4Num, DIAMO_BR_TABLE_MAX);
    _g_st_br_info.count = count;
    for (uint32_t i = 0; i < count; ++i) {
        _g_st_br_info.entry[i].bitrate_num = record.u.tBrInfo.atEntry[i].u4Bitrate;
        CopyProgramId(_g_st_br_info.entry[i].programId, record.u.tBrInfo.atEntry[i].szProgramId);
    }
    setting_bitrate();
}

// First choice: the last entry whose rate is below the one before it, else entry 0. For a table
// sorted either way that is the lowest rate, and bBitrateSettedFirst then makes the bitrate-change
// worker send it. Later choices: the highest rate not above download_speed, else the lowest rate.
// With {800000, 1500000}, a speed of 1000000 picks 800000; at 400000 nothing fits, so 800000
// again.
void setting_bitrate()
{
    const DIAMO_BR_TABLE_T& table = _g_st_br_info;
    uint32_t pick = 0;
    if (play_info.first_setting_bitrate) {
        for (uint32_t i = 1; i < table.count; ++i) {
            if (table.entry[i].bitrate_num < table.entry[i - 1].bitrate_num)
                pick = i;
        }
        bitrate_info = table.entry[pick];
        play_info.first_setting_bitrate = false;
        play_info.bBitrateSettedFirst = true;
    } else {
        uint32_t speed = play_info.download_speed;
        bool fits = false;
        uint32_t lowest = 0;
        for (uint32_t i = 0; i < table.count; ++i) {
            uint32_t rate = table.entry[i].bitrate_num;
            // rate <= speed keeps both subtractions from wrapping; the strict less-than keeps the
            // first of equal rates.
            if (rate <= speed && (!fits || speed - rate < speed - table.entry[pick].bitrate_num)) {
                pick = i;
                fits = true;
            }
            if (rate < table.entry[lowest].bitrate_num)
                lowest = i;
        }
        if (!fits)
            pick = lowest;
        // Only a different rate raises a change request; the same rate under another program id
        // does not.
        if (table.entry[pick].bitrate_num != bitrate_info.bitrate_num) {
            bitrate_info = table.entry[pick];
            play_info.bBitrateChangeRequested = true;
        }
    }
    DIAMOEDK_log("%s bitrate_info.bitrate_num=%d \t bitrate_info.programId = %s\n", __func__,
        static_cast<int>(bitrate_info.bitrate_num), bitrate_info.programId);
}

// The chosen variant is copied under the table lock, and the lock is released before the player
// call. A failed command is only logged, and the caller's flag changes around it still happen.
void sendFeatureCmd()
{
    IVEXA_PB_CTRL_FEATURE_CMD_T cmd{};
    cmd.u4Type = 1;
    cmd.u4Cmd = 1;
    {
        std::lock_guard<std::mutex> lock(br_table_mutex);
        cmd.u4Bitrate = bitrate_info.bitrate_num;
        std::memcpy(cmd.szProgramId, bitrate_info.programId, sizeof cmd.szProgramId);
    }
    if (IVexaPb_Ctrl_SendFeatureCmd(h_handle, &cmd) != 0)
        DIAMOEDK_log("%s sendfeaturecmd fail \n", __func__);
}

// ThreadStart counts each worker before it exists, so a test clock sees it as running until its
// first sleep; a failed create takes the count back. Workers end at once while threads_exit is
// set, so it must already be cleared. A mutex init failure is only logged.
void DIAMOPb_Ctrl::thread_init()
{
    if (pthread_mutex_init(&bitrate_mutex, nullptr) != 0)
        DIAMOEDK_log("%s: pthread_mutex_init fail \n", __func__);
    for (int i = 0; i < DIAMO_WORKER_COUNT; ++i) {
        diamo::GetClock().ThreadStart();
        g_created[i] = pthread_create(&h_thread[i], nullptr, kWorkers[i].body, nullptr) == 0;
        if (!g_created[i]) {
            diamo::GetClock().ThreadExit();
            DIAMOEDK_log("%s\n", kWorkers[i].createError);
        }
    }
}

void DIAMOPb_Ctrl::thread_uninit()
{
    // Already set when the workers never started, as after a failed open, or when this already
    // ran; nothing is joined then.
    if (play_info.threads_exit) {
        DIAMOEDK_log("%s  threads_exit == true\n", __func__);
        return;
    }
    play_info.threads_exit = true;
    // Wakes the workers from their sleeps, so the joins do not wait out a sleep.
    diamo::GetClock().Interrupt();
    for (int i = 0; i < DIAMO_WORKER_COUNT; ++i) {
        if (!g_created[i])
            continue;
        g_created[i] = false;
        if (pthread_join(h_thread[i], nullptr) == 0)
            DIAMOEDK_log("%s  #NUM%d thread exited cleanly\n", __func__, i);
        else
            DIAMOEDK_log("%s  #NUM%d thread exited with an error!\n", __func__, i);
    }
    // Destroyed only after the joins, since the workers lock it.
    pthread_mutex_destroy(&bitrate_mutex);
}

// Idles until the first variant is chosen. After that, each pass sleeps a second. When a game
// plays unpaused, with no buffering and no variant change, the player's result goes into the
// smoothed speed as bytes per second; otherwise the worker sleeps one more second.
void* DIAMOPb_Ctrl::notify_download_speed(void*)
{
    WorkerScope scope;
    unsigned passes = 0;
    while (!Exiting()) {
        if (play_info.first_setting_bitrate) {
            Sleep(kSecondMs);
            continue;
        }
        Sleep(kSecondMs);
        ++passes;
        if (!bStatus_in_game || play_info.bPaused || play_info.bGame_buffering || play_info.bBitrateChanging) {
            DIAMOEDK_log("%s not get feature info\n", __func__);
            Sleep(kSecondMs);
            continue;
        }
        IVEXA_PB_CTRL_FEATURE_INFO_T query = {1, 1, 0, {0, 0}};
        int ret = IVexaPb_Ctrl_GetFeatureInfo(h_handle, &query);
        if (ret != 0) {
            DIAMOEDK_log("%s fail IVexaPb_Ctrl_GetFeatureInfo = %d\n", __func__, ret);
            continue;
        }
        DIAMO_AddSpeedSample(query.u4Result);
        if (passes > kSamplesPerChoice) {
            pthread_mutex_lock(&bitrate_mutex);
            {
                std::lock_guard<std::mutex> lock(br_table_mutex);
                setting_bitrate();
            }
            pthread_mutex_unlock(&bitrate_mutex);
            passes = 0;
        }
    }
    return nullptr;
}

// Sends the first variant once a game is on, paused or buffering or not, then clears
// bBitrateSettedFirst. A later change is sent only on request, with no pause, seek, buffering or
// other change under way. bBitrateChanging is set before the command and stays until the player
// reports the change done; meanwhile it holds back further sends and speed sampling.
void* DIAMOPb_Ctrl::notify_bitrate_change(void*)
{
    WorkerScope scope;
    while (!Exiting()) {
        if (play_info.bBitrateSettedFirst) {
            if (bStatus_in_game)
                SendVariantLocked([] {}, [] { play_info.bBitrateSettedFirst = false; });
            else
                Sleep(kHalfSecondMs);
            continue;
        }
        if (bStatus_in_game && play_info.bBitrateChangeRequested && !play_info.bPaused && !play_info.bSeeking &&
            !play_info.bGame_buffering && !play_info.bBitrateChanging && !play_info.bSeekInProgress) {
            SendVariantLocked(
                [] { play_info.bBitrateChanging = true; }, [] { play_info.bBitrateChangeRequested = false; });
            continue;
        }
        Sleep(kHalfSecondMs);
    }
    return nullptr;
}

// A fast second clears slow_network. A slow one starts a watch that may set it, and the flag then
// stays set until a later fast second.
void* DIAMOPb_Ctrl::notify_slow_network(void*)
{
    WorkerScope scope;
    while (!Exiting()) {
        if (play_info.first_setting_bitrate || !bStatus_in_game || play_info.bGame_buffering || play_info.bPaused) {
            Sleep(kSecondMs);
            continue;
        }
        Sleep(kSecondMs);
        if (play_info.download_speed > kSlowNetworkBps) {
            play_info.slow_network = false;
            continue;
        }
        DIAMOEDK_log("%s: slow_network == true \n", __func__);
        WatchSlowPeriod();
    }
    return nullptr;
}

// Makes no player query. It counts only passes in an unpaused game and logs every hundredth.
void* DIAMOPb_Ctrl::notify_get_buffer_status(void*)
{
    WorkerScope scope;
    unsigned passes = 0;
    while (!Exiting()) {
        Sleep(kSecondMs);
        if (bStatus_in_game && !play_info.bPaused && ++passes % kBufferLogPasses == 0)
            DIAMOEDK_log("%s: in while \n", __func__);
    }
    return nullptr;
}
