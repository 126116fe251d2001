// The launchers' plane notifier in the running program: what the output-plane updates switch on
// the device, and the app-store user events that wait for the first drawing and the dispatcher's
// pause (a pause the test ends through the call log, in the test build of appstore_launcher).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "launcher_run.h"

namespace {

using namespace launchertest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

const char kUserEvent[] = "StageWindow::DispatchEvent TovanTVAppsEvent ";

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class NotifierRunTest : public LauncherTest {};

TEST_F(NotifierRunTest, OutputPlaneUpdatesSwitchToTheDisplayAndTurnTheLoadingIconOff)
{
    struct Case {
        Launcher launcher;
        const char* planeEvents;
        std::vector<std::string> calls;  // during the run
    };
    const std::vector<std::string> both = {"HOA_CTRL_SwitchToOSD 0 0", "HOA_CTRL_SendMessage 164 0"};
    const Case cases[] = {
        {kAppstore, "12,12,12,12,12", both},                           // the icon goes off on the fourth update, once
        {kAppstore, "0,1,12,13,12,12", {"HOA_CTRL_SwitchToOSD 0 0"}},  // three updates
        {kAppstore, "1,12,0,12,12,5,12", both},
        {kAppstore, "0,1", {}},
        {kGeneric, "12,12,12,12", both},  // the icon goes off on the first update
        {kGeneric, "1,12", both},
        {kGeneric, "0,1", {}},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = {{"RTSTANDIN_PLANE_EVENTS", c.planeEvents}};
        Outcome run = Launch(c.launcher, {"store.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        EXPECT_THAT(run.Between("IStagecraft::RunStageWindows windows=1", "IStagecraft::RunStageWindows returns"),
            ElementsAreArray(c.calls))
            << c.launcher.name << " " << c.planeEvents << "\n"
            << Describe(run);
        size_t updated = c.calls.empty() ? 0 : 1;
        EXPECT_EQ(Count(run.out, FirstPlaneUpdateLine(c.launcher)), updated) << Describe(run);
        if (c.launcher.appstore) {
            EXPECT_EQ(
                Count(run.out, "\n HOA_CTRL_SendMessage : HOA_CTRL_MSG_HOST_LOADINGICON_OFF \n"), c.calls.size() / 2)
                << Describe(run);
        }
    }
}

TEST_F(NotifierRunTest, UserEventsWaitForThePauseAfterTheFirstUpdateAndArriveInOrder)
{
    Options options;
    options.env = {{"RTSTANDIN_PLANE_AFTER", "note queued"}};
    options.dispatcherPauseUntil = "note pause over";
    options.inputOnceRunning = false;  // the first events come before the first update
    options.input = {
        "msg 6 256 runDownloadableApp 12ab34cd extra",
        "msg 6 256 RUNDOWNLOADABLEAPP abc def",
        "msg 6 256   rundownloadableapp x9 y",
        "msg 6 256 openApp 12ab",
        "note queued",
        "wait UserEventPause 3",
        "msg 6 256 runDownloadableApp 7 later",  // after the update, during the pause: queued too
        "note pause over",
        "wait StageWindow::DispatchEvent TovanTVAppsEvent runDownloadableApp 7",
        "msg 6 256 direct",
    };
    Outcome run = Launch(kAppstore, {"store.swf"}, options);
    EXPECT_EQ(run.status, 0) << Describe(run);
    const std::vector<std::string> delivered = {"runDownloadableApp 12ab34", "RUNDOWNLOADABLEAPP abc def",
        "  rundownloadableapp x9", "openApp 12ab", "runDownloadableApp 7", "direct"};
    std::vector<std::string> expected;
    for (const std::string& event : delivered)
        expected.push_back(kUserEvent + event);
    EXPECT_THAT(run.Starting(kUserEvent), ElementsAreArray(expected)) << Describe(run);
    EXPECT_THAT(run.Starting("UserEventPause"), ElementsAre("UserEventPause 3")) << Describe(run);
    EXPECT_LT(run.Find("note pause over"), run.Find(kUserEvent)) << Describe(run);
    EXPECT_LT(run.Find("UserEventPause 3"), run.Find("note pause over")) << Describe(run);
    EXPECT_EQ(run.Find("IStagecraft::DispatchEvent TovanTVAppsEvent"), run.calls.size()) << Describe(run);

    EXPECT_THAT(run.out,
        HasSubstr("[Appstore_launcher]   Addon_Appstore_Execute [runDownloadableApp 12ab34cd extra,33] "
                  "Events Dispatched ****\nresult=(runDownloadableApp 12ab34)\n"));
    EXPECT_THAT(run.out, HasSubstr("[Appstore_launcher] ***2 [runDownloadableApp 12ab34 25]\n\n"));
    EXPECT_EQ(Count(run.out, "[Appstore_launcher] ***2 ["), 5u) << run.out;
    EXPECT_THAT(run.out, HasSubstr("[Appstore_launcher] ***1  direct 6]\n\n"));
    EXPECT_THAT(run.out, HasSubstr("event : runDownloadableApp 12ab34\nevent : RUNDOWNLOADABLEAPP abc def\n"));
}

TEST_F(NotifierRunTest, UserEventsAfterTheWindowsAreGoneAreDropped)
{
    struct Case {
        const char* what;
        const char* pauseUntil;
        std::vector<std::string> beforeTheEnd;  // input up to the end of the run
        std::vector<std::string> delivered;
    };
    const Case cases[] = {
        {"delivered before the end", "note queued",
            {"msg 6 256 early", "note queued", "wait StageWindow::DispatchEvent TovanTVAppsEvent early"}, {"early"}},
        {"queued when the windows close", "note go", {"msg 6 256 early", "note queued", "wait UserEventPause 3"}, {}},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = {{"RTSTANDIN_PLANE_AFTER", "note queued"}, {"RTSTANDIN_RUN_UNTIL", "note ran"},
            {"HESTO_HOLD", "HOA_APP_DeregisterFromMgr=note late done"}};
        options.dispatcherPauseUntil = c.pauseUntil;
        options.inputOnceRunning = false;
        options.input = c.beforeTheEnd;
        // The run ends and the windows are destroyed; then the pause ends and a late event comes,
        // while the process ends (it waits in its deregistration, held until the event is done).
        for (const char* line : {"note ran", "wait IStagecraft::DestroyStageWindows", "note go",
                 "wait HOA_APP_DeregisterFromMgr", "msg 6 256 late", "note late done"})
            options.input.push_back(line);
        Outcome run = Launch(kAppstore, {"store.swf"}, options);
        EXPECT_EQ(run.status, 0) << c.what << "\n" << Describe(run);
        std::vector<std::string> expected;
        for (const std::string& event : c.delivered)
            expected.push_back(kUserEvent + event);
        EXPECT_THAT(run.Starting(kUserEvent), ElementsAreArray(expected)) << c.what << "\n" << Describe(run);
        // The late event did nothing: the process was ending.
        std::vector<Fired> fires = run.Fires();
        ASSERT_FALSE(fires.empty()) << c.what << "\n" << Describe(run);
        EXPECT_EQ(fires.back().input, "msg 6 256 size=4") << c.what;
        EXPECT_THAT(fires.back().calls, ElementsAre()) << c.what << "\n" << Describe(run);
        EXPECT_EQ(fires.back().result, 0) << c.what;
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("late"))) << c.what;
        EXPECT_EQ(run.Find("wait timed out"), run.calls.size()) << c.what << "\n" << Describe(run);
    }
}

}  // namespace
