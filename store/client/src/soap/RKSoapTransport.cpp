#include "soap/RKSoapTransport.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "soap/RKTlsConnect.h"
#include "soap/RKTraceMask.h"
#include "RKLogAreas.h"
#include "base/RKLimits.h"
#include "base/RKTimeouts.h"
#include "RK_Log.h"
#include "soap/RKSoapLog.h"
#include "stdsoap2.h"

using RKTimeouts::NowMs;
using RKTimeouts::TimeoutMs;

namespace RKSoapTransport {
const char kDefaultUserAgent[] = "gSOAP/2.7";
}

namespace {

const char kPluginId[] = "RK-TRANSPORT-1.0";
const char kAcceptEncoding[] = "gzip, deflate";

// A traced message is kept up to this size; the rest of it is not logged.
const size_t kMaxTracedMessage = 8 * 1024 * 1024;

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

// ---- Connect step -------------------------------------------------------------------------------

int HandshakeTimeout(const soap* s)
{
    return g_hasHandshakeTimeout.load() ? g_handshakeTimeout.load() : s->connect_timeout;
}

// The connect step's exchange with the proxy goes into the exchange's trace.
class TunnelTrace final : public RKTlsConnect::ProxyTrace {
public:
    explicit TunnelTrace(TransportData* d) : m_Data(d) {}
    void Sent(const char* data, size_t n) override
    {
        Append(m_Data->traceSent, m_Data->sent, data, n);
        FlushSent(m_Data);
    }
    void Received(const char* data, size_t n) override
    {
        Append(m_Data->traceReceived, m_Data->received, data, n);
        FlushTrace(m_Data);
    }

private:
    TransportData* m_Data;
};

// Starts an exchange: its bounds and trace, and its connection: the one tests put in place, the
// toolkit's own for http, or for https the toolkit's TCP connection made secure (RKTlsConnect.h).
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
    TunnelTrace trace(d);
    return RKTlsConnect::Secure(s, sk, host, port, HandshakeTimeout(s), d->deadline, trace);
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
