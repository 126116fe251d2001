/*
 * Builds the two texts a handle's set-up derives from its parameters: the User-Agent, and the
 * cache database file name. The file name is made from 32-bit digests of the identifying strings,
 * so a change to any of them selects another database file.
 */
#include "handle/HandleSetup.h"

#include <cstdio>

#include "base/RKUtilities.h"

namespace {

uint32_t Digest(const RKString& text)
{
    return RKUtilities::Hash(0, text.c_str(), text.length());
}

}  // namespace

namespace HandleSetup {

RKString UserAgent(const RKString& firmwareVersion, const RKString& applicationRevision, const RKString& modelNumber)
{
    RKString agent;
    // A model given alone still yields " RKMODEL:model", with its leading blank.
    if (!applicationRevision.empty() || !firmwareVersion.empty())
        agent = RKString("RKSDK: ") + firmwareVersion + "|" + applicationRevision;
    if (!modelNumber.empty())
        agent += RKString(" RKMODEL:") + modelNumber;
    return agent;
}

RKString DatabaseFileName(const RK_WS_SetupParams2& params)
{
    // The name holds at most seven numbers of about 11 characters each, six "_" and "_1.rk", under
    // 90 characters, so 100 bytes do not truncate it.
    char name[100];
    std::snprintf(name, sizeof name, "%u_%u_%d_%u_%u_%u_%u_1.rk", Digest(params.ServiceBaseURL),
        Digest(params.DestinationUniqueID), params.DestinationTypeID, Digest(params.APIKey), Digest(params.UserName),
        params.CacheParam.CacheData, params.CacheParam.CacheLimit);
    return RKString(name);
}

}  // namespace HandleSetup
