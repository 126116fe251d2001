// A DirectFB process that draws through the module here: DirectFB's devmem system over a memory file
// standing for the device's video memory, accelerator 147, and the module folder of the build.
// Shared by the module's tests, its benchmark and the demo program (never shipped).
#ifndef ZUVEX_DFB_HOST_H
#define ZUVEX_DFB_HOST_H

#include <directfb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zuvexhost {

// Where video memory lies in the memory file (DirectFB's video-phys) and how long it is.
constexpr uint64_t kVideoPhys = 0x100000;
constexpr uint64_t kVideoLength = 32u << 20;

// Makes a fresh memory file in TMPDIR (or /tmp) and points the /dev/mem shim (DEVMEM_FILE) and
// the stand-in GPU (TARVIK_VIDEO_FILE, TARVIK_VIDEO_BASE) at it. Its path, or "" when it cannot be
// made; the caller removes it.
std::string MakeVideoMemory();

// DirectFB's own options for that set-up: devmem system, video memory, accelerator and module
// folder, no signal handlers; then `extra`.
std::vector<std::string> DirectFBOptions(const std::vector<std::string>& extra = {});

// DirectFBInit with those options (as program name `program`) and DirectFBCreate.
DFBResult StartDirectFB(const std::string& program, const std::vector<std::string>& extra, IDirectFB** dfb);

enum class Memory { Video, System };

// An offscreen surface, in video memory (the module draws) or system memory (DirectFB's software
// renderer draws).
DFBResult CreateSurface(
    IDirectFB* dfb, int width, int height, DFBSurfacePixelFormat format, Memory memory, IDirectFBSurface** surface);

// The surface's pixels as 32-bit ARGB, row by row (converted by DirectFB's software renderer into
// a system-memory copy, so reading does not go through the GPU).
std::vector<uint32_t> ReadArgb(IDirectFB* dfb, IDirectFBSurface* surface);

// A PNG image of ARGB pixels (written with zlib); false when the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb);

}  // namespace zuvexhost

#endif  // ZUVEX_DFB_HOST_H
