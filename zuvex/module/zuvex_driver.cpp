// The graphics driver "zuvex": registration with DirectFB, the driver functions and the screen.
#include <cstdio>

#include "GpuBinding.h"
#include "zuvex_module.h"

using namespace zuvex;

namespace {

// DirectFBOptions passes --dfb:accelerator=147, and driver_probe accepts a device only when its
// accelerator equals this value.
constexpr int kAccelerator = 147;

// The drawing and blitting functions the module installs into DirectFB's device functions, by
// the DirectFB function each accelerates. DirectFB hears of no other: the capability record is
// kept within these, so neither the device's capabilities nor the engine's check name a function
// DirectFB would find missing.
struct InstalledFunction {
    DFBAccelerationMask function;
    void (*install)(GraphicsDeviceFuncs& funcs);
};
// One entry per accelerated function. Adding one means adding its installer here, and its bit then
// reaches ReadCapability through driver_init_driver.
const InstalledFunction kInstalledFunctions[] = {
    {DFXL_FILLRECTANGLE, [](GraphicsDeviceFuncs& funcs) { funcs.FillRectangle = zuvexFillRectangle; }},
    {DFXL_BLIT, [](GraphicsDeviceFuncs& funcs) { funcs.Blit = zuvexBlit; }},
    {DFXL_STRETCHBLIT, [](GraphicsDeviceFuncs& funcs) { funcs.StretchBlit = zuvexStretchBlit; }},
};

constexpr char kScreenSize[] = "screen width:%d, screen_height:%d\n";  // frozen: platform's log text

int driver_probe(CoreGraphicsDevice* device)
{
    ZUVEX_ENTER(Driver);
    // A result of 1 tells DirectFB this driver takes the device; any other accelerator gives 0.
    return dfb_gfxcard_get_accelerator(device) == kAccelerator;
}

void driver_get_info(CoreGraphicsDevice* device, GraphicsDriverInfo* info)
{
    ZUVEX_ENTER(Driver);
    std::snprintf(info->name, DFB_GRAPHICS_DRIVER_INFO_NAME_LENGTH, "Tovan ZUVEX Driver (DEVMEM)");
    std::snprintf(info->vendor, DFB_GRAPHICS_DRIVER_INFO_VENDOR_LENGTH, "Tovan Electronics Inc.");
    info->version.major = 0;
    info->version.minor = 1;
    // DirectFB allocates driver_data and device_data at these sizes, which is what lets Driver()
    // and the device-data casts read them as these records.
    info->driver_data_size = sizeof(ZUVEXDriverData);
    info->device_data_size = sizeof(ZUVEXDeviceData);
}

DFBResult driver_init_driver(
    CoreGraphicsDevice* device, GraphicsDeviceFuncs* funcs, void* driver_data, void* device_data, CoreDFB* core)
{
    ZUVEX_ENTER(Driver);
    // Sync, check and set are always installed; the drawing functions come from the table below.
    funcs->EngineSync = zuvexEngineSync;
    funcs->CheckState = zuvexCheckState;
    funcs->SetState = zuvexSetState;
    uint32_t installed = 0;
    // Each entry installs its function and ORs its bit into installed, so with the three entries
    // installed is DFXL_FILLRECTANGLE | DFXL_BLIT | DFXL_STRETCHBLIT.
    for (const InstalledFunction& f : kInstalledFunctions) {
        f.install(*funcs);
        installed |= f.function;
    }

    // These pointers let every later driver, screen and layer function reach the shared device
    // data through driver_data.
    ZUVEXDriverData* drv = Driver(driver_data);
    drv->dev = static_cast<ZUVEXDeviceData*>(device_data);
    drv->core = core;
    drv->device = device;

    int usable = 0;
    // ReadCapability fills the capability record in the device state and sets usable to the number
    // of layers. A false result stops initialisation with DFB_FAILURE before the screen or any
    // layer is registered.
    if (!ReadCapability(DriverGpu(), drv->dev->state, installed, ModuleReport(), usable))
        return DFB_FAILURE;

    // The screen is registered first because each layer is registered on drv->screen.
    drv->screen = dfb_screens_register(device, driver_data, &zuvexScreenFuncs);
    // The kMaxLayers bound keeps the loop inside drv->layers even when usable is larger.
    for (int i = 0; i < usable && i < kMaxLayers; ++i)
        drv->layers[i] = dfb_layers_register(drv->screen, driver_data, &zuvexLayerFuncs);
    return DFB_OK;
}

DFBResult driver_init_device(
    CoreGraphicsDevice* device, GraphicsDeviceInfo* device_info, void* driver_data, void* device_data)
{
    // Turns on the debug domain named "ZUVEX/Driver" before this function's entry message is
    // written.
    direct_debug_config_domain("ZUVEX/Driver", true);
    ZUVEX_ENTER(Driver);
    ZUVEXDriverData* drv = Driver(driver_data);
    ZUVEXDeviceData* ldev = static_cast<ZUVEXDeviceData*>(device_data);
    // This record was filled by ReadCapability in driver_init_driver, and the card capabilities
    // below are copied straight from it.
    const DDI_GPU_CAPABILITY_T& caps = ldev->state.capability;

    std::snprintf(device_info->name, DFB_GRAPHICS_DEVICE_INFO_NAME_LENGTH, "ZUVEX(DEVMEM)");
    std::snprintf(device_info->vendor, DFB_GRAPHICS_DEVICE_INFO_VENDOR_LENGTH, "Tovan");
    device_info->caps.flags = static_cast<CardCapabilitiesFlags>(0);
    device_info->caps.accel = static_cast<DFBAccelerationMask>(caps.accelerationMask);
    device_info->caps.blitting = static_cast<DFBSurfaceBlittingFlags>(caps.blittingFlags);
    device_info->caps.drawing = static_cast<DFBSurfaceDrawingFlags>(caps.drawingFlags);
    // Surface offsets and pitches are kept to multiples of 4 bytes.
    device_info->limits.surface_byteoffset_alignment = 4;
    device_info->limits.surface_bytepitch_alignment = 4;

    // The BEU lock is created in the core's Fusion world; the layer functions take it through
    // BeuLock and driver_close_device destroys it.
    fusion_skirmish_init(&ldev->beu, "BEU", dfb_core_world(drv->core));
    return DFB_OK;
}

void driver_close_device(CoreGraphicsDevice* device, void* driver_data, void* device_data)
{
    ZUVEX_ENTER(Driver);
    fusion_skirmish_destroy(&static_cast<ZUVEXDeviceData*>(device_data)->beu);
}

void driver_close_driver(CoreGraphicsDevice* device, void* driver_data)
{
    ZUVEX_ENTER(Driver);
    // Fn yields something callable only when CloseDDI is bound, and it is called only then.
    if (auto close = DriverGpu().Fn<GpuBinding::CloseDDI>())
        close();
}

DFBResult zuvexInitScreen(CoreScreen* screen, CoreGraphicsDevice* device, void* driver_data, void* screen_data,
    DFBScreenDescription* description)
{
    ZUVEX_ENTER(Screen);
    description->caps = DSCCAPS_NONE;
    std::snprintf(description->name, DFB_SCREEN_DESC_NAME_LENGTH, "ZUVEX Screen");
    // Screen set-up is delegated to InitScreen on the shared device state; a false result fails
    // screen registration.
    return InitScreen(ScreenGpu(), Driver(driver_data)->dev->state, ModuleReport()) ? DFB_OK : DFB_FAILURE;
}

DFBResult zuvexGetScreenSize(CoreScreen* screen, void* driver_data, void* screen_data, int* ret_width, int* ret_height)
{
    ZUVEX_ENTER(Screen);
    D_ASSERT(ret_width != NULL);
    D_ASSERT(ret_height != NULL);
    // The size is read from the device state, not from the GPU, on every call.
    const DeviceState& state = Driver(driver_data)->dev->state;
    *ret_width = state.screenWidth;
    *ret_height = state.screenHeight;
    ModuleReport().DebugF(Domain::Screen, kScreenSize, *ret_width, *ret_height);
    return DFB_OK;
}

GraphicsDriverFuncs DriverFuncs()
{
    GraphicsDriverFuncs funcs{};
    funcs.Probe = driver_probe;
    funcs.GetDriverInfo = driver_get_info;
    funcs.InitDriver = driver_init_driver;
    funcs.InitDevice = driver_init_device;
    funcs.CloseDevice = driver_close_device;
    funcs.CloseDriver = driver_close_driver;
    return funcs;
}

}  // namespace

// Only InitScreen and GetScreenSize are set; every other screen function stays null from the zero
// initialisation.
const ScreenFuncs zuvexScreenFuncs = [] {
    ScreenFuncs funcs{};
    funcs.InitScreen = zuvexInitScreen;
    funcs.GetScreenSize = zuvexGetScreenSize;
    return funcs;
}();

extern "C" {

__attribute__((constructor)) void directfb_zuvex(void)
{
    // The table is static because DirectFB keeps the pointer passed at registration after this
    // function returns.
    static const GraphicsDriverFuncs funcs = DriverFuncs();
    // Runs when the module is loaded and registers it as "zuvex" under the ABI version of the
    // DirectFB headers it was built with.
    direct_modules_register(&dfb_graphics_drivers, DFB_GRAPHICS_DRIVER_ABI_VERSION, "zuvex", &funcs);
}

// DirectFB 1.7 unloads its modules and expects them to leave its module list when they go.
__attribute__((destructor)) void directfb_zuvex_dtor(void)
{
    direct_modules_unregister(&dfb_graphics_drivers, "zuvex");
}

}  // extern "C"
