// The stand-in add-on host library: call records and the common call log, scripted results,
// delays and device data, and callbacks fired from its own thread (in-process and through the
// input file of the process-level scripting).
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <memory>

#include "TempFiles.h"
#include "FileText.h"
#include "HestoStandin.h"
#include "StandinSupport.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAre;

namespace fs = std::filesystem;

// The callbacks an application registers (exported, so the stand-in names them in its log).
struct Received {
    // Text built by the handler, compared by the tests.
    std::string what;
    // The thread the handler ran on, so tests can tell which callback thread fired it.
    std::thread::id thread;
};
// Guards g_received; g_cv is notified after every append, so waiters re-check their predicates.
std::mutex g_m;
std::condition_variable g_cv;
std::vector<Received> g_received;

void Note(const std::string& what)
{
    std::lock_guard<std::mutex> lock(g_m);
    g_received.push_back({what, std::this_thread::get_id()});
    g_cv.notify_all();
}

// The payload is taken as exactly size bytes, so embedded NULs survive, as in the binary message
// of the input-file test. The 11 identifies this handler's answer in the Fire results.
int TestMsgHandler(MSG_TYPE msg, unsigned int sub, unsigned char* data, unsigned short size)
{
    Note("msg " + std::to_string(msg) + " " + std::to_string(sub) + " " +
        std::string(reinterpret_cast<const char*>(data), size));
    return 11;
}
// Key 999 holds its callback thread until a callback of another thread has been received (at
// most 30 s), so that it returns only when another thread fired beside it.
const unsigned int kKeyAwaitingAnotherThread = 999;

// A condition as the unsigned 32-bit value it is: the add-on manager may hand any value, also one
// that names no condition, so it is read from its bytes rather than as the enumeration.
unsigned int ConditionValue(const ADDON_KEY_COND_T& cond)
{
    // Copies exactly four bytes, so the parameter type must stay at least that wide.
    unsigned int value;
    std::memcpy(&value, &cond, sizeof value);
    return value;
}

// Answers 1; every key is recorded first, key 999 included, before any waiting.
int TestKeyHandler(unsigned int key, ADDON_KEY_COND_T cond)
{
    Note("key " + std::to_string(key) + " " + std::to_string(ConditionValue(cond)));
    // This record is already in g_received, but the predicate skips records from the current
    // thread. So only another thread's callback ends the wait, and after 30 s the handler returns
    // anyway.
    if (key == kKeyAwaitingAnotherThread) {
        // wait_for releases g_m while blocked, so Note on the other thread can still append and
        // notify.
        std::unique_lock<std::mutex> lock(g_m);
        g_cv.wait_for(lock, std::chrono::seconds(30), [] {
            return std::any_of(g_received.begin(), g_received.end(),
                [](const Received& r) { return r.thread != std::this_thread::get_id(); });
        });
    }
    return 1;
}
// Answers 2, distinct from the other handlers' 11 and 1.
int TestMouseHandler(int x, int y, unsigned int code, ADDON_KEY_COND_T cond)
{
    Note("pointer " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(code) + " " +
        std::to_string(ConditionValue(cond)));
    return 2;
}

namespace {

// Files of this test process: the call log and the callback input, named in the environment
// before the stand-in's callback thread starts.
class Files : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder = std::make_unique<testkit::TempFolder>("hesto_test");
        dir = folder->Path();
        setenv("STANDIN_CALL_LOG", (dir / "calls.log").c_str(), 1);
        setenv("HESTO_INPUT", (dir / "input").c_str(), 1);
    }
    // After Reset, FireKey(0) reaches no registered handler. It still passes through the callback
    // thread, so it returns only once that thread has finished writing the log, and removing the
    // folder afterwards does not race it.
    void TearDown() override
    {
        // The callback thread may still be writing the call log after a callback fired from the
        // input file has returned; a call handed to that thread runs only once it is done.
        hestostandin::Reset();
        hestostandin::FireKey(0, ADDON_KEY_PRESS);
        folder.reset();
    }
    std::unique_ptr<testkit::TempFolder> folder;
    fs::path dir;
};
// Registered during static initialisation, before the tests run. gtest takes ownership and hands
// back the same pointer, so the cast is exact.
Files* g_files = static_cast<Files*>(::testing::AddGlobalTestEnvironment(new Files));

// Reads the log that Files named; it returns empty until something has been logged.
std::vector<std::string> LogLines()
{
    std::ifstream in(g_files->dir / "calls.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Copies the texts under the lock, because callback threads may still append.
std::vector<std::string> ReceivedTexts()
{
    std::lock_guard<std::mutex> lock(g_m);
    std::vector<std::string> texts;
    for (auto& r : g_received)
        texts.push_back(r.what);
    return texts;
}

// Returns false if fewer than count callbacks arrived within 30 s.
bool WaitReceived(size_t count)
{
    std::unique_lock<std::mutex> lock(g_m);
    return g_cv.wait_for(lock, std::chrono::seconds(30), [&] { return g_received.size() >= count; });
}

// Message, key and pointer handlers in that order, as the callback struct takes them.
const HOA_APP_CALLBACKS_T kCallbacks = {&TestMsgHandler, &TestKeyHandler, &TestMouseHandler};

class HestoTest : public ::testing::Test {
protected:
    // Deleting the log gives each test a log holding only its own lines; g_received is cleared
    // under the lock because callback threads also touch it.
    void SetUp() override
    {
        hestostandin::Reset();
        fs::remove(g_files->dir / "calls.log");
        std::lock_guard<std::mutex> lock(g_m);
        g_received.clear();
    }
    void TearDown() override
    {
        unsetenv("HESTO_RESULT");
        unsetenv("HESTO_DELAY_MS");
        unsetenv("HESTO_PLAYING");
        unsetenv("HESTO_LOCALE");
        unsetenv("HESTO_STORAGE");
    }
};

// The log line a call must produce, paired with a lambda that makes exactly that call.
struct CallCase {
    const char* line;
    std::function<int()> call;
};

// The out-parameters are statics so captureless lambdas can reach them; the list is built once on
// first use and shared by later calls.
const std::vector<CallCase>& AllCalls()
{
    static uint32_t u32;
    static uint16_t u16;
    static int i1, i2;
    static signed char strength;
    static char path[256];
    static HOA_MEDIA_PLAY_INFO_T info;
    static HOA_NETWORK_SETTINGS_T net;
    static const std::vector<CallCase> calls = {
        {"HOA_APP_RegisterToMgrEx 1 5 8 TestMsgHandler null TestMouseHandler",
            [] {
                HOA_APP_CALLBACKS_T cb = {&TestMsgHandler, nullptr, &TestMouseHandler};
                // A missing key handler is logged as "null" in place of a function name.
                return HOA_APP_RegisterToMgrEx(1, 5, 8, &cb);
            }},
        {"HOA_APP_RegisterToUpCtrl", [] { return HOA_APP_RegisterToUpCtrl(); }},
        {"HOA_APP_SetReady", [] { return HOA_APP_SetReady(); }},
        {"HOA_APP_RequestFocus", [] { return HOA_APP_RequestFocus(); }},
        {"HOA_APP_ReleaseFocus 7", [] { return HOA_APP_ReleaseFocus(7); }},
        {"HOA_APP_DeregisterFromMgr -1", [] { return HOA_APP_DeregisterFromMgr(-1); }},
        {"HOA_APP_DeregisterFromUpCtrl", [] { return HOA_APP_DeregisterFromUpCtrl(); }},
        {"HOA_CTRL_SwitchToOSD 0 0", [] { return HOA_CTRL_SwitchToOSD(0, 0); }},
        {"HOA_CTRL_SendMessage 164 0", [] { return HOA_CTRL_SendMessage(HOA_CTRL_MSG_HOST_LOADINGICON_OFF, 0); }},
        {"HOA_CTRL_GetLocaleInfo 1", [] { return HOA_CTRL_GetLocaleInfo(1, &u32); }},
        {"HOA_CTRL_SetScreensaverOff 1", [] { return HOA_CTRL_SetScreensaverOff(1); }},
        {"HOA_TV_GetDisplayMode", [] { return HOA_TV_GetDisplayMode(&u32); }},
        {"HOA_TV_SetDisplayMode 0", [] { return HOA_TV_SetDisplayMode(0); }},
        {"HOA_TV_SetAVBlock 1 1", [] { return HOA_TV_SetAVBlock(1, 1); }},
        {"HOA_TV_ResetAVBlock", [] { return HOA_TV_ResetAVBlock(); }},
        {"HOA_MEDIA_Initialize 0", [] { return HOA_MEDIA_Initialize(0); }},
        {"HOA_MEDIA_GetPlayInfo 0", [] { return HOA_MEDIA_GetPlayInfo(0, &info); }},
        {"HOA_MEDIA_StopStream", [] { return HOA_MEDIA_StopStream(); }},
        {"HOA_MEDIA_EndChannel 0", [] { return HOA_MEDIA_EndChannel(0); }},
        {"HOA_IO_GetAvailableStorage", [] { return HOA_IO_GetAvailableStorage(&u32); }},
        {"HOA_IO_GetStoragePath 16 256", [] { return u16 = 256, HOA_IO_GetStoragePath(0x10, &u16, path); }},
        {"HOA_IO_GetNetworkSettings 2", [] { return HOA_IO_GetNetworkSettings(2, &net); }},
        {"HOA_IO_SetNetworkSettings 1 10.1.2.3",
            [] {
                // The bytes 10, 1, 2, 3 with the first octet lowest are logged as the dotted
                // 10.1.2.3.
                net.ipAddress = 10 | 1 << 8 | 2 << 16 | 3u << 24;
                return HOA_IO_SetNetworkSettings(1, &net);
            }},
        {"HOA_IO_GetNetworkStatus 192.0.2.7", [] { return HOA_IO_GetNetworkStatus("192.0.2.7", &i1, &i2); }},
        {"HOA_IO_GetNetworkStatus null", [] { return HOA_IO_GetNetworkStatus(nullptr, &i1, &i2); }},
        {"HOA_IO_GetWirelessNetworkStatus", [] { return HOA_IO_GetWirelessNetworkStatus(&strength); }},
        {"HOA_IO_CopyFile /nonexistent/a /nonexistent/b",
            [] { return HOA_IO_CopyFile("/nonexistent/a", "/nonexistent/b"); }},
        {"HOA_IO_MoveFile /nonexistent/a /nonexistent/b",
            [] { return HOA_IO_MoveFile("/nonexistent/a", "/nonexistent/b"); }},
        {"HOA_IO_DeleteFile /nonexistent/a 1", [] { return HOA_IO_DeleteFile("/nonexistent/a", 1); }},
    };
    return calls;
}

TEST_F(HestoTest, EveryCallIsRecordedAndLoggedWithItsArgumentsAndAnswersItsScriptedResult)
{
    std::vector<std::string> lines;
    for (const CallCase& c : AllCalls()) {
        // The call's name is the text up to the first space; if there were no space, npos would
        // keep the whole line.
        std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
        // HOA_IO_GetNetworkStatus appears twice, so its result is set twice to the same value.
        hestostandin::SetResult(name, -7);
        EXPECT_EQ(c.call(), -7) << c.line;
        lines.push_back(c.line);
    }
    std::vector<std::string> recorded;
    for (const auto& call : hestostandin::Calls())
        recorded.push_back(call.Line());
    EXPECT_THAT(recorded, ElementsAreArray(lines));
    // The log must hold the same lines in the same order as the in-process records.
    EXPECT_THAT(LogLines(), ElementsAreArray(lines));
}

TEST_F(HestoTest, ResultsComeFromTheEnvironmentUnlessScriptedInProcess)
{
    // A comma-separated list of name=value; names not listed, like RequestFocus below, answer the
    // default 0.
    setenv("HESTO_RESULT", "HOA_APP_SetReady=-1,HOA_TV_ResetAVBlock=3", 1);
    EXPECT_EQ(HOA_APP_SetReady(), -1);
    EXPECT_EQ(HOA_TV_ResetAVBlock(), 3);
    EXPECT_EQ(HOA_APP_RequestFocus(), 0);
    // An in-process result wins over the environment for the same name.
    hestostandin::SetResult("HOA_APP_SetReady", 0);
    EXPECT_EQ(HOA_APP_SetReady(), 0);
}

TEST_F(HestoTest, ACallWaitsForItsScriptedDelay)
{
    // The delays add because the calls run one after the other: 40 ms + 30 ms gives at least 70
    // ms.
    hestostandin::SetDelay("HOA_APP_SetReady", std::chrono::milliseconds(40));
    setenv("HESTO_DELAY_MS", "HOA_APP_RequestFocus=30", 1);
    auto start = std::chrono::steady_clock::now();
    HOA_APP_SetReady();
    HOA_APP_RequestFocus();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(70));
}

TEST_F(HestoTest, QueriesAnswerDefaultEnvironmentAndInProcessDeviceData)
{
    HOA_MEDIA_PLAY_INFO_T info;
    ASSERT_EQ(HOA_MEDIA_GetPlayInfo(0, &info), 0);
    EXPECT_EQ(info.playing, 0u);
    setenv("HESTO_PLAYING", "1", 1);
    ASSERT_EQ(HOA_MEDIA_GetPlayInfo(0, &info), 0);
    EXPECT_EQ(info.playing, 1u);
    // In-process play info wins over HESTO_PLAYING=1 from the environment.
    hestostandin::SetPlayInfo(HOA_MEDIA_PLAY_INFO_T{0, {}});
    ASSERT_EQ(HOA_MEDIA_GetPlayInfo(0, &info), 0);
    EXPECT_EQ(info.playing, 0u);

    uint32_t locale = 0;
    ASSERT_EQ(HOA_CTRL_GetLocaleInfo(1, &locale), 0);
    EXPECT_EQ(locale, 0x454E4700u);  // "ENG", first letter highest
    setenv("HESTO_LOCALE", "spa", 1);
    ASSERT_EQ(HOA_CTRL_GetLocaleInfo(1, &locale), 0);
    // The letters of "spa" packed the same way, first letter highest and the low byte zero.
    EXPECT_EQ(locale, 0x73706100u);

    // Starting at 9 shows whether the query actually wrote the scripted 3.
    uint32_t mode = 9;
    hestostandin::SetDisplayMode(3);
    ASSERT_EQ(HOA_TV_GetDisplayMode(&mode), 0);
    EXPECT_EQ(mode, 3u);

    int type = 0, status = 0;
    signed char strength = 0;
    // A null host answers the defaults of Ethernet and connected.
    ASSERT_EQ(HOA_IO_GetNetworkStatus(nullptr, &type, &status), 0);
    EXPECT_EQ(type, HOA_NETWORK_TYPE_ETHERNET);
    EXPECT_EQ(status, HOA_NETWORK_CONNECTED);
    hestostandin::SetNetworkStatus(HOA_NETWORK_TYPE_WIRELESS, HOA_NETWORK_LINK_CONNECTED);
    hestostandin::SetWirelessStrength(-40);
    ASSERT_EQ(HOA_IO_GetNetworkStatus(nullptr, &type, &status), 0);
    ASSERT_EQ(HOA_IO_GetWirelessNetworkStatus(&strength), 0);
    EXPECT_EQ(type, HOA_NETWORK_TYPE_WIRELESS);
    EXPECT_EQ(status, HOA_NETWORK_LINK_CONNECTED);
    EXPECT_EQ(strength, -40);

    // A failed query leaves its out-parameter alone.
    hestostandin::SetResult("HOA_TV_GetDisplayMode", -1);
    mode = 77;
    EXPECT_EQ(HOA_TV_GetDisplayMode(&mode), -1);
    EXPECT_EQ(mode, 77u);
}

TEST_F(HestoTest, StoragesAndTheirPaths)
{
    uint32_t mask = 0;
    uint16_t length = 256;
    char path[256];
    ASSERT_EQ(HOA_IO_GetAvailableStorage(&mask), 0);
    // By default only mask bit 0x1 is present, at /mnt/flash.
    EXPECT_EQ(mask, 0x1u);
    ASSERT_EQ(HOA_IO_GetStoragePath(0x1, &length, path), 0);
    EXPECT_STREQ(path, "/mnt/flash");

    // Keys are decimal masks: 2 and 32 give the mask 0x22, and the default flash entry is no
    // longer reported.
    setenv("HESTO_STORAGE", "2=/mnt/hdd,32=/mnt/usb2", 1);
    ASSERT_EQ(HOA_IO_GetAvailableStorage(&mask), 0);
    EXPECT_EQ(mask, 0x22u);
    ASSERT_EQ(HOA_IO_GetStoragePath(0x20, &length, path), 0);
    EXPECT_STREQ(path, "/mnt/usb2");

    // The in-process list replaces the environment's: 0x2 | 0x10 gives 0x12.
    hestostandin::SetStorage({{0x2, "/hdd"}, {0x10, "/usb1"}});
    ASSERT_EQ(HOA_IO_GetAvailableStorage(&mask), 0);
    EXPECT_EQ(mask, 0x12u);
    ASSERT_EQ(HOA_IO_GetStoragePath(0x10, &length, path), 0);
    EXPECT_STREQ(path, "/usb1");
    EXPECT_EQ(HOA_IO_GetStoragePath(0x1, &length, path), -1);  // not present
    length = 5;
    // With a length of 5 the path does not fit, so the call fails rather than truncating.
    EXPECT_EQ(HOA_IO_GetStoragePath(0x10, &length, path), -1);  // "/usb1" and its NUL need 6
}

TEST_F(HestoTest, NetworkRecordsKeepTheDeviceByteLayoutAndWhatWasSet)
{
    // Default wired record; the offsets checked match the layout checked field by field in the io
    // test.
    HOA_NETWORK_SETTINGS_T wired;
    ASSERT_EQ(HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRED, &wired), 0);
    uint8_t bytes[36];
    std::memcpy(bytes, &wired, sizeof bytes);
    EXPECT_THAT(std::vector<uint8_t>(bytes, bytes + 4), ElementsAre(192, 0, 2, 10));  // first octet lowest
    EXPECT_THAT(std::vector<uint8_t>(bytes + 4, bytes + 8), ElementsAre(255, 255, 255, 0));
    EXPECT_THAT(std::vector<uint8_t>(bytes + 20, bytes + 26), ElementsAre(2, 0, 0, 0, 0, 1));
    EXPECT_THAT(std::vector<uint8_t>(bytes + 28, bytes + 32), ElementsAre(192, 0, 2, 1));
    EXPECT_EQ(bytes[32], 1);  // DHCP on

    HOA_NETWORK_SETTINGS_T changed = wired;
    changed.ipAddress = 192 | 0 << 8 | 2 << 16 | 99u << 24;
    ASSERT_EQ(HOA_IO_SetNetworkSettings(HOA_NETWORK_WIRED, &changed), 0);
    HOA_NETWORK_SETTINGS_T back, wireless;
    ASSERT_EQ(HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRED, &back), 0);
    ASSERT_EQ(HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRELESS, &wireless), 0);
    EXPECT_EQ(std::memcmp(&back, &changed, sizeof back), 0);
    // Setting the wired record leaves the wireless record apart.
    EXPECT_NE(wireless.ipAddress, changed.ipAddress);
    EXPECT_EQ(hestostandin::Calls().back().Line(), "HOA_IO_GetNetworkSettings 2");
    // Index 0 is the first GetNetworkSettings, so index 1 is the set, logged with its address
    // dotted.
    EXPECT_EQ(hestostandin::Calls()[1].Line(), "HOA_IO_SetNetworkSettings 1 192.0.2.99");
}

TEST_F(HestoTest, FileCallsActOnTheFileSystemUnlessScripted)
{
    fs::path a = g_files->dir / "a", b = g_files->dir / "b", c = g_files->dir / "c";
    std::ofstream(a) << "content";
    EXPECT_EQ(HOA_IO_CopyFile(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(HOA_IO_MoveFile(b.c_str(), c.c_str()), 0);
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(testkit::ReadFile(c), "content");
    EXPECT_EQ(HOA_IO_DeleteFile(c.c_str(), 1), 0);
    EXPECT_FALSE(fs::exists(c));
    // Deleting a file that is already gone answers -1, and so does copying from it.
    EXPECT_EQ(HOA_IO_DeleteFile(c.c_str(), 1), -1);
    EXPECT_EQ(HOA_IO_CopyFile(c.c_str(), b.c_str()), -1);

    // A scripted result skips the file system, so a is still there afterwards.
    hestostandin::SetResult("HOA_IO_DeleteFile", 0);
    EXPECT_EQ(HOA_IO_DeleteFile(a.c_str(), 1), 0);
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(HestoTest, CallbacksRunOnTheStandInsThreadOnlyWhileRegistered)
{
    // Firing before registration answers -1 and calls no handler, but it still logs "not
    // registered".
    EXPECT_EQ(hestostandin::FireKey(3, ADDON_KEY_PRESS), -1);
    ASSERT_EQ(HOA_APP_RegisterToMgrEx(1, 5, 8, &kCallbacks), 0);
    EXPECT_TRUE(hestostandin::Registered());
    // Each Fire call returns the handler's own result: 11, 1 and 2 here.
    EXPECT_EQ(hestostandin::FireMessage(HOA_MSG_EXECUTE, 0, std::string("game.swf")), 11);
    EXPECT_EQ(hestostandin::FireKey(67, ADDON_KEY_RELEASE), 1);
    EXPECT_EQ(hestostandin::FirePointer(-5, 700, 0, ADDON_KEY_POINTER_MOVE), 2);
    ASSERT_EQ(HOA_APP_DeregisterFromMgr(0), 0);
    EXPECT_EQ(hestostandin::FireKey(4, ADDON_KEY_PRESS), -1);

    EXPECT_THAT(ReceivedTexts(), ElementsAre("msg 3 0 game.swf", "key 67 1", "pointer -5 700 0 3"));
    // Held while iterating because callback threads write g_received.
    std::lock_guard<std::mutex> lock(g_m);
    for (auto& r : g_received) {
        EXPECT_EQ(r.thread, hestostandin::CallbackThread());
        EXPECT_NE(r.thread, std::this_thread::get_id());
    }
    // Conditions and message types appear as numbers: release is logged as 1 and pointer move as
    // 3. A message logs its payload length, 8 for "game.swf", rather than its bytes.
    EXPECT_THAT(LogLines(),
        ElementsAre("callback key 3 0", "callback key not registered",
            "HOA_APP_RegisterToMgrEx 1 5 8 TestMsgHandler TestKeyHandler TestMouseHandler", "callback msg 3 0 size=8",
            "callback msg returned 11", "callback key 67 1", "callback key returned 1", "callback pointer -5 700 0 3",
            "callback pointer returned 2", "HOA_APP_DeregisterFromMgr 0", "callback key 4 0",
            "callback key not registered"));
}

TEST_F(HestoTest, AbsentCallbacksAreNotCalled)
{
    // Only the key handler is given; the other two slots are null.
    HOA_APP_CALLBACKS_T keyOnly = {nullptr, &TestKeyHandler, nullptr};
    ASSERT_EQ(HOA_APP_RegisterToMgrEx(1, 5, 8, &keyOnly), 0);
    // A fire with no handler behind it answers -1 and calls nothing.
    EXPECT_EQ(hestostandin::FireMessage(HOA_MSG_FOCUS_IN, 0, std::string()), -1);
    EXPECT_EQ(hestostandin::FirePointer(1, 2, 3, ADDON_KEY_PRESS), -1);
    EXPECT_EQ(hestostandin::FireKey(5, ADDON_KEY_PRESS), 1);
    EXPECT_THAT(ReceivedTexts(), ElementsAre("key 5 0"));
}

TEST_F(HestoTest, TheInputFileFiresCallbacksInOrderOnceRegistered)
{
    {
        std::ofstream input(g_files->dir / "input");
        // "msg" keeps all the text after the sub-code, spaces included. "msgx" gives the payload
        // as hex byte groups. The bogus line is logged and skipped, and "key 0x43" is read as hex,
        // giving 67.
        input << "msg 3 0 /tmp/a b.swf\n"
              << "msgx 7 0 3412 0000 02000000\n"
              << "bogus line\n"
              << "key 0x43 1\n";
    }
    ASSERT_EQ(HOA_APP_RegisterToMgrEx(1, 5, 8, &kCallbacks), 0);
    // The lines already in the file fire only after registration; the bogus line does not count,
    // so three callbacks are expected.
    ASSERT_TRUE(WaitReceived(3));
    // Appended lines are picked up too; the final text has no newline, so it is not yet a line.
    std::ofstream(g_files->dir / "input", std::ios::app) << "pointer 10 -20 5 3\npointer 1";  // second line incomplete
    ASSERT_TRUE(WaitReceived(4));
    // The msgx hex groups 3412, 0000 and 02000000 become these eight bytes in order.
    std::string binary("\x34\x12\0\0\x02\0\0\0", 8);
    EXPECT_THAT(
        ReceivedTexts(), ElementsAre("msg 3 0 /tmp/a b.swf", "msg 7 0 " + binary, "key 67 1", "pointer 10 -20 5 3"));
    auto log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "callback input ignored: bogus line"), log.end());
    std::lock_guard<std::mutex> lock(g_m);
    for (auto& r : g_received)
        EXPECT_EQ(r.thread, hestostandin::CallbackThread());
}

// Lines prefixed "@2" go to a second callback thread. "@2 wait callback key 999" holds that thread
// until thread 1 has logged the start of key 999. The conditions 0x80000000 and 0xFFFFFFFF name no
// condition and reach the handlers as raw unsigned values.
TEST_F(HestoTest, InputLinesHandedToAnotherCallbackThreadFireThereBesideTheFirst)
{
    {
        std::ofstream input(g_files->dir / "input");
        // Thread 2 fires once thread 1's key 999 is running; that key returns only when a
        // callback of another thread has come.
        input << "@2 wait callback key 999\n"
              << "@2 key 1 0x80000000\n"
              << "@2 pointer -1 2 3 0xFFFFFFFF\n"
              << "key 999 0\n"
              << "@1 key 2 0\n"
              << "@9 key 3 0\n"
              << "note first done\n";
    }
    ASSERT_EQ(HOA_APP_RegisterToMgrEx(1, 5, 8, &kCallbacks), 0);
    // The three callbacks are key 999 on thread 1 and both "@2" lines on thread 2; the "@1" and
    // "@9" lines are expected to be logged as ignored.
    ASSERT_TRUE(WaitReceived(3));
    // The note follows key 999 in thread 1's lines, so its log line shows that key has returned.
    // The second wait covers the end of thread 2's last callback.
    ASSERT_TRUE(standinkit::WaitForCallLogLine("note first done", std::chrono::seconds(30)));
    ASSERT_TRUE(standinkit::WaitForCallLogLine("callback@2 pointer returned 2", std::chrono::seconds(30)));

    // Key 1 may reach its handler before key 999 does: thread 2 begins once key 999 is logged.
    EXPECT_THAT(ReceivedTexts(), UnorderedElementsAre("key 999 0", "key 1 2147483648", "pointer -1 2 3 4294967295"));
    // Maps each text to its thread; the three texts differ, so none overwrites another.
    std::map<std::string, std::thread::id> threadOf;
    {
        std::lock_guard<std::mutex> lock(g_m);
        for (const Received& r : g_received)
            threadOf[r.what] = r.thread;
    }
    EXPECT_EQ(threadOf["key 999 0"], hestostandin::CallbackThread());
    EXPECT_NE(threadOf["key 1 2147483648"], hestostandin::CallbackThread());
    // Both "@2" lines ran on the same second thread.
    EXPECT_EQ(threadOf["pointer -1 2 3 4294967295"], threadOf["key 1 2147483648"]);
    auto log = LogLines();
    // Gives the index of a line, or log.size() when it is absent, so the loop below fails for any
    // missing line.
    auto at = [&](const std::string& line) { return std::find(log.begin(), log.end(), line) - log.begin(); };
    for (const char* line : {"callback key 999 0", "callback@2 key 1 2147483648", "callback@2 key returned 1",
             "callback@2 pointer -1 2 3 4294967295", "callback key returned 1", "callback input ignored: @1 key 2 0",
             "callback input ignored: @9 key 3 0"})
        EXPECT_LT(at(line), static_cast<long>(log.size())) << line;
    // Thread 1 was still in its key while thread 2 fired.
    EXPECT_LT(at("callback key 999 0"), at("callback@2 key 1 2147483648"));
    // Thread 2's key began after key 999 started and before key 999 returned.
    EXPECT_LT(at("callback@2 key 1 2147483648"), at("callback key returned 1"));
}

}  // namespace
