// The stand-in add-on host library's further scripting of the storage, file and network calls:
// results by call occurrence, network records and probed hosts' status from the environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "TempFiles.h"
#include "HestoStandin.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;

class HestoIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Overwriting the path means this test's calls are logged into its own folder, so LogLines
        // sees no lines from an earlier test.
        setenv("STANDIN_CALL_LOG", (dir_ / "calls.log").c_str(), 1);
        // Clears in-process scripting; the test below relies on it also restarting the per-name
        // count of call occurrences.
        hestostandin::Reset();
    }
    void TearDown() override
    {
        // A variable left set here would script the results, records or host status of every later
        // test in the process.
        for (const char* name : {"STANDIN_CALL_LOG", "HESTO_RESULT", "HESTO_RESULT_AT", "HESTO_NETWORK_WIRED",
                 "HESTO_NETWORK_WIRELESS", "HESTO_NETWORK_STATUS", "HESTO_HOST_STATUS"})
            unsetenv(name);
    }
    // Rereads the whole log on each call; if the file does not exist the stream fails and the
    // result is empty.
    std::vector<std::string> LogLines() const
    {
        std::ifstream in(dir_ / "calls.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // Must stay declared before dir_, since members are initialised in declaration order and dir_
    // is taken from folder_.
    testkit::TempFolder folder_{"hesto_io_test"};
    fs::path dir_ = folder_.Path();
};

// Sends the same zeroed wired record every time, so only scripting can change the result.
int SetWired()
{
    HOA_NETWORK_SETTINGS_T record{};
    return HOA_IO_SetNetworkSettings(HOA_NETWORK_WIRED, &record);
}

TEST_F(HestoIoTest, AResultCanBeScriptedForOneOccurrenceOfACall)
{
    // Occurrences count from 1: the first call answers the default 0, the second the scripted -4,
    // and the third is back to 0.
    hestostandin::SetResultAt("HOA_IO_SetNetworkSettings", 2, -4);
    EXPECT_EQ(SetWired(), 0);
    EXPECT_EQ(SetWired(), -4);
    EXPECT_EQ(SetWired(), 0);

    // Through the environment, where it wins over the result for every call of the name; an
    // in-process one wins over both.
    hestostandin::Reset();  // also starts the count anew
    // Unlisted calls of this name answer -1 from here, except where an occurrence in
    // HESTO_RESULT_AT or in process applies.
    setenv("HESTO_RESULT", "HOA_IO_SetNetworkSettings=-1", 1);
    setenv("HESTO_RESULT_AT", "HOA_IO_SetNetworkSettings@1=0,HOA_IO_SetNetworkSettings@3=7", 1);
    hestostandin::SetResultAt("HOA_IO_SetNetworkSettings", 3, 9);
    // Call 1 matches @1=0 in HESTO_RESULT_AT, which beats HESTO_RESULT's -1. Call 2 has no
    // occurrence script, so it answers -1. Call 3 has both @3=7 and the in-process 9, and the
    // in-process value wins.
    EXPECT_EQ(SetWired(), 0);
    EXPECT_EQ(SetWired(), -1);
    EXPECT_EQ(SetWired(), 9);
}

TEST_F(HestoIoTest, AFileCallWithAScriptedOccurrenceLeavesTheFilesAlone)
{
    fs::path a = dir_ / "a", b = dir_ / "b";
    std::ofstream(a) << "content";
    // Only the first occurrence is scripted, so the second call falls through to a real copy.
    setenv("HESTO_RESULT_AT", "HOA_IO_CopyFile@1=-3", 1);
    EXPECT_EQ(HOA_IO_CopyFile(a.c_str(), b.c_str()), -3);
    // The scripted -3 is returned without touching the file system.
    EXPECT_FALSE(fs::exists(b));
    EXPECT_EQ(HOA_IO_CopyFile(a.c_str(), b.c_str()), 0);
    EXPECT_TRUE(fs::exists(b));
}

TEST_F(HestoIoTest, NetworkRecordsComeFromTheEnvironmentFieldByField)
{
    // The fields are read left to right by name. The second ip has an octet above 255 and speed is
    // not a field of the record, so both are logged as ignored and the first ip stays.
    setenv("HESTO_NETWORK_WIRED",
        "ip=127.0.0.10,netmask=255.0.0.0,gateway=127.0.0.1,dns1=127.0.0.53,dns2=127.0.0.54,"
        "mac=0A:1B:2C:3D:4E:5F,dhcp=127.0.0.2,dhcpOn=0,ip=300.1.1.1,speed=1",
        1);
    // Only dns2 is given, so every other wireless field keeps its default.
    setenv("HESTO_NETWORK_WIRELESS", "dns2=127.0.1.54", 1);
    HOA_NETWORK_SETTINGS_T wired, wireless;
    ASSERT_EQ(HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRED, &wired), 0);
    ASSERT_EQ(HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRELESS, &wireless), 0);
    // Per the expected bytes below, the record holds five 4-byte addresses (ip, netmask, gateway,
    // dns1, dns2) at 0..19, each with its first octet in the lowest byte. The 6-byte MAC follows
    // at 20..25, then two zero bytes, the dhcp address at 28..31 and the dhcpOn byte at 32.
    uint8_t bytes[36];
    std::memcpy(bytes, &wired, sizeof bytes);
    const uint8_t expected[36] = {127, 0, 0, 10, 255, 0, 0, 0, 127, 0, 0, 1, 127, 0, 0, 53, 127, 0, 0, 54, 0x0A, 0x1B,
        0x2C, 0x3D, 0x4E, 0x5F, 0, 0, 127, 0, 0, 2, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 36), std::vector<uint8_t>(expected, expected + 36));
    EXPECT_EQ(wireless.dns2, 127u | 1u << 16 | 54u << 24);
    EXPECT_EQ(wireless.ipAddress, 192u | 100u << 16 | 10u << 24);  // left out: the default
    // Each check rereads the log file.
    EXPECT_THAT(LogLines(), Contains("network setting ignored: ip=300.1.1.1"));
    EXPECT_THAT(LogLines(), Contains("network setting ignored: speed=1"));

    // What is set is kept in memory and wins over the environment.
    wired.ipAddress = 127u | 99u << 24;
    ASSERT_EQ(HOA_IO_SetNetworkSettings(HOA_NETWORK_WIRED, &wired), 0);
    HOA_NETWORK_SETTINGS_T back{};
    ASSERT_EQ(HOA_IO_GetNetworkSettings(HOA_NETWORK_WIRED, &back), 0);
    // The whole record comes back byte for byte as set, not merged with the environment's fields.
    EXPECT_EQ(std::memcmp(&back, &wired, sizeof back), 0);
}

TEST_F(HestoIoTest, AProbedHostAnswersItsOwnStatus)
{
    // The value 1 answers the null host and any host that is not listed.
    setenv("HESTO_NETWORK_STATUS", "1", 1);
    // Per-host values come from the environment; the in-process SetHostStatus on the next line
    // adds 127.0.0.3.
    setenv("HESTO_HOST_STATUS", "127.0.0.1=3,127.0.0.2=2", 1);
    hestostandin::SetHostStatus("127.0.0.3", 0);
    std::vector<int> statuses;
    // The cast makes the braced list deduce const char*; a bare nullptr would have type
    // std::nullptr_t and the list would not compile.
    for (const char* host : {static_cast<const char*>(nullptr), "127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        // Starting status at -1 means a call that left it alone would show up in the result.
        int type = 0, status = -1;
        ASSERT_EQ(HOA_IO_GetNetworkStatus(host, &type, &status), 0);
        statuses.push_back(status);
    }
    EXPECT_THAT(statuses, ElementsAre(1, 3, 2, 0, 1));
}

}  // namespace
