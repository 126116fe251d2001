// The instance behind an RK_WS_Handle: the handle's set-up record, its response cache and its SOAP
// services. The services (the toolkit's contexts and the generated proxies) sit behind an opaque
// pointer: only the sources that send SOAP include soap/RKServices.h. RK_WS_release deletes the
// instance: its destructor closes and destroys the handle's response cache before the members go.
#ifndef RK_HANDLE_IMPL_H
#define RK_HANDLE_IMPL_H

#include <memory>

#include "RK_WS.h"
#include "cache/CacheInterface.h"
#include "handle/RKSetupParams2.h"

struct soap;
struct RKServiceSet;

struct RK_WS_HandleImpl {
    RK_WS_HandleImpl();
    ~RK_WS_HandleImpl();
    RK_WS_HandleImpl(const RK_WS_HandleImpl&) = delete;
    RK_WS_HandleImpl& operator=(const RK_WS_HandleImpl&) = delete;

    // The three services, their router and their contexts.
    RKServiceSet& Services() { return *m_Services; }
    // The catalogue service's context (it also carries box art, the bandwidth test and the local
    // address) and the streaming service's context (the environment query).
    soap& CatalogueContext();
    soap& StreamingContext();

    // TLS set-up of the three contexts; false when one fails.
    bool SetupTLS();
    // Points the three services at m_Params (once).
    void SetupServices();
    // Routes the shared account operations by the access type m_Params holds now (once).
    void SetupRouter();
    // The handle signs its next requests with token, and its cache answers with that account's
    // user data.
    void SetAuthToken(const RKString& token);

    RK_WS_SetupParams2 m_Params;        // the three services read it at every request
    CacheInterface* m_Cache = nullptr;  // null when the handle keeps no cache

private:
    std::unique_ptr<RKServiceSet> m_Services;
};

#endif  // RK_HANDLE_IMPL_H
