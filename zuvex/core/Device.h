// The driver's view of the GPU as a whole: its capability record, its layer regions and the screen.
#ifndef ZUVEX_DEVICE_H
#define ZUVEX_DEVICE_H

#include "Engine.h"
#include "GpuBinding.h"
#include "Report.h"

namespace zuvex {

// At most this many layers are registered.
constexpr int kMaxLayers = 5;

// Reads the capability record into the device state and counts the usable layer regions; false
// (with its error message) when the GPU cannot be asked. The record's acceleration mask is kept
// within `installed`, the functions the module installs: the GPU may claim more.
bool ReadCapability(GpuBinding& gpu, DeviceState& state, uint32_t installed, Report& report, int& usableRegions);

// Initialises the GPU for a 1280 x 720 screen and caches the size it answers; false on failure.
bool InitScreen(GpuBinding& gpu, DeviceState& state, Report& report);

}  // namespace zuvex

#endif  // ZUVEX_DEVICE_H
