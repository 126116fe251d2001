// Pixel formats as the GPU names them.
#ifndef ZUVEX_FORMATS_H
#define ZUVEX_FORMATS_H

#include <directfb.h>

#include <cstdint>

namespace zuvex {

// The GPU format code of a DirectFB pixel format: DSPF_ARGB 0, DSPF_LUT8 1, DSPF_ARGB1555 2,
// DSPF_RGB16 3, DSPF_ARGB4444 4, DSPF_A8 5, any other -1.
int32_t GpuFormat(DFBSurfacePixelFormat format);

// The DirectFB pixel format of a GPU layer region's format code: 1 DSPF_LUT8, 2 DSPF_ARGB1555,
// 3 DSPF_RGB16, 4 DSPF_ARGB4444, anything else DSPF_ARGB.
DFBSurfacePixelFormat RegionFormat(uint32_t code);

}  // namespace zuvex

#endif  // ZUVEX_FORMATS_H
