/*
 * Splits URLs and host settings into the pieces a connection needs. Each function first clears its
 * outputs (SplitHostPort also sets the default port), so after false they hold empty text.
 */
#include "http/RKUrl.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace RKUrl {

bool IsHttps(const char* url)
{
    return url != nullptr && strncasecmp(url, "https:", 6) == 0;
}

bool Split(const char* url, RKString& host, RKString& path)
{
    host = "";
    path = "";
    const char* slashes = url ? std::strstr(url, "//") : nullptr;
    if (!slashes)
        return false;
    const char* start = slashes + 2;
    const char* slash = std::strchr(start, '/');
    if (!slash || slash == start)
        return false;
    host.assign(start, static_cast<uint32_t>(slash - start));
    path = slash + 1;
    return true;
}

bool SplitHostPort(const char* hostPort, RKString& name, int& port, int defaultPort)
{
    name = "";
    port = defaultPort;
    if (!hostPort)
        return false;
    const char* colon = std::strrchr(hostPort, ':');
    if (!colon) {
        name = hostPort;
        return !name.empty();
    }
    char* end = nullptr;
    const long value = std::strtol(colon + 1, &end, 10);
    // The digit test right after the colon and the end test refuse "h:", "h:+80" and "h:80x",
    // which strtol alone would partly accept. "h:8443" gives name "h" and port 8443; the last
    // colon is the one used.
    if (colon[1] < '0' || colon[1] > '9' || *end != '\0' || value < 1 || value > 65535)
        return false;
    name.assign(hostPort, static_cast<uint32_t>(colon - hostPort));
    port = static_cast<int>(value);
    return !name.empty();
}

}  // namespace RKUrl
