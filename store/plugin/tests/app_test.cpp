// The application object: start-up, termination keys, key filter, shutdown, and what the plug-in
// takes from the host process.
#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <algorithm>
#include <chrono>

#include "PluginFixture.h"

namespace {

using rtstandin::Runtime;
using namespace std::chrono_literals;

// Key the terminate test expects first, ahead of AEKEY_TERMINATEANIMATION, when the fixture's flag
// is nonzero. The value is taken as the test needs it and is not derived here.
constexpr uint32_t kPreTerminateKey = 0x1000009;

std::vector<std::string> RegisteredClasses()
{
    std::vector<std::string> names;
    for (const rtstandin::Registration& r : Runtime::Get().Registrations())
        names.push_back(r.className);
    return names;
}

// Registrations expected after a successful init, in the order expected. EXPECT_EQ on two vectors
// fails on any reordering.
const std::vector<std::string> kStoreClasses = {"com.bryll.RKWSLib", "com.bryll.RKCfgLib", "com.bryll.RKPlayerLibAE"};

// Output was captured while the fixture loaded the plug-in. The exact text pins that the factory
// entry is printed before the application constructor's entry.
TEST_F(PluginTest, FactoryPrintsItsLineAndTheConstructors)
{
    EXPECT_EQ(loadOutput_, "[RK_FLASH]Enter createApplication2 ,line = 169 \n[RK_FLASH]Enter ReeliumApp ,line = 71 \n");
    EXPECT_NE(host_.App(), nullptr);
}

// The journal proves DRM starts before the network queue. Every registration must land on the
// window handed to the host, not on one the plug-in made itself.
TEST_F(PluginTest, InitStartsServicesInOrderAndRegistersTheThreeClasses)
{
    ae::stagecraft::StageWindow* window = Runtime::Get().NewWindow();
    host_.SetStageWindow(window);
    std::string out = Stdout([&] { host_.Init(); });
    // The expected text ends without a newline after "network ipc ", so the trailing space is part
    // of the match.
    EXPECT_EQ(out, "[RK_FLASH]Enter init ,line = 94 \n[RK_FLASH]Enter init ,line = 99 \n[RK_FLASH] Init network ipc ");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Ipriv_drm_Init", "init_network_msg_queue"}));
    EXPECT_EQ(RegisteredClasses(), kStoreClasses);
    for (const rtstandin::Registration& r : Runtime::Get().Registrations())
        EXPECT_EQ(r.window, window);
}

// With no stage window set, init and onTerminate together ask the launcher for a window once. No
// service is started, no class is registered and no key is sent.
TEST_F(PluginTest, NullStageWindowStartsNothingAndTerminatesNothing)
{
    std::string out = Stdout([&] {
        host_.Init();
        host_.OnTerminate();
    });
    EXPECT_EQ(out, "[RK_FLASH]Enter init ,line = 94 \n[RK_FLASH]Enter onTerminate ,line = 133 \n");
    EXPECT_EQ(host_.GetLauncher().WindowQueries(), 1);
    EXPECT_TRUE(Journal().empty());
    EXPECT_TRUE(Runtime::Get().Registrations().empty());
    EXPECT_TRUE(Runtime::Get().Keys().empty());
}

// A DRM start result of -7 is printed, but the queue still starts and all three classes register.
// Only a fragment is searched because the leading entry text is checked elsewhere.
TEST_F(PluginTest, DrmFailureIsPrintedAndStartUpGoesOn)
{
    drmstandin::Recorder().Script("Ipriv_drm_Init", -7);
    host_.SetStageWindow(Runtime::Get().NewWindow());
    std::string out = Stdout([&] { host_.Init(); });
    EXPECT_NE(out.find("[RK_FLASH]Enter init ,line = 99 \n\n[RK_FLASH] Ipriv_drm_Init fail.ret = -7 \n"
                       "[RK_FLASH] Init network ipc "),
        std::string::npos)
        << out;
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Ipriv_drm_Init", "init_network_msg_queue"}));
    EXPECT_EQ(RegisteredClasses(), kStoreClasses);
}

// A positive DRM result (3) is printed as a failure just like -7. Only the queue failing (-1)
// stops registration, so constructing the class afterwards yields nullptr.
TEST_F(PluginTest, QueueFailureAfterDrmFailurePrintsBothAndRegistersNothing)
{
    drmstandin::Recorder().Script("Ipriv_drm_Init", 3);
    netmsgqstandin::Recorder().Script("init_network_msg_queue", -1);
    host_.SetStageWindow(Runtime::Get().NewWindow());
    std::string out = Stdout([&] { host_.Init(); });
    EXPECT_EQ(out,
        "[RK_FLASH]Enter init ,line = 94 \n[RK_FLASH]Enter init ,line = 99 \n"
        "\n[RK_FLASH] Ipriv_drm_Init fail.ret = 3 \n"
        "[RK_FLASH] Init network ipc [RK_FLASH] init_network_msg_queue Error ");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"Ipriv_drm_Init", "init_network_msg_queue"}));
    EXPECT_TRUE(Runtime::Get().Registrations().empty());
    EXPECT_EQ(Runtime::Get().Construct(host_.GetLauncher().GetStageWindow(), "com.bryll.RKWSLib"), nullptr);
}

// With the flag left at zero, terminate sends a press and a release of the terminate key and
// nothing else. The press is not marked as a repeat.
TEST_F(PluginTest, TerminateWithoutSpFlagSendsOnlyTheTerminateKey)
{
    InitWithWindow();
    std::string out = Stdout([&] { host_.OnTerminate(); });
    EXPECT_EQ(out, "[RK_FLASH]Enter onTerminate ,line = 133 \n\n[RK_FLASH] Now send  AEKEY_TERMINATEANIMATION ");
    std::vector<rtstandin::KeyEvent> keys = Runtime::Get().Keys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0].down);
    EXPECT_EQ(keys[0].key, static_cast<uint32_t>(AEKEY_TERMINATEANIMATION));
    EXPECT_FALSE(keys[0].repeat);
    EXPECT_FALSE(keys[1].down);
    EXPECT_EQ(keys[1].key, static_cast<uint32_t>(AEKEY_TERMINATEANIMATION));
}

// With the flag set (9 here), four key events reach the window: the pre-key pressed and released,
// then the terminate key pressed and released. A pause printed as 800 ms separates the pairs.
TEST_F(PluginTest, TerminateWithSpFlagSendsThePreKeyAndPausesFirst)
{
    ae::stagecraft::StageWindow* window = InitWithWindow();
    *spFlag_ = 9;
    std::string out = Stdout([&] { host_.OnTerminate(); });
    EXPECT_EQ(out,
        "[RK_FLASH]Enter onTerminate ,line = 133 \n\n[RK_FLASH] Now send  AEKEY_TERMINATEANIMATION "
        "In Sleep FUNCTION, delay time is :800 ms\n");
    std::vector<rtstandin::KeyEvent> keys = Runtime::Get().Keys();
    ASSERT_EQ(keys.size(), 4u);
    const struct {
        bool down;
        uint32_t key;
    } expected[] = {{true, kPreTerminateKey}, {false, kPreTerminateKey}, {true, AEKEY_TERMINATEANIMATION},
        {false, AEKEY_TERMINATEANIMATION}};
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].down, expected[i].down) << i;
        EXPECT_EQ(keys[i].key, expected[i].key) << i;
        EXPECT_EQ(keys[i].window, window) << i;
    }
    EXPECT_FALSE(keys[0].repeat);
    // The bound is 790 ms rather than 800 ms to leave room for clock granularity. The gap is
    // measured between the pre-key release and the terminate-key press.
    EXPECT_GE(keys[2].at - keys[1].at, 790ms) << "the pause lies between the pre-key and the terminate key";
}

// The key filter answers 1 for each case, including 0 and the all-ones value. Neither the filter
// nor onEvent calls a service, which the empty journal shows.
TEST_F(PluginTest, FilterKeyEventTakesEveryKey)
{
    const struct {
        unsigned key;
        bool pressed;
    } cases[] = {{0, true}, {0, false}, {0x1000009, true}, {AEKEY_TERMINATEANIMATION, false}, {0xFFFFFFFFu, true}};
    for (const auto& c : cases) {
        int answer = 0;
        std::string out = Stdout([&] { answer = host_.FilterKeyEvent(c.key, c.pressed); });
        EXPECT_EQ(answer, 1) << c.key << " " << c.pressed;
        EXPECT_EQ(out, "[RK_FLASH]Enter filterKeyEvent ,line = 159 \n");
    }
    EXPECT_EQ(Stdout([&] { host_.OnEvent(ADDON_HOST_EVENT_FOCUS_IN); }), "[RK_FLASH]Enter onEvent ,line = 154 \n");
    EXPECT_TRUE(Journal().empty());
}

// Destroying without init still stops both services, in the reverse of start-up order: the queue
// first, then DRM.
TEST_F(PluginTest, DestructionWithoutInitStopsBothServices)
{
    std::string out = Stdout([&] { host_.Destroy(); });
    EXPECT_EQ(out, "[RK_FLASH]Enter ~ReeliumApp ,line = 78 \n[RK_FLASH] Uninit network ipc ");
    EXPECT_EQ(Journal(), (std::vector<std::string>{"uninit_network_msg_queue", "Ipriv_drm_Terminate"}));
}

// A failing queue stop (-3) prints nothing. A failing DRM stop (-12) is printed. The journal keeps
// both start calls followed by both stop calls, in order.
TEST_F(PluginTest, DrmStopFailureIsPrintedAndQueueResultIgnored)
{
    InitWithWindow();
    netmsgqstandin::Recorder().Script("uninit_network_msg_queue", -3);
    drmstandin::Recorder().Script("Ipriv_drm_Terminate", -12);
    std::string out = Stdout([&] { host_.Destroy(); });
    EXPECT_EQ(out,
        "[RK_FLASH]Enter ~ReeliumApp ,line = 78 \n[RK_FLASH] Uninit network ipc "
        "\n[RK_FLASH] Ipriv_drm_Terminate fail.ret = -12 \n");
    EXPECT_EQ(Journal(),
        (std::vector<std::string>{
            "Ipriv_drm_Init", "init_network_msg_queue", "uninit_network_msg_queue", "Ipriv_drm_Terminate"}));
}

// The names of the shared libraries the loaded plug-in needs.
std::vector<std::string> NeededLibraries(void* handle)
{
    // The link map of the loaded object gives l_ld, the start of its dynamic section. The
    // section's entries end at a DT_NULL tag.
    link_map* map = nullptr;
    EXPECT_EQ(dlinfo(handle, RTLD_DI_LINKMAP, &map), 0);
    std::vector<std::string> needed;
    if (map == nullptr)
        return needed;
    // Two passes are needed: DT_NEEDED values are offsets into the string table, and DT_STRTAB may
    // appear after them in the section.
    const char* strings = nullptr;
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL; ++d)
        if (d->d_tag == DT_STRTAB)
            strings = reinterpret_cast<const char*>(d->d_un.d_ptr);
    // When no string table was found, the condition ends the loop at once and the list comes back
    // empty.
    for (const ElfW(Dyn)* d = map->l_ld; d->d_tag != DT_NULL && strings != nullptr; ++d)
        if (d->d_tag == DT_NEEDED)
            needed.push_back(strings + d->d_un.d_val);
    return needed;
}

TEST_F(PluginTest, LinksOnlyDeviceLibrariesAndTakesTheKernelFromTheHost)
{
    // RTLD_NOLOAD returns a handle only if the fixture has already loaded the plug-in, and never
    // loads a second copy. The dlclose at the end drops only the reference taken here.
    void* handle = dlopen(REELIUM_PLUGIN, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    std::vector<std::string> needed = NeededLibraries(handle);
    for (const char* lib : {"libRK_Log.so", "libRK_PlayerLibAE.so", "libIpriv_drm.so", "libnetwork_msg_queue.so"})
        EXPECT_NE(std::find(needed.begin(), needed.end(), lib), needed.end()) << lib;
    for (const std::string& lib : needed)
        EXPECT_EQ(lib.find("IAEKernel"), std::string::npos) << lib;
    // Neither the plug-in nor a library it needs defines the kernel accessor or the runtime's
    // allocation operators: they come from the host executable.
    const std::string size = sizeof(std::size_t) == 8 ? "m" : "j";  // how std::size_t is mangled
    // The operator new, new[], delete and delete[] overloads taking an AEMem_Selector and a source
    // location, plus the kernel accessor, must resolve in the global scope. A lookup through the
    // plug-in's handle, which covers the plug-in and its dependencies, must not find them.
    for (const std::string& symbol : {std::string("_ZN9IAEKernel9GetKernelEv"), "_Znw" + size + "14AEMem_SelectorPKci",
             "_Zna" + size + "14AEMem_SelectorPKci", std::string("_ZdlPv14AEMem_SelectorPKci"),
             std::string("_ZdaPv14AEMem_SelectorPKci")}) {
        EXPECT_NE(dlsym(RTLD_DEFAULT, symbol.c_str()), nullptr) << symbol << " is exported by the host";
        EXPECT_EQ(dlsym(handle, symbol.c_str()), nullptr) << symbol;
    }
    dlclose(handle);
}

}  // namespace
