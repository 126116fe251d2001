// Helpers shared by the platform stand-ins: one call log for all of them and process-level
// settings read from the environment.
//
// Every stand-in appends the calls it receives to the file named by STANDIN_CALL_LOG, one line per
// call, written with a single append; a test that runs a program as a child process reads the
// order of all platform calls (runtime, add-on host, registration and extension libraries) from
// that one file. When STANDIN_CALL_LOG is unset, RTSTUB_LOG names it (old name, still honoured).
#ifndef STANDINKIT_SUPPORT_H
#define STANDINKIT_SUPPORT_H

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace standinkit {

// The call log's file: STANDIN_CALL_LOG, else RTSTUB_LOG (old name, still honoured); "" for none.
std::string CallLogPath();

// Appends one line to the call log (nothing when there is none).
void CallLog(const std::string& line);

// Waits until the call log holds a line that begins with prefix: true when it does, false when
// the time-out passes first or there is no call log. Stand-ins use it to hold a scripted step
// until another component (or the test, through a note) has done what it waits for.
bool WaitForCallLogLine(const std::string& prefix, std::chrono::milliseconds timeout);

// Integer setting from the environment, or the fallback when unset, empty or not a number.
int EnvInt(const char* name, int fallback);

// Text setting from the environment ("" when unset).
std::string EnvString(const char* name);

// The items of a list setting of the form "key=value,key=value", in order, each split at its
// first '='; items without one are left out.
std::vector<std::pair<std::string, std::string>> EnvPairs(const char* name);

// Looks key up in a list setting of the form "key=value,key=value"; true and value set when
// the key is there with an integer value.
bool EnvListInt(const char* name, const std::string& key, int& value);

// True when a list setting of the form "a,b,c" names item.
bool EnvListHas(const char* name, const std::string& item);

}  // namespace standinkit

#endif  // STANDINKIT_SUPPORT_H
