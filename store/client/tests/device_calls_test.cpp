// The calls answered on the device: local IP address, unique identifier, User-Agent.
#include <regex>

#include "ServiceCallTestSupport.h"

namespace {

using namespace calltest;

// Built from text and length together, so the reported length is part of what is compared. A null
// text compares as "".
std::string Text(const RK_WS_String& s)
{
    return s.text != nullptr ? std::string(s.text, s.length) : std::string();
}

TEST(DeviceCalls, LocalAddressIsTheOneTowardsTheCatalogueServiceOnItsPort)
{
    Handle handle;
    // Connection and request counts are taken before the call so that only its own effect is
    // measured.
    const int connections = Service().Connections();
    const size_t requests = RequestCount();
    StartLog();
    RK_WS_String address = {};
    EXPECT_EQ(RK_WS_getLocalIPAddr(handle.get(), &address), RK_WS_OK);
    EXPECT_EQ(*address.typeTag, RK_WS_TAG_STRING);
    EXPECT_EQ(Text(address), "127.0.0.1");
    EXPECT_EQ(address.length, 9u);
    RK_WS_release(&address);
    // The service's own port (not 443): its TLS handshake was done before the call returned. A
    // connection without a request, and no log line.
    EXPECT_EQ(Service().Connections(), connections + 1);
    // The request count is unchanged, so the address comes from the connection alone.
    EXPECT_EQ(RequestCount(), requests);
    EXPECT_TRUE(CallLog().empty());
}

// Each case either makes the connection fail or gives a base URL that the address lookup cannot
// parse into scheme, host, port and path.
TEST(DeviceCalls, LocalAddressFailures)
{
    const struct {
        const char* what;
        int env;
        const char* baseURL;  // replaces the handle's base URL when given
        RK_WS_Status status;
    } cases[] = {
        {"refused connection", RK_WS_ENV_STG, nullptr, RK_WS_ERR_CONNECT},
        {"no scheme separator", RK_WS_ENV_STGAPI, "localhost/api/", RK_WS_ERR_GENERIC},
        {"empty host", RK_WS_ENV_STGAPI, "https:///api/", RK_WS_ERR_GENERIC},
        {"no path after the host", RK_WS_ENV_STGAPI, "https://localhost", RK_WS_ERR_GENERIC},
        {"bad port", RK_WS_ENV_STGAPI, "https://localhost:99999/api/", RK_WS_ERR_GENERIC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HandleOptions options;
        options.env = c.env;
        Handle handle(options);
        if (c.baseURL)
            handle.impl().m_Params.ServiceBaseURL = c.baseURL;
        RK_WS_String address = {};
        // Whatever the failure, the output must still be tagged, with null text and zero length.
        // The release that follows then works the same way as after success.
        EXPECT_EQ(RK_WS_getLocalIPAddr(handle.get(), &address), c.status);
        EXPECT_EQ(*address.typeTag, RK_WS_TAG_STRING);
        EXPECT_EQ(address.text, nullptr);
        EXPECT_EQ(address.length, 0u);
        RK_WS_release(&address);
    }
}

TEST(DeviceCalls, UserAgentOfTheHandle)
{
    Handle handle;
    StartLog();
    RK_WS_String agent = {};
    EXPECT_EQ(RK_WS_getUserAgent(handle.get(), &agent), RK_WS_OK);
    EXPECT_EQ(*agent.typeTag, RK_WS_TAG_STRING);
    EXPECT_EQ(Text(agent), "RKSDK: fw-7|2.1 RKMODEL:BD-1");
    // The reported length must match the text exactly, with nothing appended.
    EXPECT_EQ(agent.length, std::strlen("RKSDK: fw-7|2.1 RKMODEL:BD-1"));
    RK_WS_release(&agent);
    // This call, unlike the address lookup, writes one log line carrying the agent text.
    EXPECT_EQ(CallLog(), std::vector<std::string>{"RK_WS_getUserAgent,User Agent:RKSDK: fw-7|2.1 RKMODEL:BD-1"});
}

TEST(DeviceCalls, WithoutInstanceTheRecordIsTaggedAndEmpty)
{
    const struct {
        const char* what;
        RK_WS_Status (*call)(RK_WS_Handle*, RK_WS_String*);
    } calls[] = {{"RK_WS_getLocalIPAddr", RK_WS_getLocalIPAddr}, {"RK_WS_getUserAgent", RK_WS_getUserAgent}};
    // A zero-filled handle and a null handle are both rejected. The output is still tagged and
    // releasable, and nothing is logged.
    RK_WS_Handle empty = {};
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        for (RK_WS_Handle* h : {&empty, static_cast<RK_WS_Handle*>(nullptr)}) {
            StartLog();
            RK_WS_String s = {};
            EXPECT_EQ(c.call(h, &s), RK_WS_ERR_INVALID_PARAMETER);
            ASSERT_NE(s.typeTag, nullptr);
            EXPECT_EQ(*s.typeTag, RK_WS_TAG_STRING);
            EXPECT_EQ(s.text, nullptr);
            EXPECT_EQ(RK_WS_release(&s), RK_WS_OK);
            EXPECT_EQ(s.typeTag, nullptr);
            EXPECT_TRUE(CallLog().empty());
        }
        Handle handle;
        // A valid handle with a null output pointer is also an invalid parameter.
        EXPECT_EQ(c.call(handle.get(), nullptr), RK_WS_ERR_INVALID_PARAMETER);
    }
}

TEST(DeviceCalls, DestinationUniqueIDIsSixHexadecimalBytes)
{
    RK_WS_String id = {};
    EXPECT_EQ(RK_WS_getDestinationUniqueID(&id), RK_WS_OK);
    EXPECT_EQ(*id.typeTag, RK_WS_TAG_STRING);
    // Six bytes as uppercase hex pairs joined by '-': 6 × 2 + 5 = 17 characters, the length
    // checked next.
    EXPECT_TRUE(std::regex_match(Text(id), std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}"))) << Text(id);
    EXPECT_EQ(id.length, 17u);
    RK_WS_release(&id);
    // This call takes no handle, so only a null output can be rejected.
    EXPECT_EQ(RK_WS_getDestinationUniqueID(nullptr), RK_WS_ERR_INVALID_PARAMETER);
}

}  // namespace
