// Display layers: each binds to the next usable GPU layer region, accepts only configurations the
// region can show, programs the region and reports flips and updates.
#ifndef ZUVEX_LAYERS_H
#define ZUVEX_LAYERS_H

#include <directfb.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Engine.h"
#include "GpuBinding.h"
#include "Report.h"

namespace zuvex {

// DirectFB's region configuration flags that the layers use (the host's core/layers.h).
constexpr uint32_t kConfigWidth = 0x1;
constexpr uint32_t kConfigHeight = 0x2;
constexpr uint32_t kConfigFormat = 0x4;
constexpr uint32_t kConfigBufferMode = 0x10;
constexpr uint32_t kConfigOptions = 0x20;
constexpr uint32_t kConfigSource = 0x100;
constexpr uint32_t kConfigDest = 0x200;
constexpr uint32_t kConfigOpacity = 0x1000;
constexpr uint32_t kConfigSurface = 0x10000000;

// libdirect's magic of a type name: for the name's bytes s with its terminating NUL, m in all,
// (s[8m/9] << 24 | s[7m/9] << 16 | s[6m/9] << 8 | s[5m/9]) ^ (s[4m/9] << 24 | ... | s[m/9]).
template <size_t M> constexpr uint32_t Magic(const char (&s)[M])
{
    auto at = [&](size_t ninths) { return static_cast<uint32_t>(static_cast<unsigned char>(s[M * ninths / 9])); };
    return (at(8) << 24 | at(7) << 16 | at(6) << 8 | at(5)) ^ (at(4) << 24 | at(3) << 16 | at(2) << 8 | at(1));
}

// One layer, bound to its GPU region for the module's lifetime.
struct LayerData {
    int32_t n;  // layer index
    int32_t regionId;
    int32_t width;
    int32_t height;
    DFBSurfacePixelFormat format;
    uint8_t backBuffer;  // 1 when the region has a back buffer
};
static_assert(sizeof(LayerData) == 24, "layer data");

// What the layers read of DirectFB's region configuration.
struct RegionConfig {
    int32_t width;
    int32_t height;
    DFBSurfacePixelFormat format;
    DFBDisplayLayerBufferMode bufferMode;
    uint32_t options;
    Rect source;
    Rect dest;
    uint8_t opacity;
};

// An update region (x2 and y2 inclusive).
struct Area {
    int32_t x1, y1, x2, y2;
};

enum class FlipResult { Flipped, Failed, Unbound };

class Layers {
public:
    Layers(DeviceState& state, GpuBinding& gpu, Report& report) : state_(state), gpu_(gpu), report_(report) {}

    // Binds layer n to the next usable region after the first n; `bound` counts the layers bound
    // so far. Fills the default configuration's values into `layer`.
    DFBResult Init(int32_t n, LayerData& layer, std::atomic<int>& bound);

    // The configuration flags the region cannot show (0: it can).
    uint32_t Test(const LayerData& layer, const RegionConfig& config);

    // Programs the region for the updated parts of `config` and follows its input (under the
    // device lock).
    void Set(const LayerData& layer, const RegionConfig& config, uint32_t updated);

    // Disables the layer's input (under the device lock).
    void Remove(const LayerData& layer);

    // Shows the buffer at `offset` (under the device lock).
    FlipResult Flip(const LayerData& layer, uint32_t offset);

    // Reports an updated area of the buffer at `offset`; without an area, the whole surface.
    void Update(const LayerData& layer, const Area* area, int32_t surfaceWidth, int32_t surfaceHeight, uint32_t offset);

private:
    DeviceState& state_;
    GpuBinding& gpu_;
    Report& report_;
};

}  // namespace zuvex

#endif  // ZUVEX_LAYERS_H
