// Sequencing for process-level tests of the stand-in add-on host library: input commands that
// mark, await and inspect, and calls held until the call log shows a given line (HestoStandin.h).
#ifndef HESTO_SCRIPT_H
#define HESTO_SCRIPT_H

#include <istream>
#include <string>

namespace hestostandin {

// Runs one of the input commands "note", "wait" and "peek" with the rest of its line; false when
// command is none of them.
bool FireScriptCommand(const std::string& command, std::istream& rest);

// Holds the call while HESTO_HOLD names it, until the call log holds the line it waits for.
void HoldCall(const std::string& name);

}  // namespace hestostandin

#endif  // HESTO_SCRIPT_H
