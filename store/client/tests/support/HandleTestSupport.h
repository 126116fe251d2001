// Set-up records and host settings for tests that make service handles.
#ifndef RKWS_TESTS_HANDLE_TEST_SUPPORT_H
#define RKWS_TESTS_HANDLE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "RK_WS.h"

namespace rktest {

// The host settings, in the order staging API, staging, production, adult staging, adult production.
const char* const kHostVariables[] = {"RKWS_HOST_STAGING_API", "RKWS_HOST_STAGING", "RKWS_HOST_PRODUCTION",
    "RKWS_HOST_ADULT_STAGING", "RKWS_HOST_ADULT_PRODUCTION"};

// Points every service host at hostPort (read once per process: call before the first handle).
inline void PointServiceHostsAt(const std::string& hostPort)
{
    for (const char* name : kHostVariables)
        setenv(name, hostPort.c_str(), 1);
}

// One peer (the HTTPS test service or a plain HTTP server) for a whole test program, with every
// service host pointed at it. Before the peer starts, trust(), when given, runs (e.g. TrustTestCa).
//   rktest::TestService* service = nullptr;
//   const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(
//       new rktest::PeerEnvironment<rktest::TestService>(&service, rktest::TrustTestCa));
template <class Server> class PeerEnvironment : public ::testing::Environment {
public:
    explicit PeerEnvironment(Server** peer, std::string (*trust)() = nullptr) : peer_(peer), trust_(trust) {}
    void SetUp() override
    {
        if (trust_ != nullptr)
            trust_();
        *peer_ = new Server;
        PointServiceHostsAt((*peer_)->HostPort());
    }
    void TearDown() override
    {
        delete *peer_;
        *peer_ = nullptr;
    }

private:
    Server** peer_;
    std::string (*trust_)();
};

// Five distinct loopback hosts that refuse every connection on port, so that the five base URLs
// can be told apart and no request leaves the machine: 127.0.0.1 to 127.0.0.5.
inline std::string RefusingHost(int index, int port)
{
    return "127.0.0." + std::to_string(index + 1) + ":" + std::to_string(port);
}
inline void PointServiceHostsAtRefusingPeers(int port)
{
    for (int i = 0; i < 5; ++i)
        setenv(kHostVariables[i], RefusingHost(i, port).c_str(), 1);
}

// A valid set-up without a cache that asks the service nothing: environment and access type given.
inline RK_WS_SetupParams ValidSetup()
{
    RK_WS_SetupParams p = {};
    p.APIKey = "api-key";
    p.DestinationUniqueID = "00-11-22-33-44-55";
    p.DestinationTypeID = 7;
    p.UserName = "user";
    p.Password = "secret";
    p.Type = RK_WS_SetupParams::RK_WS_CONTENT_REGULAR;
    p.EnvNum = RK_WS_ENV_STGAPI;
    p.CacheType = 0;
    p.AccessType = RK_WS_ACCESS_STREAM;
    return p;
}

}  // namespace rktest

#endif  // RKWS_TESTS_HANDLE_TEST_SUPPORT_H
