// The connect step of an https exchange, once the toolkit has made the TCP connection (to the HTTP
// proxy when the context has one): the tunnel through the proxy, the TLS handshake bounded in
// time, and the server's authentication: its chain must verify against the context's trust store
// (Setup_SSL_Client_CACerts, soap/RKSSL.h) and the endpoint's host must match its certificate.
#ifndef RK_TLS_CONNECT_H
#define RK_TLS_CONNECT_H

#include <cstddef>
#include <cstdint>

struct soap;

namespace RKTlsConnect {

// Where the connect step hands its own exchange with the proxy for the trace: each message whole,
// once it went out or came in, secrets included (the trace masks them).
class ProxyTrace {
public:
    virtual ~ProxyTrace() = default;
    virtual void Sent(const char* data, size_t n) = 0;
    virtual void Received(const char* data, size_t n) = 0;
};

// Makes the TCP connection sk to host:port secure: through a tunnel ("CONNECT" host ":" port) when
// the context has an HTTP proxy, then TLS. The tunnel and the handshake end at deadlineMs (on the
// clock of RKTimeouts::NowMs); the handshake also after four waits of handshakeTimeout (the
// toolkit's units; 0 drives it on a blocking socket, ended by the peer alone). Returns sk, ready
// for the toolkit's exchange (the context holds its SSL object); or, with sk closed and the
// context's error set, SOAP_INVALID_SOCKET.
int Secure(soap* s, int sk, const char* host, int port, int handshakeTimeout, int64_t deadlineMs, ProxyTrace& trace);

}  // namespace RKTlsConnect

#endif  // RK_TLS_CONNECT_H
