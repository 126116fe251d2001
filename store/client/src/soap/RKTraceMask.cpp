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

// How the body of a message travels, from the framing fields of all its heads: the toolkit keeps
// what an interim head says for the final one, so the masker does too.
struct Framing {
    bool chunked = false;
    bool compressed = false;
};

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line of a head: its text and its line end as they stand ("\r\n", "\n", or none at the end
// of the message), and where the next line starts.
struct Line {
    std::string text;
    std::string end;
    size_t next;
};

Line LineAt(const std::string& message, size_t pos)
{
    size_t eol = message.find('\n', pos);
    if (eol == std::string::npos)
        return Line{message.substr(pos), "", message.size()};
    size_t textEnd = eol > pos && message[eol - 1] == '\r' ? eol - 1 : eol;
    return Line{message.substr(pos, textEnd - pos), message.substr(textEnd, eol + 1 - textEnd), eol + 1};
}

// Whether a message is read as HTTP: as the toolkit does, everything but a text whose first
// character after white space (and a byte-order mark) opens an element.
bool ReadAsHttp(const std::string& message, size_t& headStart)
{
    headStart = message.find_first_not_of(" \t\r\n");
    if (headStart == std::string::npos)
        return false;
    size_t first = headStart;
    if (message.compare(first, 3, "\xEF\xBB\xBF") == 0)
        first += 3;
    return first >= message.size() || message[first] != '<';
}

// Whether the first line of a head is an interim (1xx) status line, after which another head
// follows: the number after its first blank, read as the toolkit reads it.
bool IsInterim(const std::string& firstLine)
{
    const size_t space = firstLine.find(' ');
    if (space == std::string::npos)
        return false;
    const char* number = firstLine.c_str() + space;
    char* end = nullptr;
    const unsigned long code = std::strtoul(number, &end, 10);
    return end != number && (*end == '\0' || std::isspace(static_cast<unsigned char>(*end))) && code >= 100 &&
        code <= 199;
}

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

// One header line with a secret value masked (and the lines that continue it), noting how the
// body travels.
std::string MaskHeaderLine(const std::string& line, Framing& framing, bool& continuesSecret)
{
    if (!line.empty() && IsBlank(line[0]) && continuesSecret)
        return line.substr(0, 1) + RK_TRACE_MASK;
    continuesSecret = false;
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return line;
    size_t nameStart = 0, nameEnd = colon;
    while (nameStart < nameEnd && IsBlank(line[nameStart]))
        ++nameStart;
    while (nameEnd > nameStart && IsBlank(line[nameEnd - 1]))
        --nameEnd;
    const std::string name = line.substr(nameStart, nameEnd - nameStart);
    const char* value = line.c_str() + colon + 1;
    if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0 && strcasestr(value, "chunked"))
        framing.chunked = true;
    if (strcasecmp(name.c_str(), "Content-Encoding") == 0 &&
        (strcasestr(value, "gzip") || strcasestr(value, "deflate")))
        framing.compressed = true;
    if (!IsSecretHeader(name))
        return line;
    continuesSecret = true;
    return line.substr(0, colon) + ": " + RK_TRACE_MASK;
}

// Reads the heads from pos on, as the toolkit does: one head, and another after each interim
// one. Appends them to out with secret header values and query values masked; false when the
// message ends within a head. pos ends at the body.
bool ReadHeads(const std::string& message, size_t& pos, std::string& out, Framing& framing)
{
    for (;;) {
        const Line status = LineAt(message, pos);
        pos = status.next;
        out += (status.text.compare(0, 5, "HTTP/") == 0 ? status.text : MaskRequestLine(status.text)) + status.end;
        bool continuesSecret = false;
        for (;;) {
            if (pos >= message.size())
                return false;
            const Line line = LineAt(message, pos);
            pos = line.next;
            if (line.text.empty()) {
                out += line.end;
                break;
            }
            out += MaskHeaderLine(line.text, framing, continuesSecret) + line.end;
        }
        if (!IsInterim(status.text))
            return true;
    }
}

// The data of a chunked body, as far as it reads as chunks; unread is the number of bytes behind
// that which do not (0 when the body ends with its last chunk or is cut within a chunk's data).
std::string Dechunk(const std::string& body, size_t& unread)
{
    std::string out;
    size_t pos = 0;
    unread = 0;
    while (pos < body.size()) {
        const size_t eol = body.find('\n', pos);
        size_t digits = pos;
        while (digits < body.size() && IsBlank(body[digits]))
            ++digits;
        char* end = nullptr;
        const unsigned long size = std::strtoul(body.c_str() + digits, &end, 16);
        const char after = *end;
        if (eol == std::string::npos || !std::isxdigit(static_cast<unsigned char>(body[digits])) ||
            !(after == ';' || after == '\r' || after == '\n' || IsBlank(after))) {
            unread = body.size() - pos;
            return out;
        }
        if (size == 0)
            return out;  // what follows the last chunk (trailers) is not content
        pos = eol + 1;
        if (size >= body.size() - pos) {  // cut within the chunk's data
            out.append(body, pos, std::string::npos);
            return out;
        }
        out.append(body, pos, size);
        pos += size;
        if (body.compare(pos, 2, "\r\n") == 0) {
            pos += 2;
        } else if (body[pos] == '\n') {
            pos += 1;
        } else {
            unread = body.size() - pos;
            return out;
        }
    }
    return out;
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

// The body as it may be shown: its chunks joined and its content decompressed as the heads say.
// What does not read so is not shown, only counted.
std::string ReadableBody(const std::string& body, const Framing& framing)
{
    std::string text = body;
    size_t unread = 0;
    if (framing.chunked)
        text = Dechunk(body, unread);
    if (framing.compressed && !text.empty()) {
        std::string inflated;
        if (unread != 0 || !Inflate(text, inflated))
            return "[" + std::to_string(body.size()) + " bytes of compressed content not shown]";
        text.swap(inflated);
    }
    if (unread != 0)
        text += "[" + std::to_string(unread) + " bytes of chunked content not shown]";
    return text;
}

}  // namespace

std::string RKMaskTrace(const char* data, size_t length)
{
    const std::string message(data, length);
    size_t pos = 0;
    if (!ReadAsHttp(message, pos))
        return MaskElements(message);
    std::string out = message.substr(0, pos);
    Framing framing;
    if (ReadHeads(message, pos, out, framing))
        out += ReadableBody(message.substr(pos), framing);
    // Last, over heads and body together: an element in a head or across its end is masked too.
    return MaskElements(out);
}
