// The launcher programs run as child processes against the stand-in platform: their console
// lines, the order of the platform calls (the stand-ins' common call log) and their exit status,
// from start-up to shutdown; what they export and the libraries they need.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "launcher_run.h"

namespace {

using namespace launchertest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

// ---- Version query ----

TEST_F(LauncherTest, VersionQueryPrintsTheVersionLinesAndEndsWithoutTheRuntime)
{
    // Keyed by launcher name so that .at() fails loudly if a launcher in kBoth has no expected
    // text; the app-store launcher prints two version lines where the generic one prints one, and
    // neither string ends in a newline.
    const std::map<std::string, std::string> expected = {
        {kAppstore.name, "Check stagecraf mode and versio!n\nversion=1 for 2version=2 for 2"},
        {kGeneric.name, "Check stagecraf mode and versio!n\nversion=2 for 2"}};
    for (const Launcher& l : kBoth) {
        // Both command lines put -tesk_version first and follow it with at least one more
        // argument; with two or more arguments the version query prints and exits before the
        // kernel library is loaded, which is why the call log stays empty.
        for (auto args : {std::vector<std::string>{"-tesk_version", "movie.swf"},
                 std::vector<std::string>{"-tesk_version", "-sdk", "3"}}) {
            Outcome run = Launch(l, args);
            EXPECT_EQ(run.status, 0) << l.name;
            EXPECT_EQ(run.out, expected.at(l.name)) << l.name;
            EXPECT_EQ(run.err, "") << l.name;
            EXPECT_THAT(run.calls, ElementsAre()) << l.name;  // no runtime, no add-on manager
        }
    }
}

// The counterpart of the version query: with -tesk_version as the only argument (argc=2), the
// launcher takes the normal path, registers, creates the windows and ends with the runtime's usage
// status 252, which is -4 in the low eight bits of an exit status.
TEST_F(LauncherTest, TeskVersionAsTheOnlyOptionStartsNormally)
{
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"-tesk_version"});
        EXPECT_THAT(run.out, Not(HasSubstr("Check stagecraf"))) << l.name;
        EXPECT_TRUE(run.Called("IAEModule_IAEKernel_LoadModule")) << Describe(run);
        EXPECT_TRUE(run.Called("HOA_APP_SetReady")) << Describe(run);
        // Find gives calls.size() when no entry matches, as every use in these tests relies on, so
        // a smaller index means the call was logged.
        EXPECT_LT(run.Find("IStagecraft::CreateStageWindows argc=2"), run.calls.size()) << Describe(run);
        // The stand-in runtime finds no movie on this command line: a usage error.
        EXPECT_EQ(run.status, 252) << Describe(run);
    }
}

// ---- Normal start ----

TEST_F(LauncherTest, NormalStartRunShutdownInOrder)
{
    Options options;
    // The exit code 5 should reappear twice: as the argument of HOA_APP_DeregisterFromMgr and in
    // ExitCodeLine. The 800x600 size comes back only through DimsLine on stderr.
    options.env = {{"RTSTANDIN_EXIT_CODE", "5"}, {"RTSTANDIN_STAGE_SIZE", "800x600"}};
    // Start-up order shared by both launchers: kernel, interfaces and plane first, then the add-on
    // manager registration, then the windows. The argc=2 counts the program name plus store.swf.
    const std::vector<std::string> head = {
        "IAEModule_IAEKernel_LoadModule",
        "IAEModule_IAEKernel_InitializeKernel argc=2 policy=0 priority=0",
        "IAEKernel::GetInterface IStagecraft",
        "IAEKernel::GetInterface IGraphicsDriver",
        "IGraphicsDriver::GetPlane DirectFBPlane",
        "HOA_APP_RegisterToMgrEx 1 5 8 MsgHandlerCallback KeyEventCallback MouseEventCallback",
        "HOA_APP_RegisterToUpCtrl",
        "HOA_APP_SetReady",
        "HOA_APP_RequestFocus",
        "IStagecraft::CreateStageWindows argc=2 max=4",
        "IStagecraft::CreateStageWindows window W1 store.swf",
        "flash::openapis::FlashOpenApis::Register W1",
    };
    // Only the app-store launcher registers these four extension classes, once per window, after
    // the Flash registration and before the run.
    const std::vector<std::string> classes = {"RegisterExtensionClass com.TESK2.ContentsManager 7",
        "RegisterExtensionClass com.TESK2.ExitManager 11", "RegisterExtensionClass com.TESK2.DownloadManager 7",
        "RegisterExtensionClass com.TESK2.UtilManager 11"};
    // The default plane events cause exactly one switch to the OSD while the windows run.
    const std::vector<std::string> runStart = {"IStagecraft::RunStageWindows windows=1", "HOA_CTRL_SwitchToOSD 0 0"};
    const std::vector<std::string> runEnd = {
        "IStagecraft::RunStageWindows returns true",
        "IStagecraft::DestroyStageWindows windows=1",
    };
    // Shutdown runs in reverse of start-up: deregistration, carrying the runtime's exit code,
    // comes before the interface release and the module unload.
    const std::vector<std::string> tail = {
        "HOA_APP_DeregisterFromMgr 5",
        "HOA_APP_DeregisterFromUpCtrl",
        "IAEKernel::ReleaseInterface IStagecraft",
        "IAEModule_IAEKernel_UnloadModule",
    };
    // The expected log is assembled per launcher because the generic launcher adds two calls: the
    // loading-icon message during the run and the media check after the windows are destroyed.
    for (const Launcher& l : kBoth) {
        std::vector<std::string> expected = head;
        if (l.appstore)
            expected.insert(expected.end(), classes.begin(), classes.end());
        expected.insert(expected.end(), runStart.begin(), runStart.end());
        if (!l.appstore)  // the generic launcher's notifier turns the loading icon off at once
            expected.push_back("HOA_CTRL_SendMessage 164 0");
        expected.insert(expected.end(), runEnd.begin(), runEnd.end());
        if (!l.appstore)
            expected.push_back("HOA_MEDIA_GetPlayInfo 0");
        expected.insert(expected.end(), tail.begin(), tail.end());

        Outcome r = Launch(l, {"store.swf"}, options);
        EXPECT_EQ(r.status, 0) << Describe(r);
        EXPECT_THAT(r.calls, ElementsAreArray(expected)) << Describe(r);
        // stdout holds exactly the first-plane-update line followed by the exit-code line; any
        // extra console output fails this.
        EXPECT_EQ(r.out, FirstPlaneUpdateLine(l) + ExitCodeLine(l, 5));
        EXPECT_EQ(r.err, DimsLine(l, 800, 600));
    }
}

// Each of the four registration calls returns -1 and IGraphicsDriver is absent. The launcher still
// asks for the driver, skips GetPlane, runs, and deregisters with exit code 0.
TEST_F(LauncherTest, FailedRegistrationCallsAndAMissingGraphicsDriverDoNotStopTheStart)
{
    Options options;
    options.env = {
        {"HESTO_RESULT",
            "HOA_APP_RegisterToMgrEx=-1,HOA_APP_RegisterToUpCtrl=-1,HOA_APP_SetReady=-1,HOA_APP_RequestFocus=-1"},
        {"RTSTANDIN_MISSING", "IGraphicsDriver"}};
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        EXPECT_TRUE(run.Called("IAEKernel::GetInterface IGraphicsDriver")) << Describe(run);
        EXPECT_FALSE(run.Called("IGraphicsDriver::GetPlane DirectFBPlane")) << Describe(run);
        EXPECT_TRUE(run.Called("IStagecraft::RunStageWindows returns true")) << Describe(run);
        EXPECT_TRUE(run.Called("HOA_APP_DeregisterFromMgr 0")) << Describe(run);
    }
}

// ---- "--bg" ----

TEST_F(LauncherTest, BackgroundStartOfTheGenericLauncherInitialisesMediaInsteadOfReporting)
{
    struct Case {
        Launcher launcher;
        std::vector<std::string> args;
        // Only the calls logged strictly between HOA_APP_RegisterToUpCtrl and the window creation
        // are compared, so each case shows what replaces SetReady/RequestFocus.
        std::vector<std::string> registration;  // between the up-control and the window creation
    };
    const std::vector<std::string> ready = {"HOA_APP_SetReady", "HOA_APP_RequestFocus"};
    // --bg counts only for the generic launcher, only as the first argument, and only when more
    // arguments follow. A lone --bg or a trailing --bg leaves the ready/focus pair in place, and
    // the app-store launcher ignores the option.
    const Case cases[] = {
        {kGeneric, {"--bg", "store.swf"}, {"HOA_MEDIA_Initialize 0"}},
        {kGeneric, {"--bg"}, ready},  // one option only
        {kGeneric, {"store.swf", "--bg"}, ready},
        {kAppstore, {"--bg", "store.swf"}, ready},
    };
    for (const Case& c : cases) {
        Outcome run = Launch(c.launcher, c.args);
        EXPECT_THAT(run.Between("HOA_APP_RegisterToUpCtrl", "IStagecraft::CreateStageWindows"),
            ElementsAreArray(c.registration))
            << Describe(run);
    }
}

// ---- "-sdk" ----

TEST_F(LauncherTest, TheLastSdkLevelDecidesTheFlashRegistration)
{
    struct Case {
        std::vector<std::string> args;
        bool registers;
        std::string logged;
    };
    // Each -sdk with a number is logged in order, but only the last one decides: a last level of 2
    // or 3 suppresses the Flash registration, while 1 or no level keeps it. "01" is read as the
    // number 1 and logged as 1, and a trailing -sdk with nothing after it is neither logged nor
    // counted.
    const Case cases[] = {
        {{"store.swf"}, true, ""},
        {{"-sdk", "1", "-sdk", "3", "store.swf"}, false, "SDK Version = 1\nSDK Version = 3\n"},
        {{"-sdk", "3", "-sdk", "1", "store.swf"}, true, "SDK Version = 3\nSDK Version = 1\n"},
        {{"store.swf", "-sdk", "2"}, false, "SDK Version = 2\n"},
        {{"-sdk", "01", "store.swf"}, true, "SDK Version = 1\n"},
        {{"store.swf", "-sdk"}, true, ""},  // no number follows: ignored
    };
    for (const Launcher& l : kBoth) {
        for (const Case& c : cases) {
            Outcome run = Launch(l, c.args);
            EXPECT_EQ(run.status, 0) << Describe(run);
            EXPECT_EQ(run.out, c.logged + FirstPlaneUpdateLine(l) + ExitCodeLine(l, 0)) << Describe(run);
            size_t registration = run.Find("flash::openapis::FlashOpenApis::Register");
            // ASSERT rather than EXPECT, because the next line indexes calls[registration], which
            // would be out of range when no registration was logged.
            ASSERT_EQ(registration < run.calls.size(), c.registers) << Describe(run);
            if (c.registers) {
                EXPECT_EQ(run.calls[registration], "flash::openapis::FlashOpenApis::Register W1");
                // The registration must fall after window W1 exists and before the run starts.
                EXPECT_GT(registration, run.Find("IStagecraft::CreateStageWindows window W1"));
                EXPECT_LT(registration, run.Find("IStagecraft::RunStageWindows"));
            }
        }
    }
}

// ---- Run results and window-creation errors ----

TEST_F(LauncherTest, AFailedRunEndsWithMinusThreeAndStillReportsTheRuntimesExitCode)
{
    Options options;
    // RTSTANDIN_RUN_RESULT 0 makes RunStageWindows return false. The runtime's exit code 7 still
    // reaches the deregistration and the console.
    options.env = {{"RTSTANDIN_RUN_RESULT", "0"}, {"RTSTANDIN_EXIT_CODE", "7"}};
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        // The launcher returns -3; a process exit status keeps only the low eight bits, so -3 is
        // seen as 256 - 3 = 253.
        EXPECT_EQ(run.status, 253) << Describe(run);  // -3
        EXPECT_TRUE(run.Called("IStagecraft::RunStageWindows returns false")) << Describe(run);
        EXPECT_TRUE(run.Called("HOA_APP_DeregisterFromMgr 7")) << Describe(run);
        EXPECT_EQ(run.out, FirstPlaneUpdateLine(l) + ExitCodeLine(l, 7));
        // Even after a failed run, the windows are destroyed before the launcher deregisters from
        // the add-on manager.
        EXPECT_LT(run.Find("IStagecraft::DestroyStageWindows"), run.Find("HOA_APP_DeregisterFromMgr"));
    }
}

TEST_F(LauncherTest, WindowCreationErrorsGiveUsageOrFailureAndStillDestroyTheSet)
{
    struct Case {
        const char* error;
        int status;
        bool usage;
    };
    // Creation error 5 is treated as a usage error: PrintUsage runs and the status is 252 (-4).
    // Errors 3, 1 and 6 give 255 (-1) with no usage text.
    const Case cases[] = {{"5", 252, true}, {"3", 255, false}, {"1", 255, false}, {"6", 255, false}};
    for (const Launcher& l : kBoth) {
        for (const Case& c : cases) {
            Options options;
            // RTSTANDIN_EXIT_CODE is set to 4, yet both the exit-code line and the deregistration
            // show 0, because no run happens when creation fails.
            options.env = {{"RTSTANDIN_CREATE_ERROR", c.error}, {"RTSTANDIN_EXIT_CODE", "4"}};
            Outcome run = Launch(l, {"store.swf"}, options);
            EXPECT_EQ(run.status, c.status) << Describe(run);
            EXPECT_EQ(run.Called("IStagecraft::PrintUsage stagecraft 4 0"), c.usage) << Describe(run);
            EXPECT_EQ(run.out, (c.usage ? "usage: stagecraft [options] movie.swf\n" : "") + ExitCodeLine(l, 0));
            EXPECT_EQ(run.err, "");
            EXPECT_FALSE(run.Called("IStagecraft::RunStageWindows windows=0")) << Describe(run);
            EXPECT_FALSE(run.Called("flash::openapis::FlashOpenApis::Register W1")) << Describe(run);
            // The empty window set (windows=0) is still destroyed, and the full shutdown runs down
            // to the module unload.
            EXPECT_TRUE(run.Called("IStagecraft::DestroyStageWindows windows=0")) << Describe(run);
            EXPECT_TRUE(run.Called("HOA_APP_DeregisterFromMgr 0")) << Describe(run);
            EXPECT_TRUE(run.Called("IAEModule_IAEKernel_UnloadModule")) << Describe(run);
        }
    }
}

// ---- No runtime ----

TEST_F(LauncherTest, WithoutARuntimeTheLauncherDeregistersAndEndsWithMinusOne)
{
    struct Case {
        const char* what;
        std::string libraryPath;
        std::map<std::string, std::string> env;
        std::vector<std::string> runtimeCalls;  // before the registration
        bool failedToLoad;
    };
    // The four cases fail at successive steps. dir_ holds no kernel library. The incomplete kernel
    // library lacks its unload entry, so not even the load entry is called. The load entry returns
    // no kernel. The kernel lacks IStagecraft, in which case the module is unloaded again. The
    // registration calls come only after these runtime attempts.
    const Case cases[] = {
        {"no kernel library", dir_.string(), {}, {}, true},
        {"kernel library without its unload entry", kIncompleteKernelDir, {}, {}, false},
        {"load entry gives no kernel", kRuntimeDir, {{"RTSTANDIN_NO_KERNEL", "1"}}, {"IAEModule_IAEKernel_LoadModule"},
            false},
        {"kernel without IStagecraft", kRuntimeDir, {{"RTSTANDIN_MISSING", "IStagecraft"}},
            {"IAEModule_IAEKernel_LoadModule", "IAEModule_IAEKernel_InitializeKernel argc=2 policy=0 priority=0",
                "IAEKernel::GetInterface IStagecraft", "IAEModule_IAEKernel_UnloadModule"},
            false},
    };
    for (const Launcher& l : kBoth) {
        for (const Case& c : cases) {
            Options options;
            options.libraryPath = c.libraryPath;
            options.env = c.env;
            Outcome run = Launch(l, {"store.swf"}, options);
            std::vector<std::string> expected = c.runtimeCalls;
            for (const char* call :
                {"HOA_APP_RegisterToMgrEx 1 5 8 MsgHandlerCallback KeyEventCallback MouseEventCallback",
                    "HOA_APP_RegisterToUpCtrl", "HOA_APP_SetReady", "HOA_APP_RequestFocus"})
                expected.push_back(call);
            // The generic launcher's media check runs even without a runtime, placed between the
            // registration and the deregistration.
            if (!l.appstore)
                expected.push_back("HOA_MEDIA_GetPlayInfo 0");
            // Without a runtime, the deregistration carries -1, and the process status is 255, the
            // same -1 in eight bits.
            expected.push_back("HOA_APP_DeregisterFromMgr -1");
            expected.push_back("HOA_APP_DeregisterFromUpCtrl");

            EXPECT_EQ(run.status, 255) << c.what << "\n" << Describe(run);
            EXPECT_THAT(run.calls, ElementsAreArray(expected)) << c.what << "\n" << Describe(run);
            EXPECT_EQ(run.out, "") << c.what;
            // Only the missing-library case writes to stderr, with a message that begins with the
            // library name.
            if (c.failedToLoad)
                EXPECT_THAT(run.err, StartsWith("Failed to load libIAEKernel.so: ")) << c.what;
            else
                EXPECT_EQ(run.err, "") << c.what;
        }
    }
}

// ---- Generic launcher: media still playing at the end ----

TEST_F(LauncherTest, GenericLauncherStopsMediaThatIsStillPlaying)
{
    struct Case {
        std::map<std::string, std::string> env;
        std::string libraryPath;
        const char* before;  // the call before the media check
        bool stops;
    };
    // The media check follows DestroyStageWindows when a runtime ran, and follows RequestFocus
    // when none loaded. Stopping needs both a successful HOA_MEDIA_GetPlayInfo and a playing
    // state: with the call returning -1, nothing is stopped even though HESTO_PLAYING is 1.
    const Case cases[] = {
        {{{"HESTO_PLAYING", "1"}}, kRuntimeDir, "IStagecraft::DestroyStageWindows", true},
        {{{"HESTO_PLAYING", "1"}}, dir_.string(), "HOA_APP_RequestFocus", true},  // also without a runtime
        {{{"HESTO_PLAYING", "0"}}, kRuntimeDir, "IStagecraft::DestroyStageWindows", false},
        {{{"HESTO_PLAYING", "1"}, {"HESTO_RESULT", "HOA_MEDIA_GetPlayInfo=-1"}}, kRuntimeDir,
            "IStagecraft::DestroyStageWindows", false},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = c.env;
        options.libraryPath = c.libraryPath;
        Outcome run = Launch(kGeneric, {"store.swf"}, options);
        std::vector<std::string> expected = {"HOA_MEDIA_GetPlayInfo 0"};
        if (c.stops)
            expected.insert(expected.end(), {"HOA_MEDIA_StopStream", "HOA_MEDIA_EndChannel 0"});
        EXPECT_THAT(run.Between(c.before, "HOA_APP_DeregisterFromMgr"), ElementsAreArray(expected)) << Describe(run);
    }
    Options playing;
    playing.env = {{"HESTO_PLAYING", "1"}};
    Outcome appstore = Launch(kAppstore, {"store.swf"}, playing);
    // The app-store launcher makes no HOA_MEDIA_ call at all, even while media is reported as
    // playing.
    EXPECT_EQ(appstore.Find("HOA_MEDIA_"), appstore.calls.size()) << Describe(appstore);
}

// ---- Two stage windows ----

TEST_F(LauncherTest, EveryWindowGetsTheClassesAndItsDimsLineAndTheFirstOneTheRegistration)
{
    for (const Launcher& l : kBoth) {
        Options options;
        options.env = {{"RTSTANDIN_EXIT_CODE", "2"}};
        // With two movies and -sdk 1, argc is 5. Level 1 keeps the Flash registration.
        Outcome run = Launch(l, {"first.swf", "-sdk", "1", "second.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        std::vector<std::string> expected = {"IStagecraft::CreateStageWindows window W1 first.swf",
            "IStagecraft::CreateStageWindows window W2 second.swf", "flash::openapis::FlashOpenApis::Register W1"};
        // The "&& l.appstore" in the loop condition leaves the generic launcher with no class
        // lines. For the app store, the four classes are registered once for each of the two
        // windows, after both windows exist and after W1's registration; W2 is never registered.
        for (int window = 0; window < 2 && l.appstore; ++window)
            for (const char* cls : {"RegisterExtensionClass com.TESK2.ContentsManager 7",
                     "RegisterExtensionClass com.TESK2.ExitManager 11",
                     "RegisterExtensionClass com.TESK2.DownloadManager 7",
                     "RegisterExtensionClass com.TESK2.UtilManager 11"})
                expected.push_back(cls);
        EXPECT_THAT(run.Between("IStagecraft::CreateStageWindows argc=5", "IStagecraft::RunStageWindows"),
            ElementsAreArray(expected))
            << Describe(run);
        EXPECT_TRUE(run.Called("IStagecraft::RunStageWindows windows=2"));
        EXPECT_TRUE(run.Called("IStagecraft::DestroyStageWindows windows=2"));
        // One dims line per window, at the default 1280x720 because no stage size is set.
        EXPECT_EQ(run.err, DimsLine(l, 1280, 720) + DimsLine(l, 1280, 720));
        EXPECT_EQ(run.out, "SDK Version = 1\n" + FirstPlaneUpdateLine(l) + ExitCodeLine(l, 2));
    }
}

// ---- Scheduling ----

TEST_F(LauncherTest, SchedulingIsSetToNormalOnlyWithTwoOptionsAndAFirstOtherThanBgOrMulti)
{
    struct Case {
        Launcher launcher;
        std::vector<std::string> args;
        bool normal;
    };
    // The launcher switches to SCHED_OTHER only with two or more arguments whose first is neither
    // --bg nor -multi. A single argument leaves the inherited policy alone.
    const Case cases[] = {
        {kAppstore, {"store.swf", "--appstore"}, true},
        {kGeneric, {"-sdk", "1", "store.swf"}, true},
        {kAppstore, {"--bg", "store.swf"}, false},
        {kGeneric, {"--bg", "store.swf"}, false},
        {kAppstore, {"-multi", "store.swf"}, false},
        {kGeneric, {"-multi", "-app_id", "store.swf"}, false},
        {kAppstore, {"store.swf"}, false},  // one option: left alone
        {kGeneric, {"store.swf"}, false},
    };
    for (const Case& c : cases) {
        Options options;
        // The child starts under SCHED_BATCH, so the policy logged by InitializeKernel shows
        // whether the launcher changed it. kPolicyRefused means the child could not take that
        // policy, and the case is skipped.
        options.policy = SCHED_BATCH;  // a policy an unprivileged process may take and leave again
        Outcome run = Launch(c.launcher, c.args, options);
        if (run.status == kPolicyRefused)
            GTEST_SKIP() << "this system refuses SCHED_BATCH";
        // argc is the argument count plus one for the program name. For example, {"-sdk", "1",
        // "store.swf"} gives argc=4.
        std::string expected = "IAEModule_IAEKernel_InitializeKernel argc=" + std::to_string(c.args.size() + 1) +
            " policy=" + std::to_string(c.normal ? SCHED_OTHER : SCHED_BATCH) + " priority=0";
        EXPECT_TRUE(run.Called(expected)) << c.launcher.name << " expected " << expected << "\n" << Describe(run);
    }
}

// ---- Dynamic symbols and needed libraries ----

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops each newline and yields no empty entry for a final trailing newline.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "name" of each defined dynamic symbol, demangled.
std::vector<std::string> ExportedSymbols(const Launcher& l)
{
    std::vector<std::string> names;
    // nm -D --defined-only -C prints "address type name" for each symbol. Skipping the first
    // space, the type letter and the next space leaves the demangled name. For example, in
    // "0001a2b0 T g_pNotifier" the space is at 8, so the name starts at 11.
    for (const std::string& line : Lines(testkit::CommandOutput(std::string("nm -D --defined-only -C ") + l.path))) {
        size_t type = line.find(' ');
        // Lines too short to hold a name after the type letter are skipped rather than yielding an
        // empty or out-of-range substring.
        if (type != std::string::npos && line.size() > type + 3)
            names.push_back(line.substr(type + 3));
    }
    return names;
}

TEST_F(LauncherTest, ExportsWhatTheLibrariesInTheProcessUse)
{
    // The size type as the demangler spells it: unsigned int on 32-bit builds (the device's).
    const std::string size = sizeof(std::size_t) == 4 ? "unsigned int" : "unsigned long";
    // Symbols both launchers must define for the libraries loaded into the process: the kernel
    // accessor, the allocator overloads with their extra arguments, the three callbacks passed to
    // HOA_APP_RegisterToMgrEx, and the shared globals.
    const std::vector<std::string> common = {
        "IAEKernel::GetKernel()",
        "operator new(" + size + ", AEMem_Selector, char const*, int)",
        "operator new[](" + size + ", AEMem_Selector, char const*, int)",
        "operator delete(void*, AEMem_Selector, char const*, int)",
        "operator delete[](void*, AEMem_Selector, char const*, int)",
        "MsgHandlerCallback(MSG_TYPE, unsigned int, unsigned char*, unsigned short)",
        "KeyEventCallback(unsigned int, ADDON_KEY_COND_T)",
        "MouseEventCallback(int, int, unsigned int, ADDON_KEY_COND_T)",
        "g_pNotifier",
        "gPlaneWidth",
        "gPlaneHeight",
        "g_StoreLastKey",
        "g_pTovanEvent",
        "g_pTovanAPPEvent",
        "g_pTovanTVAppsEvent",
        "g_pTovanAppInstallEvent",
        "g_pTovanTESKServerEvent",
        "g_pTovanMureloEvent",
    };
    // App-store-only exports: the user-event dispatcher thread and three methods for each of the
    // four extension classes, 13 names in all. The generic launcher must export none of them.
    std::vector<std::string> appstoreOnly = {"Notifier::UserEventDispatcherThread(void*)"};
    for (const char* cls : {"CPManagerClass", "ExitManagerClass", "DLManagerClass", "UtilManagerClass"}) {
        std::string prefix = std::string("TESK2::SKYVANEUI::") + cls + "::";
        appstoreOnly.push_back(prefix + "GetClassName()");
        appstoreOnly.push_back(prefix + "GetMethods(AEArray<ae::stagecraft::ASExtensionClass::Method>&)");
        appstoreOnly.push_back(prefix + "FiresEvents()");
    }
    std::vector<std::string> appstore = ExportedSymbols(kAppstore), generic = ExportedSymbols(kGeneric);
    EXPECT_THAT(appstore, IsSupersetOf(common));
    EXPECT_THAT(appstore, IsSupersetOf(appstoreOnly));
    EXPECT_THAT(generic, IsSupersetOf(common));
    for (const std::string& name : appstoreOnly)
        EXPECT_THAT(generic, Not(::testing::Contains(name)));
}

// Returns the NEEDED entries and appends each RUNPATH or RPATH value, followed by a colon, to
// *runPath, which must not be null. The regex takes the tag in group 1 and the bracketed value of
// a readelf -d line in group 2.
std::vector<std::string> Needed(const Launcher& l, std::string* runPath)
{
    std::vector<std::string> needed;
    std::regex entry(R"(\((NEEDED|RUNPATH|RPATH)\).*\[(.*)\])");
    for (const std::string& line : Lines(testkit::CommandOutput(std::string("readelf -d ") + l.path))) {
        std::smatch m;
        if (!std::regex_search(line, m, entry))
            continue;
        if (m[1] == "NEEDED")
            needed.push_back(m[2]);
        else
            *runPath += m[2].str() + ":";
    }
    return needed;
}

TEST_F(LauncherTest, NamesTheNeededLibrariesAndNoRunPathToTheRuntime)
{
    // Prefixes rather than full names, because several of these libraries carry version suffixes.
    // rfind(prefix, 0) == 0 is a starts-with test.
    const std::vector<std::string> common = {"libdirectfb-", "libdirect-", "libfusion-", "libhesto.so.1",
        "libtesksearch.so", "libkx_extension.so", "libcrypto.so.", "libssl.so.", "libcurl.so.4", "libcares.so.2",
        "libz.so.1", "libquarn.so", "libm.so.", "libc.so."};
    const std::vector<std::string> appstoreOnly = {"libSkyvaneEDK.so", "libozg_agent.so", "libexpat.so.1"};
    auto has = [](const std::vector<std::string>& needed, const std::string& prefix) {
        return std::any_of(needed.begin(), needed.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
    };
    for (const Launcher& l : kBoth) {
        std::string runPath;
        std::vector<std::string> needed = Needed(l, &runPath);
        for (const std::string& lib : common)
            EXPECT_TRUE(has(needed, lib)) << l.name << " lacks " << lib;
        for (const std::string& lib : appstoreOnly)
            EXPECT_EQ(has(needed, lib), l.appstore) << l.name << " " << lib;
        // With no run path to the runtime directory, the runtime is found only through the library
        // path each test passes. This lets the no-runtime cases, which point at dir_, fail to load
        // it.
        EXPECT_THAT(runPath, Not(HasSubstr(std::string(kRuntimeDir) + ":"))) << l.name;
    }
}

}  // namespace
