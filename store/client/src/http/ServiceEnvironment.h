// The service environment of the device and its base URL (the environment query), and the
// server-time request: plain HTTP requests to the service's web host.
#ifndef RKWS_SERVICE_ENVIRONMENT_H
#define RKWS_SERVICE_ENVIRONMENT_H

#include <ctime>

#include "RK_WS.h"

struct soap;

namespace RKUtilities {

// Base URL (static text, ending in "/") for the content type and environment number; for a number
// other than 0 to 2 the service is asked which environment the device belongs to (ctx and
// destinationUniqueID must then be given). The empty text when it could not be reached; envID is
// set in every other case.
const char* QueryServiceBaseURL(RK_WS_SetupParams::ContentType type, struct soap* ctx, const char* destinationUniqueID,
    int destinationTypeID, RK_WS_EnvNum envNum, RK_WS_EnvID& envID);

// The server-time exchange over a connection of ctx (RK_WS_getServerTime makes a context of its
// own for it): utc is set on success.
RK_WS_Status FetchServerTime(struct soap& ctx, time_t& utc);

}  // namespace RKUtilities

#endif
