// The playback adapter's data path on stand-ins that answer at once: bytes pushed into the player
// per second against the size of the pieces the Widevine library hands out, with the reader's
// fixed pauses as shipped and with the pauses taken out (what the reader itself costs). With the
// pauses, pause_share is the share of the time spent sleeping in them, and bound_share the
// throughput as a share of what the fixed pauses allow: the pauses asked for (at their nominal
// length) against the time taken, so 1.0 means the reader costs nothing beside its pauses.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>

#include "CMyWVPlaybackAPI.h"
#include "VexaPbStandin.h"
#include "WVClientStandin.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kChunk = IVEXA_PB_CTRL_PUSH_BUFFER_SIZE;
constexpr size_t kChunksPerStream = 4;

std::atomic<int64_t> g_pausedNs{0};
std::atomic<int64_t> g_askedMs{0};

void MeasuredPause(unsigned milliseconds)
{
    g_askedMs += milliseconds;
    Clock::time_point start = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    g_pausedNs += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
}

void NoPause(unsigned) {}

// Waits for the stopped event that ends each stream (its last read fails).
struct Ending {
    std::mutex m;
    std::condition_variable cv;
    bool stopped = false;

    static void OnEvent(WVPlaybackAPI::WVEventType event, const std::string&, void* self)
    {
        auto* e = static_cast<Ending*>(self);
        if (event != WVPlaybackAPI::WV_Event_Stopped)
            return;
        std::lock_guard<std::mutex> lock(e->m);
        e->stopped = true;
        e->cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [this] { return stopped; });
        stopped = false;
    }
};

// The adapter's console goes to /dev/null while a benchmark runs.
class QuietConsole {
public:
    QuietConsole()
    {
        std::cout.flush();
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    ~QuietConsole()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

private:
    int saved_;
};

// range(0): piece size in bytes; range(1): 1 with the shipped pauses, 0 without.
void BM_PushedBytes(benchmark::State& state)
{
    size_t piece = static_cast<size_t>(state.range(0));
    bool pauses = state.range(1) != 0;
    QuietConsole quiet;
    wvplayback::SetSleepFunction(pauses ? MeasuredPause : NoPause);
    g_pausedNs = 0;
    g_askedMs = 0;
    Ending ending;
    WVPlaybackAPI* api = WVPlaybackAPI::Instance();
    api->ConfigureEventCallback(Ending::OnEvent, &ending);
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        vexapbstandin::Reset();
        wvclientstandin::Reset();
        wvclientstandin::DataScript data;
        data.pieceSize = piece;
        data.length = kChunksPerStream * kChunk;
        data.end = static_cast<WVStatus>(2010);  // the read after the stream fails: the reader stops
        wvclientstandin::SetData(data);
        WVSession* session = nullptr;
        float actual = 0;
        api->OpenURL(session, "http://127.0.0.1/bench.wvm");
        api->Play(session, 1.0f, &actual);
        ending.Wait();
        api->Close(session);
        ending.Wait();
    }
    double elapsedNs =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    WVPlaybackAPI::Terminate();
    wvplayback::SetSleepFunction(nullptr);
    vexapbstandin::Reset();
    wvclientstandin::Reset();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kChunksPerStream * kChunk));
    state.counters["pause_share"] = static_cast<double>(g_pausedNs.load()) / elapsedNs;
    if (pauses)
        state.counters["bound_share"] = static_cast<double>(g_askedMs.load()) * 1e6 / elapsedNs;
}
BENCHMARK(BM_PushedBytes)
    ->ArgNames({"piece", "pauses"})
    ->ArgsProduct({{4096, 16384, 65536, 131072}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
