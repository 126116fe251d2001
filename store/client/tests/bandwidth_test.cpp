// The bandwidth test: a timed download from the test URL that the service configuration names
// (from a loopback HTTPS service), from a loopback HTTP peer.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "HandleTestSupport.h"
#include "ScriptedPeer.h"
#include "StoreAnswers.h"
#include "RKWSConfig.h"
#include "handle/RKHandleImpl.h"
#include "stdsoap2.h"

namespace {

// Filled in through the environment registered below; the tests queue the service's answers on it
// and count the requests it has received, so the service never has to be reached over the network.
rktest::ScriptedPeer* service = nullptr;

// Registering at static initialisation lets gtest set the environment up before the first test;
// the constant exists only to make that call happen.
const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&service));

// The service configuration with the items (key, value).
rktest::Reply Config(const std::vector<std::pair<std::string, std::string>>& items)
{
    // Each pair becomes one Configuration element, appended in the given order, so the service
    // answers with the items in exactly the order the caller lists them.
    std::string set;
    for (const auto& item : items)
        set += "<RK1:Configuration Key=\"" + item.first + "\"><RK1:Value>" + item.second +
            "</RK1:Value></RK1:Configuration>";
    // The qualified name is needed because this file's own Answer, below, takes the same name for
    // raw HTTP replies.
    return rktest::Answer("getConfig", rktest::E("ResponseCode", "0") + rktest::E("ConfigurationSet", set));
}

std::string Answer(const std::string& status, const std::string& body)
{
    // Content-Length is always the body's true size; answers that need a wrong or missing length
    // are written out by hand instead.
    return "HTTP/1.1 " + status +
        "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
        body;
}

class BandwidthTest : public ::testing::Test {
protected:
    // Every test starts with a handle that has no proxy; a test that needs one calls Init again.
    void SetUp() override { Init(nullptr); }
    void Init(const char* proxyHost)
    {
        // Releasing first lets a test call Init a second time without keeping the handle SetUp
        // made; on the first call handle_ is still the zeroed value.
        RK_WS_release(&handle_);
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.ProxyHost = proxyHost;
        p.ProxyPort = 3128;
        // An ASSERT failing here only leaves Init, so the test itself goes on with whatever
        // handle_ holds.
        ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle_, &p));
    }
    void TearDown() override { RK_WS_release(&handle_); }
    // The configuration the service answers next: the URL under the key between two other items.
    void ConfigURL(const std::string& url, const std::string& key = "BandwithCheckURL")
    {
        service->Enqueue(Config({{"OtherKey", "http://other/"}, {key, url}, {"BandwithCheckURL", "http://second/"}}));
    }
    // Configuration requests the service has received.
    size_t ConfigRequests()
    {
        size_t n = 0;
        for (const rktest::Request& request : service->Requests())
            n += request.body.find("<RK1:getConfig") != std::string::npos;
        return n;
    }
    std::string TestURL(const std::string& path = "files/test.bin")
    {
        return "http://" + server_.HostPort() + "/" + path;
    }
    RK_WS_Status Check(uint32_t& bps)
    {
        // A value of 77 that no call would produce shows whether the call really writes its
        // output; failing calls must set it to 0.
        bps = 77;
        return RK_WS_checkBandwidth(&handle_, &bps);
    }
    rktest::ScriptedPeer server_{rktest::PlainPeer()};
    RK_WS_Handle handle_ = {};
};

TEST_F(BandwidthTest, MeasuresTheFirst204800BytesOfTheTestFile)
{
    ConfigURL(TestURL());
    const std::string megabyte(1 << 20, 'm');
    server_.Enqueue(rktest::Reply::Raw({Answer("200 OK", megabyte)}));
    uint32_t bps = 0;
    ASSERT_EQ(RK_WS_OK, Check(bps));
    EXPECT_GT(bps, 0u);
    // The bound is 204800 bytes × 8 bits × 1000, the rate that results if all measured bytes took
    // a single millisecond, so any larger value would mean more bytes were counted.
    EXPECT_LE(bps, 204800u * 8000u);
    // The exact head proves the request carries only Host and User-Agent and asks for the URL's
    // path.
    EXPECT_EQ("GET /files/test.bin HTTP/1.1\r\nHost: " + server_.HostPort() + "\r\nUser-Agent: RKWSLib\r\n\r\n",
        server_.Heads(1).back());
    EXPECT_STREQ(TestURL().c_str(), handle_.instance->m_Params.BandwidthCheckURL.c_str());

    // The URL is kept: the configuration is not asked again.
    server_.Enqueue(rktest::Reply::Raw({Answer("200 OK", std::string(5000, 's'))}));
    // Counting before the second check shows that the stored URL is reused without a new
    // getConfig.
    const size_t asked = ConfigRequests();
    ASSERT_EQ(RK_WS_OK, Check(bps));
    EXPECT_EQ(asked, ConfigRequests());
    EXPECT_EQ(2u, server_.Heads(2).size());
}

TEST_F(BandwidthTest, TheProxyIsSetAsideForTheTestAndPutBack)
{
    // A .invalid host never resolves, so the check could only succeed by bypassing the proxy.
    Init("proxy.invalid");
    soap& ctx = handle_.instance->CatalogueContext();
    ASSERT_STREQ("proxy.invalid", ctx.proxy_host);
    // Setting the URL on the handle directly skips the configuration request.
    handle_.instance->m_Params.BandwidthCheckURL = TestURL().c_str();
    server_.Enqueue(rktest::Reply::Raw({Answer("200 OK", "abc")}));
    uint32_t bps = 0;
    EXPECT_EQ(RK_WS_OK, Check(bps));  // straight to the test host, not through the proxy
    // With at most 3 bytes in at least one millisecond, the rate cannot exceed 3 × 8 × 1000.
    EXPECT_LE(bps, 3u * 8000u);       // three bytes, at least one millisecond
    EXPECT_EQ(1u, server_.Heads(1).size());
    EXPECT_STREQ("proxy.invalid", ctx.proxy_host);
}

struct AnswerCase {
    const char* name;
    std::string reply;
    RK_WS_Status status;
};

TEST_F(BandwidthTest, AnswersThatGiveNoMeasurement)
{
    const AnswerCase cases[] = {
        {"404", Answer("404 Not Found", "gone"), RK_WS_ERR_NOT_FOUND},
        {"500", Answer("500 Internal Server Error", "oops"), RK_WS_ERR_IO},
        {"no length", "HTTP/1.1 200 OK\r\nContent-Type: a/b\r\n\r\nabc", RK_WS_ERR_IO},
        {"length 0", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", RK_WS_ERR_IO},
        {"short body", "HTTP/1.1 200 OK\r\nContent-Length: 9000\r\n\r\nabc", RK_WS_ERR_IO},
        {"nothing", "", RK_WS_ERR_IO},
    };
    // Set once, this URL keeps every case away from the service; each case differs only in the
    // answer the test host gives.
    handle_.instance->m_Params.BandwidthCheckURL = TestURL().c_str();
    for (const AnswerCase& c : cases) {
        server_.Enqueue(rktest::Reply::Raw({c.reply}));
        uint32_t bps = 0;
        EXPECT_EQ(c.status, Check(bps)) << c.name;
        // Every failure must reset the preset 77 to 0.
        EXPECT_EQ(0u, bps) << c.name;
    }
    // Nothing listens on the refusing port, so the failure happens at the connection itself.
    handle_.instance->m_Params.BandwidthCheckURL =
        ("http://127.0.0.1:" + std::to_string(rktest::RefusingPort()) + "/file").c_str();
    uint32_t bps = 0;
    EXPECT_EQ(RK_WS_ERR_CONNECT, Check(bps));
}

TEST_F(BandwidthTest, MalformedTestURLs)
{
    // Each URL lacks a part the check needs (the double slash, a host, a path, a file name, a
    // usable port) or contains a space, tab or CR LF, which would otherwise end up in the request
    // head.
    const char* const urls[] = {
        "http:/host/file",
        "http://host",
        "http:///file",
        "http://host/",
        "http://host/a b",
        "http://ho st/a",
        "http://host/a\r\nX-Injected: 1",
        "http://host/a\tb",
        "http://host:0/a",
        "http://host:port/a",
    };
    for (const char* url : urls) {
        handle_.instance->m_Params.BandwidthCheckURL = url;
        uint32_t bps = 0;
        EXPECT_EQ(RK_WS_ERR_BAD_BANDWIDTH_URL, Check(bps)) << url;
        EXPECT_EQ(0u, bps);
    }
    // All of these are refused before any connection is made.
    EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(BandwidthTest, TheConfigurationNamesTheTestURL)
{
    uint32_t bps = 0;
    service->Enqueue(rktest::Reply::HttpError(503, "Service Unavailable"));
    // When the configuration request fails, its own status comes back instead of a bandwidth
    // status.
    EXPECT_EQ(-4503, Check(bps));  // the configuration's own status

    // The correctly spelled key is ignored, so this configuration yields no URL at all.
    service->Enqueue(Config({{"BandwidthCheckURL", TestURL()}, {"Other", "x"}}));  // only the service's spelling counts
    EXPECT_EQ(RK_WS_ERR_NO_BANDWIDTH_URL, Check(bps));

    // The lower-case key still matches, and its value wins over the later BandwithCheckURL item
    // that ConfigURL adds.
    ConfigURL(TestURL("lower/case"), "bandwithcheckurl");
    server_.Enqueue(rktest::Reply::Raw({Answer("200 OK", "abc")}));
    EXPECT_EQ(RK_WS_OK, Check(bps));
    EXPECT_STREQ(TestURL("lower/case").c_str(), handle_.instance->m_Params.BandwidthCheckURL.c_str());
}

}  // namespace
