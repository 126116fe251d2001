// GPU driver interface of the device's GPU RPC library "libtarvik.so.1": C functions, 0 = success.
// Records are passed in the platform's 32-bit ARM layouts; every field is fixed-width, so the
// layouts hold on 64-bit hosts too.
//
// Besides the functions declared here the library exports RPC_OpenDDI_GPU, DDI_GPU_InitSurfacePool,
// DDI_GPU_InitLayer, DDI_GPU_Finalize, DDI_GPU_UpdateLayerRegion, DDI_GPU_AllocSurface,
// DDI_GPU_DeallocSurface, DDI_GPU_DrawRectangle, DDI_GPU_DrawLine, DDI_GPU_TrapezoidBlit and
// DDI_GPU_DecodeImage, whose arguments the graphics driver never needs: it binds them and never
// calls them.
#ifndef DDI_GPU_H
#define DDI_GPU_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// GPU format codes of surfaces and layer regions.
enum {
    DDI_GPU_FORMAT_ARGB = 0,
    DDI_GPU_FORMAT_LUT8 = 1,
    DDI_GPU_FORMAT_ARGB1555 = 2,
    DDI_GPU_FORMAT_RGB16 = 3,
    DDI_GPU_FORMAT_ARGB4444 = 4,
    DDI_GPU_FORMAT_A8 = 5,
    DDI_GPU_FORMAT_NONE = -1
};

// What the GPU accelerates, in DirectFB's terms (DDI_GPU_GetDeviceCapability).
typedef struct {
    uint32_t reserved;
    uint32_t blittingFlags;     // DirectFB blitting flags the GPU supports
    uint32_t drawingFlags;      // DirectFB drawing flags the GPU supports
    uint32_t accelerationMask;  // DirectFB acceleration mask (DFXL_*)
    uint8_t layerRegionCount;   // number of GPU layer regions
    uint8_t pad[3];
} DDI_GPU_CAPABILITY_T;

// One GPU layer region (DDI_GPU_GetLayerRegionInfo).
typedef struct {
    uint8_t hasBackBuffer;  // 1 when the region has a back buffer
    uint8_t reserved0[11];
    uint16_t width;
    uint16_t height;
    uint32_t format;  // GPU format code
    uint8_t reserved1[60];
    uint32_t flags;  // DDI_GPU_REGION_USABLE
} DDI_GPU_LAYER_REGION_INFO_T;

enum { DDI_GPU_REGION_USABLE = 0x1 };

// Screen size the GPU set up (DDI_GPU_Initialize).
typedef struct {
    uint16_t width;
    uint16_t height;
} DDI_GPU_SCREEN_SIZE_T;

// A surface in video memory, passed by value.
typedef struct {
    uint32_t offset;  // byte offset in video memory
    uint16_t pitch;
    uint16_t reserved0;
    uint16_t width;
    uint16_t height;
    uint32_t format;  // GPU format code
    uint32_t reserved1[5];
} DDI_GPU_SURFACE_T;

typedef struct {
    uint16_t x;
    uint16_t y;
    uint16_t width;
    uint16_t height;
} DDI_GPU_RECT_T;

// Update bits of DDI_GPU_SetLayerRegion.
enum {
    DDI_GPU_REGION_UPDATE_WIDTH = 0x1,
    DDI_GPU_REGION_UPDATE_HEIGHT = 0x2,
    DDI_GPU_REGION_UPDATE_OPACITY = 0x1000,
    DDI_GPU_REGION_UPDATE_FORMAT = 0x8000
};

int RPC_CloseDDI_GPU(void);
int DDI_GPU_Initialize(uint32_t width, uint32_t height, uint32_t flags, DDI_GPU_SCREEN_SIZE_T* screenSize);
int DDI_GPU_GetDeviceCapability(DDI_GPU_CAPABILITY_T* capability);
int DDI_GPU_GetLayerRegionInfo(uint32_t region, DDI_GPU_LAYER_REGION_INFO_T* info);

// Positions pack x in the low and y in the high 16 bits, sizes width low and height high.
int DDI_GPU_SetLayerRegion(uint32_t region, uint32_t updateBits, uint32_t position, uint32_t size, uint32_t reserved0,
    uint32_t reserved1, uint32_t opacity, uint32_t reserved2, uint32_t reserved3, uint32_t format);
int DDI_GPU_FlipLayerRegion(uint32_t region, uint32_t bufferOffset);
int DDI_GPU_IndicateLayerUpdate(uint32_t region, uint32_t position, uint32_t size, uint32_t bufferOffset);

// Palette of a LUT8 surface: entries A<<24 | R<<16 | G<<8 | B.
int DDI_GPU_SetSurfacePalette(DDI_GPU_SURFACE_T surface, const uint32_t* entries, uint32_t count);

// Colours are A<<24 | R<<16 | G<<8 | B; flags, blend functions and keys are DirectFB's.
int DDI_GPU_FillRectangle(DDI_GPU_SURFACE_T destination, DDI_GPU_RECT_T rect, uint32_t colour, uint32_t drawingFlags,
    uint32_t srcBlend, uint32_t dstBlend, uint32_t dstColorKey);

// The nine words after the blitting flags: source blend, destination blend, alpha, colour, source
// colour key, destination colour key, mask buffer offset, mask point (x low, y high), mask flags.
int DDI_GPU_Blit(DDI_GPU_SURFACE_T source, DDI_GPU_RECT_T sourceRect, DDI_GPU_SURFACE_T destination, uint32_t dx,
    uint32_t dy, uint32_t blittingFlags, uint32_t srcBlend, uint32_t dstBlend, uint32_t alpha, uint32_t colour,
    uint32_t srcColorKey, uint32_t dstColorKey, uint32_t maskOffset, uint32_t maskPoint, uint32_t maskFlags);
int DDI_GPU_StretchBlit(DDI_GPU_SURFACE_T source, DDI_GPU_RECT_T sourceRect, DDI_GPU_SURFACE_T destination,
    DDI_GPU_RECT_T destinationRect, uint32_t blittingFlags, uint32_t srcBlend, uint32_t dstBlend, uint32_t alpha,
    uint32_t colour, uint32_t srcColorKey, uint32_t dstColorKey, uint32_t maskOffset, uint32_t maskPoint,
    uint32_t maskFlags);

// Waits until the GPU has finished every operation.
int DDI_GPU_SyncGraphic(void);

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(DDI_GPU_CAPABILITY_T) == 20, "capability record");
static_assert(offsetof(DDI_GPU_LAYER_REGION_INFO_T, width) == 12 &&
        offsetof(DDI_GPU_LAYER_REGION_INFO_T, height) == 14 && offsetof(DDI_GPU_LAYER_REGION_INFO_T, format) == 16 &&
        offsetof(DDI_GPU_LAYER_REGION_INFO_T, flags) == 80,
    "layer region record");
static_assert(sizeof(DDI_GPU_SURFACE_T) == 36, "surface descriptor");
static_assert(sizeof(DDI_GPU_RECT_T) == 8, "rectangle");
#endif

#endif  // DDI_GPU_H
