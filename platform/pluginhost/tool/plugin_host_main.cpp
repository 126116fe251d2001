// Stand-in plug-in host program: loads an application plug-in into a process that hosts the
// stand-in Flash runtime, gives it a stage window, and lets it run its life cycle once:
// init, one device event, a key, terminate and deletion. Prints what the plug-in registered and
// the keys it sent to its window.
#include <cstdio>
#include <string>

#include "PluginHostStub.h"
#include "RuntimeStub.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s plugin.so\n", argv[0]);
        return 2;
    }
    rtstub::Runtime& rt = rtstub::Runtime::Get();
    rt.Reset();
    pluginhost::Host host;
    std::string error;
    if (!host.Load(argv[1], &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    host.SetStageWindow(rt.NewWindow());
    host.Init();
    host.OnEvent(ADDON_HOST_EVENT_FOCUS_IN);
    host.FilterKeyEvent(0x26, true);
    std::printf("\n-- registered classes:\n");
    for (const rtstub::Registration& r : rt.Registrations())
        std::printf("   %s (%zu methods)\n", r.className.c_str(), r.methods.size());
    host.OnTerminate();
    std::printf("\n-- keys sent to the stage window:\n");
    for (const rtstub::KeyEvent& k : rt.Keys())
        std::printf("   %s 0x%x\n", k.down ? "down" : "up", k.key);
    host.Destroy();
    std::printf("\n");
    rt.Reset();
    return 0;
}
