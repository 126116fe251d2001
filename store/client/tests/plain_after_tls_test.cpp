// Plain HTTP requests on a context whose previous exchange was a TLS connection: the catalogue
// context carries SOAP calls (TLS), box art and the bandwidth test (plain HTTP). A plain request
// must go over its own new connection, also when another file has taken the number of the closed
// TLS socket meanwhile.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "HandleTestSupport.h"
#include "ScriptedPeer.h"
#include "handle/RKHandleImpl.h"

namespace {

rktest::ScriptedPeer* service = nullptr;  // the catalogue service (https)
rktest::ScriptedPeer* web = nullptr;      // the web host and the bandwidth test (http)

// Base URLs on the TLS service, the web host on the plain peer.
const ::testing::Environment* const kService = ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&service));
const ::testing::Environment* const kWeb = ::testing::AddGlobalTestEnvironment(rktest::WebHostPeer(&web));

std::string Ok(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Descriptors that take the lowest free numbers while they live.
class TakenDescriptors {
public:
    TakenDescriptors()
    {
        for (int i = 0; i < 16; ++i)
            fds_.push_back(open("/dev/null", O_RDWR));
    }
    ~TakenDescriptors()
    {
        for (int fd : fds_)
            close(fd);
    }

private:
    std::vector<int> fds_;
};

struct PlainCall {
    const char* name;
    std::function<RK_WS_Status(RK_WS_Handle&)> call;
};

TEST(PlainAfterTls, EachPlainRequestUsesItsOwnConnection)
{
    const PlainCall calls[] = {
        {"RK_WS_checkBandwidth",
            [](RK_WS_Handle& h) {
                h.instance->m_Params.BandwidthCheckURL = ("http://" + web->HostPort() + "/test.bin").c_str();
                uint32_t bps = 0;
                return RK_WS_checkBandwidth(&h, &bps);
            }},
        {"RK_WS_getBoxArtImageData",
            [](RK_WS_Handle& h) {
                RK_WS_Image image = {};
                const RK_WS_Status status = RK_WS_getBoxArtImageData(&h, 1, "ABC", &image);
                RK_WS_release(&image);
                return status;
            }},
    };
    RK_WS_Handle handle = {};
    RK_WS_SetupParams p = rktest::ValidSetup();
    ASSERT_EQ(RK_WS_OK, RK_WS_initialize(&handle, &p));
    size_t webRequests = 0;
    for (const PlainCall& c : calls) {
        // A catalogue call: a TLS connection on the catalogue context, closed again.
        const size_t served = service->Requests().size();
        RK_WS_NavigationArray navigation = {};
        RK_WS_getNavigation(&handle, &navigation);
        RK_WS_release(&navigation);
        ASSERT_TRUE(service->WaitForRequests(served + 1)) << c.name;

        web->Enqueue(rktest::Reply::Raw({Ok("image bytes")}));
        RK_WS_Status status;
        {
            TakenDescriptors taken;  // among them the closed TLS socket's number
            status = c.call(handle);
        }
        EXPECT_EQ(RK_WS_OK, status) << c.name;
        ++webRequests;
        EXPECT_EQ(webRequests, web->Heads(webRequests).size()) << c.name;
    }
    RK_WS_release(&handle);
}

}  // namespace
