// Input commands and held calls of the stand-in add-on host library (see HestoStandin.h).
#include "hesto_script.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "StandinSupport.h"

namespace hestostandin {

namespace {

// How long a "wait" line or a held call waits at the most.
const std::chrono::seconds kLongestWait(20);

std::string RestOfLine(std::istream& in)
{
    std::string rest;
    std::getline(in, rest);
    size_t start = rest.find_first_not_of(' ');
    return start == std::string::npos ? "" : rest.substr(start);
}

void AwaitLine(const std::string& prefix)
{
    if (!standinkit::WaitForCallLogLine(prefix, kLongestWait))
        standinkit::CallLog("wait timed out: " + prefix);
}

// An exported unsigned int of the process, by name.
std::string Peek(const std::string& symbol)
{
    void* address = dlsym(RTLD_DEFAULT, symbol.c_str());
    if (address == nullptr)
        return "peek " + symbol + " missing";
    unsigned int value = 0;
    std::memcpy(&value, address, sizeof value);
    return "peek " + symbol + " " + std::to_string(value);
}

// HESTO_MARK_EXIT=1: the process's exit handlers log "exit handlers ran" (an end at once runs none).
void MarkExit()
{
    standinkit::CallLog("exit handlers ran");
}
[[maybe_unused]] const bool g_marksExit = standinkit::EnvInt("HESTO_MARK_EXIT", 0) != 0 && std::atexit(MarkExit) == 0;

}  // namespace

bool FireScriptCommand(const std::string& command, std::istream& rest)
{
    if (command == "note")
        standinkit::CallLog("note " + RestOfLine(rest));
    else if (command == "wait")
        AwaitLine(RestOfLine(rest));
    else if (command == "peek")
        standinkit::CallLog(Peek(RestOfLine(rest)));
    else
        return false;
    return true;
}

void HoldCall(const std::string& name)
{
    // HESTO_HOLD=call=line,call=line: the line may hold blanks but no comma.
    for (const auto& item : standinkit::EnvPairs("HESTO_HOLD"))
        if (item.first == name)
            AwaitLine(item.second);
}

}  // namespace hestostandin
