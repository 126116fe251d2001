// What the launcher's parts share: the program's variant (app-store or generic launcher), the
// runtime loader and the runtime as the add-on manager's callbacks see it, the callbacks and the
// process-wide state, part of which the program exports to the libraries in its process.
#ifndef LAUNCHER_H
#define LAUNCHER_H

#include <atomic>
#include <cstddef>

#include "HOA_Api.h"
#include "Stagecraft.h"

class Notifier;

// The two programs; also the index of per-launcher entries in the callbacks' tables.
enum LauncherKind { kAppstoreLauncher = 0, kGenericLauncher = 1 };
// Which launchers a table row applies to.
enum LauncherMask : unsigned {
    kAppstoreOnly = 1u << kAppstoreLauncher,
    kGenericOnly = 1u << kGenericLauncher,
    kBoth = 3
};

// What differs between appstore_launcher and generic_launcher. Each program links one
// definition of kLauncher (variant_appstore.cpp or variant_generic.cpp). The callbacks keep their
// per-launcher texts and actions in their own tables, indexed by kind.
struct LauncherVariant {
    struct Version {
        int version;
        int of;
    };
    LauncherKind kind;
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

inline bool AppliesHere(unsigned launchers)
{
    return (launchers & (1u << kLauncher.kind)) != 0;
}

// Loading of the runtime's kernel library, reference counted. Null when there is no runtime.
ae::stagecraft::IStagecraft* InitializeStagecraftLibrary(int argc, char** argv);
void UninitializeStagecraftLibrary();

// The program's own command line, kept for the callbacks while there is no runtime (set by main
// before it registers with the add-on manager).
void SetProgramCommandLine(int argc, char** argv);

// The runtime as a callback on one of the add-on host's threads sees it. While a use is held the
// runtime stays loaded: the main thread closes the runtime to the callbacks and waits for every
// use to end before it unloads it, and a use that begins after that sees no runtime. The command
// line is the kernel's, or the program's own without a kernel.
class RuntimeUse {
public:
    RuntimeUse();  // asks the kernel for "IStagecraft"
    ~RuntimeUse();
    RuntimeUse(const RuntimeUse&) = delete;
    RuntimeUse& operator=(const RuntimeUse&) = delete;

    IAEKernel* Kernel() const { return m_kernel; }
    ae::stagecraft::IStagecraft* Stagecraft() const { return m_stagecraft; }
    int Argc() const { return m_argc; }
    // True when the command line has an option at index (1 = first option) equal to text.
    bool OptionIs(int index, const char* text) const;
    // True when the command line has an option at index that begins with prefix.
    bool OptionBegins(int index, const char* prefix) const;

private:
    const char* Option(int index) const;  // null when the command line has no option there

    IAEKernel* m_kernel;
    ae::stagecraft::IStagecraft* m_stagecraft;
    int m_argc;
    char** m_argv;
};

// The kernel's "DirectFBPlane" through its graphics driver; null without either.
ae::stagecraft::Plane* DirectFBPlane(IAEKernel* kernel);

// Main thread, before the runtime is unloaded: new uses see no runtime; returns when the uses
// that callbacks still hold have ended.
void CloseRuntimeToCallbacks();

// Add-on manager callbacks (exported).
int MsgHandlerCallback(MSG_TYPE msg, unsigned int submessage, unsigned char* data, unsigned short size);
int KeyEventCallback(unsigned int key, ADDON_KEY_COND_T condition);
int MouseEventCallback(int x, int y, unsigned int keyCode, ADDON_KEY_COND_T condition);
// The key mapping behind KeyEventCallback.
int AddonFlashProcessKeyEvent(unsigned int key, ADDON_KEY_COND_T condition);

// What the callbacks do alike (callbacks.cpp). Every dispatch is skipped without a runtime.
void Dispatch(ae::stagecraft::IStagecraft* stagecraft, const char* eventClass, const char* value);
void ReleasePointer(ae::stagecraft::IStagecraft* stagecraft);  // left button up at (0, 0)
// The movie's exit code as the launcher knows it. The runtime leaves it in its m_ExitCode, which
// no lock guards: only the main thread reads that, once, when the run has returned, and publishes
// it here for the callbacks. Until then it is 0, the member's value before a run.
void PublishExitCode(int exitCode);
int PublishedExitCode();
// Logs "<prefix>pIStagecraft->m_ExitCode = %d \n" with the published exit code through the
// kernel's debug output (nothing without a runtime).
void LogExitCode(const RuntimeUse& runtime, const char* prefix);
// HOA_APP_DeregisterFromMgr and HOA_TV_ResetAVBlock, logging a failure.
void DeregisterFromManager(int32_t exitCode);
void ResetAVBlock();

// The end of the process comes once, whichever threads ask for it: a callback that ends the
// process, or the main thread once its run is over. BeginEnding is true for the one caller that
// then ends the process (with the one deregistration); every later caller is told false and
// leaves the end to it. From then on Ending is true and a callback that comes does nothing.
bool BeginEnding();
bool Ending();
// The main thread when a callback has begun the end: waits until that callback ends the process.
[[noreturn]] void AwaitTheEnd();
// The ends of the process from a callback, after BeginEnding: at once (console flushed, no exit
// handlers), or a normal exit (exit handlers run). Neither tears the windows down.
[[noreturn]] void EndProcessAtOnce();
[[noreturn]] void ExitProcess();

// Exported process-wide state.
extern Notifier* g_pNotifier;
extern int gPlaneWidth;
extern int gPlaneHeight;
// The last key received. Other libraries in the process read it as an unsigned int.
extern std::atomic<unsigned int> g_StoreLastKey;
static_assert(sizeof(std::atomic<unsigned int>) == sizeof(unsigned int), "exported as an unsigned int");
static_assert(std::atomic<unsigned int>::is_always_lock_free, "read by other libraries as a plain unsigned int");

// ActionScript event-class names (exported).
extern char* g_pTovanEvent;
extern char* g_pTovanAPPEvent;
extern char* g_pTovanTVAppsEvent;
extern char* g_pTovanAppInstallEvent;
extern char* g_pTovanTESKServerEvent;
extern char* g_pTovanMureloEvent;

// Launcher flags, shared by the add-on manager's callback threads.
extern std::atomic<bool> g_pointerActive;  // set by pointer input, cleared by most keys
extern std::atomic<bool> g_popupShown;     // a popup is on screen (host events 13, 14)
extern std::atomic<bool> g_focused;        // the application has the focus

#endif  // LAUNCHER_H
