/*
 * Implements the application object that the plug-in host creates through createApplication2. init
 * registers the DIAMOEDK extension class with the launcher's stage window and prints whether that
 * worked. onTerminate stops a game in progress and closes the shared playback controller. The
 * other hooks only log their entry.
 */
#include "DIAMOApp.h"

#include <cstdio>

#include "DIAMOEDK.h"
#include "DIAMOPb_Ctrl.h"

namespace diamoApp {

namespace {

// Console lines go out at once, so that they keep their order with the platform's own output.
void Enter(const char* operation, int line)
{
    std::printf("[DIAMO_FLASH]Enter %s ,line = %d \n", operation, line);
    std::fflush(stdout);
}

}  // namespace

DIAMOApp::DIAMOApp()
{
    Enter(__func__, __LINE__);
}

DIAMOApp::~DIAMOApp()
{
    Enter(__func__, __LINE__);
}

void DIAMOApp::init(scLauncher::ILauncher* launcher)
{
    Enter(__func__, __LINE__);
    // A null launcher, or one without a stage window, ends init quietly and registers nothing.
    ae::stagecraft::StageWindow* window = launcher != nullptr ? launcher->GetStageWindow() : nullptr;
    if (window == nullptr)
        return;
    bool registered = window->RegisterExtensionClass(diamo::edk::DIAMOEDK::ClassInfo());
    std::printf(registered ? "[DIAMO_FLASH] result true\n" : "[DIAMO_FLASH] result false\n");
    std::fflush(stdout);
}

void DIAMOApp::onTerminate()
{
    Enter(__func__, __LINE__);
    // diamo_pb_ctrl is the global controller that the extension's handlers create; without one
    // there is nothing to stop or close.
    if (diamo_pb_ctrl == nullptr)
        return;
    std::printf("[DIAMO_FLASH] bStatus_in_game = %d \n", bStatus_in_game ? 1 : 0);
    std::fflush(stdout);
    // The stop happens only while bStatus_in_game is set, but the controller is closed in either
    // case.
    if (bStatus_in_game)
        diamo_pb_ctrl->DIAMO_PbCtrl_Stop();
    DIAMO_CloseController();
}

void DIAMOApp::onEvent(ADDON_HOST_EVENT_T)
{
    Enter(__func__, __LINE__);
}

int DIAMOApp::filterKeyEvent(unsigned int, bool)
{
    Enter(__func__, __LINE__);
    return 1;
}

}  // namespace diamoApp

// C linkage and default visibility let the host find this function by its plain, unmangled name.
extern "C" __attribute__((visibility("default"))) scLauncher::IApplication2* createApplication2()
{
    diamoApp::Enter(__func__, __LINE__);
    return new diamoApp::DIAMOApp;
}
