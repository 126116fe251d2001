// The graphics-driver module "zuvex": its DirectFB data records and what its parts share.
#ifndef ZUVEX_MODULE_H
#define ZUVEX_MODULE_H

#include <atomic>
#include <cstdint>

#include "Device.h"
#include "Engine.h"
#include "Layers.h"
#include "Report.h"
#include "dfb.h"

// Device data (shared; "ldev" in the assertions): the cached drawing state, input mask, screen
// size and capability record, then the device lock, a skirmish named "BEU".
struct ZUVEXDeviceData {
    zuvex::DeviceState state;
    FusionSkirmish beu;
};

// Driver data (per process).
struct ZUVEXDriverData {
    ZUVEXDeviceData* dev;
    CoreDFB* core;
    CoreGraphicsDevice* device;
    CoreScreen* screen;
    uint32_t spare;
    CoreLayer* layers[zuvex::kMaxLayers];  // the registered layers, null where fewer were registered
    int layer_count;                       // the index the next zuvexInitLayer hands out
};

// Layer data ("llay").
using ZUVEXLayerData = zuvex::LayerData;

// Region data ("lreg"): the magic of its type name, a copy of the region configuration, the
// region's surface.
struct ZUVEXRegionData {
    uint32_t magic;
    CoreLayerRegionConfig config;
    CoreSurface* surface;
    uint32_t spare;
};

static_assert(
    zuvex::Magic("ZUVEXRegionData") == static_cast<uint32_t>(D_MAGIC("ZUVEXRegionData")), "region data magic");
static_assert(sizeof(ZUVEXLayerData) == 24, "layer data");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(ZUVEXDriverData) == 44, "driver data on the device");
#if DIRECTFB_MAJOR_VERSION == 1 && DIRECTFB_MINOR_VERSION < 7
static_assert(sizeof(ZUVEXDeviceData) == 288, "device data on the device");
static_assert(sizeof(CoreLayerRegionConfig) == 92 && sizeof(ZUVEXRegionData) == 104, "region data on the device");
#else
static_assert(sizeof(CoreLayerRegionConfig) == 100 && sizeof(ZUVEXRegionData) == 112, "region data, DirectFB 1.7");
#endif
#endif

// Layers bound to a GPU region so far; every layer operation checks its index against it.
extern std::atomic<int> g_number_of_layers;

extern const ScreenFuncs zuvexScreenFuncs;
extern const DisplayLayerFuncs zuvexLayerFuncs;

namespace zuvex {

// The module's messages: DirectFB's debug domains and error messages.
Report& ModuleReport();

// The driver data DirectFB hands to the driver, screen and layer functions.
inline ZUVEXDriverData* Driver(void* driver_data)
{
    return static_cast<ZUVEXDriverData*>(driver_data);
}

// The "%s()" line each driver, screen and layer function writes to its part's domain on entry.
#define ZUVEX_ENTER(domain) ::zuvex::ModuleReport().DebugF(::zuvex::Domain::domain, "%s()\n", __FUNCTION__)

// Drawing-engine functions for the device function table.
DFBResult zuvexEngineSync(void* driver_data, void* device_data);
void zuvexCheckState(void* driver_data, void* device_data, CardState* state, DFBAccelerationMask accel);
void zuvexSetState(
    void* driver_data, void* device_data, GraphicsDeviceFuncs* funcs, CardState* state, DFBAccelerationMask accel);
bool zuvexFillRectangle(void* driver_data, void* device_data, DFBRectangle* rect);
bool zuvexBlit(void* driver_data, void* device_data, DFBRectangle* rect, int dx, int dy);
bool zuvexStretchBlit(void* driver_data, void* device_data, DFBRectangle* srect, DFBRectangle* drect);

}  // namespace zuvex

#endif  // ZUVEX_MODULE_H
