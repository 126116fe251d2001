// What the launcher's parts share: the program's variant (app-store or generic launcher), the
// runtime loader, the add-on manager callbacks and the process-wide state, part of which the
// program exports to the libraries in its process.
#ifndef LAUNCHER_H
#define LAUNCHER_H

#include <atomic>
#include <cstddef>

#include "HOA_Api.h"
#include "Stagecraft.h"

class Notifier;

// What differs between appstore_launcher and generic_launcher. Each program links one
// definition of kLauncher (variant_appstore.cpp or variant_generic.cpp).
struct LauncherVariant {
    struct Version {
        int version;
        int of;
    };
    const Version* versions;  // the lines of the version query
    std::size_t versionCount;
    const char* dimsTag;         // tag of the stage-size line
    const char* exitCodePrefix;  // text before "pIStagecraft->m_ExitCode = %d" at the end of a run
    bool mediaOnBackground;      // "--bg" first of two or more options initialises the media service
    bool stopsMediaAtEnd;        // stops playing media before deregistering
    const ae::stagecraft::ASExtensionClassInfo* extensionClasses;  // registered with every window
    std::size_t extensionClassCount;
};
extern const LauncherVariant kLauncher;

// Loading of the runtime's kernel library, reference counted. Null when there is no runtime.
ae::stagecraft::IStagecraft* InitializeStagecraftLibrary(int argc, char** argv);
void UninitializeStagecraftLibrary();

// Add-on manager callbacks (exported).
int MsgHandlerCallback(MSG_TYPE msg, unsigned int submessage, unsigned char* data, unsigned short size);
int KeyEventCallback(unsigned int key, ADDON_KEY_COND_T condition);
int MouseEventCallback(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition);
// The key mapping behind KeyEventCallback.
int AddonFlashProcessKeyEvent(unsigned int key, ADDON_KEY_COND_T condition);

// Exported process-wide state.
extern Notifier* g_pNotifier;
extern int gPlaneWidth;
extern int gPlaneHeight;
extern std::atomic<unsigned int> g_StoreLastKey;  // the last key received
static_assert(sizeof(std::atomic<unsigned int>) == sizeof(unsigned int), "exported as an unsigned int");

// ActionScript event-class names (exported).
extern char* g_pTovanEvent;
extern char* g_pTovanAPPEvent;
extern char* g_pTovanTVAppsEvent;
extern char* g_pTovanAppInstallEvent;
extern char* g_pTovanTESKServerEvent;
extern char* g_pTovanMureloEvent;

// Launcher flags, written from the add-on manager's callback threads.
extern std::atomic<bool> g_pointerActive;
extern std::atomic<bool> g_popupShown;
extern std::atomic<bool> g_focused;

#endif  // LAUNCHER_H
