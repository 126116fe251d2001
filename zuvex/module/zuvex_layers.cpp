// The display layers' DirectFB functions.
#include <cstdio>

#include "GpuBinding.h"
#include "zuvex_module.h"

// Layer operations assert that their layer index is below this count.
std::atomic<int> g_number_of_layers{0};

using namespace zuvex;

namespace {

// The module's config constants must equal DirectFB's region flags, because zuvexTestRegion and
// zuvexSetRegion pass the flag masks across unconverted.
static_assert(kConfigWidth == static_cast<uint32_t>(CLRCF_WIDTH) &&
        kConfigHeight == static_cast<uint32_t>(CLRCF_HEIGHT) && kConfigFormat == static_cast<uint32_t>(CLRCF_FORMAT) &&
        kConfigBufferMode == static_cast<uint32_t>(CLRCF_BUFFERMODE) &&
        kConfigOptions == static_cast<uint32_t>(CLRCF_OPTIONS) &&
        kConfigSource == static_cast<uint32_t>(CLRCF_SOURCE) && kConfigDest == static_cast<uint32_t>(CLRCF_DEST) &&
        kConfigOpacity == static_cast<uint32_t>(CLRCF_OPACITY) &&
        kConfigSurface == static_cast<uint32_t>(CLRCF_SURFACE),
    "DirectFB's region configuration flags");

Layers LayersOf(ZUVEXDeviceData* ldev)
{
    // A Layers object is made per call; what persists sits in the device state and in each layer's
    // data.
    return Layers(ldev->state, LayerGpu(), ModuleReport());
}

RegionConfig ConfigOf(const CoreLayerRegionConfig& c)
{
    // Options are cast to an unsigned word, and source and dest are copied field by field into the
    // module's rectangles.
    return {c.width, c.height, c.format, c.buffermode, static_cast<uint32_t>(c.options),
        {c.source.x, c.source.y, c.source.w, c.source.h}, {c.dest.x, c.dest.y, c.dest.w, c.dest.h}, c.opacity};
}

// The device lock, held for a scope.
class BeuLock {
public:
    // The lock is taken in the constructor and released in the destructor. Copying is deleted so
    // each lock is released exactly once.
    explicit BeuLock(ZUVEXDeviceData* ldev) : ldev_(ldev) { fusion_skirmish_prevail(&ldev_->beu); }
    ~BeuLock() { fusion_skirmish_dismiss(&ldev_->beu); }
    BeuLock(const BeuLock&) = delete;
    BeuLock& operator=(const BeuLock&) = delete;

private:
    ZUVEXDeviceData* ldev_;
};

int BufferIndex(CoreSurface* surface, CoreSurfaceBufferRole role)
{
    // The buffer for a role is found from the flip count: with 2 buffers and 3 flips, role 0 gives
    // buffer_indices[3 % 2] = buffer_indices[1]. A surface with no buffers gives -1, which is only
    // logged.
    return surface->num_buffers > 0 ? surface->buffer_indices[(surface->flips + role) % surface->num_buffers] : -1;
}

int zuvexLayerDataSize()
{
    ZUVEX_ENTER(Layer);
    // DirectFB allocates layer_data at this size for each layer.
    return sizeof(ZUVEXLayerData);
}

int zuvexRegionDataSize()
{
    ZUVEX_ENTER(Layer);
    // DirectFB allocates region_data at this size for each region.
    return sizeof(ZUVEXRegionData);
}

DFBResult zuvexInitLayer(CoreLayer* layer, void* driver_data, void* layer_data, DFBDisplayLayerDescription* description,
    DFBDisplayLayerConfig* config, DFBColorAdjustment* adjustment)
{
    ZUVEX_ENTER(Layer);
    ZUVEXDriverData* drv = Driver(driver_data);
    ZUVEXLayerData* llay = static_cast<ZUVEXLayerData*>(layer_data);
    // The index is taken and then the counter advances, so the first layer in this process gets 0
    // and the name "Primary Layer", and later ones get "Layer 1", "Layer 2" and so on.
    const int n = drv->layer_count++;

    description->type = DLTF_GRAPHICS;
    description->caps = DLCAPS_SURFACE;
    if (n == 0)
        std::snprintf(description->name, DFB_DISPLAY_LAYER_DESC_NAME_LENGTH, "Primary Layer");
    else
        std::snprintf(description->name, DFB_DISPLAY_LAYER_DESC_NAME_LENGTH, "Layer %d", n);

    // Init fills llay for index n and works with g_number_of_layers. On failure its result is
    // returned before the default configuration is written.
    DFBResult result = LayersOf(drv->dev).Init(n, *llay, g_number_of_layers);
    if (result != DFB_OK)
        return result;

    // The default configuration takes width, height and format from what Init stored in llay, with
    // a front buffer only and an alpha channel.
    config->flags = static_cast<DFBDisplayLayerConfigFlags>(
        DLCONF_WIDTH | DLCONF_HEIGHT | DLCONF_PIXELFORMAT | DLCONF_BUFFERMODE | DLCONF_OPTIONS);
    config->width = llay->width;
    config->height = llay->height;
    config->pixelformat = llay->format;
    config->buffermode = DLBM_FRONTONLY;
    config->options = DLOP_ALPHACHANNEL;
    return DFB_OK;
}

DFBResult zuvexTestRegion(CoreLayer* layer, void* driver_data, void* layer_data, CoreLayerRegionConfig* config,
    CoreLayerRegionConfigFlags* failed)
{
    ZUVEX_ENTER(Layer);
    ZUVEXLayerData* llay = static_cast<ZUVEXLayerData*>(layer_data);
    D_ASSERT(llay->n >= 0 && llay->n < g_number_of_layers);
    // Test returns the flags of the settings it refuses, and 0 means the configuration is
    // accepted. The failed pointer may be null, so it is written only when present.
    const uint32_t fails = LayersOf(Driver(driver_data)->dev).Test(*llay, ConfigOf(*config));
    if (failed != nullptr)
        *failed = static_cast<CoreLayerRegionConfigFlags>(fails);
    return fails == 0 ? DFB_OK : DFB_UNSUPPORTED;
}

DFBResult zuvexAddRegion(
    CoreLayer* layer, void* driver_data, void* layer_data, void* region_data, CoreLayerRegionConfig* config)
{
    ZUVEX_ENTER(Layer);
    ZUVEXRegionData* lreg = static_cast<ZUVEXRegionData*>(region_data);
    lreg->config = *config;
    // The magic lets zuvexSetRegion assert that region_data really holds this record.
    D_MAGIC_SET(lreg, ZUVEXRegionData);
    return DFB_OK;
}

DFBResult zuvexSetRegion(CoreLayer* layer, void* driver_data, void* layer_data, void* region_data,
    CoreLayerRegionConfig* config, CoreLayerRegionConfigFlags updated, CoreSurface* surface, CorePalette* palette,
    CoreSurfaceBufferLock* left_lock, CoreSurfaceBufferLock* right_lock)
{
    ZUVEX_ENTER(Layer);
    ZUVEXDeviceData* ldev = Driver(driver_data)->dev;
    ZUVEXLayerData* llay = static_cast<ZUVEXLayerData*>(layer_data);
    ZUVEXRegionData* lreg = static_cast<ZUVEXRegionData*>(region_data);
    D_MAGIC_ASSERT(lreg, ZUVEXRegionData);
    D_ASSERT(llay->n >= 0 && llay->n < g_number_of_layers);
    ModuleReport().DebugF(Domain::Layer, "layer:%d, updated:%x\n", llay->n, static_cast<unsigned>(updated));
    {
        // The surface is stored and the GPU is updated while the device lock is held; the copy of
        // the configuration is made after the lock is released.
        BeuLock lock(ldev);
        // The region's surface is replaced only when DirectFB reports that it changed.
        if ((updated & CLRCF_SURFACE) != 0)
            lreg->surface = surface;
        LayersOf(ldev).Set(*llay, ConfigOf(*config), updated);
    }
    lreg->config = *config;
    return DFB_OK;
}

DFBResult zuvexRemoveRegion(CoreLayer* layer, void* driver_data, void* layer_data, void* region_data)
{
    ZUVEX_ENTER(Layer);
    ZUVEXDeviceData* ldev = Driver(driver_data)->dev;
    ZUVEXLayerData* llay = static_cast<ZUVEXLayerData*>(layer_data);
    D_ASSERT(ldev != NULL);
    D_ASSERT(llay != NULL);
    D_ASSERT(llay->n >= 0 && llay->n < g_number_of_layers);
    // The lock is held until the function returns, covering Remove.
    BeuLock lock(ldev);
    LayersOf(ldev).Remove(*llay);
    return DFB_OK;
}

DFBResult zuvexFlipRegion(CoreLayer* layer, void* driver_data, void* layer_data, void* region_data,
    CoreSurface* surface, DFBSurfaceFlipFlags flags, const DFBRegion* left_update, CoreSurfaceBufferLock* left_lock,
    const DFBRegion* right_update, CoreSurfaceBufferLock* right_lock)
{
    ZUVEX_ENTER(Layer);
    ZUVEXDeviceData* ldev = Driver(driver_data)->dev;
    ZUVEXLayerData* llay = static_cast<ZUVEXLayerData*>(layer_data);
    D_ASSERT(surface != NULL);
    D_ASSERT(ldev != NULL);
    D_ASSERT(llay->n >= 0 && llay->n < g_number_of_layers);
    D_ASSERT(left_lock->buffer != NULL);
    FlipResult result;
    {
        BeuLock lock(ldev);
        ModuleReport().DebugF(Domain::Layer, "offset:0x%lx, pitch:%u\n", left_lock->offset, left_lock->pitch);
        ModuleReport().DebugF(Domain::Layer, "front:%d, back:%d, idle:%d\n", BufferIndex(surface, CSBR_FRONT),
            BufferIndex(surface, CSBR_BACK), BufferIndex(surface, CSBR_IDLE));
        // The GPU flips to the offset of the locked left buffer while the BEU lock is held.
        result = LayersOf(ldev).Flip(*llay, static_cast<uint32_t>(left_lock->offset));
    }
    // Only a Failed result stops the flip; any other result counts as success.
    if (result == FlipResult::Failed)
        return DFB_FAILURE;
    // DirectFB swaps its buffer roles only after the GPU flip succeeded and the lock was released.
    dfb_surface_flip(surface, false);
    return DFB_OK;
}

DFBResult zuvexUpdateRegion(CoreLayer* layer, void* driver_data, void* layer_data, void* region_data,
    CoreSurface* surface, const DFBRegion* left_update, CoreSurfaceBufferLock* left_lock, const DFBRegion* right_update,
    CoreSurfaceBufferLock* right_lock)
{
    ZUVEX_ENTER(Layer);
    ZUVEXDeviceData* ldev = Driver(driver_data)->dev;
    ZUVEXLayerData* llay = static_cast<ZUVEXLayerData*>(layer_data);
    D_ASSERT(surface != NULL);
    D_ASSERT(ldev != NULL);
    D_ASSERT(llay->n >= 0 && llay->n < g_number_of_layers);
    ModuleReport().DebugF(Domain::Layer, "offset:0x%lx, pitch:%u\n", left_lock->offset, left_lock->pitch);
    Area area{};
    // Without an update region, Update gets a null area rather than the zeroed one. The corners
    // are passed through as DirectFB gives them.
    if (left_update != nullptr)
        area = {left_update->x1, left_update->y1, left_update->x2, left_update->y2};
    // Update gets the surface's full size and the offset of the left buffer lock along with the
    // area.
    LayersOf(ldev).Update(*llay, left_update != nullptr ? &area : nullptr, surface->config.size.w,
        surface->config.size.h, static_cast<uint32_t>(left_lock->offset));
    return DFB_OK;
}

}  // namespace

const DisplayLayerFuncs zuvexLayerFuncs = [] {
    // Functions not set here stay null from the zero initialisation.
    DisplayLayerFuncs funcs{};
    funcs.LayerDataSize = zuvexLayerDataSize;
    funcs.RegionDataSize = zuvexRegionDataSize;
    funcs.InitLayer = zuvexInitLayer;
    funcs.TestRegion = zuvexTestRegion;
    funcs.AddRegion = zuvexAddRegion;
    funcs.SetRegion = zuvexSetRegion;
    funcs.RemoveRegion = zuvexRemoveRegion;
    funcs.FlipRegion = zuvexFlipRegion;
    funcs.UpdateRegion = zuvexUpdateRegion;
    return funcs;
}();
