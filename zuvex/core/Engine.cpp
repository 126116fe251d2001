/*
 * Accelerates DirectFB fills and blits on the GPU. Check tells which functions a host state can
 * accelerate, and Set copies that state into DeviceState under validity bits. Invalidate clears
 * the bits through the table below, and CacheOnce rereads only cleared values, so Set must run
 * before a draw to pick up what the host changed. Fill, Blit and StretchBlit clip in 64 bits,
 * require their rectangles within the validated surfaces and call the GPU entries fetched from the
 * binding. A false result means the GPU did not draw.
 */
#include "Engine.h"

#include <algorithm>
#include <initializer_list>

#include "Formats.h"

namespace zuvex {

namespace {

// One row of the invalidation table: a modified-state bit and the validity bits it clears.
struct Invalidation {
    uint32_t modified;
    uint32_t cleared;
};

// A change can clear more than its own value. For example, a new colour clears the colour and both
// blends, and a new destination also clears its key and the clip.
constexpr Invalidation kInvalidations[] = {
    {kModDrawingFlags, kValidDrawingFlags},
    {kModBlittingFlags, kValidBlittingFlags},
    {kModClip, kValidClip},
    {kModColor, kValidColour | kValidSrcBlend | kValidDstBlend},
    {kModSrcBlend, kValidSrcBlend},
    {kModDstBlend, kValidDstBlend},
    {kModSrcColorKey, kValidSrcKey},
    {kModDstColorKey, kValidDstKey},
    {kModDestination, kValidDestination | kValidDstKey | kValidClip},
    {kModSource, kValidSource | kValidSrcKey},
    {kModSourceMask, kValidMask},
    {kModSourceMaskVals, kValidMask},
};

bool OneOf(DFBSurfacePixelFormat format, std::initializer_list<DFBSurfacePixelFormat> formats)
{
    return std::find(formats.begin(), formats.end(), format) != formats.end();
}

// Formats a drawing or blitting destination may have. Check refuses any other.
constexpr std::initializer_list<DFBSurfacePixelFormat> kDestinationFormats = {
    DSPF_ARGB4444, DSPF_RGB16, DSPF_ARGB1555, DSPF_ARGB, DSPF_LUT8};
// Sources blitted directly, to any listed destination but LUT8.
constexpr std::initializer_list<DFBSurfacePixelFormat> kDirectSourceFormats = {
    DSPF_ARGB1555, DSPF_RGB16, DSPF_ARGB, DSPF_ARGB4444};
// Alpha-only or indexed sources, accepted for every listed destination.
constexpr std::initializer_list<DFBSurfacePixelFormat> kAlphaOrIndexSourceFormats = {DSPF_A8, DSPF_LUT8};
// The formats a source mask may have when DSBLIT_SRC_MASK_ALPHA is set.
constexpr std::initializer_list<DFBSurfacePixelFormat> kMaskFormats = {DSPF_A8, DSPF_ARGB};

// The platform driver's log texts, spelled as its logs have them.
constexpr char kFillFailed[] = "[%s:%d-%s]: FillRect H/W accelration failure.\n";         // frozen: platform's log text
constexpr char kBlitFailed[] = "[%s:%d-%s]: Blit H/W accelration failure.\n";             // frozen: platform's log text
constexpr char kStretchFailed[] = "[%s:%d-%s]: Stretch Blit H/W accelration failure.\n";  // frozen: platform's log text

// Blit flags that make Check require an accepted pair of blend factors.
constexpr uint32_t kBlendingBlitFlags = DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA | DSBLIT_SRC_PREMULTIPLY;

// A clipped value back in 32 bits: one beyond what int32_t holds comes back as its nearest end
// (only a span with nothing left, or one beyond every surface, has such a value).
int32_t Narrow(int64_t value)
{
    // For example, INT32_MAX + 1 comes back as INT32_MAX, and INT32_MIN - 1 as INT32_MIN.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// One axis of a clip, in 64 bits, so that no rectangle overflows: the span [start, start + length)
// is cut to [lo, hi); `follow` (the source of a blit) moves with a cut start.
void CutSpan(int32_t& start, int32_t& length, int32_t lo, int32_t hi, int32_t* follow)
{
    int64_t s = start, n = length;
    if (s < lo) {
        const int64_t d = lo - s;
        n -= d;
        s = lo;
        if (follow != nullptr)
            *follow = Narrow(*follow + d);
    }
    // For example, start -5, length 20 and [0, 10): d is 5, length 15, start 0 and follow +5; then
    // 0 + 15 > 10 cuts the length to 10. A span wholly left of lo, such as start -30 and length
    // 20, ends with length -10: a negative length means nothing is left.
    if (s + n > hi)
        n = hi - s;
    start = Narrow(s);
    length = Narrow(n);
}

// `length` scaled by keep/of (0 <= keep <= of), in double precision, truncated.
int64_t Scale(int64_t length, int64_t keep, int64_t of)
{
    // A zero `of` gives 0. For example, length 100 with keep 30 of 60 gives 50.
    return of != 0 ? static_cast<int64_t>(static_cast<double>(length) * static_cast<double>(keep) / of) : 0;
}

// One axis of a stretch, in 64 bits: the destination span cut to [lo, hi), the source span scaled
// by the kept fraction. A cut start moves the source start by what the source loses, so the kept
// source ends where it ended before. False when nothing is left.
bool CutStretchSpan(int32_t& s, int32_t& sLength, int32_t& d, int32_t& dLength, int32_t lo, int32_t hi)
{
    int64_t source = s, sourceLength = sLength, at = d, length = dLength;
    if (at < lo) {
        // A start beyond lo by more than the span's length leaves a negative keep, and nothing to
        // draw.
        const int64_t keep = length - (lo - at);
        if (keep < 0)
            return false;
        const int64_t scaled = Scale(sourceLength, keep, length);
        // For example, source 0 length 100 and destination -20 length 40 on [0, 1000): keep 20,
        // scaled 50, so the source becomes [50, 100) and still ends at 100.
        source += sourceLength - scaled;
        sourceLength = scaled;
        length = keep;
        at = lo;
    }
    if (at + length > hi) {
        const int64_t keep = hi - at;
        if (keep < 0)
            return false;
        // For example, destination 990 length 40 with hi 1000: keep 10, and source length 100
        // becomes 25.
        sourceLength = Scale(sourceLength, keep, length);
        length = keep;
    }
    s = Narrow(source);
    sLength = Narrow(sourceLength);
    d = Narrow(at);
    dLength = Narrow(length);
    return true;
}

// True when the rectangle lies within the surface: the GPU is never handed a rectangle beyond it.
bool Within(const Rect& r, const CachedSurface& surface)
{
    // The sums are in 64 bits, so a large x + w can't wrap to a small value.
    return r.x >= 0 && r.y >= 0 && r.w >= 0 && r.h >= 0 && static_cast<int64_t>(r.x) + r.w <= surface.width &&
        static_cast<int64_t>(r.y) + r.h <= surface.height;
}

DDI_GPU_RECT_T GpuRect(const Rect& r)
{
    // The GPU rectangle is 16 bits a field. Callers pass only rectangles Within a surface whose
    // sizes FitsDescriptor has bounded, so no value is cut.
    return {
        static_cast<uint16_t>(r.x), static_cast<uint16_t>(r.y), static_cast<uint16_t>(r.w), static_cast<uint16_t>(r.h)};
}

bool Empty(const Rect& r)
{
    // The product is taken in 64 bits. For example, 0 x 5 and -3 x 4 are empty.
    return static_cast<int64_t>(r.w) * r.h <= 0;
}

bool Fits(const SurfaceSize& size)
{
    return FitsDescriptor(size.pitch, size.width, size.height);
}

// The state's value as the host holds it, read only while its bit is clear: until the host
// invalidates the bit again, the cached value stands.
template <class T, class Read> void CacheOnce(uint32_t& valid, uint32_t bit, T& cached, Read read)
{
    // A set bit means the cached value stands and `read` is not called.
    if ((valid & bit) == 0) {
        cached = read();
        valid |= bit;
    }
}

}  // namespace

uint32_t Invalidate(uint32_t valid, uint32_t modified, uint32_t all)
{
    // A change of everything clears every bit, the table's rows included.
    if (modified == all)
        return 0;
    // Each row whose modified bit is set clears its bits. For example, colour with source clears
    // colour, both blends, source and source key.
    for (const Invalidation& i : kInvalidations)
        if ((modified & i.modified) != 0)
            valid &= ~i.cleared;
    return valid;
}

bool BlendAccepted(uint32_t srcBlend, uint32_t dstBlend)
{
    // The factors the GPU takes. The pair is refused only when neither factor is among them.
    auto simple = [](uint32_t blend) {
        switch (blend) {
        case DSBF_ZERO:
        case DSBF_ONE:
        case DSBF_SRCALPHA:
        case DSBF_INVSRCALPHA:
        case DSBF_DESTALPHA:
        case DSBF_INVDESTALPHA:
            return true;
        default:
            return false;
        }
    };
    return simple(srcBlend) || simple(dstBlend);
}

Clipped ClipFill(Rect& rect, const Clip& clip)
{
    // The clip's x2 and y2 are the exclusive ends.
    CutSpan(rect.x, rect.w, clip.x1, clip.x2, nullptr);
    CutSpan(rect.y, rect.h, clip.y1, clip.y2, nullptr);
    // The clip may reach below 0, so the start is raised to 0 before the 16-bit cast.
    rect.x = std::max(rect.x, 0);
    rect.y = std::max(rect.y, 0);
    // A negative length after the cut means nothing is drawn; a zero length still counts as Draw.
    return rect.w < 0 || rect.h < 0 ? Clipped::Nothing : Clipped::Draw;
}

Clipped ClipBlit(Rect& source, int32_t& dx, int32_t& dy, const Clip& clip)
{
    // The destination point is cut, the source's size shrinks with it, and the source start
    // follows. For example, dx -4 with source.x 10 gives dx 0, source.x 14 and w - 4.
    CutSpan(dx, source.w, clip.x1, clip.x2, &source.x);
    CutSpan(dy, source.h, clip.y1, clip.y2, &source.y);
    source.x = std::max(source.x, 0);
    source.y = std::max(source.y, 0);
    return source.w < 0 || source.h < 0 ? Clipped::Nothing : Clipped::Draw;
}

Clipped ClipStretch(Rect& source, Rect& destination, const Clip& clip)
{
    // The y axis is cut only when the x axis has something left.
    if (!CutStretchSpan(source.x, source.w, destination.x, destination.w, clip.x1, clip.x2) ||
        !CutStretchSpan(source.y, source.h, destination.y, destination.h, clip.y1, clip.y2))
        return Clipped::Nothing;
    destination.x = std::max(destination.x, 0);
    destination.y = std::max(destination.y, 0);
    return Clipped::Draw;
}

bool StretchAccepted(const Rect& source, const Rect& destination)
{
    // The destination may shrink the source at most 15 times on each axis. For example, a source
    // 300 wide needs a destination at least 20 wide, since 19 * 15 = 285 < 300.
    if (static_cast<int64_t>(destination.w) * 15 < source.w || static_cast<int64_t>(destination.h) * 15 < source.h)
        return false;
    return !Empty(source) && !Empty(destination);
}

// The nine extra words the blit entries take, in this order: blends, colour alpha, state colour,
// source key, destination key, and the mask's offset, position and flags. A word whose flag is off
// gets its neutral value.
std::array<uint32_t, 9> BlitWords(const DeviceState& s)
{
    const uint32_t flags = s.blittingFlags;
    const bool mask = (flags & DSBLIT_SRC_MASK_ALPHA) != 0;
    return {
        s.srcBlend,
        s.dstBlend,
        (flags & (DSBLIT_BLEND_COLORALPHA | kBlitPlatformColorAlpha)) != 0 ? s.colour.a : 255u,
        (flags & kBlitPlatformStateColor) != 0 ? s.colour.Argb() : 0xFFFFFFFFu,
        (flags & DSBLIT_SRC_COLORKEY) != 0 ? s.srcKey : 0u,
        (flags & DSBLIT_DST_COLORKEY) != 0 ? s.dstKey : 0u,
        mask ? s.mask.offset : 0u,
        mask ? (static_cast<uint32_t>(s.mask.x) & 0xFFFF) | static_cast<uint32_t>(s.mask.y) << 16 : 0u,
        mask ? s.mask.flags : 0u,
    };
}

bool FitsDescriptor(uint32_t pitch, uint32_t width, uint32_t height)
{
    // Descriptor narrows pitch, width and height to 16 bits, so each must be at most 65535.
    constexpr uint32_t kMost = UINT16_MAX;
    return pitch <= kMost && width <= kMost && height <= kMost;
}

DDI_GPU_SURFACE_T Descriptor(const CachedSurface& surface)
{
    DDI_GPU_SURFACE_T d{};
    d.offset = surface.offset;
    d.pitch = static_cast<uint16_t>(surface.pitch);
    d.width = static_cast<uint16_t>(surface.width);
    d.height = static_cast<uint16_t>(surface.height);
    d.format = static_cast<uint32_t>(surface.format);
    return d;
}

// Returns the functions the GPU may accelerate for this state, 0 for none. Without a fill entry
// nothing is accelerated. An accel asking for functions outside the capability mask, an unlisted
// destination format or an oversized destination also gives 0.
uint32_t Engine::Check(const CheckInput& in, uint32_t accel)
{
    if (!gpu_.Ensure(GpuBinding::FillRectangle))
        return 0;
    const DDI_GPU_CAPABILITY_T& caps = state_.capability;
    if ((accel & ~caps.accelerationMask) != 0 || !OneOf(in.destination, kDestinationFormats))
        return 0;
    if (!Fits(in.destinationSize))
        return 0;

    // Bits only in the low 16 mean drawing functions; any higher bit means blitting.
    if ((accel & ~0xFFFFu) == 0) {
        if ((in.drawingFlags & ~caps.drawingFlags) != 0)
            return 0;
        if ((in.drawingFlags & DSDRAW_BLEND) != 0 && !BlendAccepted(in.srcBlend, in.dstBlend))
            return 0;
        // Returns every drawing function the GPU has, not only the one asked for.
        return caps.accelerationMask & kDrawingFunctions;
    }

    if ((in.blittingFlags & ~caps.blittingFlags) != 0)
        return 0;
    // For example, ARGB to LUT8 is refused, while A8 or LUT8 to LUT8 is accepted.
    const bool source = (OneOf(in.source, kDirectSourceFormats) && in.destination != DSPF_LUT8) ||
        OneOf(in.source, kAlphaOrIndexSourceFormats);
    if (!source || !Fits(in.sourceSize))
        return 0;
    if ((in.blittingFlags & kBlendingBlitFlags) != 0 && !BlendAccepted(in.srcBlend, in.dstBlend))
        return 0;
    // A mask-alpha blit needs a mask of A8 or ARGB.
    if ((in.blittingFlags & DSBLIT_SRC_MASK_ALPHA) != 0 && !(in.hasMask && OneOf(in.maskFormat, kMaskFormats)))
        return 0;
    return caps.accelerationMask & kBlittingFunctions;
}

void Engine::Release(uint32_t validBit, uint8_t& inUse, uint32_t* value)
{
    // The cleared bit makes the next use reread the value. The mask passes no value, so only its
    // bit and flag are cleared.
    inUse = 0;
    state_.valid &= ~validBit;
    if (value != nullptr)
        *value = 0;
}

bool Engine::Validate(const SurfaceInput& in, CachedSurface& cached, bool destination, const StateSource& host)
{
    // The surface is cached before the checks, so even a refused one keeps its geometry.
    cached = {in.offset, in.pitch, in.width, in.height, GpuFormat(in.format)};
    // The check has refused what cannot fit by its size; the pitch of the lock may still be
    // padded past the descriptor's field. Left unvalidated, the operations go to the host.
    if (!FitsDescriptor(in.pitch, in.width, in.height))
        return false;
    // The palette goes to the GPU only for a LUT8 surface whose palette changed and is given.
    if (in.format != DSPF_LUT8 || !in.paletteChanged || in.palette == nullptr)
        return true;
    // Without the palette call the GPU cannot draw this surface right: it stays unvalidated, and
    // the operations that need it are left to the host.
    auto setPalette = gpu_.Fn<GpuBinding::SetSurfacePalette>();
    if (setPalette == nullptr)
        return false;
    uint32_t words[256];
    // Capped at 256 to fit `words`. For example, a 300-entry palette sends its first 256.
    const uint32_t count = std::min<uint32_t>(in.paletteSize, 256);
    for (uint32_t i = 0; i < count; ++i) {
        const DFBColor& c = in.palette[i];
        words[i] = Colour{c.a, c.r, c.g, c.b}.Argb();
    }
    setPalette(Descriptor(cached), words, count);
    // Tells the host which surface, destination or source, has had its palette sent.
    host.PaletteSent(destination);
    return true;
}

bool Engine::Set(const StateSource& in, uint32_t accel, uint32_t modified, uint32_t all, uint32_t& setMask)
{
    DeviceState& s = state_;
    // Validity is cut before anything is reread, so this Set picks up every changed value.
    s.valid = Invalidate(s.valid, modified, all);
    s.stateWord = in.StateWord();

    // A refused destination keeps its bit clear, so each later Set tries it again and every draw
    // refuses until then.
    if ((s.valid & kValidDestination) == 0 && Validate(in.Destination(), s.destination, true, in))
        s.valid |= kValidDestination;
    CacheOnce(s.valid, kValidClip, s.clip, [&] { return in.ClipRect(); });
    auto cacheBlends = [&] {
        CacheOnce(s.valid, kValidSrcBlend, s.srcBlend, [&] { return in.SrcBlend(); });
        CacheOnce(s.valid, kValidDstBlend, s.dstBlend, [&] { return in.DstBlend(); });
    };

    // A fill drops the source key and mask a blit left in use, and so clears their bits and
    // values.
    if (accel == DFXL_FILLRECTANGLE) {
        CacheOnce(s.valid, kValidColour, s.colour, [&] { return in.Color(); });
        const uint32_t flags = in.DrawingFlags();
        if ((flags & DSDRAW_BLEND) != 0)
            cacheBlends();
        if ((flags & DSDRAW_DST_COLORKEY) != 0) {
            CacheOnce(s.valid, kValidDstKey, s.dstKey, [&] { return in.DstKey(); });
            s.dstKeyInUse = 1;
        } else if (s.dstKeyInUse != 0) {
            Release(kValidDstKey, s.dstKeyInUse, &s.dstKey);
        }
        // The drawing flags are read each call, but the cached ones stand until kModDrawingFlags
        // clears their bit.
        CacheOnce(s.valid, kValidDrawingFlags, s.drawingFlags, [&] { return flags; });
        if (s.srcKeyInUse != 0)
            Release(kValidSrcKey, s.srcKeyInUse, &s.srcKey);
        if (s.maskInUse != 0)
            Release(kValidMask, s.maskInUse, nullptr);
        // Holds the functions of the path taken; it is left untouched when Set returns false.
        setMask = s.capability.accelerationMask & kDrawingFunctions;
        return true;
    }

    if (accel == DFXL_BLIT || accel == DFXL_STRETCHBLIT) {
        if ((s.valid & kValidSource) == 0 && Validate(in.Source(), s.source, false, in))
            s.valid |= kValidSource;
        // Unlike a fill, a blit rereads the colour each time, whatever its bit.
        s.colour = in.Color();
        s.valid |= kValidColour;
        const uint32_t flags = in.BlittingFlags();
        if ((flags & (DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA)) != 0)
            cacheBlends();
        if ((flags & DSBLIT_SRC_COLORKEY) != 0) {
            // Keys used by a blit are reread each time, not only when invalidated.
            s.srcKey = in.SrcKey();
            s.valid |= kValidSrcKey;
            s.srcKeyInUse = 1;
        } else {
            Release(kValidSrcKey, s.srcKeyInUse, &s.srcKey);
        }
        if ((flags & DSBLIT_DST_COLORKEY) != 0) {
            s.dstKey = in.DstKey();
            s.valid |= kValidDstKey;
            s.dstKeyInUse = 1;
        } else {
            Release(kValidDstKey, s.dstKeyInUse, &s.dstKey);
        }
        if ((flags & DSBLIT_SRC_MASK_ALPHA) != 0) {
            CacheOnce(s.valid, kValidMask, s.mask, [&] { return in.Mask(); });
            s.maskInUse = 1;
        } else {
            Release(kValidMask, s.maskInUse, nullptr);
        }
        CacheOnce(s.valid, kValidBlittingFlags, s.blittingFlags, [&] { return flags; });
        setMask = s.capability.accelerationMask & kBlittingFunctions;
        return true;
    }
    return false;
}

bool Engine::Fill(Rect rect)
{
    // An empty rectangle returns false before any state is looked at.
    if (Empty(rect))
        return false;
    const DeviceState& s = state_;
    report_.DebugF(Domain::Blt, "rect:(%d,%d-%dx%d), drawingflags:0x%x, blend:%u/%u, dst_colorkey:0x%x\n", rect.x,
        rect.y, rect.w, rect.h, s.drawingFlags, s.srcBlend, s.dstBlend, s.dstKey);
    auto fill = gpu_.Fn<GpuBinding::FillRectangle>();
    if (fill == nullptr || (s.valid & kValidDestination) == 0)
        return false;
    // A rectangle clipped to nothing counts as drawn: true with no GPU call.
    if (ClipFill(rect, s.clip) == Clipped::Nothing)
        return true;
    if (!Within(rect, s.destination))
        return false;
    // The destination key goes to the GPU only with DSDRAW_DST_COLORKEY; otherwise 0.
    const uint32_t key = (s.drawingFlags & DSDRAW_DST_COLORKEY) != 0 ? s.dstKey : 0;
    if (fill(Descriptor(s.destination), GpuRect(rect), s.colour.Argb(), s.drawingFlags, s.srcBlend, s.dstBlend, key) !=
        0) {
        report_.DebugF(Domain::Blt, kFillFailed, ZUVEX_WHERE);
        return false;
    }
    return true;
}

bool Engine::Blit(Rect source, int32_t dx, int32_t dy)
{
    const DeviceState& s = state_;
    report_.DebugF(Domain::Blt, "source:(%d,%d-%dx%d) -> (%d,%d), blittingflags:0x%x\n", source.x, source.y, source.w,
        source.h, dx, dy, s.blittingFlags);
    // Checked after the debug line, so even an empty blit is logged.
    if (Empty(source))
        return false;
    auto blit = gpu_.Fn<GpuBinding::Blit>();
    if (blit == nullptr || (s.valid & (kValidDestination | kValidSource)) != (kValidDestination | kValidSource))
        return false;
    if (ClipBlit(source, dx, dy, s.clip) == Clipped::Nothing)
        return true;
    // The destination rectangle is the clipped source size placed at the clipped point.
    if (!Within(source, s.source) || !Within({dx, dy, source.w, source.h}, s.destination))
        return false;
    const std::array<uint32_t, 9> w = BlitWords(s);
    // Within has shown dx and dy non-negative, so the unsigned casts keep their values.
    if (blit(Descriptor(s.source), GpuRect(source), Descriptor(s.destination), static_cast<uint32_t>(dx),
            static_cast<uint32_t>(dy), s.blittingFlags, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]) != 0) {
        report_.DebugF(Domain::Blt, kBlitFailed, ZUVEX_WHERE);
        return false;
    }
    return true;
}

bool Engine::StretchBlit(Rect source, Rect destination)
{
    const DeviceState& s = state_;
    report_.DebugF(Domain::Blt, "source:(%d,%d-%dx%d) -> (%d,%d-%dx%d), blittingflags:0x%x\n", source.x, source.y,
        source.w, source.h, destination.x, destination.y, destination.w, destination.h, s.blittingFlags);
    // Also refuses shrinking by more than 15 times, before any clip.
    if (!StretchAccepted(source, destination))
        return false;
    auto stretch = gpu_.Fn<GpuBinding::StretchBlit>();
    if (stretch == nullptr || (s.valid & (kValidDestination | kValidSource)) != (kValidDestination | kValidSource))
        return false;
    // A stretch clipped to nothing counts as done.
    if (ClipStretch(source, destination, s.clip) == Clipped::Nothing)
        return true;
    if (!Within(source, s.source) || !Within(destination, s.destination))
        return false;
    const std::array<uint32_t, 9> w = BlitWords(s);
    // Both rectangles go to the GPU separately, so the GPU does the scaling.
    if (stretch(Descriptor(s.source), GpuRect(source), Descriptor(s.destination), GpuRect(destination), s.blittingFlags,
            w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8]) != 0) {
        report_.DebugF(Domain::Blt, kStretchFailed, ZUVEX_WHERE);
        return false;
    }
    return true;
}

bool Engine::Sync()
{
    // Nothing reached the GPU through a table without this entry, so there is nothing to wait for.
    auto sync = gpu_.Fn<GpuBinding::SyncGraphic>();
    if (sync == nullptr)
        return true;
    if (sync() != 0) {
        // The failure is logged with the file's base name and the line.
        report_.DebugF(Domain::Blt, "%s failure. [%s:%d]\n", "DDI_GPU_SyncGraphic", BaseName(__FILE__), __LINE__);
        return false;
    }
    return true;
}

}  // namespace zuvex
