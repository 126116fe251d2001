/*
 * Implements the store's application object for the plug-in host. createApplication2 allocates it.
 * init takes the launcher's stage window, starts the DRM service and the network message queue,
 * and registers the store's extension classes on that window. onTerminate ends the movie by
 * dispatching key events to the same window. The destructor stops the queue and the DRM service.
 * init and onTerminate share only the stage window, and without it neither does anything beyond
 * logging.
 */
#include "ReeliumApp.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <thread>

#include "Ipriv_drm.h"
#include "StoreClasses.h"
#include "network_msg_queue.h"

extern "C" {
// Exported with default visibility so that the code sharing the process can find and set it by
// symbol; it is read only in onTerminate.
__attribute__((visibility("default"))) unsigned char sp_flag = 0;
}

namespace reeliumApp {

namespace {

constexpr uint32_t kPreTerminateKey = 0x1000009;
constexpr int kPreTerminatePauseMs = 800;

// Console lines go out at once, so that they keep their order with the platform's own output.
__attribute__((format(printf, 1, 2))) void Console(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

void Enter(const char* operation, int line)
{
    Console("[RK_FLASH]Enter %s ,line = %d \n", operation, line);
}

}  // namespace

ReeliumApp::ReeliumApp()
{
    Enter("ReeliumApp", 71);
}

ReeliumApp::~ReeliumApp()
{
    Enter("~ReeliumApp", 78);
    Console("[RK_FLASH] Uninit network ipc ");
    uninit_network_msg_queue();
    int ret = Ipriv_drm_Terminate();
    if (ret != 0)
        Console("\n[RK_FLASH] Ipriv_drm_Terminate fail.ret = %d \n", ret);
}

void ReeliumApp::init(scLauncher::ILauncher* launcher)
{
    Enter("init", 94);
    // A null launcher or window leaves m_pStageWindow null, so init returns before starting
    // anything and onTerminate dispatches nothing.
    m_pStageWindow = launcher != nullptr ? launcher->GetStageWindow() : nullptr;
    if (m_pStageWindow == nullptr)
        return;
    Enter("init", 99);

    // A failed DRM start is only logged, and the queue and class registration still go ahead.
    int ret = Ipriv_drm_Init();
    if (ret != 0)
        Console("\n[RK_FLASH] Ipriv_drm_Init fail.ret = %d \n", ret);

    Console("[RK_FLASH] Init network ipc ");
    // If the queue fails to start, no classes are registered, so the movie finds none of the
    // store's classes.
    if (init_network_msg_queue() != 0) {
        Console("[RK_FLASH] init_network_msg_queue Error ");
        return;
    }

    const ae::stagecraft::ASExtensionClassInfo* const* classes = store::StoreClassInfos();
    // StoreClassInfos returns an array of exactly kStoreClassCount records, so this bound must
    // match it.
    for (int i = 0; i < store::kStoreClassCount; ++i)
        m_pStageWindow->RegisterExtensionClass(*classes[i]);
}

void ReeliumApp::onTerminate()
{
    Enter("onTerminate", 133);
    if (m_pStageWindow == nullptr)
        return;
    Console("\n[RK_FLASH] Now send  AEKEY_TERMINATEANIMATION ");
    // With sp_flag set, the extra key press and release and the 800 ms pause all happen before the
    // terminate key is dispatched.
    if (sp_flag != 0) {
        m_pStageWindow->DispatchKeyDown(kPreTerminateKey, false);
        m_pStageWindow->DispatchKeyUp(kPreTerminateKey);
        Console("In Sleep FUNCTION, delay time is :%d ms\n", kPreTerminatePauseMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPreTerminatePauseMs));
    }
    m_pStageWindow->DispatchKeyDown(AEKEY_TERMINATEANIMATION, false);
    m_pStageWindow->DispatchKeyUp(AEKEY_TERMINATEANIMATION);
}

void ReeliumApp::onEvent(ADDON_HOST_EVENT_T)
{
    Enter("onEvent", 154);
}

int ReeliumApp::filterKeyEvent(unsigned int, bool)
{
    Enter("filterKeyEvent", 159);
    return 1;
}

}  // namespace reeliumApp

extern "C" __attribute__((visibility("default"))) scLauncher::IApplication2* createApplication2()
{
    reeliumApp::Enter("createApplication2", 169);
    // The caller owns the returned object.
    return new reeliumApp::ReeliumApp;
}
