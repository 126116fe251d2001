// Stand-in plug-in host program: loads an application plug-in into a process that hosts the
// stand-in Flash runtime and gives it a stage window.
//
//   plugin_host PLUGIN.so            runs the life cycle once: init, one device event, a key,
//                                    terminate and deletion; prints what the plug-in registered
//                                    and the keys it sent to its window
//   plugin_host PLUGIN.so MOVIE.txt  init, then plays the scripted movie (Movie.h) on the
//                                    window, then terminate and deletion; exits 1 when the
//                                    movie fails
#include <cstdio>
#include <fstream>
#include <string>

#include "Movie.h"
#include "PluginHostStandin.h"
#include "RuntimeStandin.h"

namespace {

void PrintKeys(rtstandin::Runtime& rt)
{
    std::printf("\n-- keys sent to the stage window:\n");
    for (const rtstandin::KeyEvent& k : rt.Keys())
        std::printf("   %s 0x%x\n", k.down ? "down" : "up", k.key);
}

// The fixed life cycle.
int LifeCycle(rtstandin::Runtime& rt, pluginhost::Host& host)
{
    host.Init();
    host.OnEvent(ADDON_HOST_EVENT_FOCUS_IN);
    host.FilterKeyEvent(0x26, true);
    std::printf("\n-- registered classes:\n");
    for (const rtstandin::Registration& r : rt.Registrations())
        std::printf("   %s (%zu methods)\n", r.className.c_str(), r.methods.size());
    host.OnTerminate();
    PrintKeys(rt);
    return 0;
}

int PlayMovie(pluginhost::Host& host, rtstandin::StageWindow* window, const char* path)
{
    std::ifstream script(path);
    if (!script) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    host.Init();
    std::printf("\n-- movie %s:\n", path);
    rtstandin::Movie movie(window, stdout);
    bool ok = movie.Run(script);
    host.OnTerminate();
    movie.PrintReceived();
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s plugin.so [movie.txt]\n", argv[0]);
        return 2;
    }
    rtstandin::Runtime& rt = rtstandin::Runtime::Get();
    rt.Reset();
    pluginhost::Host host;
    std::string error;
    if (!host.Load(argv[1], &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    rtstandin::StageWindow* window = rt.NewWindow();
    host.SetStageWindow(window);
    int status = argc == 3 ? PlayMovie(host, window, argv[2]) : LifeCycle(rt, host);
    host.Destroy();
    std::printf("\n");
    rt.Reset();
    return status;
}
