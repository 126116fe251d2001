// A minimal application plug-in for the plug-in host's own test.
#include <cstdio>

#include "scLauncher.h"

using namespace ae::stagecraft;

namespace {

class Sample : public ASExtensionClass {
public:
    static const char* Name() { return "test.Sample"; }
    static void Methods(ASMethodArray&) {}
    static bool Fires() { return false; }
    static ASExtensionClass* Construct(StageWindow*, ASObject&, ASValueArray&) { return AE_NEW Sample; }
    static void Destruct(StageWindow*, ASObject& o) { AETypes_ScalarDelete(o.GetClassInstance()); }
};

class App : public scLauncher::IApplication2 {
public:
    ~App() override { std::puts("sample: destroyed"); }
    void init(scLauncher::ILauncher* launcher) override
    {
        StageWindow* w = launcher->GetStageWindow();
        if (w == nullptr)
            return;
        // Static, so the info lives for the whole process, whatever the window keeps of it.
        static const ASExtensionClassInfo info = {
            &Sample::Name, &Sample::Methods, &Sample::Fires, &Sample::Construct, &Sample::Destruct};
        w->RegisterExtensionClass(info);
        // Kept only after registration; with a null window init returns first and onTerminate
        // later sends nothing.
        window_ = w;
    }
    void onTerminate() override
    {
        if (window_)
            window_->DispatchKeyDown(AEKEY_TERMINATEANIMATION, false);
    }
    void onEvent(ADDON_HOST_EVENT_T) override { ++events; }
    // Key 7 answers 0 and every other key 1; the pressed flag is ignored.
    int filterKeyEvent(unsigned int key, bool) override { return key == 7 ? 0 : 1; }
    int events = 0;

private:
    StageWindow* window_ = nullptr;
};

}  // namespace

extern "C" {
// C linkage and default visibility let the host find this by the plain name sample_flag through
// dlsym.
__attribute__((visibility("default"))) unsigned char sample_flag = 5;
}
// The host looks this factory up by name and later deletes the object through IApplication2, which
// runs ~App and prints its message.
extern "C" __attribute__((visibility("default"))) scLauncher::IApplication2* createApplication2()
{
    return new App;
}
