// Plain HTTP requests over a connection of a toolkit context, written and parsed by hand: the
// environment query, the server time, the bandwidth test and the box-art downloads.
//
// One exchange: Connect, Send the request line and header lines, SendClosingBlock, ReadHead, then
// look at the head (HasStatus, Header, BodyInHead) and read the rest of the body (FillBody, Read).
// The connection is closed by Close or when the exchange goes.
#ifndef RKWS_PLAIN_HTTP_H
#define RKWS_PLAIN_HTTP_H

#include <cstddef>

#include "RK_WS.h"
#include "base/RKString.h"

struct soap;

class PlainHttpExchange {
public:
    // The head buffer: at most kHeadLimit bytes of head (and of the body that came with it).
    static constexpr size_t kHeadLimit = 2047;
    // Largest single read of body bytes.
    static constexpr size_t kReadSize = 2048;

    explicit PlainHttpExchange(soap* ctx);
    ~PlainHttpExchange();
    PlainHttpExchange(const PlainHttpExchange&) = delete;
    PlainHttpExchange& operator=(const PlainHttpExchange&) = delete;

    // Connects through the context (its HTTP proxy, and TLS when url begins with "https:").
    // RK_WS_ERR_CONNECT when no connection could be made.
    RK_WS_Status Connect(const char* url, const char* host, int port);
    // One call of the context's send function; RK_WS_ERR_IO when it fails.
    RK_WS_Status Send(const char* text);
    // "User-Agent: RKWSLib", "Host: " host, then the empty line that ends the request.
    RK_WS_Status SendClosingBlock(const char* host);
    // Reads the response head until its blank line has arrived, the buffer is full or the peer
    // stops sending. RK_WS_ERR_IO when nothing arrived.
    RK_WS_Status ReadHead();

    // The exact status line (with its "\r\n") occurs in the head.
    bool HasStatus(const char* statusLine) const;
    // Value of the header field name (without ": ") found in the head after the status line, up to
    // its "\r\n".
    bool Header(const char* name, RKString& value) const;
    // Content-Length as a number; false when missing or not a decimal number.
    bool ContentLength(long long& length) const;
    // Where the body starts: after the head's blank line, in a head with a Content-Length line.
    // False when there is no such line or no blank line.
    bool BodyInHead(const char*& body, size_t& n) const;
    // Reads more into the head buffer until it holds n body bytes; false when they do not fit in
    // the buffer or the peer stops first.
    bool FillBody(size_t n);
    // One read of at most n (at most kReadSize) further bytes. RK_WS_ERR_IO when nothing came.
    RK_WS_Status Read(char* buf, size_t n, size_t& got);

    void Close();

private:
    size_t HeadEnd() const;
    size_t BodyOffset() const;

    soap* m_Soap;
    bool m_Connected;
    char m_Head[kHeadLimit + 1];
    size_t m_HeadLength;
};

// Sets a context's HTTP proxy aside while it lives, for requests whose request line names only the
// path and so must go to the host directly.
class ProxySetAside {
public:
    explicit ProxySetAside(soap* ctx);
    ~ProxySetAside();
    ProxySetAside(const ProxySetAside&) = delete;
    ProxySetAside& operator=(const ProxySetAside&) = delete;

private:
    soap* m_Soap;
    const char* m_Host;
};

#endif  // RKWS_PLAIN_HTTP_H
