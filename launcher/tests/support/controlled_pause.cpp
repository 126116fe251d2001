// The dispatcher thread's pause in the test build of appstore_launcher, the build the launcher
// tests run. With LAUNCHER_TEST_PAUSE_UNTIL set, a pause logs "UserEventPause <seconds>" in the
// common call log and then waits until the call log holds a line that begins with its text (at
// most 20 s). Without it the pause lasts until the process ends, silently: the dispatcher then
// delivers nothing and traces nothing, however long the run lasts.
#include <unistd.h>

#include <chrono>
#include <string>

#include "StandinSupport.h"
#include "notifier.h"

void UserEventPause(unsigned int seconds)
{
    std::string until = standinkit::EnvString("LAUNCHER_TEST_PAUSE_UNTIL");
    if (until.empty())
        for (;;)
            pause();  // returns only after a caught signal: the wait lasts until the process ends
    standinkit::CallLog("UserEventPause " + std::to_string(seconds));
    if (!standinkit::WaitForCallLogLine(until, std::chrono::seconds(20)))
        standinkit::CallLog("UserEventPause timed out");
}
