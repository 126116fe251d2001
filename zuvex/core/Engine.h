// The drawing engine: which DirectFB operations the GPU takes, the cached drawing state, and the
// one GPU call per fill, blit or stretch blit.
#ifndef ZUVEX_ENGINE_H
#define ZUVEX_ENGINE_H

#include <directfb.h>

#include <array>
#include <cstdint>

#include "GpuBinding.h"
#include "Report.h"

namespace zuvex {

// DirectFB's state-modification flags that the cache follows (the host's core/state.h).
constexpr uint32_t kModDrawingFlags = 0x1;
constexpr uint32_t kModBlittingFlags = 0x2;
constexpr uint32_t kModClip = 0x4;
constexpr uint32_t kModColor = 0x8;
constexpr uint32_t kModSrcBlend = 0x10;
constexpr uint32_t kModDstBlend = 0x20;
constexpr uint32_t kModSrcColorKey = 0x40;
constexpr uint32_t kModDstColorKey = 0x80;
constexpr uint32_t kModDestination = 0x100;
constexpr uint32_t kModSource = 0x200;
constexpr uint32_t kModSourceMask = 0x400;
constexpr uint32_t kModSourceMaskVals = 0x800;

// The valid bits of the cached state: a cached value is used only while its bit is set.
constexpr uint32_t kValidDrawingFlags = 0x1;
constexpr uint32_t kValidBlittingFlags = 0x2;
constexpr uint32_t kValidClip = 0x4;
constexpr uint32_t kValidColour = 0x8;
constexpr uint32_t kValidSrcBlend = 0x10;
constexpr uint32_t kValidDstBlend = 0x20;
constexpr uint32_t kValidSrcKey = 0x40;
constexpr uint32_t kValidDstKey = 0x80;
constexpr uint32_t kValidDestination = 0x100;
constexpr uint32_t kValidSource = 0x200;
constexpr uint32_t kValidMask = 0x400;

// The platform's DirectFB 1.2 has two blitting flags of its own; DirectFB 1.7 gives these values
// to DSBLIT_FLIP_VERTICAL and DSBLIT_ROP, so a GPU for 1.7 does not advertise them.
constexpr uint32_t kBlitPlatformColorAlpha = 0x2000000;  // the colour's alpha is the blit alpha
constexpr uint32_t kBlitPlatformStateColor = 0x4000000;  // the state colour goes to the GPU

// Function groups of the acceleration mask.
constexpr uint32_t kDrawingFunctions = 0xF;
constexpr uint32_t kBlittingFunctions = 0x11F0000;

struct Clip {
    int32_t x1, y1, x2, y2;  // x2 and y2 exclusive
};

struct Colour {
    uint8_t a, r, g, b;
    uint32_t Argb() const { return uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | b; }
};

struct CachedSurface {
    uint32_t offset;
    uint32_t pitch;
    uint32_t width;
    uint32_t height;
    int32_t format;  // GPU format code
};

struct CachedMask {
    uint32_t offset;
    uint32_t spare;
    int32_t x;
    int32_t y;
    uint32_t flags;
};

// The device data in front of its lock: the cached drawing state, the layers' input mask, the
// screen size and the GPU's capability record.
struct DeviceState {
    uint32_t valid;
    uint32_t drawingFlags;
    uint32_t blittingFlags;
    Clip clip;
    Colour colour;
    uint32_t srcBlend;
    uint32_t dstBlend;
    uint32_t stateWord;  // copied at each state change, not otherwise used
    uint32_t srcKey;
    uint8_t srcKeyInUse;
    uint32_t dstKey;
    uint8_t dstKeyInUse;
    CachedSurface destination;
    CachedSurface source;
    CachedMask mask;
    uint8_t maskInUse;
    uint32_t inputMask;  // bit n while layer n's input is enabled
    int32_t screenWidth;
    int32_t screenHeight;
    DDI_GPU_CAPABILITY_T capability;
};
static_assert(sizeof(DeviceState) == 156, "device data in front of its lock");

struct Rect {
    int32_t x, y, w, h;
};

// A surface's size before it is locked: its pitch is then known only to be at least the bytes of
// one line of pixels.
struct SurfaceSize {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
};

// True when the GPU's surface descriptor can carry the surface: its pitch, width and height fit
// the descriptor's 16-bit fields. A surface that does not is left to the host.
bool FitsDescriptor(uint32_t pitch, uint32_t width, uint32_t height);

// What zuvexCheckState looks at.
struct CheckInput {
    DFBSurfacePixelFormat destination;
    DFBSurfacePixelFormat source;
    uint32_t drawingFlags;
    uint32_t blittingFlags;
    uint32_t srcBlend;
    uint32_t dstBlend;
    bool hasMask;
    DFBSurfacePixelFormat maskFormat;
    SurfaceSize destinationSize;
    SurfaceSize sourceSize;
};

// A surface of the state as the host describes it.
struct SurfaceInput {
    uint32_t offset;  // of the state's lock
    uint32_t pitch;
    uint32_t width;
    uint32_t height;
    DFBSurfacePixelFormat format;
    const DFBColor* palette;  // entries of a LUT8 surface's palette, or null
    uint32_t paletteSize;
    bool paletteChanged;
};

// The host's rendering state, read value by value so that an unchanged state costs nothing.
class StateSource {
public:
    virtual ~StateSource() = default;
    virtual uint32_t DrawingFlags() const = 0;
    virtual uint32_t BlittingFlags() const = 0;
    virtual Clip ClipRect() const = 0;
    virtual Colour Color() const = 0;
    virtual uint32_t SrcBlend() const = 0;
    virtual uint32_t DstBlend() const = 0;
    virtual uint32_t StateWord() const = 0;
    virtual uint32_t SrcKey() const = 0;
    virtual uint32_t DstKey() const = 0;
    virtual SurfaceInput Destination() const = 0;
    virtual SurfaceInput Source() const = 0;
    virtual CachedMask Mask() const = 0;
    // The palette of that surface went to the GPU; the host clears its palette-changed flag.
    virtual void PaletteSent(bool destination) const = 0;
};

// Clearing of the valid bits for the modified flags; `all` is the host's SMF_ALL.
uint32_t Invalidate(uint32_t valid, uint32_t modified, uint32_t all);

// The blend rule: the source blend or, failing that, the destination blend is one of DSBF_ZERO,
// DSBF_ONE, DSBF_SRCALPHA, DSBF_INVSRCALPHA, DSBF_DESTALPHA, DSBF_INVDESTALPHA.
bool BlendAccepted(uint32_t srcBlend, uint32_t dstBlend);

// What an operation's rectangles become after the cached clip.
enum class Clipped { Draw, Nothing };
Clipped ClipFill(Rect& rect, const Clip& clip);
Clipped ClipBlit(Rect& source, int32_t& dx, int32_t& dy, const Clip& clip);
Clipped ClipStretch(Rect& source, Rect& destination, const Clip& clip);

// False when the GPU cannot take the stretch: more than 15 times smaller, or an empty rectangle.
bool StretchAccepted(const Rect& source, const Rect& destination);

// The nine words of a blit after the blitting flags.
std::array<uint32_t, 9> BlitWords(const DeviceState& state);

DDI_GPU_SURFACE_T Descriptor(const CachedSurface& surface);

class Engine {
public:
    Engine(DeviceState& state, GpuBinding& gpu, Report& report) : state_(state), gpu_(gpu), report_(report) {}

    // The functions of `accel` the GPU takes in this state (to add to the state's accelerated mask).
    uint32_t Check(const CheckInput& in, uint32_t accel);

    // Caches the state for `accel`; false for a function the engine does not have. `setMask`
    // receives the state's new set-function mask.
    bool Set(const StateSource& in, uint32_t accel, uint32_t modified, uint32_t all, uint32_t& setMask);

    // True when the GPU did it, false when the host must draw it.
    bool Fill(Rect rect);
    bool Blit(Rect source, int32_t dx, int32_t dy);
    bool StretchBlit(Rect source, Rect destination);
    bool Sync();

private:
    bool Validate(const SurfaceInput& in, CachedSurface& cached, bool destination, const StateSource& host);
    void Release(uint32_t validBit, uint8_t& inUse, uint32_t* value);

    DeviceState& state_;
    GpuBinding& gpu_;
    Report& report_;
};

}  // namespace zuvex

#endif  // ZUVEX_ENGINE_H
