// The drawing engine's DirectFB functions: DirectFB's rendering state in, one GPU call out.
#include "GpuBinding.h"
#include "zuvex_module.h"

namespace zuvex {

namespace {

// The module's own modification constants must equal DirectFB's, because zuvexSetState hands
// DirectFB's flags and SMF_ALL to Engine::Set unchanged.
static_assert(kModDrawingFlags == static_cast<uint32_t>(SMF_DRAWING_FLAGS) &&
        kModBlittingFlags == static_cast<uint32_t>(SMF_BLITTING_FLAGS) && kModClip == static_cast<uint32_t>(SMF_CLIP) &&
        kModColor == static_cast<uint32_t>(SMF_COLOR) && kModSrcBlend == static_cast<uint32_t>(SMF_SRC_BLEND) &&
        kModDstBlend == static_cast<uint32_t>(SMF_DST_BLEND) &&
        kModSrcColorKey == static_cast<uint32_t>(SMF_SRC_COLORKEY) &&
        kModDstColorKey == static_cast<uint32_t>(SMF_DST_COLORKEY) &&
        kModDestination == static_cast<uint32_t>(SMF_DESTINATION) && kModSource == static_cast<uint32_t>(SMF_SOURCE) &&
        kModSourceMask == static_cast<uint32_t>(SMF_SOURCE_MASK) &&
        kModSourceMaskVals == static_cast<uint32_t>(SMF_SOURCE_MASK_VALS),
    "DirectFB's state-modification flags");

Engine EngineOf(void* device_data)
{
    // A fresh Engine is made per call; all lasting state lives in the device data's DeviceState,
    // which every call shares.
    return Engine(static_cast<ZUVEXDeviceData*>(device_data)->state, EngineGpu(), ModuleReport());
}

Rect RectOf(const DFBRectangle* r)
{
    return {r->x, r->y, r->w, r->h};
}

// Before the lock the pitch is at least one line of pixels.
SurfaceSize SizeOf(const CoreSurface* surface)
{
    // Drawing has no source surface, and a null surface yields a zero size.
    if (surface == nullptr)
        return {};
    const CoreSurfaceConfig& c = surface->config;
    // The pitch is the minimum one line needs for the format and width: ARGB at width 100 gives
    // 400 bytes.
    return {static_cast<uint32_t>(c.size.w), static_cast<uint32_t>(c.size.h),
        static_cast<uint32_t>(DFB_BYTES_PER_LINE(c.format, c.size.w))};
}

SurfaceInput SurfaceOf(CoreSurface* surface, const CoreSurfaceBufferLock& lock)
{
    CorePalette* palette = surface->palette;
    // Offset and pitch come from the buffer lock, while size and format come from the surface
    // configuration. A surface without a palette gives null entries and a count of 0.
    return {static_cast<uint32_t>(lock.offset), lock.pitch, static_cast<uint32_t>(surface->config.size.w),
        static_cast<uint32_t>(surface->config.size.h), surface->config.format,
        palette != nullptr ? palette->entries : nullptr, palette != nullptr ? palette->num_entries : 0,
        PaletteChanged(surface)};
}

// DirectFB's rendering state, read value by value.
class CardStateSource final : public StateSource {
public:
    explicit CardStateSource(CardState* state) : s_(state) {}

    uint32_t DrawingFlags() const override { return s_->drawingflags; }
    uint32_t BlittingFlags() const override { return s_->blittingflags; }
    // DirectFB's clip corners are inclusive, and adding 1 makes the right and bottom edges
    // exclusive: (0,0)-(639,479) becomes {0, 0, 640, 480}.
    Clip ClipRect() const override { return {s_->clip.x1, s_->clip.y1, s_->clip.x2 + 1, s_->clip.y2 + 1}; }
    Colour Color() const override { return {s_->color.a, s_->color.r, s_->color.g, s_->color.b}; }
    uint32_t SrcBlend() const override { return s_->src_blend; }
    uint32_t DstBlend() const override { return s_->dst_blend; }
    uint32_t StateWord() const override { return s_->color_index; }
    uint32_t SrcKey() const override { return s_->src_colorkey; }
    uint32_t DstKey() const override { return s_->dst_colorkey; }
    SurfaceInput Destination() const override { return SurfaceOf(s_->destination, s_->dst); }
    SurfaceInput Source() const override { return SurfaceOf(s_->source, s_->src); }
    CachedMask Mask() const override
    {
        // The mask offset comes from the mask's buffer lock; the second field is always 0 here.
        return {static_cast<uint32_t>(s_->src_mask.offset), 0, s_->src_mask_offset.x, s_->src_mask_offset.y,
            s_->src_mask_flags};
    }
    void PaletteSent(bool destination) const override
    {
        // Called once the engine has sent a palette; it clears the flag on whichever surface that
        // palette belongs to.
        ClearPaletteChanged(destination ? s_->destination : s_->source);
    }

private:
    CardState* s_;
};

}  // namespace

DFBResult zuvexEngineSync(void* driver_data, void* device_data)
{
    return EngineOf(device_data).Sync() ? DFB_OK : DFB_FAILURE;
}

void zuvexCheckState(void* driver_data, void* device_data, CardState* state, DFBAccelerationMask accel)
{
    CheckInput in{};
    in.destination = state->destination->config.format;
    // Drawing functions have no source, so DSPF_UNKNOWN marks its absence.
    in.source = state->source != nullptr ? state->source->config.format : DSPF_UNKNOWN;
    in.drawingFlags = state->drawingflags;
    in.blittingFlags = state->blittingflags;
    in.srcBlend = state->src_blend;
    in.dstBlend = state->dst_blend;
    in.hasMask = state->source_mask != nullptr;
    // The mask's format is read only when a source mask is present.
    in.maskFormat = in.hasMask ? state->source_mask->config.format : DSPF_UNKNOWN;
    in.destinationSize = SizeOf(state->destination);
    in.sourceSize = SizeOf(state->source);
    // The bits Check accepts are ORed in, so accel bits already set in the state are kept.
    state->accel = static_cast<DFBAccelerationMask>(state->accel | EngineOf(device_data).Check(in, accel));
}

void zuvexSetState(
    void* driver_data, void* device_data, GraphicsDeviceFuncs* funcs, CardState* state, DFBAccelerationMask accel)
{
    uint32_t set = 0;
    // Set gets the flags changed since the last call and SMF_ALL. On success it reports which
    // functions the state now serves, and only then is state->set replaced.
    if (EngineOf(device_data).Set(CardStateSource(state), accel, ModifiedFlags(state), SMF_ALL, set))
        state->set = static_cast<DFBAccelerationMask>(set);
    else
        D_BUG("unexpected drawing/blitting function");
    // The flags are cleared on both success and failure, so the next SetState sees only the
    // changes made after this one.
    ModifiedFlags(state) = SMF_NONE;
}

bool zuvexFillRectangle(void* driver_data, void* device_data, DFBRectangle* rect)
{
    // Each drawing function returns the engine's result, which DirectFB takes as whether the
    // operation was done.
    return EngineOf(device_data).Fill(RectOf(rect));
}

bool zuvexBlit(void* driver_data, void* device_data, DFBRectangle* rect, int dx, int dy)
{
    return EngineOf(device_data).Blit(RectOf(rect), dx, dy);
}

bool zuvexStretchBlit(void* driver_data, void* device_data, DFBRectangle* srect, DFBRectangle* drect)
{
    return EngineOf(device_data).StretchBlit(RectOf(srect), RectOf(drect));
}

}  // namespace zuvex
