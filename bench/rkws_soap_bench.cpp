// The SOAP layer's costs: one catalogue call over loopback TLS through the service layer (header
// entries, WS-Security digest, bounded handshake with server authentication, masked trace) against
// the same call through the bare generated proxy, and the parse of a 50-title response. Prints the
// ratio of the two calls at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "RKTestService.h"
#include "RKWSConfig.h"
#include "soap/RKSSL.h"
#include "soap/RKServices.h"

namespace {

const std::string kNs = "http://" RKWS_SERVICE_HOST "/api/";

std::string TitlesResponse(int titles)
{
    std::string inner = "<ResponseCode>0</ResponseCode><GenreID>12</GenreID><CurrentPageNumber>1</CurrentPageNumber>"
                        "<ItemsPerPage>50</ItemsPerPage><TotalPages>4</TotalPages><TotalItems>200</TotalItems><Titles>";
    for (int i = 0; i < titles; ++i) {
        std::string id = std::to_string(1000 + i);
        inner += "<TitleListing><TitleID>" + id + "</TitleID><TitleName>Title number " + id +
            "</TitleName><BoxArtPrefix>boxart/" + id + "</BoxArtPrefix><TitlePosition>" + std::to_string(i) +
            "</TitlePosition><EpisodeNumber>0</EpisodeNumber><BonusAssets><BonusAsset BonusAssetID=\"" + id +
            "\" Profile=\"HIGH_DEFINITION\" BonusType=\"Trailer\"/></BonusAssets><IsTvListing>false</IsTvListing>"
            "<MPAARating>PG-13</MPAARating><AvailableProducts><ProductListing><SkuID>" +
            id +
            "</SkuID><PurchaseType>rent</PurchaseType><Price>3.99</Price><AvailableAssets><FileProfile>STANDARD"
            "</FileProfile><FileProfile>HIGH_DEFINITION</FileProfile></AvailableAssets><ExpireDate>"
            "2030-01-01T00:00:00Z</ExpireDate><RentalPeriod>48</RentalPeriod></ProductListing></AvailableProducts>"
            "<IsTHXMediaDirectorEnabled>false</IsTHXMediaDirectorEnabled><IsTHXMediaDirectorEnabledForTrailer>false"
            "</IsTHXMediaDirectorEnabledForTrailer></TitleListing>";
    }
    inner += "</Titles>";
    return rktest::Soap11("<getTitlesByNavigationResponse xmlns=\"" + kNs + "\"><getTitlesByNavigationResult>" + inner +
        "</getTitlesByNavigationResult></getTitlesByNavigationResponse>");
}

// One loopback test service for all benchmarks, answering every call with a 20-title page.
rktest::TestService& Service()
{
    static AutoSSL ssl;
    static const std::string caFile = rktest::TrustTestCa();
    static rktest::TestService service;
    static bool prepared = [] {
        service.SetDefaultReply(rktest::Reply::Envelope(TitlesResponse(20)));
        return true;
    }();
    (void)prepared;
    return service;
}

template <class Context>
void CallTitles(benchmark::State& state, Context& context, const std::function<void()>& prepare)
{
    for (auto _ : state) {
        _RK1__getTitlesByNavigation request;
        _RK1__getTitlesByNavigationResponse response;
        request.soap_default(&context);
        request.GenreID = 12;
        request.CurrentPageNumber = 1;
        request.ItemsPerPage = 20;
        prepare();
        int rc = context.getTitlesByNavigation(&request, &response);
        if (rc != SOAP_OK || !response.getTitlesByNavigationResult)
            state.SkipWithError("call failed");
        benchmark::DoNotOptimize(response.getTitlesByNavigationResult);
        soap_destroy(&context);
        soap_end(&context);
    }
}

void BM_CatalogueCallThroughServiceLayer(benchmark::State& state)
{
    rktest::TestService& service = Service();
    RK_WS_SetupParams2 params;
    params.APIKey = "api-key";
    params.DestinationUniqueID = "00-11-22-33-44-55";
    params.UserName = "user";
    params.Password = "password";
    params.ServiceBaseURL = service.Url("/api/").c_str();
    RealTimeBrowse catalogue;
    if (Setup_SSL_Client_CACerts(&catalogue) != SOAP_OK)
        state.SkipWithError("TLS set-up failed");
    catalogue.SetParams(&params);
    CallTitles(state, catalogue, [&] { catalogue.Setup("getTitlesByNavigation"); });
}
BENCHMARK(BM_CatalogueCallThroughServiceLayer)->Unit(benchmark::kMillisecond);

void BM_CatalogueCallThroughBareProxy(benchmark::State& state)
{
    rktest::TestService& service = Service();
    std::string endpoint = service.Url("/api/RealTimeBrowse.asmx");
    RealTimeBrowseSoap12Proxy proxy(SOAP_C_UTFSTRING, SOAP_C_UTFSTRING);
    if (Setup_SSL_Client_CACerts(&proxy) != SOAP_OK)
        state.SkipWithError("TLS set-up failed");
    proxy.soap_endpoint = endpoint.c_str();
    CallTitles(state, proxy, [] {});
}
BENCHMARK(BM_CatalogueCallThroughBareProxy)->Unit(benchmark::kMillisecond);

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

// Keeps the time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double layer = reporter.times["BM_CatalogueCallThroughServiceLayer"];
    double bare = reporter.times["BM_CatalogueCallThroughBareProxy"];
    double parse = reporter.times["BM_Parse50TitleResponse"];
    if (layer > 0 && bare > 0)
        std::printf("service layer / bare proxy, one catalogue call: %.2f\n", layer / bare);
    if (layer > 0 && parse > 0) {
        // Both in the units of their runs: milliseconds for the call, microseconds for the parse.
        std::printf("parse of 50 titles / one call through the service layer: %.4f\n", parse / 1000.0 / layer);
    }
    benchmark::Shutdown();
    return 0;
}
