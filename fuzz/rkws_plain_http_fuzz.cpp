// The plain HTTP answers that the service client reads by hand (environment query, server time,
// bandwidth test, box art), fed in pieces as a network hands them over.
//
// No network: the connection a reader opens reads the input's pieces (no TLS: the environment
// query's https connection is plain here). The environment query, the server time and the box art
// run on a context of their own; the bandwidth test runs on a handle's catalogue context whose test
// address is set, so that it asks for no configuration first.
//
// Input: one byte that chooses the reader (modulo 4), then the answer. Bytes 0x1E cut the answer
// into the pieces that successive reads return (a read returns at most what it asks for; the rest
// of a piece comes with the next read); after the last piece the peer has closed the connection.
//
// Properties: the environment query picks environment 0, 1 or 2 and that environment's base URL,
// and production whenever the answer lacks the 200 status line; a server time read is a time from
// 1970 on; a box-art image read is exactly its Content-Length (at most the limit) of bytes that
// follow a blank line of the answer.
#include <fcntl.h>
#include <stdsoap2.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "RKWSFuzz.h"
#include "boxart/BoxArtDownloader.h"
#include "handle/RKHandleImpl.h"
#include "http/RKServiceHosts.h"
#include "http/ServiceEnvironment.h"

namespace {

using fuzzsupport::Require;

fuzzsupport::Reach g_environment("environment answers that chose a staging environment");
fuzzsupport::Reach g_time("server times read");
fuzzsupport::Reach g_image("box-art images read");
fuzzsupport::Reach g_bandwidth("bandwidths measured");

// The pieces of the answer, read in order.
struct Peer {
    std::vector<std::string_view> pieces;
    size_t piece = 0;
    size_t offset = 0;
};
Peer g_peer;

SOAP_SOCKET Open(soap*, const char*, const char*, int)
{
    return open("/dev/null", O_RDWR | O_CLOEXEC);
}

int Send(soap*, const char*, size_t)
{
    return SOAP_OK;
}

size_t Receive(soap*, char* buf, size_t n)
{
    while (g_peer.piece < g_peer.pieces.size() && g_peer.offset == g_peer.pieces[g_peer.piece].size()) {
        ++g_peer.piece;
        g_peer.offset = 0;
    }
    if (g_peer.piece >= g_peer.pieces.size())
        return 0;
    const std::string_view piece = g_peer.pieces[g_peer.piece];
    const size_t got = std::min(n, piece.size() - g_peer.offset);
    std::memcpy(buf, piece.data() + g_peer.offset, got);
    g_peer.offset += got;
    return got;
}

int Close(soap* ctx)
{
    if (soap_valid_socket(ctx->socket))
        close(ctx->socket);
    return SOAP_OK;
}

void ToPeer(soap& ctx)
{
    ctx.fopen = Open;
    ctx.fsend = Send;
    ctx.frecv = Receive;
    ctx.fclose = Close;
}

// The context of the environment query, the server time and the box art.
soap& PlainContext()
{
    static soap* ctx = [] {
        auto* made = new soap;
        ToPeer(*made);
        return made;
    }();
    return *ctx;
}

RK_WS_Handle& BandwidthHandle()
{
    static RK_WS_Handle* handle = [] {
        auto* made = new RK_WS_Handle{};
        const RK_WS_SetupParams params = rkwsfuzz::Setup();
        Require(RK_WS_initialize(made, &params) == RK_WS_OK, "the handle sets up");
        ToPeer(made->instance->CatalogueContext());
        return made;
    }();
    return *handle;
}

void Environment(const std::string& sent)
{
    RK_WS_EnvID env = -1;
    const char* url = RKUtilities::QueryServiceBaseURL(
        RK_WS_SetupParams::RK_WS_CONTENT_REGULAR, &PlainContext(), rkwsfuzz::kDeviceID, 7, RK_WS_ENV_DEFAULT, env);
    Require(env >= 0 && env <= 2, "environment 0, 1 or 2");
    Require(std::strcmp(url, ServiceHosts::BaseURL(RK_WS_SetupParams::RK_WS_CONTENT_REGULAR, env)) == 0,
        "the environment's base URL");
    Require(env == RK_WS_ENV_PRODUCTION || sent.find("HTTP/1.1 200 OK\r\n") != std::string::npos,
        "production without the 200 status");
    if (env != RK_WS_ENV_PRODUCTION)
        g_environment.Hit();
}

void ServerTime(const std::string&)
{
    time_t utc = -1;
    if (RKUtilities::FetchServerTime(PlainContext(), utc) != RK_WS_OK)
        return;
    Require(utc >= 0, "a time from 1970 on");
    g_time.Hit();
}

void BoxArt(const std::string& sent)
{
    BoxArtDownloader downloader(&PlainContext());
    RKString image;
    if (downloader.DownloadToBuffer("box501", 1, "Tue, 01 Mar 2011 10:00:00 GMT", image) != RK_WS_OK)
        return;
    const std::string bytes(image.c_str(), image.length());
    Require(image.length() == downloader.GetContentLength() && image.length() <= BoxArtDownloader::kMaxImageBytes,
        "the image holds its Content-Length of bytes");
    bool afterBlankLine = false;
    for (size_t at = sent.find(bytes); at != std::string::npos && !afterBlankLine; at = sent.find(bytes, at + 1))
        afterBlankLine = at >= 4 && sent.compare(at - 4, 4, "\r\n\r\n") == 0;
    Require(afterBlankLine, "the image is bytes that follow a blank line of the answer");
    g_image.Hit();
}

void Bandwidth(const std::string&)
{
    RK_WS_Handle& handle = BandwidthHandle();
    handle.instance->m_Params.BandwidthCheckURL = "http://bw.example/f";
    uint32_t bitsPerSecond = 0;
    if (RK_WS_checkBandwidth(&handle, &bitsPerSecond) == RK_WS_OK)
        g_bandwidth.Hit();
}

// Each reader gets what the peer sent: the pieces joined.
void (*const kReaders[])(const std::string& sent) = {Environment, ServerTime, BoxArt, Bandwidth};

}  // namespace

void fuzzsupport::Forget()
{
    g_peer = Peer();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view answer = fuzzsupport::Text(data + 1, size - 1);
    g_peer.pieces = fuzzsupport::Split(answer, "\x1e");
    std::string sent(answer);
    sent.erase(std::remove(sent.begin(), sent.end(), '\x1e'), sent.end());
    kReaders[data[0] % (sizeof kReaders / sizeof kReaders[0])](sent);
    fuzzsupport::Forget();
    return 0;
}
