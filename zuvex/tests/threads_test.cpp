// The GPU binding and the stand-in GPU from several threads at once, as DirectFB's threads reach
// the driver's parts: one complete table, and every call recorded once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "CoreTesting.h"
#include "Engine.h"
#include "GpuBinding.h"

using namespace zuvex;

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 50;

TEST(Threads, PartsBindingAtOnceSeeACompleteTable)
{
    tarvikstub::Reset();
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

TEST(Threads, EnginesOnSeveralThreadsReachTheGpuOnce)
{
    tarvikstub::Reset();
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
