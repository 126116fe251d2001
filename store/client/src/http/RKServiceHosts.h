// Host names of the store's service and the table of service base URLs.
//
// Each host name is a build setting (the compile definition RKWS_DEFAULT_HOST_<NAME>) that the
// environment variable RKWS_HOST_<NAME> replaces at run time, read once, at first use. NAME is STAGING_API, STAGING, PRODUCTION,
// ADULT_STAGING or ADULT_PRODUCTION. A value may carry a port ("host:port"); plain requests then
// connect to that port instead of the scheme's default one.
//
// The production host is also the service's web host: it answers the environment query, the
// server time and the box-art downloads.
#ifndef RKWS_SERVICE_HOSTS_H
#define RKWS_SERVICE_HOSTS_H

#include "RK_WS.h"
#include "base/RKString.h"

enum class ServiceHost { StagingAPI, Staging, Production, AdultStaging, AdultProduction };

namespace ServiceHosts {

// The host setting ("name" or "name:port").
const char* Host(ServiceHost host);
// The web host: the production host.
const char* WebHost();
// Base URL of a catalogue (1 adult, any other number regular) in an environment (0 to 2), ending
// in "/"; the empty text for another environment number.
const char* BaseURL(int contentType, RK_WS_EnvID env);

}  // namespace ServiceHosts

#endif  // RKWS_SERVICE_HOSTS_H
