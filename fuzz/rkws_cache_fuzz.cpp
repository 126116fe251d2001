// The rows of the service client's response cache as the calls read them back: cached service
// and user responses (serialized messages), wishlist flags, box-art entries and the catalogue's
// last load time, whatever the cache file holds.
//
// One handle without a network (RKWSFuzz.h) with a file cache of every kind of data, in a
// temporary folder. Before the first input every answer of the SOAP target's seed corpus is played
// through the handle, so that each cacheable call has its rows. Each input then overwrites every
// row of the file (through its own connection to the database) and makes one call, which finds no
// network.
//
// Input: one byte that chooses the call (modulo the number of calls), a little-endian 32-bit box-art
// size and a need-update byte; the rest is the text of every row (service and user responses,
// wishlist flags, last load time) and the data of every box-art entry, whose Last-Modified text is
// the rest's first line.
//
// Properties: every call leaves its result record tagged, so that it can be released.
//
// Reached: rows that the seeds left in the cache and the input overwrote; calls answered from the
// cache alone (status 0 without a connection).
#include <dirent.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempFiles.h"
#include "FileText.h"
#include "FuzzSupport.h"
#include "RKWSFuzz.h"

namespace {

using fuzzsupport::Require;

fuzzsupport::Reach g_rows("cache rows overwritten by an input");
fuzzsupport::Reach g_cached("calls answered from the cache alone (status 0, no connection)");

struct CacheFixture {
    std::string folder;
    std::string database;
    rkwsfuzz::NoNetworkHandle* handle = nullptr;
};

// Plays every seed of the SOAP target through the handle.
void PlaySoapSeeds(rkwsfuzz::NoNetworkHandle& handle)
{
    DIR* dir = opendir(RKWS_SOAP_CORPUS);
    Require(dir != nullptr, "the SOAP seed corpus is there");
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string seed = testkit::ReadFile(std::string(RKWS_SOAP_CORPUS "/") + entry->d_name);
        if (seed.empty())
            continue;
        rkwsfuzz::Play(handle, seed);
        handle.Forget();
    }
    closedir(dir);
}

// The cache's database file: the folder's "*.rk" file.
std::string DatabaseIn(const std::string& folder)
{
    std::string found;
    DIR* dir = opendir(folder.c_str());
    while (const dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
        const std::string name = entry->d_name;
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".rk") == 0)
            found = folder + "/" + name;
    }
    if (dir != nullptr)
        closedir(dir);
    return found;
}

CacheFixture& Cache()
{
    static CacheFixture* fixture = [] {
        auto* made = new CacheFixture;
        static testkit::TempFolder* folder = new testkit::TempFolder("rkws_cache_fuzz");
        made->folder = folder->Path();
        std::atexit([] { testkit::RemoveAll(folder->Path()); });
        RK_WS_SetupParams params = rkwsfuzz::Setup();
        params.CacheType = RK_WS_CACHE_FILE;
        params.CacheData = RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_BOXART | RK_WS_CACHE_DATA_USERDATA;
        params.CachePath = made->folder.c_str();
        made->handle = new rkwsfuzz::NoNetworkHandle(params);
        PlaySoapSeeds(*made->handle);
        made->database = DatabaseIn(made->folder);
        Require(!made->database.empty(), "the cache file is there");
        return made;
    }();
    return *fixture;
}

// Runs one statement with the parameters it names: the text, its first line, the size, the flag.
// Returns the number of rows it changed.
int Overwrite(
    sqlite3* db, const char* sql, const std::string& text, const std::string& line, uint32_t size, int needUpdate)
{
    sqlite3_stmt* stmt = nullptr;
    Require(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK, std::string("statement: ") + sql);
    const int count = sqlite3_bind_parameter_count(stmt);
    if (count >= 1)
        sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    if (count >= 2)
        sqlite3_bind_text(stmt, 2, line.data(), static_cast<int>(line.size()), SQLITE_STATIC);
    if (count >= 3)
        sqlite3_bind_int64(stmt, 3, size);
    if (count >= 4)
        sqlite3_bind_int(stmt, 4, needUpdate);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    return sqlite3_changes(db);
}

void OverwriteRows(const std::string& text, uint32_t boxArtSize, int needUpdate)
{
    const std::string line = text.substr(0, text.find('\n'));
    sqlite3* db = nullptr;
    Require(sqlite3_open_v2(Cache().database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK,
        "the cache file opens");
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA synchronous = OFF; PRAGMA journal_mode = MEMORY;", nullptr, nullptr, nullptr);
    int changed = 0;
    for (const char* sql :
        {"UPDATE Service SET Value = ?1", "UPDATE Userdata SET Value = ?1", "UPDATE Cache SET LastLoadTime = ?1",
            "UPDATE BoxArt SET Data = ?1, LastModified = ?2, Size = ?3, NeedUpdate = ?4"})
        changed += Overwrite(db, sql, text, line, boxArtSize, needUpdate);
    sqlite3_close(db);
    if (changed > 0)
        g_rows.Hit();
}

}  // namespace

void fuzzsupport::Forget()
{
    Cache().handle->Forget();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const rkwsfuzz::Call& call = rkwsfuzz::kCalls[data[0] % rkwsfuzz::kCallCount];
    const uint32_t boxArtSize = data[1] | data[2] << 8 | data[3] << 16 | static_cast<uint32_t>(data[4]) << 24;
    OverwriteRows(std::string(fuzzsupport::Text(data + 6, size - 6)), boxArtSize, data[5]);
    if (call.run(Cache().handle->Get()) == RK_WS_OK && Cache().handle->Connections() == 0)
        g_cached.Hit();
    fuzzsupport::Forget();
    return 0;
}
