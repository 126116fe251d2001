// The instance behind an RK_WS_Handle. RK_WS_release deletes it: its destructor closes and
// destroys the handle's response cache before the members go.
#ifndef RK_HANDLE_IMPL_H
#define RK_HANDLE_IMPL_H

#include "RK_WS.h"
#include "rk/CacheInterface.h"
#include "rk/RKServices.h"
#include "rk/RKSetupParams2.h"

struct RK_WS_HandleImpl {
    RK_WS_HandleImpl() = default;
    RK_WS_HandleImpl(const RK_WS_HandleImpl&) = delete;
    RK_WS_HandleImpl& operator=(const RK_WS_HandleImpl&) = delete;
    ~RK_WS_HandleImpl()
    {
        if (m_Cache) {
            m_Cache->Close();
            delete m_Cache;
        }
    }

    RealTimeBrowse m_RealTimeBrowse;        // catalogue service
    StreamAPI m_StreamAPI;                  // streaming account service
    DownloadAPI m_DownloadAPI;              // download account service
    StreamDownloadAPI m_StreamDownloadAPI;  // router of the shared account operations
    RK_WS_SetupParams2 m_Params;            // the three services read it at every request
    CacheInterface* m_Cache = nullptr;      // null when the handle keeps no cache
};

#endif  // RK_HANDLE_IMPL_H
