/*
 * Runs a hand-written HTTP/1.1 exchange over a gSOAP context's own transport callbacks (fopen,
 * fsend, frecv, fclose), plus a guard that clears the context's proxy host. The response head, and
 * any body bytes that arrive with it, sit in one fixed buffer, m_Head, whose length m_HeadLength
 * every parsing method reads. All lookups are byte searches (Find) over that buffer. FillBody
 * grows the same buffer, while Read skips it and reads straight into the caller's memory.
 */
#include "http/PlainHttp.h"

#include <stdsoap2.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

const char kBlankLine[] = "\r\n\r\n";
const char kLineEnd[] = "\r\n";

// Offset of needle in the first n bytes of text, or -1.
long Find(const char* text, size_t n, size_t from, const char* needle)
{
    // A start past the limit has nothing to search; without this check n - from would wrap around
    // as size_t.
    if (from > n)
        return -1;
    const void* at = memmem(text + from, n - from, needle, std::strlen(needle));
    return at ? static_cast<const char*>(at) - text : -1;
}

}  // namespace

PlainHttpExchange::PlainHttpExchange(soap* ctx) : m_Soap(ctx), m_Connected(false), m_HeadLength(0)
{
    // Keeps m_Head a valid empty string before the first ReadHead.
    m_Head[0] = '\0';
}

PlainHttpExchange::~PlainHttpExchange()
{
    Close();
}

RK_WS_Status PlainHttpExchange::Connect(const char* url, const char* host, int port)
{
    Close();
    m_HeadLength = 0;
    m_Head[0] = '\0';
    m_Soap->error = SOAP_OK;
    SOAP_SOCKET socket = m_Soap->fopen(m_Soap, url, host, port);
    if (!soap_valid_socket(socket))
        return RK_WS_ERR_CONNECT;
    m_Soap->socket = socket;
    // Marked connected before the error check so that the Close below really closes a socket that
    // fopen opened but flagged with an error.
    m_Connected = true;
    if (m_Soap->error == SOAP_OK)
        return RK_WS_OK;
    Close();
    return RK_WS_ERR_CONNECT;
}

RK_WS_Status PlainHttpExchange::Send(const char* text)
{
    return m_Soap->fsend(m_Soap, text, std::strlen(text)) == SOAP_OK ? RK_WS_OK : RK_WS_ERR_IO;
}

RK_WS_Status PlainHttpExchange::SendClosingBlock(const char* host)
{
    RKString block("User-Agent: RKWSLib\r\nHost: ");
    block += host;
    block += "\r\n\r\n";
    return Send(block.c_str());
}

RK_WS_Status PlainHttpExchange::ReadHead()
{
    m_HeadLength = 0;
    m_Head[0] = '\0';
    // A head may come in several pieces; keep reading until its blank line is in.
    while (m_HeadLength < kHeadLimit) {
        size_t got = m_Soap->frecv(m_Soap, m_Head + m_HeadLength, kHeadLimit - m_HeadLength);
        if (got == 0)
            break;
        // The search restarts up to three bytes back so that a blank line split across reads is
        // still found. For example, if one read ended with "\r\n\r" at offsets 97 to 99 and the
        // next piece starts with "\n", searching from 97 finds it.
        const size_t searchFrom = m_HeadLength > 3 ? m_HeadLength - 3 : 0;
        m_HeadLength += got;
        // m_Head has one byte more than kHeadLimit, so this terminator fits even when the buffer
        // is full.
        m_Head[m_HeadLength] = '\0';
        if (Find(m_Head, m_HeadLength, searchFrom, kBlankLine) >= 0)
            break;
    }
    return m_HeadLength > 0 ? RK_WS_OK : RK_WS_ERR_IO;
}

bool PlainHttpExchange::HasStatus(const char* statusLine) const
{
    return Find(m_Head, m_HeadLength, 0, statusLine) >= 0;
}

// The head ends at the first blank line; without one, all that has arrived is head.
size_t PlainHttpExchange::HeadEnd() const
{
    const long blank = Find(m_Head, m_HeadLength, 0, kBlankLine);
    return blank < 0 ? m_HeadLength : static_cast<size_t>(blank);
}

bool PlainHttpExchange::Header(const char* name, RKString& value) const
{
    value = "";
    // The search starts at the status line's "\r\n", so the status line itself never matches a
    // field, and the first field is found through that "\r\n".
    const long statusEnd = Find(m_Head, m_HeadLength, 0, kLineEnd);
    if (statusEnd < 0)
        return false;
    // Fields come from the head only, never from the body.
    const size_t headEnd = HeadEnd();
    // A field starts a line: "\r\n" name ": ".
    RKString field(kLineEnd);
    field += name;
    field += ": ";
    // For "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n0", statusEnd is 15 and the field
    // "\r\nContent-Length: " is found at 15. The value then starts at 33 and ends at the "\r\n" at
    // 34, giving "1". Matching is byte-exact, so case matters.
    const long at = Find(m_Head, headEnd, static_cast<size_t>(statusEnd), field.c_str());
    if (at < 0)
        return false;
    const size_t start = static_cast<size_t>(at) + field.length();
    // The end is sought in the whole buffer because the last field's closing "\r\n" is the start
    // of the blank line, at headEnd itself.
    const long end = Find(m_Head, m_HeadLength, start, kLineEnd);
    if (end < 0)
        return false;
    value.assign(m_Head + start, static_cast<uint32_t>(end - static_cast<long>(start)));
    return true;
}

bool PlainHttpExchange::ContentLength(long long& length) const
{
    length = 0;
    RKString value;
    if (!Header("Content-Length", value) || value.empty())
        return false;
    // Only digits pass, so a sign, spaces or a fraction are refused before strtoll sees them.
    for (uint32_t i = 0; i < value.length(); ++i)
        if (value[i] < '0' || value[i] > '9')
            return false;
    // errno is cleared first, so an ERANGE from strtoll on a too-long number is what makes this
    // fail.
    errno = 0;
    length = std::strtoll(value.c_str(), nullptr, 10);
    return errno == 0;
}

size_t PlainHttpExchange::BodyOffset() const
{
    // The body follows the head's blank line, and only a head with its Content-Length has one.
    RKString length;
    const size_t headEnd = HeadEnd();
    // 0 stands for "no body": a real offset is never 0, since it lies past the four bytes of the
    // blank line. In the example above, headEnd 34 gives offset 38.
    if (!Header("Content-Length", length) || headEnd == m_HeadLength)
        return 0;
    return headEnd + std::strlen(kBlankLine);
}

bool PlainHttpExchange::BodyInHead(const char*& body, size_t& n) const
{
    body = nullptr;
    n = 0;
    const size_t offset = BodyOffset();
    if (offset == 0)
        return false;
    body = m_Head + offset;
    // n counts only what has arrived so far, which may be fewer bytes than Content-Length.
    n = m_HeadLength - offset;
    return true;
}

bool PlainHttpExchange::FillBody(size_t n)
{
    const size_t offset = BodyOffset();
    // The n body bytes must fit between offset and kHeadLimit. Reads go on into the same buffer,
    // so a later BodyInHead sees them.
    if (offset == 0 || n > kHeadLimit - offset)
        return false;
    while (m_HeadLength < offset + n) {
        size_t got = m_Soap->frecv(m_Soap, m_Head + m_HeadLength, kHeadLimit - m_HeadLength);
        if (got == 0)
            return false;
        m_HeadLength += got;
        m_Head[m_HeadLength] = '\0';
    }
    return true;
}

RK_WS_Status PlainHttpExchange::Read(char* buf, size_t n, size_t& got)
{
    // Reads straight from the connection into buf. Body bytes already taken into m_Head by
    // ReadHead or FillBody are not returned here.
    got = m_Soap->frecv(m_Soap, buf, n < kReadSize ? n : kReadSize);
    return got > 0 ? RK_WS_OK : RK_WS_ERR_IO;
}

void PlainHttpExchange::Close()
{
    // This guard lets the destructor call Close again after an explicit Close.
    if (!m_Connected)
        return;
    m_Connected = false;
    m_Soap->fclose(m_Soap);
    // The socket is marked invalid so that the context keeps no closed descriptor.
    m_Soap->socket = SOAP_INVALID_SOCKET;
}

ProxySetAside::ProxySetAside(soap* ctx) : m_Soap(ctx), m_Host(ctx->proxy_host)
{
    ctx->proxy_host = nullptr;
}

ProxySetAside::~ProxySetAside()
{
    // The pointer saved at construction is put back unchanged.
    m_Soap->proxy_host = m_Host;
}
