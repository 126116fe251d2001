// The display layers on the stand-in GPU: binding to regions, the region tests with their messages,
// the region programming, the input mask, flips and update reports.
#include <gtest/gtest.h>

#include <atomic>

#include "CoreTesting.h"
#include "Layers.h"

using namespace zuvex;
using zuvextest::CallsNamed;
using zuvextest::RecordingReport;

namespace {

class LayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvikstandin::Reset();
        state_.capability = tarvikstandin::DefaultCapability();
        // Layer 0 bound to region 1, 1280 x 720 ARGB with a back buffer: the same values that
        // EachLayerTakesTheNextUsableRegion expects Init to produce for the first layer.
        layer_ = {0, 1, 1280, 720, DSPF_ARGB, 1};
    }

    // A configuration the primary layer can show.
    static RegionConfig Shown()
    {
        // The full 1280 x 720 source and destination at opacity 0xFF fit layer_ exactly, so each
        // refusal case below changes just one field of this to make Test fail.
        return {1280, 720, DSPF_ARGB, DLBM_FRONTONLY, DLOP_ALPHACHANNEL, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 0xFF};
    }

    DeviceState state_{};
    GpuBinding gpu_;
    RecordingReport report_;
    // Members are built in the order they are declared, so state_, gpu_ and report_ already exist
    // when layers_ takes them.
    Layers layers_{state_, gpu_, report_};
    LayerData layer_{};
};

TEST_F(LayersTest, EachLayerTakesTheNextUsableRegion)
{
    // Regions: 0 not usable, 1 ARGB with a back buffer, 2 ARGB4444 without.
    std::atomic<int> bound{0};
    LayerData first{}, second{}, third{};
    // Init skips region 0 because it is not usable, so layer 0 lands on region 1 and layer 1 on
    // region 2, and bound counts each layer that got a region.
    ASSERT_EQ(layers_.Init(0, first, bound), DFB_OK);
    ASSERT_EQ(layers_.Init(1, second, bound), DFB_OK);
    EXPECT_EQ(bound.load(), 2);
    EXPECT_EQ(std::make_tuple(first.n, first.regionId, first.width, first.height, first.format, first.backBuffer),
        std::make_tuple(0, 1, 1280, 720, DSPF_ARGB, uint8_t{1}));
    EXPECT_EQ(std::make_tuple(second.n, second.regionId, second.format, second.backBuffer),
        std::make_tuple(1, 2, DSPF_ARGB4444, uint8_t{0}));
    EXPECT_EQ(report_.DebugCount("layer[0] is discarded for LAYER_INPUT0"), 1u);
    EXPECT_EQ(report_.DebugCount("layer[0] is selected for LAYER_INPUT1"), 1u);
    EXPECT_EQ(report_.DebugCount("layer[1] is selected for LAYER_INPUT2"), 1u);

    // With region 0 discarded and regions 1 and 2 taken, nothing is left for a third layer; the
    // counter stays at 2 because a failed Init does not increment it.
    EXPECT_EQ(layers_.Init(2, third, bound), DFB_FAILURE) << "no third usable region";
    EXPECT_EQ(bound.load(), 2);
}

TEST_F(LayersTest, RegionFormatCodesBecomePixelFormats)
{
    // Codes 5 and 9 map to ARGB just as code 0 does: any code outside 1 to 4 comes out as ARGB.
    const std::pair<uint32_t, DFBSurfacePixelFormat> formats[] = {{0, DSPF_ARGB}, {1, DSPF_LUT8}, {2, DSPF_ARGB1555},
        {3, DSPF_RGB16}, {4, DSPF_ARGB4444}, {5, DSPF_ARGB}, {9, DSPF_ARGB}};
    std::vector<DDI_GPU_LAYER_REGION_INFO_T> regions;
    for (const auto& f : formats)
        regions.push_back(tarvikstandin::Region(64, 64, f.first, true, false));
    tarvikstandin::SetRegions(regions);
    // The capability's region count must match the table, or Init would not look at every region
    // set here.
    state_.capability.layerRegionCount = static_cast<uint8_t>(regions.size());
    std::atomic<int> bound{0};
    for (size_t n = 0; n < regions.size(); ++n) {
        LayerData layer{};
        ASSERT_EQ(layers_.Init(static_cast<int32_t>(n), layer, bound), DFB_OK);
        EXPECT_EQ(layer.format, formats[n].second) << formats[n].first;
    }
}

TEST_F(LayersTest, AFailingRegionQueryFailsTheLayer)
{
    tarvikstandin::SetResult("DDI_GPU_GetLayerRegionInfo", -1);
    std::atomic<int> bound{0};
    LayerData layer{};
    // When the region query fails, Init returns DFB_FAILURE, writes one error and leaves the bound
    // counter unchanged.
    EXPECT_EQ(layers_.Init(0, layer, bound), DFB_FAILURE);
    EXPECT_EQ(report_.ErrorCount("]: DDI_GPU_GetLayerRegionInfo returns failure!"), 1u);
    EXPECT_EQ(bound.load(), 0);
}

struct TestCase {
    const char* name;
    void (*change)(RegionConfig&, LayerData&);
    // The flag mask that Test should return; 0 means accepted.
    uint32_t failed;
    const char* message;  // an error message it writes, or null
};

TEST_F(LayersTest, RegionTestRefusesWhatTheRegionCannotShow)
{
    const TestCase cases[] = {
        {"as shown", [](RegionConfig&, LayerData&) {}, 0, nullptr},
        {"16 wide", [](RegionConfig& c, LayerData&) { c.width = 16; }, 0, nullptr},
        {"15 wide", [](RegionConfig& c, LayerData&) { c.width = 15; }, kConfigWidth,
            "Test: Invalid width! config->width(15) >llay->width(1280)"},
        {"wider than the layer", [](RegionConfig& c, LayerData&) { c.width = 1281; }, kConfigWidth, nullptr},
        {"15 high", [](RegionConfig& c, LayerData&) { c.height = 15; }, kConfigHeight,
            "Test: Invalid height! config->height(15) > llay->height(720)"},
        {"other format", [](RegionConfig& c, LayerData&) { c.format = DSPF_RGB16; }, kConfigFormat,
            "]: Unsupported format! (0x200801)"},
        {"alpha channel and opacity",
            [](RegionConfig& c, LayerData&) { c.options = DLOP_ALPHACHANNEL | DLOP_OPACITY | DLOP_SRC_COLORKEY; }, 0,
            nullptr},
        {"destination colour key", [](RegionConfig& c, LayerData&) { c.options = DLOP_DST_COLORKEY; }, kConfigOptions,
            nullptr},
        {"back system", [](RegionConfig& c, LayerData&) { c.bufferMode = DLBM_BACKSYSTEM; }, 0, nullptr},
        {"back video", [](RegionConfig& c, LayerData&) { c.bufferMode = DLBM_BACKVIDEO; }, 0, nullptr},
        {"back video without back buffer",
            [](RegionConfig& c, LayerData& l) {
                c.bufferMode = DLBM_BACKVIDEO;
                l.backBuffer = 0;
            },
            kConfigBufferMode, "]: Error, Layer[0] does not have back buffer for double-buffering(BACKVIDEO mode)."},
        {"triple", [](RegionConfig& c, LayerData&) { c.bufferMode = DLBM_TRIPLE; }, kConfigBufferMode,
            "Test: Invalid Buffer Mode!"},
        {"source beyond the layer",
            [](RegionConfig& c, LayerData&) {
                // The source is shifted right by 10 but still 1280 wide, so it ends at 1290, past
                // the layer's 1280.
                c.source = {10, 0, 1280, 720};
            },
            kConfigSource, "]: Invalid source!"},
        {"destination (10, 0)", [](RegionConfig& c, LayerData&) { c.dest.x = 10; }, kConfigDest, "]: Invalid dest!"},
    };
    for (const TestCase& c : cases) {
        SCOPED_TRACE(c.name);
        RegionConfig config = Shown();
        LayerData layer = layer_;
        c.change(config, layer);
        // Errors are cleared before each case so that the message counts below belong to this case
        // alone.
        report_.errors.clear();
        EXPECT_EQ(layers_.Test(layer, config), c.failed);
        if (c.message != nullptr) {
            EXPECT_EQ(report_.ErrorCount(c.message), 1u);
        }
        // A refused configuration ends with the summary line as an error message.
        EXPECT_EQ(report_.ErrorCount("]: width:"), c.failed != 0 ? 1u : 0u);
        // An accepted configuration writes no error at all, not even the summary line.
        EXPECT_EQ(report_.errors.empty(), c.failed == 0);
    }
}

TEST_F(LayersTest, NegativeDestinationIsReportedOnceMorePerAxis)
{
    RegionConfig config = Shown();
    config.dest = {-1, -2, 1280, 720};
    EXPECT_EQ(layers_.Test(layer_, config), kConfigDest);
    // Three messages: one for the refusal itself and one more for each of the two negative axes, x
    // = -1 and y = -2.
    EXPECT_EQ(report_.ErrorCount("]: Invalid dest!"), 3u);
    EXPECT_EQ(report_.ErrorCount("]: width:1280, height:720, dest:(-1,-2-1280x720), source:(0,0-1280x720)"), 1u);
}

TEST_F(LayersTest, SetRegionProgramsSizeFormatAndOpacity)
{
    RegionConfig config = Shown();
    config.width = 1000;
    config.height = 700;
    config.dest = {0, 0, 1000, 700};
    config.opacity = 0x80;
    layers_.Set(layer_, config, kConfigWidth | kConfigHeight | kConfigFormat | kConfigOpacity);
    std::vector<tarvikstandin::Call> set = CallsNamed("DDI_GPU_SetLayerRegion");
    ASSERT_EQ(set.size(), 1u);
    // size packs height above width: 0x2bc is 700 and 0x3e8 is 1000. Opacity 0x80 is sent as 128,
    // and ARGB goes out as region code 0.
    EXPECT_EQ(set[0].args, "1 update=0x9003 position=0x0 size=0x2bc03e8 0 0 opacity=128 0 0 format=0");
}

TEST_F(LayersTest, SetRegionCutsTheSizeToTheLayer)
{
    RegionConfig config = Shown();
    config.dest = {300, 100, 1280, 720};
    layers_.Set(layer_, config, kConfigWidth);
    std::vector<tarvikstandin::Call> set = CallsNamed("DDI_GPU_SetLayerRegion");
    ASSERT_EQ(set.size(), 1u);
    // The destination starts at (300, 100), so the size is cut to 1280 - 300 = 980 by 720 - 100 =
    // 620, which is 0x26c03d4. The position 0x64012c packs y = 100 above x = 300.
    EXPECT_EQ(set[0].args, "1 update=0x3 position=0x64012c size=0x26c03d4 0 0 opacity=255 0 0 format=0");
    EXPECT_EQ(report_.DebugCount("width:1280->980, height:720->620"), 1u);
}

TEST_F(LayersTest, SetRegionWithChangedOptionsLeavesSizeAndOpacity)
{
    layers_.Set(layer_, Shown(), kConfigWidth | kConfigHeight | kConfigOpacity | kConfigOptions);
    // kConfigOptions in the flags makes Set drop the size and opacity changes; with nothing else
    // changed, no region call is made.
    EXPECT_TRUE(CallsNamed("DDI_GPU_SetLayerRegion").empty()) << "nothing to program";
    layers_.Set(layer_, Shown(), kConfigWidth | kConfigOptions | kConfigFormat);
    std::vector<tarvikstandin::Call> set = CallsNamed("DDI_GPU_SetLayerRegion");
    ASSERT_EQ(set.size(), 1u);
    // Only the format change is programmed. Width is dropped because options changed too, and the
    // size and position stay 0.
    EXPECT_EQ(set[0].args, "1 update=0x8000 position=0x0 size=0x0 0 0 opacity=255 0 0 format=0");
}

TEST_F(LayersTest, OpacityNeedsAnAlphaChannel)
{
    RegionConfig config = Shown();
    config.format = DSPF_RGB16;
    config.opacity = 0x40;
    layers_.Set(layer_, config, kConfigOpacity | kConfigFormat);
    std::vector<tarvikstandin::Call> set = CallsNamed("DDI_GPU_SetLayerRegion");
    ASSERT_EQ(set.size(), 1u);
    // RGB16 has no alpha channel, so the requested 0x40 is not sent; 255 goes out instead, with
    // RGB16's region code 3.
    EXPECT_EQ(set[0].args, "1 update=0x8000 position=0x0 size=0x0 0 0 opacity=255 0 0 format=3");
    EXPECT_EQ(report_.DebugCount("layer color format-0x200801 does not have alpha channel!"), 1u);
}

TEST_F(LayersTest, OpacityZeroDisablesTheLayersInput)
{
    LayerData second = layer_;
    second.n = 1;
    RegionConfig config = Shown();
    config.options = DLOP_OPACITY;
    config.opacity = 1;
    layers_.Set(layer_, config, kConfigOpacity);
    layers_.Set(second, config, kConfigOpacity);
    // Each layer n owns bit n of the input mask: layers 0 and 1 with nonzero opacity give 0x3.
    EXPECT_EQ(state_.inputMask, 0x3u);
    config.opacity = 0;
    layers_.Set(second, config, kConfigOpacity);
    EXPECT_EQ(state_.inputMask, 0x1u);
    // The mask is logged as 0x1 twice: after layer 0's first Set, and again once layer 1's zero
    // opacity clears bit 1.
    EXPECT_EQ(report_.DebugCount("Choose parent input. input_mask: 0x1"), 2u);
    layers_.Remove(layer_);
    // Remove clears layer 0's bit as well, leaving no input enabled.
    EXPECT_EQ(state_.inputMask, 0u);
    EXPECT_EQ(report_.DebugCount("input_mask: 0x0"), 1u);
}

TEST_F(LayersTest, SetRegionFailureIsReported)
{
    tarvikstandin::SetResult("DDI_GPU_SetLayerRegion", -1);
    layers_.Set(layer_, Shown(), kConfigFormat);
    EXPECT_EQ(report_.ErrorCount("]: DDI_GPU_SetLayerRegion returns failure!"), 1u);
}

TEST_F(LayersTest, FlipShowsTheLockedBuffer)
{
    EXPECT_EQ(layers_.Flip(layer_, 0x2000), FlipResult::Flipped);
    tarvikstandin::SetResult("DDI_GPU_FlipLayerRegion", -1);
    EXPECT_EQ(layers_.Flip(layer_, 0x3000), FlipResult::Failed);
    std::vector<tarvikstandin::Call> flips = CallsNamed("DDI_GPU_FlipLayerRegion");
    ASSERT_EQ(flips.size(), 2u);
    // The flip names region 1 and the buffer offset it was given.
    EXPECT_EQ(flips[0].args, "1 offset=0x2000");
    // A failed flip is logged as a debug message, not an error, and Flip reports
    // FlipResult::Failed.
    EXPECT_EQ(report_.DebugCount("]: DDI_GPU_FlipLayerRegion returns failure! ***************"), 1u);
}

TEST_F(LayersTest, UpdatesReportTheirArea)
{
    const Area empty{5, 5, 4, 10}, part{-2, 3, 9, 7};
    // Area holds corners; an x2 of 4 lies left of x1 = 5, so the area is empty and no update is
    // indicated.
    layers_.Update(layer_, &empty, 1280, 720, 0x2000);
    EXPECT_TRUE(CallsNamed("DDI_GPU_IndicateLayerUpdate").empty());
    layers_.Update(layer_, &part, 1280, 720, 0x2000);
    layers_.Update(layer_, nullptr, 1280, 720, 0x2000);
    std::vector<tarvikstandin::Call> updates = CallsNamed("DDI_GPU_IndicateLayerUpdate");
    ASSERT_EQ(updates.size(), 2u);
    // The part's x of -2 is cut to 0, and its y of 3 sits in the upper half of position. size
    // packs the height 7 - 3 + 1 = 5 above 12, the span of corners -2 to 9 inclusive.
    EXPECT_EQ(updates[0].args, "1 position=0x30000 size=0x5000c offset=0x2000");
    // With no area, the whole 1280 x 720 surface is reported: 0x2d0 is 720 and 0x500 is 1280.
    EXPECT_EQ(updates[1].args, "1 position=0x0 size=0x2d00500 offset=0x2000") << "no area: the whole surface";
    tarvikstandin::SetResult("DDI_GPU_IndicateLayerUpdate", -1);
    layers_.Update(layer_, &part, 1280, 720, 0x2000);
    EXPECT_EQ(report_.ErrorCount("]: DDI_GPU_IndicateLayerUpdate returns failure!"), 1u);
}

TEST(Magic, IsLibdirectsMagicOfTheTypeName)
{
    // s = "ZUVEXRegionData" with its NUL, m = 16: bytes 14, 12, 10, 8 xor 7, 5, 3, 1.
    const char s[] = "ZUVEXRegionData";
    // The expected value is built from the name's own bytes, two 32-bit words of alternate
    // characters combined by xor, so the test does not rest on a fixed constant.
    const uint32_t expected = (uint32_t(s[14]) << 24 | uint32_t(s[12]) << 16 | uint32_t(s[10]) << 8 | uint32_t(s[8])) ^
        (uint32_t(s[7]) << 24 | uint32_t(s[5]) << 16 | uint32_t(s[3]) << 8 | uint32_t(s[1]));
    EXPECT_EQ(Magic("ZUVEXRegionData"), expected);
}

}  // namespace
