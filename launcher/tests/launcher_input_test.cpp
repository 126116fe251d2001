// Remote keys and pointer input reach the launchers through the add-on host stand-in's callback
// thread: the key table in every keyboard mode, the home and exit actions, the pointer callbacks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "launcher_run.h"

namespace {

using namespace launchertest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using Calls = std::vector<std::string>;

// The calls of the home action (remote key 67, or any key passed as 351), without "-multi".
const Calls kHome = {"IAEKernel::GetInterface IGraphicsDriver", "IGraphicsDriver::GetPlane DirectFBPlane",
    Event("TovanEvent", "EVT_CLOSE_ALL_BY_HOME"), "Plane::Refresh", "HOA_TV_SetAVBlock 1 1", "HOA_APP_ReleaseFocus 7"};

// ---- The key table ----

// One row of the key table: remote keys and their entries for the normal modes and the modes 1,
// 4 and 8, written as the table reads: "K<n>" (that runtime key; "K<n>+" counts up along a range
// of remote keys), "=" (as in the normal modes), "reset", "not", "swallow", "terminate",
// "consumed"; then what follows a passed key: "" (returns 1), "display", "exit", "home".
struct TableRow {
    // The remote key codes the row covers; with a "K<n>+" entry each one maps by its offset from
    // the first.
    std::vector<uint32_t> keys;
    const char* normal;
    const char* mode1;
    const char* mode4;
    const char* mode8;
    const char* then;
};

// Inclusive at both ends: Range(16, 25) gives the ten keys 16 through 25.
std::vector<uint32_t> Range(uint32_t first, uint32_t last)
{
    std::vector<uint32_t> keys;
    for (uint32_t k = first; k <= last; ++k)
        keys.push_back(k);
    return keys;
}

// Joins the lists and ranges in the given order and keeps duplicates, so a row can name scattered
// keys.
std::vector<uint32_t> Keys(std::initializer_list<std::vector<uint32_t>> parts)
{
    std::vector<uint32_t> keys;
    for (const auto& p : parts)
        keys.insert(keys.end(), p.begin(), p.end());
    return keys;
}

const std::vector<TableRow>& KeyTable()
{
    // Built once; row order fixes both the order in which the key presses are sent and the order
    // of their expected results.
    static const std::vector<TableRow> rows = {
        {{0}, "K43", "=", "not", "K43", ""},
        {{1}, "K45", "=", "not", "K45", ""},
        {{2}, "reset", "K65", "not", "swallow", ""},
        {{3}, "reset", "K66", "not", "swallow", ""},
        {{9}, "reset", "K8", "not", "swallow", ""},
        {{6}, "K2", "=", "=", "=", ""},
        {{7}, "K1", "=", "=", "=", ""},
        {{8}, "K88", "=", "not", "swallow", "exit"},
        {{91}, "K88", "=", "=", "=", "exit"},
        {{10}, "K250", "=", "=", "swallow", "display"},
        {{14}, "K251", "=", "=", "swallow", "display"},
        {{48}, "K252", "=", "=", "swallow", "display"},
        {{57}, "K253", "=", "=", "swallow", "display"},
        {{69}, "K254", "=", "=", "swallow", "display"},
        {{77}, "K255", "=", "=", "swallow", "display"},
        {{82}, "K256", "=", "=", "swallow", "display"},
        {{84}, "K257", "=", "=", "swallow", "display"},
        {{85}, "K258", "=", "=", "swallow", "display"},
        {{121}, "K259", "=", "=", "swallow", "display"},
        {{149}, "K260", "=", "=", "swallow", "display"},
        {{145}, "K261", "=", "=", "swallow", "display"},
        {{202}, "K262", "=", "=", "swallow", "display"},
        {{11, 189, 240}, "swallow", "=", "not", "swallow", ""},
        {Keys({{15, 90, 124, 126, 169, 171, 191, 198, 200, 204, 206, 208, 209, 212, 213, 215}, Range(217, 221), {233}}),
            "consumed", "=", "not", "swallow", ""},
        {Range(16, 25), "K48+", "=", "not", "swallow", ""},
        {{26}, "K124", "=", "not", "swallow", ""},
        {{30}, "K302", "=", "not", "swallow", ""},
        {Keys({{31, 35, 39, 53, 81, 166, 207}, Range(234, 236), {238}, Range(249, 255), Range(16400, 16408)}), "reset",
            "=", "not", "terminate", ""},
        {{40}, "K19", "=", "=", "=", ""},
        {{64}, "K14", "=", "=", "=", ""},
        {{65}, "K15", "=", "=", "=", ""},
        {{68}, "K13", "=", "=", "=", ""},
        {{67}, "K77", "=", "=", "=", "home"},
        {{76, 83}, "K126", "=", "not", "swallow", ""},
        {{88}, "K89", "=", "=", "swallow", ""},
        {{89}, "K3", "=", "=", "swallow", ""},
        {{97}, "K17", "=", "not", "=", ""},
        {{99}, "K16", "=", "not", "swallow", ""},
        {{113}, "K46", "=", "=", "swallow", ""},
        {{114}, "K44", "=", "=", "=", ""},
        {{125}, "K300", "=", "not", "swallow", ""},
        {{142}, "K304", "=", "not", "swallow", ""},
        {{143}, "K303", "=", "not", "swallow", ""},
        {{170}, "K16777235", "=", "not", "swallow", ""},
        {{176}, "K5", "=", "not", "swallow", ""},
        {{177}, "K4", "=", "not", "swallow", ""},
        {{178}, "K16777229", "=", "not", "swallow", ""},
        {{179}, "K16777228", "=", "not", "swallow", ""},
        {{186}, "K6", "=", "not", "swallow", ""},
        {{4337}, "K2", "=", "not", "K355", ""},
        {{4338}, "K1", "=", "not", "K356", ""},
        {{4339}, "K14", "=", "not", "K353", ""},
        {{4340}, "K15", "=", "not", "K354", ""},
        {{4341}, "K77", "=", "K351", "K351", ""},  // K 351 while the runtime's display mode is 3
        {{4342}, "reset", "=", "not", "K350", ""},
        {{4343}, "K13", "=", "K352", "K352", ""},
        {{24576}, "K6000", "=", "not", "swallow", ""},
        // Keys not in the table.
        {{4, 5, 12, 13, 27, 100, 300, 4336, 4344, 65535}, "reset", "=", "not", "swallow", ""},
    };
    return rows;
}

// What a key press does in a keyboard mode, by the table (runtime display mode 0, display mode of
// the device 0, script running, argument count 2).
Expected ExpectedPress(const TableRow& row, uint32_t key, uint32_t mode)
{
    // Modes other than 1, 4 and 8, such as 0 or 3, read the normal column.
    std::string entry = mode == 1 ? row.mode1 : mode == 4 ? row.mode4 : mode == 8 ? row.mode8 : row.normal;
    // "=" falls back to the normal entry, which may itself be a word such as reset.
    if (entry == "=")
        entry = row.normal;
    // A key that the mode does not take fires nothing, and the callback returns 0.
    if (entry == "not")
        return {{}, 0};
    // Both return 1 with no call in this table; the consumed keys' result also depends on the
    // options, as ConsumedKeysAreTheLaunchersOnlyWithoutASecondOptionOrWithAppstore shows.
    if (entry == "swallow" || entry == "consumed")
        return {{}, 1};
    if (entry == "terminate")
        return {{Event("TovanEvent", "EVT_TERMINATE")}, 1};
    if (entry == "reset")
        return {{Event("TovanEvent", "EVT_RESETTIMER")}, 0};
    // Drops the leading K; stoul stops at a trailing '+', so "K48+" yields 48.
    uint32_t runtimeKey = static_cast<uint32_t>(std::stoul(entry.substr(1)));
    // Example: remote key 20 in the row Range(16, 25) with "K48+" gives 48 + (20 - 16) = 52.
    if (entry.back() == '+')
        runtimeKey += key - row.keys.front();
    Expected e{{KeyDown(runtimeKey)}, 1};
    std::string then = row.then;
    // The home calls follow either the home row or any mapping to runtime key 351, as key 4341
    // gets in modes 4 and 8.
    if (then == "home" || runtimeKey == 351) {
        e.calls.insert(e.calls.end(), kHome.begin(), kHome.end());
    } else if (then == "exit") {
        e.result = 0;  // the movie's script runs: the exit action leaves the key to it
    } else if (then == "display") {
        // In mode 4 the display keys return 0 without asking for the display mode; in the other
        // modes that pass them, the launcher queries HOA_TV_GetDisplayMode.
        if (mode == 4)
            e.result = 0;
        else
            e.calls.push_back("HOA_TV_GetDisplayMode");
    }
    return e;
}

struct ModeCase {
    Launcher launcher;
    uint32_t mode;  // the runtime's keyboard mode
};

// Lets gtest print a case as its launcher name and mode instead of raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.launcher.name << " in keyboard mode " << c.mode;
}

// Each parameter is one launcher in one keyboard mode.
class KeyTableTest : public LauncherTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(KeyTableTest, EveryRemoteKeyPressedInTheMode)
{
    // Every key in the table goes into one run, in table order, each with condition 0, and the
    // results are checked in that order.
    const ModeCase& c = GetParam();
    Options options;
    // The keyboard mode reaches the launched process through its environment.
    options.env = {{"RTSTANDIN_KEYBOARD_MODE", std::to_string(c.mode)}};
    std::vector<Expected> expected;
    for (const TableRow& row : KeyTable()) {
        for (uint32_t key : row.keys) {
            options.input.push_back("key " + std::to_string(key) + " 0");
            // Only the low byte picks the column: 0x104 is checked as mode 4, and mode 3 falls to
            // the normal column.
            expected.push_back(ExpectedPress(row, key, c.mode & 0xFF));
        }
    }
    Outcome run = Launch(c.launcher, {"store.swf"}, options);
    EXPECT_EQ(run.status, 0) << Describe(run);
    SCOPED_TRACE("keyboard mode " + std::to_string(c.mode));
    ExpectFires(run, expected);
}

// Modes 3 and 0x104 run only for the app-store launcher; they cover a mode outside 1, 4 and 8 and
// a mode with high bits set.
INSTANTIATE_TEST_SUITE_P(Modes, KeyTableTest,
    ::testing::Values(ModeCase{kAppstore, 0}, ModeCase{kAppstore, 1}, ModeCase{kAppstore, 4}, ModeCase{kAppstore, 8},
        ModeCase{kAppstore, 3}, ModeCase{kAppstore, 0x104}, ModeCase{kGeneric, 0}, ModeCase{kGeneric, 1},
        ModeCase{kGeneric, 4}, ModeCase{kGeneric, 8}),
    [](const ::testing::TestParamInfo<ModeCase>& param) {
        // Suffix names must be unique identifiers, hence kind plus mode, for example
        // appstore_mode_260 for 0x104.
        return std::string(param.param.launcher.appstore ? "appstore" : "generic") + "_mode_" +
            std::to_string(param.param.mode);
    });

// ---- Conditions, the last key, logs ----

class KeysTest : public LauncherTest {};

TEST_F(KeysTest, ConditionsPassPressesAndReleasesAndAboveFiveOnlyStoreTheKey)
{
    // Key 16 goes in under conditions 0 to 5, key 17 under condition 6, and key 67 under condition
    // 1; each peek reads the last key the launcher stored.
    const std::vector<std::string> input = {"key 16 0", "key 16 1", "key 16 2", "key 16 3", "key 16 4", "key 16 5",
        "key 17 6", "peek g_StoreLastKey", "key 67 1", "peek g_StoreLastKey"};
    Calls homeOnRelease = {KeyUp(77)};
    homeOnRelease.insert(homeOnRelease.end(), kHome.begin(), kHome.end());
    // Condition 0 presses runtime key 48, 1 releases it, and 2 presses it again; 3 to 5 return 1
    // with no call, key 17 at 6 returns 0, and key 67 released sends the key-up of 77 and then the
    // home calls; the peeks fire nothing.
    const std::vector<Expected> expected = {{{KeyDown(48)}, 1}, {{KeyUp(48)}, 1}, {{KeyDown(48)}, 1}, {{}, 1}, {{}, 1},
        {{}, 1}, {{}, 0}, {homeOnRelease, 1}};
    // Both launchers get the same input and the same expected results.
    for (const Launcher& l : kBoth) {
        Options options;
        options.input = input;
        Outcome run = Launch(l, {"store.swf"}, options);
        ExpectFires(run, expected);
        // Key 17 was stored although condition 6 passed nothing, and the release of 67 replaced
        // it.
        EXPECT_THAT(run.Starting("peek "), ElementsAre("peek g_StoreLastKey 17", "peek g_StoreLastKey 67"));

        // The console: each key below condition 6, its mapping and what was passed.
        std::string tag = l.appstore ? "[Appstore_launcher]  " : "*************** ";
        std::string mapping = l.appstore ? " [Appstore_launcher]  " : "##### ";
        std::string cond = l.appstore ? "[Appstore_launcher]  " : "##### ";
        // 0x10 is remote key 16 and 0x30 is runtime key 48, both in hex.
        EXPECT_THAT(run.out,
            HasSubstr(tag + "key = 16 \n" + mapping + "AddonFlashProcessKeyEvent : 0x10 nKeyBoardMode=0\n" + cond +
                "ADDON_KEY_PRESS : 0x30 keyCond=0 \n"));
        EXPECT_THAT(run.out, HasSubstr(cond + "ADDON_KEY_RELEASE : 0x30 keyCond=1\n"));
        EXPECT_THAT(run.out, HasSubstr(cond + "ADDON_KEY_PRESS : 0x30 keyCond=2 \n"));
        // Above condition 5 the key is not even logged.
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("key = 17 ")));
    }
}

TEST_F(KeysTest, ConditionsAreUnsignedSoThatEveryValueNamingNoConditionOnlyStoresTheKey)
{
    // The add-on manager hands the condition over as a 32-bit value; from 0x80000000 on it is still
    // above 5: the home key does not run the home action, an exit key with a stuck script does not
    // end the process, no key reaches the movie.
    std::vector<std::string> input;
    std::vector<Expected> expected;
    // Every value is above 5 when read unsigned, from 7 up to 0xFFFFFFFF; from 0x80000000 on it
    // would be negative if read signed.
    for (const char* condition : {"7", "0x7FFFFFFF", "0x80000000", "0xFFFFFFFE", "0xFFFFFFFF"}) {
        for (const char* key : {"67", "8", "91", "16", "4341"}) {
            input.push_back(std::string("key ") + key + " " + condition);
            // Every key answers 0 with no call, the home key 67 and the exit keys 8 and 91
            // included.
            expected.push_back({{}, 0});
        }
        // The pointer callback passes nothing either.
        input.push_back(std::string("pointer 1 2 68 ") + condition);
        // The pointer callback still returns 1.
        expected.push_back({{}, 1});
    }
    input.push_back("peek g_StoreLastKey");
    for (const Launcher& l : kBoth) {
        Options options;
        // Mode 8 maps key 4341 to 351, and the script is stuck, so home and exit would act if a
        // condition slipped through.
        options.env = {{"RTSTANDIN_SCRIPT_STRUCK", "1"}, {"RTSTANDIN_KEYBOARD_MODE", "8"}, {"HESTO_MARK_EXIT", "1"}};
        options.input = input;
        // -multi followed by -app_id is the form under which home also ends the movie.
        Outcome run = Launch(l, {"-multi", "-app_id", "store.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        ExpectFires(run, expected);
        // The last key is stored whatever its condition: 4341 is the final key of the final group.
        EXPECT_THAT(run.Starting("peek "), ElementsAre("peek g_StoreLastKey 4341"));
        // The run ended after the input, as usual.
        EXPECT_THAT(run.Starting("HOA_APP_DeregisterFromMgr"), ElementsAre("HOA_APP_DeregisterFromMgr 0"));
        EXPECT_THAT(run.out, ::testing::Not(HasSubstr("key = ")));
    }
}

TEST_F(KeysTest, ChannelKeysFollowThePointerUntilAKeyIsPassed)
{
    // After a pointer move, keys 0 and 1 become channel events returning 0; key 11 is swallowed
    // and keeps that state, and key 2 resets it, so key 0 then passes as 43. After the second
    // move, passing key 16 ends the state, and key 1 goes out as 45.
    const std::vector<std::string> input = {"pointer 1 1 0 3", "key 0 0", "key 1 0", "key 11 0", "key 0 0", "key 2 0",
        "key 0 0", "pointer 1 1 0 3", "key 16 0", "key 1 0"};
    const std::vector<Expected> expected = {
        {{"IStagecraft::DispatchMouseMove 1 1"}, 1},
        {{Event("TovanAPPEvent", "EVT_MOTIONREMOCON_CH_UP")}, 0},
        {{Event("TovanAPPEvent", "EVT_MOTIONREMOCON_CH_DOWN")}, 0},
        {{}, 1},  // swallowed: the pointer stays active
        {{Event("TovanAPPEvent", "EVT_MOTIONREMOCON_CH_UP")}, 0},
        {{Event("TovanEvent", "EVT_RESETTIMER")}, 0},  // resets the timer and the pointer
        {{KeyDown(43)}, 1},
        {{"IStagecraft::DispatchMouseMove 1 1"}, 1},
        {{KeyDown(48)}, 1},
        {{KeyDown(45)}, 1},
    };
    for (const Launcher& l : kBoth) {
        Options options;
        options.input = input;
        Outcome run = Launch(l, {"store.swf"}, options);
        ExpectFires(run, expected);
    }
}

TEST_F(KeysTest, ConsumedKeysAreTheLaunchersOnlyWithoutASecondOptionOrWithAppstore)
{
    struct Case {
        std::vector<std::string> args;
        int result;
    };
    // Only a second option other than --appstore makes the consumed keys 15 and 233 return 0; a
    // third option changes nothing.
    const Case cases[] = {{{"store.swf"}, 1}, {{"store.swf", "--appstore"}, 1}, {{"store.swf", "other"}, 0},
        {{"store.swf", "--appstore", "third"}, 1}};
    for (const Case& c : cases) {
        Options options;
        options.input = {"key 15 0", "key 233 1"};
        Outcome run = Launch(kAppstore, c.args, options);
        SCOPED_TRACE(std::to_string(c.args.size()) + " options");
        // Key 233 comes with condition 1, a release, and answers like the press.
        ExpectFires(run, {{{}, c.result}, {{}, c.result}});
    }
}

TEST_F(KeysTest, DisplayDependentKeysAndTheRuntimesDisplayMode)
{
    struct Case {
        std::map<std::string, std::string> env;
        std::string key;
        Expected expected;
    };
    Calls home351 = {KeyDown(351)};
    home351.insert(home351.end(), kHome.begin(), kHome.end());
    // The HESTO_ variable sets what HOA_TV_GetDisplayMode reports: display key 10 returns 0 at 3,
    // 1 at 2, and 1 when the call fails with -1. The RTSTANDIN_ variable sets the runtime's mode:
    // at 3 key 4341 becomes 351 and runs home, and at 2 it stays 77.
    const Case cases[] = {
        {{{"HESTO_DISPLAY_MODE", "3"}}, "key 10 0", {{KeyDown(250), "HOA_TV_GetDisplayMode"}, 0}},
        {{{"HESTO_DISPLAY_MODE", "2"}}, "key 10 0", {{KeyDown(250), "HOA_TV_GetDisplayMode"}, 1}},
        {{{"HESTO_DISPLAY_MODE", "3"}, {"HESTO_RESULT", "HOA_TV_GetDisplayMode=-1"}}, "key 10 0",
            {{KeyDown(250), "HOA_TV_GetDisplayMode"}, 1}},
        {{{"RTSTANDIN_DISPLAY_MODE", "3"}}, "key 4341 0", {home351, 1}},
        {{{"RTSTANDIN_DISPLAY_MODE", "2"}}, "key 4341 0", {{KeyDown(77)}, 1}},
        {{{"RTSTANDIN_DISPLAY_MODE", "3"}, {"RTSTANDIN_KEYBOARD_MODE", "8"}}, "key 4341 0", {home351, 1}},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = c.env;
        options.input = {c.key};
        // These cases run with the generic launcher only.
        Outcome run = Launch(kGeneric, {"store.swf"}, options);
        ExpectFires(run, {c.expected});
    }
}

TEST_F(KeysTest, PopupKeysTakeThePopupDown)
{
    for (const char* key : {"40", "88", "89", "91", "16", "11"}) {
        Options options;
        // msg 1 0 and msg 5 13 come first, then the key, then a pointer press at (3, 4).
        options.input = {"msg 1 0", "msg 5 13", std::string("key ") + key + " 0", "pointer 3 4 0 0"};
        Outcome run = Launch(kAppstore, {"store.swf"}, options);
        std::vector<Fired> fires = run.Fires();
        // One fire for each of the four input lines.
        ASSERT_EQ(fires.size(), 4u) << Describe(run);
        // While the popup stays up, the press goes out as a button-up at (0, 0); keys 40, 88, 89
        // and 91 take it down so the press goes through, while 16 and 11 leave it.
        bool clears = std::string(key) != "16" && std::string(key) != "11";
        EXPECT_THAT(fires[3].calls,
            ElementsAre(clears ? "IStagecraft::DispatchMouseButtonDown 0 3 4 true"
                               : "IStagecraft::DispatchMouseButtonUp 0 0 0 true"))
            << "key " << key << "\n"
            << Describe(run);
    }
}

// ---- Home and exit actions ----

TEST_F(KeysTest, HomeUnderMultiWithAnAppIdEndsTheMovie)
{
    struct Case {
        std::vector<std::string> args;
        bool terminates;
    };
    // Only -multi followed by -app_id ends the movie; without -app_id, or in the other order, home
    // runs without the terminate key.
    const Case cases[] = {{{"-multi", "-app_id", "store.swf"}, true}, {{"-multi", "store.swf"}, false},
        {{"-app_id", "-multi", "store.swf"}, false}};
    for (const Launcher& l : kBoth) {
        for (const Case& c : cases) {
            Options options;
            // The terminate key ends the run while the callback is still on its way back to the
            // add-on host: the process deregisters (and then ends) only once the callback has
            // returned, so that its result reaches the call log.
            options.env = {{"HESTO_RESULT", "HOA_TV_SetAVBlock=1,HOA_APP_ReleaseFocus=-1"},
                {"HESTO_HOLD", "HOA_APP_DeregisterFromMgr=callback key returned"}};
            options.input = {"key 67 0"};
            Outcome run = Launch(l, c.args, options);
            EXPECT_EQ(run.status, 0) << Describe(run);
            Calls expected = {KeyDown(77)};
            expected.insert(expected.end(), kHome.begin(), kHome.end());
            // The terminating case adds the terminate key after the home calls.
            if (c.terminates)
                expected.push_back(KeyDown(0x400100, false));
            // Once the terminate key has ended the movie, the main thread's shutdown may log its
            // calls before the callback returns: the callback's own calls come first.
            std::vector<Fired> fires = run.Fires();
            ASSERT_EQ(fires.size(), 1u) << Describe(run);
            ASSERT_GE(fires[0].calls.size(), expected.size()) << Describe(run);
            // When terminating, calls beyond the expected ones come from the main thread's
            // shutdown and are cut off; otherwise the whole list must match.
            fires[0].calls.resize(c.terminates ? expected.size() : fires[0].calls.size());
            EXPECT_THAT(fires[0].calls, ElementsAreArray(expected)) << Describe(run);
            // The callback returns 1 even though ReleaseFocus answered -1.
            EXPECT_EQ(fires[0].result, 1);
            // SetAVBlock answering 1 is logged as an error.
            EXPECT_THAT(run.out, HasSubstr("Error!! HOA_TV_SetAVBlock()\n"));
            // The movie ended by the terminate key; otherwise the run ended after the input.
            EXPECT_LT(run.Find("IStagecraft::RunStageWindows returns true"), run.calls.size());
        }
    }
}

TEST_F(KeysTest, ExitKeysCloseAStuckMovieAndExitNormally)
{
    struct Case {
        Launcher launcher;
        std::string key;
        bool focused;
        const char* logged;  // the exit-code line (app-store launcher)
    };
    // The two app-store cases log different exit-code lines: key 8 with focus, and key 91 without
    // focus with a leading space; the generic launcher logs none.
    const Case cases[] = {
        {kAppstore, "8", true, "[Appstore_launcher] 3  pIStagecraft->m_ExitCode = 0 \n"},
        {kAppstore, "91", false, " [Appstore_launcher] 2  pIStagecraft->m_ExitCode = 0 \n"},
        {kGeneric, "8", false, nullptr},
        {kGeneric, "91", true, nullptr},
    };
    for (const Case& c : cases) {
        Options options;
        options.env = {{"RTSTANDIN_SCRIPT_STRUCK", "1"}, {"HESTO_MARK_EXIT", "1"}};
        if (c.focused)
            options.input.push_back("msg 1 0");
        options.input.push_back("key " + c.key + " 0");
        Outcome run = Launch(c.launcher, {"store.swf"}, options);
        EXPECT_EQ(run.status, 0) << Describe(run);
        std::vector<Fired> fires = run.Fires();
        ASSERT_FALSE(fires.empty()) << Describe(run);
        // Keys 8 and 91 both map to runtime key 88; with the script stuck, the launcher closes all
        // windows and releases focus with 0.
        Calls expected = {KeyDown(88), Event("TovanEvent", "EVT_CLOSE_ALL_WINDOW"), "HOA_APP_ReleaseFocus 0"};
        // Only after msg 1 0 has given focus does the exit also set the display mode to 0.
        if (c.focused)
            expected.push_back("HOA_TV_SetDisplayMode 0");
        // A normal exit: the exit handlers run, the windows are not torn down.
        expected.insert(expected.end(), {"HOA_TV_ResetAVBlock", "HOA_APP_DeregisterFromMgr 0", "exit handlers ran"});
        EXPECT_THAT(fires.back().calls, ElementsAreArray(expected)) << Describe(run);
        EXPECT_EQ(fires.back().result, -1000) << Describe(run);
        // DestroyStageWindows must be absent from the call log.
        EXPECT_EQ(run.Find("IStagecraft::DestroyStageWindows"), run.calls.size()) << Describe(run);
        if (c.logged != nullptr)
            EXPECT_THAT(run.out, HasSubstr(c.logged));
        else
            EXPECT_THAT(run.out, ::testing::Not(HasSubstr("pIStagecraft->m_ExitCode")));
    }
}

TEST_F(KeysTest, WithoutARuntimeKeysAnswerByTheNormalModesAndPassNothing)
{
    Options options;
    options.libraryPath = dir_.string();  // no kernel library here
    options.env = {{"HESTO_HOLD", "HOA_APP_RegisterToUpCtrl=note end"}, {"RTSTANDIN_SCRIPT_STRUCK", "1"}};
    // Input cannot wait for a running movie, since none ever starts.
    options.inputOnceRunning = false;
    options.input = {"key 16 0", "key 2 0", "key 8 0", "key 91 1", "key 10 0", "key 67 0", "key 15 0", "key 31 0",
        "pointer 1 2 0 0", "key 0 0", "pointer 1 2 0 4"};
    // Nothing reaches a runtime: 16 still returns 1 as a mapped key, 10 still asks for the display
    // mode, and 67 still blocks AV and releases focus. 15 returns 0 because of the second option,
    // other.
    const std::vector<Expected> expected = {{{}, 1}, {{}, 0}, {{}, 0}, {{}, 0}, {{"HOA_TV_GetDisplayMode"}, 1},
        {{"HOA_TV_SetAVBlock 1 1", "HOA_APP_ReleaseFocus 7"}, 1}, {{}, 0}, {{}, 0}, {{}, 1}, {{}, 0}, {{}, 1}};
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf", "other"}, options);
        // The run ends with status 255 and still answers every callback.
        EXPECT_EQ(run.status, 255) << Describe(run);
        ExpectFires(run, expected);
    }
}

// ---- Pointer input ----

TEST_F(KeysTest, PointerInputByConditionWithCoordinatesAsTheirLow16Bits)
{
    struct Row {
        std::string input;
        Expected appstore;
        Expected generic;
    };
    const std::string at = " 4464 65535";  // 70000 and -1 as 16-bit unsigned values
    // Conditions 0 to 3 give button down, up, down and move, and only the generic launcher's up
    // carries false. Conditions 4 and 7 pass nothing. Condition 5 sends a runtime key only in the
    // generic launcher, for example 68 as 13 and 99 as 0. Condition 6 moves, with 65536 and 131071
    // cut to 0 and 65535.
    const Row rows[] = {
        {"pointer 70000 -1 68 0", {{"IStagecraft::DispatchMouseButtonDown 0" + at + " true"}, 1},
            {{"IStagecraft::DispatchMouseButtonDown 0" + at + " true"}, 1}},
        {"pointer 70000 -1 68 1", {{"IStagecraft::DispatchMouseButtonUp 0" + at + " true"}, 1},
            {{"IStagecraft::DispatchMouseButtonUp 0" + at + " false"}, 1}},
        {"pointer 70000 -1 68 2", {{"IStagecraft::DispatchMouseButtonDown 0" + at + " true"}, 1},
            {{"IStagecraft::DispatchMouseButtonDown 0" + at + " true"}, 1}},
        {"pointer 70000 -1 68 3", {{"IStagecraft::DispatchMouseMove" + at}, 1},
            {{"IStagecraft::DispatchMouseMove" + at}, 1}},
        {"pointer 70000 -1 68 4", {{}, 1}, {{}, 1}},
        {"pointer 70000 -1 68 5", {{}, 1}, {{KeyDown(13)}, 1}},
        {"pointer 0 0 64 5", {{}, 1}, {{KeyDown(14)}, 1}},
        {"pointer 0 0 65 5", {{}, 1}, {{KeyDown(15)}, 1}},
        {"pointer 0 0 4358 5", {{}, 1}, {{KeyDown(35)}, 1}},
        {"pointer 0 0 4359 5", {{}, 1}, {{KeyDown(36)}, 1}},
        {"pointer 0 0 186 5", {{}, 1}, {{KeyDown(6)}, 1}},
        {"pointer 0 0 99 5", {{}, 1}, {{KeyDown(0)}, 1}},
        {"pointer 65536 131071 68 6", {{"IStagecraft::DispatchMouseMove 0 65535"}, 1},
            {{"IStagecraft::DispatchMouseMove 0 65535"}, 1}},
        {"pointer 1 2 68 7", {{}, 1}, {{}, 1}},
    };
    // One run per launcher takes every row in order.
    Options options;
    for (const Row& row : rows)
        options.input.push_back(row.input);
    for (const Launcher& l : kBoth) {
        Outcome run = Launch(l, {"store.swf"}, options);
        std::vector<Expected> expected;
        for (const Row& row : rows)
            expected.push_back(l.appstore ? row.appstore : row.generic);
        ExpectFires(run, expected);
        // The app-store launcher logs the raw coordinates (70000,-1) and key 68 as 44, its hex
        // form; the generic launcher logs them on its own line and never logs MOUSE.
        if (l.appstore) {
            EXPECT_THAT(run.out,
                HasSubstr("[Appstore_launcher]  MouseEventCallback [Appstore_launcher]  MOUSE : "
                          "(70000,-1) 44 0\n[Appstore_launcher] ADDON_KEY_PRESS mousecallback!! "));
            EXPECT_THAT(run.out, HasSubstr("[Appstore_launcher] ADDON_KEY_RELEASE mousecallback!! "));
            EXPECT_THAT(run.out, HasSubstr("[Appstore_launcher - addon - key -gesture "));
        } else {
            EXPECT_THAT(run.out, HasSubstr("########### g_nSwingPower : (70000,-1) 44 4\n"));
            EXPECT_THAT(run.out, ::testing::Not(HasSubstr("MOUSE")));
        }
    }
}

}  // namespace
