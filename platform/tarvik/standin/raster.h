// The stand-in GPU's drawing: fills, blits and stretch blits on a memory file that stands for
// video memory.
#ifndef TARVIK_RASTER_H
#define TARVIK_RASTER_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ddi_gpu.h"

namespace tarvikstandin {

class Raster {
public:
    ~Raster();

    // Maps the memory file (again when the path or base changed); false when it cannot be opened.
    bool Attach(const std::string& path, uint64_t base);
    bool Attached() const { return memory_ != nullptr; }

    void SetPalette(uint32_t offset, const uint32_t* entries, uint32_t count);
    std::vector<uint32_t> Palette(uint32_t offset) const;

    // 0 when drawn, -1 for a surface outside video memory or an effect this GPU lacks.
    int Fill(const DDI_GPU_SURFACE_T& dst, const DDI_GPU_RECT_T& rect, uint32_t colour, uint32_t drawingFlags,
        uint32_t dstKey);
    int Blit(const DDI_GPU_SURFACE_T& src, const DDI_GPU_RECT_T& srcRect, const DDI_GPU_SURFACE_T& dst,
        const DDI_GPU_RECT_T& dstRect, uint32_t blittingFlags, uint32_t srcKey, uint32_t dstKey);

private:
    struct View;
    bool Open(const DDI_GPU_SURFACE_T& surface, View& view) const;
    void Detach();

    std::string path_;
    uint64_t base_ = 0;
    uint8_t* map_ = nullptr;
    size_t mapSize_ = 0;
    uint8_t* memory_ = nullptr;
    size_t memorySize_ = 0;
    std::map<uint32_t, std::vector<uint32_t>> palettes_;  // by surface buffer offset
};

}  // namespace tarvikstandin

#endif  // TARVIK_RASTER_H
