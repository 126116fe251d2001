// The stand-in GPU library: drawing into the memory file (formats, colour keys, palettes,
// scaling, refusals), the scripted capability, regions, screen and results in-process and from
// the environment, the call records, and the variants that lack functions.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TempFiles.h"
#include "TarvikStandin.h"

namespace fs = std::filesystem;

namespace {

// Read and Write add this to every offset, matching the base SetUp scripts, so buffer offsets
// count from the base rather than the file start.
constexpr uint64_t kBase = 4096;  // file offset of video memory offset 0

class TarvikTest : public ::testing::Test {
protected:
    // Reset clears what earlier tests scripted. ftruncate gives kBase plus 1 MiB of zero bytes, so
    // every pixel starts at 0, which the `outside == 0u` checks rely on. The file is mapped at the
    // first drawing call.
    void SetUp() override
    {
        tarvikstandin::Reset();
        testkit::TempFile file = testkit::MakeTempFile("tarvik-test");
        ASSERT_GE(file.fd, 0);
        ASSERT_EQ(ftruncate(file.fd, kBase + (1 << 20)), 0);
        close(file.fd);
        path_ = file.path;
        tarvikstandin::SetVideoMemory(path_, kBase);
    }
    void TearDown() override
    {
        tarvikstandin::Reset();
        fs::remove(path_);
    }

    // Bytes of video memory.
    std::vector<uint8_t> Read(uint32_t offset, size_t size) const
    {
        std::vector<uint8_t> bytes(size);
        int fd = open(path_.c_str(), O_RDONLY);
        EXPECT_EQ(pread(fd, bytes.data(), size, static_cast<off_t>(kBase + offset)), static_cast<ssize_t>(size));
        close(fd);
        return bytes;
    }
    void Write(uint32_t offset, const std::vector<uint8_t>& bytes) const
    {
        int fd = open(path_.c_str(), O_WRONLY);
        EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(kBase + offset)),
            static_cast<ssize_t>(bytes.size()));
        close(fd);
    }
    // The address is offset + y * pitch + x * 4. memcpy reads the bytes in host order.
    uint32_t Pixel32(const DDI_GPU_SURFACE_T& s, int x, int y) const
    {
        std::vector<uint8_t> b = Read(s.offset + y * s.pitch + x * 4, 4);
        uint32_t v;
        std::memcpy(&v, b.data(), 4);
        return v;
    }
    uint16_t Pixel16(const DDI_GPU_SURFACE_T& s, int x, int y) const
    {
        std::vector<uint8_t> b = Read(s.offset + y * s.pitch + x * 2, 2);
        uint16_t v;
        std::memcpy(&v, b.data(), 2);
        return v;
    }

    std::string path_;
};

// The pitch is width times pixel size with no padding, cut to 16 bits: 64 ARGB pixels give pitch
// 256.
DDI_GPU_SURFACE_T Surface(uint32_t offset, uint16_t width, uint16_t height, uint32_t format, int bytes)
{
    DDI_GPU_SURFACE_T s{};
    s.offset = offset;
    s.pitch = static_cast<uint16_t>(width * bytes);
    s.width = width;
    s.height = height;
    s.format = format;
    return s;
}

int Fill(const DDI_GPU_SURFACE_T& s, DDI_GPU_RECT_T r, uint32_t colour, uint32_t flags = 0, uint32_t key = 0)
{
    return DDI_GPU_FillRectangle(s, r, colour, flags, 0, 0, key);
}

// The unused words are fixed: alpha 255, colour 0xFFFFFFFF, and the three mask words 0.
int Blit(const DDI_GPU_SURFACE_T& src, DDI_GPU_RECT_T r, const DDI_GPU_SURFACE_T& dst, uint32_t dx, uint32_t dy,
    uint32_t flags = 0, uint32_t srcKey = 0, uint32_t dstKey = 0)
{
    return DDI_GPU_Blit(src, r, dst, dx, dy, flags, 0, 0, 255, 0xFFFFFFFF, srcKey, dstKey, 0, 0, 0);
}

TEST_F(TarvikTest, FillConvertsTheColourToEachFormat)
{
    struct Case {
        uint32_t format;
        int bytes;
        uint32_t expected;
    };
    // The colour is A 0x80, R 0xC0, G 0x80, B 0x40. RGB16 keeps 5/6/5 top bits: 24<<11 | 32<<5 | 8
    // = 0xC408. ARGB1555 sets the alpha bit and keeps 5 bits each, giving 0xE208. ARGB4444 keeps
    // each top nibble, 8,C,8,4. A8 keeps the alpha.
    const Case cases[] = {
        {DDI_GPU_FORMAT_ARGB, 4, 0x80C08040},
        {DDI_GPU_FORMAT_RGB16, 2, (0xC0 >> 3) << 11 | (0x80 >> 2) << 5 | 0x40 >> 3},
        {DDI_GPU_FORMAT_ARGB1555, 2, 1u << 15 | (0xC0 >> 3) << 10 | (0x80 >> 3) << 5 | 0x40 >> 3},
        {DDI_GPU_FORMAT_ARGB4444, 2, 0x8C84},
        {DDI_GPU_FORMAT_A8, 1, 0x80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        DDI_GPU_SURFACE_T s = Surface(0x1000, 8, 4, c.format, c.bytes);
        ASSERT_EQ(Fill(s, {1, 1, 2, 2}, 0x80C08040), 0);
        // Rectangle {1,1,2,2} covers x 1..2 of rows 1..2. Row 1 is read whole, with x 1 inside and
        // x 3 outside.
        std::vector<uint8_t> row = Read(s.offset + s.pitch, s.pitch);
        uint32_t inside = 0, outside = 0;
        std::memcpy(&inside, &row[1 * c.bytes], c.bytes);
        std::memcpy(&outside, &row[3 * c.bytes], c.bytes);
        EXPECT_EQ(inside, c.expected);
        EXPECT_EQ(outside, 0u);
        // Every case shares offset 0x1000. The earlier, wider pixels would otherwise leave bytes
        // under the next case's x 3.
        Write(s.offset, std::vector<uint8_t>(s.pitch * 4, 0));
    }
}

TEST_F(TarvikTest, DestinationColourKeyLimitsAFillToKeyedPixels)
{
    DDI_GPU_SURFACE_T s = Surface(0, 4, 1, DDI_GPU_FORMAT_ARGB, 4);
    // On a little-endian host the pixels read 0x00332211, 0xFF332211, 0xFF332212 and 0. The first
    // differs from the key only in alpha, the third in its lowest byte, and the fourth is unkeyed.
    Write(0, {0x11, 0x22, 0x33, 0x00, 0x11, 0x22, 0x33, 0xFF, 0x12, 0x22, 0x33, 0xFF, 0, 0, 0, 0});
    ASSERT_EQ(Fill(s, {0, 0, 4, 1}, 0xFFABCDEF, 0x2, 0xFF332211), 0);
    // The key compares colour, not alpha.
    EXPECT_EQ(Pixel32(s, 0, 0), 0xFFABCDEFu);
    EXPECT_EQ(Pixel32(s, 1, 0), 0xFFABCDEFu);
    EXPECT_EQ(Pixel32(s, 2, 0), 0xFF332212u);
    EXPECT_EQ(Pixel32(s, 3, 0), 0u);
}

TEST_F(TarvikTest, BlitConvertsSourcePixelsAndSkipsKeyedOnes)
{
    DDI_GPU_SURFACE_T src = Surface(0, 3, 1, DDI_GPU_FORMAT_RGB16, 2);
    DDI_GPU_SURFACE_T dst = Surface(0x100, 3, 1, DDI_GPU_FORMAT_ARGB, 4);
    // The 16-bit values are 0xFFFF, 0x001F and 0xF800. The key 0x001F with flag 0x8 skips the
    // middle pixel, so the destination there stays 0. White becomes 0xFFFFFFFF, showing that
    // channels expand to full and alpha comes out opaque.
    Write(0, {0xFF, 0xFF, 0x1F, 0x00, 0x00, 0xF8});  // white, blue, red
    ASSERT_EQ(Blit(src, {0, 0, 3, 1}, dst, 0, 0, 0x8, 0x001F), 0);
    EXPECT_EQ(Pixel32(dst, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel32(dst, 1, 0), 0u) << "keyed out";
    EXPECT_EQ(Pixel32(dst, 2, 0), 0xFFFF0000u);
}

TEST_F(TarvikTest, Lut8SourceUsesThePaletteSetForItsSurface)
{
    DDI_GPU_SURFACE_T src = Surface(0, 2, 1, DDI_GPU_FORMAT_LUT8, 1);
    DDI_GPU_SURFACE_T dst = Surface(0x100, 2, 1, DDI_GPU_FORMAT_ARGB4444, 2);
    const uint32_t palette[] = {0xFF000000, 0x80FF8000};
    ASSERT_EQ(DDI_GPU_SetSurfacePalette(src, palette, 2), 0);
    EXPECT_EQ(tarvikstandin::Palette(0), std::vector<uint32_t>(palette, palette + 2));
    // Index 1 picks 0x80FF8000, whose top nibbles are 8,F,8,0, giving 0x8F80. Index 0 picks
    // 0xFF000000, giving 0xF000.
    Write(0, {1, 0});
    ASSERT_EQ(Blit(src, {0, 0, 2, 1}, dst, 0, 0), 0);
    EXPECT_EQ(Pixel16(dst, 0, 0), 0x8F80);
    EXPECT_EQ(Pixel16(dst, 1, 0), 0xF000);
}

TEST_F(TarvikTest, StretchBlitPicksTheNearestSourcePixels)
{
    DDI_GPU_SURFACE_T src = Surface(0, 2, 1, DDI_GPU_FORMAT_ARGB, 4);
    DDI_GPU_SURFACE_T dst = Surface(0x100, 5, 1, DDI_GPU_FORMAT_ARGB, 4);
    Write(0, {1, 0, 0, 0, 2, 0, 0, 0});
    ASSERT_EQ(DDI_GPU_StretchBlit(src, {0, 0, 2, 1}, dst, {0, 0, 5, 1}, 0, 0, 0, 255, 0xFFFFFFFF, 0, 0, 0, 0, 0), 0);
    // Destination x 0..4 map to source x 0, 0.4, 0.8, 1.2 and 1.6, which truncate to 0,0,0,1,1.
    const uint32_t expected[] = {1, 1, 1, 2, 2};  // steps of 2/5 from the left edge
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Pixel32(dst, x, 0), expected[x]) << x;
}

TEST_F(TarvikTest, OverlappingBlitOnOneSurfaceReadsTheSourceFirst)
{
    DDI_GPU_SURFACE_T s = Surface(0, 4, 1, DDI_GPU_FORMAT_A8, 1);
    Write(0, {1, 2, 3, 4});
    // A left-to-right copy that read the pixels already written would give 1,1,1,1. Reading 1,2,3
    // first gives 1,1,2,3. The second blit copies 1,2,3 from x 1 to x 0.
    ASSERT_EQ(Blit(s, {0, 0, 3, 1}, s, 1, 0), 0);
    EXPECT_EQ(Read(0, 4), (std::vector<uint8_t>{1, 1, 2, 3}));
    ASSERT_EQ(Blit(s, {1, 0, 3, 1}, s, 0, 0), 0);
    EXPECT_EQ(Read(0, 4), (std::vector<uint8_t>{1, 2, 3, 3}));

    // Keyed: pixel by pixel, from a copy of the source.
    DDI_GPU_SURFACE_T rows = Surface(0x100, 2, 3, DDI_GPU_FORMAT_RGB16, 2);
    // The rows are {1,2}, {3,9} and {5,6}, with pitch 4. Row 0 lands on row 1 with its keyed 2
    // skipped, giving {1,9}. The old row 1 {3,9} lands on row 2; read after the write, it would
    // have been {1,9}.
    Write(0x100, {1, 0, 2, 0, 3, 0, 9, 0, 5, 0, 6, 0});
    ASSERT_EQ(Blit(rows, {0, 0, 2, 2}, rows, 0, 1, 0x8 /* DSBLIT_SRC_COLORKEY */, 2), 0);
    EXPECT_EQ(Read(0x100, 12), (std::vector<uint8_t>{1, 0, 2, 0, 1, 0, 9, 0, 3, 0, 9, 0}));
}

TEST_F(TarvikTest, RefusesWhatItCannotDraw)
{
    DDI_GPU_SURFACE_T s = Surface(0, 4, 4, DDI_GPU_FORMAT_ARGB, 4);
    // A 4x4 ARGB surface needs 64 bytes, and only 8 remain before the end of the 1 MiB of video
    // memory.
    DDI_GPU_SURFACE_T outside = Surface((1 << 20) - 8, 4, 4, DDI_GPU_FORMAT_ARGB, 4);
    DDI_GPU_SURFACE_T unknown = Surface(0, 4, 4, static_cast<uint32_t>(DDI_GPU_FORMAT_NONE), 4);
    EXPECT_EQ(Fill(outside, {0, 0, 1, 1}, 0), -1);
    EXPECT_EQ(Fill(unknown, {0, 0, 1, 1}, 0), -1);
    // x 2 plus width 3 reaches 5 on a 4-wide surface.
    EXPECT_EQ(Fill(s, {2, 2, 3, 1}, 0), -1) << "rectangle beyond the surface";
    EXPECT_EQ(Fill(s, {0, 0, 1, 1}, 0, 0x1 /* DSDRAW_BLEND */), -1);
    // A 1x1 blit to 2,2 fits the surface, so only the flag causes the refusal.
    EXPECT_EQ(Blit(s, {0, 0, 1, 1}, s, 2, 2, 0x1 /* DSBLIT_BLEND_ALPHACHANNEL */), -1);
    EXPECT_EQ(tarvikstandin::Calls().size(), 5u) << "refused calls are recorded too";
}

TEST_F(TarvikTest, ScriptedResultsComeBeforeDrawing)
{
    DDI_GPU_SURFACE_T s = Surface(0, 2, 1, DDI_GPU_FORMAT_ARGB, 4);
    tarvikstandin::SetResult("DDI_GPU_FillRectangle", -7);
    // The scripted -7 is answered and Draw skips the raster.
    EXPECT_EQ(Fill(s, {0, 0, 2, 1}, 0xFFFFFFFF), -7);
    EXPECT_EQ(Pixel32(s, 0, 0), 0u) << "a failing call draws nothing";
}

TEST_F(TarvikTest, CallsAreRecordedWithTheirArguments)
{
    DDI_GPU_SURFACE_T s = Surface(0x40, 64, 48, DDI_GPU_FORMAT_ARGB, 4);
    // Pitch 64 * 4 gives the 256 in the expected surface text. The blend words 1,2 appear only in
    // the record.
    DDI_GPU_FillRectangle(s, {0, 5, 20, 20}, 0xFFFF0000, 0x2, 1, 2, 0x1234);
    DDI_GPU_StretchBlit(s, {1, 2, 3, 4}, s, {5, 6, 7, 8}, 0x8, 1, 2, 3, 4, 5, 6, 7, 8, 9);
    DDI_GPU_FlipLayerRegion(1, 0x2000);
    std::vector<tarvikstandin::Call> calls = tarvikstandin::Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Line(),
        "DDI_GPU_FillRectangle dst=0x40/256/64x48/0 rect=0,5,20x20 colour=0xffff0000 "
        "flags=0x2 blend=1,2 key=0x1234");
    EXPECT_EQ(calls[1].Line(),
        "DDI_GPU_StretchBlit src=0x40/256/64x48/0 rect=1,2,3x4 dst=0x40/256/64x48/0 "
        "to=5,6,7x8 flags=0x8 words=0x1,0x2,0x3,0x4,0x5,0x6,0x7,0x8,0x9");
    EXPECT_EQ(calls[2].Line(), "DDI_GPU_FlipLayerRegion 1 offset=0x2000");
}

TEST_F(TarvikTest, CallsOfThisThreadLeaveOutTheOtherThreads)
{
    DDI_GPU_SyncGraphic();
    // The other thread's call is joined before the second SyncGraphic, so it sits between the two
    // in the shared list.
    std::thread other([] { DDI_GPU_FlipLayerRegion(1, 0x2000); });
    other.join();
    DDI_GPU_SyncGraphic();
    EXPECT_EQ(tarvikstandin::CallNames(),
        (std::vector<std::string>{"DDI_GPU_SyncGraphic", "DDI_GPU_FlipLayerRegion", "DDI_GPU_SyncGraphic"}));
    std::vector<tarvikstandin::Call> own = tarvikstandin::CallsOfThisThread();
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].name, "DDI_GPU_SyncGraphic");
    EXPECT_EQ(own[1].name, "DDI_GPU_SyncGraphic");
}

// A lookup of the held name waits on its thread until the hold is released; other names, and the
// same name once released, are found at once.
TEST(TarvikLookupHold, HoldsTheFirstLookupOfItsNameUntilReleased)
{
    // The held name differs from DDI_GPU_FillRectangle, so that lookup returns at once. The
    // thread's dlsym of DDI_GPU_Blit runs its lookup function, which waits in AtLookup.
    void* library = dlopen("libtarvik.so.1", RTLD_NOW);
    ASSERT_NE(library, nullptr) << dlerror();
    void* blit = nullptr;
    std::atomic<bool> found{false};
    {
        tarvikstandin::LookupHold hold("DDI_GPU_Blit");
        EXPECT_NE(dlsym(library, "DDI_GPU_FillRectangle"), nullptr);
        std::thread lookup([&] {
            blit = dlsym(library, "DDI_GPU_Blit");
            found = true;
        });
        ASSERT_TRUE(hold.WaitHeld(std::chrono::seconds(10)));
        // Once WaitHeld is true, the lookup is inside AtLookup and cannot have set `found`.
        EXPECT_FALSE(found);
        hold.Release();
        lookup.join();
        EXPECT_TRUE(found);
        // The hold is still armed but already marks a lookup held, so this lookup passes straight
        // through.
        EXPECT_EQ(dlsym(library, "DDI_GPU_Blit"), blit) << "the next lookup is not held";
    }
    EXPECT_NE(blit, nullptr);
    EXPECT_EQ(blit, dlsym(library, "DDI_GPU_Blit"));
    // A new hold clears `held`, and no lookup follows it, so a zero time-out answers false.
    tarvikstandin::LookupHold unused("DDI_GPU_Blit");
    EXPECT_FALSE(unused.WaitHeld(std::chrono::milliseconds(0))) << "no lookup held";
    dlclose(library);
}

TEST_F(TarvikTest, CapabilityRegionsAndScreenAnswerTheScript)
{
    DDI_GPU_CAPABILITY_T caps{};
    // The defaults give three regions. Region 1 is usable, and index 3 is out of range, so it
    // answers -1. With no screen scripted, Initialize answers the size asked.
    ASSERT_EQ(DDI_GPU_GetDeviceCapability(&caps), 0);
    EXPECT_EQ(caps.accelerationMask, 0x30001u);
    EXPECT_EQ(caps.layerRegionCount, 3u);
    DDI_GPU_LAYER_REGION_INFO_T region{};
    ASSERT_EQ(DDI_GPU_GetLayerRegionInfo(1, &region), 0);
    EXPECT_EQ(region.width, 1280);
    EXPECT_EQ(region.flags, 1u);
    EXPECT_EQ(DDI_GPU_GetLayerRegionInfo(3, &region), -1);
    DDI_GPU_SCREEN_SIZE_T size{};
    ASSERT_EQ(DDI_GPU_Initialize(1280, 720, 0, &size), 0);
    EXPECT_EQ(size.width, 1280);

    // No capability is scripted, so the region count follows the one scripted region, and the
    // scripted screen replaces the asked 1280x720.
    tarvikstandin::SetRegions({tarvikstandin::Region(640, 480, DDI_GPU_FORMAT_LUT8, true, false)});
    tarvikstandin::SetScreenSize(1920, 1080);
    ASSERT_EQ(DDI_GPU_GetDeviceCapability(&caps), 0);
    EXPECT_EQ(caps.layerRegionCount, 1u);
    ASSERT_EQ(DDI_GPU_GetLayerRegionInfo(0, &region), 0);
    EXPECT_EQ(region.format, static_cast<uint32_t>(DDI_GPU_FORMAT_LUT8));
    ASSERT_EQ(DDI_GPU_Initialize(1280, 720, 0, &size), 0);
    EXPECT_EQ(size.width, 1920);
    EXPECT_EQ(size.height, 1080);
}

TEST_F(TarvikTest, ProcessLevelSettingsComeFromTheEnvironment)
{
    setenv("TARVIK_CAPS", "accel=0x1,blit=0,draw=0x2,regions=7", 1);
    // "bad" is skipped with a message, leaving two regions, but regions=7 in TARVIK_CAPS overrides
    // that count.
    setenv("TARVIK_REGIONS", "100x50:3:1:1,bad,20x10:0:0:0", 1);
    setenv("TARVIK_SCREEN", "800x600", 1);
    setenv("TARVIK_RESULT", "DDI_GPU_SyncGraphic=-3", 1);
    DDI_GPU_CAPABILITY_T caps{};
    DDI_GPU_LAYER_REGION_INFO_T region{};
    DDI_GPU_SCREEN_SIZE_T size{};
    // The environment is read during each call, so the answers are captured before unsetenv and
    // checked afterwards.
    EXPECT_EQ(DDI_GPU_GetDeviceCapability(&caps), 0);
    EXPECT_EQ(DDI_GPU_GetLayerRegionInfo(0, &region), 0);
    EXPECT_EQ(DDI_GPU_Initialize(1, 1, 0, &size), 0);
    EXPECT_EQ(DDI_GPU_SyncGraphic(), -3);
    unsetenv("TARVIK_CAPS");
    unsetenv("TARVIK_REGIONS");
    unsetenv("TARVIK_SCREEN");
    unsetenv("TARVIK_RESULT");

    EXPECT_EQ(caps.accelerationMask, 0x1u);
    EXPECT_EQ(caps.blittingFlags, 0u);
    EXPECT_EQ(caps.layerRegionCount, 7u);
    EXPECT_EQ(region.width, 100);
    EXPECT_EQ(region.format, 3u);
    EXPECT_EQ(region.hasBackBuffer, 1);
    EXPECT_EQ(size.width, 800);
    EXPECT_EQ(size.height, 600);
}

TEST(TarvikVariants, LackTheirFunctionsAndKeepTheOthers)
{
    struct Variant {
        const char* name;
        std::vector<const char*> missing;
    };
    const Variant variants[] = {
        {"noblit", {"DDI_GPU_Blit", "DDI_GPU_StretchBlit", "DDI_GPU_SetSurfacePalette"}},
        {"nofill", {"DDI_GPU_FillRectangle"}},
        {"nolayer", {"DDI_GPU_SetLayerRegion", "DDI_GPU_FlipLayerRegion", "DDI_GPU_IndicateLayerUpdate"}},
        {"noinit", {"DDI_GPU_Initialize"}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // TARVIK_VARIANTS_DIR names the built variants; each is loaded by its path.
        std::string path = std::string(TARVIK_VARIANTS_DIR) + "/" + v.name + "/libtarvik.so.1";
        void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        for (const char* name : v.missing)
            EXPECT_EQ(dlsym(library, name), nullptr) << name;
        EXPECT_NE(dlsym(library, "DDI_GPU_GetDeviceCapability"), nullptr);
        EXPECT_NE(dlsym(library, "DDI_GPU_DecodeImage"), nullptr);
        dlclose(library);
    }
    // No variant named "none" is built.
    EXPECT_FALSE(fs::exists(std::string(TARVIK_VARIANTS_DIR) + "/none/libtarvik.so.1"));
}

}  // namespace
