// The dispatcher thread's pause in the test build of appstore_launcher: it logs
// "UserEventPause <seconds>" in the common call log, then waits until the call log holds a line
// that begins with the text of LAUNCHER_TEST_PAUSE_UNTIL (at most 20 s; at once without it).
#include <chrono>
#include <string>

#include "StandinSupport.h"
#include "notifier.h"

void UserEventPause(unsigned int seconds)
{
    standinkit::CallLog("UserEventPause " + std::to_string(seconds));
    std::string until = standinkit::EnvString("LAUNCHER_TEST_PAUSE_UNTIL");
    if (!until.empty() && !standinkit::WaitForCallLogLine(until, std::chrono::seconds(20)))
        standinkit::CallLog("UserEventPause timed out");
}
