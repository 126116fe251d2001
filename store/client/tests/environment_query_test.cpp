// The environment query: the service's web host tells a device which environment it belongs to,
// over TLS on a loopback scripted peer.
#include <gtest/gtest.h>

#include <string>

#include "RKLogAreas.h"
#include "HandleTestSupport.h"
#include "RKLogStandin.h"
#include "ScriptedPeer.h"
#include "handle/RKHandleImpl.h"

namespace {

// Set by the global test environment registered below, before any test runs; every test enqueues
// its replies on it.
rktest::ScriptedPeer* service = nullptr;

// The web host is read once per process: point it at the scripted peer before the first handle.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&service));

// A plain-text reply with status 200 and "OK" unless the caller gives others.
rktest::Reply Answer(const std::string& body, int status = 200, const std::string& reason = "OK")
{
    rktest::Reply reply;
    reply.status = status;
    reply.reason = reason;
    reply.contentType = "text/plain";
    reply.body = body;
    return reply;
}

class EnvironmentQueryTest : public ::testing::Test {
protected:
    void TearDown() override { RK_WS_release(&handle_); }
    // Releases any earlier handle first, so a test can initialise repeatedly. The default EnvNum
    // makes initialisation query the service. The default device text holds a space, a slash and a
    // non-ASCII letter, so the request must percent-encode them.
    RK_WS_Status Init(int type = 0, const char* device = "AB-CD 12/ü")
    {
        RK_WS_release(&handle_);
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.EnvNum = RK_WS_ENV_DEFAULT;
        p.Type = static_cast<RK_WS_SetupParams::ContentType>(type);
        p.DestinationUniqueID = device;
        return RK_WS_initialize(&handle_, &p);
    }
    // -1 stays if the call fails, and the EXPECT reports that failure.
    int DeviceEnv()
    {
        int env = -1;
        EXPECT_EQ(RK_WS_OK, RK_WS_getDeviceEnv(&handle_, &env));
        return env;
    }
    std::string BaseURL() { return handle_.instance->m_Params.ServiceBaseURL.c_str(); }
    // Builds the URL expected from the scripted peer's host and port plus the given path.
    std::string URL(const char* path) { return "https://" + service->HostPort() + path; }

    RK_WS_Handle handle_ = {};
};

struct AnswerCase {
    const char* name;
    rktest::Reply reply;
    int env;
};

TEST_F(EnvironmentQueryTest, TheAnswerChoosesTheEnvironment)
{
    // Only the bodies "0" and "1" pick environments 0 and 1. Any other body, an empty one, or a
    // non-200 status falls to 2. In every case the base URL stays the /api/ path on the peer.
    const AnswerCase cases[] = {
        {"0", Answer("0"), 0},
        {"1", Answer("1"), 1},
        {"7", Answer("7"), 2},
        {"two bytes", Answer("10"), 2},
        {"empty", Answer(""), 2},
        {"500", Answer("1", 500, "Internal Server Error"), 2},
    };
    for (const AnswerCase& c : cases) {
        // The reply must be queued before Init, because initialisation itself sends the query.
        service->Enqueue(c.reply);
        ASSERT_EQ(RK_WS_OK, Init()) << c.name;
        EXPECT_EQ(c.env, DeviceEnv()) << c.name;
        EXPECT_EQ(URL("/api/"), BaseURL()) << c.name;
    }
}

TEST_F(EnvironmentQueryTest, TheRequest)
{
    const size_t before = service->Requests().size();
    service->Enqueue(Answer("1"));
    ASSERT_EQ(RK_WS_OK, Init());
    ASSERT_TRUE(service->WaitForRequests(before + 1));
    const rktest::Request request = service->Requests().back();
    // The space becomes %20, '/' becomes %2F, and ü becomes its two UTF-8 bytes %C3%BC. dt is the
    // fixed value the request carries for this setup.
    EXPECT_EQ("GET /device/env/?d=AB-CD%2012%2F%C3%BC&dt=7 HTTP/1.1", request.requestLine);
    EXPECT_EQ("RKWSLib", request.Header("User-Agent"));
    EXPECT_EQ(service->HostPort(), request.Header("Host"));
}

// 350 slashes become 1050 encoded characters, and the test expects all of them in the request line
// with none cut off.
TEST_F(EnvironmentQueryTest, TheLongestDeviceIdentifierGoesOutWhole)
{
    const std::string device(350, '/');
    std::string encoded;
    for (int i = 0; i < 350; ++i)
        encoded += "%2F";
    const size_t before = service->Requests().size();
    service->Enqueue(Answer("1"));
    ASSERT_EQ(RK_WS_OK, Init(0, device.c_str()));
    EXPECT_EQ(1, DeviceEnv());
    ASSERT_TRUE(service->WaitForRequests(before + 1));
    EXPECT_EQ("GET /device/env/?d=" + encoded + "&dt=7 HTTP/1.1", service->Requests().back().requestLine);
}

// Content type 1 selects the /ovk/api/ base URL. The environment still comes from the answer, here
// 1 on the second initialisation.
TEST_F(EnvironmentQueryTest, AdultCatalogueTakesTheAdultRow)
{
    service->Enqueue(Answer("0"));
    ASSERT_EQ(RK_WS_OK, Init(1));
    EXPECT_EQ(URL("/ovk/api/"), BaseURL());
    service->Enqueue(Answer("1"));
    ASSERT_EQ(RK_WS_OK, Init(1));
    EXPECT_EQ(1, DeviceEnv());
}

// RK_WS_getDefaultEnvID sends a fresh query each time, giving 0 and then 2 for "x". The
// environment stored in the handle stays 1.
TEST_F(EnvironmentQueryTest, DefaultEnvironmentLeavesTheHandleAlone)
{
    service->Enqueue(Answer("1"));
    ASSERT_EQ(RK_WS_OK, Init());
    service->Enqueue(Answer("0"));
    int env = -1;
    ASSERT_EQ(RK_WS_OK, RK_WS_getDefaultEnvID(&handle_, &env));
    EXPECT_EQ(0, env);
    EXPECT_EQ(1, DeviceEnv());
    service->Enqueue(Answer("x"));
    ASSERT_EQ(RK_WS_OK, RK_WS_getDefaultEnvID(&handle_, &env));
    EXPECT_EQ(2, env);
}

TEST_F(EnvironmentQueryTest, TheDeviceIdentifierStaysOutOfTheTrace)
{
    rklogstandin::Reset();
    RKLogAreas::Switch(0x3F00);  // all six areas on
    service->Enqueue(Answer("1"));
    ASSERT_EQ(RK_WS_OK, Init(0, "device-SECRET-1"));
    std::string sent;
    for (const rklogstandin::Line& line : rklogstandin::LinesOf("soap_sent"))
        sent += line.text;
    rklogstandin::Reset();
    // Both query values are masked in the logged request, and the identifier text appears nowhere
    // in it.
    EXPECT_NE(std::string::npos, sent.find("GET /device/env/?d=***&dt=*** HTTP/1.1\r\n")) << sent;
    EXPECT_EQ(std::string::npos, sent.find("SECRET")) << sent;
}

}  // namespace
