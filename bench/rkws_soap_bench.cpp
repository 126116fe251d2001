// The SOAP layer's cost: one catalogue call over loopback TLS through the service layer (header
// entries, WS-Security digest, bounded handshake with server authentication, the client's bounds
// and trace hooks) against the same call through the bare generated proxy, with the same connection
// policy on both sides (a new connection and TLS session per call), for pages of 20 and 10,000
// titles; then the parse of a 50-title response. Each page size is one benchmark that runs both
// sides in turns, a call of each per iteration, and times each side on its own (Paired); the ratio
// lines at the end are the medians of the per-repetition ratios, and the peak memory of one
// 10,000-title call is measured per side.
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "BenchReport.h"
#include "BenchTitles.h"
#include "ScriptedPeer.h"
#include "RKWSConfig.h"
#include "soap/RKSSL.h"
#include "soap/RKServices.h"

namespace {

using rkbench::TitlesResponse;

// One loopback scripted peer per page size, answering every call with a page of that many titles.
rktest::ScriptedPeer& Service(int titles)
{
    static AutoSSL ssl;
    static const std::string caFile = rktest::TrustTestCa();
    static std::map<int, std::unique_ptr<rktest::ScriptedPeer>> services;
    std::unique_ptr<rktest::ScriptedPeer>& service = services[titles];
    if (!service) {
        service.reset(new rktest::ScriptedPeer);
        service->SetDefaultReply(rktest::Reply::Envelope(TitlesResponse(titles)));
    }
    return *service;
}

// One call of getTitlesByNavigation; false when it failed.
template <class Context> bool CallTitles(Context& context, int titles, const std::function<void()>& prepare)
{
    _RK1__getTitlesByNavigation request;
    _RK1__getTitlesByNavigationResponse response;
    request.soap_default(&context);
    request.GenreID = 12;
    request.CurrentPageNumber = 1;
    request.ItemsPerPage = static_cast<short>(titles > 32767 ? 32767 : titles);
    prepare();
    const int rc = context.getTitlesByNavigation(&request, &response);
    const bool ok = rc == SOAP_OK && response.getTitlesByNavigationResult &&
        response.getTitlesByNavigationResult->Titles &&
        response.getTitlesByNavigationResult->Titles->__sizeTitleListing == titles;
    soap_destroy(&context);
    soap_end(&context);
    return ok;
}

// The catalogue service object of a handle, set up against the scripted peer.
struct LayerSide {
    explicit LayerSide(int count) : titles(count)
    {
        params.APIKey = "api-key";
        params.DestinationUniqueID = "00-11-22-33-44-55";
        params.UserName = "user";
        params.Password = "password";
        params.ServiceBaseURL = Service(count).Url("/api/").c_str();
        ok = Setup_SSL_Client_CACerts(&catalogue) == SOAP_OK;
        catalogue.SetParams(&params);
    }
    __attribute__((noinline)) bool Call()
    {
        return CallTitles(catalogue, titles, [this] { catalogue.Setup("getTitlesByNavigation"); });
    }

    int titles;
    RK_WS_SetupParams2 params;
    RealTimeBrowse catalogue;
    bool ok = false;
};

// The bare generated proxy with the same trust and the same policy: the TLS session of a call is
// not resumed by the next one.
struct BareSide {
    explicit BareSide(int count)
        : titles(count), endpoint(Service(count).Url("/api/RealTimeBrowse.asmx")),
          proxy(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING)
    {
        ok = Setup_SSL_Client_CACerts(&proxy) == SOAP_OK;
        proxy.soap_endpoint = endpoint.c_str();
    }
    __attribute__((noinline)) bool Call()
    {
        return CallTitles(proxy, titles, [this] {
            if (proxy.session) {
                SSL_SESSION_free(proxy.session);
                proxy.session = nullptr;
            }
        });
    }

    int titles;
    std::string endpoint;
    RealTimeBrowseSoap12Proxy proxy;
    bool ok = false;
};

// A catalogue call through the service layer against the same call through the bare proxy, a call
// of each per iteration.
void BM_CatalogueCall(benchmark::State& state)
{
    const int titles = static_cast<int>(state.range(0));
    LayerSide layer(titles);
    BareSide bare(titles);
    if (!layer.ok || !bare.ok)
        state.SkipWithError("TLS set-up failed");
    rkbench::Paired(
        state, [&] { return layer.Call(); }, [&] { return bare.Call(); });
}
BENCHMARK(BM_CatalogueCall)->Arg(20)->Unit(benchmark::kMillisecond);
// A pair of 10,000-title calls takes about 0.3 s: a longer repetition holds enough pairs.
BENCHMARK(BM_CatalogueCall)->Arg(10000)->MinTime(3)->Unit(benchmark::kMillisecond);

void BM_Parse50TitleResponse(benchmark::State& state)
{
    const std::string envelope = TitlesResponse(50);
    soap ctx(SOAP_C_UTFSTRING);
    for (auto _ : state) {
        std::istringstream in(envelope);
        ctx.is = &in;
        _RK1__getTitlesByNavigationResponse response;
        response.soap_default(&ctx);
        if (soap_begin_recv(&ctx) || soap_envelope_begin_in(&ctx) || soap_recv_header(&ctx) ||
            soap_body_begin_in(&ctx) || !response.soap_get(&ctx, "RK1:getTitlesByNavigationResponse", nullptr) ||
            soap_body_end_in(&ctx) || soap_envelope_end_in(&ctx) || soap_end_recv(&ctx) ||
            !response.getTitlesByNavigationResult ||
            response.getTitlesByNavigationResult->Titles->__sizeTitleListing != 50) {
            state.SkipWithError("parse failed");
        }
        soap_destroy(&ctx);
        soap_end(&ctx);
    }
    ctx.is = nullptr;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * envelope.size()));
}
BENCHMARK(BM_Parse50TitleResponse)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // --calls=N: N calls of each side with 20 titles, then with 10,000, and nothing else, for an
    // instruction counter pointed at the sides' Call functions:
    //   valgrind --tool=callgrind --toggle-collect='*LayerSide::Call*' rkws_soap_bench --calls=3
    // --calls=-N: the same with 20 titles only.
    if (const int calls = rkbench::CallsFlag(argc, argv)) {
        for (int titles : {20, 10000}) {
            if (calls < 0 && titles != 20)
                break;
            LayerSide layer(titles);
            BareSide bare(titles);
            for (int i = 0; i < std::abs(calls); ++i)
                if (!layer.Call() || !bare.Call())
                    return 1;
        }
        return 0;
    }
    rkbench::MedianReporter reporter;
    rkbench::RunWithDefaults(argc, argv, reporter);

    std::printf("\nmedians:\n");
    reporter.CounterRatio("catalogue call, service layer / bare proxy, 20 titles", "BM_CatalogueCall/20", 1.05);
    reporter.CounterRatio("catalogue call, service layer / bare proxy, 10000 titles", "BM_CatalogueCall/10000", 1.10);
    const double call = reporter.Median("BM_CatalogueCall/20:layer_us");
    const double parse = reporter.Median("BM_Parse50TitleResponse");
    if (call > 0 && parse > 0)
        std::printf("%-60s %.4f\n", "parse of 50 titles / one 20-title call through the layer", parse / call);

    // Peak memory of one 10,000-title call per side (each in a child process of its own).
    LayerSide layer(10000);
    BareSide bare(10000);
    const long layerPeak = rkbench::PeakBytes([&] { layer.Call(); });
    const long barePeak = rkbench::PeakBytes([&] { bare.Call(); });
    if (layerPeak > 0 && barePeak > 0) {
        std::printf("%-60s %.1f MB / %.1f MB = %.2f (goal <= 1.25)\n",
            "peak memory of a 10000-title call, layer / bare", layerPeak / 1e6, barePeak / 1e6,
            static_cast<double>(layerPeak) / static_cast<double>(barePeak));
    }
    benchmark::Shutdown();
    return 0;
}
