// The playback controller: plays one HLS game stream at a time on the device player, turns the
// player's notifications into the seeks that start a game at the right place, measures the game
// clock, adapts the variant to the bandwidth and reports playback events to the movie.
//
// All playback state lives in the globals below, shared by the runtime thread, the player's
// callback thread and the four workers. Flags and time words are atomics; the variant table and
// the chosen variant are guarded by the table lock (never held across a player call), and the
// bitrate lock orders the workers' variant choice and variant command.
#ifndef DIAMO_PB_CTRL_H
#define DIAMO_PB_CTRL_H

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <mutex>

#include "AEKernel.h"
#include "IVexaPb_Ctrl.h"

enum { DIAMO_PROGRAM_ID_LEN = 32, DIAMO_BR_TABLE_MAX = 16, DIAMO_WORKER_COUNT = 4 };

constexpr uint32_t DIAMO_SECONDS_PER_DAY = 86400;
// The live point lies this many seconds before the end of the playlist.
constexpr uint32_t DIAMO_LIVE_EDGE_SECONDS = 12;

// What get_play_status answers.
enum DIAMO_PLAY_STATUS_T : int { DIAMO_STATUS_OTHER = 0, DIAMO_STATUS_PLAYING = 1, DIAMO_STATUS_PAUSED = 2 };

// One HLS variant.
struct DIAMO_BITRATE_INFO_T {
    uint32_t bitrate_num;  // bits per second
    char programId[DIAMO_PROGRAM_ID_LEN];
};

// The variant table of the current stream.
struct DIAMO_BR_TABLE_T {
    uint32_t count;
    DIAMO_BITRATE_INFO_T entry[DIAMO_BR_TABLE_MAX];
};

// The playback record: flags (1 = set) and time words, in this order.
struct DIAMO_PLAY_INFO_T {
    std::atomic<bool> slow_network{false};
    std::atomic<bool> threads_exit{true};
    std::atomic<bool> bBitrateChangeRequested{false};
    std::atomic<bool> first_setting_bitrate{true};
    std::atomic<bool> bSeeking{false};
    std::atomic<bool> play_from_beginning{true};
    std::atomic<bool> bPaused{false};
    std::atomic<bool> resume_game{false};
    std::atomic<bool> bGame_buffering{false};
    std::atomic<bool> bBitrateSettedFirst{false};
    std::atomic<bool> bBitrateChanging{false};
    std::atomic<bool> bSwitchFeed{false};
    std::atomic<bool> bJoinLiveGame{false};
    std::atomic<bool> bSeekInProgress{false};
    std::atomic<uint32_t> u4Switch_game_time{0};
    std::atomic<uint32_t> resume_game_time{0};
    std::atomic<uint32_t> start_game_time{0};
    std::atomic<uint32_t> g_u4CurTm{0};
    std::atomic<uint32_t> download_speed{0};  // bits per second
};

extern std::atomic<int> h_handle;
extern std::atomic<bool> bStatus_in_game;
extern std::atomic<uint32_t> u4LiveTotalDuration;  // seconds
extern std::atomic<uint32_t> u4Start_ad_time;      // seconds since midnight
extern std::atomic<uint32_t> u4AdDuration;         // seconds
extern DIAMO_BITRATE_INFO_T bitrate_info;          // table lock
extern DIAMO_BR_TABLE_T _g_st_br_info;             // table lock
extern pthread_t h_thread[DIAMO_WORKER_COUNT];     // slow network, buffer status, download speed, bitrate change
extern pthread_mutex_t bitrate_mutex;
extern DIAMO_PLAY_INFO_T play_info;
// Guards _g_st_br_info and bitrate_info; taken after the bitrate lock, never across a player call.
extern std::mutex br_table_mutex;

// Playback events for the movie ("TovanEvent" values).
enum DIAMO_UI_MSG_T : unsigned {
    DIAMO_MSG_SLOW_NETWORK = 1,
    DIAMO_MSG_HTTP_ERROR = 2,
    DIAMO_MSG_BUFFER_START = 3,
    DIAMO_MSG_BUFFER_END = 4,
    DIAMO_MSG_GAME_STOP = 5,
};

class DIAMOPb_Ctrl {
public:
    DIAMOPb_Ctrl();  // resets the playback state
    virtual ~DIAMOPb_Ctrl();

    // Opens the player, registers the callback and starts the workers; false when the player
    // could not be opened or the callback registered.
    bool DIAMO_PbCtrl_Start();
    // Stops and joins the workers, closes the player.
    void DIAMO_PbCtrl_Close();
    // Hands the stream to the player.
    void DIAMO_PbCtrl_Setparam(char*& main_url, char*& http_query, char*& finger_print);
    void DIAMO_PbCtrl_Play();
    void DIAMO_PbCtrl_Pause();
    // True when the seek reached the player.
    bool DIAMO_PbCtrl_Seek(unsigned seconds);
    void DIAMO_PbCtrl_Stop();
    void DIAMO_PbCtrl_SetRegion();
    // A play right after a seek that reached the player: the buffering that seek started does
    // not hold the play back.
    void DIAMO_PbCtrl_PlayAfterSeek();

    void DIAMO_InitParam();
    void DIAMO_UninitParam();

    void DIAMO_SaveStartTime(int seconds);
    void DIAMO_SaveResume(int seconds);
    void DIAMO_SaveFeed(int seconds);
    void DIAMO_SaveLivingGame();

    int get_play_status();  // a DIAMO_PLAY_STATUS_T value
    uint32_t get_play_time_total();

    // Decimal digits of the text, left to right, unchecked, modulo 2^32.
    static int AEStringToInt(const AEString& text);

    // Files: written and read whole, only as regular files in their own folder (DIAMOFiles.h);
    // never through a symbolic link, a FIFO, a device or a folder. A file larger than
    // kFileMaxBytes is not read, and a text longer than that is not written (the old file stays).
    void save_File(const char* path, AEString text);
    void read_File(const char* path, char*& out);  // out: malloc'ed, NUL-terminated, or null
    int remove_File(const char* path);

    // Decodes a stream descriptor; the outputs are malloc'ed (freed by the caller). False, with
    // all three null, when the descriptor is too long, not base64, lacks a part or its
    // fingerprint is shorter than 16 bytes.
    bool DIAMO_Decode_URL(AEString descriptor, char*& main_url, char*& http_query, char*& finger_print);
    bool DIAMO_Decode_FingerPrint(char*& rest, char*& finger_print, char*& http_query);

    void thread_init();
    void thread_uninit();
    static void* notify_slow_network(void* arg);
    static void* notify_get_buffer_status(void* arg);
    static void* notify_download_speed(void* arg);
    static void* notify_bitrate_change(void* arg);

private:
    void Play(bool afterSeek);
};

extern DIAMOPb_Ctrl* diamo_pb_ctrl;

// Closes and deletes the controller, if there is one, and forgets it (runtime thread).
void DIAMO_CloseController();

// Player callback (player's thread).
int autotest_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_T event, void* tag, uintptr_t data);
// Sends one playback event to the movie (any thread); true when it went out.
bool SendMessageToUI(unsigned code);
// Chooses the variant (caller holds the table lock).
void setting_bitrate();
// Adds one download-speed sample in bytes per second to the smoothed speed in bits per second.
void DIAMO_AddSpeedSample(uint32_t bytesPerSecond);
// Sends the chosen variant to the player (bitrate-change worker, under the bitrate lock).
void sendFeatureCmd();
// Stores a bit-rate list notification and makes the variant choice (player's thread).
void DIAMO_StoreBitrates(const IVEXA_PB_CTRL_HLS_NFY_T& record);

// Base64 (standard alphabet, '=' padding).
uint32_t _cpsm_calc_base64declen(const char* text, uint32_t length);
int _cpsm_base64dec(const char* text, uint32_t length, uint8_t* out, uint32_t outLength);
uint8_t _cpsm_conv_base64code2idx(char c);

#endif  // DIAMO_PB_CTRL_H
