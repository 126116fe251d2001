// A second connection to a cache's database file, as another process or handle holds it, and the
// longest wait for a busy database shortened for a test.
#ifndef RKWS_TESTS_RAW_DATABASE_H
#define RKWS_TESTS_RAW_DATABASE_H

#include <sqlite3.h>

#include <string>

#include "cache/CacheMgr.h"

namespace rktest {

class RawDB {
public:
    explicit RawDB(const std::string& path) { sqlite3_open(path.c_str(), &db_); }
    ~RawDB() { sqlite3_close(db_); }
    RawDB(const RawDB&) = delete;
    RawDB& operator=(const RawDB&) = delete;

    bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    // The first column of the first row; -1 when there is none.
    long long Number(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        long long value = -1;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return value;
    }
    std::string Text(const std::string& sql)
    {
        sqlite3_stmt* st = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW &&
            sqlite3_column_text(st, 0))
            value = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return value;
    }

private:
    sqlite3* db_ = nullptr;
};

// While it lives, a cache waits at most this long for a busy database.
class ShortBusyWait {
public:
    explicit ShortBusyWait(int milliseconds) { CacheMgr::SetBusyTimeout(milliseconds); }
    ~ShortBusyWait() { CacheMgr::SetBusyTimeout(0); }
    ShortBusyWait(const ShortBusyWait&) = delete;
    ShortBusyWait& operator=(const ShortBusyWait&) = delete;
};

}  // namespace rktest

#endif
