// How long the runtime thread is blocked when a store object is destroyed while its page prefetch
// runs, measured against a held page. Page 1 of five pages of titles is asked with a file cache, so
// the object's worker goes on to fetch pages 2, 5, 3 and 4, each of whose answers takes 100 ms.
// The service holds page 2 until 100 ms after the destruction has begun; its answer then takes its
// 100 ms, so the page in flight ends about 200 ms after the destruction began. Reported: the time
// the destruction took (the median and the longest) and how many pages began after it had begun.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "RKLogStandin.h"
#include "RKWSLibAE.h"
#include "RuntimeStandin.h"
#include "StoreService.h"
#include "TempFiles.h"

namespace {

using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;

constexpr int kPageMs = 100;  // every answer of the service
constexpr int kHeldMs = 100;  // the held page, from the start of the destruction
const char kTitles[] = "getTitlesByNavigation";

storeservice::StoreService& Store()
{
    static storeservice::StoreService store;
    static const bool pointed = (store.PointClientAt(), true);
    (void)pointed;
    return store;
}

ASValue* Args(ASObject* callback, ASObject* request)
{
    Runtime& rt = Runtime::Get();
    return rt.Obj(rt.NewArray({rt.Obj(callback), rt.Obj(request)}));
}

// Calls method and runs the runtime until its "onComplete" has come.
void Request(ASObject* ws, const char* method, ASObject* request)
{
    Runtime& rt = Runtime::Get();
    ASObject* callback = rt.NewCallback();
    rt.Call(ws, method, {Args(callback, request)});
    while (rt.Calls(callback).empty())
        rt.PumpOnce();
}

void BM_DestroyWhilePagePrefetchRuns(benchmark::State& state)
{
    Runtime& rt = Runtime::Get();
    Store().SetReplyDelay(kPageMs);
    std::vector<double> blocked;  // milliseconds
    size_t pagesAfter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const testkit::TempFolder cache("reelium_bench");
        rt.Reset();
        rklogstandin::Reset();
        ae::stagecraft::StageWindow* window = rt.NewWindow();
        window->RegisterExtensionClass(RKWSLibAE::ClassInfo());
        ASObject* ws = rt.Construct(window, "com.bryll.RKWSLib");
        Request(ws, "init",
            rt.NewObject({{"APIKey", rt.Str("api-key")}, {"UserName", rt.Str("user")}, {"Password", rt.Str("secret")},
                {"DestinationUniqueID", rt.Str("00-11-22-33-44-55")}, {"EnvNum", rt.Int(0)}, {"AccessType", rt.Int(2)},
                {"CacheType", rt.Int(2)}, {"CacheData", rt.Int(1)}, {"CachePath", rt.Str(cache.Path().c_str())}}));
        const std::string held = std::string(kTitles) + " page=2 token=";
        Store().Hold(held);
        Request(ws, "getTitles",
            rt.NewObject({{"genreid", rt.Int(1)}, {"CurrentPageNumber", rt.Int(1)}, {"ItemsPerPage", rt.Int(2)},
                {"purchasetype", rt.Int(2)}}));
        if (!Store().WaitHeld(held)) {
            state.SkipWithError("the worker's first page did not come");
            break;
        }
        const size_t pagesBefore = Store().ServedCount(kTitles);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(kHeldMs));
            Store().Release(held);
        });
        rt.Kill(ws);
        blocked.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        releaser.join();
        pagesAfter += Store().ServedCount(kTitles) - pagesBefore;
    }
    Store().SetReplyDelay(0);
    rt.Reset();
    if (blocked.empty())
        return;
    std::sort(blocked.begin(), blocked.end());
    const size_t n = blocked.size();
    state.counters["blocked_median_ms"] = n % 2 ? blocked[n / 2] : (blocked[n / 2 - 1] + blocked[n / 2]) / 2;
    state.counters["blocked_max_ms"] = blocked.back();
    state.counters["held_ms"] = kHeldMs;
    state.counters["page_ms"] = kPageMs;
    state.counters["pages_begun_after"] = static_cast<double>(pagesAfter) / static_cast<double>(n);
}
BENCHMARK(BM_DestroyWhilePagePrefetchRuns)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
