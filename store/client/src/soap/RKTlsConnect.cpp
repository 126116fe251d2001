#include "soap/RKTlsConnect.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/RKTimeouts.h"
#include "soap/RKSoapTransport.h"
#include "stdsoap2.h"

using RKTimeouts::NowMs;
using RKTimeouts::TimeoutMs;

namespace {

// The handshake gives up after this many waits of the connect time-out (about two minutes).
const int kHandshakeWaits = 4;
// Longest answer head accepted from a proxy for a tunnel.
const size_t kMaxProxyHead = 8192;

// Waits until the socket is ready for `events`; the time-out is in the toolkit's units (seconds
// when positive, microseconds when negative). 1 ready, 0 time-out, -1 failure.
int WaitSocket(SOAP_SOCKET sk, short events, int timeout)
{
    const int ms = static_cast<int>(std::min<int64_t>(TimeoutMs(timeout), INT_MAX));
    pollfd p{sk, events, 0};
    for (;;) {
        int r = poll(&p, 1, ms);
        if (r < 0 && errno == EINTR)
            continue;
        if (r > 0 && (p.revents & POLLNVAL))
            return -1;
        return r > 0 ? 1 : r;
    }
}

void SetBlocking(SOAP_SOCKET sk, bool blocking)
{
    int flags = fcntl(sk, F_GETFL, 0);
    if (flags < 0)
        return;
    fcntl(sk, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
}

SOAP_SOCKET Fail(soap* s, SOAP_SOCKET sk, int code, const char* text, const char* detail)
{
    if (s->ssl) {
        SSL_free(s->ssl);  // frees its socket BIO too
        s->ssl = nullptr;
    }
    ERR_clear_error();
    s->fclosesocket(s, sk);
    soap_set_receiver_error(s, text, detail ? soap_strdup(s, detail) : nullptr, code);
    return SOAP_INVALID_SOCKET;
}

bool SendAll(SOAP_SOCKET sk, const std::string& data, int timeout)
{
    size_t done = 0;
    while (done < data.size()) {
        if (timeout && WaitSocket(sk, POLLOUT, timeout) <= 0)
            return false;
        ssize_t n = send(sk, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Asks the HTTP proxy for a tunnel to host:port. The proxy's credentials go with the request only
// when a proxy user is set.
SOAP_SOCKET OpenTunnel(
    soap* s, SOAP_SOCKET sk, const char* host, int port, int64_t deadlineMs, RKTlsConnect::ProxyTrace& trace)
{
    std::string target = std::string(host) + ":" + std::to_string(port);
    std::string request = "CONNECT " + target + " HTTP/" + (s->proxy_http_version ? s->proxy_http_version : "1.0") +
        "\r\nHost: " + target + "\r\nUser-Agent: " + RKSoapTransport::UserAgent(s) + "\r\n";
    if (s->proxy_userid && *s->proxy_userid && s->proxy_passwd) {
        std::string credentials = std::string(s->proxy_userid) + ":" + s->proxy_passwd;
        const char* encoded = soap_s2base64(s, reinterpret_cast<const unsigned char*>(credentials.data()), nullptr,
            static_cast<int>(credentials.size()));
        OPENSSL_cleanse(&credentials[0], credentials.size());
        if (!encoded)
            return Fail(s, sk, SOAP_EOM, "Out of memory in tcp_connect()", nullptr);
        request += std::string("Proxy-Authorization: Basic ") + encoded + "\r\n";
    }
    request += "\r\n";
    int timeout = s->connect_timeout;
    bool sent = SendAll(sk, request, timeout);
    trace.Sent(request.data(), request.size());
    OPENSSL_cleanse(&request[0], request.size());
    if (!sent)
        return Fail(s, sk, SOAP_TCP_ERROR, "CONNECT to the proxy failed in tcp_connect()", nullptr);
    std::string head;
    char c;
    while (head.size() < kMaxProxyHead && head.find("\r\n\r\n") == std::string::npos && NowMs() < deadlineMs) {
        if (timeout && WaitSocket(sk, POLLIN, timeout) <= 0)
            break;
        ssize_t n = recv(sk, &c, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        head += c;
    }
    trace.Received(head.data(), head.size());
    int status = 0;
    if (std::sscanf(head.c_str(), "HTTP/%*d.%*d %d", &status) != 1 || head.find("\r\n\r\n") == std::string::npos) {
        return Fail(s, sk, SOAP_TCP_ERROR, "CONNECT to the proxy failed in tcp_connect()", nullptr);
    }
    if (status < 200 || status > 299) {
        return Fail(s, sk, status, "CONNECT to the proxy refused in tcp_connect()", nullptr);
    }
    return sk;
}

// A socket BIO that sends with MSG_NOSIGNAL, as the context's own sends do: a peer that has gone
// away makes a TLS write fail instead of raising the broken-pipe signal, which would end the
// process. The socket stays open when the BIO goes; the toolkit closes it.
int BioSocket(BIO* b)
{
    return static_cast<int>(reinterpret_cast<intptr_t>(BIO_get_data(b)));
}

int BioWrite(BIO* b, const char* data, size_t length, size_t* written)
{
    BIO_clear_retry_flags(b);
    ssize_t n = send(BioSocket(b), data, length, MSG_NOSIGNAL);
    if (n >= 0) {
        *written = static_cast<size_t>(n);
        return 1;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
        BIO_set_retry_write(b);
    return 0;
}

int BioRead(BIO* b, char* data, size_t length, size_t* readBytes)
{
    BIO_clear_retry_flags(b);
    ssize_t n = recv(BioSocket(b), data, length, 0);
    if (n > 0) {
        *readBytes = static_cast<size_t>(n);
        return 1;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        BIO_set_retry_read(b);
    return 0;
}

long BioControl(BIO* b, int command, long, void* ptr)
{
    switch (command) {
    case BIO_C_GET_FD:
        if (ptr)
            *static_cast<int*>(ptr) = BioSocket(b);
        return BioSocket(b);
    case BIO_CTRL_FLUSH:
    case BIO_CTRL_DUP:
        return 1;
    default:
        return 0;
    }
}

BIO* NewSocketBio(SOAP_SOCKET sk)
{
    static BIO_METHOD* method = [] {
        BIO_METHOD* m =
            BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK | BIO_TYPE_DESCRIPTOR, "socket, no SIGPIPE");
        if (m) {
            BIO_meth_set_write_ex(m, BioWrite);
            BIO_meth_set_read_ex(m, BioRead);
            BIO_meth_set_ctrl(m, BioControl);
        }
        return m;
    }();
    BIO* bio = method ? BIO_new(method) : nullptr;
    if (bio) {
        BIO_set_data(bio, reinterpret_cast<void*>(static_cast<intptr_t>(sk)));
        BIO_set_init(bio, 1);
    }
    return bio;
}

bool IsAddressLiteral(const char* host)
{
    unsigned char buf[sizeof(in6_addr)];
    return inet_pton(AF_INET, host, buf) == 1 || inet_pton(AF_INET6, host, buf) == 1;
}

// The TLS handshake, bounded in time by kHandshakeWaits waits of the connect time-out (and by the
// exchange's deadline), however many pieces the server's answers come in; then the checks of the
// server's certificate against the context's trust store and the endpoint's host.
SOAP_SOCKET StartTls(soap* s, SOAP_SOCKET sk, const char* host, int timeout, int64_t deadlineMs)
{
    // Only a context prepared by Setup_SSL_Client_CACerts knows whom to trust.
    if (!s->ctx)
        return Fail(s, sk, SOAP_SSL_ERROR, "SSL_connect failed in tcp_connect()", "no TLS client context");
    SSL* ssl = SSL_new(s->ctx);
    BIO* bio = ssl ? NewSocketBio(sk) : nullptr;
    if (!bio) {
        SSL_free(ssl);
        return Fail(s, sk, SOAP_SSL_ERROR, "SSL_connect failed in tcp_connect()", "SSL_new failed");
    }
    // The SSL object owns the BIO and frees it with itself. The context is given the SSL object
    // only: a BIO pointer kept in the context would outlive the connection, and the toolkit sends
    // and receives through a context's BIO when it has no SSL object.
    SSL_set_bio(ssl, bio, bio);
    s->ssl = ssl;
    // The server must authenticate itself whatever the context's own settings say.
    SSL_set_verify(ssl, SSL_VERIFY_PEER, nullptr);
    if (!IsAddressLiteral(host))
        SSL_set_tlsext_host_name(ssl, host);
    if (s->session) {  // every call makes a TLS session of its own
        SSL_SESSION_free(s->session);
        s->session = nullptr;
    }

    SetBlocking(sk, timeout == 0);
    const int64_t waitMs = TimeoutMs(timeout);
    const int64_t end = std::min(NowMs() + kHandshakeWaits * waitMs, deadlineMs);
    for (;;) {
        int r = SSL_connect(ssl);
        if (r == 1 && SSL_is_init_finished(ssl))
            break;
        int err = SSL_get_error(ssl, r);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE && err != SSL_ERROR_WANT_CONNECT) {
            // A chain that does not verify already ends the handshake; it is reported as such.
            long verify = SSL_get_verify_result(ssl);
            if (verify != X509_V_OK) {
                return Fail(s, sk, SOAP_SSL_ERROR,
                    "SSL certificate presented by peer cannot be verified in tcp_connect()",
                    X509_verify_cert_error_string(verify));
            }
            return Fail(s, sk, SOAP_SSL_ERROR, "SSL_connect failed in tcp_connect()",
                ERR_reason_error_string(ERR_peek_last_error()));
        }
        const int64_t left = end - NowMs();
        if (timeout && left <= 0) {
            return Fail(
                s, sk, SOAP_SSL_ERROR, "SSL_connect failed in tcp_connect(). Reach maximum retry limit.", nullptr);
        }
        const int waitFor = left < waitMs ? -static_cast<int>(left * 1000) : timeout;
        if (timeout && WaitSocket(sk, err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, waitFor) < 0) {
            RKSoapTransport::TestTrace("SSL_connect/select error in tcp_connect\n");
            return Fail(s, sk, SOAP_TCP_ERROR, "SSL_connect failed in tcp_connect()", nullptr);
        }
    }

    if (SSL_get_verify_result(ssl) != X509_V_OK) {
        return Fail(
            s, sk, SOAP_SSL_ERROR, "SSL certificate presented by peer cannot be verified in tcp_connect()", nullptr);
    }
    X509* peer = SSL_get1_peer_certificate(ssl);
    if (!peer) {
        return Fail(s, sk, SOAP_SSL_ERROR, "No SSL certificate was presented by the peer in tcp_connect()", nullptr);
    }
    bool matches = IsAddressLiteral(host) ? X509_check_ip_asc(peer, host, 0) == 1
                                          : X509_check_host(peer, host, std::strlen(host), 0, nullptr) == 1;
    X509_free(peer);
    if (!matches) {
        return Fail(s, sk, SOAP_SSL_ERROR, "SSL certificate host name mismatch in tcp_connect()", nullptr);
    }
    // The toolkit reads and writes TLS records on a non-blocking socket when it has time-outs.
    SetBlocking(sk, !(s->recv_timeout || s->send_timeout));
    return sk;
}

}  // namespace

namespace RKTlsConnect {

int Secure(soap* s, int sk, const char* host, int port, int handshakeTimeout, int64_t deadlineMs, ProxyTrace& trace)
{
    if (s->proxy_host && *s->proxy_host) {
        sk = OpenTunnel(s, sk, host, port, deadlineMs, trace);
        if (!soap_valid_socket(sk))
            return sk;
    }
    return StartTls(s, sk, host, handshakeTimeout, deadlineMs);
}

}  // namespace RKTlsConnect
