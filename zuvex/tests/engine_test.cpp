// The drawing engine on the stand-in GPU: which states it accepts, what it caches and re-reads,
// how it clips, and the one GPU call per operation with its arguments.
#include <gtest/gtest.h>

#include "CoreTesting.h"
#include "Engine.h"
#include "GpuBinding.h"

using namespace zuvex;
using zuvextest::CallsNamed;
using zuvextest::FakeState;
using zuvextest::RecordingReport;

namespace {

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset clears the recorded calls and any forced results from the previous test.
        tarvikstandin::Reset();
        // Check reads the capability from the state, so it starts as the same record tarvikstandin
        // reports; tests widen it where they need more.
        state_.capability = tarvikstandin::DefaultCapability();
    }

    // Caches `in` for `accel` as after a change of everything, with the drawing part bound (as
    // DirectFB's check before it has done).
    void SetAll(uint32_t accel)
    {
        gpu_.Bind();
        uint32_t set = 0;
        // The functions Set reports back in set are not checked here; ASSERT ends only this helper
        // on failure, not the calling test.
        ASSERT_TRUE(engine_.Set(in_, accel, zuvextest::kAll17, zuvextest::kAll17, set));
    }

    DeviceState state_{};
    GpuBinding gpu_;
    RecordingReport report_;
    // The engine is built from the three members above; members are initialized in declaration
    // order, so it must stay declared after them.
    Engine engine_{state_, gpu_, report_};
    // The rendering state Set reads from; tests change its public fields between calls.
    FakeState in_;
};

// One row for Check: the function asked for, the formats and flags it sees, and the value Check
// must return, 0 meaning refused.
struct CheckCase {
    const char* name;
    uint32_t accel;
    DFBSurfacePixelFormat destination;
    DFBSurfacePixelFormat source;
    uint32_t drawingFlags;
    uint32_t blittingFlags;
    uint32_t srcBlend;
    uint32_t dstBlend;
    DFBSurfacePixelFormat mask;  // DSPF_UNKNOWN: no source mask
    uint32_t accelerated;
};

TEST_F(EngineTest, CheckStateAcceptsWhatTheGpuCanDo)
{
    // A GPU that also blends, keys and masks.
    state_.capability.drawingFlags = DSDRAW_BLEND | DSDRAW_DST_COLORKEY;
    state_.capability.blittingFlags = DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_SRC_COLORKEY | DSBLIT_SRC_MASK_ALPHA;
    const uint32_t fill = DFXL_FILLRECTANGLE, blit = DFXL_BLIT, stretch = DFXL_STRETCHBLIT;
    // Blit and stretch rows expect this same value when they are accepted.
    const uint32_t blits = 0x30000;
    // The rows show that A8 and RGB32 destinations are refused for fills while LUT8 is not; blend
    // functions matter only when DSDRAW_BLEND is set; a LUT8 destination takes A8 or LUT8 sources
    // but not RGB16; a source mask must be A8 or ARGB; and any flag outside the capability, or the
    // platform colour flag, refuses.
    const CheckCase cases[] = {
        {"fill", fill, DSPF_ARGB, DSPF_UNKNOWN, 0, 0, 0, 0, DSPF_UNKNOWN, 0x1},
        {"fill LUT8", fill, DSPF_LUT8, DSPF_UNKNOWN, 0, 0, 0, 0, DSPF_UNKNOWN, 0x1},
        {"fill A8", fill, DSPF_A8, DSPF_UNKNOWN, 0, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"fill RGB32", fill, DSPF_RGB32, DSPF_UNKNOWN, 0, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"draw rectangle", DFXL_DRAWRECTANGLE, DSPF_ARGB, DSPF_UNKNOWN, 0, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"fill xor", fill, DSPF_ARGB, DSPF_UNKNOWN, DSDRAW_XOR, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"blend srccolor/invsrcalpha", fill, DSPF_ARGB, DSPF_UNKNOWN, DSDRAW_BLEND, 0, DSBF_SRCCOLOR, DSBF_INVSRCALPHA,
            DSPF_UNKNOWN, 0x1},
        {"blend srccolor/invsrccolor", fill, DSPF_ARGB, DSPF_UNKNOWN, DSDRAW_BLEND, 0, DSBF_SRCCOLOR, DSBF_INVSRCCOLOR,
            DSPF_UNKNOWN, 0},
        {"unblended srccolor/invsrccolor", fill, DSPF_ARGB, DSPF_UNKNOWN, 0, 0, DSBF_SRCCOLOR, DSBF_INVSRCCOLOR,
            DSPF_UNKNOWN, 0x1},
        {"blit", blit, DSPF_ARGB, DSPF_RGB16, 0, 0, 0, 0, DSPF_UNKNOWN, blits},
        {"stretch", stretch, DSPF_RGB16, DSPF_ARGB4444, 0, 0, 0, 0, DSPF_UNKNOWN, blits},
        {"RGB16 into LUT8", blit, DSPF_LUT8, DSPF_RGB16, 0, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"A8 into LUT8", blit, DSPF_LUT8, DSPF_A8, 0, 0, 0, 0, DSPF_UNKNOWN, blits},
        {"LUT8 into LUT8", blit, DSPF_LUT8, DSPF_LUT8, 0, 0, 0, 0, DSPF_UNKNOWN, blits},
        {"YUY2 source", blit, DSPF_ARGB, DSPF_YUY2, 0, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"A8 destination", blit, DSPF_A8, DSPF_A8, 0, 0, 0, 0, DSPF_UNKNOWN, 0},
        {"flags the GPU lacks", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_DST_COLORKEY, 0, 0, DSPF_UNKNOWN, 0},
        {"platform colour flag", blit, DSPF_ARGB, DSPF_ARGB, 0, kBlitPlatformStateColor, 0, 0, DSPF_UNKNOWN, 0},
        {"alpha channel, simple blend", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_BLEND_ALPHACHANNEL, DSBF_SRCCOLOR,
            DSBF_ONE, DSPF_UNKNOWN, blits},
        {"alpha channel, no simple blend", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_BLEND_ALPHACHANNEL, DSBF_SRCCOLOR,
            DSBF_DESTCOLOR, DSPF_UNKNOWN, 0},
        {"mask A8", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_SRC_MASK_ALPHA, 0, 0, DSPF_A8, blits},
        {"mask ARGB", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_SRC_MASK_ALPHA, 0, 0, DSPF_ARGB, blits},
        {"mask RGB16", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_SRC_MASK_ALPHA, 0, 0, DSPF_RGB16, 0},
        {"mask missing", blit, DSPF_ARGB, DSPF_ARGB, 0, DSBLIT_SRC_MASK_ALPHA, 0, 0, DSPF_UNKNOWN, 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The size fields are left empty so that only formats, flags and blend functions decide;
        // the mask counts as present whenever a mask format is given.
        CheckInput in{c.destination, c.source, c.drawingFlags, c.blittingFlags, c.srcBlend, c.dstBlend,
            c.mask != DSPF_UNKNOWN, c.mask, {}, {}};
        EXPECT_EQ(engine_.Check(in, c.accel), c.accelerated);
    }
}

TEST_F(EngineTest, CheckStateAddsTheGpusFunctionsOfTheGroup)
{
    // The mask names one extra function beside each asked one, so the expected results show what
    // Check adds from the same group.
    state_.capability.accelerationMask = DFXL_FILLRECTANGLE | DFXL_DRAWRECTANGLE | DFXL_BLIT | DFXL_TEXTRIANGLES;
    CheckInput in{DSPF_ARGB, DSPF_ARGB, 0, 0, 0, 0, false, DSPF_UNKNOWN, {}, {}};
    // A fill check also yields DRAWRECTANGLE, and a blit check also yields TEXTRIANGLES, because
    // both are in the GPU's mask.
    EXPECT_EQ(engine_.Check(in, DFXL_FILLRECTANGLE), static_cast<uint32_t>(DFXL_FILLRECTANGLE | DFXL_DRAWRECTANGLE));
    EXPECT_EQ(engine_.Check(in, DFXL_BLIT), static_cast<uint32_t>(DFXL_BLIT | DFXL_TEXTRIANGLES));
    // Check binds the drawing part's table on first use, while the fixture never bound it.
    EXPECT_TRUE(gpu_.Bound()) << "the drawing part bound the GPU interface on its first check";
}

// The GPU's surface descriptor has 16-bit pitch, width and height: a surface beyond any of them is
// left to DirectFB, whichever side of the operation it is on.
TEST_F(EngineTest, CheckStateRefusesSurfacesTheDescriptorCannotCarry)
{
    const uint32_t fill = DFXL_FILLRECTANGLE, blit = DFXL_BLIT, stretch = DFXL_STRETCHBLIT;
    const uint32_t blits = 0x30000;
    // In these sizes pitch is width * 4: widest is 16383 wide with pitch 65532, the largest that
    // fits in 16 bits; wide, at 16384, gives 65536, one past it.
    const SurfaceSize small{64, 48, 256}, widest{16383, 4, 65532}, wide{16384, 4, 65536}, wider{16385, 4, 65540};
    struct Case {
        const char* name;
        uint32_t accel;
        SurfaceSize destination;
        SurfaceSize source;
        uint32_t accelerated;
    };
    // Pitch and line count pass up to 65535 and fail from 65536, and a width of 65536 fails even
    // with pitch 0; for a blit or stretch, either side being too large refuses.
    const Case cases[] = {
        {"fill, pitch 65532", fill, widest, {}, 0x1},
        {"fill, pitch 65536", fill, wide, {}, 0},
        {"fill, pitch 65540", fill, wider, {}, 0},
        {"fill, 65535 lines", fill, {16, 65535, 64}, {}, 0x1},
        {"fill, 65536 lines", fill, {16, 65536, 64}, {}, 0},
        {"fill, 65536 pixels wide", fill, {65536, 1, 0}, {}, 0},
        {"blit, pitch 65532 either side", blit, widest, widest, blits},
        {"blit from pitch 65540", blit, small, wider, 0},
        {"blit into pitch 65540", blit, wider, small, 0},
        {"stretch from 65536 lines", stretch, small, {16, 65536, 64}, 0},
        {"stretch into pitch 65536", stretch, wide, small, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both formats are ARGB with no flags, so only the two sizes decide the result.
        CheckInput in{DSPF_ARGB, DSPF_ARGB, 0, 0, 0, 0, false, DSPF_UNKNOWN, c.destination, c.source};
        EXPECT_EQ(engine_.Check(in, c.accel), c.accelerated);
    }
}

// The pitch of the lock may come out past 16 bits although the check let the surface's size pass:
// no call then carries a cut value, and the operation is left to DirectFB.
TEST_F(EngineTest, ASurfaceLockedPastTheDescriptorIsLeftToDirectFB)
{
    struct Case {
        const char* name;
        SurfaceInput destination;
        SurfaceInput source;
    };
    // The fixture's default destination, which fits in every field.
    const SurfaceInput fits{0x1000, 400, 100, 100, DSPF_ARGB, nullptr, 0, false};
    const Case cases[] = {
        {"destination pitch 65540", {0x1000, 65540, 16385, 4, DSPF_ARGB, nullptr, 0, false}, fits},
        {"destination 65536 lines", {0x1000, 64, 16, 65536, DSPF_ARGB, nullptr, 0, false}, fits},
        {"source pitch 65536", fits, {0x20000, 65536, 16384, 4, DSPF_ARGB, nullptr, 0, false}},
        {"source 65536 pixels wide", fits, {0x20000, 65536, 65536, 1, DSPF_A8, nullptr, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tarvikstandin::Reset();
        // Clearing valid makes Set read every value again, so each case's surfaces are taken up
        // instead of those cached by the previous case.
        state_.valid = 0;
        in_.destination = c.destination;
        in_.source = c.source;
        // The fill is set first and then the blit, so Fill, Blit and StretchBlit all see this
        // case's destination and source.
        SetAll(DFXL_FILLRECTANGLE);
        SetAll(DFXL_BLIT);
        // Only destination-side rows change the pitch from 400; source-side rows keep fits as
        // destination, so the fill should still draw there.
        const bool destinationFits = c.destination.pitch == fits.pitch;
        // A fill uses only the destination, so it draws whenever the destination fits, whatever
        // the source is.
        EXPECT_EQ(engine_.Fill({0, 0, 8, 8}), destinationFits);
        // Every row has one side past 16 bits, so both blit kinds return false and make no GPU
        // call.
        EXPECT_FALSE(engine_.Blit({0, 0, 8, 8}, 0, 0));
        EXPECT_FALSE(engine_.StretchBlit({0, 0, 8, 8}, {0, 0, 16, 16}));
        EXPECT_EQ(CallsNamed("DDI_GPU_FillRectangle").size(), destinationFits ? 1u : 0u);
        EXPECT_TRUE(CallsNamed("DDI_GPU_Blit").empty());
        EXPECT_TRUE(CallsNamed("DDI_GPU_StretchBlit").empty());
    }

    // A LUT8 surface past the descriptor does not send its palette either.
    tarvikstandin::Reset();
    state_.valid = 0;
    std::vector<DFBColor> palette(4, DFBColor{0x80, 0x11, 0x22, 0x33});
    // Pitch 65536 with a palette marked as changed; the palette would otherwise be uploaded while
    // Set runs.
    in_.destination = {0x4000, 65536, 65536, 2, DSPF_LUT8, palette.data(), 4, true};
    SetAll(DFXL_FILLRECTANGLE);
    EXPECT_FALSE(engine_.Fill({0, 0, 8, 8}));
    // No call is recorded at all, so not even the palette upload was made.
    EXPECT_TRUE(tarvikstandin::Calls().empty());
}

// Invalidate takes the valid bits, the modified flags and the build's all-flags value, and clears
// what each modified flag covers.
TEST(Invalidation, ModifiedFlagsClearTheirCachedValues)
{
    struct Case {
        uint32_t modified;
        uint32_t cleared;
    };
    // Most flags clear only their own bit, but 0x8 also clears 0x10 and 0x20, 0x100 also clears
    // 0x80 and 0x4, 0x200 also clears 0x40, 0x800 clears 0x400, and 0x1000 clears nothing.
    const Case cases[] = {
        {0x1, 0x1},
        {0x2, 0x2},
        {0x4, 0x4},
        {0x8, 0x8 | 0x10 | 0x20},
        {0x10, 0x10},
        {0x20, 0x20},
        {0x40, 0x40},
        {0x80, 0x80},
        {0x100, 0x100 | 0x80 | 0x4},
        {0x200, 0x200 | 0x40},
        {0x400, 0x400},
        {0x800, 0x400},
        {0x1000, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Invalidate(0x7FF, c.modified, zuvextest::kAll17), 0x7FFu & ~c.cleared) << std::hex << c.modified;
    // Passing the all-flags value as modified clears all eleven valid bits, for the 1.2 and the
    // 1.7 value alike.
    EXPECT_EQ(Invalidate(0x7FF, zuvextest::kAll12, zuvextest::kAll12), 0u);
    EXPECT_EQ(Invalidate(0x7FF, zuvextest::kAll17, zuvextest::kAll17), 0u);
    // Every valid bit has its flag, so the 1.2 value clears everything in a 1.7 build too.
    EXPECT_EQ(Invalidate(0x7FF, zuvextest::kAll12, zuvextest::kAll17), 0u);
}

TEST_F(EngineTest, AnUnchangedStateIsNotReadAgain)
{
    in_.drawingFlags = DSDRAW_BLEND;
    SetAll(DFXL_FILLRECTANGLE);
    // With DSDRAW_BLEND set, a fill caches blend functions along with destination, clip, colour
    // and drawing flags; no key, source or mask is cached for it.
    EXPECT_EQ(state_.valid,
        kValidDestination | kValidClip | kValidColour | kValidSrcBlend | kValidDstBlend | kValidDrawingFlags);
    in_.reads.clear();
    uint32_t set = 0;
    // modified is 0, so nothing is read again and no GPU call is made, while set still reports the
    // fill as set.
    ASSERT_TRUE(engine_.Set(in_, DFXL_FILLRECTANGLE, 0, zuvextest::kAll17, set));
    EXPECT_EQ(in_.reads.count("destination") + in_.reads.count("colour") + in_.reads.count("srcBlend"), 0u);
    EXPECT_EQ(set, static_cast<uint32_t>(DFXL_FILLRECTANGLE));
    EXPECT_TRUE(tarvikstandin::Calls().empty());
}

TEST_F(EngineTest, ColourChangeAlsoReReadsBothBlendFunctions)
{
    in_.drawingFlags = DSDRAW_BLEND;
    SetAll(DFXL_FILLRECTANGLE);
    in_.reads.clear();
    // The fake's blend values change without their own modified flags, so only the colour flag can
    // make Set read them again.
    in_.srcBlend = DSBF_ONE;
    in_.dstBlend = DSBF_ZERO;
    uint32_t set = 0;
    ASSERT_TRUE(engine_.Set(in_, DFXL_FILLRECTANGLE, kModColor, zuvextest::kAll17, set));
    EXPECT_EQ(in_.reads["colour"], 1);
    EXPECT_EQ(in_.reads["srcBlend"], 1);
    EXPECT_EQ(in_.reads["dstBlend"], 1);
    // The new blend values have reached the state, proving the colour change re-read both.
    EXPECT_EQ(state_.srcBlend, static_cast<uint32_t>(DSBF_ONE));
    EXPECT_EQ(state_.dstBlend, static_cast<uint32_t>(DSBF_ZERO));

    in_.reads.clear();
    // A source-blend change alone reads only that one value again.
    ASSERT_TRUE(engine_.Set(in_, DFXL_FILLRECTANGLE, kModSrcBlend, zuvextest::kAll17, set));
    EXPECT_EQ(in_.reads.count("colour") + in_.reads.count("dstBlend"), 0u);
    EXPECT_EQ(in_.reads["srcBlend"], 1);
}

TEST_F(EngineTest, BlitKeysAreUsedWhileTheFlagsAskForThem)
{
    // The destination key flag makes SetAll cache the fake's dstKey, 0x5678, for the first blit.
    in_.blittingFlags = DSBLIT_DST_COLORKEY;
    SetAll(DFXL_BLIT);
    ASSERT_TRUE(engine_.Blit({0, 0, 8, 8}, 1, 1));
    in_.blittingFlags = DSBLIT_NOFX;
    uint32_t set = 0;
    ASSERT_TRUE(engine_.Set(in_, DFXL_BLIT, kModBlittingFlags, zuvextest::kAll17, set));
    // Clearing the flag releases the key: its in-use mark and its valid bit are both dropped, so a
    // later request must read it again.
    EXPECT_EQ(state_.dstKeyInUse, 0);
    EXPECT_EQ(state_.valid & kValidDstKey, 0u);
    ASSERT_TRUE(engine_.Blit({0, 0, 8, 8}, 1, 1));
    std::vector<tarvikstandin::Call> blits = CallsNamed("DDI_GPU_Blit");
    ASSERT_EQ(blits.size(), 2u);
    // The nine words are laid out as the BlitWords test shows; the sixth, the destination key,
    // carries the fake's 0x5678.
    EXPECT_NE(blits[0].args.find("words=0x0,0x0,0xff,0xffffffff,0x0,0x5678,0x0,0x0,0x0"), std::string::npos)
        << blits[0].args;
    // On the second blit the last five words, keys and mask, are all 0.
    EXPECT_NE(blits[1].args.find(",0x0,0x0,0x0,0x0,0x0"), std::string::npos) << blits[1].args;
}

TEST_F(EngineTest, AFillReleasesTheSourceKeyAndMask)
{
    in_.blittingFlags = DSBLIT_SRC_COLORKEY | DSBLIT_SRC_MASK_ALPHA;
    SetAll(DFXL_BLIT);
    // The source key and mask are cached and marked in use; the mask's first field, 0x30000, is
    // the fake's mask offset.
    EXPECT_EQ(state_.srcKeyInUse, 1);
    EXPECT_EQ(state_.maskInUse, 1);
    EXPECT_EQ(state_.mask.offset, 0x30000u);
    uint32_t set = 0;
    // A fill being set, even with nothing modified, drops the source key and mask and zeroes the
    // cached key, so a later blit must read them again.
    ASSERT_TRUE(engine_.Set(in_, DFXL_FILLRECTANGLE, 0, zuvextest::kAll17, set));
    EXPECT_EQ(state_.srcKeyInUse, 0);
    EXPECT_EQ(state_.srcKey, 0u);
    EXPECT_EQ(state_.maskInUse, 0);
    EXPECT_EQ(state_.valid & (kValidSrcKey | kValidMask), 0u);
}

TEST_F(EngineTest, OtherFunctionsAreNotTheEngines)
{
    // set is preset so the test can show that a refused function leaves it unchanged.
    uint32_t set = 0x77;
    EXPECT_FALSE(engine_.Set(in_, DFXL_DRAWLINE, zuvextest::kAll17, zuvextest::kAll17, set));
    EXPECT_EQ(set, 0x77u);
}

TEST_F(EngineTest, ChangedLut8PaletteIsSentWithTheSurface)
{
    // The palette has 300 entries, more than a LUT8 surface can index.
    std::vector<DFBColor> palette(300, DFBColor{0x80, 0x11, 0x22, 0x33});
    in_.destination = {0x4000, 64, 64, 8, DSPF_LUT8, palette.data(), 300, true};
    SetAll(DFXL_FILLRECTANGLE);
    std::vector<tarvikstandin::Call> sent = CallsNamed("DDI_GPU_SetSurfacePalette");
    ASSERT_EQ(sent.size(), 1u);
    // count is capped at 256; the first entry is packed as ARGB 0x80112233, and the surface is
    // written as offset/pitch/width x height/GPU format code, 1 being LUT8's code.
    EXPECT_EQ(sent[0].args, "surface=0x4000/64/64x8/1 count=256 first=0x80112233");
    // The state is told that the palette went to the destination.
    EXPECT_EQ(in_.palettesSent, std::vector<bool>{true});

    // An unchanged palette is not sent again.
    in_.destination.paletteChanged = false;
    uint32_t set = 0;
    // The destination is read again, but with paletteChanged false no second upload is made.
    ASSERT_TRUE(engine_.Set(in_, DFXL_FILLRECTANGLE, kModDestination, zuvextest::kAll17, set));
    EXPECT_EQ(CallsNamed("DDI_GPU_SetSurfacePalette").size(), 1u);
}

TEST(Clipping, FillsAreCutToTheClip)
{
    // In these cases the clip's third and fourth values act as right and bottom edges: a fill at
    // 90 that is 30 wide is cut to 100 - 90 = 10.
    const Clip clip{0, 0, 100, 100};
    struct Case {
        Rect in;
        Clipped clipped;
        Rect out;
    };
    // Rows: -10 is cut to 0, leaving 30 - 10 = 20; at 200 the width becomes 100 - 200 = -100 and
    // nothing is drawn; at 100 the width is 0, yet the result is still Draw.
    const Case cases[] = {
        {{-10, 5, 30, 20}, Clipped::Draw, {0, 5, 20, 20}},
        {{90, 95, 30, 20}, Clipped::Draw, {90, 95, 10, 5}},
        {{200, 0, 10, 10}, Clipped::Nothing, {200, 0, -100, 10}},
        {{100, 0, 10, 10}, Clipped::Draw, {100, 0, 0, 10}},
    };
    for (const Case& c : cases) {
        Rect r = c.in;
        EXPECT_EQ(ClipFill(r, clip), c.clipped);
        EXPECT_EQ(std::make_tuple(r.x, r.y, r.w, r.h), std::make_tuple(c.out.x, c.out.y, c.out.w, c.out.h));
    }
    Rect r{-5, -5, 10, 10};
    // The clip reaches to -20, but the resulting positions are still 0.
    EXPECT_EQ(ClipFill(r, Clip{-20, -20, 10, 10}), Clipped::Draw);
    EXPECT_EQ(std::make_tuple(r.x, r.y), std::make_tuple(0, 0)) << "negative positions become 0";
}

TEST(Clipping, BlitSourceMovesWithTheCutDestination)
{
    Rect source{10, 20, 30, 40};
    int32_t dx = -4, dy = 80;
    // The left cut of 4 moves dx to 0, the source x to 10 + 4 = 14 and its width to 30 - 4 = 26;
    // the bottom edge 80 + 40 = 120 is cut to 100, giving height 20 and leaving the source y as it
    // was.
    EXPECT_EQ(ClipBlit(source, dx, dy, Clip{0, 0, 100, 100}), Clipped::Draw);
    EXPECT_EQ(std::make_tuple(source.x, source.y, source.w, source.h, dx, dy), std::make_tuple(14, 20, 26, 20, 0, 80));
}

TEST(Clipping, StretchSourceScalesWithTheKeptDestination)
{
    Rect source{0, 0, 100, 60}, destination{-10, 10, 50, 30};
    EXPECT_EQ(ClipStretch(source, destination, Clip{0, 0, 30, 100}), Clipped::Draw);
    // Left: 40 of 50 kept, source 100 -> 80 starting at 20; right: 30 of 40 kept, 80 -> 60.
    EXPECT_EQ(std::make_tuple(source.x, source.w, destination.x, destination.w), std::make_tuple(20, 60, 0, 30));
    EXPECT_EQ(std::make_tuple(source.y, source.h, destination.y, destination.h), std::make_tuple(0, 60, 10, 30));

    Rect gone{0, 0, 10, 10}, far{200, 0, 10, 10};
    // The destination lies wholly right of the clip.
    EXPECT_EQ(ClipStretch(gone, far, Clip{0, 0, 100, 100}), Clipped::Nothing);
}

// Rectangles at the ends of int32_t: the cut never overflows, and what is left to draw lies within
// the clip.
TEST(Clipping, ExtremeRectanglesAreCutWithoutOverflow)
{
    const Clip clip{0, 0, 100, 100};
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    struct Case {
        Rect source;  // a fill's rectangle, or a blit's source
        int32_t dx, dy;
        Clipped clipped;
        Rect out;  // the fill's rectangle or the blit's destination, when drawn
    };
    // kMin + kMax ends at -1, before the clip, so nothing is drawn; kMin + 1 + kMax ends exactly
    // at 0, giving Draw with width 0; negative sizes draw nothing, and -1 with kMax sizes covers
    // the whole clip.
    const Case fills[] = {
        {{kMin, 0, kMax, 10}, 0, 0, Clipped::Nothing, {}},
        {{50, 0, kMax, 10}, 0, 0, Clipped::Draw, {50, 0, 50, 10}},
        {{kMax, kMax, kMax, kMax}, 0, 0, Clipped::Nothing, {}},
        {{kMin, kMin, -1, -1}, 0, 0, Clipped::Nothing, {}},
        {{-1, -1, kMax, kMax}, 0, 0, Clipped::Draw, {0, 0, 100, 100}},
        {{kMin + 1, 20, kMax, 10}, 0, 0, Clipped::Draw, {0, 20, 0, 10}},
    };
    for (const Case& c : fills) {
        Rect r = c.source;
        ASSERT_EQ(ClipFill(r, clip), c.clipped) << r.x << "," << r.y << " " << r.w << "x" << r.h;
        if (c.clipped == Clipped::Draw) {
            EXPECT_EQ(std::make_tuple(r.x, r.y, r.w, r.h), std::make_tuple(c.out.x, c.out.y, c.out.w, c.out.h));
        }
    }
    // dx 50 with width kMax is cut to 50; dx kMin and dx, dy kMax leave nothing; source x kMax
    // with dx -5 still clips to width 15, since the clip does not test the source position.
    const Case blits[] = {
        {{0, 0, kMax, 10}, 50, 0, Clipped::Draw, {50, 0, 50, 10}},
        {{10, 0, 10, 10}, kMin, 0, Clipped::Nothing, {}},
        {{kMax, 0, 20, 10}, -5, 0, Clipped::Draw, {0, 0, 15, 10}},
        {{0, kMin, 10, 20}, 0, -5, Clipped::Draw, {0, 0, 10, 15}},
        {{0, 0, 10, 10}, kMax, kMax, Clipped::Nothing, {}},
    };
    for (const Case& c : blits) {
        Rect source = c.source;
        int32_t dx = c.dx, dy = c.dy;
        ASSERT_EQ(ClipBlit(source, dx, dy, clip), c.clipped) << dx << "," << dy;
        if (c.clipped == Clipped::Draw) {
            EXPECT_EQ(std::make_tuple(dx, dy, source.w, source.h), std::make_tuple(c.out.x, c.out.y, c.out.w, c.out.h));
        }
    }
    struct StretchCase {
        Rect source, destination;
        Clipped clipped;
        Rect out;  // the destination, when drawn
    };
    // kMax - 5 + 10 would pass INT32_MAX, and these rows draw nothing; a width-kMax destination
    // starting at 50 keeps 50.
    const StretchCase stretches[] = {
        {{0, 0, 16, 16}, {kMin, 0, kMax, 10}, Clipped::Nothing, {}},
        {{0, 0, 16, 16}, {kMax - 5, 0, 10, 16}, Clipped::Nothing, {}},
        {{0, 0, 16, 16}, {50, 0, kMax, 16}, Clipped::Draw, {50, 0, 50, 16}},
        {{kMax, kMax, kMax, kMax}, {kMin, kMin, kMax, kMax}, Clipped::Nothing, {}},
        {{0, 0, 16, 16}, {-10, kMin, kMax, kMax}, Clipped::Nothing, {}},
    };
    for (const StretchCase& c : stretches) {
        Rect source = c.source, destination = c.destination;
        ASSERT_EQ(ClipStretch(source, destination, clip), c.clipped) << destination.x << "," << destination.y;
        if (c.clipped == Clipped::Draw) {
            EXPECT_EQ(std::make_tuple(destination.x, destination.y, destination.w, destination.h),
                std::make_tuple(c.out.x, c.out.y, c.out.w, c.out.h));
        }
    }
}

TEST(Stretch, MoreThanFifteenTimesSmallerIsRefused)
{
    // 1600 to 100 is 16:1 and refused, 1600 to 107 is about 14.95:1 and accepted; vertically 1600
    // to 106 is about 15.09:1 and refused; a zero source or destination size is refused.
    EXPECT_FALSE(StretchAccepted({0, 0, 1600, 10}, {0, 0, 100, 10}));
    EXPECT_TRUE(StretchAccepted({0, 0, 1600, 10}, {0, 0, 107, 10}));
    EXPECT_FALSE(StretchAccepted({0, 0, 16, 1600}, {0, 0, 16, 106}));
    EXPECT_FALSE(StretchAccepted({0, 0, 0, 10}, {0, 0, 10, 10}));
    EXPECT_FALSE(StretchAccepted({0, 0, 10, 10}, {0, 0, 10, 0}));
}

TEST(BlitWords, FollowTheBlittingFlags)
{
    // Each field holds a distinct value, so every word's origin can be seen in the expected
    // arrays.
    DeviceState s{};
    s.srcBlend = 5;
    s.dstBlend = 6;
    s.colour = {0x40, 0x11, 0x22, 0x33};
    s.srcKey = 0xAA;
    s.dstKey = 0xBB;
    s.mask = {0x9000, 0, 7, 9, 0x3};
    using Words = std::array<uint32_t, 9>;
    struct Case {
        uint32_t flags;
        Words words;
    };
    // Words 0 and 1 are always the blends; word 2 is 255 unless a colour-alpha flag takes the
    // colour's first value, 0x40; word 3 is all ones unless the state-colour flag packs the
    // colour; words 4 and 5 are the keys and words 6 to 8 the mask, each set only under its own
    // flag, with the mask's third and fourth fields packed as 7 | 9 << 16.
    const Case cases[] = {
        {0, {5, 6, 255, 0xFFFFFFFF, 0, 0, 0, 0, 0}},
        {DSBLIT_BLEND_COLORALPHA, {5, 6, 0x40, 0xFFFFFFFF, 0, 0, 0, 0, 0}},
        {kBlitPlatformColorAlpha, {5, 6, 0x40, 0xFFFFFFFF, 0, 0, 0, 0, 0}},
        {kBlitPlatformStateColor, {5, 6, 255, 0x40112233, 0, 0, 0, 0, 0}},
        {DSBLIT_SRC_COLORKEY | DSBLIT_DST_COLORKEY, {5, 6, 255, 0xFFFFFFFF, 0xAA, 0xBB, 0, 0, 0}},
        {DSBLIT_SRC_MASK_ALPHA, {5, 6, 255, 0xFFFFFFFF, 0, 0, 0x9000, 7 | 9 << 16, 0x3}},
    };
    for (const Case& c : cases) {
        s.blittingFlags = c.flags;
        EXPECT_EQ(BlitWords(s), c.words) << std::hex << c.flags;
    }
}

TEST(Blend, OneSimpleFunctionIsEnough)
{
    // A pair passes when either function is accepted on its own; the first two pass through one
    // side each, the last two through neither.
    EXPECT_TRUE(BlendAccepted(DSBF_SRCCOLOR, DSBF_INVSRCALPHA));
    EXPECT_TRUE(BlendAccepted(DSBF_INVDESTALPHA, DSBF_DESTCOLOR));
    EXPECT_FALSE(BlendAccepted(DSBF_SRCCOLOR, DSBF_INVSRCCOLOR));
    EXPECT_FALSE(BlendAccepted(DSBF_SRCALPHASAT, DSBF_DESTCOLOR));
}

TEST_F(EngineTest, FillReachesTheGpuClipped)
{
    in_.drawingFlags = DSDRAW_DST_COLORKEY;
    SetAll(DFXL_FILLRECTANGLE);
    // A zero-width fill is refused before clipping and returns false, leaving it to DirectFB; a
    // fill cut away entirely returns true with no call.
    EXPECT_FALSE(engine_.Fill({5, 5, 0, 10})) << "an empty fill is left to DirectFB";
    EXPECT_TRUE(engine_.Fill({200, 5, 10, 10})) << "nothing left after the clip";
    EXPECT_TRUE(CallsNamed("DDI_GPU_FillRectangle").empty());
    EXPECT_TRUE(engine_.Fill({-10, 5, 30, 20}));
    std::vector<tarvikstandin::Call> fills = CallsNamed("DDI_GPU_FillRectangle");
    ASSERT_EQ(fills.size(), 1u);
    // -10 is cut to 0, giving width 20; the colour is the fake's colour packed as ARGB, and key is
    // the fake's destination key.
    EXPECT_EQ(
        fills[0].args, "dst=0x1000/400/100x100/0 rect=0,5,20x20 colour=0xff102030 flags=0x2 blend=0,0 key=0x5678");
}

TEST_F(EngineTest, BlitReachesTheGpuWithItsSourceMoved)
{
    SetAll(DFXL_BLIT);
    // A zero-width source is refused before clipping.
    EXPECT_FALSE(engine_.Blit({10, 0, 0, 8}, 0, 0));
    // dx -4 moves the source x to 10 + 4 = 14 and its width to 20 - 4 = 16; the point becomes 0,3.
    EXPECT_TRUE(engine_.Blit({10, 2, 20, 8}, -4, 3));
    std::vector<tarvikstandin::Call> blits = CallsNamed("DDI_GPU_Blit");
    ASSERT_EQ(blits.size(), 1u);
    EXPECT_EQ(blits[0].args,
        "src=0x20000/128/32x32/0 rect=14,2,16x8 dst=0x1000/400/100x100/0 at=0,3 flags=0x0 "
        "words=0x0,0x0,0xff,0xffffffff,0x0,0x0,0x0,0x0,0x0");
}

TEST_F(EngineTest, StretchBlitReachesTheGpuUpToFifteenToOne)
{
    // The source surface is widened so that a 1600-wide source rectangle lies within it.
    in_.source.width = 1600;
    SetAll(DFXL_STRETCHBLIT);
    EXPECT_FALSE(engine_.StretchBlit({0, 0, 1600, 10}, {0, 0, 100, 10}));
    // 107 fits within 15:1, while the 100-wide attempt above is 16:1 and made no call.
    EXPECT_TRUE(engine_.StretchBlit({0, 0, 1600, 10}, {0, 0, 107, 10}));
    std::vector<tarvikstandin::Call> stretches = CallsNamed("DDI_GPU_StretchBlit");
    ASSERT_EQ(stretches.size(), 1u);
    // The destination 107 is cut to the clip's 100, and the source is scaled along: 1600 * 100 /
    // 107 is about 1495.3, kept as 1495.
    EXPECT_NE(stretches[0].args.find("rect=0,0,1495x10 dst=0x1000/400/100x100/0 to=0,0,100x10"), std::string::npos)
        << "cut at the clip, with the source scaled along: " << stretches[0].args;
}

// Whatever rectangles DirectFB hands over, the GPU is never given one beyond its surface (source
// 32 x 32, destination and clip 100 x 100): what is cut away entirely is done, what would reach
// beyond the surface is left to DirectFB.
TEST_F(EngineTest, NoRectangleBeyondItsSurfaceReachesTheGpu)
{
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    struct Case {
        const char* operation;  // fill, blit or stretch
        Rect source;            // the fill's rectangle, or the blit's source
        Rect destination;       // the blit's destination point, or the stretch's destination
        bool done;
        const char* rects;  // the GPU call's rectangles, or null for none
    };
    // A blit is refused when its clipped source passes the 32-wide source, for example kMax + 5 or
    // 50 wide; a stretch from x kMax is refused; cuts that leave nothing return true without a
    // call.
    const Case cases[] = {
        {"fill", {kMin, 0, kMax, 10}, {}, true, nullptr},
        {"fill", {50, 0, kMax, 10}, {}, true, "rect=50,0,50x10"},
        {"fill", {kMin, kMin, -1, -1}, {}, true, nullptr},
        {"fill", {kMax, kMax, kMax, kMax}, {}, true, nullptr},
        {"blit", {0, 0, kMax, 10}, {50, 0, 0, 0}, false, nullptr},
        {"blit", {10, 0, 10, 10}, {kMin, 0, 0, 0}, true, nullptr},
        {"blit", {kMax, 0, 20, 10}, {-5, 0, 0, 0}, false, nullptr},
        {"blit", {0, 0, 10, 10}, {kMax, kMax, 0, 0}, true, nullptr},
        {"blit", {4, 0, 20, 10}, {-5, 0, 0, 0}, true, "rect=9,0,15x10 dst=0x1000/400/100x100/0 at=0,0"},
        {"stretch", {0, 0, 16, 16}, {kMin, 0, kMax, 10}, true, nullptr},
        {"stretch", {0, 0, 16, 16}, {kMax - 5, 0, 10, 16}, true, nullptr},
        {"stretch", {0, 0, 16, 16}, {50, 0, kMax, 16}, true, "rect=0,0,0x16 dst=0x1000/400/100x100/0 to=50,0,50x16"},
        {"stretch", {kMax, 0, 16, 16}, {0, 0, 16, 16}, false, nullptr},
    };
    for (const Case& c : cases) {
        const std::string operation = c.operation;
        tarvikstandin::Reset();
        // Stretch rows are set through DFXL_BLIT too, and their expected results hold with the
        // values that set caches.
        SetAll(operation == "fill" ? DFXL_FILLRECTANGLE : DFXL_BLIT);
        const Rect& s = c.source;
        const Rect& d = c.destination;
        bool done = operation == "fill" ? engine_.Fill(s)
            : operation == "blit"       ? engine_.Blit(s, d.x, d.y)
                                        : engine_.StretchBlit(s, d);
        std::string where = operation + " " + std::to_string(s.x) + "," + std::to_string(s.y) + " " +
            std::to_string(s.w) + "x" + std::to_string(s.h) + " to " + std::to_string(d.x) + "," + std::to_string(d.y);
        EXPECT_EQ(done, c.done) << where;
        std::vector<tarvikstandin::Call> calls = tarvikstandin::Calls();
        if (c.rects == nullptr) {
            // The streamed message is evaluated only when the expectation fails, that is when
            // calls is not empty, so front() always has an element.
            EXPECT_TRUE(calls.empty()) << where << ": " << calls.front().Line();
        } else {
            ASSERT_EQ(calls.size(), 1u) << where;
            EXPECT_NE(calls[0].args.find(c.rects), std::string::npos) << where << ": " << calls[0].Line();
        }
    }
}

TEST_F(EngineTest, GpuFailuresAreLeftToDirectFB)
{
    SetAll(DFXL_BLIT);
    // All three drawing calls are forced to fail at once.
    for (const char* name : {"DDI_GPU_FillRectangle", "DDI_GPU_Blit", "DDI_GPU_StretchBlit"})
        tarvikstandin::SetResult(name, -1);
    EXPECT_FALSE(engine_.Fill({0, 0, 4, 4}));
    EXPECT_FALSE(engine_.Blit({0, 0, 4, 4}, 0, 0));
    EXPECT_FALSE(engine_.StretchBlit({0, 0, 4, 4}, {0, 0, 8, 8}));
    // Failures are reported as debug lines rather than errors, and each operation returns false so
    // that DirectFB draws it instead.
    EXPECT_EQ(report_.DebugCount("]: FillRect H/W accelration failure."), 1u);
    EXPECT_EQ(report_.DebugCount("]: Blit H/W accelration failure."), 1u);
    EXPECT_EQ(report_.DebugCount("]: Stretch Blit H/W accelration failure."), 1u);
    // The last debug line went to the Blt domain.
    EXPECT_EQ(report_.debug.back().first, Domain::Blt);
}

TEST_F(EngineTest, SyncWaitsForTheGpuOnceBound)
{
    // Before the drawing part is bound, Sync returns true without calling the GPU.
    EXPECT_TRUE(engine_.Sync()) << "nothing to wait for before the drawing part is bound";
    EXPECT_TRUE(tarvikstandin::Calls().empty());
    EXPECT_FALSE(gpu_.Bound()) << "syncing does not bind";
    gpu_.Bind();
    EXPECT_TRUE(engine_.Sync());
    // A result of 1, not only -1, makes Sync fail.
    tarvikstandin::SetResult("DDI_GPU_SyncGraphic", 1);
    EXPECT_FALSE(engine_.Sync());
    EXPECT_EQ(CallsNamed("DDI_GPU_SyncGraphic").size(), 2u);
    // The failure is reported as a debug line ending in a bracketed file name.
    EXPECT_EQ(report_.DebugCount("DDI_GPU_SyncGraphic failure. [Engine.cpp:"), 1u);
}

}  // namespace
