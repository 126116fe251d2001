// The console against the stand-in add-on host: whole sessions through a pipe on standard input,
// compared with their expected output and the host calls they made, and interactive runs in a
// pseudo-terminal.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>
#include <memory>

#include "FileText.h"
#include "TempFiles.h"
#include "console_driver.h"

namespace {

namespace fs = std::filesystem;
using ioapitest::Console;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using Env = std::map<std::string, std::string>;

// ---- Expected output ----

const std::string kMenu = "\n!! Press a control key !!\n"
                          "   a: get available storage\n"
                          "   c: copy file\n"
                          "   d: delete file\n"
                          "   f: move file\n"
                          "   s: get storage path\n"
                          "   m: get wired network setting\n"
                          "   n: set network setting\n"
                          "   i: get wireless network setting\n"
                          "   t: get network status\n"
                          "   e: exit program\n"
                          "\n"
                          "   Input key:";
// Printed for the exit letter; no menu follows it, so a Case that ends with e has kExit as its
// last round.
const std::string kExit = "## E key => EXIT program !!\n";

// A session: the menu and what one round printed after it, round by round.
std::string Transcript(const std::vector<std::string>& rounds)
{
    // Each round is the menu, the newline after its prompt, and the round's own text; a round of
    // "" is a menu at which the input ended, so Transcript({kStorageRound, ""}) is the storage
    // round followed by one bare menu and its newline.
    std::string text;
    for (const std::string& round : rounds)
        text += kMenu + "\n" + round;
    return text;
}

// The host calls of a session: registration with the key callback alone, the tests' calls, and
// deregistration.
std::vector<std::string> Registered(const std::vector<std::string>& calls)
{
    std::vector<std::string> all = {
        "HOA_APP_RegisterToMgrEx 1 5 8 null KeyEventCallback null", "HOA_APP_SetReady", "HOA_APP_RequestFocus"};
    all.insert(all.end(), calls.begin(), calls.end());
    all.push_back("HOA_APP_DeregisterFromMgr 0");
    return all;
}

// ---- Device data ----

const Env kLoopbackSettings = {
    {"IOAPI_PROBE_HOST1", "127.0.0.1"}, {"IOAPI_PROBE_HOST2", "127.0.0.2"}, {"IOAPI_TEST_ADDRESS", "127.0.0.99"}};

const std::string kStorages = "1=/mnt/flash,2=/mnt/hdd,32=/mnt/usb2,128=/mnt/usb4";

const std::string kWired =
    "ip=127.0.0.10,netmask=255.0.0.0,gateway=127.0.0.1,dns1=127.0.0.53,dns2=127.0.1.53,mac=0A:1B:2C:3D:4E:5F,"
    "dhcp=127.0.0.2,dhcpOn=0";
// The console's layout, not the order of kWired: DHCP and MAC come first.
const std::string kWiredRecord = "## M key => get wired network setting !!\n"
                                 "DHCP : OFF\n"
                                 "MAC  : 0A:1B:2C:3D:4E:5F\n"
                                 "ip : 127.0.0.10\n"
                                 "netmask : 255.0.0.0\n"
                                 "gateway : 127.0.0.1\n"
                                 "DNS1 : 127.0.0.53\n"
                                 "DNS2 : 127.0.1.53\n"
                                 "dhcp : 127.0.0.2\n";

// Differs from kWired in every field, so a wireless query answered from the wired record would
// show in the output.
const std::string kWireless =
    "ip=127.0.1.10,netmask=255.255.0.0,gateway=127.0.1.1,dns1=127.0.1.53,dns2=127.0.1.54,mac=02:00:00:00:00:02,"
    "dhcp=127.0.1.1,dhcpOn=1";

const std::string kStorageRound = "## A key => get available storage !!\n"
                                  "\n"
                                  "Internal Flash: O \n"
                                  "Internal HDD: O \n"
                                  "External USB1: X \n"
                                  "External USB2: O \n"
                                  "External USB3: X \n"
                                  "External USB4: O \n";

const std::string kSetNetwork = "## N key => set network setting !!\n";
const std::string kNetworkStatus = "## T key => get network status !!\n";
// The storage-path round opens with this heading line; the per-storage lines or a failure follow
// it.
const std::string kStoragePath = "## S key => get storage path !!\nStorage path\n";

// ---- Fixture ----

struct Outcome {
    // What Console::Wait returned: 0 for a clean exit, -1 when the session did not end in time.
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> calls;
};

// Appended to failed expectations so that a mismatch shows the whole session, calls one per line.
std::string Describe(const Outcome& run)
{
    std::string text = "status " + std::to_string(run.status) + "\n--- stdout\n" + run.out + "\n--- stderr\n" +
        run.err + "\n--- calls\n";
    for (const std::string& call : run.calls)
        text += call + "\n";
    return text;
}

// One session and what it should show.
struct Case {
    const char* name;
    Env env;
    std::string input;
    // One entry per menu round, passed to Transcript; the last is kExit, or "" when the input ends
    // at a menu.
    std::vector<std::string> rounds;
    std::vector<std::string> calls;  // between registration and deregistration
};

class ConsoleTest : public ::testing::Test {
protected:
    // std::map::insert leaves existing keys alone, so settings_ win over env for the three IOAPI_
    // variables; the settings test clears settings_ so that its own values get through.
    Env With(const Env& env) const
    {
        Env all = settings_;
        all.insert(env.begin(), env.end());
        return all;
    }

    // A whole session whose input is in the pipe from the start.
    Outcome Session(const std::string& input, const Env& env = {})
    {
        // Every session of a test shares dir_, so the previous session's call log is removed
        // before the next console starts.
        fs::remove(dir_ / "calls.log");
        Console console(Console::Input::Pipe, dir_, With(env));
        // The whole input is written and closed before waiting, so the console sees end of input
        // after the last line whether or not the input holds e.
        console.Type(input);
        console.CloseInput();
        // Wait returns -1 when the console does not end within its limit, which fails the status
        // check in Check.
        int status = console.Wait();
        return {status, console.Output(), console.Errors(), console.Calls()};
    }

    // Demands status 0, the exact stdout, an empty stderr and the exact call sequence; EXPECT
    // keeps checking after a mismatch, and each message names the case, since one test body runs
    // several.
    void Check(const Case& c)
    {
        Outcome run = Session(c.input, c.env);
        EXPECT_EQ(run.status, 0) << c.name << "\n" << Describe(run);
        EXPECT_EQ(run.out, Transcript(c.rounds)) << c.name << "\n" << Describe(run);
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_THAT(run.calls, ElementsAreArray(Registered(c.calls))) << c.name << "\n" << Describe(run);
    }

    std::string Replace(std::string text, const std::string& from, const std::string& to) const
    {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
        return text;
    }

    // folder_ is declared before dir_, so it exists when dir_ is initialised from its path.
    testkit::TempFolder folder_{"ioapi_console_test"};
    fs::path dir_ = folder_.Path();
    // Loopback addresses by default, so the probe and set-network cases expect 127.0.0.x values
    // rather than the build's.
    Env settings_ = kLoopbackSettings;
};

// ---- The menu entries ----

TEST_F(ConsoleTest, EveryMenuEntryPrintsWhatTheHostAnswers)
{
    const Case cases[] = {
        {"available storage", {{"HESTO_STORAGE", kStorages}}, "a\ne\n", {kStorageRound, kExit},
            {"HOA_IO_GetAvailableStorage"}},
        {"storage path", {{"HESTO_STORAGE", kStorages}}, "s\ne\n",
            {kStoragePath +
                    "Internal Flash : /mnt/flash \n"
                    "Internal HDD : /mnt/hdd \n"
                    "External USB2 : /mnt/usb2 \n"
                    "External USB4 : /mnt/usb4 \n",
                kExit},
            {"HOA_IO_GetAvailableStorage", "HOA_IO_GetStoragePath 1 256", "HOA_IO_GetStoragePath 2 256",
                "HOA_IO_GetStoragePath 32 256", "HOA_IO_GetStoragePath 128 256"}},
        {"wired network setting", {{"HESTO_NETWORK_WIRED", kWired}}, "m\ne\n", {kWiredRecord, kExit},
            {"HOA_IO_GetNetworkSettings 1"}},
        {"wireless network setting", {{"HESTO_NETWORK_WIRELESS", kWireless}}, "i\ne\n",
            {"## I key => get wireless network setting !!\n"
             "DHCP : ON\n"
             "MAC  : 02:00:00:00:00:02\n"
             "ip : 127.0.1.10\n"
             "netmask : 255.255.0.0\n"
             "gateway : 127.0.1.1\n"
             "DNS1 : 127.0.1.53\n"
             "DNS2 : 127.0.1.54\n"
             "dhcp : 127.0.1.1\n",
                kExit},
            {"HOA_IO_GetNetworkSettings 2"}},
        // The wired record afterwards is the one from before, field by field.
        {"set network setting", {{"HESTO_NETWORK_WIRED", kWired}}, "n\nm\ne\n",
            {kSetNetwork + "current ip : 127.0.0.10\nset ip : 127.0.0.99\nreset ip : 127.0.0.10\n", kWiredRecord,
                kExit},
            {"HOA_IO_GetNetworkSettings 1", "HOA_IO_SetNetworkSettings 1 127.0.0.99", "HOA_IO_GetNetworkSettings 1",
                "HOA_IO_SetNetworkSettings 1 127.0.0.10", "HOA_IO_GetNetworkSettings 1",
                "HOA_IO_GetNetworkSettings 1"}},
        {"network status over Ethernet",
            {{"HESTO_NETWORK_STATUS", "1"}, {"HESTO_HOST_STATUS", "127.0.0.1=3,127.0.0.2=2"}}, "t\ne\n",
            {kNetworkStatus +
                    "0/1 Ethernet Link Connected\n"
                    "0/3 127.0.0.1 : Network Connected\n"
                    "0/2 127.0.0.2 : Network Disconnected\n",
                kExit},
            {"HOA_IO_GetNetworkStatus null", "HOA_IO_GetNetworkStatus 127.0.0.1", "HOA_IO_GetNetworkStatus 127.0.0.2"}},
        {"network status over wireless",
            {{"HESTO_NETWORK_TYPE", "2"}, {"HESTO_NETWORK_STATUS", "0"}, {"HESTO_WIRELESS_STRENGTH", "-42"},
                {"HESTO_HOST_STATUS", "127.0.0.1=1,127.0.0.2=7"}},
            "t\ne\n",
            {kNetworkStatus +
                    "0/0 Wifi Link Disconnected\n"
                    "signal strength : -42\n"
                    "0/1 127.0.0.1 : Link Connected\n"
                    "0/7 127.0.0.2 : Link Disconnected\n",
                kExit},
            {"HOA_IO_GetNetworkStatus null", "HOA_IO_GetWirelessNetworkStatus", "HOA_IO_GetNetworkStatus 127.0.0.1",
                "HOA_IO_GetNetworkStatus 127.0.0.2"}},
        {"exit", {}, "e\n", {kExit}, {}},
        // Letters are lower case only.
        {"upper-case and unknown keys", {}, "A\nC\nE\nz\n?\ne\n",
            {"## A key => ??\n", "## C key => ??\n", "## E key => ??\n", "## z key => ??\n", "## ? key => ??\n", kExit},
            {}},
    };
    // Check uses EXPECT, so a failing case does not stop the later ones from being checked.
    for (const Case& c : cases)
        Check(c);
}

TEST_F(ConsoleTest, FileEntriesActOnTheFilesNamed)
{
    // Absolute paths under dir_, so the answers do not depend on the console's working folder.
    const std::string a = (dir_ / "a").string(), b = (dir_ / "b").string(), c = (dir_ / "c").string();
    testkit::WriteFile(a, "content");
    // Both prompts end without a newline and the pipe echoes nothing, so a copy or move round
    // shows them back to back.
    const std::string prompts = "input source file : input destination file : ";

    Check({"copy", {}, "c\n" + a + "\n" + b + "\ne\n", {"## C key => copy file !!\n" + prompts, kExit},
        {"HOA_IO_CopyFile " + a + " " + b}});
    // The copy leaves its source as it was.
    EXPECT_EQ(testkit::ReadFile(a), "content");
    EXPECT_EQ(testkit::ReadFile(b), "content");

    Check({"move", {}, "f\n" + b + "\n" + c + "\ne\n", {"## F key => move file !!\n" + prompts, kExit},
        {"HOA_IO_MoveFile " + b + " " + c}});
    // The move left nothing at b and carried its content to c.
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(testkit::ReadFile(c), "content");

    // Empty answer lines are read again.
    Check({"delete", {}, "d\n\n\n" + c + "\ne\n", {"## D key => delete file !!\ninput source file : ", kExit},
        {"HOA_IO_DeleteFile " + c + " 1"}});
    EXPECT_FALSE(fs::exists(c));
    // Only the named file went; a, the copy's source earlier, is still there.
    EXPECT_TRUE(fs::exists(a));
}

TEST_F(ConsoleTest, KeyCallbackPrintsEveryKeyAndLeavesItToThePlatform)
{
    const fs::path keys = dir_ / "keys";
    testkit::WriteFile(keys, "");
    Console console(Console::Input::Pipe, dir_, With({{"HESTO_INPUT", keys.string()}}));
    // Waiting for the prompt first puts the key lines after the menu in the output, as the
    // expected text below needs.
    ASSERT_TRUE(console.WaitFor("   Input key:")) << console.Output();
    // Two events for key 0x1b, with last field 0 and 1, and one for 0x2f; only 0x1b with 0 prints
    // PRESSED, the others print else.
    std::ofstream(keys, std::ios::app) << "key 0x1b 0\nkey 0x1b 1\nkey 0x2f 2\n";
    ASSERT_TRUE(console.WaitFor("KEY : 0x2f else\n")) << console.Output();
    // All three callbacks have returned before e is typed, so their lines come before the exit
    // round.
    ASSERT_TRUE(console.WaitForCall("callback key returned 0", 3));
    console.Type("e\n");
    EXPECT_EQ(console.Wait(), 0);

    // Transcript({kExit}) without its menu is "\n" + kExit: the key lines sit between the prompt
    // and the newline that the e line brings.
    EXPECT_EQ(console.Output(),
        kMenu + "KEY : 0x1b PRESSED\nKEY : 0x1b else\nKEY : 0x2f else\n" + Transcript({kExit}).substr(kMenu.size()));
    std::vector<std::string> calls = console.Calls();
    // The log writes key codes in decimal: 0x1b is 27 and 0x2f is 47.
    EXPECT_THAT(calls, IsSupersetOf({"callback key 27 0", "callback key 27 1", "callback key 47 2"}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "callback key returned 0"), 3);  // left to the platform
}

// ---- Mends ----

TEST_F(ConsoleTest, EndOfInputEndsTheProgramWithDeregistration)
{
    // The console ends with status 0 and deregisters even when the input runs out; "" as a last
    // round is a menu printed just before the end, and a case that ends within a dialogue has no
    // round after it.
    const Case cases[] = {
        {"nothing typed", {}, "", {""}, {}},
        {"after a test", {{"HESTO_STORAGE", kStorages}}, "a\n", {kStorageRound, ""}, {"HOA_IO_GetAvailableStorage"}},
        {"at a file prompt", {}, "c\n/tmp/nowhere\n",
            {"## C key => copy file !!\ninput source file : input destination file : "}, {}},
        {"after empty answer lines", {}, "d\n\n\n", {"## D key => delete file !!\ninput source file : "}, {}},
    };
    for (const Case& c : cases)
        Check(c);
}

TEST_F(ConsoleTest, AnOverLongAnswerIsDroppedWholeWithoutAHostCall)
{
    // A file whose path has exactly the 255 characters an answer may have.
    const std::string longest = (dir_ / std::string(254 - dir_.string().size(), 'v')).string();
    ASSERT_EQ(longest.size(), 255u);
    // Its content shows below whether any cut answer reached it.
    testkit::WriteFile(longest, "kept");
    const std::string tooLong = "\ninput too long (at most 255 characters)\n";
    const std::string tail = (dir_ / "tail").string();

    // Cut at 255 characters, the answer would name that file, and its tail would be read next.
    Check({"delete", {}, "d\n" + longest + "/x\ne\n",
        {"## D key => delete file !!\ninput source file : " + tooLong, kExit}, {}});
    // The source here has 255 characters plus the length of tail; the dialogue still asks for the
    // destination, reads tail and drops it with the source, so no copy is made.
    Check({"copy", {}, "c\n" + longest + tail + "\n" + tail + "\ne\n",
        {"## C key => copy file !!\ninput source file : " + tooLong + "input destination file : ", kExit}, {}});
    // The 255-character source is accepted; the over-long destination alone drops the move.
    Check({"move destination", {}, "f\n" + longest + "\n" + longest + tail + "\ne\n",
        {"## F key => move file !!\ninput source file : input destination file : " + tooLong, kExit}, {}});
    EXPECT_EQ(testkit::ReadFile(longest), "kept");
    // No case created tail, so no remainder of a cut answer was used as a file name.
    EXPECT_FALSE(fs::exists(tail));

    // Exactly 255 characters pass and the delete reaches the host.
    Check({"255 characters", {}, "d\n" + longest + "\ne\n", {"## D key => delete file !!\ninput source file : ", kExit},
        {"HOA_IO_DeleteFile " + longest + " 1"}});
    EXPECT_FALSE(fs::exists(longest));
}

TEST_F(ConsoleTest, AnAnswerHoldingANulByteIsDroppedWholeWithoutAHostCall)
{
    const std::string victim = (dir_ / "victim").string(), keep = (dir_ / "keep").string();
    const std::string source = (dir_ / "source").string();
    testkit::WriteFile(victim, "victim");
    testkit::WriteFile(keep, "kept");
    testkit::WriteFile(source, "content");
    // One NUL byte held as a string of length 1, so that concatenation keeps it in the answer.
    const std::string nul(1, '\0');
    const std::string dropped = "\ninput holds a NUL character\n";
    const std::string prompts = "input source file : input destination file : ";

    // As C strings, these answers would name "victim", "keep" and "source".
    Check({"delete", {}, "d\n" + victim + nul + ".bak\ne\n",
        {"## D key => delete file !!\ninput source file : " + dropped, kExit}, {}});
    // Read as a C string, the destination would be keep, and the copy would overwrite it with
    // source's content.
    Check({"copy destination", {}, "c\n" + source + "\n" + keep + nul + ".copy\ne\n",
        {"## C key => copy file !!\n" + prompts + dropped, kExit}, {}});
    // The dropped source still leaves the destination prompt, whose answer keep is read and
    // dropped with it.
    Check({"move source", {}, "f\n" + source + nul + ".old\n" + keep + "\ne\n",
        {"## F key => move file !!\ninput source file : " + dropped + "input destination file : ", kExit}, {}});
    // A NUL alone is dropped too, although as a C string it would be an empty name.
    Check({"a NUL alone", {}, "d\n" + nul + "\ne\n",
        {"## D key => delete file !!\ninput source file : " + dropped, kExit}, {}});
    EXPECT_EQ(testkit::ReadFile(victim), "victim");
    EXPECT_EQ(testkit::ReadFile(keep), "kept");
    // All three files keep their contents, so no dropped answer reached a file call.
    EXPECT_EQ(testkit::ReadFile(source), "content");
}

// A dropped answer ends its whole dialogue: the test's answers after it are read and dropped too,
// so that none of them runs as command letters, and the menu goes on after the dialogue.
TEST_F(ConsoleTest, ADroppedAnswerEndsItsWholeDialogue)
{
    // A relative file as the menu would reach it: "/data/old" read as letters runs the delete test
    // with the answer "ata/old".
    fs::create_directories(dir_ / "ata");
    // The delete round would reach this file through the relative answer ata/old, since the
    // console runs in dir_.
    testkit::WriteFile(dir_ / "ata/old", "old");
    const std::string source = (dir_ / "source").string();
    testkit::WriteFile(source, "content");
    // overLong is one character past the 255 an answer may hold.
    const std::string nul(1, '\0'), overLong(256, 'v');
    const std::string tooLong = "\ninput too long (at most 255 characters)\n";
    const std::string holdsNul = "\ninput holds a NUL character\n";
    const std::string copy = "## C key => copy file !!\ninput source file : ";
    const std::string move = "## F key => move file !!\ninput source file : ";
    const std::string destination = "input destination file : ";
    const Env storages = {{"HESTO_STORAGE", kStorages}};

    // Each case lists calls only for rounds run after the dialogue; an empty list means that no
    // letter of a dropped dialogue's later answers ran.
    const Case cases[] = {
        {"source with a NUL, then a path whose letters would delete", {}, "c\n" + source + nul + "\n/data/old\ne\n",
            {copy + holdsNul + destination, kExit}, {}},
        {"over-long source, then a path whose letters would set the network", {{"HESTO_NETWORK_WIRED", kWired}},
            "c\n" + overLong + "\n/mnt/x\ne\n", {copy + tooLong + destination, kExit}, {}},
        // The answer after a dropped one is read as answers are: empty lines are read again.
        {"empty lines before the dropped dialogue's last answer", storages, "f\n" + overLong + "\n\n\n/mnt/x\na\ne\n",
            {move + tooLong + destination, kStorageRound, kExit}, {"HOA_IO_GetAvailableStorage"}},
        {"both answers dropped", storages, "c\n" + nul + "\n" + overLong + "\na\ne\n",
            {copy + holdsNul + destination + tooLong, kStorageRound, kExit}, {"HOA_IO_GetAvailableStorage"}},
        // Nothing is left of the dialogue: the next line is the menu's.
        {"the last answer dropped", storages, "f\n" + source + "\n/mnt/" + nul + "\na\ne\n",
            {move + destination + holdsNul, kStorageRound, kExit}, {"HOA_IO_GetAvailableStorage"}},
        {"the input ends before the dialogue does", {}, "c\n" + overLong + "\n/data/old",
            {copy + tooLong + destination}, {}},
        // A later dialogue is not touched.
        {"a good dialogue after a dropped one", {}, "c\n" + overLong + "\nx\nd\nata/old\ne\n",
            {copy + tooLong + destination, "## D key => delete file !!\ninput source file : ", kExit},
            {"HOA_IO_DeleteFile ata/old 1"}},
    };
    for (const Case& c : cases) {
        // Only the last case may delete the file, so every earlier case must leave it in place.
        EXPECT_TRUE(fs::exists(dir_ / "ata/old")) << "before " << c.name;
        Check(c);
    }
    EXPECT_FALSE(fs::exists(dir_ / "ata/old"));  // the console works in dir_: the last case deleted it
    // The copy source is never altered by a dropped copy or move.
    EXPECT_EQ(testkit::ReadFile(source), "content");
}

// Lines may end with CR LF, and the rest of the menu's line is no answer: a file test's answers are
// the lines after the letter's, so that none of them runs as command letters.
TEST_F(ConsoleTest, AnswersAreTheLinesAfterTheMenusLineEvenWhenLinesEndWithCrLf)
{
    // 255 characters, as in the over-long test; a CR left on the answer would make it 256 and drop
    // it.
    const std::string longest = (dir_ / std::string(254 - dir_.string().size(), 'v')).string();
    ASSERT_EQ(longest.size(), 255u);
    const std::string overLong(256, 'v');
    const std::string tooLong = "\ninput too long (at most 255 characters)\n";
    const std::string copy = "## C key => copy file !!\ninput source file : input destination file : ";
    const std::string move = "## F key => move file !!\ninput source file : input destination file : ";
    const std::string remove = "## D key => delete file !!\ninput source file : ";
    const Env storages = {{"HESTO_STORAGE", kStorages}};

    // Relative answers such as victim name files in dir_, the console's working folder; storages
    // lets a trailing a round show that the menu took that line as a letter.
    const Case cases[] = {
        {"delete, then a letter", storages, "d\r\nvictim\r\na\r\ne\r\n", {remove, kStorageRound, kExit},
            {"HOA_IO_DeleteFile victim 1", "HOA_IO_GetAvailableStorage"}},
        {"copy", {}, "c\r\nsource\r\ncopy\r\ne\r\n", {copy, kExit}, {"HOA_IO_CopyFile source copy"}},
        {"move after empty lines", {}, "f\r\n\r\nsource\r\n\r\n\nmoved\r\ne\r\n", {move, kExit},
            {"HOA_IO_MoveFile source moved"}},
        {"an answer of 255 characters", {}, "d\r\n" + longest + "\r\ne\r\n", {remove, kExit},
            {"HOA_IO_DeleteFile " + longest + " 1"}},
        {"a dropped answer", storages, "c\r\n" + overLong + "\r\n/mnt/x\r\na\r\ne\r\n",
            {"## C key => copy file !!\ninput source file : " + tooLong + "input destination file : ", kStorageRound,
                kExit},
            {"HOA_IO_GetAvailableStorage"}},
        {"the rest of the menu's line", {}, "dkeep\nvictim\ne\n", {remove, kExit}, {"HOA_IO_DeleteFile victim 1"}},
        {"the rest of the menu's line with CR LF", {}, "c \r\nsource\r\ncopy\r\ne\r\n", {copy, kExit},
            {"HOA_IO_CopyFile source copy"}},
        // A CR alone ends no line: the menu reads it as a letter.
        {"a CR alone", {}, "\re\n", {"## \r key => ??\n", kExit}, {}},
    };
    for (const Case& c : cases) {
        // Earlier cases delete, copy from or move these, so each case starts with all three
        // present.
        for (const std::string& file : {(dir_ / "victim").string(), (dir_ / "source").string(), longest})
            testkit::WriteFile(file, "content");
        Check(c);
    }
    // copy and moved are relative answers from the copy and move cases, created in dir_.
    EXPECT_TRUE(fs::exists(dir_ / "copy") && fs::exists(dir_ / "moved"));
}

TEST_F(ConsoleTest, ALastAnswerWithoutALineEndIsNotUsed)
{
    const std::string victim = (dir_ / "victim").string(), keep = (dir_ / "keep").string();
    testkit::WriteFile(victim, "victim");
    testkit::WriteFile(keep, "kept");
    const std::string prompts = "input source file : input destination file : ";

    // The input ends within the line: it may have been cut short of the name meant.
    const Case cases[] = {
        {"delete", {}, "d\n" + victim, {"## D key => delete file !!\ninput source file : "}, {}},
        {"copy destination", {}, "c\n" + victim + "\n" + keep, {"## C key => copy file !!\n" + prompts}, {}},
        {"move source", {}, "f\n" + victim, {"## F key => move file !!\ninput source file : "}, {}},
        {"after empty lines", {}, "d\n\n\n" + victim, {"## D key => delete file !!\ninput source file : "}, {}},
    };
    for (const Case& c : cases)
        Check(c);
    // Neither file was touched by a delete or copy whose answer lacked a line end.
    EXPECT_EQ(testkit::ReadFile(victim), "victim");
    EXPECT_EQ(testkit::ReadFile(keep), "kept");
}

TEST_F(ConsoleTest, SetNetworkWritesOnlyAfterAGoodReadAndRestoresTheRecordAsFirstRead)
{
    // The calls of a set-network round in which every call succeeds or only a later one fails:
    // read, write the test address, read back, write the first ip, read again.
    const std::vector<std::string> allCalls = {"HOA_IO_GetNetworkSettings 1", "HOA_IO_SetNetworkSettings 1 127.0.0.99",
        "HOA_IO_GetNetworkSettings 1", "HOA_IO_SetNetworkSettings 1 127.0.0.10", "HOA_IO_GetNetworkSettings 1"};
    // Appends the calls of the rounds that follow, such as the m round's read.
    auto then = [&](const std::vector<std::string>& more) {
        std::vector<std::string> calls = allCalls;
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    // HESTO_RESULT_AT names a call, its count among calls of that name and the result to return:
    // here @1 is the first read or write, @2 the read-back or the restore.
    const Case cases[] = {
        {"first read fails", {{"HESTO_RESULT_AT", "HOA_IO_GetNetworkSettings@1=-3"}}, "n\ne\n",
            {kSetNetwork + "HOA_IO_GetNetworkSettings(1) failed : -3\n", kExit}, {"HOA_IO_GetNetworkSettings 1"}},
        // The whole record comes back, not one rebuilt from the failed read.
        {"read-back fails", {{"HESTO_RESULT_AT", "HOA_IO_GetNetworkSettings@2=-3"}}, "n\nm\ne\n",
            {kSetNetwork +
                    "current ip : 127.0.0.10\nHOA_IO_GetNetworkSettings(1) failed : -3\n"
                    "reset ip : 127.0.0.10\n",
                kWiredRecord, kExit},
            then({"HOA_IO_GetNetworkSettings 1"})},
        {"set fails", {{"HESTO_RESULT_AT", "HOA_IO_SetNetworkSettings@1=-2"}}, "n\ne\n",
            {kSetNetwork + "current ip : 127.0.0.10\nset ip failed : -2\nset ip : 127.0.0.10\nreset ip : 127.0.0.10\n",
                kExit},
            allCalls},
        {"restore fails", {{"HESTO_RESULT_AT", "HOA_IO_SetNetworkSettings@2=-2"}}, "n\ne\n",
            {kSetNetwork +
                    "current ip : 127.0.0.10\nset ip : 127.0.0.99\nreset ip failed : -2\nreset ip : 127.0.0.99\n",
                kExit},
            allCalls},
    };
    // Each Case is copied so that its env can gain the wired record without changing the table.
    for (Case c : cases) {
        c.env["HESTO_NETWORK_WIRED"] = kWired;
        Check(c);
    }
}

TEST_F(ConsoleTest, WhatAFailedCallWouldHaveFilledIsNotPrinted)
{
    // HESTO_RESULT fails every call of the named function, as the network-settings case shows with
    // both reads failing. In the storage-path case the second path call, for mask 0x2, fails, and
    // its line replaces the HDD entry while the later storages print their own paths.
    const Case cases[] = {
        {"available storage", {{"HESTO_RESULT", "HOA_IO_GetAvailableStorage=-6"}}, "a\ne\n",
            {"## A key => get available storage !!\nHOA_IO_GetAvailableStorage failed : -6\n", kExit},
            {"HOA_IO_GetAvailableStorage"}},
        {"storage mask", {{"HESTO_RESULT", "HOA_IO_GetAvailableStorage=-6"}}, "s\ne\n",
            {kStoragePath + "HOA_IO_GetAvailableStorage failed : -6\n", kExit}, {"HOA_IO_GetAvailableStorage"}},
        // The path buffer of one storage does not show through for the next.
        {"storage path", {{"HESTO_STORAGE", kStorages}, {"HESTO_RESULT_AT", "HOA_IO_GetStoragePath@2=-5"}}, "s\ne\n",
            {kStoragePath +
                    "Internal Flash : /mnt/flash \n"
                    "HOA_IO_GetStoragePath(0x2) failed : -5\n"
                    "External USB2 : /mnt/usb2 \n"
                    "External USB4 : /mnt/usb4 \n",
                kExit},
            {"HOA_IO_GetAvailableStorage", "HOA_IO_GetStoragePath 1 256", "HOA_IO_GetStoragePath 2 256",
                "HOA_IO_GetStoragePath 32 256", "HOA_IO_GetStoragePath 128 256"}},
        {"network settings", {{"HESTO_RESULT", "HOA_IO_GetNetworkSettings=-4"}}, "m\ni\ne\n",
            {"## M key => get wired network setting !!\nHOA_IO_GetNetworkSettings(1) failed : -4\n",
                "## I key => get wireless network setting !!\nHOA_IO_GetNetworkSettings(2) failed : -4\n", kExit},
            {"HOA_IO_GetNetworkSettings 1", "HOA_IO_GetNetworkSettings 2"}},
    };
    for (const Case& c : cases)
        Check(c);
}

// ---- Combined results ----

TEST_F(ConsoleTest, ATestWhoseCombinedResultIsMinusOneEndsTheProgramLikeTheExitLetter)
{
    // When a round's results combine to -1, the console ends after it with status 0 and
    // deregistration; no menu follows, so the e line is never read. In the probe case the third
    // status call fails, and its line shows ffffffff, which is -1 in 32-bit hex, before the
    // status.
    const Case cases[] = {
        {"one call", {{"HESTO_RESULT", "HOA_IO_GetAvailableStorage=-1"}}, "a\ne\n",
            {"## A key => get available storage !!\nHOA_IO_GetAvailableStorage failed : -1\n"},
            {"HOA_IO_GetAvailableStorage"}},
        // -2 | -3 is -1.
        {"two paths",
            {{"HESTO_STORAGE", kStorages},
                {"HESTO_RESULT_AT", "HOA_IO_GetStoragePath@1=-2,HOA_IO_GetStoragePath@3=-3"}},
            "s\ne\n",
            {kStoragePath +
                "HOA_IO_GetStoragePath(0x1) failed : -2\n"
                "Internal HDD : /mnt/hdd \n"
                "HOA_IO_GetStoragePath(0x20) failed : -3\n"
                "External USB4 : /mnt/usb4 \n"},
            {"HOA_IO_GetAvailableStorage", "HOA_IO_GetStoragePath 1 256", "HOA_IO_GetStoragePath 2 256",
                "HOA_IO_GetStoragePath 32 256", "HOA_IO_GetStoragePath 128 256"}},
        // Each probe line shows the result so far.
        {"a probe", {{"HESTO_RESULT_AT", "HOA_IO_GetNetworkStatus@3=-1"}}, "t\ne\n",
            {kNetworkStatus +
                "0/3 Ethernet Network Connected\n"
                "0/3 127.0.0.1 : Network Connected\n"
                "ffffffff/0 127.0.0.2 : Link Disconnected\n"},
            {"HOA_IO_GetNetworkStatus null", "HOA_IO_GetNetworkStatus 127.0.0.1", "HOA_IO_GetNetworkStatus 127.0.0.2"}},
    };
    for (const Case& c : cases)
        Check(c);

    // Any other failure leaves the menu running.
    Check({"other result", {{"HESTO_RESULT", "HOA_IO_GetAvailableStorage=-2"}}, "a\ne\n",
        {"## A key => get available storage !!\nHOA_IO_GetAvailableStorage failed : -2\n", kExit},
        {"HOA_IO_GetAvailableStorage"}});
}

// ---- Settings ----

TEST_F(ConsoleTest, ProbeHostsAndTestAddressHaveBuildDefaultsThatTheEnvironmentReplaces)
{
    // With settings_ empty, no IOAPI_ variable reaches the first session, so the console uses its
    // build defaults, and With does not override the second session's values.
    settings_.clear();
    // The build's defaults, which the expected calls and output use.
    const std::string host1 = IOAPI_DEFAULT_PROBE_HOST1, host2 = IOAPI_DEFAULT_PROBE_HOST2;
    const std::string address = IOAPI_DEFAULT_TEST_ADDRESS;
    const std::vector<std::string> calls = {"HOA_IO_GetNetworkStatus null", "HOA_IO_GetNetworkStatus " + host1,
        "HOA_IO_GetNetworkStatus " + host2, "HOA_IO_GetNetworkSettings 1", "HOA_IO_SetNetworkSettings 1 " + address};

    Outcome run = Session("t\nn\ne\n");
    // With no host status given, the expected probe lines show 0/3 and Network Connected for each
    // default host.
    EXPECT_THAT(run.out, HasSubstr("\n0/3 " + host1 + " : Network Connected\n0/3 " + host2 + " : Network Connected\n"));
    EXPECT_THAT(run.out, HasSubstr("set ip : " + address + "\n"));
    // IsSupersetOf because the set-network round makes more calls than the ones listed.
    EXPECT_THAT(run.calls, IsSupersetOf(calls));
    EXPECT_EQ(run.err, "");

    // Values that are not IPv4 address text are not used.
    run = Session("t\nn\ne\n",
        {{"IOAPI_PROBE_HOST1", "127.0.0.1; reboot"}, {"IOAPI_PROBE_HOST2", "localhost"},
            {"IOAPI_TEST_ADDRESS", "1.2.3"}});
    EXPECT_THAT(run.calls, IsSupersetOf(calls));
    auto warning = [](const std::string& variable, const std::string& used) {
        return "ioapi_test: " + variable + " is not an IPv4 address; " + used + " is used\n";
    };
    // The warnings come in the order TheSettings loads the three variables.
    EXPECT_EQ(run.err,
        warning("IOAPI_PROBE_HOST1", host1) + warning("IOAPI_PROBE_HOST2", host2) +
            warning("IOAPI_TEST_ADDRESS", address));
}

// ---- The program ----

TEST_F(ConsoleTest, NamesTheAddOnHostLibraryAndExportsItsFunctions)
{
    testkit::ChildOptions readelf;
    // -W keeps long lines whole, -d lists the dynamic section with its NEEDED entries, and
    // --dyn-syms lists the dynamic symbols.
    readelf.args = {"-W", "-d", "--dyn-syms", IOAPI_TEST};
    readelf.native = true;
    testkit::ChildRun run = testkit::RunChild("readelf", readelf, std::chrono::seconds(60));
    std::istringstream lines(run.out);
    std::vector<std::string> needed, exported;
    // Captures the library name inside the brackets of a NEEDED line.
    std::regex neededLine(R"(\(NEEDED\).*\[(.*)\])");
    // A section number instead of UND keeps only functions the program defines, not the ones it
    // imports.
    std::regex symbolLine(R"(FUNC\s+GLOBAL\s+DEFAULT\s+[0-9]+\s+(\S+)$)");
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (std::regex_search(text, m, neededLine))
            needed.push_back(m[1]);
        else if (std::regex_search(text, m, symbolLine))
            exported.push_back(m[1]);
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(needed, Contains("libhesto.so.1"));
    // IsSupersetOf allows other exports besides these.
    EXPECT_THAT(exported,
        IsSupersetOf({"main", "Run", "KeyEventCallback", "TEST_IO_GetAvailableStorage", "TEST_IO_GetStoragePath",
            "TEST_IO_GetNetworkSettings", "TEST_IO_SetNetworkSettings", "TEST_IO_GetNetworkStatus", "TEST_IO_CopyFile",
            "TEST_IO_DeleteFile", "TEST_IO_MoveFile"}));
}

// ---- At a terminal ----

TEST_F(ConsoleTest, InteractiveSessionAtATerminal)
{
    const fs::path keys = dir_ / "keys";
    testkit::WriteFile(keys, "");
    const std::string file = (dir_ / "old.log").string();
    testkit::WriteFile(file, "old");
    // At a terminal the input is echoed and line ends arrive as CR LF; Output gives them back as
    // "\n".
    Console console(
        Console::Input::Terminal, dir_, With({{"HESTO_STORAGE", kStorages}, {"HESTO_INPUT", keys.string()}}));
    const std::string prompt = "   Input key:";

    // Each step waits for the console to ask before typing, so echo and output come in a fixed
    // order; WaitFor searches only past its last match, so each wait finds the next prompt.
    ASSERT_TRUE(console.WaitFor(prompt)) << console.Output();
    console.Type("a\n");
    ASSERT_TRUE(console.WaitFor(prompt)) << console.Output();
    console.Type("d\n");
    ASSERT_TRUE(console.WaitFor("input source file : ")) << console.Output();
    console.Type(file + "\n");
    ASSERT_TRUE(console.WaitFor(prompt)) << console.Output();
    // Appended only once the console is back at its menu, so the key line follows the third
    // prompt.
    std::ofstream(keys, std::ios::app) << "key 0x1b 0\n";
    ASSERT_TRUE(console.WaitFor("KEY : 0x1b PRESSED\n")) << console.Output();
    console.Type("e\n");
    // After each echoed line the console's own newline follows, as in "a\n\n"; the key line comes
    // right after the prompt because nothing was typed before it.
    ASSERT_EQ(console.Wait(), 0) << console.Output();

    // The terminal echoes what is typed.
    EXPECT_EQ(console.Output(),
        kMenu + "a\n\n" + kStorageRound + kMenu + "d\n\n## D key => delete file !!\ninput source file : " + file +
            "\n" + kMenu + "KEY : 0x1b PRESSED\ne\n\n" + kExit);
    // The answer was an absolute path, so the delete removed the file itself.
    EXPECT_FALSE(fs::exists(file));
    // IsSupersetOf, since the registration calls and the key-return lines are left out of the
    // list.
    EXPECT_THAT(console.Calls(),
        IsSupersetOf(std::vector<std::string>{"HOA_IO_GetAvailableStorage", "HOA_IO_DeleteFile " + file + " 1",
            "callback key 27 0", "HOA_APP_DeregisterFromMgr 0"}));
}

TEST_F(ConsoleTest, EndOfFileTypedAtTheTerminalEndsTheProgram)
{
    Console console(Console::Input::Terminal, dir_, With({}));
    ASSERT_TRUE(console.WaitFor("   Input key:")) << console.Output();
    // At a terminal CloseInput types the end-of-file character; at the start of a line, the
    // console's read then ends as it does at a closed pipe.
    console.CloseInput();
    ASSERT_EQ(console.Wait(), 0) << console.Output();
    // The expected output holds no echo of that character.
    EXPECT_EQ(console.Output(), Transcript({""}));
    // Nothing but registration and deregistration: end of input ran no test.
    EXPECT_THAT(console.Calls(), ElementsAreArray(Registered({})));
}

}  // namespace
