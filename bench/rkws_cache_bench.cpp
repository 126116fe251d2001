// Response cache, memory and file: a cache hit through the C API (RK_WS_getTitles answered from the
// cache, with the parse, the conversion into the result record and its release) against its floor,
// the raw SQLite read of the same row with the cache's own policy (a file is opened per operation,
// a memory database stays open) plus the same parse into the generated response; the cache write a
// call makes (serialize the answer, store the row) against the same serialization and a raw SQLite
// insert. The cached row is a real answer: a 20-title page that the call fetched from a loopback
// service. Each comparison is one benchmark that runs both sides in turns, an operation of each per
// iteration, and times each side on its own (Paired). Box art of 4 MiB from a loopback web host:
// downloaded into its file in the cache folder (written, flushed to storage and renamed into place)
// against the same download into memory. Then three threads, each with its own handle (a handle and
// two copies) on one cache file: the operations a busy database turned away are counted, printed,
// and fail the program.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "TempFiles.h"
#include "BenchReport.h"
#include "boxart/BoxArtDownloader.h"
#include "BenchTitles.h"
#include "HandleTestSupport.h"
#include "ScriptedPeer.h"
#include "cache/CacheMgr.h"
#include "handle/RKHandleImpl.h"
#include "soap/Serializer.h"
#include "soapH.h"

namespace {

std::string g_folder;
const RK_WS_PageInfo kPage = {1, 20};
const int kGenre = 12;
const char kKey[] = "12,1,20,0";  // the cache key of that page

rktest::ScriptedPeer& Service()
{
    static const std::string caFile = rktest::TrustTestCa();
    static rktest::ScriptedPeer service;
    static const bool prepared = [] {
        service.SetDefaultReply(rktest::Reply::Envelope(rkbench::TitlesResponse(20)));
        return true;
    }();
    (void)prepared;
    return service;
}

// A handle whose cache of the given type holds the 20-title page, fetched once from the service.
struct CachedHandle {
    explicit CachedHandle(int type)
    {
        RK_WS_SetupParams p = rktest::ValidSetup();
        p.CacheType = type;
        p.CacheData = RK_WS_CACHE_DATA_METADATA;
        const std::string folder = g_folder + (type == RK_WS_CACHE_FILE ? "/file" : "/memory");
        p.CachePath = folder.c_str();
        RK_WS_TitlesResponse titles = {};
        ok = RK_WS_initialize(&handle, &p) == RK_WS_OK &&
            RK_WS_getTitles(&handle, kGenre, &kPage, 0, &titles) == RK_WS_OK && titles.Titles.count == 20 &&
            handle.instance->m_Cache->ReadMetaData("getTitles", kKey, row);
        RK_WS_release(&titles);
    }
    ~CachedHandle() { RK_WS_release(&handle); }

    RK_WS_Handle handle = {};
    RKString row;  // the cached answer as stored
    bool ok = false;
};

// The floor: the row read with the cache's own connection policy, parsed into the response.
class RawCache {
public:
    RawCache(int type, const std::string& path, const RKString& row) : type_(type), path_(path)
    {
        if (type_ == RK_WS_CACHE_MEMORY) {
            Open(":memory:");
            sqlite3_exec(db_,
                "CREATE TABLE Service (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, Size INTEGER, "
                "PRIMARY KEY (Name, Key));",
                nullptr, nullptr, nullptr);
            Write("getTitles", kKey, row);
        }
    }
    ~RawCache() { sqlite3_close(db_); }

    bool Read(RKString& value)
    {
        Begin();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT Value FROM Service WHERE Name = ? AND Key = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "getTitles", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, kKey, -1, SQLITE_STATIC);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        if (found)
            value.assign(static_cast<const char*>(sqlite3_column_blob(st, 0)),
                static_cast<uint32_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        End();
        return found;
    }
    bool Write(const char* name, const char* key, const RKString& value)
    {
        Begin();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db_, "INSERT OR REPLACE INTO Service(Name, Key, Value, Size) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, key, -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, value.c_str(), static_cast<int>(value.length()), SQLITE_STATIC);
        sqlite3_bind_int64(st, 4, value.length());
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        End();
        return done;
    }

private:
    void Open(const char* path)
    {
        sqlite3_open_v2(path, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db_, 10000);
    }
    void Begin()
    {
        if (type_ == RK_WS_CACHE_FILE)
            Open(path_.c_str());
    }
    void End()
    {
        if (type_ == RK_WS_CACHE_FILE) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

    int type_;
    std::string path_;
    sqlite3* db_ = nullptr;
};

bool Parse(Serializer& serializer, const RKString& row, _RK1__getTitlesByNavigationResponse& response)
{
    serializer.SetXML(row);
    response.soap_default(&serializer);
    const bool ok = serializer.BeginGet() == SOAP_OK && response.soap_get(&serializer, "RKWSLib", nullptr) &&
        serializer.EndGet() == SOAP_OK && response.getTitlesByNavigationResult;
    return ok;
}

void EndParse(Serializer& serializer)
{
    soap_destroy(&serializer);
    soap_end(&serializer);
}

// One hit of each side, as functions of their own (instruction counters can be pointed at them:
// valgrind --tool=callgrind --toggle-collect=HitThroughCall ...).
__attribute__((noinline)) bool HitThroughCall(RK_WS_Handle& handle)
{
    RK_WS_TitlesResponse titles = {};
    const bool hit = RK_WS_getTitles(&handle, kGenre, &kPage, 0, &titles) == RK_WS_OK && titles.Titles.count == 20;
    RK_WS_release(&titles);
    return hit;
}

__attribute__((noinline)) bool HitRaw(RawCache& raw, Serializer& serializer, RKString& row)
{
    _RK1__getTitlesByNavigationResponse response;
    const bool hit = raw.Read(row) && Parse(serializer, row, response);
    benchmark::DoNotOptimize(response.getTitlesByNavigationResult);
    EndParse(serializer);
    return hit;
}

// What both sides of a cache type use, made once, so that every repetition of either side meets the
// same handle, database and serializer.
struct Sides {
    explicit Sides(int type)
        : cached(type), raw(type, cached.ok ? cached.handle.instance->m_Params.CacheParam.path.c_str() : "", cached.row)
    {
    }
    CachedHandle cached;
    RawCache raw;
    Serializer serializer{true, false};
    RKString row;
};

Sides& SidesOf(int type)
{
    static Sides memory(RK_WS_CACHE_MEMORY);
    static Sides file(RK_WS_CACHE_FILE);
    return type == RK_WS_CACHE_MEMORY ? memory : file;
}

// A cache hit: through the call against the raw read and parse.
void BM_Hit(benchmark::State& state)
{
    Sides& sides = SidesOf(static_cast<int>(state.range(0)));
    if (!sides.cached.ok)
        state.SkipWithError("set-up failed");
    const size_t requests = Service().Requests().size();
    rkbench::Paired(
        state, [&] { return HitThroughCall(sides.cached.handle); },
        [&] { return HitRaw(sides.raw, sides.serializer, sides.row); });
    if (Service().Requests().size() != requests)
        state.SkipWithError("a hit went to the service");
}

// The answer serialized (compressed) into text, as a cached row holds it.
bool Serialize(Serializer& writer, const _RK1__getTitlesByNavigationResponse& answer, RKString& text)
{
    writer.SetXML("");
    answer.soap_serialize(&writer);
    const bool done = writer.BeginPut() == SOAP_OK && answer.soap_put(&writer, "RKWSLib", nullptr) == SOAP_OK &&
        writer.EndPut() == SOAP_OK;
    text = writer.GetXML();
    EndParse(writer);
    return done;
}

// The cache write of a call (the answer serialized and stored as the row through the cache) against
// the same serialization and a raw insert; each side cycles through 100 keys.
void BM_Write(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    CachedHandle cached(type);
    Serializer reader(true, false);
    _RK1__getTitlesByNavigationResponse answer;
    if (!cached.ok || !Parse(reader, cached.row, answer))
        state.SkipWithError("set-up failed");
    RawCache raw(type, cached.ok ? cached.handle.instance->m_Params.CacheParam.path.c_str() : "", cached.row);
    Serializer writer(true, false);
    RKString text;
    int layerKey = 0;
    int floorKey = 0;
    rkbench::Paired(
        state,
        [&] {
            return Serialize(writer, answer, text) &&
                cached.handle.instance->m_Cache->WriteMetaData(
                    "getTitles", std::to_string(layerKey++ % 100).c_str(), text);
        },
        [&] {
            return Serialize(writer, answer, text) &&
                raw.Write("getTitles", std::to_string(floorKey++ % 100).c_str(), text);
        });
    EndParse(reader);
}

BENCHMARK(BM_Hit)->Arg(RK_WS_CACHE_MEMORY)->Arg(RK_WS_CACHE_FILE)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Write)->Arg(RK_WS_CACHE_MEMORY)->Arg(RK_WS_CACHE_FILE)->Unit(benchmark::kMicrosecond);

// ---- Box art into the file cache ----------------------------------------------------------------

const unsigned kBoxArtBytes = BoxArtDownloader::kMaxImageBytes;  // 4 MiB, the largest image taken

// The web host: plain HTTP on loopback, every image 4 MiB.
rktest::ScriptedPeer& WebHost()
{
    static rktest::ScriptedPeer host([] {
        rktest::Options options;
        options.transport = rktest::Transport::Plain;
        return options;
    }());
    static const bool prepared = [] {
        std::string image(kBoxArtBytes, '\0');
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = static_cast<char>(i * 131);
        host.SetDefaultReply(rktest::Reply::Raw({"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(image.size()) +
            "\r\nLast-Modified: Tue, 01 Mar 2011 10:00:00 GMT\r\n\r\n" + image}));
        return true;
    }();
    (void)prepared;
    return host;
}

// One image downloaded into its file in the cache folder (temporary file, flush, rename over the
// last one) against the same download into memory, on the connection context of a handle.
void BM_BoxArtIntoFile(benchmark::State& state)
{
    const std::string target = g_folder + "/RK4MB175.jpg";
    RK_WS_SetupParams p = rktest::ValidSetup();
    RK_WS_Handle handle = {};
    if (RK_WS_initialize(&handle, &p) != RK_WS_OK)
        state.SkipWithError("set-up failed");
    RKString bytes;
    rkbench::Paired(
        state,
        [&] {
            BoxArtDownloader downloader(&handle.instance->CatalogueContext());
            return downloader.DownloadToFile("RK4MB", 1, "", target.c_str()) == RK_WS_OK;
        },
        [&] {
            BoxArtDownloader downloader(&handle.instance->CatalogueContext());
            return downloader.DownloadToBuffer("RK4MB", 1, "", bytes) == RK_WS_OK && bytes.length() == kBoxArtBytes;
        });
    RK_WS_release(&handle);
}
BENCHMARK(BM_BoxArtIntoFile)->Unit(benchmark::kMillisecond);

// ---- Three handles on one file ----------------------------------------------------------------

RK_WS_Handle g_handles[3] = {};
std::atomic<long> g_turnedAway{0};

// A handle with a file cache and two copies of it, in an environment whose host refuses connections,
// so that the set-up asks nothing of any network.
bool MakeHandles()
{
    RK_WS_SetupParams p = rktest::ValidSetup();
    p.EnvNum = RK_WS_ENV_STG;
    p.CacheType = RK_WS_CACHE_FILE;
    p.CacheData = 7;
    const std::string folder = g_folder + "/handles";
    p.CachePath = folder.c_str();
    return RK_WS_initialize(&g_handles[0], &p) == RK_WS_OK &&
        RK_WS_duplicate(&g_handles[1], &g_handles[0]) == RK_WS_OK &&
        RK_WS_duplicate(&g_handles[2], &g_handles[0]) == RK_WS_OK;
}

// Each thread writes its own rows and reads them back through the cache of its own handle; a write
// that fails or a read that misses a row just written was turned away by a busy database.
void BM_ThreeHandlesOneFile(benchmark::State& state)
{
    RK_WS_HandleImpl* handle = g_handles[state.thread_index()].instance;
    CacheInterface* cache = handle ? handle->m_Cache : nullptr;
    if (!cache) {
        state.SkipWithError("no handle");
        return;
    }
    const std::string prefix = "thread" + std::to_string(state.thread_index()) + "-";
    const RKString value(std::string(4096, 'v').c_str());
    RKString out;
    int i = 0;
    for (auto _ : state) {
        const RKString key((prefix + std::to_string(i++ % 50)).c_str());
        bool flag = false;
        const int turnedAway = !cache->WriteMetaData("getTitles", key, value) +
            !cache->ReadMetaData("getTitles", key, out) + !cache->WriteWishlistFlag(i, true) +
            !cache->ReadWishlistFlag(i, flag) + !flag;
        g_turnedAway += turnedAway;
    }
}
BENCHMARK(BM_ThreeHandlesOneFile)->Threads(3)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    const testkit::TempFolder folder("rkws_cache_bench");
    g_folder = folder.Path();
    // Every host refuses connections, but the staging API host (environment 0) is the loopback service
    // and the production host, the web host of box art, the loopback web host.
    rktest::PointServiceHostsAtRefusingPeers(rktest::RefusingPort());
    setenv("RKWS_HOST_STAGING_API", Service().HostPort().c_str(), 1);
    setenv("RKWS_HOST_PRODUCTION", WebHost().HostPort().c_str(), 1);  // the web host of box art
    const bool handles = MakeHandles();
    if (!handles)
        std::printf("the three handles could not be set up\n");
    // --calls=N: N hits of each side with a memory cache, then with a file cache, and nothing else,
    // for an instruction counter pointed at HitThroughCall and HitRaw:
    //   valgrind --tool=callgrind --toggle-collect='*HitRaw*' rkws_cache_bench --calls=50
    // --calls=-N: the same with the memory cache only.
    if (const int calls = rkbench::CallsFlag(argc, argv)) {
        bool hits = true;
        for (int type : {RK_WS_CACHE_MEMORY, RK_WS_CACHE_FILE}) {
            if (calls < 0 && type == RK_WS_CACHE_FILE)
                break;
            Sides& sides = SidesOf(type);
            for (int i = 0; i < std::abs(calls); ++i)
                hits = hits && sides.cached.ok && HitThroughCall(sides.cached.handle) &&
                    HitRaw(sides.raw, sides.serializer, sides.row);
        }
        return hits ? 0 : 1;
    }
    rkbench::MedianReporter reporter;
    rkbench::RunWithDefaults(argc, argv, reporter);

    std::printf("\nmedians:\n");
    const std::string memory = "/" + std::to_string(RK_WS_CACHE_MEMORY);
    const std::string file = "/" + std::to_string(RK_WS_CACHE_FILE);
    reporter.CounterRatio("cache hit, RK_WS_getTitles / raw read + parse, memory cache", "BM_Hit" + memory, 1.25);
    reporter.CounterRatio("cache hit, RK_WS_getTitles / raw read + parse, file cache", "BM_Hit" + file, 1.25);
    reporter.CounterRatio("cache write of a call / serialize + raw insert, memory", "BM_Write" + memory, 1.25);
    reporter.CounterRatio("cache write of a call / serialize + raw insert, file", "BM_Write" + file, 1.25);
    const double intoFile = reporter.Median("BM_BoxArtIntoFile:layer_us") / 1000;
    const double intoMemory = reporter.Median("BM_BoxArtIntoFile:floor_us") / 1000;
    if (intoFile > 0 && intoMemory > 0)
        std::printf("%-60s %.2f ms / %.2f ms = %.2f\n", "box art of 4 MiB, into its file / into memory", intoFile,
            intoMemory, intoFile / intoMemory);
    const long turnedAway = g_turnedAway.load();
    std::printf("%-60s %ld\n", "operations turned away by a busy database, three handles", turnedAway);
    for (RK_WS_Handle& handle : g_handles)
        RK_WS_release(&handle);
    benchmark::Shutdown();
    return turnedAway == 0 && handles ? 0 : 1;
}
