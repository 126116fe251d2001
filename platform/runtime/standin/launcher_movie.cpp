// A scripted movie (Movie.h) played inside a program that loads the stand-in runtime by name, such
// as a launcher: with RTSTANDIN_MOVIE=path, RunStageWindows plays the movie on the first window, on
// its own thread, before it waits for the windows to end. The movie's account goes to standard
// output. Besides the commands of Movie.h it knows
//   register CLASS NATIVE   registers on the window, under the ActionScript name CLASS and without
//                           events, the extension class whose static GetMethods, ConstructInstance
//                           and DestructInstance a library in the process exports for the C++
//                           class NATIVE (declared at namespace scope)
#include <dlfcn.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Movie.h"
#include "runtime_internal.h"

using namespace ae::stagecraft;

namespace rtstandin {

namespace {

// The symbol names of the three statics of a class at namespace scope, after "_ZN<length><name>".
const char kGetMethods[] = "10GetMethodsER7AEArrayIN2ae10stagecraft16ASExtensionClass6MethodEE";
const char kConstructInstance[] =
    "17ConstructInstanceEPN2ae10stagecraft11StageWindowERNS1_8ASObjectER7AEArrayIPNS1_7ASValueEE";
const char kDestructInstance[] = "16DestructInstanceEPN2ae10stagecraft11StageWindowERNS1_8ASObjectE";

void* StaticOf(const std::string& nativeClass, const char* member)
{
    std::string symbol = "_ZN" + std::to_string(nativeClass.size()) + nativeClass + member;
    return dlsym(RTLD_DEFAULT, symbol.c_str());
}

// The ActionScript name of the class being registered (the registration reads it at once).
std::string& RegisteringName()
{
    static std::string* name = new std::string;
    return *name;
}
const char* RegisteringClassName()
{
    return RegisteringName().c_str();
}
bool NoEvents()
{
    return false;
}

bool Register(Movie& movie, const std::string& rest)
{
    std::string className, nativeClass;
    std::istringstream words(rest);
    words >> className >> nativeClass;
    ASExtensionClassInfo info{RegisteringClassName,
        reinterpret_cast<void (*)(ASMethodArray&)>(StaticOf(nativeClass, kGetMethods)), NoEvents,
        reinterpret_cast<ASExtensionClass* (*)(StageWindow*, ASObject&, ASValueArray&)>(
            StaticOf(nativeClass, kConstructInstance)),
        reinterpret_cast<void (*)(StageWindow*, ASObject&)>(StaticOf(nativeClass, kDestructInstance))};
    if (nativeClass.empty() || info.GetMethods == nullptr || info.ConstructInstance == nullptr ||
        info.DestructInstance == nullptr) {
        movie.Print("  ! no exported extension class " +
            (nativeClass.empty() ? "(usage: register CLASS NATIVE)" : nativeClass));
        return false;
    }
    RegisteringName() = className;
    movie.Window()->RegisterExtensionClass(info);
    return true;
}

}  // namespace

bool PlayMovieFromEnvironment(StageWindow* window)
{
    std::string path = EnvString("RTSTANDIN_MOVIE");
    if (path.empty())
        return true;
    std::ifstream script(path);
    if (!script || window == nullptr) {
        std::printf("movie %s: %s\n", path.c_str(), script ? "no window to play on" : "cannot be read");
        std::fflush(stdout);
        return false;
    }
    CallLog("movie " + path);
    Movie movie(window, stdout);
    movie.AddCommand("register", Register);
    bool ok = movie.Run(script);
    CallLog(std::string("movie ") + (ok ? "played" : "failed"));
    return ok;
}

}  // namespace rtstandin
