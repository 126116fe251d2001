// The server time over plain HTTP from a loopback web host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "HandleTestSupport.h"
#include "RK_WS.h"
#include "base/RKUtilities.h"

namespace {

// The global environment sets this pointer; each test queues replies on it and reads the requests
// back.
rktest::ScriptedPeer* server = nullptr;

// The web host is read once per process: point it at the loopback peer before the first request.
const ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&server, rktest::PlainPeer()));

std::string Answer(const std::string& body, const std::string& status = "200 OK")
{
    // Content-Length is taken from the body's size, so each body gets a well-formed reply.
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n\r\n" + body;
}

struct TimeCase {
    const char* body;
    RK_WS_Status status;
    int64_t utc;
};

// A time beyond 32 bits: kept where time_t has 64 bits, refused where it has 32 (on the device).
TimeCase Beyond32Bits(const char* body, int64_t utc)
{
    // The expectation follows the width of time_t on the machine running the test.
    return sizeof(time_t) > 4 ? TimeCase{body, RK_WS_OK, utc} : TimeCase{body, RK_WS_ERR_GENERIC, -1};
}

TEST(ServerTime, BodiesAndTheTwelveHourClock)
{
    // Bodies use month/day/year with a twelve-hour clock: 12 PM is noon and 12 AM is midnight, so
    // 12:30 AM is 1299328200 - 43200 = 1299285000. 2:07:09 PM is 1299328200 + 3600 + 2220 + 9 =
    // 1299334029. The ISO form, a time with no AM or PM, and month 13 are refused.
    const TimeCase cases[] = {
        {"3/5/2011 12:30:00 PM", RK_WS_OK, 1299328200},
        {"3/5/2011 12:30:00 AM", RK_WS_OK, 1299285000},
        {"3/5/2011 2:07:09 PM", RK_WS_OK, 1299334029},
        {"3/5/2011 2:07:09 AM", RK_WS_OK, 1299334029 - 12 * 3600},
        {"2011-03-05T14:07:09", RK_WS_ERR_GENERIC, -1},
        {"3/5/2011 2:07:09", RK_WS_ERR_GENERIC, -1},
        {"13/45/2011 2:07:09 PM", RK_WS_ERR_GENERIC, -1},
        Beyond32Bits("1/19/2038 3:14:08 AM", int64_t{0x7FFFFFFF} + 1),
        Beyond32Bits("12/31/9999 11:59:59 PM", 253402300799),
    };
    for (const TimeCase& c : cases) {
        server->Enqueue(rktest::Reply::Raw({Answer(c.body)}));
        time_t utc = 0;
        EXPECT_EQ(c.status, RK_WS_getServerTime(&utc)) << c.body;
        EXPECT_EQ(c.utc, static_cast<int64_t>(utc)) << c.body;
    }
}

// On the device time_t has 32 bits: a later time is refused there, not wrapped or made -1.
TEST(ServerTime, ATimeBeyondTheTimeTypeIsRefused)
{
    const int64_t after2038 = RKUtilities::UtcSeconds(2038, 1, 19, 3, 14, 8);
    // 2038-01-19 03:14:08 UTC is 2^31 seconds, one past the largest 32-bit signed value.
    EXPECT_EQ(int64_t{0x7FFFFFFF} + 1, after2038);
    EXPECT_FALSE(RKUtilities::FitsIn<int32_t>(after2038));
    EXPECT_TRUE(RKUtilities::FitsIn<int32_t>(after2038 - 1));
    EXPECT_TRUE(RKUtilities::FitsIn<int64_t>(after2038));
}

TEST(ServerTime, SendsItsRequestToTheWebHost)
{
    server->Enqueue(rktest::Reply::Raw({Answer("3/5/2011 12:30:00 PM")}));
    time_t utc = 0;
    ASSERT_EQ(RK_WS_OK, RK_WS_getServerTime(&utc));
    const std::vector<std::string> requests = server->Heads(1);
    // The last request must be a bare GET with the user agent and the loopback host and port.
    EXPECT_EQ("GET /device/time/ HTTP/1.1\r\nUser-Agent: RKWSLib\r\nHost: " + server->HostPort() + "\r\n\r\n",
        requests.back());
}

TEST(ServerTime, HeadAndBodyInSeveralPieces)
{
    const std::string whole = Answer("3/5/2011 2:07:09 PM");
    const size_t blank = whole.find("\r\n\r\n");
    // The cuts fall inside the status line, inside a header, and between the two CRLFs of the
    // blank line, so the reader has to join the pieces before it finds the end of the head.
    server->Enqueue(rktest::InPieces({whole.substr(0, 9), whole.substr(9, 20), whole.substr(29, blank + 2 - 29),
        whole.substr(blank + 2, 2), whole.substr(blank + 4)}));
    time_t utc = 0;
    EXPECT_EQ(RK_WS_OK, RK_WS_getServerTime(&utc));
    EXPECT_EQ(1299334029, utc);
}

struct FailureCase {
    const char* name;
    std::string reply;
    RK_WS_Status status;
};

TEST(ServerTime, AnswersThatAreRefused)
{
    const std::string longBody(3000, '1');
    // A non-200 status, a missing, zero or negative length, a head with no blank line, and an
    // empty reply give RK_WS_ERR_IO. A 3000-byte body, or a body shorter than its length, gives
    // RK_WS_ERR_GENERIC.
    const FailureCase cases[] = {
        {"404", Answer("3/5/2011 2:07:09 PM", "404 Not Found"), RK_WS_ERR_IO},
        {"no length", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n3/5/2011 2:07:09 PM", RK_WS_ERR_IO},
        {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", RK_WS_ERR_IO},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n3/5/2011", RK_WS_ERR_IO},
        {"no blank line", "HTTP/1.1 200 OK\r\nContent-Length: 20\r\n", RK_WS_ERR_IO},
        {"body beyond the head buffer", Answer(longBody), RK_WS_ERR_GENERIC},
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n3/5/2011 2:07:09 PM", RK_WS_ERR_GENERIC},
        {"nothing", "", RK_WS_ERR_IO},
    };
    for (const FailureCase& c : cases) {
        server->Enqueue(rktest::Reply::Raw({c.reply}));
        time_t utc = 0;
        EXPECT_EQ(c.status, RK_WS_getServerTime(&utc)) << c.name;
        // Each failure leaves utc at -1, not at the 0 it started with.
        EXPECT_EQ(-1, utc) << c.name;
    }
}

TEST(ServerTime, NullArgument)
{
    // A null output pointer is refused before any request is made.
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_getServerTime(nullptr));
}

}  // namespace
