// Start-up, run and shutdown of a launcher: runs the Flash movie named on the command line as an
// add-on application of the device and reports its exit code to the add-on manager.
//
// Program result: 0 after a successful run and after the version query, -3 when the run fails,
// -4 after a usage error, -1 when the windows cannot be created otherwise or there is no runtime.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FlashOpenApis.h"
#include "launcher.h"
#include "notifier.h"

using ae::stagecraft::IStagecraft;
using ae::stagecraft::Plane;
using ae::stagecraft::StageWindow;
using ae::stagecraft::StageWindowSet;

Notifier* g_pNotifier = nullptr;
int gPlaneWidth = 0;
int gPlaneHeight = 0;

namespace {

enum Result { kOk = 0, kNoRuntime = -1, kRunFailed = -3, kUsage = -4 };

// Exit code reported to the add-on manager when there is no runtime to give one.
const int kNoRuntimeExitCode = -1;

bool FirstOptionIs(int argc, char** argv, const char* option)
{
    return argc > 1 && std::strcmp(argv[1], option) == 0;
}

void PrintVersion()
{
    std::printf("Check stagecraf mode and versio!n\n");  // frozen: the device's version query prints it
    for (std::size_t i = 0; i < kLauncher.versionCount; ++i)
        std::printf("version=%d for %d", kLauncher.versions[i].version, kLauncher.versions[i].of);
    std::fflush(stdout);
}

// The normal time-sharing policy with priority 0 for the calling (main) thread.
void UseNormalScheduling()
{
    sched_param param{};
    sched_getparam(0, &param);
    param.sched_priority = 0;
    sched_setscheduler(0, SCHED_OTHER, &param);
}

void ReadPlaneSize()
{
    Plane* plane = DirectFBPlane(IAEKernel::GetKernel());
    if (plane == nullptr)
        return;
    gPlaneWidth = static_cast<int>(plane->GetWidth());
    gPlaneHeight = static_cast<int>(plane->GetHeight());
}

// Registration with the add-on manager and the up-control; results are not checked.
void Register(int argc, char** argv)
{
    static const HOA_APP_CALLBACKS_T callbacks = {&MsgHandlerCallback, &KeyEventCallback, &MouseEventCallback};
    HOA_APP_RegisterToMgrEx(1, 5, 8, &callbacks);
    HOA_APP_RegisterToUpCtrl();
    if (kLauncher.mediaOnBackground && argc > 2 && FirstOptionIs(argc, argv, "--bg")) {
        HOA_MEDIA_Initialize(0);
    } else {
        HOA_APP_SetReady();
        HOA_APP_RequestFocus();
    }
}

// The SDK level: the number after the last "-sdk" (0 without one); each one is logged.
int SdkLevel(int argc, char** argv)
{
    int level = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-sdk") != 0)
            continue;
        level = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        IAEKernel::GetKernel()->DebugPrintf("SDK Version = %d\n", level);
    }
    return level;
}

void PrepareWindow(StageWindow* window)
{
    for (std::size_t i = 0; i < kLauncher.extensionClassCount; ++i)
        window->RegisterExtensionClass(kLauncher.extensionClasses[i]);
    int32_t width = 0, height = 0;
    window->GetSWFStageDims(width, height);
    std::fprintf(
        stderr, "%s dims (%ld, %ld) \n", kLauncher.dimsTag, static_cast<long>(width), static_cast<long>(height));
}

// The windows of the command line and the result of their run.
struct Movies {
    StageWindowSet* windows = nullptr;
    int result = kNoRuntime;
};

// Creates the windows of the command line and runs them until the movies end.
Movies RunMovies(IStagecraft& stagecraft, int argc, char** argv)
{
    Movies movies;
    StageWindowSet* windows = AE_NEW StageWindowSet(8, StageWindowSet::kGrowable);
    if (windows == nullptr)
        return movies;
    movies.windows = windows;
    stagecraft.m_pStageWindowNotifier = g_pNotifier;
    AEError error = stagecraft.CreateStageWindows(*windows, argc, argv, 4);

    if (SdkLevel(argc, argv) < 2 && !windows->IsEmpty())
        flash::openapis::FlashOpenApis::Register((*windows)[0]);
    for (uint32_t i = 0; i < windows->GetSize(); ++i)
        PrepareWindow((*windows)[i]);

    if (error == AEError_OK) {
        movies.result = stagecraft.RunStageWindows(*windows) ? kOk : kRunFailed;
    } else if (error == AEError_Usage) {
        stagecraft.PrintUsage("stagecraft", 4, 0);
        movies.result = kUsage;
    }
    return movies;
}

void DestroyMovies(IStagecraft& stagecraft, StageWindowSet* windows)
{
    if (windows == nullptr)
        return;
    g_pNotifier->WindowsClosing();  // no user event reaches a destroyed window
    stagecraft.DestroyStageWindows(*windows);
    AETypes_ScalarDelete(windows);
}

// Stops media that is still playing when the movies have ended.
void StopPlayingMedia()
{
    HOA_MEDIA_PLAY_INFO_T info{};
    if (HOA_MEDIA_GetPlayInfo(0, &info) == 0 && info.playing != 0) {
        HOA_MEDIA_StopStream();
        HOA_MEDIA_EndChannel(0);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 2) {
        if (FirstOptionIs(argc, argv, "-tesk_version")) {
            PrintVersion();
            return kOk;
        }
        if (!FirstOptionIs(argc, argv, "--bg") && !FirstOptionIs(argc, argv, "-multi"))
            UseNormalScheduling();
    }

    SetProgramCommandLine(argc, argv);
    IStagecraft* stagecraft = InitializeStagecraftLibrary(argc, argv);
    g_pNotifier = new Notifier(kLauncher.kind == kAppstoreLauncher);
    ReadPlaneSize();
    Register(argc, argv);

    Movies movies;
    if (stagecraft != nullptr) {
        movies = RunMovies(*stagecraft, argc, argv);
        // The run is over: the runtime has left the movie's exit code. Read once, here, and
        // published to the callbacks (they never read the runtime's member).
        PublishExitCode(stagecraft->m_ExitCode);
    }
    // The movies have ended: this thread ends the process now, unless a callback has begun its end
    // already (that callback then deregisters and ends the process, without the windows' tear-down).
    if (!BeginEnding())
        AwaitTheEnd();
    if (stagecraft != nullptr)
        DestroyMovies(*stagecraft, movies.windows);
    int result = movies.result;
    if (kLauncher.stopsMediaAtEnd)
        StopPlayingMedia();

    int exitCode = kNoRuntimeExitCode;
    if (stagecraft != nullptr) {
        exitCode = PublishedExitCode();
        IAEKernel::GetKernel()->DebugPrintf("%spIStagecraft->m_ExitCode = %d \n", kLauncher.exitCodePrefix, exitCode);
    }
    HOA_APP_DeregisterFromMgr(exitCode);
    HOA_APP_DeregisterFromUpCtrl();
    CloseRuntimeToCallbacks();  // a callback still running on a host thread ends first
    UninitializeStagecraftLibrary();
    return result;
}
