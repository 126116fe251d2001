/*
 * Asks the GPU, through the binding, for its capability record and its layer regions, and
 * initialises its screen. The results go into the shared DeviceState, and failures go to the
 * Report. Each GPU entry is checked, with Ensure or a null test, before it is called.
 */
#include "Device.h"

namespace zuvex {

bool ReadCapability(GpuBinding& gpu, DeviceState& state, uint32_t installed, Report& report, int& usableRegions)
{
    // Zeroed first, so a failed capability read leaves 0, and a region failing midway leaves the
    // count of the regions before it.
    usableRegions = 0;
    if (!gpu.Ensure(GpuBinding::GetDeviceCapability)) {
        report.ErrorF("[%s:%d-%s]: Unable to call DDI_GPU_GetDeviceCapability()!\n", ZUVEX_WHERE);
        return false;
    }
    if (gpu.Fn<GpuBinding::GetDeviceCapability>()(&state.capability) != 0) {
        report.ErrorF("[%s:%d-%s]: DDI_GPU_GetDeviceCapability returns failure!\n", ZUVEX_WHERE);
        return false;
    }
    // For example, a claimed mask 0b111 with installed 0b101 keeps 0b101.
    state.capability.accelerationMask &= installed;
    auto info = gpu.Fn<GpuBinding::GetLayerRegionInfo>();
    for (uint32_t i = 0; i < state.capability.layerRegionCount; ++i) {
        DDI_GPU_LAYER_REGION_INFO_T region{};
        // The entry is tested inside the loop, so a missing entry with zero regions still
        // succeeds.
        if (info == nullptr || info(i, &region) != 0) {
            report.ErrorF("[%s:%d-%s]: DDI_GPU_GetLayerRegionInfo returns failure!\n", ZUVEX_WHERE);
            return false;
        }
        if ((region.flags & DDI_GPU_REGION_USABLE) != 0)
            ++usableRegions;
    }
    return true;
}

bool InitScreen(GpuBinding& gpu, DeviceState& state, Report& report)
{
    if (!gpu.Ensure(GpuBinding::Initialize))
        return false;
    DDI_GPU_SCREEN_SIZE_T size{};
    if (gpu.Fn<GpuBinding::Initialize>()(1280, 720, 0, &size) != 0) {
        report.ErrorF("[%s:%d-%s] DDI_GPU_Initialize returns failure!\n", ZUVEX_WHERE);
        return false;
    }
    state.screenWidth = size.width;
    state.screenHeight = size.height;
    return true;
}

}  // namespace zuvex
