/*
 * Builds and wires the SOAP services behind a handle. The constructor creates the service set, and
 * SetupTLS prepares the catalogue, streaming and download contexts. SetupServices points the three
 * services at m_Params, and SetupRouter hands the streaming and download services to the router
 * with the current access type. SetAuthToken keeps the record and the cache account in step, and
 * the destructor closes the cache before deleting it.
 */
#include "handle/RKHandleImpl.h"

#include "soap/RKSSL.h"
#include "soap/RKServices.h"

RK_WS_HandleImpl::RK_WS_HandleImpl() : m_Services(new RKServiceSet) {}

RK_WS_HandleImpl::~RK_WS_HandleImpl()
{
    if (m_Cache) {
        m_Cache->Close();
        delete m_Cache;
    }
}

soap& RK_WS_HandleImpl::CatalogueContext()
{
    return m_Services->m_RealTimeBrowse;
}

soap& RK_WS_HandleImpl::StreamingContext()
{
    return m_Services->m_StreamAPI;
}

bool RK_WS_HandleImpl::SetupTLS()
{
    soap* const contexts[] = {&m_Services->m_RealTimeBrowse, &m_Services->m_StreamAPI, &m_Services->m_DownloadAPI};
    for (soap* ctx : contexts)
        if (Setup_SSL_Client_CACerts(ctx) != SOAP_OK)
            return false;
    return true;
}

void RK_WS_HandleImpl::SetupServices()
{
    RKServiceSet& s = *m_Services;
    s.m_RealTimeBrowse.SetParams(&m_Params);
    s.m_StreamAPI.SetParams(&m_Params);
    s.m_DownloadAPI.SetParams(&m_Params);
}

void RK_WS_HandleImpl::SetupRouter()
{
    RKServiceSet& s = *m_Services;
    s.m_StreamDownloadAPI.Init(&s.m_StreamAPI, &s.m_DownloadAPI, m_Params.AccessType);
}

void RK_WS_HandleImpl::SetAuthToken(const RKString& token)
{
    m_Params.AuthToken = token;
    if (m_Cache != nullptr)
        m_Cache->SetAccount(token);
}
