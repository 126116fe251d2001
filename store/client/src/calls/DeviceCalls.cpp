// Calls answered on the device, without a SOAP operation: the local IP address, the device's
// unique identifier and the handle's User-Agent text.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <vector>

#include "records/RKRecords.h"
#include "http/PlainHttp.h"
#include "handle/RKHandleImpl.h"
#include "http/RKUrl.h"
#include "RK_Log.h"
#include "soap/RKSoapLog.h"
#include "base/RKUtilities.h"
#include "stdsoap2.h"
#include "base/UniqueIdentifier.h"
#include "base/RKGuard.h"

namespace {

// The one IPv4 address the resolver knows for the empty host name, if it knows exactly one.
bool ResolverAddress(char (&text)[INET_ADDRSTRLEN])
{
    struct hostent entry;
    struct hostent* found = nullptr;
    std::vector<char> work(1024);
    int lookupError = 0;
    int rc;
    while ((rc = gethostbyname_r("", &entry, work.data(), work.size(), &found, &lookupError)) == ERANGE &&
        work.size() < 65536)
        work.resize(work.size() * 2);
    if (rc != 0 || found == nullptr || found->h_addrtype != AF_INET || found->h_addr_list[0] == nullptr ||
        found->h_addr_list[1] != nullptr)
        return false;
    return inet_ntop(AF_INET, found->h_addr_list[0], text, sizeof text) != nullptr && text[0] != '\0';
}

// The local IPv4 address of a connected socket (an IPv4-mapped IPv6 address counts).
bool LocalAddress(SOAP_SOCKET socket, char (&text)[INET_ADDRSTRLEN])
{
    struct sockaddr_storage local;
    socklen_t size = sizeof local;
    if (getsockname(socket, reinterpret_cast<struct sockaddr*>(&local), &size) != 0)
        return false;
    const void* address = nullptr;
    if (local.ss_family == AF_INET) {
        address = &reinterpret_cast<const struct sockaddr_in&>(local).sin_addr;
    } else if (local.ss_family == AF_INET6) {
        const struct in6_addr& v6 = reinterpret_cast<const struct sockaddr_in6&>(local).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&v6))
            address = &v6.s6_addr[12];
    }
    return address != nullptr && inet_ntop(AF_INET, address, text, sizeof text) != nullptr && text[0] != '\0';
}

// Tags the record first; false when there is no record to fill or the handle has no instance.
bool Started(RK_WS_Handle* handle, RK_WS_String* result)
{
    if (result == nullptr)
        return false;
    TagRecord(*result);
    return handle != nullptr && handle->instance != nullptr;
}

}  // namespace

RK_WS_Status RK_WS_getLocalIPAddr(RK_WS_Handle* handle, RK_WS_String* result)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!Started(handle, result))
            return RK_WS_ERR_INVALID_PARAMETER;

        char address[INET_ADDRSTRLEN] = {0};
        if (ResolverAddress(address)) {
            RKUtilities::SetText(*result, address);
            return RK_WS_OK;
        }

        // Otherwise the address this device uses towards the catalogue service.
        RK_WS_HandleImpl& impl = *handle->instance;
        const RKString url = impl.m_Params.ServiceBaseURL + "RealTimeBrowse.asmx";
        RKString hostPort, path, host;
        int port = 0;
        if (!RKUrl::Split(url.c_str(), hostPort, path) ||
            !RKUrl::SplitHostPort(hostPort.c_str(), host, port, RKUrl::DefaultPort(url.c_str())))
            return RK_WS_ERR_GENERIC;

        soap& ctx = impl.CatalogueContext();
        PlainHttpExchange connection(&ctx);
        if (connection.Connect(url.c_str(), host.c_str(), port) != RK_WS_OK)
            return RK_WS_ERR_CONNECT;
        const RK_WS_Status status = LocalAddress(ctx.socket, address) ? RK_WS_OK : RK_WS_ERR_IO;
        if (status == RK_WS_OK)
            RKUtilities::SetText(*result, address);
        connection.Close();
        return status;
    });
}

RK_WS_Status RK_WS_getDestinationUniqueID(RK_WS_String* result)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (result == nullptr)
            return RK_WS_ERR_INVALID_PARAMETER;
        TagRecord(*result);
        RKUtilities::SetText(*result, RKUtilities::GetUniqueIdentifier().c_str());
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_getUserAgent(RK_WS_Handle* handle, RK_WS_String* result)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!Started(handle, result))
            return RK_WS_ERR_INVALID_PARAMETER;
        RKUtilities::SetText(*result, handle->instance->m_Params.UserAgent.c_str());
        RKLogOutputwithConfig(RKLogOutputConfig{GetSoapProxyLogArea(), RK_LOG_LEVEL_TRACE}, "%s,User Agent:%s\n",
            "RK_WS_getUserAgent", result->text);
        return RK_WS_OK;
    });
}
