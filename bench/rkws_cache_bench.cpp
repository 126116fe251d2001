// Response cache: reads (hit, miss) and writes through CacheMgr against the same SQL run directly
// with SQLite, on a file and in memory; and three threads, each with its own service handle (a
// handle and two copies of it) on one cache file. Prints the ratio of each pair and the operations
// that a busy database turned into misses (the program fails when there is one).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "HandleTestSupport.h"
#include "PlainHttpServer.h"
#include "cache/CacheMgr.h"
#include "handle/RKHandleImpl.h"

namespace {

std::string g_folder;

const std::string kValue(4096, 'v');

std::string DatabasePath(const char* name)
{
    return g_folder + "/" + name;
}

RK_WS_CacheParam2 Param(int type, const std::string& path)
{
    RK_WS_CacheParam2 p;
    p.CacheType = type;
    p.CacheData = 7;
    p.path = path.c_str();
    return p;
}

// ---- Through the cache ------------------------------------------------------------------------

enum class Op { ReadHit, ReadMiss, Write };

void Cache(benchmark::State& state, Op op, int type)
{
    CacheMgr cache;
    if (cache.Open(Param(type, DatabasePath("single.rk"))) != 0) {
        state.SkipWithError("open failed");
        return;
    }
    cache.WriteMetaData("getTitles", "hit", RKString(kValue.data(), static_cast<uint32_t>(kValue.size())));
    const RKString value(kValue.data(), static_cast<uint32_t>(kValue.size()));
    RKString out;
    int key = 0;
    for (auto _ : state) {
        bool ok = false;
        switch (op) {
        case Op::ReadHit:
            ok = cache.ReadMetaData("getTitles", "hit", out);
            break;
        case Op::ReadMiss:
            ok = !cache.ReadMetaData("getTitles", "miss", out);
            break;
        case Op::Write:
            ok = cache.WriteMetaData("getTitles", std::to_string(key++ % 100).c_str(), value);
            break;
        }
        if (!ok)
            state.SkipWithError("unexpected result");
    }
}

// ---- The same SQL directly --------------------------------------------------------------------

// One connection per operation for a file, as the cache does; one for all of them in memory.
class DirectSQL {
public:
    explicit DirectSQL(int type) : type_(type)
    {
        if (type_ == RK_WS_CACHE_MEMORY)
            Connect();
    }
    ~DirectSQL() { sqlite3_close(db_); }
    void Connect()
    {
        sqlite3_open_v2(type_ == RK_WS_CACHE_MEMORY ? ":memory:" : DatabasePath("single.rk").c_str(), &db_,
            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db_, 10000);
        sqlite3_exec(db_,
            "CREATE TABLE IF NOT EXISTS Service (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, "
            "Size INTEGER, PRIMARY KEY (Name, Key));",
            nullptr, nullptr, nullptr);
    }
    void Begin()
    {
        if (type_ == RK_WS_CACHE_FILE) {
            sqlite3_open_v2(
                DatabasePath("single.rk").c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            sqlite3_busy_timeout(db_, 10000);
        }
    }
    void End()
    {
        if (type_ == RK_WS_CACHE_FILE) {
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    bool Read(const char* key, std::string& out)
    {
        Begin();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "SELECT Value FROM Service WHERE Name = ? AND Key = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "getTitles", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key, -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        if (found)
            out.assign(
                static_cast<const char*>(sqlite3_column_blob(st, 0)), static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        sqlite3_finalize(st);
        End();
        return found;
    }
    bool Write(const char* key, const std::string& value)
    {
        Begin();
        sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            db_, "INSERT OR REPLACE INTO Service(Name, Key, Value, Size) VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, "getTitles", -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, key, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text64(st, 3, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_int64(st, 4, static_cast<sqlite3_int64>(value.size()));
        const bool done = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        const bool committed = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        End();
        return done && committed;
    }

private:
    int type_;
    sqlite3* db_ = nullptr;
};

void Direct(benchmark::State& state, Op op, int type)
{
    DirectSQL direct(type);
    direct.Write("hit", kValue);
    std::string out;
    int key = 0;
    for (auto _ : state) {
        bool ok = false;
        switch (op) {
        case Op::ReadHit:
            ok = direct.Read("hit", out);
            break;
        case Op::ReadMiss:
            ok = !direct.Read("miss", out);
            break;
        case Op::Write:
            ok = direct.Write(std::to_string(key++ % 100).c_str(), kValue);
            break;
        }
        if (!ok)
            state.SkipWithError("unexpected result");
    }
}

#define RKWS_PAIR(op, Op)                                                                                              \
    BENCHMARK_CAPTURE(Cache, op##_memory, Op, RK_WS_CACHE_MEMORY);                                                     \
    BENCHMARK_CAPTURE(Direct, op##_memory, Op, RK_WS_CACHE_MEMORY);                                                    \
    BENCHMARK_CAPTURE(Cache, op##_file, Op, RK_WS_CACHE_FILE);                                                         \
    BENCHMARK_CAPTURE(Direct, op##_file, Op, RK_WS_CACHE_FILE)
RKWS_PAIR(read_hit, Op::ReadHit);
RKWS_PAIR(read_miss, Op::ReadMiss);
RKWS_PAIR(write, Op::Write);

// ---- Three handles on one file ----------------------------------------------------------------

RK_WS_Handle g_handles[3] = {};

// A handle with a file cache in the folder and two copies of it. The service hosts are a loopback
// port that refuses connections, so that the set-up asks nothing of any network.
bool MakeHandles()
{
    rktest::PointServiceHostsAtRefusingPeers(PlainHttpServer::ClosedPort());
    RK_WS_SetupParams p = rktest::ValidSetup();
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
    const RKString value(kValue.data(), static_cast<uint32_t>(kValue.size()));
    RKString out;
    double misses = 0;
    int i = 0;
    for (auto _ : state) {
        const RKString key((prefix + std::to_string(i++ % 50)).c_str());
        if (!cache->WriteMetaData("getTitles", key, value))
            ++misses;
        if (!cache->ReadMetaData("getTitles", key, out))
            ++misses;
        bool flag = false;
        if (!cache->WriteWishlistFlag(i, true) || !cache->ReadWishlistFlag(i, flag) || !flag)
            ++misses;
    }
    state.counters["busy_misses"] = misses;  // summed over the threads
}
BENCHMARK(BM_ThreeHandlesOneFile)->Threads(3)->UseRealTime();

// Prints the results, then the ratio cache / direct of each pair and the busy misses.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            auto it = run.counters.find("busy_misses");
            if (it != run.counters.end())
                busyMisses_ += it->second.value;
        }
    }
    bool Summary()
    {
        std::printf("\nratio cache / direct SQLite (real time):\n");
        for (const auto& entry : times_) {
            const std::string& name = entry.first;
            if (name.rfind("Cache/", 0) != 0)
                continue;
            auto direct = times_.find("Direct/" + name.substr(6));
            if (direct != times_.end() && direct->second > 0)
                std::printf("  %-20s %.2f\n", name.substr(6).c_str(), entry.second / direct->second);
        }
        std::printf("busy misses with three handles on one file: %.0f\n", busyMisses_);
        return busyMisses_ == 0;
    }

private:
    std::map<std::string, double> times_;
    double busyMisses_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    char folder[] = "/tmp/rkws_cache_bench_XXXXXX";
    if (!mkdtemp(folder))
        return 1;
    g_folder = folder;
    const bool handles = MakeHandles();
    if (!handles)
        std::printf("the three handles could not be set up\n");
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool clean = reporter.Summary();
    for (RK_WS_Handle& handle : g_handles)
        RK_WS_release(&handle);
    std::system(("rm -rf '" + g_folder + "'").c_str());
    return clean && handles ? 0 : 1;
}
