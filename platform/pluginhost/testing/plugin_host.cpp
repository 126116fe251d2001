#include <dlfcn.h>

#include "PluginHostStandin.h"

namespace pluginhost {

Host::~Host()
{
    Destroy();
}

namespace {

// The platform libraries that the device's process holds before it loads a plug-in, loaded
// globally: libraries the plug-ins need (the Widevine adapters) call them without naming them.
const char* const kPlatformLibraries[] = {PLATFORM_WVCLIENT, PLATFORM_VEXAPB, PLATFORM_DRM};

}  // namespace

bool Host::Load(const std::string& path, std::string* error)
{
    for (const char* library : kPlatformLibraries) {
        if (dlopen(library, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            if (error)
                *error = dlerror();
            return false;
        }
    }
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        if (error)
            *error = dlerror();
        return false;
    }
    auto factory = reinterpret_cast<createApplication2Fn>(dlsym(handle_, "createApplication2"));
    if (factory == nullptr) {
        if (error)
            *error = "no createApplication2 in " + path;
        return false;
    }
    app_ = factory();
    if (app_ == nullptr && error)
        *error = "createApplication2 returned null";
    return app_ != nullptr;
}

void* Host::Symbol(const char* name) const
{
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void Host::Destroy()
{
    delete app_;
    app_ = nullptr;
}

}  // namespace pluginhost
