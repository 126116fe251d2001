// The three service objects of a handle, one per web service, and the router of the account
// operations that both account services offer.
//
// Each service object is a SOAP context with its generated proxy. It adds what the proxies lack:
// the endpoint built from the handle's base URL, the HTTP proxy, the time-outs and User-Agent, and
// before every request the SOAP header (WS-Addressing entries, a WS-Security user-name token and the
// service's device settings record). Every operation logs "Entering" and "Exiting" lines with the
// proxy's qualified method name into the context's log area ("soap_proxy").
//
// Calling order for one request: Setup(operation), fill the request (its texts and arrays on the
// service's context), call the operation (directly or through the router) with a response object,
// read the response, free the context's data (soap_destroy, soap_end).
#ifndef RK_SERVICES_H
#define RK_SERVICES_H

#include "RK_WS.h"
#include "soap/RKServiceOperations.h"
#include "handle/RKSetupParams2.h"
#include "base/RKString.h"
#include "soap/Serializer.h"
#include "soapDownloadAPISoap12Proxy.h"
#include "soapRealTimeBrowseSoap12Proxy.h"
#include "soapStreamAPISoap12Proxy.h"

#define RKWS_DECLARE_TRACED_OPERATION(op)                                                                              \
    using Proxy::op;                                                                                                   \
    int op(_RK1__##op* request, _RK1__##op##Response* response) override;

// Which device settings record a service puts into the header.
enum class RKDeviceSettingsEntry { Stream, Catalogue, Download };

// What the three service objects share.
template <class ProxyType> class RKService : public ProxyType {
public:
    using Proxy = ProxyType;
    RKService(const RKService&) = delete;
    RKService& operator=(const RKService&) = delete;

    // Once per object, with the handle's record, which must outlive the object.
    void SetParams(const RK_WS_SetupParams2* params);
    // Before every request, with the operation's name (for example "getTitlesByNavigation").
    void Setup(const RKString& operation);

protected:
    RKService(const char* endpointSuffix, RKDeviceSettingsEntry entry);
    ~RKService() override;

private:
    const char* const m_EndpointSuffix;
    const RKDeviceSettingsEntry m_Entry;
    const RK_WS_SetupParams2* m_Params;
    RKString m_Endpoint;
};

// Catalogue service.
class RealTimeBrowse : public RKService<RealTimeBrowseSoap12Proxy> {
public:
    RealTimeBrowse();
    ~RealTimeBrowse() override;
    RKWS_CATALOGUE_OPERATIONS(RKWS_DECLARE_TRACED_OPERATION)
};

// Streaming account service.
class StreamAPI : public RKService<StreamAPISoap12Proxy> {
public:
    StreamAPI();
    ~StreamAPI() override;
    RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_DECLARE_TRACED_OPERATION)
    RKWS_STREAMING_ONLY_OPERATIONS(RKWS_DECLARE_TRACED_OPERATION)
};

// Download account service.
class DownloadAPI : public RKService<DownloadAPISoap12Proxy> {
public:
    DownloadAPI();
    ~DownloadAPI() override;
    RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_DECLARE_TRACED_OPERATION)
    RKWS_DOWNLOAD_ONLY_OPERATIONS(RKWS_DECLARE_TRACED_OPERATION)
};

#undef RKWS_DECLARE_TRACED_OPERATION

// Routes the shared account operations by access type: 1 (download) to the download service, any
// other to the streaming service. Owns nothing.
class StreamDownloadAPI {
public:
    StreamDownloadAPI();
    ~StreamDownloadAPI();

    // Both services must be given; the access type is kept for the router's life.
    void Init(StreamAPI* stapi, DownloadAPI* dlapi, RK_WS_AccessType accessType);
    void Setup(const RKString& operation);
    void SetParams(const RK_WS_SetupParams2* params);
    // The SOAP context of the chosen service.
    operator soap&();

#define RKWS_DECLARE_ROUTED_OPERATION(op) int op(_RK1__##op* request, _RK1__##op##Response* response);
    RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_DECLARE_ROUTED_OPERATION)
#undef RKWS_DECLARE_ROUTED_OPERATION

private:
    bool ToDownload() const
    {
        return IsDownloadAccess(m_AccessType);
    }

    StreamAPI* m_StreamAPI;
    DownloadAPI* m_DownloadAPI;
    RK_WS_AccessType m_AccessType;
};

// The services of one handle (RK_WS_HandleImpl::Services()).
struct RKServiceSet {
    RealTimeBrowse m_RealTimeBrowse;        // catalogue service
    StreamAPI m_StreamAPI;                  // streaming account service
    DownloadAPI m_DownloadAPI;              // download account service
    StreamDownloadAPI m_StreamDownloadAPI;  // router of the shared account operations
    Serializer m_CacheText{true, false};    // the cached answers' XML (compressed), read and written
};

#endif  // RK_SERVICES_H
