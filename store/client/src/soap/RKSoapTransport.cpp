#include "soap/RKSoapTransport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "soap/RKTraceMask.h"
#include "RKLogAreas.h"
#include "base/RKLimits.h"
#include "RK_Log.h"
#include "soap/RKSoapLog.h"
#include "stdsoap2.h"

namespace RKSoapTransport {
const char kDefaultUserAgent[] = "gSOAP/2.7";
}

namespace {

const char kPluginId[] = "RK-TRANSPORT-1.0";
const char kAcceptEncoding[] = "gzip, deflate";

// The handshake gives up after this many waits of the connect time-out (about two minutes).
const int kHandshakeWaits = 4;
// A traced message is kept up to this size; the rest of it is not logged.
const size_t kMaxTracedMessage = 8 * 1024 * 1024;
// Longest answer head accepted from a proxy for a tunnel.
const size_t kMaxProxyHead = 8192;

std::atomic<bool> g_hasHandshakeTimeout{false};
std::atomic<unsigned long> g_readsStarted{0};
std::atomic<int> g_handshakeTimeout{0};

struct TransportData {
    const char* userAgent = nullptr;
    int logArea = -1;
    // The toolkit's own callbacks, which the additions call on.
    SOAP_SOCKET (*fopen)(soap*, const char*, const char*, int) = nullptr;
    int (*fposthdr)(soap*, const char*, const char*) = nullptr;
    int (*fsend)(soap*, const char*, size_t) = nullptr;
    size_t (*frecv)(soap*, char*, size_t) = nullptr;
    int (*fclose)(soap*) = nullptr;
    int (*fpreparefinalrecv)(soap*) = nullptr;
    // The exchange in progress (from the connect on): its deadline on the steady clock, the bytes
    // received and decoded so far, and whether it was ended by a bound.
    int64_t deadline = 0;
    uint64_t receivedBytes = 0;
    uint64_t decodedBytes = 0;
    bool overLimit = false;
    bool pastDeadline = false;
    int (*fpreparerecv)(soap*, const char*, size_t) = nullptr;
    // The connection that tests put in place of the real one; null for the real one.
    RKSoapTransport::Connector connect = nullptr;
    // The message being sent and the one being received, logged whole once complete; captured only
    // while the area that keeps them is switched on.
    bool traceSent = false;
    bool traceReceived = false;
    std::string sent;
    std::string received;
};

TransportData* Data(soap* s)
{
    return static_cast<TransportData*>(soap_lookup_plugin(s, kPluginId));
}

void Append(bool traced, std::string& trace, const char* data, size_t n)
{
    if (!traced || trace.size() >= kMaxTracedMessage)
        return;
    try {
        trace.append(data, std::min(n, kMaxTracedMessage - trace.size()));
    } catch (const std::bad_alloc&) {
        trace.clear();  // no memory for the trace: the message goes on untraced
    }
}

void LogMessage(std::string& message, int area)
{
    if (message.empty())
        return;
    std::string masked = RKMaskTrace(message.data(), message.size());
    RK_LogOutputwithLen(area, RK_LOG_LEVEL_TRACE, masked.data(), masked.size());
    message.clear();
}

void FlushSent(TransportData* d)
{
    soap_init_rk_log();
    LogMessage(d->sent, SENT_RKLogAreaID);
}

void FlushTrace(TransportData* d)
{
    FlushSent(d);
    LogMessage(d->received, RECV_RKLogAreaID);
}

// ---- Callbacks ----------------------------------------------------------------------------------

int PostHeader(soap* s, const char* key, const char* value)
{
    TransportData* d = Data(s);
    if (key && std::strcmp(key, "User-Agent") == 0) {
        value = d->userAgent && *d->userAgent ? d->userAgent : RKSoapTransport::kDefaultUserAgent;
    }
    if (key && std::strcmp(key, "Accept-Encoding") == 0)
        value = kAcceptEncoding;
    if (s->ssl && s->proxy_host) {
        // Inside a tunnel the request goes to the service, not to the proxy: the request line names
        // the path only, and the proxy's credentials stay out.
        if (key && std::strcmp(key, "Proxy-Authorization") == 0)
            return SOAP_OK;
        const char* uri = key && !value ? std::strstr(key, " http") : nullptr;
        const char* scheme = uri ? std::strstr(uri, "://") : nullptr;
        const char* path = scheme ? std::strchr(scheme + 3, '/') : nullptr;
        if (path)
            return d->fposthdr(s, (std::string(key, uri + 1) + path).c_str(), nullptr);
    }
    return d->fposthdr(s, key, value);
}

int64_t NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Milliseconds of a time-out in the toolkit's units (seconds when positive, microseconds when
// negative); 0 for none.
int64_t TimeoutMs(int timeout)
{
    return timeout > 0 ? int64_t{timeout} * 1000 : (-int64_t{timeout} + 999) / 1000;
}

// A time-out in the toolkit's units that ends no later than the exchange's deadline; 0 when the
// deadline has passed.
int ClampedTimeout(const TransportData* d, int timeout)
{
    const int64_t left = d->deadline - NowMs();
    if (left <= 0)
        return 0;
    const int64_t own = TimeoutMs(timeout);
    if (own != 0 && own <= left)
        return timeout;
    return left >= 1000000 ? static_cast<int>(left / 1000) : -static_cast<int>(left * 1000);
}

// Runs one send or receive of the toolkit with its time-out ended by the deadline; false when the
// deadline has passed already.
template <class Io> bool WithinDeadline(soap* s, TransportData* d, int soap::*timeout, Io io)
{
    const int own = s->*timeout;
    const int clamped = ClampedTimeout(d, own);
    if (clamped == 0) {
        d->pastDeadline = true;
        return false;
    }
    s->*timeout = clamped;
    io();
    s->*timeout = own;
    return true;
}

int Send(soap* s, const char* data, size_t n)
{
    TransportData* d = Data(s);
    Append(d->traceSent, d->sent, data, n);
    int result = SOAP_EOF;
    WithinDeadline(s, d, &soap::send_timeout, [&] { result = d->fsend(s, data, n); });
    return result;
}

// Each read waits at most until the exchange's deadline; an answer above the size bound ends with
// its last read.
size_t Receive(soap* s, char* data, size_t n)
{
    TransportData* d = Data(s);
    FlushSent(d);
    g_readsStarted.fetch_add(1, std::memory_order_release);
    size_t got = 0;
    if (d->overLimit || !WithinDeadline(s, d, &soap::recv_timeout, [&] { got = d->frecv(s, data, n); }))
        return 0;
    d->receivedBytes += got;
    if (d->receivedBytes > RKLimits::MaxAnswerBytes()) {
        d->overLimit = true;
        return 0;
    }
    Append(d->traceReceived, d->received, data, got);
    return got;
}

// The body of a SOAP answer as the toolkit has decoded it (decompressed, de-chunked).
int ReceiveDecoded(soap* s, const char* data, size_t n)
{
    TransportData* d = Data(s);
    d->decodedBytes += n;
    if (d->decodedBytes > RKLimits::MaxAnswerBytes()) {
        d->overLimit = true;
        return SOAP_LENGTH;
    }
    return d->fpreparerecv ? d->fpreparerecv(s, data, n) : SOAP_OK;
}

// The end of a received message.
int ReceiveEnd(soap* s)
{
    TransportData* d = Data(s);
    FlushTrace(d);
    return d->fpreparefinalrecv ? d->fpreparefinalrecv(s) : SOAP_OK;
}

int Close(soap* s)
{
    TransportData* d = Data(s);
    FlushTrace(d);
    return d->fclose(s);
}

// ---- Connect step for https endpoints -----------------------------------------------------------

int HandshakeTimeout(const soap* s)
{
    return g_hasHandshakeTimeout.load() ? g_handshakeTimeout.load() : s->connect_timeout;
}

// Waits until the socket is ready for `events`; the time-out is in the toolkit's units (seconds
// when positive, microseconds when negative). 1 ready, 0 time-out, -1 failure.
int WaitSocket(SOAP_SOCKET sk, short events, int timeout)
{
    int ms = timeout > 0 ? timeout * 1000 : (-timeout + 999) / 1000;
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
SOAP_SOCKET OpenTunnel(soap* s, TransportData* d, SOAP_SOCKET sk, const char* host, int port)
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
    Append(d->traceSent, d->sent, request.data(), request.size());
    int timeout = s->connect_timeout;
    bool sent = SendAll(sk, request, timeout);
    OPENSSL_cleanse(&request[0], request.size());
    FlushSent(d);
    if (!sent)
        return Fail(s, sk, SOAP_TCP_ERROR, "CONNECT to the proxy failed in tcp_connect()", nullptr);
    std::string head;
    char c;
    while (head.size() < kMaxProxyHead && head.find("\r\n\r\n") == std::string::npos && NowMs() < d->deadline) {
        if (timeout && WaitSocket(sk, POLLIN, timeout) <= 0)
            break;
        ssize_t n = recv(sk, &c, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            break;
        head += c;
    }
    Append(d->traceReceived, d->received, head.data(), head.size());
    FlushTrace(d);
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
SOAP_SOCKET StartTls(soap* s, TransportData* d, SOAP_SOCKET sk, const char* host)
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

    const int timeout = HandshakeTimeout(s);
    SetBlocking(sk, timeout == 0);
    const int64_t waitMs = TimeoutMs(timeout);
    const int64_t end = std::min(NowMs() + kHandshakeWaits * waitMs, d->deadline);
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

SOAP_SOCKET Open(soap* s, const char* endpoint, const char* host, int port)
{
    TransportData* d = Data(s);
    FlushTrace(d);
    d->traceSent = RKLogAreas::IsOn(&RKWS_SoapSentLOG_AREA_NAME);
    d->traceReceived = RKLogAreas::IsOn(&RKWS_SoapRecvLOG_AREA_NAME);
    d->deadline = NowMs() + RKLimits::DeadlineMs();
    d->receivedBytes = 0;
    d->decodedBytes = 0;
    d->overLimit = false;
    d->pastDeadline = false;
    s->maxlength = static_cast<long>(RKLimits::MaxValueBytes());
    if (d->connect)
        return d->connect(s, endpoint, host, port);
    if (soap_tag_cmp(endpoint, "https:*") != 0)
        return d->fopen(s, endpoint, host, port);
    // The toolkit makes the TCP connection (to the proxy when one is set); TLS is done here.
    std::string plain = std::string("http:") + (endpoint + 6);
    SOAP_SOCKET sk = d->fopen(s, plain.c_str(), host, port);
    if (!soap_valid_socket(sk))
        return sk;
    if (s->proxy_host && *s->proxy_host) {
        sk = OpenTunnel(s, d, sk, host, port);
        if (!soap_valid_socket(sk))
            return sk;
    }
    return StartTls(s, d, sk, host);
}

// ---- Plug-in ------------------------------------------------------------------------------------

int CopyPlugin(soap*, soap_plugin* dst, soap_plugin* src)
{
    auto* copy = new (std::nothrow) TransportData(*static_cast<TransportData*>(src->data));
    if (!copy)
        return SOAP_EOM;
    copy->sent.clear();
    copy->received.clear();
    dst->data = copy;
    return SOAP_OK;
}

void DeletePlugin(soap*, soap_plugin* p)
{
    auto* d = static_cast<TransportData*>(p->data);
    FlushTrace(d);
    delete d;
}

int CreatePlugin(soap* s, soap_plugin* p, void*)
{
    auto* d = new (std::nothrow) TransportData;
    if (!d)
        return SOAP_EOM;
    RK_LogRegisterArea(RKWS_SoapProxyLOG_AREA_NAME, &d->logArea);
    d->fopen = s->fopen;
    d->fposthdr = s->fposthdr;
    d->fsend = s->fsend;
    d->frecv = s->frecv;
    d->fclose = s->fclose;
    d->fpreparefinalrecv = s->fpreparefinalrecv;
    d->fpreparerecv = s->fpreparerecv;
    s->fopen = Open;
    s->fposthdr = PostHeader;
    s->fsend = Send;
    s->frecv = Receive;
    s->fclose = Close;
    s->fpreparefinalrecv = ReceiveEnd;
    s->fpreparerecv = ReceiveDecoded;
    p->id = kPluginId;
    p->data = d;
    p->fcopy = CopyPlugin;
    p->fdelete = DeletePlugin;
    return SOAP_OK;
}

}  // namespace

namespace RKSoapTransport {

int Register(soap* ctx)
{
    if (Data(ctx))
        return SOAP_OK;
    return soap_register_plugin(ctx, CreatePlugin);
}

void SetUserAgent(soap* ctx, const char* userAgent)
{
    if (TransportData* d = Data(ctx))
        d->userAgent = userAgent;
}

const char* UserAgent(soap* ctx)
{
    TransportData* d = Data(ctx);
    return d && d->userAgent && *d->userAgent ? d->userAgent : kDefaultUserAgent;
}

bool AnswerOverLimit(soap* ctx)
{
    TransportData* d = Data(ctx);
    return d && d->overLimit;
}

bool PastDeadline(soap* ctx)
{
    TransportData* d = Data(ctx);
    return d && d->pastDeadline;
}

int LogArea(soap* ctx)
{
    TransportData* d = Data(ctx);
    return d ? d->logArea : -1;
}

void TestTrace(const char* format, ...)
{
    soap_init_rk_log();
    va_list args;
    va_start(args, format);
    RKLogOutputV(RKLogOutputConfig{TEST_RKLogAreaID, RK_LOG_LEVEL_TRACE}, format, args);
    va_end(args);
}

void SetHandshakeTimeout(int timeout)
{
    g_handshakeTimeout.store(timeout);
    g_hasHandshakeTimeout.store(true);
}

void ClearHandshakeTimeout()
{
    g_hasHandshakeTimeout.store(false);
}

void SetConnector(soap* ctx, Connector connect)
{
    if (TransportData* d = Data(ctx))
        d->connect = connect;
}

unsigned long ReadsStarted()
{
    return g_readsStarted.load(std::memory_order_acquire);
}

}  // namespace RKSoapTransport
