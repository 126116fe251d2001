// What the add-on manager's callbacks do alike: events and pointer release through the runtime,
// exit-code lines, deregistration and the one end of the process.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "console.h"
#include "launcher.h"

using ae::stagecraft::IStagecraft;

void Dispatch(IStagecraft* stagecraft, const char* eventClass, const char* value)
{
    if (stagecraft != nullptr)
        stagecraft->DispatchEvent(eventClass, value);
}

void ReleasePointer(IStagecraft* stagecraft)
{
    if (stagecraft != nullptr)
        stagecraft->DispatchMouseButtonUp(ae::stagecraft::kMouseButtonLeft, 0, 0, false);
}

namespace {

std::atomic<int> g_exitCode{0};

}  // namespace

void PublishExitCode(int exitCode)
{
    g_exitCode.store(exitCode);
}

int PublishedExitCode()
{
    return g_exitCode.load();
}

void LogExitCode(const RuntimeUse& runtime, const char* prefix)
{
    if (runtime.Stagecraft() != nullptr)
        runtime.Kernel()->DebugPrintf("%spIStagecraft->m_ExitCode = %d \n", prefix, PublishedExitCode());
}

void DeregisterFromManager(int32_t exitCode)
{
    if (HOA_APP_DeregisterFromMgr(exitCode) != 0)
        Log("Error!! HOA_APP_DeregisterFromMgr()\n");
}

void ResetAVBlock()
{
    if (HOA_TV_ResetAVBlock() != 0)
        Log("Error!! HOA_TV_ResetAVBlock()\n");
}

namespace {

// Set by the one caller that ends the process.
std::atomic<bool> g_ending{false};

}  // namespace

bool BeginEnding()
{
    return !g_ending.exchange(true);
}

bool Ending()
{
    return g_ending.load();
}

void AwaitTheEnd()
{
    for (;;)
        pause();
}

void EndProcessAtOnce()
{
    std::fflush(nullptr);
    _exit(0);
}

void ExitProcess()
{
    std::exit(0);
}
