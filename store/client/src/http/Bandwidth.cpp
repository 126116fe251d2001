// Bandwidth measurement: the time one test download from the service's test URL takes.
#include <strings.h>

#include <cstring>

#include "http/PlainHttp.h"
#include "handle/RKHandleImpl.h"
#include "http/RKUrl.h"
#include "base/RKUtilities.h"
#include "base/RKGuard.h"

namespace {

// At most 200 KiB are timed; a shorter body is timed whole.
const uint32_t kMeasuredBytes = 204800;
const char kTestURLKey[] = "BandwithCheckURL";  // frozen: the service's configuration key

// The configuration's test URL: the value of its first kTestURLKey item (any case).
RK_WS_Status FetchTestURL(RK_WS_Handle* handle, RKString& url)
{
    // The response is zeroed so that the release below is valid even when RK_WS_getConfig fails.
    RK_WS_ConfigResponse config;
    std::memset(&config, 0, sizeof config);
    const RK_WS_Status status = RK_WS_getConfig(handle, &config);
    // A missing key leaves url as it was, and a key with a null value gives an empty URL.
    if (status == RK_WS_OK)
        for (uint32_t i = 0; i < config.count; ++i) {
            const RK_WS_ConfigurationItem& item = config.items[i];
            if (item.Key && strcasecmp(item.Key, kTestURLKey) == 0) {
                url = item.Value ? item.Value : "";
                break;
            }
        }
    RK_WS_release(&config);
    return status;
}

// Host ("name" or "name:port") and path of a test URL "scheme://host/path". A part that is missing
// or empty, or that holds a blank or a control character, makes the URL malformed: it would change
// the request it is written into.
bool SplitTestURL(const RKString& url, RKString& host, RKString& path)
{
    if (!RKUrl::Split(url.c_str(), host, path) || path.empty())
        return false;
    for (const RKString* part : {&host, &path})
        for (uint32_t i = 0; i < part->length(); ++i) {
            const unsigned char c = static_cast<unsigned char>((*part)[i]);
            // Bytes 0x00 to 0x20 include blank, CR and LF, so "host\r\nX: y" is rejected rather
            // than adding a header line.
            if (c <= 0x20 || c == 0x7F)
                return false;
        }
    return true;
}

RK_WS_Status Measure(
    soap* ctx, const RKString& url, const RKString& host, const RKString& path, uint32_t& bitsPerSecond)
{
    RKString name;
    int port = 0;
    // A host without a port gets the default port of the URL's scheme.
    if (!RKUrl::SplitHostPort(host.c_str(), name, port, RKUrl::DefaultPort(url.c_str())))
        return RK_WS_ERR_BAD_BANDWIDTH_URL;

    PlainHttpExchange http(ctx);
    if (http.Connect(url.c_str(), name.c_str(), port) != RK_WS_OK)
        return RK_WS_ERR_CONNECT;
    const RKString request = RKString("GET /") + path + " HTTP/1.1\r\n";
    const RKString closing = RKString("Host: ") + host + "\r\nUser-Agent: RKWSLib\r\n\r\n";
    if (http.Send(request.c_str()) != RK_WS_OK || http.Send(closing.c_str()) != RK_WS_OK || http.ReadHead() != RK_WS_OK)
        return RK_WS_ERR_IO;
    // Only these exact status lines count: 200 is measured, 404 becomes RK_WS_ERR_NOT_FOUND, and
    // anything else becomes RK_WS_ERR_IO.
    if (!http.HasStatus("HTTP/1.1 200 OK\r\n"))
        return http.HasStatus("HTTP/1.1 404 Not Found\r\n") ? RK_WS_ERR_NOT_FOUND : RK_WS_ERR_IO;
    long long length = 0;
    const char* body = nullptr;
    size_t inHead = 0;
    if (!http.ContentLength(length) || length <= 0 || !http.BodyInHead(body, inHead))
        return RK_WS_ERR_IO;

    // For example, a body of 50000 bytes is timed whole, while a 1 MB body is timed over its first
    // 204800 bytes.
    const uint32_t measured = length < kMeasuredBytes ? static_cast<uint32_t>(length) : kMeasuredBytes;
    // The clock starts after the head is read, so connecting and the head are not timed. Body
    // bytes that arrived with the head count as received at no time.
    const uint32_t start = RKUtilities::MillisecondTime();
    uint32_t received = inHead < measured ? static_cast<uint32_t>(inHead) : measured;
    char buf[PlainHttpExchange::kReadSize];
    while (received < measured) {
        size_t got = 0;
        const uint32_t wanted = measured - received;
        // Each read asks for no more than the bytes still needed, so nothing beyond the measured
        // length is requested.
        if (http.Read(buf, wanted < sizeof buf ? wanted : sizeof buf, got) != RK_WS_OK)
            return RK_WS_ERR_IO;
        received += static_cast<uint32_t>(got);
    }
    const uint32_t stop = RKUtilities::MillisecondTime();
    http.Close();
    // Unsigned subtraction gives the right span across a wrap of the millisecond counter. Zero
    // becomes 1 so the division below is defined.
    uint32_t elapsed = stop - start;
    if (elapsed == 0)
        elapsed = 1;
    // For example, 204800 bytes in 1600 ms give 204800 × 8000 / 1600 = 1024000 bits per second.
    // The product 1638400000 still fits in 32 bits.
    bitsPerSecond = measured * 8000u / elapsed;
    return RK_WS_OK;
}

}  // namespace

RK_WS_Status RK_WS_checkBandwidth(RK_WS_Handle* handle, uint32_t* bitsPerSecond)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!bitsPerSecond)
            return RK_WS_ERR_INVALID_PARAMETER;
        *bitsPerSecond = 0;
        if (!handle || !handle->instance)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_HandleImpl& impl = *handle->instance;
        // url refers to the record, so a fetched test URL stays for later calls on this handle,
        // and the configuration is asked only once.
        RKString& url = impl.m_Params.BandwidthCheckURL;
        if (url.empty()) {
            const RK_WS_Status status = FetchTestURL(handle, url);
            if (status != RK_WS_OK)
                return status;
            if (url.empty())
                return RK_WS_ERR_NO_BANDWIDTH_URL;
        }
        RKString host, path;
        if (!SplitTestURL(url, host, path))
            return RK_WS_ERR_BAD_BANDWIDTH_URL;
        soap* ctx = &impl.CatalogueContext();
        ProxySetAside noProxy(ctx);
        uint32_t measured = 0;
        const RK_WS_Status status = Measure(ctx, url, host, path, measured);
        if (status == RK_WS_OK)
            *bitsPerSecond = measured;
        return status;
    });
}
