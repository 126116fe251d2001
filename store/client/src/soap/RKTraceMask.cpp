#include "soap/RKTraceMask.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stdsoap2.h"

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

// The toolkit's buffers for one line of a head: the status line (its message buffer) and a header
// line. A longer line is refused.
const size_t kStatusLineBuffer = sizeof(soap::msgbuf);
const size_t kHeaderLineBuffer = SOAP_HDRLEN;

// How the toolkit reads a body: its Content-Encoding and Transfer-Encoding, from all heads of the
// message (an interim head's fields hold for the final one).
enum class Coding { None, Gzip, Deflate };

struct Framing {
    bool chunked = false;
    Coding coding = Coding::None;
};

// A stretch of bytes of a text.
struct Span {
    size_t from = 0;
    size_t length = 0;
    size_t End() const { return from + length; }
};

// A blank as the toolkit skips it: any byte up to the space, read as the platform's char.
bool IsToolkitBlank(char c)
{
    return c + 1 > 0 && c <= 32;
}

bool IsSecretElement(const std::string& localName)
{
    for (const char* secret : kSecretElements) {
        if (localName == secret)
            return true;
    }
    return false;
}

// Whether a header name is secret, matched as the toolkit matches names (any case, any character
// in place of a '-') and also with blanks around it.
bool IsSecretHeader(std::string name)
{
    name.erase(0, name.find_first_not_of(" \t"));
    name.erase(name.find_last_not_of(" \t") + 1);
    for (const char* secret : kSecretHeaders) {
        if (soap_tag_cmp(name.c_str(), secret) == 0)
            return true;
    }
    return false;
}

std::string NotShown(size_t bytes, const char* what)
{
    return "[" + std::to_string(bytes) + " bytes " + what + " not shown]";
}

// Whether bytes read as text: UTF-8 without control characters other than tab, line feed and
// carriage return (a sequence cut by the end of the bytes counts). Compressed or other binary data
// does not; it is never shown as it stands.
bool IsText(const std::string& bytes)
{
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7F)
                return false;
            ++i;
            continue;
        }
        const size_t more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
        if (more == 0)
            return false;
        for (size_t k = 1; k <= more; ++k) {
            if (i + k < n && (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += more + 1;
    }
    return true;
}

// Bytes as they may be shown: as they stand when they are text, else only their size.
std::string Shown(const std::string& bytes)
{
    return IsText(bytes) ? bytes : NotShown(bytes.size(), "that are not text");
}

// Appends a body to out as it may be shown (see Shown); shown: where it stands in out, when it is
// shown as it stands.
void AppendShownBody(const std::string& body, std::string& out, Span& shown)
{
    if (IsText(body))
        shown = Span{out.size(), body.size()};
    out += Shown(body);
}

// ---- Heads, read as the toolkit reads them -------------------------------------------------------

// One line of a head as the toolkit's line reader takes it: up to a line feed, a lone carriage
// return dropped with the byte after it, and continued by a next line that starts with a space or
// a tab. text is what the toolkit keeps (a C string to it); the line lies at [begin, end) of the
// message, continuation lines and line ends included.
struct HeadLine {
    enum Read { Whole, Unended, TooLong };
    std::string text;
    std::vector<size_t> continuations;  // where each continuation line starts
    size_t begin = 0;
    size_t end = 0;
    Read read = Whole;
    bool loneReturn = false;  // a carriage return not followed by a line feed
};

HeadLine ReadHeadLine(const std::string& message, size_t& pos, size_t buffer)
{
    HeadLine line;
    line.begin = pos;
    const auto get = [&]() -> int { return pos < message.size() ? static_cast<unsigned char>(message[pos++]) : EOF; };
    size_t room = buffer;
    int c = 0;
    for (;;) {
        while (room > 1) {
            c = get();
            if (c == '\r' || c == '\n')
                break;
            if (c == EOF) {
                line.read = HeadLine::Unended;
                break;
            }
            line.text += static_cast<char>(c);
            --room;
        }
        if (line.read == HeadLine::Unended)
            break;
        const bool afterReturn = c == '\r';
        if (c != '\n')
            c = get();
        if (afterReturn && c != '\n' && c != EOF)
            line.loneReturn = true;
        if (c == '\n') {
            if (room == buffer)
                break;  // an empty line
            c = pos < message.size() ? static_cast<unsigned char>(message[pos]) : EOF;
            if (c != ' ' && c != '\t')
                break;
            line.continuations.push_back(pos);
        } else if (c == EOF) {
            line.read = HeadLine::Unended;
            break;
        } else if (room <= 1) {
            line.read = HeadLine::TooLong;
            break;
        }
    }
    line.end = pos;
    return line;
}

// The status of a head's first line as the toolkit reads it: the number after its first space,
// when a blank or the end follows it, as a 16-bit value; else 0.
unsigned StatusOf(const HeadLine& first)
{
    const char* space = std::strchr(first.text.c_str(), ' ');
    if (space == nullptr)
        return 0;
    char* end = nullptr;
    const unsigned short status = static_cast<unsigned short>(std::strtoul(space, &end, 10));
    return IsToolkitBlank(*end) ? status : 0;
}

// A name and value of a header line, split and trimmed as the toolkit does it; false for a line
// without ':'.
bool HeaderField(const HeadLine& line, std::string& name, std::string& value)
{
    std::string text = line.text.c_str();
    char* header = &text[0];
    char* s = std::strchr(header, ':');
    if (s == nullptr)
        return false;
    *s = '\0';
    while (*++s != '\0' && *s <= 32) {}
    char* t = s + std::strlen(s) - 1;
    while (t > s && *t <= 32)
        --t;
    if (t > s && *s == '"' && *t == '"') {
        ++s;
        --t;
    }
    t[1] = '\0';
    name = header;
    value = s;
    return true;
}

// What a header field does to the framing, as the toolkit takes it: the last Transfer-Encoding
// decides chunking; a Content-Encoding of gzip or deflate sets the decoding, any other leaves it.
void NoteFraming(const std::string& name, const std::string& value, Framing& framing)
{
    if (soap_tag_cmp(name.c_str(), "Content-Encoding") == 0) {
        if (soap_tag_cmp(value.c_str(), "deflate") == 0)
            framing.coding = Coding::Deflate;
        else if (soap_tag_cmp(value.c_str(), "gzip") == 0)
            framing.coding = Coding::Gzip;
    } else if (soap_tag_cmp(name.c_str(), "Transfer-Encoding") == 0) {
        framing.chunked = soap_tag_cmp(value.c_str(), "chunked") == 0;
    }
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

// The line end of the line that ends just before pos.
std::string LineEndBefore(const std::string& message, size_t pos)
{
    return pos >= 2 && message[pos - 2] == '\r' ? "\r\n" : "\n";
}

// A line of a head as it may be shown, line end included: a secret header's value masked on every
// line it spans, query values of a request line masked.
std::string ShownHeadLine(const std::string& message, const HeadLine& line, bool first)
{
    std::string raw = message.substr(line.begin, line.end - line.begin);
    std::string end;
    if (line.read == HeadLine::Whole) {
        end = LineEndBefore(message, line.end);
        raw.resize(raw.size() - end.size());
    }
    std::string name, value;
    if (HeaderField(line, name, value) && IsSecretHeader(name)) {
        const size_t colon = raw.find(':');
        std::string masked = raw.substr(0, colon + 1) + " " + RK_TRACE_MASK;
        for (size_t continuation : line.continuations) {
            if (continuation > line.begin + colon)
                masked += LineEndBefore(message, continuation) + message[continuation] + RK_TRACE_MASK;
        }
        raw.swap(masked);
    } else if (first && raw.compare(0, 5, "HTTP/") != 0) {
        raw = MaskRequestLine(raw);
    }
    return raw + end;
}

// Whether a head line is plain text: the toolkit reads a lone carriage return, a NUL byte (a line
// that starts with one ends the head) or another control character otherwise than HTTP does.
bool PlainText(const std::string& message, const HeadLine& line)
{
    const size_t end = line.read == HeadLine::Whole ? line.end - LineEndBefore(message, line.end).size() : line.end;
    return !line.loneReturn && IsText(message.substr(line.begin, end - line.begin));
}

// Reads one line of a head and appends it to out as it may be shown. False when nothing after it is
// read: the message ends within it, or it cannot be read with certainty (longer than the toolkit
// reads, or not plain text), and then neither it nor anything after it is shown, only their size.
bool ReadLineOfHead(
    const std::string& message, size_t& pos, size_t buffer, bool first, HeadLine& line, std::string& out)
{
    line = ReadHeadLine(message, pos, buffer);
    const char* unsure = line.read == HeadLine::TooLong ? "from a head line too long to read on"
        : !PlainText(message, line)                     ? "from a head line that is not plain text on"
                                                        : nullptr;
    if (unsure != nullptr) {
        out += NotShown(message.size() - line.begin, unsure);
        return false;
    }
    out += ShownHeadLine(message, line, first);
    return line.read == HeadLine::Whole;
}

// Reads the heads from pos on as the toolkit does, one head and another after each interim (1xx)
// one, and appends them to out as they may be shown. False when nothing after them is read (see
// ReadLineOfHead). pos ends at the body.
bool ReadHeads(const std::string& message, size_t& pos, std::string& out, Framing& framing)
{
    for (;;) {
        HeadLine first;
        if (!ReadLineOfHead(message, pos, kStatusLineBuffer, true, first, out))
            return false;
        for (;;) {
            HeadLine line;
            if (!ReadLineOfHead(message, pos, kHeaderLineBuffer, false, line, out))
                return false;
            if (line.text.c_str()[0] == '\0')
                break;
            std::string name, value;
            if (HeaderField(line, name, value))
                NoteFraming(name, value, framing);
        }
        // The toolkit reads on after 100 only; any 1xx is read on here, which shows no less.
        const unsigned status = StatusOf(first);
        if (status < 100 || status > 199)
            return true;
    }
}

// ---- Bodies, decoded as the toolkit decodes them -------------------------------------------------

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The content of a chunked body as the toolkit reads it: before each size it passes over anything
// that is no hexadecimal digit, reads at most 16 digits and passes over the rest of that line; a
// size of 0 ends the content, as does a size above the toolkit's bound or the end of the body.
// skipped counts the bytes it passed over that are neither content nor the usual framing (the line
// end after a chunk's data, the size lines); pieces, when given, receives where in the body each
// piece of the content stands, in order.
std::string Dechunk(const std::string& body, size_t& skipped, std::vector<Span>* pieces = nullptr)
{
    std::string out;
    const size_t n = body.size();
    size_t pos = 0;
    skipped = 0;
    for (bool first = true;; first = false) {
        const size_t start = pos;
        while (pos < n && !IsHexDigit(body[pos]))
            ++pos;
        size_t lineEnd = 0;
        if (!first)
            lineEnd = body.compare(start, 2, "\r\n") == 0 ? 2 : body.compare(start, 1, "\n") == 0 ? 1 : 0;
        skipped += pos - start - std::min(pos - start, lineEnd);
        if (pos == n)
            return out;
        const size_t digits = pos;
        while (pos < n && IsHexDigit(body[pos]) && pos - digits < 16)
            ++pos;
        const std::string size(body, digits, pos - digits);
        const size_t eol = body.find('\n', pos);
        const unsigned long chunk = std::strtoul(size.c_str(), nullptr, 16);
        if (eol == std::string::npos || chunk > SOAP_MAXHTTPCHUNK) {
            skipped += n - digits;
            return out;
        }
        pos = eol + 1;
        if (chunk == 0)
            return out;  // what follows the last chunk (trailers) is not content
        const size_t take = std::min<size_t>(chunk, n - pos);
        out.append(body, pos, take);
        if (pieces != nullptr && take > 0)
            pieces->push_back(Span{pos, take});
        pos += take;
        if (take < chunk)
            return out;  // cut within the chunk's data
    }
}

// Where the compressed data of a gzip stream starts, its header read as the toolkit reads it
// (from the byte after the first one: nine bytes, then the optional fields its flags announce);
// npos when the stream ends within the header.
size_t GzipDataStart(const std::string& stream)
{
    size_t pos = 1;
    const auto get = [&]() -> int { return pos < stream.size() ? static_cast<unsigned char>(stream[pos++]) : EOF; };
    int c = 0;
    int flags = 0;
    for (int i = 0; i < 9; ++i) {
        c = get();
        if (i == 2)
            flags = c;
    }
    if (flags & 0x04) {  // extra field
        int length = get();
        length |= get() * 256;
        while (length-- > 0) {
            if (get() == EOF)
                return std::string::npos;
        }
    }
    if (flags & 0x08) {  // file name
        do
            c = get();
        while (c != 0 && c != EOF);
    }
    if (c != EOF && (flags & 0x10)) {  // comment
        do
            c = get();
        while (c != 0 && c != EOF);
    }
    if (c != EOF && (flags & 0x02)) {  // header check value
        c = get();
        if (c != EOF)
            c = get();
    }
    return c == EOF ? std::string::npos : pos;
}

// Decompresses from..end of data with zlib's window bits (a raw or a zlib stream) up to the end of
// the stream; false when the data does not get there.
bool Inflate(const std::string& data, size_t from, int windowBits, std::string& out)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + from));
    z.avail_in = static_cast<uInt>(data.size() - from);
    std::string result;
    char buf[16384];
    int rc = Z_OK;
    while (rc == Z_OK && result.size() < kMaxDecodedBody) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        rc = inflate(&z, Z_NO_FLUSH);
        result.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END && !(rc == Z_OK && result.size() >= kMaxDecodedBody))
        return false;
    out.swap(result);
    return true;
}

// Decompresses content as the toolkit does: for gzip a stream that starts with 0x1F is gzip (its
// header as the toolkit reads it, then raw deflate data), any other a zlib stream; deflate is a
// zlib stream.
bool Decompress(const std::string& content, Coding coding, std::string& out)
{
    if (coding == Coding::Gzip && content[0] == '\x1F') {
        const size_t data = GzipDataStart(content);
        return data != std::string::npos && Inflate(content, data, -MAX_WBITS, out);
    }
    return Inflate(content, 0, MAX_WBITS, out);
}

// Appends a body to out as it may be shown: its chunks joined and its content decompressed as the
// heads say. What does not read so is not shown, only counted. shown: where the content stands in
// out, when it is shown as it stands.
void AppendReadableBody(const std::string& body, const Framing& framing, std::string& out, Span& shown)
{
    std::string content = body;
    size_t skipped = 0;
    if (framing.chunked)
        content = Dechunk(body, skipped);
    if (framing.coding != Coding::None && !content.empty()) {
        std::string decompressed;
        if (!Decompress(content, framing.coding, decompressed)) {
            out += NotShown(body.size(), "of compressed content");
            return;
        }
        content.swap(decompressed);
    }
    AppendShownBody(content, out, shown);
    if (skipped != 0)
        out += NotShown(skipped, "of chunked content");
}

// A message as it may be shown, before its secret elements are masked. The toolkit takes a message
// that starts with 0x1F as a gzip stream without a head (its content is the body), one whose first
// character after blanks (and a byte-order mark) is a letter as HTTP, and any other as the body.
// body: where the body's content stands in the result, when it is shown as it stands.
std::string Readable(const std::string& message, Span& body)
{
    std::string out;
    if (!message.empty() && message[0] == '\x1F') {
        std::string content;
        if (!Decompress(message, Coding::Gzip, content))
            return NotShown(message.size(), "of compressed content");
        AppendShownBody(content, out, body);
        return out;
    }
    size_t pos = 0;
    const auto skipBlanks = [&] {
        while (pos < message.size() && static_cast<unsigned char>(message[pos]) <= 32)
            ++pos;
    };
    skipBlanks();
    if (message.compare(pos, 3, "\xEF\xBB\xBF") == 0) {
        pos += 3;
        skipBlanks();
    }
    const char c = pos < message.size() ? message[pos] : '\0';
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) {
        AppendShownBody(message, out, body);
        return out;
    }
    out = Shown(message.substr(0, pos));
    Framing framing;
    if (ReadHeads(message, pos, out, framing))
        AppendReadableBody(message.substr(pos), framing, out, body);
    return out;
}

// ---- Secret elements -----------------------------------------------------------------------------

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

// Where the content of every secret element stands, whatever its namespace prefix, in order. Every
// '<' is looked at, also inside other tags, comments and malformed text, so nothing around a secret
// element can hide it. A secret element whose start tag holds a '<' counts from its name on, and
// one whose start tag or element never ends, up to the end of the text.
std::vector<Span> SecretContents(const std::string& text)
{
    std::vector<Span> contents;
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
            contents.push_back(Span{nameEnd, n - nameEnd});
            return contents;
        }
        size_t from = gt + 1;
        if (text.find('<', nameEnd) < gt)
            from = nameEnd;  // a '<' inside the start tag (in a quoted value, say)
        else if (text[gt - 1] == '/')
            continue;  // an empty element
        const size_t close = text.find("</" + qname, gt + 1);
        if (close == std::string::npos) {
            contents.push_back(Span{from, n - from});
            return contents;
        }
        contents.push_back(Span{from, close - from});
        lt = close;
    }
    return contents;
}

// Adds to spans where each of the contents of a text made of pieces of another text (the pieces in
// order, as spans of the other text) stands in the other text, moved on by base.
void AddWhereTheyStand(
    const std::vector<Span>& contents, const std::vector<Span>& pieces, size_t base, std::vector<Span>& spans)
{
    size_t first = 0;  // the first piece that may hold the next content, and its offset in the text
    size_t start = 0;
    for (const Span& content : contents) {
        while (first < pieces.size() && start + pieces[first].length <= content.from)
            start += pieces[first++].length;
        size_t at = start;
        for (size_t i = first; i < pieces.size() && at < content.End(); at += pieces[i++].length) {
            const size_t from = std::max(content.from, at), end = std::min(content.End(), at + pieces[i].length);
            if (from < end)
                spans.push_back(Span{base + pieces[i].from + (from - at), end - from});
        }
    }
}

// How many times a body is read as chunks within chunks; a secret element still found deeper hides
// the body.
const int kChunkReadings = 4;

// Reads a body (standing at base) as chunks, and the chunks' content again as chunks, as the toolkit
// joins chunks: chunk framing that the toolkit does not take as such (a Transfer-Encoding it does
// not read, or none at all) or chunks within chunks can part a secret element's name, and so hide
// the element as the body stands. Adds to secrets where the contents of the secret elements of
// each reading stand. False when a reading deeper than kChunkReadings still finds a secret element.
bool AddSecretsOfChunkReadings(const std::string& body, size_t base, std::vector<Span>& secrets)
{
    std::string reading = body;
    std::vector<Span> where{Span{0, body.size()}};  // where the reading's bytes stand in the body, in order
    for (int depth = 0; depth <= kChunkReadings; ++depth) {
        std::vector<Span> pieces;
        size_t skipped = 0;
        std::string content = Dechunk(reading, skipped, &pieces);
        if (content.empty())
            return true;
        const std::vector<Span> contents = SecretContents(content);
        if (depth == kChunkReadings)
            return contents.empty();
        std::vector<Span> inBody;
        AddWhereTheyStand(pieces, where, 0, inBody);
        AddWhereTheyStand(contents, inBody, base, secrets);
        where.swap(inBody);
        reading.swap(content);
    }
    return true;
}

// The text with every span replaced by RK_TRACE_MASK; spans that overlap or meet are one.
std::string Masked(const std::string& text, std::vector<Span> spans)
{
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::string out;
    size_t pos = 0;
    for (size_t i = 0; i < spans.size();) {
        const size_t from = spans[i].from;
        size_t end = spans[i].End();
        for (++i; i < spans.size() && spans[i].from <= end; ++i)
            end = std::max(end, spans[i].End());
        out.append(text, pos, from - pos);
        out += RK_TRACE_MASK;
        pos = end;
    }
    out.append(text, pos, std::string::npos);
    return out;
}

}  // namespace

std::string RKMaskTrace(const char* data, size_t length)
{
    Span body;
    std::string shown = Readable(std::string(data, length), body);
    std::vector<Span> secrets;
    if (!AddSecretsOfChunkReadings(shown.substr(body.from, body.length), body.from, secrets)) {
        shown.replace(body.from, body.length, NotShown(body.length, "in chunks within chunks too deep to read"));
        secrets.clear();
    }
    // Secret elements are masked over heads and body together: an element in a head or across its
    // end is masked too.
    const std::vector<Span> asTheyStand = SecretContents(shown);
    secrets.insert(secrets.end(), asTheyStand.begin(), asTheyStand.end());
    return Masked(shown, secrets);
}
