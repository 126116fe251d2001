// The stand-in Widevine client library: the generated stream (pieces cut to the room, the status
// sequence, the stream's end), scripted statuses without effect, calls with torn-down sessions, and
// a call log without the URL's query or the credentials.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FileText.h"
#include "TempFiles.h"
#include "WVClientStandin.h"

namespace {

using ::testing::ElementsAre;
namespace fs = std::filesystem;

// Reset runs before and after each test, so scripts, recorded calls and sessions never carry over;
// every WVSession* from a test is deleted by the closing Reset.
class WVClientStandinTest : public ::testing::Test {
protected:
    void SetUp() override { wvclientstandin::Reset(); }
    void TearDown() override { wvclientstandin::Reset(); }

    // The buffer size 0xa00000 appears in the call log as 10485760. A failed set-up fails the
    // EXPECT and returns null.
    WVSession* Open(const std::string& url = "http://127.0.0.1/a.wvm")
    {
        WVSession* session = nullptr;
        EXPECT_EQ(
            WV_Setup(session, url, "RAW/RAW/RAW;destination=getdata", WVCredentials{}, 0, 0xa00000), WV_Status_OK);
        return session;
    }

    // Status and byte count of one WV_GetData answer, compared together.
    struct Answer {
        WVStatus status;
        size_t bytes;
        bool operator==(const Answer& o) const { return status == o.status && bytes == o.bytes; }
    };

    // One WV_GetData into buf at offset; checks the bytes against the stream.
    Answer Read(WVSession* session, std::vector<uint8_t>& buf, size_t room, uint64_t streamOffset)
    {
        // buf is resized and zeroed to exactly room bytes, and got starts at 99 so an answer that
        // leaves *bytesRead alone shows up; the caller keeps track of streamOffset.
        buf.assign(room, 0);
        size_t got = 99;
        WVStatus status = WV_GetData(session, buf.data(), room, &got, 0);
        EXPECT_EQ(
            std::vector<uint8_t>(buf.begin(), buf.begin() + got), wvclientstandin::StreamBytes(streamOffset, got));
        return {status, got};
    }
};

// Statuses 2014, 2005 and 2001 are used in order; 2005 carries no bytes, so the offset stays at
// 1000. Then 2000 while bytes remain (1300, 2300) and 2010 once all 2500 are out.
TEST_F(WVClientStandinTest, PiecesFollowTheStatusSequenceAndEndWithTheStream)
{
    wvclientstandin::DataScript d;
    d.pieceSize = 1000;
    d.statuses = {WV_Status_Data_Warning, static_cast<WVStatus>(2005), WV_Status_Data_2001};
    d.then = WV_Status_Data_2000;
    d.length = 2500;
    d.end = static_cast<WVStatus>(2010);
    wvclientstandin::SetData(d);
    WVSession* s = Open();
    std::vector<uint8_t> buf;
    EXPECT_TRUE(Read(s, buf, 4096, 0) == (Answer{WV_Status_Data_Warning, 1000}));
    EXPECT_TRUE(Read(s, buf, 4096, 1000) == (Answer{static_cast<WVStatus>(2005), 0}));  // no bytes
    EXPECT_TRUE(Read(s, buf, 300, 1000) == (Answer{WV_Status_Data_2001, 300}));         // cut to the room
    EXPECT_TRUE(Read(s, buf, 4096, 1300) == (Answer{WV_Status_Data_2000, 1000}));
    // Only 200 bytes are left, fewer than the piece of 1000.
    EXPECT_TRUE(Read(s, buf, 4096, 2300) == (Answer{WV_Status_Data_2000, 200}));  // the stream's last bytes
    EXPECT_TRUE(Read(s, buf, 4096, 2500) == (Answer{static_cast<WVStatus>(2010), 0}));
    EXPECT_EQ(wvclientstandin::BytesGiven(), 2500u);

    WVSession* second = Open();  // a new session starts the stream and the sequence again
    EXPECT_TRUE(Read(second, buf, 4096, 0) == (Answer{WV_Status_Data_Warning, 1000}));
    EXPECT_EQ(wvclientstandin::OpenSessions(), 2);
    EXPECT_EQ(WV_Teardown(s), WV_Status_OK);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
}

// buf has 600 bytes so byte 500, just past the room, can show that nothing was written there.
TEST_F(WVClientStandinTest, OverstatedAnswersReportOneByteMoreThanTheRoomAndCopyNoMore)
{
    wvclientstandin::DataScript d;
    d.pieceSize = 1000;
    d.overstated = {1};
    wvclientstandin::SetData(d);
    WVSession* s = Open();
    std::vector<uint8_t> buf(600, 0xEE);
    size_t got = 0;
    EXPECT_EQ(WV_GetData(s, buf.data(), 500, &got, 0), WV_Status_OK);
    EXPECT_EQ(got, 500u);
    EXPECT_EQ(WV_GetData(s, buf.data(), 500, &got, 0), WV_Status_OK);
    // Answer 1 is listed in overstated: it copies 500 bytes and reports 501.
    EXPECT_EQ(got, 501u);       // more than the room
    EXPECT_EQ(buf[500], 0xEE);  // nothing written past it
    EXPECT_EQ(wvclientstandin::BytesGiven(), 1000u);
    EXPECT_EQ(wvclientstandin::DataCalls(), 2u);
    wvclientstandin::Reset();
    EXPECT_EQ(wvclientstandin::DataCalls(), 0u);
}

// Scripted failures leave sessions and out-fields as they were.
TEST_F(WVClientStandinTest, ScriptedStatusHasNoEffect)
{
    wvclientstandin::SetResult("WV_Setup", static_cast<WVStatus>(2005));
    WVSession* session = nullptr;
    EXPECT_EQ(WV_Setup(session, "http://127.0.0.1/a", "t", WVCredentials{}, 0, 0), 2005);
    EXPECT_EQ(session, nullptr);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    wvclientstandin::SetResult("WV_Setup", WV_Status_OK);
    session = Open();
    wvclientstandin::SetResult("WV_Teardown", static_cast<WVStatus>(2006));
    EXPECT_EQ(WV_Teardown(session), 2006);
    EXPECT_NE(session, nullptr);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);

    wvclientstandin::SetResult("WV_Info_GetSystemType", WV_Status_Not_Yet_Available);
    uint32_t type = 77;
    EXPECT_EQ(WV_Info_GetSystemType(session, &type), WV_Status_Not_Yet_Available);
    EXPECT_EQ(type, 77u);
}

// Without FreeSessions the torn-down block stays allocated, so second cannot get its address and
// every later call with kept is counted.
TEST_F(WVClientStandinTest, CallsWithATornDownSessionAreCountedAndItsAddressIsNeverReused)
{
    WVSession* first = Open();
    WVSession* kept = first;
    ASSERT_EQ(WV_Teardown(first), WV_Status_OK);
    EXPECT_EQ(first, nullptr);
    WVSession* second = Open();
    EXPECT_NE(second, kept);
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u);

    float actual = 0;
    uint32_t type = 0;
    size_t got = 0;
    uint8_t byte = 0;
    // Calls with a session still set up count nothing.
    WV_Play(second, 1.0f, &actual, "now-");
    WV_Info_GetSystemType(second, &type);
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u);
    WV_Play(kept, 1.0f, &actual, "now-");
    WV_Pause(kept, "now-");
    WV_GetData(kept, &byte, 1, &got, 0);
    WV_Info_GetSystemType(kept, &type);
    WV_Info_GetDuration(kept, "hh:mm:ss");
    WVSession* again = kept;
    // kept is no longer in the sessions set, so the teardown answers 2008.
    EXPECT_NE(WV_Teardown(again), WV_Status_OK);
    // Play, Pause, GetData, GetSystemType, GetDuration and the second Teardown: 6.
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 6u);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
}

// Freeing as a device library does: the block freed last is handed out again, and the library's
// end frees every session still set up.
TEST_F(WVClientStandinTest, FreedSessionsGiveTheirAddressToTheNextSetUp)
{
    wvclientstandin::FreeSessions(true);
    WVSession* first = Open();
    WVSession* second = Open();
    WVSession* kept = first;
    ASSERT_EQ(WV_Teardown(first), WV_Status_OK);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    uint32_t type = 0;
    // Counted: the block is freed and not yet handed out again.
    WV_Info_GetSystemType(kept, &type);  // freed, not handed out again yet
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 1u);

    WVSession* third = Open();
    // third gets the block freed last, at its old address.
    EXPECT_EQ(third, kept);
    std::vector<uint8_t> buf;
    // The default piece of 0x20000 bytes exceeds the room, so all 4096 bytes come, from stream
    // offset 0.
    EXPECT_TRUE(Read(third, buf, 4096, 0) == (Answer{WV_Status_OK, 4096}));  // a new stream from its start
    // Calls with third are not counted: the block left freed when WV_Setup handed it out.
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 1u);

    WVSession* kept2 = second;
    // Terminate ends second and third, pushing them onto freed in address order.
    ASSERT_EQ(WV_Terminate(), WV_Status_OK);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    WV_Info_GetSystemType(kept2, &type);
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 2u);
    WVSession* fourth = Open();
    // The block with the higher address is at the back of freed, so which pointer fourth gets
    // depends on where the allocator put the two.
    EXPECT_TRUE(fourth == second || fourth == third);
}

TEST_F(WVClientStandinTest, CallLogShowsNoQueryAndNoCredentials)
{
    // STANDIN_CALL_LOG is set only around the calls whose lines are checked, and unset before the
    // file is read.
    const testkit::TempFolder folder("wvclient_log");
    const fs::path log = folder.Path("calls.log");
    setenv("STANDIN_CALL_LOG", log.c_str(), 1);
    WVCredentials credentials;
    credentials.deviceID = "device-secret";
    credentials.userData = "user-secret";
    WVSession* session = nullptr;
    ASSERT_EQ(WV_Setup(session, "http://127.0.0.1/a.wvm?token=query-secret", "RAW/RAW/RAW;destination=getdata",
                  credentials, 0, 0xa00000),
        WV_Status_OK);
    float actual = 0;
    EXPECT_EQ(WV_Play(session, 1.0f, &actual, "now-"), WV_Status_OK);
    EXPECT_EQ(actual, 1.0f);
    uint8_t buf[16];
    size_t got = 0;
    EXPECT_EQ(WV_GetData(session, buf, sizeof buf, &got, 0), WV_Status_OK);
    EXPECT_EQ(WV_Teardown(session), WV_Status_OK);
    unsetenv("STANDIN_CALL_LOG");

    // The query and both secrets appear nowhere in the log, while the Setups record keeps them.
    EXPECT_EQ(testkit::ReadFile(log),
        "WV_Setup http://127.0.0.1/a.wvm RAW/RAW/RAW;destination=getdata 0 10485760\nWV_Play 1 now-\n"
        "WV_GetData 16 0\nWV_Teardown session\n");
    auto setups = wvclientstandin::Setups();
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].url, "http://127.0.0.1/a.wvm?token=query-secret");
    EXPECT_EQ(setups[0].credentials.userData, "user-secret");
}

// Piece 10, length 25: 2014 and 2001 carry 10 bytes each, then the default `then` of 200 carries
// the last 5, and 2007 follows once all bytes are out.
TEST_F(WVClientStandinTest, ProcessLevelScripting)
{
    setenv("WVCLIENT_RESULT", "WV_Pause=2003", 1);
    setenv("WVCLIENT_PIECE", "10", 1);
    setenv("WVCLIENT_DATA", "2014,2001", 1);
    setenv("WVCLIENT_LENGTH", "25", 1);
    setenv("WVCLIENT_END", "2007", 1);
    WVSession* s = Open();
    EXPECT_EQ(WV_Pause(s, "now-"), 2003);
    std::vector<uint8_t> buf;
    EXPECT_TRUE(Read(s, buf, 64, 0) == (Answer{WV_Status_Data_Warning, 10}));
    EXPECT_TRUE(Read(s, buf, 64, 10) == (Answer{WV_Status_Data_2001, 10}));
    EXPECT_TRUE(Read(s, buf, 64, 20) == (Answer{WV_Status_OK, 5}));
    EXPECT_TRUE(Read(s, buf, 64, 25) == (Answer{static_cast<WVStatus>(2007), 0}));
    // SetData wins over the variables still set; with no statuses and the default endless length,
    // piece 3 gives 200 and 3 bytes from a new session.
    wvclientstandin::DataScript inProcess;  // wins over the environment
    inProcess.pieceSize = 3;
    wvclientstandin::SetData(inProcess);
    EXPECT_TRUE(Read(Open(), buf, 64, 0) == (Answer{WV_Status_OK, 3}));
    // Reset does not touch the environment, so the variables are unset here for the tests that
    // follow.
    for (const char* v : {"WVCLIENT_RESULT", "WVCLIENT_PIECE", "WVCLIENT_DATA", "WVCLIENT_LENGTH", "WVCLIENT_END"})
        unsetenv(v);
    // Every call is listed by name whatever it answered, the Pause scripted to fail included.
    EXPECT_THAT(wvclientstandin::Recorder().Calls(),
        ElementsAre(
            "WV_Setup", "WV_Pause", "WV_GetData", "WV_GetData", "WV_GetData", "WV_GetData", "WV_Setup", "WV_GetData"));
}

}  // namespace
