// The store object's request round trip: from the ActionScript call of an asynchronous method to
// the callback's "onComplete", with the runtime polling OnUpdate as fast as it can. Once with a
// client call that answers at once (updateLocalCache on a handle without cache: no I/O) and once
// with a catalogue request to the loopback HTTPS scripted peer. The object pauses 10 ms after it
// sees a result (the floor of every round trip); each benchmark reports the median and the mean
// round trip and the mean's ratio to that floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "RKLogStandin.h"
#include "ScriptedPeer.h"
#include "StoreAnswers.h"
#include "RKWSLibAE.h"
#include "RuntimeStandin.h"

namespace {

using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;

constexpr double kFloorSeconds = 0.010;

rktest::ScriptedPeer& Service()
{
    static const std::string caFile = rktest::TrustTestCa();
    static rktest::ScriptedPeer service;
    static const bool pointed = [] {
        setenv("RKWS_HOST_STAGING_API", service.HostPort().c_str(), 1);
        service.SetDefaultReply(rktest::Answer("getNavigation", rktest::GenresXml({{1, "Drama", true, 0}})));
        return true;
    }();
    (void)pointed;
    return service;
}

ASValue* Args(ASObject* callback, ASObject* request)
{
    Runtime& rt = Runtime::Get();
    std::vector<ASValue*> elements = {rt.Obj(callback)};
    if (request != nullptr)
        elements.push_back(rt.Obj(request));
    return rt.Obj(rt.NewArray(elements));
}

// Runs the runtime without pause until the callback has been called n times.
void PumpUntilCalled(ASObject* callback, size_t n)
{
    Runtime& rt = Runtime::Get();
    while (rt.Calls(callback).size() < n)
        rt.PumpOnce();
}

// An initialized store object on a fresh runtime.
ASObject* InitializedObject()
{
    Service();
    Runtime& rt = Runtime::Get();
    rt.Reset();
    rklogstandin::Reset();
    ae::stagecraft::StageWindow* window = rt.NewWindow();
    window->RegisterExtensionClass(RKWSLibAE::ClassInfo());
    ASObject* ws = rt.Construct(window, "com.bryll.RKWSLib");
    ASObject* callback = rt.NewCallback();
    ASObject* request =
        rt.NewObject({{"APIKey", rt.Str("api-key")}, {"UserName", rt.Str("user")}, {"Password", rt.Str("secret")},
            {"DestinationUniqueID", rt.Str("00-11-22-33-44-55")}, {"EnvNum", rt.Int(0)}, {"AccessType", rt.Int(2)}});
    rt.Call(ws, "init", {Args(callback, request)});
    PumpUntilCalled(callback, 1);
    return ws;
}

void RoundTrip(benchmark::State& state, const char* method, bool withRequest)
{
    Runtime& rt = Runtime::Get();
    ASObject* ws = InitializedObject();
    ASObject* callback = rt.NewCallback();
    ASObject* request = withRequest ? rt.NewObject({{"operations", rt.Int(0)}}) : nullptr;
    size_t calls = 0;
    std::vector<double> roundTrips;  // milliseconds
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (rt.Call(ws, method, {Args(callback, request)})->ReadInt() != 0) {
            state.SkipWithError("the request did not start");
            break;
        }
        PumpUntilCalled(callback, ++calls);
        roundTrips.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (!roundTrips.empty()) {
        double sum = 0;
        for (double ms : roundTrips)
            sum += ms;
        std::sort(roundTrips.begin(), roundTrips.end());
        const size_t n = roundTrips.size();
        state.counters["median_ms"] = n % 2 ? roundTrips[n / 2] : (roundTrips[n / 2 - 1] + roundTrips[n / 2]) / 2;
        state.counters["mean_ms"] = sum / static_cast<double>(n);
        state.counters["max_ms"] = roundTrips.back();
    }
    // Elapsed time over iterations x floor: how many times the 10 ms floor one round trip takes.
    state.counters["floor_ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFloorSeconds,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    rt.Kill(ws);
    rt.Reset();
}

void BM_OnComplete_InstantClient(benchmark::State& state)
{
    RoundTrip(state, "updateLocalCache", true);
}
BENCHMARK(BM_OnComplete_InstantClient)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

void BM_OnComplete_LoopbackCatalogue(benchmark::State& state)
{
    RoundTrip(state, "getNavigation", false);
}
BENCHMARK(BM_OnComplete_LoopbackCatalogue)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
