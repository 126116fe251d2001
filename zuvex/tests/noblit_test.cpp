// The core on a GPU library without DDI_GPU_Blit, DDI_GPU_StretchBlit and DDI_GPU_SetSurfacePalette
// (the test links that variant as its libtarvik.so.1): what needs them is left to DirectFB, and
// nothing missing is called.
#include <gtest/gtest.h>

#include "CoreTesting.h"
#include "Engine.h"

using namespace zuvex;
using zuvextest::FakeState;
using zuvextest::RecordingReport;

namespace {

// The GPU library linked here lacks the blit, stretch blit and palette entries, so these tests
// check that every part needing them declines and leaves the work to DirectFB.
class NoBlitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarvikstandin::Reset();
        state_.capability = tarvikstandin::DefaultCapability();
    }

    bool Set(uint32_t accel)
    {
        uint32_t set = 0;
        // Passes the same kAll17 value for both masks and discards the set flags, returning only
        // whether Engine::Set accepted the state.
        return engine_.Set(in_, accel, zuvextest::kAll17, zuvextest::kAll17, set);
    }

    DeviceState state_{};
    GpuBinding gpu_;
    RecordingReport report_;
    Engine engine_{state_, gpu_, report_};
    FakeState in_;
};

TEST_F(NoBlitTest, TheLibraryLacksTheEntries)
{
    gpu_.Bind();
    EXPECT_TRUE(gpu_.Bound());
    EXPECT_TRUE(gpu_.Has(GpuBinding::FillRectangle));
    EXPECT_FALSE(gpu_.Has(GpuBinding::Blit));
    EXPECT_FALSE(gpu_.Has(GpuBinding::StretchBlit));
    EXPECT_FALSE(gpu_.Has(GpuBinding::SetSurfacePalette));
}

TEST_F(NoBlitTest, BlitsAreLeftToDirectFB)
{
    CheckInput in{DSPF_ARGB, DSPF_ARGB, 0, 0, 0, 0, false, DSPF_UNKNOWN, {}, {}};
    // Check still offers blits even though the entry is missing, which is why Blit below must
    // refuse on its own.
    EXPECT_EQ(engine_.Check(in, DFXL_BLIT), 0x30000u) << "the check looks at the fill entry only";
    ASSERT_TRUE(Set(DFXL_BLIT));
    EXPECT_FALSE(engine_.Blit({0, 0, 8, 8}, 0, 0));
    EXPECT_FALSE(engine_.StretchBlit({0, 0, 8, 8}, {0, 0, 16, 16}));
    // Neither blit call reached the library, not even as a failing call.
    EXPECT_TRUE(tarvikstandin::Calls().empty());
}

TEST_F(NoBlitTest, Lut8SurfaceWhosePaletteCannotBeSentIsLeftToDirectFB)
{
    std::vector<DFBColor> palette(16, DFBColor{0xFF, 1, 2, 3});
    in_.destination = {0x4000, 64, 64, 8, DSPF_LUT8, palette.data(), 16, true};
    gpu_.Bind();
    ASSERT_TRUE(Set(DFXL_FILLRECTANGLE));
    // The destination stays invalid because its LUT8 palette could not be sent.
    EXPECT_EQ(state_.valid & kValidDestination, 0u);
    EXPECT_TRUE(in_.palettesSent.empty()) << "the palette stays marked as changed";
    // A fill into that destination is refused without any GPU call.
    EXPECT_FALSE(engine_.Fill({0, 0, 4, 4}));
    EXPECT_TRUE(tarvikstandin::Calls().empty());

    // Other surfaces still fill on the GPU.
    in_.destination = {0x8000, 400, 100, 100, DSPF_ARGB, nullptr, 0, false};
    ASSERT_TRUE(Set(DFXL_FILLRECTANGLE));
    EXPECT_TRUE(engine_.Fill({0, 0, 4, 4}));
    // An ARGB destination needs no palette, so it validates and fills through the GPU.
    EXPECT_EQ(tarvikstandin::CallNames(), std::vector<std::string>{"DDI_GPU_FillRectangle"});
}

}  // namespace
