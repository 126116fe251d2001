// The GPU binding and the stand-in GPU from several threads at once, as DirectFB's threads reach
// the driver's parts: one complete table, and every call recorded once. The stand-in holds a
// binding half done (at the lookup of one name) so that a test acts inside that window.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "CoreTesting.h"
#include "Engine.h"
#include "GpuBinding.h"

using namespace zuvex;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 50;
constexpr std::chrono::seconds kHeldWithin{10};

TEST(Threads, PartsBindingAtOnceSeeACompleteTable)
{
    tarvikstandin::Reset();
    GpuBinding gpu;
    std::vector<std::thread> threads;
    std::vector<int> complete(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const GpuBinding::Entry need = t % 2 == 0 ? GpuBinding::FillRectangle : GpuBinding::SyncGraphic;
            if (gpu.Ensure(need) && gpu.Fn<GpuBinding::SyncGraphic>() != nullptr && gpu.Bound())
                complete[t] = 1;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(complete, std::vector<int>(kThreads, 1));
}

// Nothing of a table is seen while it is being bound; a part that needs it meanwhile waits for the
// binding and then has the whole table.
TEST(Threads, ATableBeingBoundIsSeenOnlyWhole)
{
    tarvikstandin::Reset();
    GpuBinding gpu;
    tarvikstandin::LookupHold hold("DDI_GPU_FillRectangle");  // after DDI_GPU_Initialize, before DDI_GPU_SyncGraphic
    bool binderHas = false;
    std::thread binder([&] { binderHas = gpu.Ensure(GpuBinding::SyncGraphic); });
    ASSERT_TRUE(hold.WaitHeld(kHeldWithin)) << "the binding looks DDI_GPU_FillRectangle up";

    EXPECT_FALSE(gpu.Bound());
    EXPECT_FALSE(gpu.Has(GpuBinding::Initialize));
    EXPECT_FALSE(gpu.Has(GpuBinding::OpenDDI));
    EXPECT_EQ(gpu.Fn<GpuBinding::Initialize>(), nullptr);

    bool waiterHas = false;
    std::thread waiter([&] { waiterHas = gpu.Ensure(GpuBinding::FillRectangle); });
    hold.Release();
    binder.join();
    waiter.join();
    EXPECT_TRUE(binderHas);
    EXPECT_TRUE(waiterHas) << "a part that asked during the binding is not told the entry is missing";
    for (int e = 0; e < GpuBinding::kEntryCount; ++e)
        EXPECT_TRUE(gpu.Has(static_cast<GpuBinding::Entry>(e))) << GpuBinding::kNames[e];
}

// A fill during the binding of the drawing part's table is left to DirectFB, so a sync then has
// nothing to wait for; once bound, fills reach the GPU and a sync waits for them.
TEST(Threads, NoFillReachesTheGpuUnlessASyncWaitsForIt)
{
    tarvikstandin::Reset();
    GpuBinding gpu;
    DeviceState state{};
    state.capability = tarvikstandin::DefaultCapability();
    zuvextest::RecordingReport report;
    zuvextest::FakeState in;
    Engine engine(state, gpu, report);
    uint32_t set = 0;
    ASSERT_TRUE(engine.Set(in, DFXL_FILLRECTANGLE, zuvextest::kAll17, zuvextest::kAll17, set));

    tarvikstandin::LookupHold hold("DDI_GPU_SyncGraphic");  // after DDI_GPU_FillRectangle
    std::thread binder([&] { gpu.Ensure(GpuBinding::FillRectangle); });
    ASSERT_TRUE(hold.WaitHeld(kHeldWithin));
    const bool filled = engine.Fill({0, 0, 8, 8});
    const bool synced = engine.Sync();
    const size_t fills = zuvextest::CallsNamed("DDI_GPU_FillRectangle").size();
    const size_t syncs = zuvextest::CallsNamed("DDI_GPU_SyncGraphic").size();
    hold.Release();
    binder.join();
    EXPECT_FALSE(filled) << "left to DirectFB";
    EXPECT_TRUE(synced);
    EXPECT_EQ(fills, 0u);
    EXPECT_EQ(syncs, fills) << "a fill reached the GPU and the sync did not wait for it";

    EXPECT_TRUE(engine.Fill({0, 0, 8, 8}));
    EXPECT_TRUE(engine.Sync());
    EXPECT_EQ(tarvikstandin::CallNames(), (std::vector<std::string>{"DDI_GPU_FillRectangle", "DDI_GPU_SyncGraphic"}));
}

TEST(Threads, EnginesOnSeveralThreadsReachTheGpuOnce)
{
    tarvikstandin::Reset();
    GpuBinding gpu;
    gpu.Bind();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            DeviceState state{};
            zuvextest::RecordingReport report;
            Engine engine(state, gpu, report);
            for (int i = 0; i < kRounds; ++i)
                engine.Sync();
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(zuvextest::CallsNamed("DDI_GPU_SyncGraphic").size(), static_cast<size_t>(kThreads * kRounds));
}

}  // namespace
