// TLS set-up and connect step: the built-in roots and the extra anchor, server authentication
// (chain and host name), the bounded handshake, and the tunnel through an HTTP proxy.
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <set>

#include "soap/RKSoapTransport.h"
#include "base/RKUtilities.h"
#include "SoapTestSupport.h"
#include "TrickleRelay.h"
#include "soap/RKStatus.h"

namespace {

// Sends getFileType and returns the toolkit's code.
int CallFileType(RealTimeBrowse& catalogue)
{
    _RK1__getFileType request;
    _RK1__getFileTypeResponse response;
    catalogue.Setup("getFileType");
    int rc = catalogue.getFileType(&request, &response);
    return rc;
}

RK_WS_Status Status(int soapError)
{
    return RKUtilities::To_RK_WS_Status(RKUtilities::LegacySoapError(soapError));
}

// The subjects' common names and DER sizes of the certificates in a context's trust store.
std::set<std::pair<std::string, int>> TrustedCertificates(soap* ctx)
{
    std::set<std::pair<std::string, int>> out;
    STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(SSL_CTX_get_cert_store(ctx->ctx));
    for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
        X509* cert = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, i));
        if (!cert)
            continue;
        char cn[256] = {0};
        X509_NAME_get_text_by_NID(X509_get_subject_name(cert), NID_commonName, cn, sizeof cn);
        out.emplace(cn, i2d_X509(cert, nullptr));
    }
    return out;
}

// Runs a block with RKWS_EXTRA_CA_FILE set to `value` (or unset for null), then restores it.
class ExtraAnchor {
public:
    explicit ExtraAnchor(const char* value) : m_saved(rktest::TrustTestCa())
    {
        if (value) {
            setenv(RKWS_EXTRA_CA_FILE_VARIABLE, value, 1);
        } else {
            unsetenv(RKWS_EXTRA_CA_FILE_VARIABLE);
        }
    }
    ~ExtraAnchor() { setenv(RKWS_EXTRA_CA_FILE_VARIABLE, m_saved.c_str(), 1); }

private:
    std::string m_saved;
};

const std::set<std::pair<std::string, int>> kBuiltInRoots = {
    {"GTE CyberTrust Root", 510},
    {"GTE CyberTrust Global Root", 606},
    {"Thawte Premium Server CA", 811},
    {"Thawte Server CA", 791},
};

TEST(TlsSetupTest, StoreHoldsTheFourBuiltInRootsOnly)
{
    soaptest::PrepareTls();
    ExtraAnchor none(nullptr);
    RealTimeBrowse first;
    RealTimeBrowse second;
    ASSERT_EQ(SOAP_OK, Setup_SSL_Client_CACerts(&first));
    ASSERT_EQ(SOAP_OK, Setup_SSL_Client_CACerts(&second)) << "each context loads the roots into a store of its own";
    EXPECT_EQ(kBuiltInRoots, TrustedCertificates(&first));
    EXPECT_EQ(kBuiltInRoots, TrustedCertificates(&second));
    EXPECT_NE(SSL_CTX_get_cert_store(first.ctx), SSL_CTX_get_cert_store(second.ctx));
}

TEST(TlsSetupTest, ExtraAnchorFileAddsItsCertificate)
{
    soaptest::PrepareTls();
    RealTimeBrowse catalogue;
    ASSERT_EQ(SOAP_OK, Setup_SSL_Client_CACerts(&catalogue));
    std::set<std::pair<std::string, int>> trusted = TrustedCertificates(&catalogue);
    EXPECT_EQ(5u, trusted.size());
    EXPECT_EQ(1u, trusted.count({"GTE CyberTrust Root", 510}));
}

TEST(TlsSetupTest, MissingAnchorFileFailsTheSetUp)
{
    soaptest::PrepareTls();
    ExtraAnchor missing("/nonexistent/rkws-ca.pem");
    RealTimeBrowse catalogue;
    EXPECT_EQ(SOAP_SSL_ERROR, Setup_SSL_Client_CACerts(&catalogue));
}

class TlsConnectTest : public ::testing::Test {
protected:
    void TearDown() override { RKSoapTransport::ClearHandshakeTimeout(); }
};

TEST_F(TlsConnectTest, TrustedServerWithItsOwnNameIsAccepted)
{
    rktest::ScriptedPeer service;
    soaptest::Services services(service);
    EXPECT_EQ(SOAP_OK, CallFileType(services.catalogue));
    EXPECT_TRUE(service.WaitForRequests(1));
}

// A server that fails authentication gets no request: the call ends with the TLS error.
TEST_F(TlsConnectTest, ServerThatFailsAuthenticationIsRefused)
{
    struct Case {
        const char* name;
        rktest::Certificate certificate;
        bool trustTestCa;
        const char* text;
    };
    const Case cases[] = {
        {"chain to an unknown root", rktest::Certificate::UnknownRoot, true,
            "SSL certificate presented by peer cannot be verified in tcp_connect()"},
        {"test CA not trusted", rktest::Certificate::Good, false,
            "SSL certificate presented by peer cannot be verified in tcp_connect()"},
        {"certificate for another host", rktest::Certificate::WrongHost, true,
            "SSL certificate host name mismatch in tcp_connect()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rktest::ScriptedPeer service(rktest::Options{c.certificate, false, false});
        soaptest::PrepareTls();
        std::unique_ptr<ExtraAnchor> onlyBuiltIn(c.trustTestCa ? nullptr : new ExtraAnchor(nullptr));
        soaptest::Services services(service);
        onlyBuiltIn.reset();
        int rc = CallFileType(services.catalogue);
        EXPECT_EQ(SOAP_SSL_ERROR, rc);
        EXPECT_EQ(RK_WS_ERR_SSL, Status(rc));
        EXPECT_STREQ(c.text, services.catalogue.soap_fault_string());
        ASSERT_TRUE(service.WaitForServed(1));
        EXPECT_TRUE(service.Requests().empty()) << "no request is sent";
    }
}

TEST_F(TlsConnectTest, StalledHandshakeFailsAfterFourWaits)
{
    rktest::ScriptedPeer service(rktest::Options{rktest::Certificate::Good, true, false});
    soaptest::Services services(service);
    RKSoapTransport::SetHandshakeTimeout(-100000);  // 0.1 s per wait instead of 30 s
    auto started = std::chrono::steady_clock::now();
    int rc = CallFileType(services.catalogue);
    EXPECT_EQ(SOAP_SSL_ERROR, rc);
    EXPECT_EQ(RK_WS_ERR_SSL, Status(rc));
    EXPECT_STREQ(
        "SSL_connect failed in tcp_connect(). Reach maximum retry limit.", services.catalogue.soap_fault_string());
    // The handshake may take four waits of 0.1 s; the upper bound only guards against a hang.
    const auto elapsed = std::chrono::steady_clock::now() - started;
    EXPECT_GE(elapsed, std::chrono::milliseconds(390));
    EXPECT_LT(elapsed, std::chrono::seconds(20));
    EXPECT_EQ(1, service.Connections());
}

// A server whose answers come in many small pieces, as over a slow link, is not refused for the
// number of pieces: the handshake is bounded by its time only.
TEST_F(TlsConnectTest, HandshakeInSmallPiecesIsAccepted)
{
    rktest::ScriptedPeer service;
    TrickleRelay relay(service.Port(), 300, 10);
    const std::string url = "https://localhost:" + std::to_string(relay.Port()) + "/api/";
    soaptest::Services services(service, 2, [&](RK_WS_SetupParams2& p) { p.ServiceBaseURL = url.c_str(); });
    EXPECT_EQ(SOAP_OK, CallFileType(services.catalogue));
    EXPECT_TRUE(service.WaitForRequests(1));
}

TEST_F(TlsConnectTest, ConnectTimeOutOfTheContextBoundsTheHandshake)
{
    rktest::ScriptedPeer service(rktest::Options{rktest::Certificate::Good, true, false});
    soaptest::Services services(service);
    services.catalogue.connect_timeout = -100000;
    int rc = CallFileType(services.catalogue);
    EXPECT_EQ(SOAP_SSL_ERROR, rc);
    EXPECT_STREQ(
        "SSL_connect failed in tcp_connect(). Reach maximum retry limit.", services.catalogue.soap_fault_string());
}

// Trust comes only from Setup_SSL_Client_CACerts: a context without it connects to no one.
TEST_F(TlsConnectTest, ContextWithoutTlsSetUpIsRefused)
{
    rktest::ScriptedPeer service;
    soaptest::PrepareTls();
    RK_WS_SetupParams2 params;
    params.ServiceBaseURL = service.Url("/api/").c_str();
    RealTimeBrowse catalogue;
    catalogue.SetParams(&params);
    EXPECT_EQ(SOAP_SSL_ERROR, CallFileType(catalogue));
    ASSERT_TRUE(service.WaitForServed(1));
    EXPECT_TRUE(service.Requests().empty());
}

// Without a proxy host, the proxy port and credentials are not used: the request goes directly.
TEST_F(TlsConnectTest, ProxySettingsWithoutHostHaveNoEffect)
{
    rktest::ScriptedPeer service;
    soaptest::Services services(service, 2, [](RK_WS_SetupParams2& p) {
        p.ProxyPort = 3128;
        p.ProxyUserName = "proxy-user";
        p.ProxyPassword = "proxy-pass";
    });
    EXPECT_EQ(SOAP_OK, CallFileType(services.catalogue));
    ASSERT_TRUE(service.WaitForRequests(1));
    EXPECT_EQ("POST /api/RealTimeBrowse.asmx HTTP/1.1", service.Requests()[0].requestLine);
    EXPECT_FALSE(service.Requests()[0].HasHeader("Proxy-Authorization"));
}

// A service that goes away while the request is being written makes the call fail; it must not
// raise the broken-pipe signal, which would end the process.
TEST_F(TlsConnectTest, PeerThatHangsUpDuringTheRequestGivesAnErrorNotASignal)
{
    rktest::ScriptedPeer service;
    soaptest::Services services(service);
    rktest::Reply hangUp;
    hangUp.hangUp = true;
    service.Enqueue(hangUp);
    std::string query(32 * 1024 * 1024, 'q');  // far more than the socket buffers hold

    struct sigaction saved {};
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &byDefault, &saved);  // as in a process that does not ignore the signal
    RealTimeBrowse& catalogue = services.catalogue;
    _RK1__searchForTitle request;
    _RK1__searchForTitleResponse response;
    request.soap_default(&catalogue);
    request.Query = &query[0];
    catalogue.Setup("searchForTitle");
    int rc = catalogue.searchForTitle(&request, &response);
    sigaction(SIGPIPE, &saved, nullptr);

    EXPECT_NE(SOAP_OK, rc);
    EXPECT_TRUE(service.WaitForRequests(1));
    soaptest::EndCall(&catalogue);
}

// Through an HTTP proxy the client asks for a tunnel and then speaks TLS with the service itself;
// the proxy's credentials go to the proxy only, and only when a proxy user was given.
TEST_F(TlsConnectTest, ProxyTunnelCarriesTheProxyCredentialsOnlyWhenGiven)
{
    struct Case {
        const char* user;
        const char* password;
        const char* authorization;  // expected on the CONNECT request, "" for none
    };
    const Case cases[] = {
        {"proxy-user", "proxy-pass", "Basic cHJveHktdXNlcjpwcm94eS1wYXNz"},
        {"", "", ""},
        {"", "stray-password", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        rktest::ScriptedPeer service(rktest::Options{rktest::Certificate::Good, false, true});
        soaptest::Services services(service, 2, [&](RK_WS_SetupParams2& p) {
            p.ProxyHost = "127.0.0.1";
            p.ProxyPort = service.Port();
            p.ProxyUserName = c.user;
            p.ProxyPassword = c.password;
        });
        ASSERT_EQ(SOAP_OK, CallFileType(services.catalogue));
        ASSERT_EQ(1u, service.ConnectRequests().size());
        std::string connect = service.ConnectRequests()[0];
        EXPECT_EQ(
            0u, connect.find("CONNECT " + service.HostPort() + " HTTP/1.1\r\nHost: " + service.HostPort() + "\r\n"))
            << connect;
        EXPECT_NE(std::string::npos, connect.find("\r\nUser-Agent: gSOAP/2.7\r\n")) << connect;
        if (*c.authorization) {
            EXPECT_NE(std::string::npos, connect.find(std::string("Proxy-Authorization: ") + c.authorization + "\r\n"));
        } else {
            EXPECT_EQ(std::string::npos, connect.find("Proxy-Authorization")) << connect;
        }
        ASSERT_TRUE(service.WaitForRequests(1));
        EXPECT_FALSE(service.Requests()[0].HasHeader("Proxy-Authorization")) << "never inside the tunnel";
        EXPECT_EQ("POST /api/RealTimeBrowse.asmx HTTP/1.1", service.Requests()[0].requestLine);
    }
}

}  // namespace
