// Texts a handle's set-up derives from its parameters.
#ifndef RKWS_HANDLE_SETUP_H
#define RKWS_HANDLE_SETUP_H

#include "handle/RKSetupParams2.h"
#include "base/RKString.h"

namespace HandleSetup {

// "RKSDK: " firmware "|" revision when either is given, then " RKMODEL:" model when a model is
// given; empty when none of them is.
RKString UserAgent(const RKString& firmwareVersion, const RKString& applicationRevision, const RKString& modelNumber);

// Name of the cache database of a handle: digests of the base URL, the device identifier, the
// application key and the user name, with the device type, the cache data bits and limit, joined
// by "_" and ended by "_1.rk". Nothing of the password enters it.
RKString DatabaseFileName(const RK_WS_SetupParams2& params);

}  // namespace HandleSetup

#endif  // RKWS_HANDLE_SETUP_H
