// Stand-in GPU RPC library: records every call, answers scripted results, capability, layer regions
// and screen size, and draws fills and blits into the memory file that stands for video memory
// (see TarvikStandin.h).
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>

#include "CallRecorder.h"
#include "StandinSupport.h"
#include "TarvikStandin.h"
#include "raster.h"

namespace tarvikstandin {

namespace {

// What tests script in-process; it wins over the process-level settings.
struct Script {
    std::optional<DDI_GPU_CAPABILITY_T> capability;
    std::optional<std::vector<DDI_GPU_LAYER_REGION_INFO_T>> regions;
    std::optional<DDI_GPU_SCREEN_SIZE_T> screen;
    std::optional<std::pair<std::string, uint64_t>> videoMemory;
};

struct State {
    standinkit::ScriptTable results{"TARVIK_RESULT"};  // by call name

    std::mutex m;  // guards everything below
    std::vector<Call> calls;
    bool recording = true;
    Script script;
    Raster raster;
};

State& S()
{
    static State* s = new State;  // never destroyed: DirectFB may draw while the process exits
    return *s;
}

// Base 0 lets strtoull take decimal, 0x hex or leading-0 octal text. The text is refused when
// empty or when any character is left over, yet `value` is still written then: "12x" stores 12 and
// answers false. AttachVideoMemory ignores the answer, so TARVIK_VIDEO_BASE=12x gives base 12.
bool ParseNumber(const std::string& text, uint64_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtoull(text.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

// Empty items are dropped, so "a,,b" yields two items and a trailing separator adds nothing.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, separator);)
        if (!item.empty())
            items.push_back(item);
    return items;
}

// Splits at the first 'x', so a hex size such as "0x10x20" is refused. Each side is cut to 16
// bits, so 70000 becomes 4464. On failure neither output is touched, which lets DDI_GPU_Initialize
// keep the asked size when TARVIK_SCREEN is unset or malformed.
bool ParseSize(const std::string& text, uint16_t& width, uint16_t& height)
{
    size_t x = text.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h))
        return false;
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
    return true;
}

// TARVIK_REGIONS: widthxheight:format:flags:back buffer, comma-separated.
std::optional<std::vector<DDI_GPU_LAYER_REGION_INFO_T>> EnvRegions()
{
    // Unset or empty answers nullopt, so the defaults apply. If every item is malformed, the
    // answer is an empty list rather than nullopt, so the device then reports zero regions.
    std::string text = standinkit::EnvString("TARVIK_REGIONS");
    if (text.empty())
        return std::nullopt;
    std::vector<DDI_GPU_LAYER_REGION_INFO_T> regions;
    for (const std::string& item : Split(text, ',')) {
        std::vector<std::string> fields = Split(item, ':');
        uint16_t w = 0, h = 0;
        uint64_t format = 0, flags = 0, back = 0;
        if (fields.size() != 4 || !ParseSize(fields[0], w, h) || !ParseNumber(fields[1], format) ||
            !ParseNumber(fields[2], flags) || !ParseNumber(fields[3], back)) {
            std::fprintf(
                stderr, "libtarvik: TARVIK_REGIONS item '%s' is not widthxheight:format:flags:back\n", item.c_str());
            continue;
        }
        // Region is built as not usable, and its flags are then replaced by the parsed word.
        // "100x50:3:1:1" gives a 100x50 region with format 3, flags 1 and a back buffer.
        DDI_GPU_LAYER_REGION_INFO_T r = Region(w, h, static_cast<uint32_t>(format), false, back != 0);
        r.flags = static_cast<uint32_t>(flags);
        regions.push_back(r);
    }
    return regions;
}

// The in-process script comes first, then TARVIK_REGIONS, then the defaults. The environment is
// parsed again on every call, so a test may set or unset it between calls.
std::vector<DDI_GPU_LAYER_REGION_INFO_T> CurrentRegions()
{
    if (S().script.regions)
        return *S().script.regions;
    if (auto regions = EnvRegions())
        return *regions;
    return DefaultRegions();
}

// TARVIK_CAPS: accel=, blit=, draw=, regions=.
DDI_GPU_CAPABILITY_T CurrentCapability()
{
    // A scripted capability is answered whole, region count included. Otherwise the defaults get
    // the current region count, and then any TARVIK_CAPS keys override single words.
    if (S().script.capability)
        return *S().script.capability;
    DDI_GPU_CAPABILITY_T caps = DefaultCapability();
    caps.layerRegionCount = static_cast<uint8_t>(CurrentRegions().size());
    struct Field {
        const char* key;
        uint32_t* word;
    };
    uint32_t regions = caps.layerRegionCount;
    const Field fields[] = {{"accel", &caps.accelerationMask}, {"blit", &caps.blittingFlags},
        {"draw", &caps.drawingFlags}, {"regions", &regions}};
    for (const auto& item : standinkit::EnvPairs("TARVIK_CAPS")) {
        uint64_t value = 0;
        for (const Field& f : fields)
            if (item.first == f.key && ParseNumber(item.second, value))
                *f.word = static_cast<uint32_t>(value);
    }
    caps.layerRegionCount = static_cast<uint8_t>(regions);
    return caps;
}

// Maps the memory file on first need (again when a test names another one).
bool AttachVideoMemory()
{
    // The scripted path and base win over TARVIK_VIDEO_FILE and TARVIK_VIDEO_BASE. Every drawing
    // call asks again, so SetVideoMemory takes effect at the next fill or blit. With neither
    // source set, the path is empty.
    std::string path;
    uint64_t base = 0;
    if (S().script.videoMemory) {
        path = S().script.videoMemory->first;
        base = S().script.videoMemory->second;
    } else {
        path = standinkit::EnvString("TARVIK_VIDEO_FILE");
        ParseNumber(standinkit::EnvString("TARVIK_VIDEO_BASE"), base);
    }
    return S().raster.Attach(path, base);
}

// Records one call (the caller holds the lock) and answers its scripted result, or `fallback`.
// The arguments' text is made only when someone keeps it.
template <class Args> int Record(const char* name, Args args, int fallback = 0)
{
    // The result is chosen before and apart from recording, so a scripted result holds even with
    // recording off. `fallback` lets a caller such as DDI_GPU_GetLayerRegionInfo default to -1.
    // `args` runs at most once, and only when a record or a log line is kept, which spares
    // benchmarks the formatting.
    int result = S().results.Find(name).value_or(fallback);
    const bool logged = !standinkit::CallLogPath().empty();
    if (S().recording || logged) {
        // The calling thread's id is kept so CallsOfThisThread can filter. The log line is written
        // before the call is moved into the list.
        Call call{name, args(), std::this_thread::get_id()};
        if (logged)
            standinkit::CallLog(call.Line());
        if (S().recording)
            S().calls.push_back(std::move(call));
    }
    return result;
}

// Empty argument text makes Call::Line answer just the name.
int Record(const char* name)
{
    return Record(name, [] { return std::string(); });
}

// Lowercase and unpadded: 0xFFFF0000 prints "0xffff0000", which fits the buffer with its
// terminator.
std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", v);
    return text;
}

// Prints offset/pitch/widthxheight/format, e.g. "0x40/256/64x48/0". The format is cast to signed,
// so a code with the top bit set prints as a negative number.
std::string SurfaceText(const DDI_GPU_SURFACE_T& s)
{
    char text[80];
    std::snprintf(
        text, sizeof text, "0x%x/%u/%ux%u/%d", s.offset, s.pitch, s.width, s.height, static_cast<int32_t>(s.format));
    return text;
}

std::string RectText(const DDI_GPU_RECT_T& r)
{
    char text[48];
    std::snprintf(text, sizeof text, "%u,%u,%ux%u", r.x, r.y, r.width, r.height);
    return text;
}

// The nine words are printed in the order the blit callers pack them, e.g.
// "words=0x1,0x2,...,0x9".
std::string WordsText(const uint32_t (&words)[9])
{
    std::string text = "words=";
    for (int i = 0; i < 9; ++i)
        text += (i > 0 ? "," : "") + Hex(words[i]);
    return text;
}

// Answers the scripted result of a drawing call; when that is 0 the stand-in draws, and a drawing it
// cannot do answers -1.
template <class Args, class Fn> int Draw(const char* name, Args args, Fn draw)
{
    // The call is recorded first, so refused drawings still appear in Calls. Drawing runs only
    // when the result is 0 and the memory file attaches. A nonzero scripted result therefore
    // leaves the pixels untouched, and with no memory file the call answers 0 without drawing. The
    // caller must already hold S().m.
    int result = Record(name, args);
    if (result == 0 && AttachVideoMemory())
        result = draw(S().raster);
    return result;
}

// The lookup a test holds (LookupHold).
struct Hold {
    std::mutex m;
    std::condition_variable changed;
    std::string name;
    // Armed for as long as a LookupHold lives.
    bool armed = false;
    // Set by the first matching lookup; later lookups of the name then pass straight through.
    bool held = false;
    // Set by Release or by the destructor; the next LookupHold clears it.
    bool released = false;
    unsigned generation = 0;  // one per hold: a lookup held by an earlier hold never waits for a later one
};

// The hold has its own mutex apart from State's, so a lookup waiting here never blocks the
// recorded calls.
Hold& TheHold()
{
    static Hold* hold = new Hold;  // never destroyed, as the state
    return *hold;
}

// Set while a hold is armed. Read by the lookup functions with the compiler's atomic built-ins:
// the dynamic loader may run them before the sanitizers' run-times have started.
int g_lookupHoldArmed = 0;

// A lookup of `name`: waits here when it is the one held.
void AtLookup(const char* name)
{
    // A lookup returns at once unless a hold is armed, no lookup is held yet, and the name
    // matches. Only the first matching lookup after arming ever waits.
    Hold& h = TheHold();
    std::unique_lock<std::mutex> lock(h.m);
    if (!h.armed || h.held || h.name != name)
        return;
    // Marking the hold and notifying wakes WaitHeld. The predicate wait below also copes with
    // spurious wake-ups.
    h.held = true;
    h.changed.notify_all();
    const unsigned generation = h.generation;
    h.changed.wait(lock, [&] { return h.released || h.generation != generation; });
}

}  // namespace

// Resets the flags for a fresh hold and bumps the generation. The global flag is stored only after
// that, so the lookup functions start calling AtLookup once the hold is ready.
LookupHold::LookupHold(const std::string& name)
{
    Hold& h = TheHold();
    std::lock_guard<std::mutex> lock(h.m);
    h.name = name;
    ++h.generation;
    h.armed = true;
    h.held = false;
    h.released = false;
    __atomic_store_n(&g_lookupHoldArmed, 1, __ATOMIC_RELEASE);
}

// Releases first, so a lookup still waiting goes on. Clearing the global flag then makes the
// lookup functions skip AtLookup entirely.
LookupHold::~LookupHold()
{
    Release();
    Hold& h = TheHold();
    std::lock_guard<std::mutex> lock(h.m);
    h.armed = false;
    __atomic_store_n(&g_lookupHoldArmed, 0, __ATOMIC_RELEASE);
}

// wait_for with a predicate answers the predicate's value at the time-out. It is true when a
// lookup was already held, even with a zero time-out, and false when none came.
bool LookupHold::WaitHeld(std::chrono::milliseconds timeout)
{
    Hold& h = TheHold();
    std::unique_lock<std::mutex> lock(h.m);
    return h.changed.wait_for(lock, timeout, [&] { return h.held; });
}

void LookupHold::Release()
{
    Hold& h = TheHold();
    std::lock_guard<std::mutex> lock(h.m);
    h.released = true;
    h.changed.notify_all();
}

// The results table is cleared before taking the lock, and the raster is left alone. The mapping,
// pixels and palettes survive a reset.
void Reset()
{
    S().results.Clear();
    std::lock_guard<std::mutex> lock(S().m);
    S().calls.clear();
    S().recording = true;
    S().script = Script{};
}

void SetResult(const std::string& call, int result)
{
    S().results.Set(call, result);
}

void SetCapability(const DDI_GPU_CAPABILITY_T& capability)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().script.capability = capability;
}

void SetRegions(const std::vector<DDI_GPU_LAYER_REGION_INFO_T>& regions)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().script.regions = regions;
}

void SetScreenSize(uint16_t width, uint16_t height)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().script.screen = DDI_GPU_SCREEN_SIZE_T{width, height};
}

// Used at the next drawing call through AttachVideoMemory, which maps the file again only when the
// path or base differs.
void SetVideoMemory(const std::string& path, uint64_t base)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().script.videoMemory = std::make_pair(path, base);
}

void SetRecording(bool on)
{
    std::lock_guard<std::mutex> lock(S().m);
    S().recording = on;
}

// CurrentCapability replaces this region count with the length of the current region list unless a
// capability is scripted.
DDI_GPU_CAPABILITY_T DefaultCapability()
{
    DDI_GPU_CAPABILITY_T caps{};
    caps.accelerationMask = 0x30001;  // DFXL_FILLRECTANGLE | DFXL_BLIT | DFXL_STRETCHBLIT
    caps.blittingFlags = 0x18;        // DSBLIT_SRC_COLORKEY | DSBLIT_DST_COLORKEY
    caps.drawingFlags = 0x2;          // DSDRAW_DST_COLORKEY
    caps.layerRegionCount = 3;
    return caps;
}

std::vector<DDI_GPU_LAYER_REGION_INFO_T> DefaultRegions()
{
    return {Region(1920, 1080, DDI_GPU_FORMAT_ARGB, false, false), Region(1280, 720, DDI_GPU_FORMAT_ARGB, true, true),
        Region(1280, 720, DDI_GPU_FORMAT_ARGB4444, true, false)};
}

// Value-initialisation zeroes every field not set here. `usable` only decides whether the flags
// word is DDI_GPU_REGION_USABLE or 0.
DDI_GPU_LAYER_REGION_INFO_T Region(uint16_t width, uint16_t height, uint32_t format, bool usable, bool backBuffer)
{
    DDI_GPU_LAYER_REGION_INFO_T r{};
    r.hasBackBuffer = backBuffer ? 1 : 0;
    r.width = width;
    r.height = height;
    r.format = format;
    r.flags = usable ? DDI_GPU_REGION_USABLE : 0;
    return r;
}

// Copies under the lock, so callers read the list without holding it.
std::vector<Call> Calls()
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().calls;
}

// Filters a copy by thread id, so the other threads' calls keep their order in Calls.
std::vector<Call> CallsOfThisThread()
{
    std::vector<Call> own;
    for (Call& c : Calls())
        if (c.thread == std::this_thread::get_id())
            own.push_back(std::move(c));
    return own;
}

std::vector<std::string> CallNames()
{
    std::vector<std::string> names;
    for (const Call& c : Calls())
        names.push_back(c.name);
    return names;
}

// Takes the lock because drawing calls change the raster's palettes while holding it.
std::vector<uint32_t> Palette(uint32_t offset)
{
    std::lock_guard<std::mutex> lock(S().m);
    return S().raster.Palette(offset);
}

}  // namespace tarvikstandin

using namespace tarvikstandin;

// The library's functions, exported below under their C names.
namespace gpu {

namespace {

// The functions the graphics driver binds without calling answer like the others.
int Plain(const char* name)
{
    std::lock_guard<std::mutex> lock(S().m);
    return Record(name);
}

int RPC_OpenDDI_GPU(void)
{
    return Plain("RPC_OpenDDI_GPU");
}
int RPC_CloseDDI_GPU(void)
{
    return Plain("RPC_CloseDDI_GPU");
}
int DDI_GPU_InitSurfacePool(void)
{
    return Plain("DDI_GPU_InitSurfacePool");
}
int DDI_GPU_InitLayer(void)
{
    return Plain("DDI_GPU_InitLayer");
}
int DDI_GPU_Finalize(void)
{
    return Plain("DDI_GPU_Finalize");
}
int DDI_GPU_UpdateLayerRegion(void)
{
    return Plain("DDI_GPU_UpdateLayerRegion");
}
int DDI_GPU_AllocSurface(void)
{
    return Plain("DDI_GPU_AllocSurface");
}
int DDI_GPU_DeallocSurface(void)
{
    return Plain("DDI_GPU_DeallocSurface");
}
int DDI_GPU_DrawRectangle(void)
{
    return Plain("DDI_GPU_DrawRectangle");
}
int DDI_GPU_DrawLine(void)
{
    return Plain("DDI_GPU_DrawLine");
}
int DDI_GPU_TrapezoidBlit(void)
{
    return Plain("DDI_GPU_TrapezoidBlit");
}
int DDI_GPU_DecodeImage(void)
{
    return Plain("DDI_GPU_DecodeImage");
}

// The size is written only on success and with a non-null pointer. The asked size, cut to 16 bits,
// is the default. A scripted size replaces it, and otherwise a parsable TARVIK_SCREEN does.
int DDI_GPU_Initialize(uint32_t width, uint32_t height, uint32_t flags, DDI_GPU_SCREEN_SIZE_T* screenSize)
{
    std::lock_guard<std::mutex> lock(S().m);
    int result = Record("DDI_GPU_Initialize",
        [&] { return std::to_string(width) + " " + std::to_string(height) + " " + std::to_string(flags); });
    if (result == 0 && screenSize != nullptr) {
        uint16_t w = static_cast<uint16_t>(width), h = static_cast<uint16_t>(height);
        if (S().script.screen) {
            w = S().script.screen->width;
            h = S().script.screen->height;
        } else {
            ParseSize(standinkit::EnvString("TARVIK_SCREEN"), w, h);
        }
        *screenSize = {w, h};
    }
    return result;
}

int DDI_GPU_GetDeviceCapability(DDI_GPU_CAPABILITY_T* capability)
{
    std::lock_guard<std::mutex> lock(S().m);
    int result = Record("DDI_GPU_GetDeviceCapability");
    if (result == 0 && capability != nullptr)
        *capability = CurrentCapability();
    return result;
}

// The region list is read before recording, so an out-of-range index answers -1 unless a result is
// scripted. The second bound check keeps a scripted 0 for such an index from reading past the
// list.
int DDI_GPU_GetLayerRegionInfo(uint32_t region, DDI_GPU_LAYER_REGION_INFO_T* info)
{
    std::lock_guard<std::mutex> lock(S().m);
    std::vector<DDI_GPU_LAYER_REGION_INFO_T> regions = CurrentRegions();
    int result = Record(
        "DDI_GPU_GetLayerRegionInfo", [&] { return std::to_string(region); }, region < regions.size() ? 0 : -1);
    if (result == 0 && info != nullptr && region < regions.size())
        *info = regions[region];
    return result;
}

// Only recorded. The reserved words print in decimal without names, and the format prints signed.
int DDI_GPU_SetLayerRegion(uint32_t region, uint32_t updateBits, uint32_t position, uint32_t size, uint32_t reserved0,
    uint32_t reserved1, uint32_t opacity, uint32_t reserved2, uint32_t reserved3, uint32_t format)
{
    std::lock_guard<std::mutex> lock(S().m);
    return Record("DDI_GPU_SetLayerRegion", [&] {
        return std::to_string(region) + " update=" + Hex(updateBits) + " position=" + Hex(position) +
            " size=" + Hex(size) + " " + std::to_string(reserved0) + " " + std::to_string(reserved1) +
            " opacity=" + std::to_string(opacity) + " " + std::to_string(reserved2) + " " + std::to_string(reserved3) +
            " format=" + std::to_string(static_cast<int32_t>(format));
    });
}

int DDI_GPU_FlipLayerRegion(uint32_t region, uint32_t bufferOffset)
{
    std::lock_guard<std::mutex> lock(S().m);
    return Record("DDI_GPU_FlipLayerRegion", [&] { return std::to_string(region) + " offset=" + Hex(bufferOffset); });
}

int DDI_GPU_IndicateLayerUpdate(uint32_t region, uint32_t position, uint32_t size, uint32_t bufferOffset)
{
    std::lock_guard<std::mutex> lock(S().m);
    return Record("DDI_GPU_IndicateLayerUpdate", [&] {
        return std::to_string(region) + " position=" + Hex(position) + " size=" + Hex(size) +
            " offset=" + Hex(bufferOffset);
    });
}

// The palette is stored under the surface's buffer offset alone. A later surface at the same
// offset uses it, and count 0 stores an empty one. The argument text shows the first entry only
// when there is one.
int DDI_GPU_SetSurfacePalette(DDI_GPU_SURFACE_T surface, const uint32_t* entries, uint32_t count)
{
    std::lock_guard<std::mutex> lock(S().m);
    int result = Record("DDI_GPU_SetSurfacePalette", [&] {
        return "surface=" + SurfaceText(surface) + " count=" + std::to_string(count) +
            (count > 0 && entries != nullptr ? " first=" + Hex(entries[0]) : "");
    });
    if (result == 0 && entries != nullptr)
        S().raster.SetPalette(surface.offset, entries, count);
    return result;
}

// The blend words are only recorded; the raster never sees them.
int DDI_GPU_FillRectangle(DDI_GPU_SURFACE_T destination, DDI_GPU_RECT_T rect, uint32_t colour, uint32_t drawingFlags,
    uint32_t srcBlend, uint32_t dstBlend, uint32_t dstColorKey)
{
    std::lock_guard<std::mutex> lock(S().m);
    auto args = [&] {
        return "dst=" + SurfaceText(destination) + " rect=" + RectText(rect) + " colour=" + Hex(colour) +
            " flags=" + Hex(drawingFlags) + " blend=" + std::to_string(srcBlend) + "," + std::to_string(dstBlend) +
            " key=" + Hex(dstColorKey);
    };
    return Draw("DDI_GPU_FillRectangle", args,
        [&](Raster& r) { return r.Fill(destination, rect, colour, drawingFlags, dstColorKey); });
}

int DDI_GPU_Blit(DDI_GPU_SURFACE_T source, DDI_GPU_RECT_T sourceRect, DDI_GPU_SURFACE_T destination, uint32_t dx,
    uint32_t dy, uint32_t blittingFlags, uint32_t srcBlend, uint32_t dstBlend, uint32_t alpha, uint32_t colour,
    uint32_t srcColorKey, uint32_t dstColorKey, uint32_t maskOffset, uint32_t maskPoint, uint32_t maskFlags)
{
    std::lock_guard<std::mutex> lock(S().m);
    const uint32_t words[9] = {
        srcBlend, dstBlend, alpha, colour, srcColorKey, dstColorKey, maskOffset, maskPoint, maskFlags};
    auto args = [&] {
        return "src=" + SurfaceText(source) + " rect=" + RectText(sourceRect) + " dst=" + SurfaceText(destination) +
            " at=" + std::to_string(dx) + "," + std::to_string(dy) + " flags=" + Hex(blittingFlags) + " " +
            WordsText(words);
    };
    // The destination rectangle is placed at dx,dy with the source's size, and the coordinates are
    // cut to 16 bits. A plain blit and a stretch blit then share Raster::Blit.
    const DDI_GPU_RECT_T to{static_cast<uint16_t>(dx), static_cast<uint16_t>(dy), sourceRect.width, sourceRect.height};
    return Draw("DDI_GPU_Blit", args, [&](Raster& r) {
        return r.Blit(source, sourceRect, destination, to, blittingFlags, srcColorKey, dstColorKey);
    });
}

int DDI_GPU_StretchBlit(DDI_GPU_SURFACE_T source, DDI_GPU_RECT_T sourceRect, DDI_GPU_SURFACE_T destination,
    DDI_GPU_RECT_T destinationRect, uint32_t blittingFlags, uint32_t srcBlend, uint32_t dstBlend, uint32_t alpha,
    uint32_t colour, uint32_t srcColorKey, uint32_t dstColorKey, uint32_t maskOffset, uint32_t maskPoint,
    uint32_t maskFlags)
{
    std::lock_guard<std::mutex> lock(S().m);
    const uint32_t words[9] = {
        srcBlend, dstBlend, alpha, colour, srcColorKey, dstColorKey, maskOffset, maskPoint, maskFlags};
    auto args = [&] {
        return "src=" + SurfaceText(source) + " rect=" + RectText(sourceRect) + " dst=" + SurfaceText(destination) +
            " to=" + RectText(destinationRect) + " flags=" + Hex(blittingFlags) + " " + WordsText(words);
    };
    // The destination rectangle is passed as given, so its size may differ from the source's.
    return Draw("DDI_GPU_StretchBlit", args, [&](Raster& r) {
        return r.Blit(source, sourceRect, destination, destinationRect, blittingFlags, srcColorKey, dstColorKey);
    });
}

int DDI_GPU_SyncGraphic(void)
{
    return Plain("DDI_GPU_SyncGraphic");
}

}  // namespace
}  // namespace gpu

// Each function is exported as an indirect function: the dynamic loader asks its lookup function
// for the address at every dlsym of the name (and when it resolves a direct reference), which is
// where a test holds a lookup. The lookup functions touch nothing a sanitizer watches unless a hold
// is armed.
#define TARVIK_EXPORT(name)                                                                                            \
    extern "C" __attribute__((                                                                                         \
        visibility("hidden"), no_sanitize("address", "thread", "undefined"))) decltype(&gpu::name) name##_lookup(void) \
    {                                                                                                                  \
        if (__atomic_load_n(&tarvikstandin::g_lookupHoldArmed, __ATOMIC_ACQUIRE) != 0)                                 \
            tarvikstandin::AtLookup(#name);                                                                            \
        return &gpu::name;                                                                                             \
    }                                                                                                                  \
    extern "C" decltype(gpu::name) name __attribute__((ifunc(#name "_lookup")))

// Each line defines `<name>_lookup` and exports `<name>` as an indirect function resolved through
// it. A function not listed here is not exported under its C name.
TARVIK_EXPORT(RPC_OpenDDI_GPU);
TARVIK_EXPORT(RPC_CloseDDI_GPU);
TARVIK_EXPORT(DDI_GPU_Initialize);
TARVIK_EXPORT(DDI_GPU_GetDeviceCapability);
TARVIK_EXPORT(DDI_GPU_InitSurfacePool);
TARVIK_EXPORT(DDI_GPU_InitLayer);
TARVIK_EXPORT(DDI_GPU_Finalize);
TARVIK_EXPORT(DDI_GPU_GetLayerRegionInfo);
TARVIK_EXPORT(DDI_GPU_SetLayerRegion);
TARVIK_EXPORT(DDI_GPU_FlipLayerRegion);
TARVIK_EXPORT(DDI_GPU_UpdateLayerRegion);
TARVIK_EXPORT(DDI_GPU_IndicateLayerUpdate);
TARVIK_EXPORT(DDI_GPU_AllocSurface);
TARVIK_EXPORT(DDI_GPU_SetSurfacePalette);
TARVIK_EXPORT(DDI_GPU_DeallocSurface);
TARVIK_EXPORT(DDI_GPU_Blit);
TARVIK_EXPORT(DDI_GPU_StretchBlit);
TARVIK_EXPORT(DDI_GPU_FillRectangle);
TARVIK_EXPORT(DDI_GPU_DrawRectangle);
TARVIK_EXPORT(DDI_GPU_DrawLine);
TARVIK_EXPORT(DDI_GPU_SyncGraphic);
TARVIK_EXPORT(DDI_GPU_TrapezoidBlit);
TARVIK_EXPORT(DDI_GPU_DecodeImage);
