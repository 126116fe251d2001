/*
 * Maps DirectFB pixel formats to GPU format codes and back by searching one shared table linearly
 * in either direction; the first matching entry wins.
 */
#include "Formats.h"

#include "ddi_gpu.h"

namespace zuvex {

namespace {

struct FormatCode {
    DFBSurfacePixelFormat format;
    int32_t code;
};

constexpr FormatCode kFormatCodes[] = {
    {DSPF_ARGB, DDI_GPU_FORMAT_ARGB},
    {DSPF_LUT8, DDI_GPU_FORMAT_LUT8},
    {DSPF_ARGB1555, DDI_GPU_FORMAT_ARGB1555},
    {DSPF_RGB16, DDI_GPU_FORMAT_RGB16},
    {DSPF_ARGB4444, DDI_GPU_FORMAT_ARGB4444},
    {DSPF_A8, DDI_GPU_FORMAT_A8},
};

}  // namespace

int32_t GpuFormat(DFBSurfacePixelFormat format)
{
    for (const FormatCode& f : kFormatCodes)
        if (f.format == format)
            return f.code;
    return DDI_GPU_FORMAT_NONE;
}

DFBSurfacePixelFormat RegionFormat(uint32_t code)
{
    // The reverse lookup skips the A8 entry, so the A8 code, like any code not in the table, gives
    // DSPF_ARGB.
    for (const FormatCode& f : kFormatCodes)
        if (f.code != DDI_GPU_FORMAT_A8 && static_cast<uint32_t>(f.code) == code)
            return f.format;
    return DSPF_ARGB;
}

}  // namespace zuvex
