// DirectFB for the module: its headers, and what differs between the platform's DirectFB 1.2
// (module ABI 34) and Debian's DirectFB 1.7 (ABI 35) that the module is built and tested against.
#ifndef ZUVEX_DFB_H
#define ZUVEX_DFB_H

// DirectFB's public header pulls in C++ headers of its own, so it comes first; the core headers
// expect to be read as C.
#include <directfb.h>
#include <directfb_version.h>

extern "C" {
#include <core/coredefs.h>
#include <core/coretypes.h>
#include <core/core.h>
#include <core/gfxcard.h>
#include <core/layers.h>
#include <core/palette.h>
#include <core/screens.h>
#include <core/state.h>
#include <core/surface.h>
#include <direct/debug.h>
#include <direct/messages.h>
#include <direct/modules.h>
#include <fusion/lock.h>
}

namespace zuvex {

#if DIRECTFB_MAJOR_VERSION == 1 && DIRECTFB_MINOR_VERSION < 7

// The platform's DirectFB 1.2: drivers read and clear the state's modified flags, and a LUT8
// surface carries a palette-changed flag that the platform's DirectFB header gives as
// ZUVEX_SURFACE_PALETTE_CHANGED(surface) and ZUVEX_CLEAR_SURFACE_PALETTE_CHANGED(surface).
static_assert(DFB_GRAPHICS_DRIVER_ABI_VERSION == 34, "the platform's DirectFB 1.2 has module ABI 34");
static_assert(SMF_ALL == 0x33FFF, "the platform's DirectFB 1.2 has SMF_ALL 0x33fff");
#if !defined(ZUVEX_SURFACE_PALETTE_CHANGED) || !defined(ZUVEX_CLEAR_SURFACE_PALETTE_CHANGED)
#error "the platform's DirectFB 1.2 names the palette-changed flag of LUT8 surfaces"
#endif
inline StateModificationFlags& ModifiedFlags(CardState* state)
{
    return state->modified;
}
inline bool PaletteChanged(CoreSurface* surface)
{
    return ZUVEX_SURFACE_PALETTE_CHANGED(surface);
}
inline void ClearPaletteChanged(CoreSurface* surface)
{
    ZUVEX_CLEAR_SURFACE_PALETTE_CHANGED(surface);
}

#else

// DirectFB 1.7 keeps the flags that drivers read and clear in the state's mod_hw. It has no
// palette-changed flag: a palette change marks the surface modified in every state that uses it
// (SMF_SOURCE or SMF_DESTINATION), so the driver validates the surface again at the next
// operation, and each validation of a LUT8 surface sends its palette.
static_assert(DFB_GRAPHICS_DRIVER_ABI_VERSION == 35, "Debian's DirectFB 1.7 has module ABI 35");
inline StateModificationFlags& ModifiedFlags(CardState* state)
{
    return state->mod_hw;
}
inline bool PaletteChanged(CoreSurface*)
{
    return true;
}
inline void ClearPaletteChanged(CoreSurface*) {}

#endif

}  // namespace zuvex

#endif  // ZUVEX_DFB_H
