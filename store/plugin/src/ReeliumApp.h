// The store's application object: started by the plug-in host through createApplication2.
#ifndef REELIUM_APP_H
#define REELIUM_APP_H

#include "scLauncher.h"

// Set by whoever shares the process: non-zero makes onTerminate send the key 0x1000009 and pause
// before the terminate key.
extern "C" unsigned char sp_flag;

namespace reeliumApp {

class ReeliumApp : public scLauncher::IApplication2 {
public:
    ReeliumApp();
    ~ReeliumApp() override;  // stops the network message queue and the DRM service

    // Starts the DRM service and the network message queue and registers the store's classes.
    void init(scLauncher::ILauncher* launcher) override;
    // Ends the movie by key events.
    void onTerminate() override;
    void onEvent(ADDON_HOST_EVENT_T event) override;
    // Every key goes on to the movie: answers 1.
    int filterKeyEvent(unsigned int key, bool pressed) override;

private:
    ae::stagecraft::StageWindow* m_pStageWindow = nullptr;
};

}  // namespace reeliumApp

extern "C" scLauncher::IApplication2* createApplication2();

#endif  // REELIUM_APP_H
