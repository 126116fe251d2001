// Test side of the stand-in Widevine client library (libwvclient.so).
//
// Every WV_* call is recorded by Recorder() with its arguments as text (out-parameters are not
// shown) and appended to the common call log (STANDIN_CALL_LOG) as one line, e.g. "WV_GetData 131072 0".
// A URL is shown without its query string and credentials never appear; stream data never reaches
// a log. Each call answers 200 unless a status is scripted for its name (Recorder().Script); a
// call scripted to fail has no effect (WV_Setup hands out no session, WV_Teardown keeps it).
//
// The stream: WV_GetData hands out the bytes StreamByte(0), StreamByte(1), ... of each session
// from the start, as the data script says: each answer carries at most pieceSize bytes (cut to the
// room it is given); its status is the next one of statuses, then `then` while the stream has
// bytes left and `end` once all `length` bytes are out. Answers 200, 2000, 2001 and 2014 carry
// bytes, any other status none. A faulty library can be played too: the answers listed in
// `overstated` (by their index in the session, from 0) report one byte more than the room they were
// given (they copy no more than the room).
//
// A session that WV_Teardown has ended stays allocated until Reset, so no later session gets its
// address: every call that receives it again is counted (TornDownSessionCalls). FreeSessions(true)
// makes the library free sessions as a device library does: WV_Teardown frees a session's block,
// the next WV_Setup hands out the block freed last again (at the same address), and WV_Terminate
// frees every session still set up. A call that receives a freed block before it is handed out
// again is counted; once handed out, the block is the new session's.
//
// The information calls answer the values of Info (unless their status is scripted to fail, when
// they leave their out-fields alone); WV_Info_GetDuration answers the duration text.
//
// Process-level scripting, for programs run as child processes (what a test sets in-process wins
// over these):
//   WVCLIENT_RESULT=WV_Setup=2005,...   statuses by call name
//   WVCLIENT_PIECE=n                    piece size in bytes
//   WVCLIENT_DATA=200,2014,200          statuses of the first WV_GetData answers
//   WVCLIENT_THEN=n, WVCLIENT_END=n     later statuses, before and after the stream's end
//   WVCLIENT_LENGTH=n                   stream length in bytes
#ifndef WVCLIENT_STANDIN_H
#define WVCLIENT_STANDIN_H

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "CallRecorder.h"
#include "WVClient.h"

namespace wvclientstandin {

// A WV_Setup as the library received it (copies).
struct Setup {
    std::string url;  // whole, query included
    std::string transport;
    WVCredentials credentials;
    uint32_t outputFormat = 0;
    uint32_t bufferSize = 0;
};

struct DataScript {
    size_t pieceSize = 0x20000;
    std::vector<WVStatus> statuses;
    WVStatus then = WV_Status_OK;
    uint64_t length = std::numeric_limits<uint64_t>::max();
    WVStatus end = WV_Status_OK;
    std::vector<size_t> overstated;
};

struct Info {
    WVMacrovision macrovision = WV_Macrovision_Off;
    bool hdcp = true;
    bool cit = false;
    uint32_t systemType = 1;
    uint32_t audioType = 2;
    uint16_t audioStreamId = 0xC0;
    uint16_t audioProfile = 1;
    uint16_t channels = 2;
    uint32_t samplingFrequency = 48000;
    uint32_t audioBitRate = 128000;
    uint32_t videoType = 3;
    uint16_t videoStreamId = 0xE0;
    uint16_t videoProfile = 77;
    uint16_t videoLevel = 40;
    uint16_t width = 1280;
    uint16_t height = 720;
    float frameRate = 25.0f;
    uint32_t videoBitRate = 4000000;
    float aspectRatio = 1.5f;
    std::string duration = "01:30:00.000";
};

// Forgets calls, set-ups and everything scripted in-process, and ends every session.
void Reset();

// The calls (Calls(): names; Lines(): with their arguments) and the scripted statuses.
standinkit::CallRecorder& Recorder();

// ---- Scripting ----
void SetResult(const std::string& call, WVStatus status);  // Recorder().Script
void SetData(const DataScript& script);
void SetInfo(const Info& info);
// Frees torn-down sessions and reuses their addresses (see above); off after Reset.
void FreeSessions(bool on);

// ---- Observation ----
std::vector<Setup> Setups();
int OpenSessions();
uint64_t BytesGiven();            // by WV_GetData, over all sessions
uint64_t DataCalls();             // WV_GetData calls answered, over all sessions
uint64_t TornDownSessionCalls();  // calls that received a session already torn down
uint8_t StreamByte(uint64_t offset);
std::vector<uint8_t> StreamBytes(uint64_t offset, size_t count);

}  // namespace wvclientstandin

#endif  // WVCLIENT_STANDIN_H
