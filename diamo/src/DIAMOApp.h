// The live-game application object: started by the plug-in host through createApplication2.
#ifndef DIAMO_APP_H
#define DIAMO_APP_H

#include "scLauncher.h"

namespace diamoApp {

class DIAMOApp : public scLauncher::IApplication2 {
public:
    DIAMOApp();
    ~DIAMOApp() override;

    // Registers "com.diamo.DIAMOEDK" with the host's stage window.
    void init(scLauncher::ILauncher* launcher) override;
    // Stops, closes and deletes the playback controller, if there is one.
    void onTerminate() override;
    void onEvent(ADDON_HOST_EVENT_T event) override;
    // Every key goes on to the movie.
    int filterKeyEvent(unsigned int key, bool pressed) override;
};

}  // namespace diamoApp

extern "C" scLauncher::IApplication2* createApplication2();

#endif  // DIAMO_APP_H
