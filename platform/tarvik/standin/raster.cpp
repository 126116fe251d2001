/*
 * Carries out GPU fill and blit requests in software on a memory-mapped file that stands for video
 * memory. Attach maps the file and marks the byte where video memory begins; surfaces are then
 * given as offsets into it, and Open checks each descriptor against the mapped size before
 * building a View. A View turns a surface's raw pixels into 32-bit ARGB and back, using the
 * palettes registered by surface offset for LUT8 surfaces. Fill and Blit check their flags and
 * rectangles, answer -1 when they refuse and 0 otherwise, and use plain row copies when no
 * conversion or colour key is involved.
 */
#include "raster.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <limits>

namespace tarvikstandin {

namespace {

// DirectFB's flags as the capability record names them.
constexpr uint32_t kDrawDstColorKey = 0x2;
// The two colour-key blit bits; Blit refuses any other blitting flag.
constexpr uint32_t kBlitSrcColorKey = 0x8;
constexpr uint32_t kBlitDstColorKey = 0x10;

struct Format {
    uint32_t code;
    int bytes;
    // ARGB compares only RGB (0xFFFFFF), ARGB1555 leaves out its top bit, ARGB4444 its top nibble.
    uint32_t keyMask;  // the bits a colour key compares (alpha left out)
};

// A surface whose code is not in this table, DDI_GPU_FORMAT_NONE included, is refused by Open.
constexpr Format kFormats[] = {
    {DDI_GPU_FORMAT_ARGB, 4, 0xFFFFFF},
    {DDI_GPU_FORMAT_LUT8, 1, 0xFF},
    {DDI_GPU_FORMAT_ARGB1555, 2, 0x7FFF},
    {DDI_GPU_FORMAT_RGB16, 2, 0xFFFF},
    {DDI_GPU_FORMAT_ARGB4444, 2, 0x0FFF},
    {DDI_GPU_FORMAT_A8, 1, 0xFF},
};

const Format* FindFormat(uint32_t code)
{
    for (const Format& f : kFormats)
        if (f.code == code)
            return &f;
    return nullptr;
}

// Reads a pixel of 1, 2 or 4 bytes in native byte order; memcpy allows unaligned addresses. Any
// other width is read as 4.
uint32_t Load(const uint8_t* p, int bytes)
{
    switch (bytes) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Keeps only the low `bytes` bytes of `v`.
void Store(uint8_t* p, int bytes, uint32_t v)
{
    if (bytes == 1) {
        *p = static_cast<uint8_t>(v);
    } else if (bytes == 2) {
        uint16_t w = static_cast<uint16_t>(v);
        std::memcpy(p, &w, 2);
    } else {
        std::memcpy(p, &v, 4);
    }
}

constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// Channel widening as the display hardware does it: the top bits repeat into the low ones.
constexpr uint32_t Expand5(uint32_t v)
{
    // Example: 0x1F gives 0xFF and 0x10 gives 0x80 | 0x04 = 0x84, so full intensity stays full.
    return (v << 3) | (v >> 2);
}
constexpr uint32_t Expand6(uint32_t v)
{
    // Example: 0x3F gives 0xFC | 0x03 = 0xFF.
    return (v << 2) | (v >> 4);
}

// Sums squared differences over A, R, G and B; on ties the lower index wins, an exact match stops
// the search, and an empty palette gives 0.
uint32_t Nearest(const std::vector<uint32_t>& palette, uint32_t argb)
{
    uint32_t best = 0;
    uint64_t bestDistance = std::numeric_limits<uint64_t>::max();
    for (uint32_t i = 0; i < palette.size(); ++i) {
        uint64_t d = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // Each difference lies in -255..255, so the sum of four squares fits easily in 64
            // bits.
            int64_t delta = static_cast<int64_t>((palette[i] >> shift) & 0xFF) - ((argb >> shift) & 0xFF);
            d += static_cast<uint64_t>(delta * delta);
        }
        if (d < bestDistance) {
            best = i;
            bestDistance = d;
        }
        if (d == 0)
            break;
    }
    return best;
}

// One destination row of a scaled copy without conversion: pixels of B bytes, picked in 16.16 steps.
template <int B> void ScaleRow(uint8_t* to, const uint8_t* from, uint32_t width, uint32_t step)
{
    // Example: a step of 0x8000 (half a pixel) picks source pixels 0, 0, 1, 1, doubling the width.
    for (uint32_t x = 0, fx = 0; x < width; ++x, fx += step)
        std::memcpy(to + x * B, from + (fx >> 16) * B, B);
}

}  // namespace

// Points at a surface's first pixel, with its pitch in bytes, its format and the palette
// registered at its offset, or null.
struct Raster::View {
    uint8_t* pixels;
    uint32_t pitch;
    uint32_t width;
    uint32_t height;
    const Format* format;
    const std::vector<uint32_t>* palette;

    // Does no bounds check; callers rely on Open and Inside having checked the rectangle.
    uint8_t* At(uint32_t x, uint32_t y) const { return pixels + static_cast<size_t>(y) * pitch + x * format->bytes; }

    uint32_t ToArgb(uint32_t raw) const
    {
        switch (format->code) {
        case DDI_GPU_FORMAT_LUT8:
            // An index past the palette's end, or no palette at all, reads as transparent black.
            return palette != nullptr && raw < palette->size() ? (*palette)[raw] : 0;
        case DDI_GPU_FORMAT_ARGB1555:
            return Argb(
                raw & 0x8000 ? 0xFF : 0, Expand5(raw >> 10 & 0x1F), Expand5(raw >> 5 & 0x1F), Expand5(raw & 0x1F));
        case DDI_GPU_FORMAT_RGB16:
            return Argb(0xFF, Expand5(raw >> 11), Expand6(raw >> 5 & 0x3F), Expand5(raw & 0x1F));
        case DDI_GPU_FORMAT_ARGB4444:
            // Each nibble times 0x11 fills a byte: 0xA becomes 0xAA.
            return Argb((raw >> 12) * 0x11, (raw >> 8 & 0xF) * 0x11, (raw >> 4 & 0xF) * 0x11, (raw & 0xF) * 0x11);
        case DDI_GPU_FORMAT_A8:
            // An A8 pixel is white with that alpha.
            return Argb(raw, 0xFF, 0xFF, 0xFF);
        default:
            return raw;
        }
    }

    // Narrower formats drop low bits, so a round trip need not restore the colour: red 0x7F stored
    // as RGB16 keeps 0xF and reads back as 0x7B.
    uint32_t FromArgb(uint32_t argb) const
    {
        uint32_t a = argb >> 24, r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
        switch (format->code) {
        case DDI_GPU_FORMAT_LUT8:
            // Each pixel searches the whole palette for its nearest entry.
            return palette != nullptr ? Nearest(*palette, argb) : 0;
        case DDI_GPU_FORMAT_ARGB1555:
            return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        case DDI_GPU_FORMAT_RGB16:
            return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        case DDI_GPU_FORMAT_ARGB4444:
            return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        case DDI_GPU_FORMAT_A8:
            return a;
        default:
            return argb;
        }
    }

    // Both values are compared in the surface's raw format under its key mask, so the key must be
    // given in that format.
    bool Keyed(uint32_t raw, uint32_t key) const { return (raw & format->keyMask) == (key & format->keyMask); }
};

Raster::~Raster()
{
    Detach();
}

// The whole mapping is unmapped; memory_ only points into it.
void Raster::Detach()
{
    if (map_ != nullptr)
        munmap(map_, mapSize_);
    map_ = memory_ = nullptr;
    mapSize_ = memorySize_ = 0;
}

bool Raster::Attach(const std::string& path, uint64_t base)
{
    // The same file and base are already mapped, so nothing is remapped.
    if (memory_ != nullptr && path == path_ && base == base_)
        return true;
    Detach();
    path_ = path;
    base_ = base;
    // An empty path leaves the raster detached and reports failure.
    if (path.empty())
        return false;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    // The file is mapped from its start and base is then added to the pointer, so base need not
    // fall on a page boundary; the file must be longer than base.
    if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > base) {
        void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED) {
            map_ = static_cast<uint8_t*>(p);
            mapSize_ = static_cast<size_t>(st.st_size);
            memory_ = map_ + base;
            // The bytes after base; Open checks every surface against this bound.
            memorySize_ = mapSize_ - static_cast<size_t>(base);
        }
    }
    ::close(fd);
    // Closing the descriptor earlier leaves a shared mapping in place.
    return memory_ != nullptr;
}

void Raster::SetPalette(uint32_t offset, const uint32_t* entries, uint32_t count)
{
    // Keyed by surface offset: it replaces any earlier palette there, and every surface at that
    // offset uses it.
    palettes_[offset].assign(entries, entries + count);
}

std::vector<uint32_t> Raster::Palette(uint32_t offset) const
{
    auto it = palettes_.find(offset);
    // Returns a copy, empty when no palette is registered at that offset.
    return it != palettes_.end() ? it->second : std::vector<uint32_t>{};
}

bool Raster::Open(const DDI_GPU_SURFACE_T& surface, View& view) const
{
    const Format* format = FindFormat(surface.format);
    // Refuses when nothing is mapped, the format is unknown or the surface has no pixels.
    if (memory_ == nullptr || format == nullptr || surface.width == 0 || surface.height == 0)
        return false;
    // One past the last byte of the last row. Example: offset 0, height 2, pitch 16, width 4 ARGB
    // gives 16 + 16 = 32. Computed in 64 bits so the sum cannot wrap.
    uint64_t last = static_cast<uint64_t>(surface.offset) + static_cast<uint64_t>(surface.height - 1) * surface.pitch +
        static_cast<uint64_t>(surface.width) * format->bytes;
    // The pitch must hold a whole row, and the last row must end inside the mapped memory.
    if (surface.pitch < surface.width * format->bytes || last > memorySize_)
        return false;
    auto palette = palettes_.find(surface.offset);
    // std::map keeps its elements' addresses across later inserts, so the palette pointer stays
    // valid while that entry exists.
    view = {memory_ + surface.offset, surface.pitch, surface.width, surface.height, format,
        palette != palettes_.end() ? &palette->second : nullptr};
    return true;
}

namespace {

bool Inside(const DDI_GPU_RECT_T& r, uint32_t width, uint32_t height)
{
    // Widened to 32 bits so that x + width cannot wrap at 16 bits; a rectangle ending exactly at
    // the edge passes.
    return static_cast<uint32_t>(r.x) + r.width <= width && static_cast<uint32_t>(r.y) + r.height <= height;
}

}  // namespace

int Raster::Fill(
    const DDI_GPU_SURFACE_T& dst, const DDI_GPU_RECT_T& rect, uint32_t colour, uint32_t drawingFlags, uint32_t dstKey)
{
    View d;
    // Only the destination colour key may be asked for; any other drawing flag refuses the fill.
    if ((drawingFlags & ~kDrawDstColorKey) != 0 || !Open(dst, d) || !Inside(rect, d.width, d.height))
        return -1;
    // The colour is converted to the surface's raw form once for the whole rectangle.
    const uint32_t pixel = d.FromArgb(colour);
    const int bytes = d.format->bytes;
    if ((drawingFlags & kDrawDstColorKey) == 0) {
        // The first row pixel by pixel, the others copied from it.
        uint8_t* first = d.At(rect.x, rect.y);
        for (uint32_t x = 0; x < rect.width; ++x)
            Store(first + x * bytes, bytes, pixel);
        // The rows do not overlap the first one, so memcpy is enough.
        for (uint32_t y = 1; y < rect.height; ++y)
            std::memcpy(d.At(rect.x, rect.y + y), first, static_cast<size_t>(rect.width) * bytes);
        return 0;
    }
    // With the key set, only pixels whose current value matches dstKey are painted.
    for (uint32_t y = rect.y; y < static_cast<uint32_t>(rect.y) + rect.height; ++y) {
        uint8_t* p = d.At(rect.x, y);
        for (uint32_t x = 0; x < rect.width; ++x, p += bytes)
            if (d.Keyed(Load(p, bytes), dstKey))
                Store(p, bytes, pixel);
    }
    return 0;
}

int Raster::Blit(const DDI_GPU_SURFACE_T& src, const DDI_GPU_RECT_T& srcRect, const DDI_GPU_SURFACE_T& dst,
    const DDI_GPU_RECT_T& dstRect, uint32_t blittingFlags, uint32_t srcKey, uint32_t dstKey)
{
    View s, d;
    // Refuses any flag other than the two colour keys, a surface that Open refuses, or a rectangle
    // reaching outside its surface.
    if ((blittingFlags & ~(kBlitSrcColorKey | kBlitDstColorKey)) != 0 || !Open(src, s) || !Open(dst, d) ||
        !Inside(srcRect, s.width, s.height) || !Inside(dstRect, d.width, d.height))
        return -1;
    // An empty rectangle on either side succeeds without touching any pixel.
    if (srcRect.width == 0 || srcRect.height == 0 || dstRect.width == 0 || dstRect.height == 0)
        return 0;

    const int sBytes = s.format->bytes, dBytes = d.format->bytes;
    // Either key forces the pixel-by-pixel path.
    const bool keyed = (blittingFlags & (kBlitSrcColorKey | kBlitDstColorKey)) != 0;
    // Indexed pixels are copied as they are only between surfaces that share one palette.
    const bool convert = s.format != d.format ||
        (s.format->code == DDI_GPU_FORMAT_LUT8 &&
            (s.palette == nullptr || d.palette == nullptr || *s.palette != *d.palette));

    // Same format and palette, same size and no key: whole rows are moved.
    if (!convert && !keyed && srcRect.width == dstRect.width && srcRect.height == dstRect.height) {
        // Rows copied as they are; bottom-up when the destination lies below the source.
        const bool upwards = d.At(dstRect.x, dstRect.y) > s.At(srcRect.x, srcRect.y);
        for (uint32_t i = 0; i < srcRect.height; ++i) {
            uint32_t y = upwards ? srcRect.height - 1 - i : i;
            std::memmove(d.At(dstRect.x, dstRect.y + y), s.At(srcRect.x, srcRect.y + y),
                static_cast<size_t>(srcRect.width) * sBytes);
        }
        return 0;
    }

    // Overlapping rectangles: the source is read first.
    std::vector<uint8_t> copy;
    const uint8_t* source = s.At(srcRect.x, srcRect.y);
    size_t sourcePitch = s.pitch;
    const uint8_t* sourceEnd = s.At(srcRect.x, srcRect.y + srcRect.height - 1) + srcRect.width * sBytes;
    const uint8_t* destination = d.At(dstRect.x, dstRect.y);
    const uint8_t* destinationEnd = d.At(dstRect.x, dstRect.y + dstRect.height - 1) + dstRect.width * dBytes;
    // Compares the byte spans from the first to the last pixel of each rectangle, so rectangles
    // that merely share rows also count as overlapping and are copied first.
    if (source < destinationEnd && destination < sourceEnd) {
        // The copy is packed: its pitch is one rectangle row.
        sourcePitch = static_cast<size_t>(srcRect.width) * sBytes;
        copy.resize(sourcePitch * srcRect.height);
        for (uint32_t y = 0; y < srcRect.height; ++y)
            std::memcpy(&copy[y * sourcePitch], s.At(srcRect.x, srcRect.y + y), sourcePitch);
        source = copy.data();
    }

    // Nearest-pixel scaling in 16.16 fixed point; 1:1 for a plain blit.
    const uint32_t stepX = (static_cast<uint32_t>(srcRect.width) << 16) / dstRect.width;
    const uint32_t stepY = (static_cast<uint32_t>(srcRect.height) << 16) / dstRect.height;
    // Without conversion both surfaces share one format, so the destination's width in bytes also
    // fits the source.
    auto scaleRow = dBytes == 4 ? ScaleRow<4> : dBytes == 2 ? ScaleRow<2> : ScaleRow<1>;
    for (uint32_t y = 0, fy = 0; y < dstRect.height; ++y, fy += stepY) {
        // The source row is the integer part of fy.
        const uint8_t* row = source + (fy >> 16) * sourcePitch;
        uint8_t* p = d.At(dstRect.x, dstRect.y + y);
        if (!convert && !keyed) {
            scaleRow(p, row, dstRect.width, stepX);
            continue;
        }
        for (uint32_t x = 0, fx = 0; x < dstRect.width; ++x, fx += stepX, p += dBytes) {
            uint32_t raw = Load(row + (fx >> 16) * sBytes, sBytes);
            // Source pixels equal to the source key are left out.
            if ((blittingFlags & kBlitSrcColorKey) != 0 && s.Keyed(raw, srcKey))
                continue;
            // Only destination pixels that equal the destination key are replaced.
            if ((blittingFlags & kBlitDstColorKey) != 0 && !d.Keyed(Load(p, dBytes), dstKey))
                continue;
            // A conversion goes through ARGB; the pixel is written as is, without blending with
            // what was there.
            Store(p, dBytes, convert ? d.FromArgb(s.ToArgb(raw)) : raw);
        }
    }
    return 0;
}

}  // namespace tarvikstandin
