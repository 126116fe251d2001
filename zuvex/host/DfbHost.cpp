/*
 * Sets up a DirectFB process whose video memory is a plain file, and gives it helpers to draw and
 * to save images. MakeVideoMemory creates and sizes that file and exports environment variables
 * naming it. DirectFBOptions builds the matching DirectFB options, and StartDirectFB passes them
 * to DirectFBInit before creating the interface. The file's size, kVideoPhys + kVideoLength, is
 * what holds the window those options describe. CreateSurface and ReadArgb make surfaces and read
 * them back through a system-memory ARGB copy, and WritePng encodes such pixels as a minimal PNG
 * with zlib.
 */
#include "DfbHost.h"

#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "TempFiles.h"

// LeakSanitizer, in sanitizer builds of the programs that start DirectFB: what DirectFB's own
// libraries keep until the process ends is theirs, not this project's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdirectfb-1.7.so\nleak:libfusion-1.7.so\nleak:libdirect-1.7.so\n";
}

namespace zuvexhost {

std::string MakeVideoMemory()
{
    testkit::TempFile file;
    // A failure to create the temporary file arrives as std::system_error and becomes the empty
    // path, so callers test for "" rather than catch.
    try {
        file = testkit::MakeTempFile("zuvex-vram");
    } catch (const std::system_error&) {
        return {};
    }
    const int fd = file.fd;
    const std::string& path = file.path;
    // The file must reach past the end of the video window: 0x100000 + (32 << 20) = 1 MiB + 32 MiB
    // = 34603008 bytes. ftruncate extends it with zero bytes.
    bool sized = ::ftruncate(fd, static_cast<off_t>(kVideoPhys + kVideoLength)) == 0;
    ::close(fd);
    if (!sized) {
        ::unlink(path.c_str());
        return {};
    }
    ::setenv("DEVMEM_FILE", path.c_str(), 1);
    ::setenv("TARVIK_VIDEO_FILE", path.c_str(), 1);
    ::setenv("TARVIK_VIDEO_BASE", std::to_string(kVideoPhys).c_str(), 1);
    return path;
}

std::vector<std::string> DirectFBOptions(const std::vector<std::string>& extra)
{
    char phys[32];
    // Formats the offset as hex for video-phys, giving "0x100000"; 32 bytes hold "0x" plus the 16
    // digits of any 64-bit value.
    std::snprintf(phys, sizeof phys, "0x%llx", static_cast<unsigned long long>(kVideoPhys));
    std::vector<std::string> options = {
        "--dfb:system=devmem",
        std::string("--dfb:video-phys=") + phys,
        "--dfb:video-length=" + std::to_string(kVideoLength),
        "--dfb:accelerator=147",
        std::string("--dfb:module-dir=") + ZUVEX_MODULE_DIR,
        "--dfb:no-sighandler",
        "--dfb:quiet=info",
        "--dfb:no-banner",
        "--dfb:quiet=unimplemented",
    };
    // Caller options go after the defaults, in the order given.
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

DFBResult StartDirectFB(const std::string& program, const std::vector<std::string>& extra, IDirectFB** dfb)
{
    std::vector<std::string> words = DirectFBOptions(extra);
    // DirectFBInit treats the first word as the program name, as argv[0] is in main.
    words.insert(words.begin(), program);
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(&w[0]);
    // The null entry ends the array as it ends main's argv.
    argv.push_back(nullptr);
    int argc = static_cast<int>(words.size());
    char** args = argv.data();
    // argc and args are passed by address because DirectFBInit may rewrite them.
    DFBResult result = DirectFBInit(&argc, &args);
    // DirectFBCreate runs only after a successful DirectFBInit; otherwise the init error is
    // returned.
    return result != DFB_OK ? result : DirectFBCreate(dfb);
}

DFBResult CreateSurface(
    IDirectFB* dfb, int width, int height, DFBSurfacePixelFormat format, Memory memory, IDirectFBSurface** surface)
{
    DFBSurfaceDescription desc{};
    desc.flags =
        static_cast<DFBSurfaceDescriptionFlags>(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT | DSDESC_CAPS);
    desc.width = width;
    desc.height = height;
    desc.pixelformat = format;
    desc.caps = memory == Memory::Video ? DSCAPS_VIDEOONLY : DSCAPS_SYSTEMONLY;
    return dfb->CreateSurface(dfb, &desc, surface);
}

std::vector<uint32_t> ReadArgb(IDirectFB* dfb, IDirectFBSurface* surface)
{
    int width = 0, height = 0;
    surface->GetSize(surface, &width, &height);
    std::vector<uint32_t> pixels;
    IDirectFBSurface* copy = nullptr;
    // The copy is ARGB in system memory whatever the source's format or memory; if it cannot be
    // made the result is an empty vector.
    if (CreateSurface(dfb, width, height, DSPF_ARGB, Memory::System, &copy) != DFB_OK)
        return pixels;
    // With DSBLIT_NOFX the blit only copies and converts pixels, with no blending or keying.
    copy->SetBlittingFlags(copy, DSBLIT_NOFX);
    copy->Blit(copy, surface, nullptr, 0, 0);
    void* data = nullptr;
    int pitch = 0;
    if (copy->Lock(copy, DSLF_READ, &data, &pitch) == DFB_OK) {
        // The result stays empty if the lock fails.
        pixels.resize(static_cast<size_t>(width) * height);
        // Rows are copied one at a time because the pitch may exceed width * 4. For width 3 and
        // pitch 16, each row copies 12 bytes starting at data + y * 16.
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * width], static_cast<uint8_t*>(data) + y * pitch,
                static_cast<size_t>(width) * 4);
        copy->Unlock(copy);
    }
    // The copy is released on both the locked and the unlocked path.
    copy->Release(copy);
    return pixels;
}

namespace {

// Writes v big-endian, as PNG needs: 0x01020304 becomes 01 02 03 04.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<uint8_t>(v >> shift));
}

// Writes a PNG chunk: the length counts only the data, and the CRC covers the type and the data,
// which is why start marks the type. An empty IEND chunk takes 12 bytes.
void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    Put32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32(out, static_cast<uint32_t>(crc32(0, &out[start], static_cast<uInt>(out.size() - start))));
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<uint32_t>& argb)
{
    // Rejects sizes that don't match the pixel count, which also rules out a zero or negative
    // side.
    if (width <= 0 || height <= 0 || argb.size() != static_cast<size_t>(width) * height)
        return false;
    // Rows of RGBA bytes, each after its filter byte 0.
    std::vector<uint8_t> raw;
    // Each row takes 1 + width * 4 bytes, so a 2 x 2 image needs 18.
    raw.reserve(static_cast<size_t>(height) * (1 + static_cast<size_t>(width) * 4));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            uint32_t p = argb[static_cast<size_t>(y) * width + x];
            // ARGB is reordered to R, G, B, A, so 0x80FF0000 becomes FF 00 00 80.
            raw.insert(raw.end(),
                {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p),
                    static_cast<uint8_t>(p >> 24)});
        }
    }
    // compressBound gives the worst-case deflate size; the buffer then shrinks to what compress2
    // actually wrote.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);

    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits per channel, RGBA, deflate, no interlace

    // The eight-byte PNG signature.
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Chunk(file, "IHDR", header);
    Chunk(file, "IDAT", packed);
    Chunk(file, "IEND", {});

    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose can fail while flushing buffered data, so success needs both the full fwrite and a
    // clean close.
    return std::fclose(out) == 0 && written;
}

}  // namespace zuvexhost
