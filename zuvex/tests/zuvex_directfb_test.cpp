// DirectFB itself loads the module (devmem system over a memory file, accelerator 147, the module
// folder on DirectFB's command line) and draws through it. Every drawing is done twice: on a
// surface in video memory, where the module hands it to the stand-in GPU, and on a twin in system
// memory, where DirectFB's software renderer draws it; the two must match pixel by pixel, and the
// stand-in's call log shows which path each took.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "DirectFBFixture.h"

namespace {

// The shared IDirectFB held by the global DirectFBEnvironment that is registered at the end of
// this file.
IDirectFB* Dfb()
{
    return DirectFBEnvironment::Dfb();
}

// A surface released at the end of its scope.
class Surface {
public:
    Surface() = default;
    explicit Surface(IDirectFBSurface* s) : s_(s) {}
    Surface(Surface&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
    // Swapping rather than overwriting hands the old surface to other, whose destructor then
    // releases it.
    Surface& operator=(Surface&& other) noexcept
    {
        std::swap(s_, other.s_);
        return *this;
    }
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    ~Surface()
    {
        if (s_ != nullptr)
            s_->Release(s_);
    }
    IDirectFBSurface* operator->() const { return s_; }
    IDirectFBSurface* get() const { return s_; }

private:
    IDirectFBSurface* s_ = nullptr;
};

Surface Create(int w, int h, DFBSurfacePixelFormat format, zuvexhost::Memory memory)
{
    IDirectFBSurface* s = nullptr;
    // A failed creation is recorded without stopping the test; the Surface then holds whatever
    // pointer CreateSurface left in s.
    EXPECT_EQ(zuvexhost::CreateSurface(Dfb(), w, h, format, memory, &s), DFB_OK);
    return Surface(s);
}

std::vector<DFBColor> Palette(uint32_t seed)
{
    std::vector<DFBColor> entries(256);
    // Seeded so that the same seed always gives the same 256 colours; Palette(7) is both the
    // default twin palette and the source of the fill colours.
    std::mt19937 random(seed);
    for (DFBColor& c : entries)
        c = {
            static_cast<u8>(random()), static_cast<u8>(random()), static_cast<u8>(random()), static_cast<u8>(random())};
    return entries;
}

// Entry i is white with alpha i: what an A8 pixel of value i becomes.
std::vector<DFBColor> AlphaPalette()
{
    std::vector<DFBColor> entries(256);
    for (int i = 0; i < 256; ++i)
        entries[i] = {static_cast<u8>(i), 0xFF, 0xFF, 0xFF};
    return entries;
}

void SetPalette(const Surface& s, const std::vector<DFBColor>& entries)
{
    IDirectFBPalette* palette = nullptr;
    // ASSERT in a void function returns early on failure; the palette reference is released after
    // the entries are set.
    ASSERT_EQ(s->GetPalette(s.get(), &palette), DFB_OK);
    ASSERT_EQ(palette->SetEntries(palette, entries.data(), static_cast<unsigned>(entries.size()), 0), DFB_OK);
    palette->Release(palette);
}

// The pixel rows of a surface, without the padding at their ends.
std::vector<uint8_t> Bytes(const Surface& s)
{
    int w = 0, h = 0;
    DFBSurfacePixelFormat format = DSPF_UNKNOWN;
    s->GetSize(s.get(), &w, &h);
    s->GetPixelFormat(s.get(), &format);
    // Only w pixels per row are copied, leaving out the padding up to the pitch. Video and system
    // memory may pad rows differently, and that padding must not count as a difference.
    const size_t row = static_cast<size_t>(w) * DFB_BYTES_PER_PIXEL(format);
    std::vector<uint8_t> bytes;
    void* data = nullptr;
    int pitch = 0;
    EXPECT_EQ(s->Lock(s.get(), DSLF_READ, &data, &pitch), DFB_OK);
    for (int y = 0; y < h; ++y)
        bytes.insert(
            bytes.end(), static_cast<uint8_t*>(data) + y * pitch, static_cast<uint8_t*>(data) + y * pitch + row);
    s->Unlock(s.get());
    return bytes;
}

// A surface in video memory and its twin in system memory, of one size, format, palette and
// content.
struct Twin {
    Surface gpu;
    Surface soft;
    DFBSurfacePixelFormat format;

    void Both(const std::function<void(IDirectFBSurface*, bool gpu)>& draw) const
    {
        // The video-memory surface is always drawn first; the bool tells the callback which of the
        // two it has.
        draw(gpu.get(), true);
        draw(soft.get(), false);
    }
};

Twin MakeTwin(
    int w, int h, DFBSurfacePixelFormat format, uint32_t seed, const std::vector<DFBColor>& palette = Palette(7))
{
    Twin t{Create(w, h, format, zuvexhost::Memory::Video), Create(w, h, format, zuvexhost::Memory::System), format};
    // The palette is set before the content is written, so the random LUT8 index bytes refer to
    // the same colours on both twins.
    if (format == DSPF_LUT8) {
        SetPalette(t.gpu, palette);
        SetPalette(t.soft, palette);
    }
    std::mt19937 random(seed);
    const size_t row = static_cast<size_t>(w) * DFB_BYTES_PER_PIXEL(format);
    std::vector<uint8_t> content(row * h);
    for (uint8_t& b : content)
        b = static_cast<uint8_t>(random());
    for (const Surface* s : {&t.gpu, &t.soft}) {
        void* data = nullptr;
        int pitch = 0;
        // Both twins get the same random bytes, written row by row at each surface's own pitch.
        EXPECT_EQ((*s)->Lock(s->get(), DSLF_WRITE, &data, &pitch), DFB_OK);
        for (int y = 0; y < h; ++y)
            std::memcpy(static_cast<uint8_t*>(data) + y * pitch, &content[y * row], row);
        (*s)->Unlock(s->get());
    }
    return t;
}

void ExpectSame(const Twin& t)
{
    std::vector<uint8_t> gpu = Bytes(t.gpu), soft = Bytes(t.soft);
    ASSERT_EQ(gpu.size(), soft.size());
    auto diff = std::mismatch(gpu.begin(), gpu.end(), soft.begin());
    // Reports the first differing byte and the value on each side.
    EXPECT_TRUE(diff.first == gpu.end()) << "first difference at byte " << (diff.first - gpu.begin()) << ": GPU "
                                         << int(*diff.first) << ", software " << int(*diff.second);
}

// The GPU calls of the test's own drawing. DirectFB also works on its own threads (its layer
// contexts are cleared, flipped and copied from its dispatch thread when a test releases a layer)
// and that work may land in any later test: only the test's thread counts.
std::vector<tarvikstandin::Call> OwnCalls()
{
    // Counts only this thread's calls, so that GPU work DirectFB's own threads do for an earlier
    // test is not counted here.
    return tarvikstandin::CallsOfThisThread();
}

size_t GpuCalls(const std::string& name)
{
    std::vector<tarvikstandin::Call> calls = OwnCalls();
    return static_cast<size_t>(
        std::count_if(calls.begin(), calls.end(), [&](const tarvikstandin::Call& c) { return c.name == name; }));
}

std::string FormatName(DFBSurfacePixelFormat format)
{
    struct Name {
        DFBSurfacePixelFormat format;
        const char* name;
    };
    static const Name names[] = {{DSPF_ARGB, "ARGB"}, {DSPF_RGB16, "RGB16"}, {DSPF_ARGB1555, "ARGB1555"},
        {DSPF_ARGB4444, "ARGB4444"}, {DSPF_LUT8, "LUT8"}, {DSPF_A8, "A8"}};
    for (const Name& n : names)
        if (n.format == format)
            return n.name;
    // Names the test parameters; any format not in the table is named "other".
    return "other";
}

class DirectFBTest : public ::testing::Test {
protected:
    void SetUp() override { tarvikstandin::Reset(); }
};

TEST_F(DirectFBTest, DirectFBRunsTheModulesDeviceScreenAndLayers)
{
    DFBGraphicsDeviceDescription device{};
    ASSERT_EQ(Dfb()->GetDeviceDescription(Dfb(), &device), DFB_OK);
    EXPECT_STREQ(device.name, "ZUVEX(DEVMEM)");
    EXPECT_STREQ(device.vendor, "Tovan");
    EXPECT_STREQ(device.driver.name, "Tovan ZUVEX Driver (DEVMEM)");
    EXPECT_STREQ(device.driver.vendor, "Tovan Electronics Inc.");
    EXPECT_EQ(device.driver.major, 0);
    EXPECT_EQ(device.driver.minor, 1);
    EXPECT_EQ(static_cast<uint32_t>(device.acceleration_mask), tarvikstandin::DefaultCapability().accelerationMask);
    EXPECT_EQ(static_cast<uint32_t>(device.blitting_flags), tarvikstandin::DefaultCapability().blittingFlags);

    IDirectFBScreen* screen = nullptr;
    ASSERT_EQ(Dfb()->GetScreen(Dfb(), DSCID_PRIMARY, &screen), DFB_OK);
    int w = 0, h = 0;
    EXPECT_EQ(screen->GetSize(screen, &w, &h), DFB_OK);
    screen->Release(screen);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 720);

    std::vector<std::string> layers;
    Dfb()->EnumDisplayLayers(
        Dfb(),
        [](DFBDisplayLayerID, DFBDisplayLayerDescription desc, void* ctx) {
            static_cast<std::vector<std::string>*>(ctx)->push_back(desc.name);
            return DFENUM_OK;
        },
        &layers);
    // Three regions, of which 1 and 2 are usable: two layers.
    EXPECT_EQ(layers, (std::vector<std::string>{"Primary Layer", "Layer 1"}));
}

class FillTest : public DirectFBTest, public ::testing::WithParamInterface<DFBSurfacePixelFormat> {};

TEST_P(FillTest, MatchesTheSoftwareRenderer)
{
    Twin t = MakeTwin(64, 48, GetParam(), 1);
    // Each fill colour is an entry of this palette, so it is also present in the LUT8 surfaces'
    // palette.
    const std::vector<DFBColor> palette = Palette(7);  // also the LUT8 surfaces' palette
    struct Fill {
        DFBColor colour;
        DFBRectangle rect;
    };
    const Fill fills[] = {
        {palette[3], {1, 2, 10, 10}},
        {palette[200], {-5, 20, 30, 8}},  // cut at the left edge
        {palette[77], {50, 40, 40, 40}},  // and at the right and bottom edges
        {palette[150], {20, 0, 1, 48}},
    };
    t.Both([&](IDirectFBSurface* s, bool) {
        for (const Fill& f : fills) {
            s->SetColor(s, f.colour.r, f.colour.g, f.colour.b, f.colour.a);
            s->FillRectangle(s, f.rect.x, f.rect.y, f.rect.w, f.rect.h);
        }
        // DFBRegion corners are inclusive, so the clip is the 20 x 20 square from (10, 10) to (29,
        // 29).
        DFBRegion clip = {10, 10, 29, 29};
        s->SetClip(s, &clip);
        s->FillRectangle(s, 0, 0, 64, 48);  // cut by the clip
        s->FillRectangle(s, 40, 40, 5, 5);  // outside the clip: nothing
    });
    ExpectSame(t);
    // The four fills each leave something visible, as does the clipped full-surface fill; the fill
    // outside the clip makes no call. That gives 5.
    EXPECT_EQ(GpuCalls("DDI_GPU_FillRectangle"), 5u) << "one GPU call per visible fill";
}

INSTANTIATE_TEST_SUITE_P(Formats, FillTest,
    ::testing::Values(DSPF_ARGB, DSPF_RGB16, DSPF_ARGB1555, DSPF_ARGB4444, DSPF_LUT8),
    [](const ::testing::TestParamInfo<DFBSurfacePixelFormat>& p) { return FormatName(p.param); });

TEST_F(DirectFBTest, FillWithDestinationColourKeyMatches)
{
    for (DFBSurfacePixelFormat format : {DSPF_ARGB, DSPF_RGB16}) {
        SCOPED_TRACE(FormatName(format));
        tarvikstandin::Reset();
        Twin t = MakeTwin(32, 32, format, 2);
        // Key the colour of pixel (0, 0) of the content, which recurs nowhere else by design
        // of the test: paint a 4 x 4 block in it first.
        t.Both([](IDirectFBSurface* s, bool) {
            s->SetColor(s, 0x10, 0x20, 0x30, 0xFF);
            // The 4 x 4 block makes the keyed colour present, so the keyed fill below has pixels
            // it must spare.
            s->FillRectangle(s, 4, 4, 4, 4);
            s->SetDstColorKey(s, 0x10, 0x20, 0x30);
            s->SetDrawingFlags(s, DSDRAW_DST_COLORKEY);
            s->SetColor(s, 0xF0, 0xE0, 0xD0, 0xFF);
            s->FillRectangle(s, 0, 0, 32, 32);
        });
        ExpectSame(t);
        // Both the block fill and the keyed full-surface fill go to the GPU.
        EXPECT_EQ(GpuCalls("DDI_GPU_FillRectangle"), 2u);
    }
}

TEST_F(DirectFBTest, WhatTheGpuCannotDoIsLeftToSoftware)
{
    // An A8 destination accelerates nothing; blending is not in the GPU's drawing flags.
    Twin a8 = MakeTwin(16, 16, DSPF_A8, 3);
    a8.Both([](IDirectFBSurface* s, bool) {
        s->SetColor(s, 1, 2, 3, 0x44);
        s->FillRectangle(s, 2, 2, 8, 8);
    });
    Twin blended = MakeTwin(16, 16, DSPF_ARGB, 4);
    blended.Both([](IDirectFBSurface* s, bool) {
        s->SetDrawingFlags(s, DSDRAW_BLEND);
        s->SetColor(s, 0x80, 0x40, 0x20, 0x80);
        s->FillRectangle(s, 2, 2, 8, 8);
    });
    ExpectSame(a8);
    ExpectSame(blended);
    // Neither the A8 fill nor the blended fill makes any GPU fill call, yet both still match the
    // software result.
    EXPECT_EQ(GpuCalls("DDI_GPU_FillRectangle"), 0u);
}

struct BlitCase {
    DFBSurfacePixelFormat source;
    DFBSurfacePixelFormat destination;
    DFBSurfaceBlittingFlags flags;
    bool accelerated;
};

std::string BlitName(const ::testing::TestParamInfo<BlitCase>& info)
{
    const BlitCase& c = info.param;
    std::string name = FormatName(c.source) + "_to_" + FormatName(c.destination);
    // The flags are appended to the name, so that cases with the same formats get distinct test
    // names.
    if (c.flags & DSBLIT_SRC_COLORKEY)
        name += "_SrcKey";
    if (c.flags & DSBLIT_DST_COLORKEY)
        name += "_DstKey";
    if (c.flags & DSBLIT_BLEND_ALPHACHANNEL)
        name += "_Blended";
    return name;
}

class BlitTest : public DirectFBTest, public ::testing::WithParamInterface<BlitCase> {
protected:
    // Source and destination twins; the keys are colours of pixels of their content.
    void Run(const std::function<void(IDirectFBSurface* dst, IDirectFBSurface* src)>& blits)
    {
        const BlitCase& c = GetParam();
        // The palette is only set on LUT8 surfaces, but palette[5] is always the key colour; with
        // an A8 source it is the alpha palette's entry 5.
        const std::vector<DFBColor> palette = c.source == DSPF_A8 ? AlphaPalette() : Palette(7);
        Twin src = MakeTwin(40, 30, c.source, 11, palette);
        Twin dst = MakeTwin(64, 48, c.destination, 12, palette);
        // The video twins are set up and blitted first, then the system twins get the same steps.
        for (bool gpu : {true, false}) {
            IDirectFBSurface* s = gpu ? src.gpu.get() : src.soft.get();
            IDirectFBSurface* d = gpu ? dst.gpu.get() : dst.soft.get();
            // Plant the key colours so that the keys matter (LUT8 colours are palette colours).
            const DFBColor key = palette[5];
            // Both the index key and the RGB key are set. A LUT8 source keeps only the index key,
            // and the destination gets whichever kind of key its format uses.
            s->SetSrcColorKeyIndex(s, 5);
            if (c.source != DSPF_LUT8)
                s->SetSrcColorKey(s, key.r, key.g, key.b);
            if (c.destination == DSPF_LUT8)
                d->SetDstColorKeyIndex(d, 5);
            else
                d->SetDstColorKey(d, key.r, key.g, key.b);
            for (IDirectFBSurface* planted : {d, s}) {
                planted->SetColor(planted, key.r, key.g, key.b, key.a);
                // SetColorIndex follows SetColor, so LUT8 surfaces paint with index 5 exactly.
                planted->SetColorIndex(planted, 5);
            }
            d->FillRectangle(d, 0, 0, 20, 48);
            // The destination's left 20 columns and the source's columns 10 to 19 hold the key
            // colour, so both colour keys meet matching pixels.
            s->FillRectangle(s, 10, 0, 10, 30);
            d->SetBlittingFlags(d, c.flags);
            blits(d, s);
        }
        // Only the destination is compared; the source is not changed by the blits.
        ExpectSame(dst);
    }
};

TEST_P(BlitTest, MatchesTheSoftwareRenderer)
{
    const BlitCase& c = GetParam();
    Run([](IDirectFBSurface* d, IDirectFBSurface* s) {
        d->Blit(d, s, nullptr, 2, 3);
        DFBRectangle part = {5, 5, 20, 10};
        d->Blit(d, s, &part, -4, 30);    // cut at the left edge
        // The full 40 x 30 source at (50, 40) is cut to 14 x 8 by the 64 x 48 destination.
        d->Blit(d, s, nullptr, 50, 40);  // and at the right and bottom edges
    });
    const size_t blits = GpuCalls("DDI_GPU_Blit");
    EXPECT_EQ(blits, c.accelerated ? 3u : 0u);
    // A LUT8 source needs its palette on the GPU before the blit can be done there.
    if (c.accelerated && c.source == DSPF_LUT8) {
        EXPECT_GE(GpuCalls("DDI_GPU_SetSurfacePalette"), 1u);
    }
}

TEST_P(BlitTest, StretchMatchesTheSoftwareRenderer)
{
    const BlitCase& c = GetParam();
    Run([](IDirectFBSurface* d, IDirectFBSurface* s) {
        DFBRectangle up = {3, 4, 61, 33};
        d->StretchBlit(d, s, nullptr, &up);
        DFBRectangle part = {1, 2, 33, 21}, down = {30, 1, 7, 5};
        // One stretch scales up and one scales down; an accelerated case makes two GPU stretch
        // calls, others make none.
        d->StretchBlit(d, s, &part, &down);
    });
    EXPECT_EQ(GpuCalls("DDI_GPU_StretchBlit"), c.accelerated ? 2u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, BlitTest,
    ::testing::Values(BlitCase{DSPF_ARGB, DSPF_ARGB, DSBLIT_NOFX, true},
        BlitCase{DSPF_RGB16, DSPF_ARGB, DSBLIT_NOFX, true}, BlitCase{DSPF_ARGB1555, DSPF_ARGB, DSBLIT_NOFX, true},
        BlitCase{DSPF_ARGB4444, DSPF_ARGB, DSBLIT_NOFX, true}, BlitCase{DSPF_A8, DSPF_ARGB, DSBLIT_NOFX, true},
        BlitCase{DSPF_LUT8, DSPF_ARGB, DSBLIT_NOFX, true}, BlitCase{DSPF_ARGB, DSPF_RGB16, DSBLIT_NOFX, true},
        BlitCase{DSPF_ARGB, DSPF_ARGB1555, DSBLIT_NOFX, true}, BlitCase{DSPF_ARGB, DSPF_ARGB4444, DSBLIT_NOFX, true},
        BlitCase{DSPF_LUT8, DSPF_RGB16, DSBLIT_NOFX, true}, BlitCase{DSPF_LUT8, DSPF_LUT8, DSBLIT_NOFX, true},
        BlitCase{DSPF_RGB16, DSPF_LUT8, DSBLIT_NOFX, false},
        BlitCase{DSPF_RGB16, DSPF_RGB16, DSBLIT_SRC_COLORKEY, true},
        BlitCase{DSPF_ARGB, DSPF_ARGB, DSBLIT_SRC_COLORKEY, true},
        BlitCase{DSPF_ARGB, DSPF_ARGB, DSBLIT_DST_COLORKEY, true},
        BlitCase{DSPF_ARGB4444, DSPF_RGB16,
            static_cast<DFBSurfaceBlittingFlags>(DSBLIT_SRC_COLORKEY | DSBLIT_DST_COLORKEY), true},
        BlitCase{DSPF_LUT8, DSPF_ARGB, DSBLIT_SRC_COLORKEY, true},
        BlitCase{DSPF_ARGB, DSPF_ARGB, DSBLIT_BLEND_ALPHACHANNEL, false}),
    BlitName);

// DirectFB's software renderer maps colours into a palette through its own colour lookup, which
// a GPU need not share: from A8 into LUT8 only the path is checked.
TEST_F(DirectFBTest, AlphaIntoIndexedIsAcceleratedAndRgbIntoIndexedIsNot)
{
    // Only which path each blit takes is checked; the surfaces' contents are neither set nor
    // compared.
    Surface lut8 = Create(32, 32, DSPF_LUT8, zuvexhost::Memory::Video);
    Surface a8 = Create(16, 16, DSPF_A8, zuvexhost::Memory::Video);
    Surface rgb16 = Create(16, 16, DSPF_RGB16, zuvexhost::Memory::Video);
    lut8->Blit(lut8.get(), a8.get(), nullptr, 0, 0);
    EXPECT_EQ(GpuCalls("DDI_GPU_Blit"), 1u);
    lut8->Blit(lut8.get(), rgb16.get(), nullptr, 0, 0);
    // The count stays at 1: the RGB16 source is not blitted on the GPU.
    EXPECT_EQ(GpuCalls("DDI_GPU_Blit"), 1u);
}

TEST_F(DirectFBTest, StretchLimitIsFifteenToOne)
{
    Twin src = MakeTwin(1600, 2, DSPF_RGB16, 21);
    Twin dst = MakeTwin(120, 2, DSPF_RGB16, 22);
    // 1600 / 100 is 16, past the limit, while 1600 / 107 is about 14.95, within 15 to 1.
    DFBRectangle tooSmall = {0, 0, 100, 2}, fits = {0, 0, 107, 2};
    dst.Both([&](IDirectFBSurface* d, bool gpu) {
        IDirectFBSurface* s = gpu ? src.gpu.get() : src.soft.get();
        d->StretchBlit(d, s, nullptr, &tooSmall);
    });
    ExpectSame(dst);
    EXPECT_EQ(GpuCalls("DDI_GPU_StretchBlit"), 0u) << "the driver declined the 16:1 stretch";
    // The log is cleared between the two stretches, so that the second count stands alone.
    tarvikstandin::Reset();
    dst.Both([&](IDirectFBSurface* d, bool gpu) {
        IDirectFBSurface* s = gpu ? src.gpu.get() : src.soft.get();
        d->StretchBlit(d, s, nullptr, &fits);
    });
    ExpectSame(dst);
    EXPECT_EQ(GpuCalls("DDI_GPU_StretchBlit"), 1u);
}

TEST_F(DirectFBTest, ChangedPaletteReachesTheGpu)
{
    Twin src = MakeTwin(16, 16, DSPF_LUT8, 31);
    Twin dst = MakeTwin(40, 20, DSPF_ARGB, 32);
    auto blit = [&](int x) {
        dst.Both(
            [&](IDirectFBSurface* d, bool gpu) { d->Blit(d, gpu ? src.gpu.get() : src.soft.get(), nullptr, x, 2); });
    };
    blit(0);
    SetPalette(src.gpu, Palette(99));
    SetPalette(src.soft, Palette(99));
    blit(20);
    ExpectSame(dst);
    EXPECT_EQ(GpuCalls("DDI_GPU_Blit"), 2u);
    // The palette is sent once for each blit: first the initial one, then the changed one.
    EXPECT_EQ(GpuCalls("DDI_GPU_SetSurfacePalette"), 2u);
    // The GPU holds the new palette for the source surface.
    std::vector<tarvikstandin::Call> calls = OwnCalls();
    auto sent =
        std::find_if(calls.rbegin(), calls.rend(), [](const auto& c) { return c.name == "DDI_GPU_SetSurfacePalette"; });
    ASSERT_NE(sent, calls.rend());
    const uint32_t offset = static_cast<uint32_t>(std::stoul(sent->args.substr(sent->args.find('=') + 1), nullptr, 16));
    const DFBColor first = Palette(99)[0];
    ASSERT_EQ(tarvikstandin::Palette(offset).size(), 256u);
    EXPECT_EQ(tarvikstandin::Palette(offset)[0],
        uint32_t(first.a) << 24 | uint32_t(first.r) << 16 | uint32_t(first.g) << 8 | first.b);
}

TEST_F(DirectFBTest, AFailingGpuCallIsDrawnBySoftware)
{
    tarvikstandin::SetResult("DDI_GPU_Blit", -1);
    Twin src = MakeTwin(16, 16, DSPF_RGB16, 41);
    Twin dst = MakeTwin(32, 32, DSPF_ARGB, 42);
    dst.Both([&](IDirectFBSurface* d, bool gpu) { d->Blit(d, gpu ? src.gpu.get() : src.soft.get(), nullptr, 4, 4); });
    ExpectSame(dst);
    // The blit reaches the GPU once and fails there; the surfaces still match, so DirectFB drew it
    // instead.
    EXPECT_EQ(GpuCalls("DDI_GPU_Blit"), 1u);
}

// The GPU's surface descriptor carries 16-bit pitches; DirectFB 1.7 makes video surfaces 16,384
// pixels wide and wider (16,385 ARGB pixels are a pitch of 65,540 bytes), which DirectFB then
// draws itself, on either side of a blit. No GPU call carries a cut pitch.
TEST_F(DirectFBTest, SurfacesPastTheGpuDescriptorAreLeftToSoftware)
{
    // Even 16,384 ARGB pixels are at least 65,536 bytes a row, one more than a 16-bit pitch can
    // hold.
    for (int width : {16384, 16385}) {
        SCOPED_TRACE(width);
        tarvikstandin::Reset();
        Twin big = MakeTwin(width, 4, DSPF_ARGB, 51);
        Twin small = MakeTwin(8, 4, DSPF_ARGB, 52);
        // x = width - 6 places the work at the right edge; the 8-wide corner from there reaches 2
        // pixels past it.
        const int x = width - 6, y = 0;
        big.Both([&](IDirectFBSurface* s, bool) {
            s->SetColor(s, 0x12, 0x34, 0x56, 0xFF);
            s->FillRectangle(s, x, y, 4, 3);
        });
        DFBRectangle corner = {x, y, 8, 4};
        small.Both(
            [&](IDirectFBSurface* d, bool gpu) { d->Blit(d, gpu ? big.gpu.get() : big.soft.get(), &corner, 0, 0); });
        big.Both([&](IDirectFBSurface* d, bool gpu) {
            d->Blit(d, gpu ? small.gpu.get() : small.soft.get(), nullptr, x - 2, y + 1);
            DFBRectangle to = {x - 2, y, 6, 4};
            d->StretchBlit(d, gpu ? small.gpu.get() : small.soft.get(), nullptr, &to);
        });
        ExpectSame(big);
        ExpectSame(small);
        // No fill, blit or stretch on either side touches the GPU, whichever surface is the wide
        // one.
        EXPECT_EQ(GpuCalls("DDI_GPU_FillRectangle"), 0u);
        EXPECT_EQ(GpuCalls("DDI_GPU_Blit"), 0u);
        EXPECT_EQ(GpuCalls("DDI_GPU_StretchBlit"), 0u);
    }
}

class LayerTest : public DirectFBTest {
protected:
    IDirectFBDisplayLayer* Layer(DFBDisplayLayerID id)
    {
        IDirectFBDisplayLayer* layer = nullptr;
        EXPECT_EQ(Dfb()->GetDisplayLayer(Dfb(), id, &layer), DFB_OK);
        // Exclusive access lets the tests set the layer's configuration; each caller releases the
        // layer it gets.
        EXPECT_EQ(layer->SetCooperativeLevel(layer, DLSCL_EXCLUSIVE), DFB_OK);
        return layer;
    }
};

TEST_F(LayerTest, ConfigurationsTheRegionCannotShowAreRefused)
{
    IDirectFBDisplayLayer* primary = Layer(DLID_PRIMARY);
    IDirectFBDisplayLayer* second = Layer(1);
    struct Case {
        IDirectFBDisplayLayer* layer;
        DFBDisplayLayerConfig config;
        // For flags the size does not include, the width is ignored; each config sets the same
        // height of 720.
        DFBDisplayLayerConfigFlags failed;  // DLCONF_NONE: accepted
    };
    auto config = [](DFBDisplayLayerConfigFlags flags, int width, DFBSurfacePixelFormat format,
                      DFBDisplayLayerBufferMode mode, DFBDisplayLayerOptions options) {
        DFBDisplayLayerConfig c{};
        c.flags = flags;
        c.width = width;
        c.height = 720;
        c.pixelformat = format;
        c.buffermode = mode;
        c.options = options;
        return c;
    };
    const auto size = static_cast<DFBDisplayLayerConfigFlags>(DLCONF_WIDTH | DLCONF_HEIGHT);
    const Case cases[] = {
        {primary, config(size, 16, DSPF_ARGB, DLBM_FRONTONLY, DLOP_NONE), DLCONF_NONE},
        {primary, config(size, 15, DSPF_ARGB, DLBM_FRONTONLY, DLOP_NONE), DLCONF_WIDTH},
        {primary, config(size, 1281, DSPF_ARGB, DLBM_FRONTONLY, DLOP_NONE), DLCONF_WIDTH},
        {primary, config(DLCONF_PIXELFORMAT, 0, DSPF_RGB16, DLBM_FRONTONLY, DLOP_NONE), DLCONF_PIXELFORMAT},
        {primary, config(DLCONF_BUFFERMODE, 0, DSPF_ARGB, DLBM_BACKVIDEO, DLOP_NONE), DLCONF_NONE},
        {second, config(DLCONF_BUFFERMODE, 0, DSPF_ARGB, DLBM_BACKVIDEO, DLOP_NONE), DLCONF_BUFFERMODE},
        {second, config(DLCONF_BUFFERMODE, 0, DSPF_ARGB, DLBM_TRIPLE, DLOP_NONE), DLCONF_BUFFERMODE},
        {primary,
            config(DLCONF_OPTIONS, 0, DSPF_ARGB, DLBM_FRONTONLY,
                static_cast<DFBDisplayLayerOptions>(DLOP_ALPHACHANNEL | DLOP_OPACITY)),
            DLCONF_NONE},
        {primary, config(DLCONF_OPTIONS, 0, DSPF_ARGB, DLBM_FRONTONLY, DLOP_DST_COLORKEY), DLCONF_OPTIONS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        DFBDisplayLayerConfigFlags failed = DLCONF_NONE;
        DFBResult result = c.layer->TestConfiguration(c.layer, &c.config, &failed);
        EXPECT_EQ(result, c.failed == DLCONF_NONE ? DFB_OK : DFB_UNSUPPORTED);
        // The failed flags must include the expected ones; other flags may be set as well.
        EXPECT_EQ(failed & c.failed, c.failed);
    }
    second->Release(second);
    primary->Release(primary);
}

TEST_F(LayerTest, FlipShowsTheBufferDirectFBDrewInto)
{
    IDirectFBDisplayLayer* layer = Layer(DLID_PRIMARY);
    DFBDisplayLayerConfig config{};
    config.flags = DLCONF_BUFFERMODE;
    config.buffermode = DLBM_BACKVIDEO;
    ASSERT_EQ(layer->SetConfiguration(layer, &config), DFB_OK);
    IDirectFBSurface* surface = nullptr;
    ASSERT_EQ(layer->GetSurface(layer, &surface), DFB_OK);
    // The log is cleared after the configuration is set, so that only the fill and the flip below
    // are examined.
    tarvikstandin::Reset();
    surface->SetColor(surface, 0x20, 0x40, 0x60, 0xFF);
    surface->FillRectangle(surface, 0, 0, 1280, 720);
    ASSERT_EQ(surface->Flip(surface, nullptr, DSFLIP_NONE), DFB_OK);

    std::vector<tarvikstandin::Call> calls = OwnCalls();
    auto fill =
        std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.name == "DDI_GPU_FillRectangle"; });
    auto flip =
        std::find_if(calls.begin(), calls.end(), [](const auto& c) { return c.name == "DDI_GPU_FlipLayerRegion"; });
    ASSERT_NE(fill, calls.end());
    ASSERT_NE(flip, calls.end());
    EXPECT_LT(fill - calls.begin(), flip - calls.begin());
    // The primary layer lies on region 1, the first usable one; it shows the filled buffer.
    const std::string offset = fill->args.substr(4, fill->args.find('/') - 4);
    EXPECT_EQ(flip->args, "1 offset=" + offset);
    surface->Release(surface);
    layer->Release(layer);
}

}  // namespace

::testing::Environment* const g_directfb = ::testing::AddGlobalTestEnvironment(new DirectFBEnvironment);
