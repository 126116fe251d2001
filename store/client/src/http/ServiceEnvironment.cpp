// Choice of the service environment and its base URL, and the server time: plain HTTP requests
// to the service's web host.
#include <stdsoap2.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "http/ServiceEnvironment.h"

#include "base/RKTimeouts.h"
#include "http/PlainHttp.h"
#include "base/RKUtilities.h"
#include "http/RKServiceHosts.h"
#include "http/RKUrl.h"
#include "soap/RKSoapTransport.h"
#include "base/RKGuard.h"

namespace {

// Matched byte for byte with its line end, so any other version or reason phrase counts as a
// failure.
const char kStatusOK[] = "HTTP/1.1 200 OK\r\n";

// The environment the service names for this device: 0 or 1, and 2 for any other answer.
RK_WS_EnvID AskEnvironment(PlainHttpExchange& http, const RKString& encodedID, const char* typeID, const char* webHost)
{
    const RKString request = RKString("GET /device/env/?d=") + encodedID + "&dt=" + typeID + " HTTP/1.1\r\n";
    RKString length;
    const char* body = nullptr;
    size_t inHead = 0;
    // Each step must succeed in turn. FillBody(1) comes before BodyInHead because ReadHead may
    // stop right after the blank line, and BodyInHead reports only bytes already in the buffer.
    if (http.Send(request.c_str()) != RK_WS_OK || http.SendClosingBlock(webHost) != RK_WS_OK ||
        http.ReadHead() != RK_WS_OK || !http.HasStatus(kStatusOK) || !http.Header("Content-Length", length) ||
        length != "1" || !http.FillBody(1) || !http.BodyInHead(body, inHead))
        return RK_WS_ENV_PRODUCTION;
    // A body of "1" gives environment 1; anything other than the digit 0 or 1 gives production.
    return body[0] == '0' || body[0] == '1' ? body[0] - '0' : RK_WS_ENV_PRODUCTION;
}

}  // namespace

const char* RKUtilities::QueryServiceBaseURL(RK_WS_SetupParams::ContentType type, struct soap* ctx,
    const char* destinationUniqueID, int destinationTypeID, RK_WS_EnvNum envNum, RK_WS_EnvID& envID)
{
    // The unsigned cast turns negative numbers into large ones, so only 0 to RK_WS_ENV_PRODUCTION
    // are used directly, with no query.
    if (static_cast<unsigned>(envNum) <= RK_WS_ENV_PRODUCTION) {
        envID = envNum;
        const char* url = ServiceHosts::BaseURL(type, envNum);
        std::printf("\n=======>Content type:%d, envID:%d, endpoint URL:%s\n", static_cast<int>(type), envID, url);
        return url;
    }
    // Without a context or a device ID no query is made, and envID is left as it was.
    if (!ctx || !destinationUniqueID)
        return "";

    const char* webHost = ServiceHosts::WebHost();
    RKString hostName;
    int port = 0;
    // The web host may carry a port; this query goes over https, so 443 is the default.
    if (!RKUrl::SplitHostPort(webHost, hostName, port, RKUrl::kHttpsPort))
        return "";
    // The ID is encoded once, and the same text goes into both the connect URL and the request
    // line.
    const RKString encodedID = RKUtilities::URLEncode(destinationUniqueID);
    char number[16];
    std::snprintf(number, sizeof number, "%d", destinationTypeID);
    // Connect takes this full URL, while the request line sent in AskEnvironment names only the
    // path.
    const RKString url = RKString("https://") + webHost + "/device/env/?d=" + encodedID + "&dt=" + number;

    PlainHttpExchange http(ctx);
    if (http.Connect(url.c_str(), hostName.c_str(), port) != RK_WS_OK)
        return "";
    // From here on envID is always set, since every failure after connecting yields
    // RK_WS_ENV_PRODUCTION.
    envID = AskEnvironment(http, encodedID, number, webHost);
    http.Close();

    const char* baseURL = ServiceHosts::BaseURL(type, envID);
    std::printf("\n---> End-Point URL: %s <---\n\n", baseURL);
    return baseURL;
}

namespace {

// Fields of a server-time body: "month/day/year hour:minute:second AM|PM".
RK_WS_Status ParseServerTime(const RKString& body, time_t& utc)
{
    int month, day, year, hour, minute, second;
    char marker[3] = {0};
    // %2s takes at most two characters, so marker stays terminated by its zeroed third byte. All
    // seven fields must convert.
    if (std::sscanf(body.c_str(), "%d/%d/%d %d:%d:%d %2s", &month, &day, &year, &hour, &minute, &second, marker) != 7)
        return RK_WS_ERR_GENERIC;
    // Ranges are checked before the AM/PM shift; second may be 60 to allow a leap second.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1970 || year > 9999 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return RK_WS_ERR_GENERIC;
    // 1 PM becomes 13, 12 PM stays 12, and 12 AM becomes 0. Any marker other than "PM" is treated
    // as AM.
    if (std::strcmp(marker, "PM") == 0) {
        if (hour >= 1 && hour <= 11)
            hour += 12;
    } else if (hour == 12) {
        hour = 0;
    }
    // In 64 bits: a time that the device's time_t cannot hold is refused, not wrapped.
    const int64_t seconds = RKUtilities::UtcSeconds(year, month, day, hour, minute, second);
    if (!RKUtilities::FitsIn<time_t>(seconds))
        return RK_WS_ERR_GENERIC;
    utc = static_cast<time_t>(seconds);
    return RK_WS_OK;
}

}  // namespace

RK_WS_Status RKUtilities::FetchServerTime(soap& ctx, time_t& utc)
{
    const char* webHost = ServiceHosts::WebHost();
    RKString hostName;
    int port = 0;
    // The time query is plain http, so a host setting without a port connects to 80.
    if (!RKUrl::SplitHostPort(webHost, hostName, port, RKUrl::kHttpPort))
        return RK_WS_ERR_CONNECT;
    const RKString url = RKString("http://") + webHost + "/device/time/";

    PlainHttpExchange http(&ctx);
    if (http.Connect(url.c_str(), hostName.c_str(), port) != RK_WS_OK)
        return RK_WS_ERR_CONNECT;
    if (http.Send("GET /device/time/ HTTP/1.1\r\n") != RK_WS_OK || http.SendClosingBlock(webHost) != RK_WS_OK ||
        http.ReadHead() != RK_WS_OK)
        return RK_WS_ERR_IO;
    long long length = 0;
    const char* body = nullptr;
    size_t inHead = 0;
    // Here BodyInHead only confirms that a blank line and a Content-Length are present; the body
    // pointer is taken again after FillBody.
    if (!http.HasStatus(kStatusOK) || !http.ContentLength(length) || length <= 0 || !http.BodyInHead(body, inHead))
        return RK_WS_ERR_IO;
    // The whole body must fit in the head buffer.
    if (static_cast<unsigned long long>(length) > PlainHttpExchange::kHeadLimit ||
        !http.FillBody(static_cast<size_t>(length)) || !http.BodyInHead(body, inHead))
        return RK_WS_ERR_GENERIC;
    // Exactly length bytes are copied, so bytes past the body that arrived in the same read are
    // not parsed.
    return ParseServerTime(RKString(body, static_cast<uint32_t>(length)), utc);
}

RK_WS_Status RK_WS_getServerTime(time_t* utc)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!utc)
            return RK_WS_ERR_INVALID_PARAMETER;
        *utc = -1;
        // The context lives only for this call. FetchServerTime's exchange closes the connection
        // before soap_destroy and soap_end clean the context.
        soap ctx;
        ctx.recv_timeout = RKTimeouts::kRecvSeconds;
        ctx.send_timeout = RKTimeouts::kSendSeconds;
        ctx.connect_timeout = RKTimeouts::kSendSeconds;
        // With MSG_NOSIGNAL a send to a closed peer fails with an error instead of raising
        // SIGPIPE.
        ctx.socket_flags = MSG_NOSIGNAL;
        RKSoapTransport::Register(&ctx);  // the exchange's bounds
        time_t value = -1;
        const RK_WS_Status status = RKUtilities::FetchServerTime(ctx, value);
        // The result is written only on success, so a failure leaves the -1 set above.
        if (status == RK_WS_OK)
            *utc = value;
        soap_destroy(&ctx);
        soap_end(&ctx);
        return status;
    });
}
