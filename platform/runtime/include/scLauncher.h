// Plug-in host interfaces: the host loads an application plug-in, calls its exported factory
// createApplication2 and drives the application object it returns.
#ifndef SC_LAUNCHER_H
#define SC_LAUNCHER_H

#include <cstdint>

#include "Stagecraft.h"

// Device events the host forwards to an application.
enum ADDON_HOST_EVENT_T : uint32_t {
    ADDON_HOST_EVENT_NONE = 0,
    ADDON_HOST_EVENT_FOCUS_IN = 1,
    ADDON_HOST_EVENT_FOCUS_OUT = 2,
    ADDON_HOST_EVENT_NETWORK_CHANGED = 3,
    ADDON_HOST_EVENT_STORAGE_CHANGED = 4,
};

namespace scLauncher {

// What the host offers an application. Slots: destructor pair, GetKernel, GetStageWindow.
class ILauncher {
public:
    virtual ~ILauncher() {}
    virtual IAEKernel* GetKernel() = 0;
    virtual ae::stagecraft::StageWindow* GetStageWindow() = 0;  // the application's window, or null
};

// Slots: destructor pair, init, onTerminate, onEvent.
class IApplication {
public:
    virtual ~IApplication() {}
    virtual void init(ILauncher* launcher) = 0;
    virtual void onTerminate() = 0;
    virtual void onEvent(ADDON_HOST_EVENT_T event) = 0;
};

// IApplication's slots, then filterKeyEvent.
class IApplication2 : public IApplication {
public:
    // Non-zero: the application takes the key.
    virtual int filterKeyEvent(unsigned int key, bool pressed) = 0;
};

}  // namespace scLauncher

// Exported by every application plug-in.
extern "C" {
typedef scLauncher::IApplication2* (*createApplication2Fn)();
}

#endif  // SC_LAUNCHER_H
