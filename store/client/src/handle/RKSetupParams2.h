// The set-up record a service handle keeps. The handle's three service objects hold a pointer to it
// and read it at every request, so a field changed after set-up (AuthToken, AccessType,
// BandwidthCheckURL, AuthTokenValid) takes effect on the next request.
#ifndef RK_SETUP_PARAMS2_H
#define RK_SETUP_PARAMS2_H

#include "RK_WS.h"
#include "base/RKTimeouts.h"
#include "cache/CacheInterface.h"
#include "base/RKString.h"

struct RK_WS_SetupParams2 {
    RKString APIKey;
    RKString AuthToken;  // replaced by authorizeDevice, cleared by deactivateDevice
    RKString DestinationUniqueID;
    int DestinationTypeID = 0;
    RKString UserName;        // user name of the WS-Security user-name token
    RKString Password;        // its password; only its digest goes on the wire
    RKString ServiceBaseURL;  // base URL in use, ending in "/"
    RK_WS_EnvID EnvID = 0;
    RKString BandwidthCheckURL;
    RK_WS_CacheParam2 CacheParam;
    RKString ProxyHost;  // HTTP proxy; none when empty
    int ProxyPort = 0;
    RKString ProxyUserName;
    RKString ProxyPassword;
    int SendTimeout = RKTimeouts::kSendSeconds;  // send and connect time-out
    int RecvTimeout = RKTimeouts::kRecvSeconds;  // receive time-out
    bool AuthTokenValid = false;
    RK_WS_AccessType AccessType = 0;
    RKString ApplicationRevision;
    RKString firmwareVersion;
    RKString UserAgent;  // User-Agent of every request; the toolkit's own when empty
    RKString modelNumber;
};

// Access type 1 (download) sends the account operations to the download service; any other
// access type to the streaming service.
inline bool IsDownloadAccess(RK_WS_AccessType accessType)
{
    return accessType == RK_WS_ACCESS_DOWNLOAD;
}

#endif  // RK_SETUP_PARAMS2_H
