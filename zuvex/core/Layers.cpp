/*
 * Binds layers to usable GPU layer regions, checks DirectFB region configurations against the
 * bound region, programs the region, and passes flips and updated areas to the GPU. Test, Set,
 * Flip and Update read the LayerData that Init fills (region id, size, back buffer, format). Set
 * and Remove also keep the input mask in DeviceState, one bit per layer index. Before each GPU
 * call the entry is bound on demand through Ensure; when it is missing, an error is reported and
 * the call is skipped.
 */
#include "Layers.h"

#include <algorithm>

#include "Formats.h"

namespace zuvex {

namespace {

// x (or a width) in the low and y (or a height) in the high 16 bits.
uint32_t Pack(int32_t low, int32_t high)
{
    // The low value keeps only its 16 low bits, so -1 becomes 0xFFFF; Pack(10, 20) gives
    // 0x0014000A.
    return (static_cast<uint32_t>(low) & 0xFFFF) | static_cast<uint32_t>(high) << 16;
}

const char* BufferModeName(DFBDisplayLayerBufferMode mode)
{
    // Any mode other than DLBM_FRONTONLY gets the BACKSYSTEM name; Test calls this only for those
    // two modes.
    return mode == DLBM_FRONTONLY ? "DLBM_FRONTONLY" : "DLBM_BACKSYSTEM";
}

// The platform driver's log texts, spelled as its logs have them.
constexpr char kInvalidWidth[] =
    "%s: Invalid width! config->width(%d) >llay->width(%d)\n";                       // frozen: platform's log text
constexpr char kCannotFlip[] = "[%s:%d-%s]: Can't call DDI_GPU_FilpLayerRegion!\n";  // frozen: platform's log text

// An option outside these three makes Test report kConfigOptions.
constexpr uint32_t kAcceptedOptions = DLOP_ALPHACHANNEL | DLOP_SRC_COLORKEY | DLOP_OPACITY;
// Smallest width and height, in pixels, that Test accepts.
constexpr int32_t kMinimumSize = 16;

}  // namespace

DFBResult Layers::Init(int32_t n, LayerData& layer, std::atomic<int>& bound)
{
    layer.n = n;
    if (!gpu_.Ensure(GpuBinding::GetLayerRegionInfo)) {
        report_.ErrorF("[%s:%d-%s]: Unable to call DDI_GPU_GetLayerRegionInfo()!\n", ZUVEX_WHERE);
        return DFB_FAILURE;
    }
    auto info = gpu_.Fn<GpuBinding::GetLayerRegionInfo>();
    // Counts usable regions; the first n of them are skipped, so layer n takes the (n+1)th usable
    // region. With region 0 usable, 1 unusable and 2 usable, layer 1 gets region 2.
    int32_t passed = 0;
    for (uint32_t i = 0; i < state_.capability.layerRegionCount; ++i) {
        DDI_GPU_LAYER_REGION_INFO_T region{};
        if (info(i, &region) != 0) {
            report_.ErrorF("[%s:%d-%s]: DDI_GPU_GetLayerRegionInfo returns failure!\n", ZUVEX_WHERE);
            return DFB_FAILURE;
        }
        if ((region.flags & DDI_GPU_REGION_USABLE) == 0) {
            report_.DebugF(Domain::Layer, "layer[%d] is discarded for LAYER_INPUT%u\n", n, i);
            continue;
        }
        if (passed++ < n)
            continue;
        report_.DebugF(Domain::Layer, "layer[%d] is selected for LAYER_INPUT%u\n", n, i);
        bound.fetch_add(1);
        layer.regionId = static_cast<int32_t>(i);
        layer.width = region.width;
        layer.height = region.height;
        layer.backBuffer = region.hasBackBuffer;
        // A region format code that RegionFormat does not know leaves the layer at DSPF_ARGB.
        layer.format = RegionFormat(region.format);
        return DFB_OK;
    }
    // The GPU answers fewer usable regions than when the layers were registered.
    return DFB_FAILURE;
}

uint32_t Layers::Test(const LayerData& layer, const RegionConfig& c)
{
    // Every check runs and adds its flag here instead of returning at the first failure, so the
    // caller gets all failing flags at once.
    uint32_t failed = 0;
    if (c.format != layer.format) {
        report_.ErrorF("[%s:%d-%s]: Unsupported format! (0x%x)\n", ZUVEX_WHERE, static_cast<unsigned>(c.format));
        failed |= kConfigFormat;
    }
    if ((c.options & ~kAcceptedOptions) != 0)
        failed |= kConfigOptions;
    switch (c.bufferMode) {
    case DLBM_FRONTONLY:
    case DLBM_BACKSYSTEM:
        report_.DebugF(Domain::Layer, "buffer mode: %s\n", BufferModeName(c.bufferMode));
        break;
    // Only BACKVIDEO needs the region's own back buffer; the other two accepted modes are just
    // logged.
    case DLBM_BACKVIDEO:
        if (layer.backBuffer == 0) {
            report_.ErrorF("[%s:%d-%s]: Error, Layer[%d] does not have back buffer for double-buffering(BACKVIDEO "
                           "mode).\n",
                ZUVEX_WHERE, layer.n);
            failed |= kConfigBufferMode;
        }
        break;
    default:
        report_.ErrorF("%s: Invalid Buffer Mode!\n", __func__);
        failed |= kConfigBufferMode;
        break;
    }
    // Both bounds are inclusive: on a region 1280 wide, widths from 16 through 1280 pass.
    if (c.width < kMinimumSize || c.width > layer.width) {
        report_.ErrorF(kInvalidWidth, __func__, c.width, layer.width);
        failed |= kConfigWidth;
    }
    if (c.height < kMinimumSize || c.height > layer.height) {
        report_.ErrorF("%s: Invalid height! config->height(%d) > llay->height(%d)\n", __func__, c.height, layer.height);
        failed |= kConfigHeight;
    }
    // Only the far edges are checked: source x 100 with w 1200 on a 1280-wide region reaches 1300
    // and fails.
    if (c.source.x + c.source.w > layer.width || c.source.y + c.source.h > layer.height) {
        report_.ErrorF("[%s:%d-%s]: Invalid source!\n", ZUVEX_WHERE);
        failed |= kConfigSource;
    }
    // Any nonzero destination offset fails; the error line is logged once more for each negative
    // coordinate, so dest (-5, -3) logs it three times.
    if (c.dest.x != 0 || c.dest.y != 0) {
        const int times = 1 + (c.dest.x < 0 ? 1 : 0) + (c.dest.y < 0 ? 1 : 0);
        for (int i = 0; i < times; ++i)
            report_.ErrorF("[%s:%d-%s]: Invalid dest!\n", ZUVEX_WHERE);
        failed |= kConfigDest;
    }

    static const char kSummary[] = "[%s:%d-%s]: width:%d, height:%d, dest:(%d,%d-%dx%d), source:(%d,%d-%dx%d)\n";
    report_.DebugF(Domain::Layer, kSummary, ZUVEX_WHERE, c.width, c.height, c.dest.x, c.dest.y, c.dest.w, c.dest.h,
        c.source.x, c.source.y, c.source.w, c.source.h);
    // The summary always goes to the debug log, and to the error log as well when any check
    // failed.
    if (failed != 0)
        report_.ErrorF(kSummary, ZUVEX_WHERE, c.width, c.height, c.dest.x, c.dest.y, c.dest.w, c.dest.h, c.source.x,
            c.source.y, c.source.w, c.source.h);
    return failed;
}

void Layers::Set(const LayerData& layer, const RegionConfig& c, uint32_t updated)
{
    uint32_t bits = 0, position = 0, size = 0, format = 0, opacity = 255;
    // With options among the updated flags, this call programs neither size and position nor
    // opacity; format is still programmed.
    const bool options = (updated & kConfigOptions) != 0;

    if ((updated & (kConfigWidth | kConfigHeight)) != 0 && !options) {
        bits |= DDI_GPU_REGION_UPDATE_WIDTH | DDI_GPU_REGION_UPDATE_HEIGHT;
        int32_t width = c.width, height = c.height;
        // Shrinks the size so the region stays inside the layer from its destination: layer width
        // 1280, dest.x 100 and width 1280 give 1180.
        if (c.dest.x + width > layer.width)
            width = layer.width - c.dest.x;
        if (c.dest.y + height > layer.height)
            height = layer.height - c.dest.y;
        report_.DebugF(Domain::Layer, "width:%d->%d, height:%d->%d\n", c.width, width, c.height, height);
        position = Pack(c.dest.x, c.dest.y);
        size = Pack(width, height);
    }
    if ((updated & kConfigFormat) != 0) {
        format = static_cast<uint32_t>(GpuFormat(c.format));
        bits |= DDI_GPU_REGION_UPDATE_FORMAT;
        report_.DebugF(Domain::Layer, "format: 0x%x (GPU FORMAT=0x%x)\n", static_cast<unsigned>(c.format), format);
    }
    if ((updated & kConfigOpacity) != 0 && !options) {
        // Opacity is sent only with DLOP_ALPHACHANNEL on a format that has alpha; otherwise its
        // update bit stays clear.
        if ((c.options & DLOP_ALPHACHANNEL) != 0 && DFB_PIXELFORMAT_HAS_ALPHA(c.format)) {
            bits |= DDI_GPU_REGION_UPDATE_OPACITY;
            opacity = c.opacity;
        } else {
            report_.DebugF(Domain::Layer, "layer color format-0x%x does not have alpha channel!\n",
                static_cast<unsigned>(c.format));
        }
    }

    report_.DebugF(Domain::Layer, "Enable or disable input. (opacity:0x%x)\n", c.opacity);
    // Only DLOP_OPACITY with opacity 0 clears the layer's input bit; every other call sets it,
    // even a call that changes nothing on the GPU.
    if ((c.options & DLOP_OPACITY) != 0 && c.opacity == 0)
        state_.inputMask &= ~(1u << layer.n);
    else
        state_.inputMask |= 1u << layer.n;
    if (state_.inputMask != 0)
        report_.DebugF(Domain::Layer, "Choose parent input. input_mask: 0x%x\n", state_.inputMask);

    // No region field changed, so only the input mask was updated.
    if (bits == 0)
        return;
    if (!gpu_.Ensure(GpuBinding::SetLayerRegion)) {
        report_.ErrorF("[%s:%d-%s]: Can't call DDI_GPU_SetLayerRegion!\n", ZUVEX_WHERE);
        return;
    }
    if (gpu_.Fn<GpuBinding::SetLayerRegion>()(
            static_cast<uint32_t>(layer.regionId), bits, position, size, 0, 0, opacity, 0, 0, format) != 0)
        report_.ErrorF("[%s:%d-%s]: DDI_GPU_SetLayerRegion returns failure!\n", ZUVEX_WHERE);
}

void Layers::Remove(const LayerData& layer)
{
    // Layer indexes must stay below 32 for this shift; the bit stays clear until the next Set sets
    // it.
    state_.inputMask &= ~(1u << layer.n);
    report_.DebugF(Domain::Layer, "input_mask: 0x%x\n", state_.inputMask);
}

FlipResult Layers::Flip(const LayerData& layer, uint32_t offset)
{
    if (!gpu_.Ensure(GpuBinding::FlipLayerRegion)) {
        report_.ErrorF(kCannotFlip, ZUVEX_WHERE);
        return FlipResult::Unbound;
    }
    // A GPU failure goes to the debug log and returns Failed, which keeps it apart from a missing
    // entry (Unbound).
    if (gpu_.Fn<GpuBinding::FlipLayerRegion>()(static_cast<uint32_t>(layer.regionId), offset) != 0) {
        report_.DebugF(
            Domain::Layer, "[%s:%d-%s]: DDI_GPU_FlipLayerRegion returns failure! ***************\n", ZUVEX_WHERE);
        return FlipResult::Failed;
    }
    return FlipResult::Flipped;
}

void Layers::Update(
    const LayerData& layer, const Area* area, int32_t surfaceWidth, int32_t surfaceHeight, uint32_t offset)
{
    if (!gpu_.Ensure(GpuBinding::IndicateLayerUpdate)) {
        report_.ErrorF("[%s:%d-%s]: Can't call DDI_GPU_IndicateLayerUpdate!\n", ZUVEX_WHERE);
        return;
    }
    // Area corners are inclusive: with no area, a 1920x1080 surface gives (0,0)-(1919,1079), which
    // the lines below turn into a width of 1920 and a height of 1080.
    const Area a = area != nullptr ? *area : Area{0, 0, surfaceWidth - 1, surfaceHeight - 1};
    const auto x = static_cast<uint16_t>(std::max(a.x1, 0));
    const auto y = static_cast<uint16_t>(std::max(a.y1, 0));
    // A reversed area gives a negative width or height, which is clamped to 0 and skipped below.
    const auto w = static_cast<uint16_t>(std::max(a.x2 + 1 - a.x1, 0));
    const auto h = static_cast<uint16_t>(std::max(a.y2 + 1 - a.y1, 0));
    // An empty area sends nothing to the GPU.
    if (w == 0 || h == 0)
        return;
    if (gpu_.Fn<GpuBinding::IndicateLayerUpdate>()(
            static_cast<uint32_t>(layer.regionId), Pack(x, y), Pack(w, h), offset) != 0)
        report_.ErrorF("[%s:%d-%s]: DDI_GPU_IndicateLayerUpdate returns failure!\n", ZUVEX_WHERE);
}

}  // namespace zuvex
