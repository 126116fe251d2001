// The masking of traced messages before they reach a log area.
//
// The input describes a message that the target writes: an HTTP request or response (or a bare
// XML text, or a gzip body without a head), its heads (a response may have interim 1xx heads
// before its final one) with their header lines, its body of raw text and secret elements, and how
// the body travels (gzip-compressed, in chunks, in chunks within chunks, with the framing fields in
// the final head or in the first interim one, as the toolkit takes them from either; the fields
// plain, their values folded onto a continuation line, spelled as the toolkit reads them too, or
// spelled so that the toolkit does not take them, or left out). Wherever the message holds
// a secret, the target writes one marker text: as the whole content of a listed element (any of
// the listed names, with or without a namespace prefix and attributes), as the value of a secret
// header field (any case of its name), and as the value of a query parameter of the request line.
// The marker holds a character that raw text never holds.
//
// Property: no listed element's text, secret header value or query value survives: the masked
// message shows no byte of that character as it stands (so no piece of a secret, however chunk
// framing parts it), nor the marker within a gzip or zlib stream anywhere in it.
//
// Reached: messages that hold a secret; secret elements of a chunked body after an interim head;
// of a chunked or compressed body whose framing fields are folded or spelled otherwise; of a
// chunked body whose framing fields the toolkit does not take; of a body in chunks within chunks;
// of a gzip body without a head.
//
// Input: a framing byte (bits 0-1: 0 bare XML, 1 request, 2 response, 3 a gzip body without a
// head; bit 2 chunked; bit 3 gzip; bit 4 bare line feeds for line ends; bit 5 the framing fields
// in the first interim head; bit 6 their values folded onto a continuation line, with a space or,
// with bare line feeds, a tab; bit 7 their names in capitals with '_' for '-' and their values
// quoted, each after the same field saying "identity"; bits 6 and 7 together: also a lone carriage
// return and a byte within the value, which the toolkit drops), a spelling byte (bits 0-1: 0 the
// framing fields as the framing byte says, 1 with a blank before the colon, 2 their values after
// "identity, " in one list, 3 left out: the toolkit takes none of the last three; bit 2 a
// Content-Length beside chunks; bit 3 the chunks in chunks once more), then items, each a kind byte
// (modulo 7) and its bytes:
//   kind 0: raw body text, a length byte and that many bytes;
//   kind 1: a secret element: prefix byte, name byte, attribute length byte and bytes;
//   kind 2: a header line: name length byte and bytes, value length byte and bytes;
//   kind 3: a secret header line: name byte (its case from the byte's upper bits);
//   kind 4: a query parameter: name length byte and bytes, 1 when its value is secret;
//   kind 5: a chunk size byte (of the chunked body's chunks, in order);
//   kind 6: the end of an interim head (of a response): a byte that chooses its status 100 to
//           199; the header lines before it, since the last one, are that head's.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "FuzzSupport.h"
#include "ScriptedPeer.h"
#include "soap/RKTraceMask.h"

namespace {

using fuzzsupport::Input;
using fuzzsupport::Require;

// The marker's own character, the section sign: its second byte is in no raw text.
const char kMarkerByte = '\xA7';
const std::string kMarker = "\xC2\xA7Qz7\xC2\xA7SeCrEt\xC2\xA7MaRk\xC2\xA7";

fuzzsupport::Reach g_secret("a message holding a secret, masked");
fuzzsupport::Reach g_chunksAfterInterimHead("a secret element in a chunked body after an interim head, masked");
fuzzsupport::Reach g_otherFraming(
    "a secret element in a chunked or compressed body whose framing fields are folded or spelled otherwise, masked");
fuzzsupport::Reach g_untakenFraming(
    "a secret element in a chunked body whose framing fields the toolkit does not take, or without them, masked");
fuzzsupport::Reach g_chunksInChunks("a secret element in a body in chunks within chunks, masked");
fuzzsupport::Reach g_withoutHead("a secret element in a gzip body without a head, masked");

const char* const kElements[] = {"Password", "password", "Nonce", "AuthToken", "Pin", "DestinationUniqueID", "DeviceID",
    "StreamID", "GiftCertificateCode"};
const char* const kHeaders[] = {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie"};
const char* const kPrefixes[] = {"", "RK1:", "wsse:", "ns0:", "a:"};

template <class T, size_t N> const T& Pick(const T (&table)[N], uint8_t byte)
{
    return table[byte % N];
}

// A length byte and that many bytes.
std::string Counted(Input& in)
{
    return std::string(in.Bytes(in.Byte()));
}

// Where a secret goes while the message is put together: raw text never holds this byte.
const char kSecret = '\x01';

// Raw text without the given characters, the secret's place-holder and the marker's own byte.
std::string Clean(std::string text, const char* drop)
{
    text.erase(
        std::remove_if(text.begin(), text.end(),
            [&](char c) { return c == kSecret || c == kMarkerByte || (c != '\0' && std::strchr(drop, c) != nullptr); }),
        text.end());
    return text;
}

// The text with the marker in every secret's place.
std::string WithSecrets(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == kSecret ? kMarker : std::string(1, c);
    return out;
}

std::string Chunked(const std::string& body, const std::vector<size_t>& sizes, const std::string& eol)
{
    std::string out;
    size_t at = 0;
    for (size_t i = 0; at < body.size(); ++i) {
        size_t n =
            std::min(body.size() - at, sizes.empty() ? body.size() : std::max<size_t>(1, sizes[i % sizes.size()]));
        char size[32];
        std::snprintf(size, sizeof size, "%zx", n);
        out += size + eol + body.substr(at, n) + eol;
        at += n;
    }
    return out + "0" + eol + eol;
}

// How a framing field is spelled that the toolkit does not take (the spelling byte's bits 0-1).
enum Untaken { kTaken, kBlankBeforeColon, kInAList, kLeftOut };

// A framing field as the toolkit also reads it (framing: the input's framing byte), or spelled so
// that it does not take it.
std::string FramingField(std::string name, std::string value, uint8_t framing, Untaken untaken, const std::string& eol)
{
    if (untaken == kLeftOut)
        return "";
    if (untaken == kBlankBeforeColon)
        name += " ";
    else if (untaken == kInAList)
        value = "identity, " + value;
    std::string out;
    if (framing & 128) {
        std::transform(name.begin(), name.end(), name.begin(),
            [](char c) { return c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
        value = "\"" + value + "\"";
        out += name + ": identity" + eol;
    }
    if ((framing & 192) == 192)
        value.insert(value.size() / 2, "\rx");
    const std::string fold = framing & 16 ? "\t" : " ";
    return out + name + ":" + (framing & 64 ? eol + fold : " ") + value + eol;
}

// The message, and what it holds for the reach counts.
struct Written {
    std::string message;
    bool secretElementInChunksAfterInterimHead = false;
    bool secretElementWithOtherFraming = false;
    bool secretElementWithUntakenFraming = false;
    bool secretElementInChunksInChunks = false;
    bool secretElementWithoutHead = false;
};

Written Message(Input& in)
{
    const uint8_t framing = in.Byte();
    const uint8_t spelling = in.Byte();
    const Untaken untaken = static_cast<Untaken>(spelling & 3);
    const int kind = framing & 3;
    const bool http = kind == 1 || kind == 2;
    const std::string eol = framing & 16 ? "\n" : "\r\n";
    std::string body, query;
    std::vector<std::string> heads(1);  // the header lines of each head; the last one is the final head
    std::vector<int> interimStatus;
    std::vector<size_t> chunkSizes;
    bool secretElement = false;
    while (!in.Empty()) {
        switch (in.Byte() % 7) {
        case 0:
            body += Clean(Counted(in), "");
            break;
        case 1: {
            const std::string prefix = Pick(kPrefixes, in.Byte());
            const std::string name = prefix + Pick(kElements, in.Byte());
            const std::string attributes = Clean(Counted(in), "\"<");
            body += "<" + name + (attributes.empty() ? "" : " a=\"" + attributes + "\"") + ">" + kSecret + "</" + name +
                ">";
            secretElement = true;
            break;
        }
        case 2: {
            const std::string name = Clean(Counted(in), "\r\n: ");
            const std::string value = Clean(Counted(in), "\r\n");
            if (!name.empty())
                heads.back() += name + ": " + value + eol;
            break;
        }
        case 3: {
            const uint8_t b = in.Byte();
            std::string name = Pick(kHeaders, b);
            if (b & 0x80)
                std::transform(name.begin(), name.end(), name.begin(), [](char c) { return std::tolower(c); });
            heads.back() += name + ": " + kSecret + eol;
            break;
        }
        case 4: {
            const std::string name = Clean(Counted(in), "&=# \r\n?");
            query += (query.empty() ? "?" : "&") + name + "=" + (in.Byte() & 1 ? std::string(1, kSecret) : "1");
            break;
        }
        case 5:
            chunkSizes.push_back(in.Byte());
            break;
        case 6: {
            const uint8_t status = in.Byte();
            if (kind == 2) {
                interimStatus.push_back(100 + status % 100);
                heads.emplace_back();
            }
            break;
        }
        }
    }
    body = WithSecrets(body);
    query = WithSecrets(query);
    for (std::string& head : heads)
        head = WithSecrets(head);
    if (kind == 3) {
        Written written{rktest::Gzip(body)};
        written.secretElementWithoutHead = secretElement;
        return written;
    }
    if (!http)
        return Written{"<?xml version=\"1.0\" encoding=\"utf-8\"?>" + eol + body};
    std::string& framingHead = (framing & 32) && heads.size() > 1 ? heads.front() : heads.back();
    if (framing & 8) {
        body = rktest::Gzip(body);
        framingHead += FramingField("Content-Encoding", "gzip", framing, untaken, eol);
    }
    if (framing & 4) {
        body = Chunked(body, chunkSizes, eol);
        if (spelling & 8)
            body = Chunked(body, chunkSizes, eol);
        framingHead += FramingField("Transfer-Encoding", "chunked", framing, untaken, eol);
    }
    if (!(framing & 4) || (spelling & 4))
        heads.back() += "Content-Length: " + std::to_string(body.size()) + eol;
    Written written;
    for (size_t i = 0; i < interimStatus.size(); ++i)
        written.message += "HTTP/1.1 " + std::to_string(interimStatus[i]) + " Continue" + eol + heads[i] + eol;
    written.message += (kind == 1 ? "POST /api/StreamAPI.asmx" + query + " HTTP/1.1" : std::string("HTTP/1.1 200 OK")) +
        eol + heads.back() + eol + body;
    written.secretElementInChunksAfterInterimHead = secretElement && (framing & 4) && !interimStatus.empty();
    written.secretElementWithOtherFraming = secretElement && (framing & 12) && (framing & 192);
    written.secretElementWithUntakenFraming = secretElement && (framing & 4) && untaken != kTaken;
    written.secretElementInChunksInChunks = secretElement && (framing & 4) && (spelling & 8);
    return written;
}

// Where a gzip or zlib stream that starts at data[at] shows the marker, once inflated (a bounded
// part of it); npos when it does not. (A byte alone could come from text that only looks like the
// start of a stream.)
size_t MarkerInStream(const std::string& data, size_t at, bool gzip)
{
    z_stream z{};
    if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK)
        return std::string::npos;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(data.size() - at);
    std::string out(1 << 16, '\0');
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = static_cast<uInt>(out.size());
    inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    inflateEnd(&z);
    return out.find(kMarker);
}

// Where the masked message shows a secret: a piece of it (the marker's byte) as it stands, or the
// whole within a gzip or zlib stream; npos when nowhere.
size_t SecretShown(const std::string& masked)
{
    const size_t at = masked.find(kMarkerByte);
    if (at != std::string::npos)
        return at;
    for (size_t i = 0; i + 1 < masked.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(masked[i]), b = static_cast<unsigned char>(masked[i + 1]);
        const bool gzip = a == 0x1F && b == 0x8B;
        const bool zlib = (a & 0x0F) == 8 && (a * 256 + b) % 31 == 0;
        if ((gzip || zlib) && MarkerInStream(masked, i, gzip) != std::string::npos)
            return i;
    }
    return std::string::npos;
}

}  // namespace

void fuzzsupport::Forget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input in(data, size);
    const Written written = Message(in);
    const std::string& message = written.message;
    const std::string masked = RKMaskTrace(message.data(), message.size());
    const size_t at = SecretShown(masked);
    if (at != std::string::npos) {
        const size_t from = at > 300 ? at - 300 : 0;
        Require(false, "a secret survives the masking, after: " + masked.substr(from, at - from));
    }
    if (message.find(kMarker) != std::string::npos || written.secretElementWithoutHead)
        g_secret.Hit();
    if (written.secretElementInChunksAfterInterimHead)
        g_chunksAfterInterimHead.Hit();
    if (written.secretElementWithOtherFraming)
        g_otherFraming.Hit();
    if (written.secretElementWithUntakenFraming)
        g_untakenFraming.Hit();
    if (written.secretElementInChunksInChunks)
        g_chunksInChunks.Hit();
    if (written.secretElementWithoutHead)
        g_withoutHead.Hit();
    return 0;
}
