// The parts of the URLs the client connects to: scheme port, host and path.
#ifndef RKWS_URL_H
#define RKWS_URL_H

#include "base/RKString.h"

namespace RKUrl {

constexpr int kHttpPort = 80;
constexpr int kHttpsPort = 443;

// True for a URL of the https scheme ("https:" in any case).
bool IsHttps(const char* url);
// The scheme's port: 443 for https, else 80.
inline int DefaultPort(const char* url)
{
    return IsHttps(url) ? kHttpsPort : kHttpPort;
}
// The host ("name" or "name:port") of "scheme://host/path" and the path after the host's "/":
// false when there is no "//", no "/" after it, or nothing between them.
bool Split(const char* url, RKString& host, RKString& path);
// Splits "name:port" (or "name", which takes defaultPort). False for an empty name or a port that is
// not a number from 1 to 65535.
bool SplitHostPort(const char* hostPort, RKString& name, int& port, int defaultPort);

}  // namespace RKUrl

#endif
