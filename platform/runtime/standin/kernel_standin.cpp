// Stand-in kernel, IStagecraft object and graphics driver, and the library's C entry points.
//
// Process-level scripting (for programs that load the library by name), read from the
// environment when the library is loaded or a window set is created:
//   STANDIN_CALL_LOG=path         append every call to this file, one line each
//   RTSTANDIN_NO_KERNEL=1      the load entry returns no kernel
//   RTSTANDIN_CREATE_ERROR=n   CreateStageWindows returns AEError n
//   RTSTANDIN_RUN_RESULT=0|1   what RunStageWindows returns (default 1)
//   RTSTANDIN_EXIT_CODE=n      the m_ExitCode the run leaves (default 0), written when its movies
//                           have ended and before it returns
//   RTSTANDIN_RUN_MS=n         the run also ends after n milliseconds (default: only when every
//                           window has ended: terminated, or sent AEKEY_TERMINATEANIMATION)
//   RTSTANDIN_RUN_UNTIL=text   the run also ends once the call log holds a line that begins with
//                           text (e.g. a "note" line of the add-on host stand-in's input)
//   RTSTANDIN_RETURN_AFTER=text   once its movies have ended the run logs
//                           "IStagecraft::RunStageWindows ended", then leaves its exit code, and
//                           returns only once the call log holds a line that begins with text
//                           (waits at most 20 s): a callback can meet the run's end there
//   RTSTANDIN_PLANE_EVENTS=12,12,...   the plane events each run reports to the notifier of every
//                           window, in turn (default one output-plane update, 12)
//   RTSTANDIN_PLANE_AFTER=text the run reports its plane events only once the call log holds a
//                           line that begins with text (waits at most 20 s)
//   RTSTANDIN_STAGE_SIZE=WxH   stage size of the windows made from the command line (1280x720)
//   RTSTANDIN_MOVIE=path       RunStageWindows first plays this scripted movie on the first window
//                           (launcher_movie.cpp); when the movie fails the run returns false
//                           at once
//   RTSTANDIN_SCRIPT_STRUCK=1, RTSTANDIN_EXECUTE_PID=n, RTSTANDIN_DISPLAY_MODE=n: what the IStagecraft
//                           queries of the same names answer
//   RTSTANDIN_KEYBOARD_MODE=n  what GetKeyBoardMode answers until SetKeyBoardMode is called (0)
// "IStagecraft" and "IGraphicsDriver" can be withheld with RTSTANDIN_MISSING=IStagecraft,...
//
// DestroyStageWindows frees the windows: a later call on one of them is a use after free.
//
// Besides the calls, the log shows each window made from the command line ("... window <address>
// <movie>") and the calling thread's scheduling when the kernel is initialised.
#include <sched.h>

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "RuntimeStandin.h"
#include "runtime_internal.h"

using namespace ae::stagecraft;

namespace rtstandin {

namespace {

class PlaneImpl : public Plane {
public:
    uint32_t GetWidth() override
    {
        uint32_t w, h;
        PlaneSize(w, h);
        return w;
    }
    uint32_t GetHeight() override
    {
        uint32_t w, h;
        PlaneSize(w, h);
        return h;
    }
    void Refresh() override { CallLog("Plane::Refresh"); }
};

class GraphicsImpl : public IGraphicsDriver {
public:
    Plane* GetPlane(const char* planeClass) override
    {
        CallLog(std::string("IGraphicsDriver::GetPlane ") + (planeClass ? planeClass : ""));
        return (planeClass && std::strcmp(planeClass, "DirectFBPlane") == 0) ? &plane_ : nullptr;
    }

private:
    PlaneImpl plane_;
};

class StagecraftImpl : public IStagecraft {
public:
    AEError CreateStageWindows(StageWindowSet& set, int argc, char** argv, int maxWindows) override
    {
        CallLog("IStagecraft::CreateStageWindows argc=" + std::to_string(argc) + " max=" + std::to_string(maxWindows));
        int error = EnvInt("RTSTANDIN_CREATE_ERROR", AEError_OK);
        if (error != AEError_OK)
            return static_cast<AEError>(error);
        // One window per movie named on the command line.
        int width = 1280, height = 720;
        std::sscanf(EnvString("RTSTANDIN_STAGE_SIZE").c_str(), "%dx%d", &width, &height);
        for (int i = 1; i < argc && static_cast<int>(set.GetSize()) < maxWindows; ++i) {
            size_t n = std::strlen(argv[i]);
            if (n > 4 && std::strcmp(argv[i] + n - 4, ".swf") == 0) {
                StageWindow* w = NewWindowImpl(width, height);
                set.Append(w);
                char line[64];
                std::snprintf(line, sizeof line, "IStagecraft::CreateStageWindows window %p ", static_cast<void*>(w));
                CallLog(line + std::string(argv[i]));
                std::lock_guard<std::mutex> lock(m_);
                running_.insert(w);
                notifiers_[w] = m_pStageWindowNotifier;
            }
        }
        return set.GetSize() > 0 ? AEError_OK : AEError_Usage;
    }

    bool RunStageWindows(StageWindowSet& set) override
    {
        CallLog("IStagecraft::RunStageWindows windows=" + std::to_string(set.GetSize()));
        for (uint32_t i = 0; i < set.GetSize(); ++i)
            if (StageWindowNotifier* n = NotifierOf(set[i]))
                n->OnStageWindowRunEvent(set[i], StageWindowNotifier::kOnRunStart);
        ReportPlaneEvents(set);
        bool played = PlayMovieFromEnvironment(set.GetSize() > 0 ? set[0] : nullptr);
        if (played)  // a failed movie ends the run at once
            WaitForTheEnd(set);
        const std::string returnAfter = EnvString("RTSTANDIN_RETURN_AFTER");
        if (!returnAfter.empty())
            CallLog("IStagecraft::RunStageWindows ended");
        PublishExitCode(EnvInt("RTSTANDIN_EXIT_CODE", 0));
        // The wait only reads the call log: it orders no other thread's step after the exit code,
        // so a thread that reads the member meanwhile races with the write, as on the device.
        if (!returnAfter.empty())
            WaitForCallLogLine(returnAfter, std::chrono::seconds(20));
        bool ok = played && EnvInt("RTSTANDIN_RUN_RESULT", 1) != 0;
        CallLog(std::string("IStagecraft::RunStageWindows returns ") + (ok ? "true" : "false"));
        return ok;
    }

    void DestroyStageWindows(StageWindowSet& set) override
    {
        CallLog("IStagecraft::DestroyStageWindows windows=" + std::to_string(set.GetSize()));
        {
            std::lock_guard<std::mutex> lock(m_);
            for (uint32_t i = 0; i < set.GetSize(); ++i) {
                running_.erase(set[i]);
                notifiers_.erase(set[i]);
            }
        }
        for (uint32_t i = 0; i < set.GetSize(); ++i)
            FreeWindow(set[i]);
        set.Clear();
    }

    void PrintUsage(const char* programName, int indent, int flags) override
    {
        CallLog(std::string("IStagecraft::PrintUsage ") + (programName ? programName : "") + " " +
            std::to_string(indent) + " " + std::to_string(flags));
        std::printf("usage: %s [options] movie.swf\n", programName ? programName : "stagecraft");
        std::fflush(stdout);
    }

    bool DispatchEvent(const char* eventClass, const char* value) override
    {
        return RecordEvent(nullptr, eventClass, value);
    }
    void DispatchKeyDown(uint32_t key, bool repeat) override
    {
        RecordKey(nullptr, true, key, repeat);
        if (key == AEKEY_TERMINATEANIMATION)
            EndAll();
    }
    void DispatchKeyUp(uint32_t key) override { RecordKey(nullptr, false, key, false); }
    void DispatchMouseButtonDown(MouseButton b, uint16_t x, uint16_t y, bool inside) override
    {
        Mouse("DispatchMouseButtonDown", b, x, y, inside);
    }
    void DispatchMouseButtonUp(MouseButton b, uint16_t x, uint16_t y, bool inside) override
    {
        Mouse("DispatchMouseButtonUp", b, x, y, inside);
    }
    void DispatchMouseMove(uint16_t x, uint16_t y) override
    {
        CallLog("IStagecraft::DispatchMouseMove " + std::to_string(x) + " " + std::to_string(y));
    }
    void DispatchFontChangeEvent() override { CallLog("IStagecraft::DispatchFontChangeEvent"); }
    void DispatchForceScreenUpdate() override { CallLog("IStagecraft::DispatchForceScreenUpdate"); }

    bool GetScriptStruckStatus() override { return EnvInt("RTSTANDIN_SCRIPT_STRUCK", 0) != 0; }
    void SetKeyBoardMode(uint32_t mode) override
    {
        CallLog("IStagecraft::SetKeyBoardMode " + std::to_string(mode));
        keyboardMode_.store(mode);
        keyboardModeSet_.store(true);
    }
    uint32_t GetKeyBoardMode() override
    {
        return keyboardModeSet_.load() ? keyboardMode_.load()
                                       : static_cast<uint32_t>(EnvInt("RTSTANDIN_KEYBOARD_MODE", 0));
    }
    int GetExecutePID() override { return EnvInt("RTSTANDIN_EXECUTE_PID", 0); }
    int GetDisplayMode() override { return EnvInt("RTSTANDIN_DISPLAY_MODE", 0); }

    void Terminated(StageWindow* w)
    {
        std::lock_guard<std::mutex> lock(m_);
        running_.erase(w);
        cv_.notify_all();
    }
    void EndAll()
    {
        std::lock_guard<std::mutex> lock(m_);
        running_.clear();
        cv_.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_);
        running_.clear();
        notifiers_.clear();
        PublishExitCode(0);
        m_pStageWindowNotifier = nullptr;
        keyboardMode_.store(0);
        keyboardModeSet_.store(false);
    }

private:
    // The runtime leaves the movie's exit code in m_ExitCode, a plain member that the interface
    // guards with no lock: the thread that the run returns to may read it then. The stand-in
    // stores it atomically (release), so its own write is no data race; a plain read of the
    // member on another thread while the run ends still races with it and ThreadSanitizer
    // reports that read.
    void PublishExitCode(int code) { __atomic_store_n(&m_ExitCode, code, __ATOMIC_RELEASE); }

    // The plane events of RTSTANDIN_PLANE_EVENTS, each one to every window in turn.
    void ReportPlaneEvents(StageWindowSet& set)
    {
        std::string after = EnvString("RTSTANDIN_PLANE_AFTER");
        if (!after.empty())
            WaitForCallLogLine(after, std::chrono::seconds(20));
        std::string list = EnvString("RTSTANDIN_PLANE_EVENTS");
        std::stringstream events(list.empty() ? "12" : list);
        Rect full{0, 0, 1280, 720};
        for (std::string event; std::getline(events, event, ',');) {
            auto code = static_cast<StageWindowNotifier::Event>(std::atoi(event.c_str()));
            for (uint32_t i = 0; i < set.GetSize(); ++i)
                if (StageWindowNotifier* n = NotifierOf(set[i]))
                    n->OnStageWindowPlaneEvent(set[i], code, nullptr, full);
        }
    }

    // Until every window has ended, RTSTANDIN_RUN_MS has passed or RTSTANDIN_RUN_UNTIL has come.
    void WaitForTheEnd(StageWindowSet& set)
    {
        using std::chrono::milliseconds;
        int runMs = EnvInt("RTSTANDIN_RUN_MS", -1);
        std::string until = EnvString("RTSTANDIN_RUN_UNTIL");
        auto deadline = std::chrono::steady_clock::now() + milliseconds(runMs);
        auto allEnded = [&] {
            for (uint32_t i = 0; i < set.GetSize(); ++i)
                if (running_.count(set[i]))
                    return false;
            return true;
        };
        std::unique_lock<std::mutex> lock(m_);
        while (!allEnded()) {
            if (!until.empty()) {
                lock.unlock();
                bool seen = WaitForCallLogLine(until, milliseconds(0));
                lock.lock();
                if (seen)
                    break;
            }
            if (runMs >= 0 && std::chrono::steady_clock::now() >= deadline)
                break;
            if (!until.empty())
                cv_.wait_for(lock, milliseconds(5));
            else if (runMs >= 0)
                cv_.wait_until(lock, deadline);
            else
                cv_.wait(lock);
        }
    }

    StageWindowNotifier* NotifierOf(StageWindow* w)
    {
        std::lock_guard<std::mutex> lock(m_);
        auto it = notifiers_.find(w);
        return it == notifiers_.end() ? nullptr : it->second;
    }
    static void Mouse(const char* call, MouseButton b, uint16_t x, uint16_t y, bool inside)
    {
        CallLog(std::string("IStagecraft::") + call + " " + std::to_string(b) + " " + std::to_string(x) + " " +
            std::to_string(y) + (inside ? " true" : " false"));
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::set<StageWindow*> running_;
    std::map<StageWindow*, StageWindowNotifier*> notifiers_;
    std::atomic<uint32_t> keyboardMode_{0};
    std::atomic<bool> keyboardModeSet_{false};
};

StagecraftImpl& TheStagecraft()
{
    static StagecraftImpl* s = new StagecraftImpl;
    return *s;
}

GraphicsImpl& TheGraphics()
{
    static GraphicsImpl* g = new GraphicsImpl;
    return *g;
}

class KernelImpl : public IAEKernel {
public:
    void* GetInterface(const char* name) override
    {
        std::string n = name ? name : "";
        CallLog("IAEKernel::GetInterface " + n);
        if (InterfaceMissing(n) || EnvListHas("RTSTANDIN_MISSING", n))
            return nullptr;
        if (n == "IStagecraft")
            return static_cast<IStagecraft*>(&TheStagecraft());
        if (n == "IGraphicsDriver")
            return static_cast<IGraphicsDriver*>(&TheGraphics());
        return nullptr;
    }
    void ReleaseInterface(void* iface) override
    {
        CallLog(iface == static_cast<IStagecraft*>(&TheStagecraft()) ? "IAEKernel::ReleaseInterface IStagecraft"
                                                                     : "IAEKernel::ReleaseInterface");
    }
    Mutex* CreateMutex() override { return NewMutex(); }
    void DestroyMutex(Mutex* mutex) override { DeleteMutex(mutex); }
    void* Allocate(std::size_t size, AEMem_Selector selector, const char* file, int line) override
    {
        return AllocateBlock(size, selector);
    }
    void Free(void* p, AEMem_Selector selector) override { FreeBlock(p, selector); }
    void* MemSet(void* dst, int value, std::size_t size) override { return std::memset(dst, value, size); }
    void* MemCopy(void* dst, const void* src, std::size_t size) override { return std::memcpy(dst, src, size); }
    std::size_t StrLen(const char* s) override { return std::strlen(s); }
    __attribute__((format(printf, 2, 3))) void DebugPrintf(const char* format, ...) override
    {
        char buf[4096];
        va_list ap;
        va_start(ap, format);
        std::vsnprintf(buf, sizeof buf, format, ap);
        va_end(ap);
        std::fputs(buf, stdout);
        std::fflush(stdout);
        RecordDebug(buf);
    }
    int GetArgc() override { return argc_; }
    char** GetArgv() override { return argv_; }

    int argc_ = 0;
    char** argv_ = nullptr;
};

KernelImpl& TheKernel()
{
    static KernelImpl* k = new KernelImpl;
    return *k;
}

}  // namespace

IAEKernel* StandinKernel()
{
    return &TheKernel();
}
IStagecraft* StandinStagecraft()
{
    return &TheStagecraft();
}
void ResetStagecraft()
{
    TheStagecraft().Reset();
}
void TerminateWindow(StageWindow* window)
{
    TheStagecraft().Terminated(window);
}

}  // namespace rtstandin

extern "C" {

__attribute__((visibility("default"))) IAEKernel* IAEModule_IAEKernel_LoadModule(IAEModule_UnloadModuleFn unload)
{
    rtstandin::CallLog("IAEModule_IAEKernel_LoadModule");
    if (rtstandin::EnvInt("RTSTANDIN_NO_KERNEL", 0) != 0)
        return nullptr;
    return rtstandin::StandinKernel();
}

__attribute__((visibility("default"))) void IAEModule_IAEKernel_InitializeKernel(int argc, char** argv)
{
    sched_param param{};
    int policy = sched_getscheduler(0);
    sched_getparam(0, &param);
    rtstandin::CallLog("IAEModule_IAEKernel_InitializeKernel argc=" + std::to_string(argc) +
        " policy=" + std::to_string(policy) + " priority=" + std::to_string(param.sched_priority));
    auto& k = rtstandin::TheKernel();
    k.argc_ = argc;
    k.argv_ = argv;
}

__attribute__((visibility("default"))) void IAEModule_IAEKernel_UnloadModule(IAEKernel* kernel)
{
    rtstandin::CallLog(kernel == rtstandin::StandinKernel() ? "IAEModule_IAEKernel_UnloadModule"
                                                            : "IAEModule_IAEKernel_UnloadModule (foreign kernel)");
}

}  // extern "C"
