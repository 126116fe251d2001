// Test side of the stand-in GPU RPC library (libtarvik.so.1).
//
// Every call is recorded (name and arguments as text) and appended to the common call log
// (STANDIN_CALL_LOG) as one line, e.g.
//   DDI_GPU_FillRectangle dst=0x1000/256/64x48/0 rect=0,5,20x20 colour=0xffff0000 flags=0x0 blend=0,0 key=0x0
// Surfaces appear as offset/pitch/widthxheight/format code. Each call answers 0 unless a result is
// scripted for its name.
//
// The stand-in draws for real: fills, blits and stretch blits (with source and destination colour
// keys, format conversion and LUT8 palettes) change the pixels of a memory file that stands for
// the device's video memory; buffer offsets count from the file offset given as its base. Without a
// memory file the drawing calls are only recorded.
//
// Process-level scripting, for programs run as child processes (what a test sets in-process wins):
//   TARVIK_RESULT=DDI_GPU_Blit=-1,DDI_GPU_Initialize=-1   results by call name
//   TARVIK_CAPS=accel=0x30001,blit=0x18,draw=0x2,regions=3
//                        capability record (numbers decimal or 0x hex; regions defaults to the
//                        number of regions below)
//   TARVIK_REGIONS=1920x1080:0:0:0,1280x720:0:1:1   layer regions, one per item:
//                        widthxheight:format code:flags:back buffer (1 or 0)
//   TARVIK_SCREEN=1920x1080   screen size DDI_GPU_Initialize answers (default: the size asked)
//   TARVIK_VIDEO_FILE=path, TARVIK_VIDEO_BASE=n   the memory file and the file offset of video
//                        memory offset 0
//
// Defaults: fills, blits and stretch blits (acceleration mask 0x30001) with the source and
// destination colour keys (blitting flags 0x18) and the destination colour key (drawing flag 0x2);
// three regions: 0 a 1920x1080 plane the driver may not use, 1 a 1280x720 ARGB region with a back
// buffer, 2 a 1280x720 ARGB4444 region without one.
//
// A test holds the driver's binding half done with LookupHold: the first lookup (dlsym) of the
// named function after the hold is armed waits, on the binding thread, until the hold is released.
//
// The library is also built in variants that lack chosen functions (variants/<name>/libtarvik.so.1,
// listed in platform/tarvik/CMakeLists.txt).
#ifndef TARVIK_STANDIN_H
#define TARVIK_STANDIN_H

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "ddi_gpu.h"

namespace tarvikstandin {

struct Call {
    std::string name;
    std::string args;
    std::thread::id thread;  // that made the call
    std::string Line() const { return args.empty() ? name : name + " " + args; }
};

// Forgets calls and what was scripted in-process (results, capability, regions, screen size,
// memory file), and turns recording on. What the GPU holds (palettes, pixels) stays.
void Reset();

void SetResult(const std::string& call, int result);
void SetCapability(const DDI_GPU_CAPABILITY_T& capability);  // its region count is used as given
void SetRegions(const std::vector<DDI_GPU_LAYER_REGION_INFO_T>& regions);
void SetScreenSize(uint16_t width, uint16_t height);
void SetVideoMemory(const std::string& path, uint64_t base);

// Calls are recorded in-process unless recording is off (benchmarks); the call log is written
// either way when STANDIN_CALL_LOG is set.
void SetRecording(bool on);

DDI_GPU_CAPABILITY_T DefaultCapability();
std::vector<DDI_GPU_LAYER_REGION_INFO_T> DefaultRegions();
DDI_GPU_LAYER_REGION_INFO_T Region(uint16_t width, uint16_t height, uint32_t format, bool usable, bool backBuffer);

std::vector<Call> Calls();
std::vector<std::string> CallNames();
// The calls the calling thread made, without those of the process's other threads (such as the
// ones DirectFB runs for itself).
std::vector<Call> CallsOfThisThread();
// The palette last set for the surface at this buffer offset.
std::vector<uint32_t> Palette(uint32_t offset);

// Holds the first lookup of `name` made while it lives; one hold at a time. Released at the latest
// when it ends.
class LookupHold {
public:
    explicit LookupHold(const std::string& name);
    ~LookupHold();
    LookupHold(const LookupHold&) = delete;
    LookupHold& operator=(const LookupHold&) = delete;

    // True once a lookup of the name waits here; false when none did within the time-out.
    bool WaitHeld(std::chrono::milliseconds timeout);
    // Lets the held lookup (and any later one) go on.
    void Release();
};

}  // namespace tarvikstandin

#endif  // TARVIK_STANDIN_H
