// Stand-in plug-in host: loads an application plug-in, creates its application object through
// createApplication2 and drives it the way the device's plug-in host does.
#ifndef PLUGIN_HOST_STANDIN_H
#define PLUGIN_HOST_STANDIN_H

#include <atomic>
#include <string>

#include "scLauncher.h"

namespace pluginhost {

// The launcher interface handed to the application's init.
class Launcher : public scLauncher::ILauncher {
public:
    explicit Launcher(ae::stagecraft::StageWindow* window) : window_(window) {}
    IAEKernel* GetKernel() override { return IAEKernel::GetKernel(); }
    ae::stagecraft::StageWindow* GetStageWindow() override
    {
        windowQueries_.fetch_add(1);
        return window_;
    }
    int WindowQueries() const { return windowQueries_.load(); }
    void SetWindow(ae::stagecraft::StageWindow* window) { window_ = window; }

private:
    ae::stagecraft::StageWindow* window_;
    std::atomic<int> windowQueries_{0};
};

class Host {
public:
    Host() = default;
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();  // destroys the application if it still exists; the library stays loaded

    // Loads the platform libraries of the device's process globally (Widevine library, player
    // control, DRM service), opens the plug-in and calls its createApplication2. False (with a
    // reason) on failure.
    bool Load(const std::string& path, std::string* error = nullptr);
    // An exported symbol of the loaded plug-in (e.g. "sp_flag"), or null.
    void* Symbol(const char* name) const;

    scLauncher::IApplication2* App() const { return app_; }
    Launcher& GetLauncher() { return launcher_; }
    void SetStageWindow(ae::stagecraft::StageWindow* window) { launcher_.SetWindow(window); }

    void Init() { app_->init(&launcher_); }
    void OnEvent(ADDON_HOST_EVENT_T event) { app_->onEvent(event); }
    int FilterKeyEvent(unsigned int key, bool pressed) { return app_->filterKeyEvent(key, pressed); }
    void OnTerminate() { app_->onTerminate(); }
    void Destroy();  // deletes the application object through its virtual destructor

private:
    void* handle_ = nullptr;
    scLauncher::IApplication2* app_ = nullptr;
    Launcher launcher_{nullptr};
};

}  // namespace pluginhost

#endif  // PLUGIN_HOST_STANDIN_H
