// Add-on manager messages reach the launchers through the add-on host stand-in's callback thread
// while the movie runs: device events for the movie, readiness reports, the ends of the process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_run.h"

namespace {

using namespace launchertest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using Calls = std::vector<std::string>;

// Tests that add-on manager messages, key input and pointer input reach each launcher in kBoth and
// produce the expected calls and callback results. Launch starts a launcher with its arguments and
// Options, which hold the environment, the input lines and the library path. Fires splits the
// run's call log into one Fired per callback, with its calls and the value it returned. Most tests
// build row tables of a submessage or payload with each launcher's expected calls, then turn them
// into input lines and expectation columns in the same order, so a row's position ties its input
// to its expectation. kRelease is the button-up call that many messages finish with.
const char kRelease[] = "IStagecraft::DispatchMouseButtonUp 0 0 0 false";

// The console lines from prefix on (a line may follow a text printed without a line end).
std::vector<std::string> ConsoleLines(const std::string& out, const std::string& prefix)
{
    std::vector<std::string> lines;
    std::istringstream in(out);
    // A line that holds the prefix is cut to begin at the prefix's first occurrence, so text
    // printed before it on the same line drops out. Lines without the prefix are skipped, and
    // empty output gives an empty list.
    for (std::string line; std::getline(in, line);)
        if (line.find(prefix) != std::string::npos)
            lines.push_back(line.substr(line.find(prefix)));
    return lines;
}

// Every message returns 0.
std::vector<Expected> Returning0(const std::vector<Calls>& calls)
{
    std::vector<Expected> expected;
    // This gives one Expected per input line, in input order, each pairing that line's calls with
    // result 0. An empty Calls entry still counts: it expects a callback that made no call.
    for (const Calls& c : calls)
        expected.push_back({c, 0});
    return expected;
}

// Adds to LauncherTest a helper that runs one input list through each launcher and checks the
// result against two columns of expectations.
class MessagesTest : public LauncherTest {
protected:
    // Fires the input into each launcher and expects, per line, the calls of that launcher's
    // column; returns the runs in the order of kBoth.
    std::vector<Outcome> ExpectByLauncher(
        const Options& options, const std::vector<Calls>& appstore, const std::vector<Calls>& generic)
    {
        std::vector<Outcome> runs;
        for (const Launcher& l : kBoth) {
            // Each launcher gets the same options, and its only argument is the movie.
            runs.push_back(Launch(l, {"store.swf"}, options));
            EXPECT_EQ(runs.back().status, 0) << Describe(runs.back());
            // The appstore flag picks the column. Both columns need one entry per input line, in
            // input order, or the lines and expectations fall out of step.
            ExpectFires(runs.back(), Returning0(l.appstore ? appstore : generic));
        }
        // Returned so that callers can also check the console output of each run, as the host
        // events test does.
        return runs;
    }
};

// ---- Host events ----

TEST_F(MessagesTest, HostEventsBecomeEventsOfTheirClassInEachLauncher)
{
    // One submessage of message 5 with the calls that each launcher's callback is expected to
    // make.
    struct Row {
        unsigned int submessage;
        Calls appstore;
        Calls generic;
    };
    // both puts the same calls in both columns. event and appEvent wrap a single event of class
    // TovanEvent or TovanAPPEvent. genericOnly leaves the app-store column empty.
    auto both = [](unsigned int sub, Calls calls) { return Row{sub, calls, calls}; };
    auto event = [&](unsigned int sub, const char* value) { return both(sub, {Event("TovanEvent", value)}); };
    auto appEvent = [&](unsigned int sub, const char* value) { return both(sub, {Event("TovanAPPEvent", value)}); };
    auto genericOnly = [](unsigned int sub, const char* value) { return Row{sub, {}, {Event("TovanEvent", value)}}; };
    // A row with empty Calls expects a callback that makes no call. Submessage 6 dispatches a font
    // change before its event. Submessages 13 and 14 make no call here because no focus message
    // was sent; the popup test covers them with focus.
    const Row rows[] = {
        event(1, "EVT_USB_CONNECTED"),
        event(2, "EVT_USB_DISCONNECTED"),
        event(3, "EVT_POWEROFF"),
        event(4, "EVT_POWERON"),
        both(5, {}),
        both(6, {"IStagecraft::DispatchFontChangeEvent", Event("TovanEvent", "EVT_LANGUAGE_CHANGED")}),
        event(7, "EVT_COUNTRY_CHANGED"),
        event(8, "EVT_SCREENSAVER_CHANGED"),
        event(9, "EVT_BSI_ON"),
        event(10, "EVT_BSI_OFF"),
        event(11, "EVT_CLOSE_ALL_WINDOW"),  // no "-multi": the process goes on
        event(12, "EVT_CORDA"),
        both(13, {}),  // not focused
        both(14, {}),
        appEvent(15, "EVT_MOTIONREMOCON_ON"),
        appEvent(16, "EVT_MOTIONREMOCON_OFF"),
        both(17, {}),
        event(0xF000, "EVT_TUNER_INITIALIZED"),
        event(0xF001, "EVT_TUNER_TUNED"),
        event(0xF002, "EVT_TUNER_UNLOCKED"),
        event(0xF003, "EVT_TUNER_LOCKED"),
        event(0xF004, "EVT_TUNER_TSLIST_CHANGED"),
        both(0xF005, {}),
        event(0xF010, "EVT_IPTV_NEWFIRMWARE"),
        event(0xF011, "EVT_NETWORK_CONNECTED"),
        event(0xF012, "EVT_NETWORK_DISCONNECTED"),
        both(0xF013, {}),
        both(0xF015, {}),
        appEvent(0xF016, "EVT_BLUETOOTH_CONNECTED"),
        appEvent(0xF017, "EVT_BLUETOOTH_DISCONNECTED"),
        event(0xF01B, "EVT_TESK_DNLD_DONE"),
        event(0xF01C, "EVT_TESK_PATH_UPDATE"),
        both(0xF01D, {"IStagecraft::DispatchForceScreenUpdate"}),
        event(0xF01F, "EVT_USB_FORMAT_COMPLETED"),
        genericOnly(0xF020, "EVT_FLASH_FORMAT_COMPLETED"),
        both(0xF021, {}),
        event(0xF022, "EVT_TESKIF_UPDATE_OPT"),
        genericOnly(0xF023, "EVT_COUNTRY_OTHERS_AUTO"),
        genericOnly(0xF024, "EVT_TESK_DNLD_ERR"),
    };
    Options options;
    std::vector<Calls> appstore, generic;
    for (const Row& row : rows) {
        // Submessages are written in decimal, so 0xF000 becomes the line "msg 5 61440".
        options.input.push_back("msg 5 " + std::to_string(row.submessage));
        appstore.push_back(row.appstore);
        generic.push_back(row.generic);
    }
    for (const Outcome& run : ExpectByLauncher(options, appstore, generic)) {
        // These two lines are searched for anywhere in the output and are not tied to any one
        // message.
        EXPECT_THAT(run.out, HasSubstr("[Stagecraft:Main] OK!! res_init succeeded!!\n"));
        EXPECT_THAT(run.out, HasSubstr("[Stagecraft:Main] Don't care HOST_EVT_NETWORK_INET_DISABLED ERROR!!\n"));
    }
}

TEST_F(MessagesTest, PopupEventsNeedTheFocusAndSetTheFlagThatHoldsThePointer)
{
    // Each line is paired by index with an entry of the expected list below, so the two lists must
    // stay the same length and in the same order.
    const std::vector<std::string> input = {
        "msg 5 13",                 // not focused: nothing
        "pointer 5 6 0 0",          // pressed
        "msg 1 0",                  // focus in
        "msg 5 13",                 // popup on
        "pointer 5 6 0 0",          // only lifts the button
        "msg 5 14",                 // popup off
        "pointer 5 6 0 0",          // pressed again
        "msg 5 13",                 // popup on
        "msg 3 0 EXITCODE_RETURN",  // an execute message takes the popup down
        "pointer 5 6 0 0",          // pressed
        "msg 2 0",                  // focus out
        "msg 5 13",                 // nothing
        "pointer 5 6 0 0",          // pressed
    };
    for (const Launcher& l : kBoth) {
        const std::string press = "IStagecraft::DispatchMouseButtonDown 0 5 6 true";
        // The last argument of the button-up call depends on the launcher: "true" for the
        // app-store launcher and "false" for the generic one.
        const std::string lift =
            std::string("IStagecraft::DispatchMouseButtonUp 0 0 0 ") + (l.appstore ? "true" : "false");
        // A pointer press returns 1. While the popup is on, pointer input only lifts the button
        // and returns 0. An EXITCODE_RETURN execute message sends its event and kRelease, and the
        // next press works again. After focus out, submessage 13 makes no call.
        const std::vector<std::pair<Calls, int>> expected = {
            {{}, 0},
            {{press}, 1},
            {{}, 0},
            {{Event("TovanAPPEvent", "EVT_POPUP_ON")}, 0},
            {{lift}, 0},
            {{Event("TovanAPPEvent", "EVT_POPUP_OFF")}, 0},
            {{press}, 1},
            {{Event("TovanAPPEvent", "EVT_POPUP_ON")}, 0},
            {{Event("TovanEvent", "EVT_APP_STATE_RETURN"), kRelease}, 0},
            {{press}, 1},
            {{}, 0},
            {{}, 0},
            {{press}, 1},
        };
        Options options;
        options.input = input;
        Outcome run = Launch(l, {"store.swf"}, options);
        std::vector<Fired> fires = run.Fires();
        // Checking the size first keeps the index loop inside fires, expected and input, which
        // must all have 13 entries.
        ASSERT_EQ(fires.size(), expected.size()) << Describe(run);
        for (size_t i = 0; i < fires.size(); ++i) {
            // The failure message names the launcher and the input line, so a mismatch can be
            // traced back to its row.
            EXPECT_THAT(fires[i].calls, ElementsAreArray(expected[i].first)) << l.name << " " << input[i];
            EXPECT_EQ(fires[i].result, expected[i].second) << l.name << " " << input[i];
        }
    }
}

// ---- Service events ----

TEST_F(MessagesTest, ServiceEventsByLauncher)
{
    // One submessage of message 6 with each launcher's expected calls.
    struct Row {
        unsigned int submessage;
        Calls appstore;
        Calls generic;
    };
    // The event's value is the payload text sent after the submessage. For example, row 48 becomes
    // the line "msg 6 48 data 48" and expects Event("TovanEvent", "data 48").
    auto payload = [](unsigned int sub, const char* eventClass) {
        Calls calls = {Event(eventClass, "data " + std::to_string(sub))};
        return Row{sub, calls, calls};
    };
    // Submessage 261 enters the full browser on the app-store launcher but exits it on the generic
    // one. The app-start, app-end and 41xxx rows fire only on the app-store launcher. Submessages
    // 2 and 259 make no call on either.
    const Row rows[] = {
        payload(0, "TovanTESKServerEvent"),
        payload(1, "TovanTESKServerEvent"),
        payload(257, "TovanTESKServerEvent"),
        payload(48, "TovanEvent"),
        payload(49, "TovanEvent"),
        payload(64, "TovanEvent"),
        // The app-store launcher holds user events back until a window has been on screen for a while.
        {256, {}, {Event("TovanTVAppsEvent", "data 256"), kRelease}},
        payload(258, "TovanMureloEvent"),
        {260, {Event("TovanEvent", "ENTER_FULL_BROWSER")}, {Event("TovanEvent", "ENTER_FULL_BROWSER")}},
        {261, {Event("TovanEvent", "ENTER_FULL_BROWSER")}, {Event("TovanEvent", "EXIT_FULL_BROWSER")}},
        {265, {Event("TovanEvent", "EVT_START_APP")}, {}},
        {266, {Event("TovanEvent", "EVT_END_APP")}, {}},
        {41223, {Event("TovanEvent", "data 41223")}, {}},
        {41224, {Event("TovanEvent", "data 41224")}, {}},
        {41730, {Event("TovanEvent", "data 41730")}, {}},
        {2, {}, {}},
        {259, {}, {}},
    };
    Options options;
    std::vector<Calls> appstore, generic;
    for (const Row& row : rows) {
        // Every line carries the payload "data <sub>", even for rows whose expected calls ignore
        // it.
        options.input.push_back("msg 6 " + std::to_string(row.submessage) + " data " + std::to_string(row.submessage));
        appstore.push_back(row.appstore);
        generic.push_back(row.generic);
    }
    ExpectByLauncher(options, appstore, generic);
}

// ---- Execute ----

TEST_F(MessagesTest, ExecuteTakesTheFirstRuleThatFitsThePayload)
{
    namespace fs = std::filesystem;
    // The manual page is never written to disk. Only the movie, notes and long movie files are
    // created below, and the manual path reaches the launcher through FLASH_EMANUAL_PATH.
    std::string manual = (dir_ / "manual" / "index.html").string();
    std::string movie = (dir_ / "movie.swf").string();
    std::string notes = (dir_ / "notes.txt").string();
    fs::path deep = dir_;
    // Five nested directory names of 250 characters each, 'a' through 'e', make the path more than
    // 5 × 251 = 1255 characters longer than dir_.
    for (char c : std::string("abcde"))
        deep /= std::string(250, c);
    fs::create_directories(deep);
    std::string longMovie = (deep / "long.swf").string();
    for (const std::string& file : {movie, notes, longMovie})
        std::ofstream(file) << "x";
    // The long-movie row expects its event value cut to the first 1023 characters. That only tests
    // the cut if the path is longer than that.
    ASSERT_GT(longMovie.size(), 1023u);

    const std::string ready = "HOA_APP_SetReady";
    // Two forms of the readiness console line: without parentheses for the plain readiness report,
    // and with "()" after an OPEN_SKYVANE_ID event.
    const char okPlain[] = "OK!! HOA_APP_SetReady";
    const char ok[] = "OK!! HOA_APP_SetReady()";
    struct Row {
        std::string payload;
        Calls calls;
        const char* readyLine;  // the console's readiness line, if any
    };
    // Rows are tried in order. "Skyvanes" and "OPEN_SKYVANE_I" do not fit the Skyvane and
    // OPEN_SKYVANE_ID rules. A missing .swf file, a file that is not a movie, the bare "swf" and
    // an empty payload all fall through to the plain readiness report.
    const Row rows[] = {
        {manual, {"IStagecraft::DispatchKeyDown 0x45 false", "IStagecraft::SetKeyBoardMode 8", kRelease}, nullptr},
        {"game_race.swf", {Event("TovanEvent", "game_race.swf"), kRelease}, nullptr},  // no file needed
        {"Skyvane", {Event("TovanEvent", "Skyvane"), kRelease}, nullptr},
        {"Skyvanes", {ready, kRelease}, okPlain},
        {"OPEN_SKYVANE_ID=42", {Event("TovanEvent", "OPEN_SKYVANE_ID=42"), ready, kRelease}, ok},
        {"OPEN_SKYVANE_I", {ready, kRelease}, okPlain},
        {"EXITCODE_RETURN", {Event("TovanEvent", "EVT_APP_STATE_RETURN"), kRelease}, nullptr},
        {movie, {Event("TovanEvent", "OpenSWF>>" + movie), ready, kRelease}, nullptr},
        {longMovie, {Event("TovanEvent", ("OpenSWF>>" + longMovie).substr(0, 1023)), ready, kRelease}, nullptr},
        {(dir_ / "absent.swf").string(), {ready, kRelease}, okPlain},
        {notes, {ready, kRelease}, okPlain},
        {"swf", {ready, kRelease}, okPlain},
        {"", {ready, kRelease}, okPlain},
    };
    Options options;
    options.env = {{"FLASH_EMANUAL_PATH", manual}};
    std::vector<Calls> expected;
    std::vector<std::string> readyLines;
    for (const Row& row : rows) {
        // An empty payload leaves the line "msg 3 0 " with a trailing space.
        options.input.push_back("msg 3 0 " + row.payload);
        expected.push_back(row.calls);
        // The movie rows call HOA_APP_SetReady but print no OK line, so only rows with a readyLine
        // add to the expected console lines.
        if (row.readyLine != nullptr)
            readyLines.push_back(row.readyLine);
    }
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        ExpectFires(run, Returning0(expected));
        // The console check covers count and order: exactly these OK lines appear, and no Error
        // line appears in this run.
        EXPECT_THAT(ConsoleLines(run.out, "OK!!"), ElementsAreArray(readyLines));
        EXPECT_THAT(ConsoleLines(run.out, "Error!!"), ElementsAre());
    }
}

TEST_F(MessagesTest, FailedReadinessReportsAreLoggedAndAnUnsetManualPathFitsNoPayload)
{
    Options options;
    // HOA_APP_SetReady is made to return -1, so every readiness report in this test logs an Error
    // line instead of an OK line.
    options.env = {{"HESTO_RESULT", "HOA_APP_SetReady=-1"}};
    // FLASH_EMANUAL_PATH is not set here, so the empty payload of "msg 3 0" takes the plain
    // readiness rule rather than the manual rule. "OPEN_SKYVANE_ID" without "=" still sends its
    // event before the readiness report.
    options.input = {"msg 3 0", "msg 3 0 OPEN_SKYVANE_ID", "msg 3 0 other"};
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        ExpectFires(run,
            Returning0(
                {{"HOA_APP_SetReady", kRelease}, {Event("TovanEvent", "OPEN_SKYVANE_ID"), "HOA_APP_SetReady", kRelease},
                    {"HOA_APP_SetReady", kRelease}}));
        EXPECT_THAT(ConsoleLines(run.out, "Error!!"),
            ElementsAre("Error!! HOA_APP_SetReady()", "Error!! HOA_APP_SetReady()", "Error!! HOA_APP_SetReady()"));
        EXPECT_THAT(ConsoleLines(run.out, "OK!!"), ElementsAre());
    }
}

// ---- Other applications, installations, exit codes ----

TEST_F(MessagesTest, OtherApplicationStatesAreReadFromTheirBinaryPayload)
{
    Options options;
    // The value 77 shows up as ExecutePID=77 in the app-store launcher's log line.
    options.env = {{"RTSTANDIN_EXECUTE_PID", "77"}};
    // msgx payloads are given as hex bytes. The process 0x1234 that the first comment names is
    // logged as PID:4660.
    options.input = {
        "msgx 7 0 34120000 00000000",  // process 0x1234, state 0
        "msgx 7 0 34120000 02000000",  // state 2
        "msgx 7 0 34120000 01000000",  // state 1: nothing
        "msgx 7 0 34120000 000000",    // too short for the state: ignored
        "msgx 7 0",
    };
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        ExpectFires(run,
            Returning0(
                {{Event("TovanEvent", "EVT_APP_STATE_NONE")}, {Event("TovanEvent", "EVT_APP_STATE_RUN")}, {}, {}, {}}));
        std::vector<std::string> logged;
        // Only the app-store launcher logs, and it logs exactly the three payloads long enough to
        // hold a state, including state 1 that fires nothing. The short and empty payloads are not
        // logged.
        if (l.appstore)
            for (int state : {0, 2, 1})
                logged.push_back("[Appstore_Launcher] Other App Status Changed : PID:4660, STATE:" +
                    std::to_string(state) + " ExecutePID=77");
        EXPECT_THAT(ConsoleLines(run.out, "[Appstore_Launcher] Other"), ElementsAreArray(logged)) << l.name;
    }
}

// Writes the four bytes of the value lowest first, two hex digits each, for a msgx payload.
// Through uint32_t, -1 becomes "ffffffff" and 5 becomes "05000000". The 16-byte buffer holds the
// eight digits and the NUL.
std::string LittleEndianHex(int32_t value)
{
    char text[16];
    auto v = static_cast<uint32_t>(value);
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24);
    return text;
}

TEST_F(MessagesTest, ExitCodesOfOtherApplicationsBecomeTheirEvents)
{
    // One exit code with the event each launcher sends for it; a null event means the callback
    // makes no call.
    struct Row {
        int32_t code;
        const char* appstore;  // null: nothing
        const char* generic;
    };
    // Codes -2 and 14 fire nothing on either launcher. Codes 12 and 13 fire only on the generic
    // launcher.
    const Row rows[] = {
        {-2, nullptr, nullptr},
        {-1, "EXITCODE_BAD_CRASH", "EXITCODE_BAD_CRASH"},
        {0, "EXITCODE_NORMAL", "EXITCODE_NORMAL"},
        {1, "EXITCODE_BACK_TO_BROWSER", "EXITCODE_BACK_TO_BROWSER"},
        {2, "EXITCODE_NEED_NETCONFIG", "EXITCODE_NEED_NETCONFIG"},
        {3, "EXITCODE_NEED_SW_UPDATE", "EXITCODE_NEED_SW_UPDATE"},
        {4, "EXITCODE_BACK_TO_GAMEMENU", "EXITCODE_BACK_TO_GAMEMENU"},
        {5, "EXITCODE_RETURN", "EXITCODE_RETURN"},
        {6, "EXITCODE_EXEC_OTHERAPP", "EXITCODE_EXEC_OTHERAPP"},
        {7, "EXITCODE_BACK_TO_DASHBOARD", "EXITCODE_BACK_TO_DASHBOARD"},
        {8, "EXITCODE_BACK_TO_MYAPP", "EXITCODE_BACK_TO_MYAPP"},
        {9, "EXITCODE_BACK_TO_SEARCHRESULT", "EXITCODE_BACK_TO_SEARCHRESULT"},
        {10, "EXITCODE_NEED_NETCONFIG_SKYVANE", "EXITCODE_NEED_NETCONFIG_SKYVANE"},
        {11, "EXITCODE_BACK_TO_NETWORKSETTING", "EXITCODE_BACK_TO_NETWORKSETTING"},
        {12, nullptr, "EXITCODE_HANDLE_HOST"},
        {13, nullptr, "EXITCODE_PLAYDISC"},
        {14, nullptr, nullptr},
    };
    Options options;
    for (const Row& row : rows)
        options.input.push_back("msgx 10 0 ffffffff " + LittleEndianHex(row.code));
    options.input.push_back("msgx 10 0 00000000 0000");  // too short for the code: ignored
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        std::vector<Calls> expected;
        std::vector<std::string> logged;
        for (const Row& row : rows) {
            const char* event = l.appstore ? row.appstore : row.generic;
            expected.push_back(event != nullptr ? Calls{Event("TovanEvent", event)} : Calls{});
            // Only the app-store launcher logs exit codes, and only those that map to an event.
            // The log tag contains two spaces before HOA_MSG_APP_EXITCODE.
            if (event != nullptr && l.appstore)
                logged.push_back(std::string("[Appstore_launcher]  HOA_MSG_APP_EXITCODE : ") + event);
        }
        // Expectation for the short payload added after the rows: no call.
        expected.push_back({});
        ExpectFires(run, Returning0(expected));
        EXPECT_THAT(ConsoleLines(run.out, "[Appstore_launcher]  HOA_MSG_APP_EXITCODE"), ElementsAreArray(logged));
    }
}

TEST_F(MessagesTest, EveryMessageIsLoggedWithItsPayloadCutAtItsFirstNul)
{
    Options options;
    // The payload is logged only up to its first NUL, while size counts every byte:
    // "pkg.installed" is logged with size=13, and the five-byte msgx payload is logged as "ab"
    // with size=5. Messages 11 and 0 fire nothing but are still logged.
    options.input = {"msg 9 4 pkg.installed", "msgx 9 7 6162006364", "msg 11 0 unknown", "msg 0 0"};
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        ExpectFires(run,
            Returning0(
                {{Event("TovanAppInstallEvent", "pkg.installed")}, {Event("TovanAppInstallEvent", "ab")}, {}, {}}));
        // The two launchers prefix the logged line differently.
        std::string tag = l.appstore ? "[Appstore_launcher]  " : "*** ";
        EXPECT_THAT(ConsoleLines(run.out, tag + "MsgHandlerCallback"),
            ElementsAre(tag + "MsgHandlerCallback : msg:9, submsg:4 pData=pkg.installed size=13",
                tag + "MsgHandlerCallback : msg:9, submsg:7 pData=ab size=5",
                tag + "MsgHandlerCallback : msg:11, submsg:0 pData=unknown size=7",
                tag + "MsgHandlerCallback : msg:0, submsg:0 pData= size=0"));
    }
}

// ---- The ends of the process ----

// What a run that a message ended at once left behind: the message's calls end the call log; the
// windows were not torn down, the runtime stayed loaded and no exit handler ran.
void ExpectEndedAtOnce(const Outcome& run, const Calls& lastCalls)
{
    EXPECT_EQ(run.status, 0) << Describe(run);
    std::vector<Fired> fires = run.Fires();
    ASSERT_FALSE(fires.empty()) << Describe(run);
    // The failure text says the callback returned. So -1000 is what is recorded for a callback
    // that ended with the process, and any other value means it returned.
    EXPECT_EQ(fires.back().result, -1000) << "the callback returned\n" << Describe(run);
    EXPECT_THAT(fires.back().calls, ElementsAreArray(lastCalls)) << Describe(run);
    // Find returns calls.size() for text that is not in the log, so each equality here asserts
    // that the step never happened.
    for (const char* absent : {"IStagecraft::DestroyStageWindows", "IAEModule_IAEKernel_UnloadModule",
             "HOA_APP_DeregisterFromUpCtrl", "exit handlers ran"})
        EXPECT_EQ(run.Find(absent), run.calls.size()) << absent << "\n" << Describe(run);
}

TEST_F(MessagesTest, TerminateDeregistersWithMinusOneAndEndsAtOnce)
{
    // Message 4 always deregisters with -1, whatever the deregistration returns. The loop checks
    // that a succeeding and a failing deregistration both end the process at once.
    for (const char* deregistration : {"0", "-1"}) {
        Options options;
        options.env = {{"HESTO_MARK_EXIT", "1"},
            {"HESTO_RESULT", std::string("HOA_APP_DeregisterFromMgr=") + deregistration}, {"RTSTANDIN_EXIT_CODE", "3"}};
        options.input = {"msg 4 0"};
        for (const Launcher& l : kBoth) {
            Outcome run = Launch(l, {"store.swf"}, options);
            ExpectEndedAtOnce(run, {"HOA_APP_DeregisterFromMgr -1"});
            // The logged exit code is 0, not the 3 set through RTSTANDIN_EXIT_CODE. The last
            // callback test below shows that the code is read only after the run returns. The line
            // must end the output.
            std::string logged = l.appstore ? "[Appstore_launcher]  HOA_MSG_TERMINATE  pIStagecraft->m_ExitCode = 0 \n"
                                            : "\n [KUVO6] pIStagecraft->m_ExitCode = 0 \n";
            if (std::string(deregistration) != "0")
                logged += "Error!! HOA_APP_DeregisterFromMgr()\n";
            EXPECT_THAT(run.out, ::testing::EndsWith(logged)) << Describe(run);
        }
    }
}

TEST_F(MessagesTest, StopLoadingAndCloseAllUnderMultiEndTheProcessAtOnceWithZero)
{
    struct Case {
        Launcher launcher;
        std::vector<std::string> args;
        std::string message;
        const char* logged;  // the exit-code line, when the process ends
        bool ends;
    };
    // In these cases, message 8 ends the process only when an argument follows the movie. Message
    // 5/11 ends it only with -multi first, and not for the app-store launcher that is also given
    // -edk_app.
    const Case cases[] = {
        {kAppstore, {"store.swf", "--appstore"}, "msg 8 0", "[Appstore_launcher]  7 pIStagecraft->m_ExitCode = 0 \n",
            true},
        {kGeneric, {"store.swf", "other"}, "msg 8 0", "", true},
        {kAppstore, {"store.swf"}, "msg 8 0", nullptr, false},  // two options are needed
        {kGeneric, {"--bg", "store.swf"}, "msg 8 0", nullptr, false},
        {kAppstore, {"-multi", "store.swf"}, "msg 5 11", "[Appstore_launcher]  9  pIStagecraft->m_ExitCode = 0 \n",
            true},
        {kGeneric, {"-multi", "store.swf"}, "msg 5 11", "", true},
        {kAppstore, {"-multi", "-edk_app", "store.swf"}, "msg 5 11", nullptr, false},
        {kGeneric, {"store.swf", "-multi"}, "msg 5 11", nullptr, false},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = {{"HESTO_MARK_EXIT", "1"}};
        options.input = {c.message};
        Outcome run = Launch(c.launcher, c.args, options);
        const std::string closeAll = Event("TovanEvent", "EVT_CLOSE_ALL_WINDOW");
        if (c.ends) {
            ExpectEndedAtOnce(run, {closeAll, "HOA_APP_DeregisterFromMgr 0"});
            // An empty logged text lets EndsWith pass for any output, so the generic cases check
            // no exit-code line.
            EXPECT_THAT(run.out, ::testing::EndsWith(c.logged)) << Describe(run);
            // The callback's exit-code line must not be followed directly by the launcher's
            // ExitCodeLine for 0.
            EXPECT_THAT(run.out, Not(HasSubstr("m_ExitCode = 0 \n" + ExitCodeLine(c.launcher, 0))));
        } else {
            EXPECT_EQ(run.status, 0) << Describe(run);
            std::vector<Fired> fires = run.Fires();
            ASSERT_EQ(fires.size(), 1u) << Describe(run);
            // When the process goes on, message 8 makes no call, while message 5/11 still sends
            // the close-all event. The run then ends normally, with exit handlers.
            EXPECT_THAT(fires[0].calls, c.message == "msg 8 0" ? Calls{} : Calls{closeAll}) << Describe(run);
            EXPECT_TRUE(run.Called("exit handlers ran")) << Describe(run);
        }
    }
}

TEST_F(MessagesTest, FocusLossOfTheGenericLauncherClosesAMovieWhoseScriptIsStuck)
{
    struct Case {
        Launcher launcher;
        const char* stuck;
        const char* resetResult;
        bool ends;
    };
    // Focus loss ends the process only for the generic launcher with a stuck script. A failing
    // HOA_TV_ResetAVBlock adds an Error line but still ends it.
    const Case cases[] = {
        {kGeneric, "1", "0", true},
        {kGeneric, "1", "-1", true},
        {kGeneric, "0", "0", false},
        {kAppstore, "1", "0", false},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = {{"HESTO_MARK_EXIT", "1"}, {"RTSTANDIN_SCRIPT_STRUCK", c.stuck},
            {"HESTO_RESULT", std::string("HOA_TV_ResetAVBlock=") + c.resetResult}};
        options.input = {"msg 2 0"};
        Outcome run = Launch(c.launcher, {"store.swf"}, options);
        if (c.ends) {
            ExpectEndedAtOnce(run,
                {Event("TovanEvent", "EVT_CLOSE_ALL_WINDOW"), "HOA_TV_ResetAVBlock", "HOA_APP_DeregisterFromMgr 0"});
            // The error line appears exactly when the reset result is not "0".
            EXPECT_EQ(run.out.find("Error!! HOA_TV_ResetAVBlock()\n") != std::string::npos,
                std::string(c.resetResult) != "0");
        } else {
            // One callback that made no call and returned 0.
            ExpectFires(run, {{{}, 0}});
            EXPECT_TRUE(run.Called("exit handlers ran")) << Describe(run);
        }
    }
}

// ---- One end of the process, whichever threads ask ----

// One thread begins the end of the process; a callback on a second callback thread comes while
// that end is under way.
struct EndingCase {
    // Used in the printed parameter and in the generated test name.
    const char* name;
    Launcher launcher;
    std::vector<std::string> args;
    std::string first;           // input on the first callback thread that begins the end
    std::string deregistration;  // the one deregistration
    bool exitHandlers;           // a normal exit (else an end at once)
    std::string late;            // input on the second callback thread
};

// gtest finds this overload by argument-dependent lookup and uses it to print an EndingCase in
// failure messages.
void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.launcher.name << ")";
}

// A LauncherTest run once for each EndingCase listed below.
class EndingTest : public LauncherTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(EndingTest, TheProcessEndsOnceAndALateCallbackDoesNothing)
{
    const EndingCase& c = GetParam();
    // The first word of the late input, for example "key" for "key 91 0". It names the "callback@2
    // key returned" log line that the hold waits for.
    std::string lateKind = c.late.substr(0, c.late.find(' '));
    Options options;
    // The first end deregisters and then waits until the late callback, which begins once that
    // deregistration is logged, has returned.
    options.env = {{"RTSTANDIN_SCRIPT_STRUCK", "1"}, {"RTSTANDIN_EXIT_CODE", "5"}, {"HESTO_MARK_EXIT", "1"},
        {"HESTO_HOLD", "HOA_APP_DeregisterFromMgr=callback@2 " + lateKind + " returned"}};
    // Input that starts with "@2" goes to the second callback thread. That thread first waits
    // until the deregistration is logged and only then sends the late input, so the late callback
    // always comes while the end is under way.
    options.input = {"@2 wait HOA_APP_DeregisterFromMgr", "@2 " + c.late, c.first};
    Outcome run = Launch(c.launcher, c.args, options);
    EXPECT_EQ(run.status, 0) << Describe(run);
    // Exactly one deregistration, with the case's argument, shows that the late callback did not
    // deregister again.
    EXPECT_THAT(run.Starting("HOA_APP_DeregisterFromMgr"), ElementsAre(c.deregistration)) << Describe(run);
    EXPECT_EQ(run.Starting("exit handlers ran").size(), c.exitHandlers ? 1u : 0u) << Describe(run);
    // The late callback did nothing: it made no call and answered 0.
    std::vector<Fired> late = run.Fires(2);
    ASSERT_EQ(late.size(), 1u) << Describe(run);
    EXPECT_THAT(late[0].calls, ElementsAre()) << Describe(run);
    EXPECT_EQ(late[0].result, 0) << Describe(run);
    // No wait gave up, so the late callback did arrive inside the hold.
    EXPECT_EQ(run.Find("wait timed out"), run.calls.size()) << Describe(run);
}

// The input's notes are logged by the thread that reads the input; one that falls between a
// callback's lines on another thread is not that callback's call.
TEST(FiresTest, TheInputsNotesAreNoCallsOfACallback)
{
    Outcome run;
    // A callback's lines run from "callback [@2] <input>" to "callback [@2] <kind> returned
    // <result>". Here thread 2's lines and a note fall inside thread 1's span.
    run.calls = {"callback key 67 0", "HOA_APP_DeregisterFromMgr 5", "callback@2 key 91 0", "note end",
        "callback@2 key returned 0", "callback key returned 1"};
    std::vector<Fired> late = run.Fires(2);
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].input, "key 91 0");
    EXPECT_THAT(late[0].calls, ElementsAre());
    EXPECT_EQ(late[0].result, 0);
    std::vector<Fired> first = run.Fires();
    ASSERT_EQ(first.size(), 1u);
    // Thread 1's callback gets only the deregistration, not thread 2's lines or the note.
    EXPECT_THAT(first[0].calls, ElementsAre("HOA_APP_DeregisterFromMgr 5"));
    EXPECT_EQ(first[0].result, 1);
}

const std::vector<std::string> kStore = {"store.swf"};
const std::vector<std::string> kMultiAppId = {"-multi", "-app_id", "store.swf"};

// Message 4 deregisters with -1 and ends without exit handlers. Key 67 under "-multi -app_id"
// deregisters with 5 and exits normally.
INSTANTIATE_TEST_SUITE_P(Ends, EndingTest,
    ::testing::Values(EndingCase{"ExitKeyThenTheOtherExitKey", kAppstore, kStore, "key 8 0",
                          "HOA_APP_DeregisterFromMgr 0", true, "key 91 0"},
        EndingCase{"ExitKeyOnReleaseThenTheOtherExitKey", kGeneric, kStore, "key 91 1", "HOA_APP_DeregisterFromMgr 0",
            true, "key 8 0"},
        EndingCase{"ExitKeyThenTerminate", kGeneric, kStore, "key 8 0", "HOA_APP_DeregisterFromMgr 0", true, "msg 4 0"},
        EndingCase{
            "TerminateThenAnExitKey", kAppstore, kStore, "msg 4 0", "HOA_APP_DeregisterFromMgr -1", false, "key 8 0"},
        EndingCase{
            "TerminateThenTerminate", kGeneric, kStore, "msg 4 0", "HOA_APP_DeregisterFromMgr -1", false, "msg 4 0"},
        EndingCase{"StopLoadingThenAnOrdinaryKey", kAppstore, {"store.swf", "--appstore"}, "msg 8 0",
            "HOA_APP_DeregisterFromMgr 0", false, "key 16 0"},
        EndingCase{"CloseAllUnderMultiThenPointerInput", kGeneric, {"-multi", "store.swf"}, "msg 5 11",
            "HOA_APP_DeregisterFromMgr 0", false, "pointer 1 2 0 0"},
        EndingCase{"FocusLossWithAStuckScriptThenExecute", kGeneric, kStore, "msg 2 0", "HOA_APP_DeregisterFromMgr 0",
            false, "msg 3 0 other"},
        EndingCase{"HomeEndsTheRunThenTerminate", kGeneric, kMultiAppId, "key 67 0", "HOA_APP_DeregisterFromMgr 5",
            true, "msg 4 0"},
        EndingCase{"HomeEndsTheRunThenAnExitKey", kAppstore, kMultiAppId, "key 67 0", "HOA_APP_DeregisterFromMgr 5",
            true, "key 91 0"},
        EndingCase{
            "ExitKeyThenHome", kAppstore, kMultiAppId, "key 8 0", "HOA_APP_DeregisterFromMgr 0", true, "key 67 0"}),
    [](const ::testing::TestParamInfo<EndingCase>& param) {
        // Adding the launcher keeps parameter names unique, for example
        // "ExitKeyThenHome_appstore".
        return std::string(param.param.name) + (param.param.launcher.appstore ? "_appstore" : "_generic");
    });

// A callback ends the process while the movie ends too: the main thread, whose run has returned,
// leaves the end to the callback: it neither tears the windows down nor deregisters.
TEST_F(LauncherTest, WhenACallbackEndsTheProcessTheMainThreadLeavesTheEndToIt)
{
    for (const Launcher& l : kBoth) {
        Options options;
        // The run lasts until the deregistration, and the deregistration is held until
        // RunStageWindows returns, so the run and the callback end together.
        options.env = {{"RTSTANDIN_SCRIPT_STRUCK", "1"}, {"HESTO_MARK_EXIT", "1"},
            {"RTSTANDIN_RUN_UNTIL", "HOA_APP_DeregisterFromMgr"},
            {"HESTO_HOLD", "HOA_APP_DeregisterFromMgr=IStagecraft::RunStageWindows returns"}};
        options.input = {"key 91 0"};
        Outcome run = Launch(l, {"store.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        // One deregistration and one run of the exit handlers mean the process ended once, from
        // the callback, without the windows being torn down.
        EXPECT_THAT(run.Starting("HOA_APP_DeregisterFromMgr"), ElementsAre("HOA_APP_DeregisterFromMgr 0"))
            << Describe(run);
        EXPECT_THAT(run.Starting("exit handlers ran"), ElementsAre("exit handlers ran")) << Describe(run);
        EXPECT_EQ(run.Find("IStagecraft::DestroyStageWindows"), run.calls.size()) << Describe(run);
    }
}

// A callback's end meets the run's end: the runtime has left the movie's exit code (5) and its
// run has not returned yet when the callback logs the exit code, deregisters and ends the process.
// The launcher reads the exit code only once the run has returned, so the callback's line shows
// the 0 it had before; the run returns meanwhile and the main thread leaves the end to the
// callback.
TEST_F(LauncherTest, ACallbackEndingAsTheRunEndsLogsTheExitCodeKnownBeforeTheRunReturned)
{
    struct Case {
        Launcher launcher;
        std::vector<std::string> args;
        std::string input;
        std::string deregistration;
        std::string logged;
        bool exitHandlers;
    };
    const Case cases[] = {
        {kAppstore, {"store.swf"}, "msg 4 0", "HOA_APP_DeregisterFromMgr -1",
            "[Appstore_launcher]  HOA_MSG_TERMINATE  pIStagecraft->m_ExitCode = 0 \n", false},
        {kGeneric, {"store.swf"}, "msg 4 0", "HOA_APP_DeregisterFromMgr -1",
            "\n [KUVO6] pIStagecraft->m_ExitCode = 0 \n", false},
        {kAppstore, {"store.swf", "--appstore"}, "msg 8 0", "HOA_APP_DeregisterFromMgr 0",
            "[Appstore_launcher]  7 pIStagecraft->m_ExitCode = 0 \n", false},
        {kAppstore, {"store.swf"}, "key 8 0", "HOA_APP_DeregisterFromMgr 0",
            "[Appstore_launcher] 3  pIStagecraft->m_ExitCode = 0 \n", true},
    };
    for (const Case& c : cases) {
        Options options;
        // The run is held until the "note movie over" line and returns only after the
        // deregistration. The deregistration is held until the run returns, so the callback's end
        // overlaps the run's return.
        options.env = {{"RTSTANDIN_EXIT_CODE", "5"}, {"RTSTANDIN_SCRIPT_STRUCK", "1"}, {"HESTO_MARK_EXIT", "1"},
            {"RTSTANDIN_RUN_UNTIL", "note movie over"}, {"RTSTANDIN_RETURN_AFTER", "HOA_APP_DeregisterFromMgr"},
            {"HESTO_HOLD", "HOA_APP_DeregisterFromMgr=IStagecraft::RunStageWindows returns"}};
        // The callback input is sent only after the log shows that the run ended.
        options.input = {"note movie over", "wait IStagecraft::RunStageWindows ended", c.input};
        Outcome run = Launch(c.launcher, c.args, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        EXPECT_THAT(run.Starting("HOA_APP_DeregisterFromMgr"), ElementsAre(c.deregistration)) << Describe(run);
        EXPECT_THAT(run.out, ::testing::EndsWith(c.logged)) << Describe(run);
        EXPECT_EQ(run.Starting("exit handlers ran").size(), c.exitHandlers ? 1u : 0u) << Describe(run);
        // The callback came between the run's end and its return, and the run did return.
        EXPECT_LT(run.Find("IStagecraft::RunStageWindows ended"), run.Find("callback " + c.input)) << Describe(run);
        EXPECT_LT(run.Find(c.deregistration), run.Find("IStagecraft::RunStageWindows returns")) << Describe(run);
        EXPECT_LT(run.Find("IStagecraft::RunStageWindows returns"), run.calls.size()) << Describe(run);
        EXPECT_EQ(run.Find("IStagecraft::DestroyStageWindows"), run.calls.size()) << Describe(run);
        EXPECT_EQ(run.Find("wait timed out"), run.calls.size()) << Describe(run);
    }
}

// ---- Without a runtime ----

TEST_F(MessagesTest, WithoutARuntimeMessagesStillReportReadinessAndEndTheProcess)
{
    Options options;
    // dir_ holds no kernel library, so the launcher runs with no runtime at all.
    options.libraryPath = dir_.string();  // no kernel library here
    options.env = {{"HESTO_HOLD", "HOA_APP_RegisterToUpCtrl=note end"}, {"RTSTANDIN_SCRIPT_STRUCK", "1"}};
    // The input is sent without waiting for the movie to run.
    options.inputOnceRunning = false;
    options.input = {
        "msg 3 0 game.swf", "msg 3 0 other", "msg 5 1", "msg 2 0", "msg 7 0 1234 0000 0000 0000", "msg 8 0"};
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf", "--appstore"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        std::vector<Fired> fires = run.Fires();
        ASSERT_EQ(fires.size(), options.input.size()) << Describe(run);
        // Only the "other" payload reports readiness; game.swf, host, focus and state messages
        // make no call. Message 8 with the "--appstore" argument deregisters and ends the process.
        const std::vector<Calls> expected = {{}, {"HOA_APP_SetReady"}, {}, {}, {}, {"HOA_APP_DeregisterFromMgr 0"}};
        for (size_t i = 0; i < fires.size(); ++i)
            EXPECT_THAT(fires[i].calls, ElementsAreArray(expected[i])) << options.input[i] << "\n" << Describe(run);
        EXPECT_EQ(fires.back().result, -1000);  // the process ended in it (the program's own two options)
        // No IStagecraft call at all is made without a runtime.
        EXPECT_EQ(run.Find("IStagecraft::"), run.calls.size()) << Describe(run);
    }
}

// ---- Callbacks and the end of the runtime ----

TEST_F(MessagesTest, ACallbackStillRunningEndsBeforeTheRuntimeIsUnloaded)
{
    struct Case {
        Launcher launcher;
        std::vector<std::string> args;
        std::string input;  // a callback that is inside the held call while the main thread shuts down
        std::string held;
        std::string lastRuntimeCall;  // what the callback does with the runtime after the held call
    };
    const Case cases[] = {
        {kGeneric, {"--bg", "store.swf"}, "msg 3 0 other", "HOA_APP_SetReady", kRelease},
        {kAppstore, {"-multi", "-app_id", "store.swf"}, "key 67 0", "HOA_TV_SetAVBlock",
            "IStagecraft::DispatchKeyDown 0x400100 false"},
    };
    for (const Case& c : cases) {
        Options options;
        // The held call lasts until the main thread deregisters from UpCtrl, and the run lasts
        // until the held call starts, so the callback is inside it while shutdown begins.
        options.env = {{"HESTO_HOLD", c.held + "=HOA_APP_DeregisterFromUpCtrl"}, {"RTSTANDIN_RUN_UNTIL", c.held}};
        options.input = {c.input};
        Outcome run = Launch(c.launcher, c.args, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        size_t deregistered = run.Find("HOA_APP_DeregisterFromUpCtrl");
        size_t last = run.Find(c.lastRuntimeCall);
        size_t released = run.Find("IAEKernel::ReleaseInterface IStagecraft");
        // The callback's last runtime call must come after the deregistration, which proves it was
        // held, and before the runtime's interface is released.
        EXPECT_LT(deregistered, last) << "the callback was not held\n" << Describe(run);
        EXPECT_LT(last, released) << Describe(run);
    }
}

}  // namespace
