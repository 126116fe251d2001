// Test side of the stand-in media player control (libvexapb_ctrl.so.1).
//
// Every IVexaPb_Ctrl_* call is recorded (name and arguments as text; out-parameters are not
// shown) and appended to the common call log (STANDIN_CALL_LOG) as one line, e.g. "IVexaPb_Ctrl_Open
// 1 2 0". A feature record shows only its URL: the query and the fingerprint never reach a log.
// Each call answers 0 unless a result is scripted for its name; a call whose result is scripted
// to fail has no effect (IVexaPb_Ctrl_Close still ends the player's events).
//
// The records a caller hands over are copied whole during the call (deep copies: the caller may
// free its texts at once): Features() and Commands() return them.
//
// Each open player has a thread of its own, the player thread, which runs the registered callback
// for every event, in the order the events were queued. Fire* queue an event for the open player
// (the one opened last) and return at once; WaitIdle waits until every queued event has been
// delivered and its callback has returned. IVexaPb_Ctrl_Close (and IVexaPb_Ctrl_Terminate, which
// closes every open player) drops the queued events and waits for a running callback to return,
// so no callback runs once it has returned; a callback may itself call the player, also Close.
// Delivered events are logged as "player event <n>" (with "hls <kind>" for event 16).
//
// The player state that IVexaPb_Ctrl_GetState answers follows the calls (open 1, stream or media
// information 2, stop 3, play 5, pause 6) unless a state is set here.
//
// Push mode (opened with IVEXA_PB_CTRL_SRC_PUSH): the player owns a pool of buffers (4 unless set
// here), made on the first IVexaPb_Ctrl_GetBuffer with the size it asks for. GetBuffer hands out a
// free buffer, or answers IVEXA_PB_CTRL_BUFFER_PENDING and counts a pending request. SendData
// copies the data (Pushed()) and queues the buffer in the player; while the player plays, it plays
// the queued buffers one by one (unless automatic playing is off: ConsumeBuffers), and each freed
// buffer answers one pending request with IVEXA_PB_CTRL_EVENT_BUFF_READY. Stop drops the queued
// buffers and the pending requests. A buffer handed out stays out until it is sent (a send of 0
// bytes hands it back empty); HandedOutBuffers and LostBuffers show the ones that never came back.
//
// Simulated stream (URL mode): with a simulation set, a play from a stopped or new player delivers
// the bit-rate list, the playlist information, the content information and then BUFF_READY, and a
// time seek the start-of-seek notification and PLAY_DONE, each after a short fetch delay; a variant
// command delivers the change-done notification.
//
// Media information records (IVexaPb_Ctrl_SetMediaInfo) are copied whole too: MediaInfos().
// A call observer runs on the calling thread at every IVexaPb_Ctrl_* call, once the call is
// recorded and before it takes effect, so a test can make something happen during a call (an
// event delivered before the call answers, for instance).
//
// Process-level scripting, for programs run as child processes (what a test sets in-process wins
// over these):
//   VEXAPB_RESULT=IVexaPb_Ctrl_Play=-1,...     results by call name
//   VEXAPB_SPEED=n                             download speed in bytes per second (default 0)
//   VEXAPB_POSITION_MS=n                       position in milliseconds (default 0)
//   VEXAPB_SIMULATE=<bitrates>;<seconds>;<date-time>
//       e.g. 800000,1500000,3000000;3600;2012-05-01T19:00:00Z  (variants get program ids v1, v2 ...)
#ifndef VEXAPB_STANDIN_H
#define VEXAPB_STANDIN_H

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CallRecorder.h"
#include "IVexaPb_Ctrl.h"

namespace vexapbstandin {

// A call: its name and arguments; Line() as in the call log.
using Call = standinkit::CallRecord;

// A feature record as the player received it. Texts and bytes are copies; an absent one (null
// pointer) is nullopt. raw holds the record's own bytes (pointer values included).
struct Feature {
    int handle = 0;
    uint32_t type = 0;
    std::optional<std::string> url;
    uint32_t urlLength = 0;
    std::optional<std::string> userAgent;
    std::optional<std::string> query;
    std::optional<std::vector<uint8_t>> fingerPrint;  // fingerPrintLength bytes
    uint32_t fingerPrintLength = 0;
    uint32_t bufferSizes[3] = {0, 0, 0};
    bool reservedZero = true;  // every word the record leaves unnamed was 0
    std::vector<uint8_t> raw;
};

struct Delivery {
    IVEXA_PB_CTRL_EVENT_T event;
    uintptr_t data;
    uint32_t hlsKind;  // for event 16
    std::thread::id thread;
};

struct Simulation {
    std::vector<std::pair<uint32_t, std::string>> variants;  // bit rate, program id
    float totalDuration = 0;
    std::string dateTime;
    std::chrono::milliseconds fetchDelay{50};
};

// A media information record as the player received it: its bytes, or nullopt for a null record.
struct MediaInfo {
    int handle = 0;
    std::optional<std::vector<uint8_t>> raw;
};

// Closes every open player (waiting for their threads), forgets calls, copies, deliveries and
// everything scripted in-process.
void Reset();

// ---- Scripting ----
void SetResult(const std::string& call, int result);
void SetState(IVEXA_PB_CTRL_STATE_T state);  // what GetState answers from now on
void SetPosition(uint32_t milliseconds);
void SetDownloadSpeed(uint32_t bytesPerSecond);
void SetSimulation(const Simulation& simulation);
void SetBufferCount(unsigned count);
void SetAutoConsume(bool on);  // default on
// Runs at every call (see above); null removes it. The observer may call the test side and fire
// events, but not the IVexaPb_Ctrl_* calls.
void SetCallObserver(std::function<void(const Call&)> observer);

// ---- Events (to the open player; false when none is open) ----
bool Fire(IVEXA_PB_CTRL_EVENT_T event, uintptr_t data = 0);
bool FireHls(const IVEXA_PB_CTRL_HLS_NFY_T& record);  // the callback gets the address of a copy
void WaitIdle();
// Plays up to count queued push buffers now, on the player thread.
bool ConsumeBuffers(unsigned count);

// HLS notification records.
IVEXA_PB_CTRL_HLS_NFY_T HlsBitrates(const std::vector<std::pair<uint32_t, std::string>>& variants);
IVEXA_PB_CTRL_HLS_NFY_T HlsEvent(IVEXA_PB_CTRL_HLS_EVENT_CODE_T code);
IVEXA_PB_CTRL_HLS_NFY_T HlsChangeDone();
IVEXA_PB_CTRL_HLS_NFY_T HlsStatus(int32_t status, int32_t errType, int32_t err, int32_t code);
IVEXA_PB_CTRL_HLS_NFY_T HlsContent(const std::string& dateTime, uint32_t duration = 0, uint32_t sequence = 0);
IVEXA_PB_CTRL_HLS_NFY_T HlsPlaylist(float totalDuration, uint32_t playlistType = 0);

// ---- Observation ----
std::vector<Call> Calls();
std::vector<std::string> CallNames();
std::vector<Feature> Features();
std::vector<IVEXA_PB_CTRL_FEATURE_CMD_T> Commands();
std::vector<MediaInfo> MediaInfos();  // of the calls that took effect, in order
std::vector<Delivery> Deliveries();
std::vector<std::vector<uint8_t>> Pushed();  // the data of each SendData, in order
int PendingRequests();                       // of the open player
int HandedOutBuffers();                      // push buffers handed out and not sent yet, over all open players
int LostBuffers();                           // push buffers still handed out when their player closed (since Reset)
// Threads that have asked for a push buffer and have not ended yet (a reader that has been waited
// for no longer counts).
int LiveBufferThreads();
int OpenPlayers();
std::thread::id PlayerThread();  // of the open player

}  // namespace vexapbstandin

#endif  // VEXAPB_STANDIN_H
