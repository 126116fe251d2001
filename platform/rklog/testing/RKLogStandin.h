// Test side of the stand-in logging library (libRK_Log.so).
//
// Observation: every line that reaches a target is also captured as (area name, level, text),
// the text without the line end that the target adds. Every call of the library's C API is
// recorded in the call log ("RK_LogRegisterArea RK_WSAE -> 0", "RK_LogActivateArea RK_WSAE 1",
// "RK_LogGetFileTarget /tmp/x/log.txt 0 1 -> 0", "RK_LogSetTarget file /tmp/x/log.txt",
// "RK_LogSetTarget console").
//
// Area ids are never forgotten, not even by Reset: code that keeps an id keeps a valid one.
#ifndef RK_LOG_STANDIN_H
#define RK_LOG_STANDIN_H

#include <string>
#include <vector>

namespace rklogstandin {

struct Line {
    std::string area;  // "" for an id that was never registered (such lines are dropped)
    int level;
    std::string text;
};

// Switches every area off, makes the console the target, forgets captured lines, the call log
// and scripted answers. Area names and ids stay.
void Reset();

// --- scripting ---
// The next `count` registrations of `name` fail (answer 1, id left unchanged).
void FailRegistration(const std::string& name, int count = 1);
// RK_LogGetFileTarget answers `code` (no file opened) until cleared with ClearFileTargetAnswer.
void ScriptFileTargetAnswer(int code);
void ClearFileTargetAnswer();
// Switches every registered area on or off, and the state of areas registered from now on.
void ActivateAll(bool on);

// --- observation ---
std::vector<Line> Lines();
std::vector<Line> LinesOf(const std::string& area);
// The texts of the lines of one area at one level, in order.
std::vector<std::string> TextsOf(const std::string& area, int level);
void ClearLines();
std::vector<std::string> Calls();
int AreaId(const std::string& name);         // -1 when never registered
bool IsActive(const std::string& name);      // false when never registered
int Registrations(const std::string& name);  // successful registrations since Reset
std::string Target();                        // "console" or "file <path>"

}  // namespace rklogstandin

#endif  // RK_LOG_STANDIN_H
