// The driver's binding of the GPU interface, its capability and region reading, and the screen.
#include <gtest/gtest.h>

#include "CoreTesting.h"
#include "Device.h"
#include "Formats.h"
#include "GpuBinding.h"

using namespace zuvex;
using zuvextest::CallsNamed;
using zuvextest::RecordingReport;

namespace {

// The functions the module installs.
constexpr uint32_t kInstalled = DFXL_FILLRECTANGLE | DFXL_BLIT | DFXL_STRETCHBLIT;

// Each test starts from a reset tarvikstandin; state_ is value-initialized, so capability and
// screen size start at zero.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override { tarvikstandin::Reset(); }

    DeviceState state_{};
    GpuBinding gpu_;
    RecordingReport report_;
};

TEST_F(DeviceTest, BindingLooksUpTheTwentyThreeNamesInOrder)
{
    const std::vector<std::string> expected = {"RPC_OpenDDI_GPU", "RPC_CloseDDI_GPU", "DDI_GPU_Initialize",
        "DDI_GPU_GetDeviceCapability", "DDI_GPU_InitSurfacePool", "DDI_GPU_InitLayer", "DDI_GPU_Finalize",
        "DDI_GPU_GetLayerRegionInfo", "DDI_GPU_SetLayerRegion", "DDI_GPU_FlipLayerRegion", "DDI_GPU_UpdateLayerRegion",
        "DDI_GPU_IndicateLayerUpdate", "DDI_GPU_AllocSurface", "DDI_GPU_SetSurfacePalette", "DDI_GPU_DeallocSurface",
        "DDI_GPU_Blit", "DDI_GPU_StretchBlit", "DDI_GPU_FillRectangle", "DDI_GPU_DrawRectangle", "DDI_GPU_DrawLine",
        "DDI_GPU_SyncGraphic", "DDI_GPU_TrapezoidBlit", "DDI_GPU_DecodeImage"};
    EXPECT_EQ(std::vector<std::string>(GpuBinding::kNames.begin(), GpuBinding::kNames.end()), expected);
    EXPECT_STREQ(GpuBinding::kLibrary, "libtarvik.so.1");

    // A fresh binding starts unbound; a single Ensure then binds the whole table, so every entry
    // up to kEntryCount is present afterwards.
    EXPECT_FALSE(gpu_.Bound());
    EXPECT_TRUE(gpu_.Ensure(GpuBinding::SyncGraphic));
    for (int e = 0; e < GpuBinding::kEntryCount; ++e)
        EXPECT_TRUE(gpu_.Has(static_cast<GpuBinding::Entry>(e))) << GpuBinding::kNames[e];
    // Binding only looks the names up in the library; it makes no call into it.
    EXPECT_TRUE(tarvikstandin::Calls().empty()) << "binding calls nothing";
}

TEST_F(DeviceTest, EachPartKeepsItsOwnTable)
{
    EXPECT_NE(&DriverGpu(), &EngineGpu());
    EXPECT_NE(&EngineGpu(), &LayerGpu());
    EXPECT_NE(&LayerGpu(), &ScreenGpu());
    // A second table stays unbound after gpu_ is bound, so the bound state belongs to each object
    // and is not shared.
    GpuBinding other;
    gpu_.Bind();
    EXPECT_FALSE(other.Bound());
}

TEST_F(DeviceTest, CapabilityAndUsableRegionsAreRead)
{
    int usable = -1;
    ASSERT_TRUE(ReadCapability(gpu_, state_, kInstalled, report_, usable));
    // With tarvikstandin's default regions, three region queries are made and two of the regions
    // count as usable.
    EXPECT_EQ(usable, 2);
    EXPECT_EQ(state_.capability.accelerationMask, tarvikstandin::DefaultCapability().accelerationMask);
    EXPECT_EQ(CallsNamed("DDI_GPU_GetLayerRegionInfo").size(), 3u);
}

// DirectFB calls every function the device's capabilities name; the module installs three.
TEST_F(DeviceTest, TheCapabilityRecordIsKeptWithinTheInstalledFunctions)
{
    struct Case {
        uint32_t claimed;
        uint32_t kept;
    };
    // The kept mask is the claimed mask ANDed with kInstalled: DFXL_ALL keeps exactly kInstalled,
    // and a claim naming none of the three installed functions keeps 0.
    const Case cases[] = {
        {0x30001, 0x30001},
        {DFXL_FILLRECTANGLE | DFXL_DRAWRECTANGLE | DFXL_BLIT | DFXL_STRETCHBLIT, 0x30001},
        {DFXL_DRAWLINE | DFXL_FILLTRIANGLE | DFXL_BLIT, DFXL_BLIT},
        {DFXL_ALL, kInstalled},
        {DFXL_TEXTRIANGLES | DFXL_BLIT2 | DFXL_TILEBLIT | DFXL_DRAWSTRING, 0},
    };
    for (const Case& c : cases) {
        tarvikstandin::Reset();
        DDI_GPU_CAPABILITY_T claimed = tarvikstandin::DefaultCapability();
        claimed.accelerationMask = c.claimed;
        tarvikstandin::SetCapability(claimed);
        int usable = -1;
        ASSERT_TRUE(ReadCapability(gpu_, state_, kInstalled, report_, usable));
        EXPECT_EQ(state_.capability.accelerationMask, c.kept) << std::hex << c.claimed;
        // Only the acceleration mask is narrowed; the blitting and drawing flags are copied as the
        // GPU gave them.
        EXPECT_EQ(state_.capability.blittingFlags, claimed.blittingFlags);
        EXPECT_EQ(state_.capability.drawingFlags, claimed.drawingFlags);
    }
}

TEST_F(DeviceTest, UsableRegionsAreCounted)
{
    using tarvikstandin::Region;
    struct Case {
        std::vector<bool> usable;
        int counted;
    };
    // One region query is made per region: an empty list makes no query and counts 0, and unusable
    // regions are queried but not counted.
    const Case cases[] = {{{}, 0}, {{true, false, true, true}, 3}, {std::vector<bool>(7, true), 7}};
    for (const Case& c : cases) {
        tarvikstandin::Reset();
        std::vector<DDI_GPU_LAYER_REGION_INFO_T> regions;
        for (bool u : c.usable)
            regions.push_back(Region(640, 480, DDI_GPU_FORMAT_ARGB, u, false));
        tarvikstandin::SetRegions(regions);
        int usable = -1;
        ASSERT_TRUE(ReadCapability(gpu_, state_, kInstalled, report_, usable));
        EXPECT_EQ(usable, c.counted);
        EXPECT_EQ(CallsNamed("DDI_GPU_GetLayerRegionInfo").size(), c.usable.size()) << "no query without regions";
    }
}

TEST_F(DeviceTest, FailingQueriesFailTheDriver)
{
    int usable = 0;
    // Only the region query fails here; the error is a bracketed file name, position and function
    // followed by the failing call's name.
    tarvikstandin::SetResult("DDI_GPU_GetLayerRegionInfo", -1);
    EXPECT_FALSE(ReadCapability(gpu_, state_, kInstalled, report_, usable));
    EXPECT_EQ(report_.ErrorCount("[Device.cpp:"), 1u);
    EXPECT_EQ(report_.ErrorCount("-ReadCapability]: DDI_GPU_GetLayerRegionInfo returns failure!\n"), 1u);
    // report_ is not cleared between the two calls, so each expected message is counted by its own
    // text rather than by the total.
    tarvikstandin::SetResult("DDI_GPU_GetDeviceCapability", -1);
    EXPECT_FALSE(ReadCapability(gpu_, state_, kInstalled, report_, usable));
    EXPECT_EQ(report_.ErrorCount("]: DDI_GPU_GetDeviceCapability returns failure!"), 1u);
}

TEST_F(DeviceTest, ScreenSizeIsWhatTheGpuAnswers)
{
    ASSERT_TRUE(InitScreen(gpu_, state_, report_));
    EXPECT_EQ(std::make_pair(state_.screenWidth, state_.screenHeight), std::make_pair(1280, 720));
    // The default answer is 1280 x 720, and the recorded Initialize arguments begin with that
    // size.
    EXPECT_EQ(CallsNamed("DDI_GPU_Initialize")[0].args, "1280 720 0");

    // The second call takes the GPU's new answer, so the size is read again on every InitScreen
    // rather than kept from before.
    tarvikstandin::SetScreenSize(1920, 1080);
    ASSERT_TRUE(InitScreen(gpu_, state_, report_));
    EXPECT_EQ(std::make_pair(state_.screenWidth, state_.screenHeight), std::make_pair(1920, 1080));
}

TEST_F(DeviceTest, FailedScreenLeavesTheSizeAtZero)
{
    tarvikstandin::SetResult("DDI_GPU_Initialize", -1);
    EXPECT_FALSE(InitScreen(gpu_, state_, report_));
    // A failed Initialize writes nothing into the state, so the value-initialized zeros remain.
    EXPECT_EQ(std::make_pair(state_.screenWidth, state_.screenHeight), std::make_pair(0, 0));
    EXPECT_EQ(report_.ErrorCount("-InitScreen] DDI_GPU_Initialize returns failure!"), 1u);
}

TEST(Formats, GpuCodesOfDirectFBFormats)
{
    // The six listed formats map to codes 0 to 5; formats without a GPU code, here RGB32 and YUY2,
    // map to -1.
    const std::pair<DFBSurfacePixelFormat, int32_t> codes[] = {{DSPF_ARGB, 0}, {DSPF_LUT8, 1}, {DSPF_ARGB1555, 2},
        {DSPF_RGB16, 3}, {DSPF_ARGB4444, 4}, {DSPF_A8, 5}, {DSPF_RGB32, -1}, {DSPF_YUY2, -1}};
    for (const auto& c : codes)
        EXPECT_EQ(GpuFormat(c.first), c.second);
}

}  // namespace
