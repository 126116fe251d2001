// The demo program as a child process: DirectFB loads the module, draws a scene through it and shows
// it on the primary layer. Whole scenes are compared with DirectFB's software renderer; the GPU
// library's variants, scripted answers and failures, and the debug domains are seen from outside.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFiles.h"
#include "ChildProcess.h"
#include "FileText.h"

namespace fs = std::filesystem;

namespace {

// Gathers what one run of the demo program left behind, so tests can compare runs without touching
// the child or its files again.
struct DrawRun {
    bool exitedZero = false;
    std::string output;              // stdout and stderr
    std::vector<std::string> calls;  // the call log
    std::string png;                 // the image's bytes

    // A log line counts as a match when it equals the name or starts with the name plus a space.
    // So "DDI_GPU_FlipLayerRegion 1" matches "DDI_GPU_FlipLayerRegion 1" and
    // "DDI_GPU_FlipLayerRegion 1 ...", but not "DDI_GPU_FlipLayerRegion 10".
    bool Called(const std::string& name) const
    {
        for (const std::string& c : calls)
            if (c.compare(0, name.size() + 1, name + " ") == 0 || c == name)
                return true;
        return false;
    }
    // A plain substring search over the combined stdout and stderr, so a multi-line expectation
    // must appear exactly, newlines included.
    bool Says(const std::string& text) const { return output.find(text) != std::string::npos; }
};

// Given as LD_LIBRARY_PATH, this folder makes the child load that variant of the GPU library in
// place of the usual one.
std::string Variant(const std::string& name)
{
    return std::string(TARVIK_VARIANTS_DIR) + "/" + name;
}

// Runs the demo program with `library` on LD_LIBRARY_PATH and the given options and environment.
DrawRun RunDraw(const std::string& library, const std::vector<std::string>& options,
    const std::map<std::string, std::string>& environment = {})
{
    // Each run gets its own folder, so the call log and image of one run cannot be mistaken for
    // those of an earlier run.
    const testkit::TempFolder folder("zuvex-run");
    const fs::path dir = folder.Path();
    const fs::path log = dir / "calls.txt", png = dir / "scene.png";
    testkit::ChildOptions child;
    child.args = {"--png", png.string()};
    child.args.insert(child.args.end(), options.begin(), options.end());
    // STANDIN_CALL_LOG tells the GPU library where to write its call log, and TMPDIR keeps the
    // child's temporary files inside the run's folder.
    child.env = {{"LD_LIBRARY_PATH", library}, {"STANDIN_CALL_LOG", log.string()}, {"TMPDIR", dir.string()}};
    // Caller-supplied entries replace defaults of the same name, so a test could even redirect the
    // call log.
    for (const auto& [name, value] : environment)
        child.env[name] = value;

    // DirectFB starts and ends in well under a second; the wait is bounded.
    testkit::ChildRun ran = testkit::RunChild(ZUVEX_DRAW, child, std::chrono::seconds(30), true);
    // A hang is reported but the run is still returned. exitedZero stays false, so tests that
    // expect a failed start still see one.
    if (ran.timedOut)
        ADD_FAILURE() << "the demo program did not end";

    DrawRun run;
    run.exitedZero = !ran.timedOut && ran.status == 0;
    run.output = ran.out;
    std::istringstream lines(testkit::ReadFile(log));
    for (std::string line; std::getline(lines, line);)
        run.calls.push_back(line);
    // When the program wrote no image, png stays empty, and a test comparing it with a reference
    // image then fails.
    if (fs::exists(png))
        run.png = testkit::ReadFile(png);
    return run;
}

// The three operations DirectFB hands to the module. A run that drew through the GPU logs all
// three.
const std::vector<std::string> kDrawingCalls = {"DDI_GPU_FillRectangle", "DDI_GPU_Blit", "DDI_GPU_StretchBlit"};

TEST(ZuvexProcess, SceneDrawnThroughTheModuleMatchesDirectFBsSoftware)
{
    DrawRun gpu = RunDraw(TARVIK_DIR, {});
    // The same library with DirectFB told not to use hardware, so this scene is drawn in software
    // and serves as the reference.
    DrawRun soft = RunDraw(TARVIK_DIR, {"--dfb:no-hardware"});
    ASSERT_TRUE(gpu.exitedZero) << gpu.output;
    ASSERT_TRUE(soft.exitedZero) << soft.output;
    EXPECT_TRUE(gpu.Says("screen: 1280x720\nlayer 0: Primary Layer\nlayer 1: Layer 1\n")) << gpu.output;
    ASSERT_FALSE(gpu.png.empty());
    // The image files are compared byte for byte, so any pixel difference fails.
    EXPECT_EQ(gpu.png, soft.png) << "the GPU's scene differs from DirectFB's software scene";
    for (const std::string& call : kDrawingCalls) {
        EXPECT_TRUE(gpu.Called(call)) << call;
        EXPECT_FALSE(soft.Called(call)) << call;
    }
    // Even the software run flips layer region 1 and closes the GPU, because the layer and the
    // device still go through the module.
    for (const DrawRun* run : {&gpu, &soft}) {
        EXPECT_TRUE(run->Called("DDI_GPU_FlipLayerRegion 1"));
        EXPECT_TRUE(run->Called("RPC_CloseDDI_GPU"));
    }
}

TEST(ZuvexProcess, GpuLibrariesLackingFunctionsLeaveTheirWorkToSoftware)
{
    // One software-drawn image serves as the expected result for every variant below.
    const DrawRun reference = RunDraw(TARVIK_DIR, {"--dfb:no-hardware"});
    struct Case {
        const char* variant;
        std::vector<std::string> missing;  // calls that must not appear
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"noblit", {"DDI_GPU_Blit", "DDI_GPU_StretchBlit"}, {}},
        {"nofill", kDrawingCalls, {}},
        {"nolayer", {"DDI_GPU_SetLayerRegion", "DDI_GPU_FlipLayerRegion", "DDI_GPU_IndicateLayerUpdate"},
            {"]: Can't call DDI_GPU_SetLayerRegion!", "]: Can't call DDI_GPU_FilpLayerRegion!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        DrawRun run = RunDraw(Variant(c.variant), {});
        ASSERT_TRUE(run.exitedZero) << run.output;
        EXPECT_TRUE(run.Says("flipped it onto the primary layer")) << run.output;
        // Whatever a variant lacks, DirectFB draws itself, and the image must still match the
        // software reference.
        EXPECT_EQ(run.png, reference.png);
        for (const std::string& call : c.missing)
            EXPECT_FALSE(run.Called(call)) << call;
        for (const std::string& message : c.messages)
            EXPECT_TRUE(run.Says(message)) << message << "\n" << run.output;
    }
    // Checked separately: missing blits must not stop fills from reaching the GPU.
    EXPECT_TRUE(RunDraw(Variant("noblit"), {}).Called("DDI_GPU_FillRectangle"));
}

// A GPU whose capability record claims drawing or blitting functions the module does not install:
// DirectFB draws those in software, as it does the whole scene without the GPU, and still hands
// fills, blits and stretch blits to the module.
TEST(ZuvexProcess, FunctionsTheModuleDoesNotInstallAreLeftToDirectFBWhateverTheGpuClaims)
{
    // The --shapes scene adds shapes the module does not draw, so these runs exercise DirectFB's
    // fallback.
    const DrawRun reference = RunDraw(TARVIK_DIR, {"--shapes", "--dfb:no-hardware"});
    ASSERT_TRUE(reference.exitedZero) << reference.output;
    const char* records[] = {
        "accel=0x30003",    // and DrawRectangle
        "accel=0x30005",    // and DrawLine
        "accel=0x30009",    // and FillTriangle
        "accel=0x11F007F",  // every drawing and blitting function
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        DrawRun run = RunDraw(TARVIK_DIR, {"--shapes"}, {{"TARVIK_CAPS", record}});
        ASSERT_TRUE(run.exitedZero) << run.output;
        // That text in the output would mean DirectFB called the module for a function it never
        // installed.
        EXPECT_FALSE(run.Says("unexpected drawing/blitting function")) << run.output;
        EXPECT_EQ(run.png, reference.png) << "the scene differs from DirectFB's software scene";
        for (const std::string& call : kDrawingCalls)
            EXPECT_TRUE(run.Called(call)) << call;
    }
}

TEST(ZuvexProcess, DirectFBDoesNotUseADriverThatCannotStart)
{
    // DirectFB's own start-up then fails (and its tear-down of a failed start may crash).
    struct Case {
        const char* name;
        std::string library;
        std::vector<std::string> options;
        std::map<std::string, std::string> environment;
        const char* message;
        std::vector<std::string> called, notCalled;
    };
    // Each case breaks start-up in a different place. called and notCalled show how far start-up
    // got before it stopped.
    const Case cases[] = {
        {"no GPU library", Variant("none"), {}, {}, "]: Unable to call DDI_GPU_GetDeviceCapability()!", {}, {}},
        {"another accelerator", TARVIK_DIR, {"--dfb:accelerator=146"}, {}, "No layers available", {},
            {"DDI_GPU_GetDeviceCapability"}},
        {"capability failing", TARVIK_DIR, {}, {{"TARVIK_RESULT", "DDI_GPU_GetDeviceCapability=-1"}},
            "]: DDI_GPU_GetDeviceCapability returns failure!", {}, {"DDI_GPU_GetLayerRegionInfo"}},
        {"screen failing", TARVIK_DIR, {}, {{"TARVIK_RESULT", "DDI_GPU_Initialize=-1"}},
            "] DDI_GPU_Initialize returns failure!", {"DDI_GPU_Initialize"}, {}},
        {"no DDI_GPU_Initialize", Variant("noinit"), {}, {}, "Failed to initialize screen",
            {"DDI_GPU_GetDeviceCapability"}, {}},
        {"no layer region", TARVIK_DIR, {}, {{"TARVIK_CAPS", "regions=0"}}, "No layers available",
            {"DDI_GPU_GetDeviceCapability", "DDI_GPU_Initialize"}, {"DDI_GPU_GetLayerRegionInfo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRun run = RunDraw(c.library, c.options, c.environment);
        // Both a non-zero exit and a timeout count as not exiting zero.
        EXPECT_FALSE(run.exitedZero);
        EXPECT_TRUE(run.Says(c.message)) << run.output;
        for (const std::string& call : c.called)
            EXPECT_TRUE(run.Called(call)) << call;
        for (const std::string& call : c.notCalled)
            EXPECT_FALSE(run.Called(call)) << call;
        // A driver that failed to start must not have drawn anything through the GPU.
        for (const std::string& call : kDrawingCalls)
            EXPECT_FALSE(run.Called(call)) << call;
    }
}

TEST(ZuvexProcess, ScreenAndLayersFollowTheGpu)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        std::string says;
        std::string doesNotSay;
    };
    // Each case checks that the screen size and layer list follow what the GPU reports. doesNotSay
    // guards against a stale default or extra layers.
    const Case cases[] = {
        {"screen 1920x1080", {{"TARVIK_SCREEN", "1920x1080"}}, "screen: 1920x1080\n", "screen: 1280"},
        {"usable 1, 0, 1, 1", {{"TARVIK_REGIONS", "640x480:0:1:1,640x480:0:0:0,640x480:0:1:0,640x480:0:1:0"}},
            "layer 2: Layer 2\n", "layer 3"},
        {"seven usable",
            {{"TARVIK_REGIONS",
                "640x480:0:1:1,640x480:0:1:0,640x480:0:1:0,640x480:0:1:0,"
                "640x480:0:1:0,640x480:0:1:0,640x480:0:1:0"}},
            "layer 4: Layer 4\n", "layer 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawRun run = RunDraw(TARVIK_DIR, {}, c.environment);
        EXPECT_TRUE(run.exitedZero) << run.output;
        EXPECT_TRUE(run.Says(c.says)) << run.output;
        EXPECT_FALSE(run.Says(c.doesNotSay)) << run.output;
    }
}

TEST(ZuvexProcess, DebugDomainsCarryTheDriversLines)
{
    // A run with no debug options, to show which lines appear without being asked for.
    DrawRun quiet = RunDraw(TARVIK_DIR, {});
    DrawRun debug =
        RunDraw(TARVIK_DIR, {"--dfb:debug=ZUVEX/BLT", "--dfb:debug=ZUVEX/Layer", "--dfb:debug=ZUVEX/Screen"});
    ASSERT_TRUE(quiet.exitedZero) << quiet.output;
    ASSERT_TRUE(debug.exitedZero) << debug.output;
    // The driver switches its own domain on when it sets the device up.
    for (const DrawRun* run : {&quiet, &debug}) {
        EXPECT_TRUE(run->Says("ZUVEX/Driver")) << run->output;
        EXPECT_TRUE(run->Says("driver_close_device()")) << run->output;
    }
    // Lines from the BLT, Layer and Screen domains, which should appear only when those domains
    // are enabled.
    const char* lines[] = {"ZUVEX/BLT", "rect:(0,0-480x270)", "ZUVEX/Layer", "layer[0] is selected for LAYER_INPUT1",
        "zuvexFlipRegion()", "ZUVEX/Screen", "screen width:1280, screen_height:720"};
    for (const char* line : lines) {
        EXPECT_TRUE(debug.Says(line)) << line;
        // Seen without debug options, any of these would mean the domain was on by default.
        EXPECT_FALSE(quiet.Says(line)) << line;
    }
}

}  // namespace
