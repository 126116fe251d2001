// Set-up records and host settings for tests that make service handles.
#ifndef RKWS_TESTS_HANDLE_TEST_SUPPORT_H
#define RKWS_TESTS_HANDLE_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ScriptedPeer.h"
#include "RK_WS.h"
#include "soap/RKSoapTransport.h"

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

// Options of a plain HTTP peer.
inline Options PlainPeer()
{
    Options options;
    options.transport = Transport::Plain;
    return options;
}

// One peer for the whole test program (a scripted peer, or the store service stand-in): start()
// makes it, and points the client at it, before the program's first test; it stops after the
// last. *peer names it meanwhile. Each program registers its peers once, beside its tests:
//   rktest::ScriptedPeer* service = nullptr;
//   const auto* const kPeer = ::testing::AddGlobalTestEnvironment(rktest::ServicePeer(&service));
template <class Peer> class PeerEnvironment : public ::testing::Environment {
public:
    PeerEnvironment(Peer** peer, std::function<std::unique_ptr<Peer>()> start) : peer_(peer), start_(std::move(start))
    {
    }
    void SetUp() override
    {
        owned_ = start_();
        *peer_ = owned_.get();
    }
    void TearDown() override
    {
        *peer_ = nullptr;
        owned_.reset();
    }

private:
    Peer** peer_;
    std::function<std::unique_ptr<Peer>()> start_;
    std::unique_ptr<Peer> owned_;
};

// A scripted peer with the options given, trusted through the test CA (TLS; plain HTTP needs no
// trust), with the service hosts named (all of them when none are) pointed at it.
inline std::unique_ptr<ScriptedPeer> StartServicePeer(Options options = Options(),
    const std::vector<const char*>& hosts = std::vector<const char*>(
        std::begin(kHostVariables), std::end(kHostVariables)))
{
    if (options.transport != Transport::Plain)
        TrustTestCa();
    auto started = std::make_unique<ScriptedPeer>(options);
    for (const char* name : hosts)
        setenv(name, started->HostPort().c_str(), 1);
    return started;
}

// The same for the whole test program.
inline PeerEnvironment<ScriptedPeer>* ServicePeer(ScriptedPeer** peer, Options options = Options(),
    std::vector<const char*> hosts = std::vector<const char*>(std::begin(kHostVariables), std::end(kHostVariables)))
{
    return new PeerEnvironment<ScriptedPeer>(peer, [options, hosts] { return StartServicePeer(options, hosts); });
}

// A plain HTTP peer as the service's web host (box art, server time); the other hosts are left as
// they are.
inline PeerEnvironment<ScriptedPeer>* WebHostPeer(ScriptedPeer** peer)
{
    return ServicePeer(peer, PlainPeer(), {"RKWS_HOST_PRODUCTION"});
}

// A beforePiece that waits (at most 10 s per piece) until the client has begun another read of a
// context with the client's transport, so that each piece meets a client that waits for it.
inline std::function<void(size_t)> WhenClientReadsAgain()
{
    const unsigned long base = RKSoapTransport::ReadsStarted();
    return [base](size_t index) {
        for (int i = 0; i < 10000 && RKSoapTransport::ReadsStarted() < base + index + 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
}

// Raw pieces that each meet a client waiting for them.
inline Reply InPieces(std::vector<std::string> pieces)
{
    Reply reply = Reply::Raw(std::move(pieces));
    reply.beforePiece = WhenClientReadsAgain();
    return reply;
}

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
