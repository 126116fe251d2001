// How the adapters load: they name none of the platform libraries they call, so they load only
// into a process that already holds those libraries globally, as the device's processes do; and
// they export exactly their interface. This program links none of the platform libraries.
#include <dlfcn.h>
#include <elf.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <link.h>

#include <set>
#include <string>
#include <vector>

#include "FileText.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Needed libraries and exported (defined, global, default-visibility) dynamic symbols of a shared
// library file of this machine's word size.
struct DynamicInfo {
    std::vector<std::string> needed;
    std::set<std::string> exported;
};

DynamicInfo ReadDynamic(const char* path)
{
    const std::string file = testkit::ReadFile(path);
    DynamicInfo info;
    if (file.size() < sizeof(ElfW(Ehdr)))
        return info;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file.data());
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file.data() + header->e_shoff);
    auto text = [&](const ElfW(Shdr) & strings, size_t offset) {
        return std::string(file.data() + strings.sh_offset + offset);
    };
    for (int i = 0; i < header->e_shnum; ++i) {
        const ElfW(Shdr)& s = sections[i];
        const ElfW(Shdr)& strings = sections[s.sh_link];
        if (s.sh_type == SHT_DYNAMIC) {
            const auto* d = reinterpret_cast<const ElfW(Dyn)*>(file.data() + s.sh_offset);
            for (; d->d_tag != DT_NULL; ++d)
                if (d->d_tag == DT_NEEDED)
                    info.needed.push_back(text(strings, d->d_un.d_val));
        } else if (s.sh_type == SHT_DYNSYM) {
            const auto* sym = reinterpret_cast<const ElfW(Sym)*>(file.data() + s.sh_offset);
            size_t n = s.sh_size / sizeof(ElfW(Sym));
            for (size_t k = 1; k < n; ++k) {
                int binding = ELF64_ST_BIND(sym[k].st_info);
                if (sym[k].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK) &&
                    ELF64_ST_VISIBILITY(sym[k].st_other) == STV_DEFAULT && ELF64_ST_TYPE(sym[k].st_info) != STT_NOTYPE)
                    info.exported.insert(text(strings, sym[k].st_name));
            }
        }
    }
    return info;
}

struct Adapter {
    const char* path;
    std::set<std::string> exports;
};

const Adapter kPlayback{
    WV_PLAYBACK, {"_ZN13WVPlaybackAPI8InstanceEv", "_ZN13WVPlaybackAPI9TerminateEv", "i4_BufferReady"}};
const Adapter kCrypto{WV_CRYPTO,
    {"VEXACrypto_AES128_SetAssetKey", "VEXACrypto_AES128_DeriveCW", "VEXACrypto_AES128_DecryptWithCTS",
        "VEXACrypto_AES128_Decrypt", "VEXACrypto_GetKeyData", "VEXACrypto_EncryptAndStoreKeyBox",
        "VEXACrypto_GetDeviceID", "VEXACrypto_GetRandom", "vexa_wv_cb_allocate_hw_mem", "vexa_wv_cb_free_hw_mem",
        "_set_cur_thd_pri", "_get_cur_thd_pri"}};
const char* const kPlatform[] = {PLATFORM_WVCLIENT, PLATFORM_VEXAPB, PLATFORM_DRM};

TEST(AdapterLoadingTest, AdaptersNameNoPlatformLibraryAndExportExactlyTheirInterface)
{
    for (const Adapter& a : {kPlayback, kCrypto}) {
        DynamicInfo info = ReadDynamic(a.path);
        ASSERT_FALSE(info.needed.empty()) << a.path;
        for (const std::string& lib : info.needed)
            for (const char* platform : {"wvclient", "vexapb", "Ipriv_drm"})
                EXPECT_EQ(lib.find(platform), std::string::npos) << a.path << " needs " << lib;
        EXPECT_EQ(info.exported, a.exports) << a.path;
    }
}

TEST(AdapterLoadingTest, PluginsNameTheAdaptersAmongTheirNeededLibraries)
{
    struct Plugin {
        const char* path;
        std::vector<std::string> adapters;
    };
    const std::vector<Plugin> plugins = {
#ifdef REELIUM_PLUGIN
        {REELIUM_PLUGIN, {"libwv_playback.so", "libwv_crypto.so"}},
#endif
#ifdef DIAMO_PLUGIN
        {DIAMO_PLUGIN, {"libwv_crypto.so"}},
#endif
    };
    for (const Plugin& p : plugins) {
        std::vector<std::string> needed = ReadDynamic(p.path).needed;
        for (const std::string& adapter : p.adapters)
            EXPECT_THAT(needed, ::testing::Contains(adapter)) << p.path;
        EXPECT_THAT(needed, Not(::testing::Contains("libwvclient.so"))) << p.path;
    }
}

// One test: the process first lacks the platform libraries, then holds them.
TEST(AdapterLoadingTest, AdaptersLoadOnlyOnceTheProcessHoldsThePlatformLibraries)
{
    for (const Adapter& a : {kPlayback, kCrypto}) {
        void* handle = dlopen(a.path, RTLD_NOW | RTLD_LOCAL);
        EXPECT_EQ(handle, nullptr) << a.path << " loaded without the platform libraries";
        if (handle == nullptr) {
            EXPECT_THAT(dlerror(), HasSubstr("undefined symbol"));
        }
    }
    for (const char* platform : kPlatform)
        ASSERT_NE(dlopen(platform, RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
    for (const Adapter& a : {kPlayback, kCrypto}) {
        void* handle = dlopen(a.path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        for (const std::string& symbol : a.exports)
            EXPECT_NE(dlsym(handle, symbol.c_str()), nullptr) << symbol;
    }
    void* playback = dlopen(kPlayback.path, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(playback, nullptr);
    using Instance = void* (*)();
    using Terminate = void (*)();
    auto instance = reinterpret_cast<Instance>(dlsym(playback, "_ZN13WVPlaybackAPI8InstanceEv"));
    auto terminate = reinterpret_cast<Terminate>(dlsym(playback, "_ZN13WVPlaybackAPI9TerminateEv"));
    testing::internal::CaptureStdout();
    void* first = instance();
    EXPECT_EQ(instance(), first);
    terminate();
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(first, nullptr);
    EXPECT_THAT(console, HasSubstr("new instance"));
    EXPECT_THAT(console, HasSubstr("delete instance"));
    int* bufferReady = static_cast<int*>(dlsym(playback, "i4_BufferReady"));
    ASSERT_NE(bufferReady, nullptr);
    EXPECT_EQ(*bufferReady, 0);
}

}  // namespace
