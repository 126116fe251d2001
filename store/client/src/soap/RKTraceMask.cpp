#include "soap/RKTraceMask.h"

#include <strings.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

const char RK_TRACE_MASK[] = "***";

namespace {

const char* const kSecretHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};

const char* const kSecretElements[] = {
    "Password",
    "password",
    "Nonce",
    "AuthToken",
    "Pin",
    "DestinationUniqueID",
    "DeviceID",
    "StreamID",
    "GiftCertificateCode",
};

// A decoded body larger than this is cut; the trace is for reading, not for archiving.
const size_t kMaxDecodedBody = 4 * 1024 * 1024;

bool IsSecretHeader(const std::string& name)
{
    for (const char* secret : kSecretHeaders) {
        if (strcasecmp(name.c_str(), secret) == 0)
            return true;
    }
    return false;
}

bool IsSecretElement(const std::string& localName)
{
    for (const char* secret : kSecretElements) {
        if (localName == secret)
            return true;
    }
    return false;
}

struct HeadInfo {
    bool chunked = false;
    bool compressed = false;
};

// A request line with the value of every query parameter masked: the plain requests carry the
// device identifier there ("GET /device/env/?d=...&dt=... HTTP/1.1").
std::string MaskRequestLine(const std::string& line)
{
    const size_t query = line.find('?');
    const size_t targetEnd = line.rfind(' ');
    if (query == std::string::npos || targetEnd == std::string::npos || targetEnd < query)
        return line;
    std::string out = line.substr(0, query + 1);
    size_t pos = query + 1;
    while (pos < targetEnd) {
        size_t end = line.find('&', pos);
        if (end == std::string::npos || end > targetEnd)
            end = targetEnd;
        const size_t equals = line.find('=', pos);
        if (equals != std::string::npos && equals < end)
            out += line.substr(pos, equals + 1 - pos) + RK_TRACE_MASK;
        else
            out += line.substr(pos, end - pos);
        if (end < targetEnd)
            out += '&';
        pos = end + 1;
    }
    return out + line.substr(targetEnd);
}

// Masks secret header values line by line and notes how the body is encoded.
std::string MaskHead(const std::string& head, HeadInfo& info)
{
    std::string out;
    size_t pos = 0;
    while (pos <= head.size()) {
        size_t eol = head.find("\r\n", pos);
        if (eol == std::string::npos)
            eol = head.size();
        std::string line = head.substr(pos, eol - pos);
        if (pos == 0 && line.compare(0, 5, "HTTP/") != 0)
            line = MaskRequestLine(line);
        size_t colon = line.find(':');
        if (pos != 0 && colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            const char* value = line.c_str() + colon + 1;
            if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0 && strcasestr(value, "chunked"))
                info.chunked = true;
            if (strcasecmp(name.c_str(), "Content-Encoding") == 0 &&
                (strcasestr(value, "gzip") || strcasestr(value, "deflate"))) {
                info.compressed = true;
            }
            if (IsSecretHeader(name))
                line = name + ": " + RK_TRACE_MASK;
        }
        if (pos != 0)
            out += "\r\n";
        out += line;
        pos = eol + 2;
    }
    return out;
}

// Joins the chunks of a chunked body; false when the body is not well formed.
bool Dechunk(const std::string& body, std::string& out)
{
    size_t pos = 0;
    while (pos < body.size()) {
        size_t eol = body.find("\r\n", pos);
        if (eol == std::string::npos)
            return false;
        char* end = nullptr;
        unsigned long size = std::strtoul(body.c_str() + pos, &end, 16);
        if (end == body.c_str() + pos)
            return false;
        if (size == 0)
            return true;
        pos = eol + 2;
        if (size > body.size() - pos)
            return false;
        out.append(body, pos, size);
        pos += size + 2;
    }
    return false;
}

// Decompresses a gzip or zlib body (or a raw deflate one); false when it cannot.
bool Inflate(const std::string& body, std::string& out)
{
    for (int windowBits : {15 + 32, -15}) {
        z_stream z{};
        if (inflateInit2(&z, windowBits) != Z_OK)
            return false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
        z.avail_in = static_cast<uInt>(body.size());
        std::string result;
        char buf[16384];
        int rc = Z_OK;
        while (rc == Z_OK && result.size() < kMaxDecodedBody) {
            z.next_out = reinterpret_cast<Bytef*>(buf);
            z.avail_out = sizeof buf;
            rc = inflate(&z, Z_NO_FLUSH);
            result.append(buf, sizeof buf - z.avail_out);
            if (rc == Z_BUF_ERROR && z.avail_in == 0)
                break;
        }
        inflateEnd(&z);
        if (rc == Z_STREAM_END || (rc == Z_OK && result.size() >= kMaxDecodedBody)) {
            out.swap(result);
            return true;
        }
    }
    return false;
}

// The end of the start tag whose name ends at from: the first '>' outside a quoted attribute value,
// or npos when there is none (a '<' on the way does not end it: when in doubt, mask).
size_t StartTagEnd(const std::string& text, size_t from)
{
    char quote = 0;
    for (size_t at = from; at < text.size(); ++at) {
        const char c = text[at];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return at;
        }
    }
    return std::string::npos;
}

// Replaces the content of every secret element, whatever its namespace prefix. Every '<' is looked
// at, also inside other tags, comments and malformed text, so nothing around a secret element can
// hide it.
std::string MaskElements(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    const size_t n = text.size();
    for (size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
        const size_t nameStart = lt + 1;
        size_t nameEnd = nameStart;
        while (nameEnd < n && !std::isspace(static_cast<unsigned char>(text[nameEnd])) && text[nameEnd] != '>' &&
            text[nameEnd] != '/' && text[nameEnd] != '<') {
            ++nameEnd;
        }
        const std::string qname = text.substr(nameStart, nameEnd - nameStart);
        const size_t colon = qname.rfind(':');
        if (!IsSecretElement(colon == std::string::npos ? qname : qname.substr(colon + 1)))
            continue;
        const size_t gt = StartTagEnd(text, nameEnd);
        if (gt == std::string::npos) {
            // A secret element whose start tag never ends: nothing after its name is shown.
            out.append(text, pos, nameEnd - pos);
            out += RK_TRACE_MASK;
            return out;
        }
        if (text.find('<', nameEnd) < gt) {
            // A '<' inside the start tag (in a quoted value, say): masked from the name on.
            out.append(text, pos, nameEnd - pos);
        } else if (text[gt - 1] == '/') {  // empty element
            continue;
        } else {
            out.append(text, pos, gt + 1 - pos);
        }
        out += RK_TRACE_MASK;
        const size_t close = text.find("</" + qname, gt + 1);
        if (close == std::string::npos)
            return out;
        pos = close;
        lt = close;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

std::string RKMaskTrace(const char* data, size_t length)
{
    std::string message(data, length);
    size_t headEnd = message.find("\r\n\r\n");
    bool http =
        headEnd != std::string::npos && message.substr(0, message.find("\r\n")).find("HTTP/") != std::string::npos;
    if (!http)
        return MaskElements(message);

    HeadInfo info;
    std::string out = MaskHead(message.substr(0, headEnd), info);
    out += "\r\n\r\n";
    std::string body = message.substr(headEnd + 4);
    std::string joined;
    if (info.chunked && Dechunk(body, joined))
        body.swap(joined);
    if (info.compressed && !body.empty()) {
        std::string inflated;
        if (!Inflate(body, inflated)) {
            return out + "[" + std::to_string(body.size()) + " bytes of compressed content not shown]";
        }
        body.swap(inflated);
    }
    return out + MaskElements(body);
}
