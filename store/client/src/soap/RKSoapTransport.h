// Additions to the SOAP toolkit's context, made through its callbacks and plug-in data:
// - a User-Agent text sent with every request ("gSOAP/2.7" when none is set);
// - the context's log area ("soap_proxy");
// - the connect step for https endpoints: a tunnel through the HTTP proxy when one is set, the TLS
//   handshake bounded to four waits of the connect time-out, then server authentication: the chain
//   must verify against the context's trust store and the endpoint's host name must match the
//   certificate (soap/RKTlsConnect.h);
// - the bounds of base/RKLimits.h on every exchange: its deadline (each send and read waits at most
//   until then), the size of its answer as received and as decoded, the length of a text value;
// - the trace: while the areas are switched on, every message sent goes to the area "soap_sent" and
//   every message received to "soap_recv", whole and with its secrets masked (see RKTraceMask.h).
// Proxy credentials go only to the proxy: a Proxy-Authorization header is never sent inside TLS.
#ifndef RK_SOAP_TRANSPORT_H
#define RK_SOAP_TRANSPORT_H

struct soap;

namespace RKSoapTransport {

// The User-Agent text sent when none is set.
extern const char kDefaultUserAgent[];  // "gSOAP/2.7"

// Registers the additions on a context (once per context). SOAP_OK or the toolkit's error code.
int Register(soap* ctx);

// The User-Agent text of the context's requests: not copied, must outlive the context's use; null
// or empty sends kDefaultUserAgent.
void SetUserAgent(soap* ctx, const char* userAgent);
const char* UserAgent(soap* ctx);

// Whether the context's last exchange was ended because its answer went over the size bound
// (base/RKLimits.h).
bool AnswerOverLimit(soap* ctx);
// Whether the context's last exchange was ended by its deadline.
bool PastDeadline(soap* ctx);

// The context's log area id ("soap_proxy"); -1 when not registered.
int LogArea(soap* ctx);

// Writes one formatted diagnostic line into "soap_test" at level 4.
void TestTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// For tests: replaces every context's connect time-out in the TLS handshake (gSOAP units: seconds
// when positive, microseconds when negative) until ClearHandshakeTimeout is called, so a stalled
// handshake fails quickly.
void SetHandshakeTimeout(int timeout);
void ClearHandshakeTimeout();

// For tests and fuzz targets: the connection of the context's exchanges, in place of the TCP
// connection, the proxy tunnel and the TLS handshake with its checks. Everything else of an
// exchange stays as it is: its bounds, its trace, the toolkit's reading and writing through the
// context (which reads its input stream and writes its output stream when they are set). connect
// returns the socket that the toolkit closes after the exchange, or SOAP_INVALID_SOCKET with the
// context's error set. Null puts the real connection back.
using Connector = int (*)(soap* ctx, const char* endpoint, const char* host, int port);
void SetConnector(soap* ctx, Connector connect);

// For tests: how many reads the contexts of the process have begun (a read is counted before it
// waits for data), so that a peer can see that the client waits before it sends more.
unsigned long ReadsStarted();

}  // namespace RKSoapTransport

#endif  // RK_SOAP_TRANSPORT_H
