// Test side of the stand-in add-on host library (libhesto.so.1).
//
// Every HOA_* call is recorded (name and arguments as text; out-parameters are not shown) and
// appended to the common call log (STANDIN_CALL_LOG) as one line: the name and the arguments separated
// by blanks, e.g. "HOA_APP_DeregisterFromMgr -1". Callback pointers appear by their exported
// symbol name ("MsgHandlerCallback"), "null" when absent, or their address when unnamed.
//
// Each call answers 0 unless a result is scripted for its name; a scripted delay makes the call
// sleep before it returns. Queries answer from device data that tests may set.
//
// The registered callbacks run on the stand-in's own callback thread, as the add-on manager
// calls them: Fire* hands one call to that thread and waits for its result. Callbacks fired from
// the input file (below) may also run on further callback threads, as the add-on manager may call
// from several threads at once. Firing is logged as
// "callback <msg|key|pointer> <arguments>" before and "callback <kind> returned <n>" after the
// call; a callback that is not registered (or after HOA_APP_DeregisterFromMgr) is not called,
// the log says "callback <kind> not registered" and Fire* returns -1.
//
// Process-level scripting, for programs run as child processes (what a test sets in-process
// wins over these):
//   HESTO_RESULT=HOA_APP_SetReady=-1,HOA_MEDIA_GetPlayInfo=-1   results by call name
//   HESTO_DELAY_MS=HOA_APP_RegisterToMgrEx=200,...              delays by call name
//   HESTO_PLAYING=n            first word of the play-info record (default 0)
//   HESTO_DISPLAY_MODE=n       HOA_TV_GetDisplayMode (default 0)
//   HESTO_LOCALE=ENG           HOA_CTRL_GetLocaleInfo's three letters (default ENG)
//   HESTO_STORAGE=1=/mnt/flash,16=/mnt/usb1   storages and their paths (default 1=/mnt/flash)
//   HESTO_NETWORK_TYPE=n, HESTO_NETWORK_STATUS=n, HESTO_WIRELESS_STRENGTH=n   (1, 3, 80)
//   HESTO_INPUT=path           callbacks to fire: once the application has registered, the
//                              callback thread reads the lines that are appended to this file
//                              and fires one callback per line, in order:
//                                msg <type> <submessage> [payload text to the line end]
//                                msgx <type> <submessage> <payload as hex bytes>
//                                key <key> <condition>
//                                pointer <x> <y> <keyCode> <condition>
//                              Numbers are decimal, or hexadecimal with 0x. A condition is handed
//                              over as the 32-bit value given, also one that names no condition
//                              (e.g. 0x80000000), and logged as that value in decimal.
//                              A line "@<n> <line>" (n from 2 to 8) hands the line to callback
//                              thread n: that thread fires the lines handed to it in order, beside
//                              the first thread, which goes on with the next line at once. Its
//                              callbacks log "callback@<n> ..." instead of "callback ..."; its
//                              note, wait and peek lines are as on the first thread.
//
// Sequencing for process-level tests (all lines of text are matched against the common call log
// as prefixes; every wait ends after 20 s at the most, logging "wait timed out: <text>"):
//   input line "note <text>"   logs "note <text>" (a mark the test or another stand-in awaits)
//   input line "wait <text>"   the callback thread waits until the call log holds a line that
//                              begins with <text> before it reads the next input line
//   input line "peek <symbol>" logs "peek <symbol> <n>": the exported unsigned int of the process
//                              of that name ("peek <symbol> missing" when there is none)
//   HESTO_HOLD=HOA_APP_DeregisterFromMgr=note done,...   the named call, once logged, waits for
//                              its line before it returns (the text may hold blanks, no comma)
//   HESTO_MARK_EXIT=1          the process's exit handlers log "exit handlers ran" (a process
//                              that ends at once, without them, does not)
#ifndef HESTO_STANDIN_H
#define HESTO_STANDIN_H

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CallRecorder.h"
#include "HOA_Api.h"

namespace hestostandin {

// A call: its name and arguments; Line() as in the call log.
using Call = standinkit::CallRecord;

// Forgets calls, scripted results and delays and the device data set in-process, and drops the
// registered callbacks; the input file is read from its start again.
void Reset();

void SetResult(const std::string& call, int result);
void SetDelay(const std::string& call, std::chrono::milliseconds delay);

// Device data.
void SetPlayInfo(const HOA_MEDIA_PLAY_INFO_T& info);
void SetDisplayMode(uint32_t mode);
void SetLocale(uint32_t locale);  // as HOA_CTRL_GetLocaleInfo answers it
void SetStorage(const std::map<uint32_t, std::string>& pathByStorageBit);
void SetNetworkSettings(uint32_t type, const HOA_NETWORK_SETTINGS_T& settings);
HOA_NETWORK_SETTINGS_T NetworkSettings(uint32_t type);  // as HOA_IO_SetNetworkSettings left them
void SetNetworkStatus(int type, int status);
void SetWirelessStrength(signed char strength);

// Observation.
std::vector<Call> Calls();
bool Registered();
HOA_APP_CALLBACKS_T Callbacks();
std::thread::id CallbackThread();

// Callbacks, run on the callback thread; each returns the callback's result (-1 when absent).
int FireMessage(MSG_TYPE msg, unsigned int submessage, const std::vector<uint8_t>& payload);
int FireMessage(MSG_TYPE msg, unsigned int submessage, const std::string& payload);
int FireKey(unsigned int key, ADDON_KEY_COND_T condition);
int FirePointer(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition);

}  // namespace hestostandin

// ---- Storage, files and network: further scripting ----
//
// Process-level (what a test sets in-process wins over these):
//   HESTO_RESULT_AT=HOA_IO_SetNetworkSettings@2=-1,...   result of the n-th call (from 1) of a
//                              name; for that call it wins over HESTO_RESULT and SetResult
//   HESTO_NETWORK_WIRED=ip=127.0.0.10,mac=0A:1B:2C:3D:4E:5F,dhcpOn=0
//   HESTO_NETWORK_WIRELESS=... the network record of a type, field by field (ip, netmask, gateway,
//                              dns1, dns2 and dhcp as IPv4 address text, mac, dhcpOn 0 or 1); the
//                              fields left out keep their defaults, a field not understood is
//                              left out and noted in the call log ("network setting ignored: ...").
//                              HOA_IO_SetNetworkSettings keeps what it is given in memory.
//   HESTO_HOST_STATUS=127.0.0.1=3,127.0.0.2=2   status that HOA_IO_GetNetworkStatus answers for a
//                              probed host (other hosts and null: HESTO_NETWORK_STATUS)
namespace hestostandin {

void SetResultAt(const std::string& call, size_t occurrence, int result);
void SetHostStatus(const std::string& host, int status);

}  // namespace hestostandin

#endif  // HESTO_STANDIN_H
