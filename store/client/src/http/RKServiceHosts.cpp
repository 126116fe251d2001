/*
 * Resolves the service host names and base URLs once, on first use, from environment variables
 * over the build's fallback values, then answers lookups from that table. TheTable builds a Table
 * on its first call. Host, WebHost and BaseURL return pointers into that table's strings, which
 * stay unchanged for the rest of the program.
 */
#include "http/RKServiceHosts.h"

#include <cstdlib>
#include <cstring>

// The built-in host names are build settings.
#if !defined(RKWS_DEFAULT_HOST_STAGING_API) || !defined(RKWS_DEFAULT_HOST_STAGING) ||                                  \
    !defined(RKWS_DEFAULT_HOST_PRODUCTION) || !defined(RKWS_DEFAULT_HOST_ADULT_STAGING) ||                             \
    !defined(RKWS_DEFAULT_HOST_ADULT_PRODUCTION)
#error "the five RKWS_DEFAULT_HOST_<NAME> settings must be given by the build"
#endif

namespace {

struct HostSetting {
    const char* variable;
    const char* fallback;
};

// In the order of ServiceHost.
const HostSetting kHostSettings[] = {
    {"RKWS_HOST_STAGING_API", RKWS_DEFAULT_HOST_STAGING_API},
    {"RKWS_HOST_STAGING", RKWS_DEFAULT_HOST_STAGING},
    {"RKWS_HOST_PRODUCTION", RKWS_DEFAULT_HOST_PRODUCTION},
    {"RKWS_HOST_ADULT_STAGING", RKWS_DEFAULT_HOST_ADULT_STAGING},
    {"RKWS_HOST_ADULT_PRODUCTION", RKWS_DEFAULT_HOST_ADULT_PRODUCTION},
};
const int kHostCount = sizeof kHostSettings / sizeof kHostSettings[0];

struct BaseURLCell {
    ServiceHost host;
    const char* path;
};

// Rows: regular, adult catalogue; columns: environments 0 "stgapi", 1 "stg", 2 "production".
const BaseURLCell kBaseURLCells[2][3] = {
    {{ServiceHost::StagingAPI, "/api/"}, {ServiceHost::Staging, "/api/"}, {ServiceHost::Production, "/api/"}},
    {{ServiceHost::StagingAPI, "/ovk/api/"}, {ServiceHost::AdultStaging, "/api/"},
        {ServiceHost::AdultProduction, "/api/"}},
};

// The settings as read at first use, and the base URLs made of them.
struct Table {
    RKString hosts[kHostCount];
    RKString urls[2][3];

    Table()
    {
        for (int i = 0; i < kHostCount; ++i) {
            const char* value = std::getenv(kHostSettings[i].variable);
            // An empty variable counts as unset, so an empty RKWS_HOST_PRODUCTION keeps the
            // build's host.
            hosts[i] = value && *value ? value : kHostSettings[i].fallback;
        }
        for (int row = 0; row < 2; ++row)
            for (int env = 0; env < 3; ++env) {
                const BaseURLCell& cell = kBaseURLCells[row][env];
                urls[row][env] = RKString("https://") + hosts[static_cast<int>(cell.host)] + cell.path;
            }
    }
};

const Table& TheTable()
{
    // A function-local static is built once, at the first call, so changes made to the environment
    // after that are not seen.
    static const Table table;
    return table;
}

}  // namespace

namespace ServiceHosts {

const char* Host(ServiceHost host)
{
    const int index = static_cast<int>(host);
    // The index follows kHostSettings' order, so that array must keep ServiceHost's order. An
    // out-of-range value gives the empty text.
    return index >= 0 && index < kHostCount ? TheTable().hosts[index].c_str() : "";
}

const char* WebHost()
{
    return Host(ServiceHost::Production);
}

const char* BaseURL(int contentType, RK_WS_EnvID env)
{
    if (env < 0 || env > 2)
        return "";
    // Only the adult content type picks row 1; every other value falls to the regular row.
    return TheTable().urls[contentType == RK_WS_SetupParams::RK_WS_CONTENT_ADULT ? 1 : 0][env].c_str();
}

}  // namespace ServiceHosts
