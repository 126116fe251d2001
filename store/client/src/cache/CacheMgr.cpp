/*
 * Stores catalogue responses, box-art rows and per-account user data in one SQLite database,
 * either in memory or in a file, behind CacheInterface. Open must come first: it stores the
 * parameters, splits the byte budget between the three kinds and creates the tables. Each later
 * operation holds a Connection for its duration; a file is reopened and closed around every
 * operation, while the in-memory database stays open for the life of the object. Writes run inside
 * a Transaction started with BEGIN IMMEDIATE, and Statement binds parameters in call order.
 * Ownership of the user data lives in row 1 of UserdataAccount, which holds an account digest and
 * a generation number; purges raise the generation, and BeginFetch records it so that writes from
 * a fetch that a purge has overtaken are dropped.
 */
#include "cache/CacheMgr.h"

#include <atomic>

#include <fcntl.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/RKFile.h"
#include "base/RKUtilities.h"
#include "boxart/BoxArtFiles.h"

namespace {

// Default total busy wait; SetBusyTimeout falls back to it for values that are not positive.
const int kBusyTimeoutMs = 10000;

// IF NOT EXISTS lets these statements run again on a live database, as Prepare does after a "no
// such table" error. The Size columns hold value lengths for the budget sums, and TS orders
// box-art eviction.
const char* const kSchema[] = {
    "CREATE TABLE IF NOT EXISTS Service (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, "
    "Size INTEGER, PRIMARY KEY (Name, Key));",
    "CREATE TABLE IF NOT EXISTS BoxArt (Prefix TEXT NOT NULL, Dim INTEGER NOT NULL, Size INTEGER, "
    "LastModified TEXT, NeedUpdate INTEGER NOT NULL, TS DATETIME DEFAULT CURRENT_TIMESTAMP, Data BLOB, "
    "PRIMARY KEY (Prefix, Dim));",
    "CREATE TABLE IF NOT EXISTS Cache (ID INTEGER, LastLoadTime TEXT NOT NULL, PRIMARY KEY (ID));",
    "CREATE TABLE IF NOT EXISTS Userdata (Name TEXT NOT NULL, Key TEXT NOT NULL, Value TEXT NOT NULL, "
    "Size INTEGER, PRIMARY KEY (Name, Key));",
    "CREATE TABLE IF NOT EXISTS UserdataAccount (ID INTEGER, Account TEXT NOT NULL, Generation INTEGER NOT NULL, "
    "PRIMARY KEY (ID));",
};

// Name under which each wishlist flag is stored as a Userdata row, keyed by decimal title ID. The
// literal 'WishlistFlag' in WriteWishlistFlags and RemoveWishlistFlag has to stay equal to it.
const char kWishlistFlag[] = "WishlistFlag";

// Catalogue responses that carry the wishlist flags of their titles: they go with the user data.
const struct {
    // OfAccount matches this name to put the listing under the account's condition.
    const char* name;
    // Run when the user data is claimed and when all user data or the wishlist flags are purged.
    const char* purge;
} kListings[] = {
    {"getTitleListing", "DELETE FROM Service WHERE Name = 'getTitleListing';"},
    {"getTvEpisodeListing", "DELETE FROM Service WHERE Name = 'getTvEpisodeListing';"},
    {"getAllTvEpisodeListings", "DELETE FROM Service WHERE Name = 'getAllTvEpisodeListings';"},
};

// A row of the user data answers only the account that owns the user data.
#define RKWS_OF_THE_ACCOUNT " AND EXISTS (SELECT 1 FROM UserdataAccount WHERE ID = 1 AND Account = ?)"

// Generations start at 0 and only grow, so -1 never matches a stored one; while a fetch holds it,
// MayWriteUserData refuses every user-data write.
const long long kNoGeneration = -1;
const char kGenerationQuery[] = "SELECT Generation FROM UserdataAccount WHERE ID = 1";

// What the database keeps of an account: a digest of its token, never the token.
RKString AccountDigest(const RKString& authToken)
{
    // The label goes before the token and the SHA-256 of both is stored as hex. An empty token
    // still gives a digest; only a failure of the digest gives "", for which MayWriteUserData
    // refuses writes.
    static const char kLabel[] = "RK_WS user data of the account\n";
    std::vector<unsigned char> input(kLabel, kLabel + sizeof kLabel - 1);
    input.insert(input.end(), authToken.c_str(), authToken.c_str() + authToken.length());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_Digest(input.data(), input.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return RKString();  // no account: its user data is neither read nor written
    return RKUtilities::HexDigits(digest, length);
}

// The rows that make room for a new box-art entry: every size of the prefixes among the ten
// least recently written rows, except the entry that is being written (?1 prefix, ?2 size).
#define RKWS_BOXART_VICTIMS                                                                                            \
    "FROM BoxArt WHERE Prefix IN (SELECT Prefix FROM BoxArt WHERE NOT (Prefix = ?1 AND Dim = ?2) "                     \
    "ORDER BY TS ASC, rowid ASC LIMIT 10) AND NOT (Prefix = ?1 AND Dim = ?2)"

RKString DecimalText(int value)
{
    // The buffer has room for any int, including the 11 characters of the most negative value.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return RKString(text);
}

}  // namespace

// One prepared statement; binds its parameters in order and is finalized when it goes.
class CacheMgr::Statement {
public:
    Statement() = default;
    ~Statement() { sqlite3_finalize(m_Stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Text(const RKString& text)
    {
        // ++m_Next binds parameters by position in call order, starting at 1; SQLITE_TRANSIENT
        // makes SQLite copy the bytes, so temporaries such as a DecimalText result may go away.
        // Numbered parameters ?1 and ?2 take these positions too.
        Check(sqlite3_bind_text64(m_Stmt, ++m_Next, text.c_str(), text.length(), SQLITE_TRANSIENT, SQLITE_UTF8));
        return *this;
    }
    Statement& Blob(const RKString& data)
    {
        Check(sqlite3_bind_blob64(m_Stmt, ++m_Next, data.c_str(), data.length(), SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Int(sqlite3_int64 value)
    {
        Check(sqlite3_bind_int64(m_Stmt, ++m_Next, value));
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error; an error in binding is reported here.
    int Step() { return m_BindError != SQLITE_OK ? m_BindError : sqlite3_step(m_Stmt); }
    // True only when the statement runs to its end; a row returned or any error gives false.
    bool Done() { return Step() == SQLITE_DONE; }
    // Needed before each rebinding of a reused statement: it resets the step, clears the old
    // bindings and restarts the position counter at 1.
    void Reset()
    {
        sqlite3_reset(m_Stmt);
        sqlite3_clear_bindings(m_Stmt);
        m_Next = 0;
    }

    // Serves TEXT and BLOB columns alike; a NULL or zero-length column gives "".
    RKString Bytes(int column) const
    {
        const void* data = sqlite3_column_blob(m_Stmt, column);
        int n = sqlite3_column_bytes(m_Stmt, column);
        return data && n > 0 ? RKString(static_cast<const char*>(data), static_cast<unsigned>(n)) : RKString();
    }
    sqlite3_int64 Integer(int column) const { return sqlite3_column_int64(m_Stmt, column); }

    // Set by sqlite3_prepare_v2 through Prepare. Finalizing a null statement does nothing, so a
    // failed prepare needs no special handling.
    sqlite3_stmt* m_Stmt = nullptr;

private:
    // Only the first binding error is kept; Step then returns it without running the statement.
    void Check(int rc)
    {
        if (rc != SQLITE_OK && m_BindError == SQLITE_OK)
            m_BindError = rc;
    }
    int m_Next = 0;
    int m_BindError = SQLITE_OK;
};

// The database connection of one operation: opened (file cache) or reused (memory cache) on entry,
// released on exit.
class CacheMgr::Connection {
public:
    explicit Connection(CacheMgr& mgr) : m_Mgr(mgr), m_Result(mgr.ConnectDB()) {}
    // Runs even when the connect failed; ReleaseDB ignores a null handle.
    ~Connection() { m_Mgr.ReleaseDB(); }
    bool Ok() const { return m_Result == SQLITE_OK; }

private:
    CacheMgr& m_Mgr;
    int m_Result;
};

// The connection of one write operation with its write transaction, taken at once, so that a
// connection that holds a read lock never has to wait for a writer that waits for it (that would
// end in a busy error instead of a wait).
class CacheMgr::Transaction {
public:
    // Members are built in declaration order, so the connection exists before BEGIN IMMEDIATE
    // runs. The destructor body rolls back before m_Db releases the connection.
    explicit Transaction(CacheMgr& mgr) : m_Db(mgr), m_Mgr(mgr), m_Open(m_Db.Ok() && mgr.Run("BEGIN IMMEDIATE")) {}
    ~Transaction()
    {
        if (m_Open)
            m_Mgr.Run("ROLLBACK");
    }
    bool Ok() const { return m_Open; }
    bool Commit()
    {
        if (!m_Open)
            return false;
        // Cleared before COMMIT so that the destructor never issues a second ROLLBACK after this
        // one.
        m_Open = false;
        if (m_Mgr.Run("COMMIT"))
            return true;
        m_Mgr.Run("ROLLBACK");
        return false;
    }

private:
    Connection m_Db;
    CacheMgr& m_Mgr;
    bool m_Open;
};

CacheMgr::CacheMgr()
    : m_CacheType(RK_WS_CACHE_NONE), m_CacheData(0), m_CacheLimit(0), m_Enabled(false), m_DB(nullptr),
      m_ServiceLimit(0), m_BoxArtLimit(0), m_UserDataLimit(0), m_Account(AccountDigest("")), m_FetchDepth(0),
      m_FetchGeneration(kNoGeneration)
{
}

CacheMgr::~CacheMgr()
{
    Close();
}

int CacheMgr::Open(const RK_WS_CacheParam2& param)
{
    // Reopening drops the previous connection, and with it an in-memory database's contents.
    Close();
    m_CacheType = param.CacheType;
    m_CacheData = param.CacheData;
    m_CacheLimit = param.CacheLimit;
    m_DBPath = param.path;
    SplitLimit();
    if (m_CacheType == RK_WS_CACHE_NONE)
        return SQLITE_OK;

    int rc = ConnectDB();
    if (rc == SQLITE_OK)
        rc = CreateSchema();
    // For a file cache this closes the connection used to create the schema; an in-memory
    // connection stays open because its tables exist only there.
    ReleaseDB();
    if (rc != SQLITE_OK) {
        Close();
        return rc;
    }
    m_Enabled = true;
    return SQLITE_OK;
}

bool CacheMgr::Busy(int result)
{
    // Extended result codes carry the primary code in the low byte, so, for example,
    // SQLITE_BUSY_SNAPSHOT still counts as busy.
    const int primary = result & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

int CacheMgr::Close()
{
    m_Enabled = false;
    m_ServiceLimit = m_BoxArtLimit = m_UserDataLimit = 0;
    int rc = SQLITE_OK;
    if (m_DB)
        rc = sqlite3_close_v2(m_DB);
    m_DB = nullptr;
    return rc;
}

void CacheMgr::SplitLimit()
{
    // Example with limit 1000 and all three kinds: tenth is 100, giving shares 150, 700 and 150
    // with nothing left over. With limit 1001 the truncations give 150, 700 and 150, and the 1
    // byte left over goes to box art.
    m_ServiceLimit = m_BoxArtLimit = m_UserDataLimit = 0;
    if (m_CacheLimit == 0)
        return;
    const double tenth = m_CacheLimit / 10.0;
    if (m_CacheData & RK_WS_CACHE_DATA_METADATA)
        m_ServiceLimit = static_cast<unsigned>(tenth * 1.5);
    if (m_CacheData & RK_WS_CACHE_DATA_BOXART)
        m_BoxArtLimit = static_cast<unsigned>(tenth * 7.0);
    if (m_CacheData & RK_WS_CACHE_DATA_USERDATA)
        m_UserDataLimit = static_cast<unsigned>(tenth * 1.5);
    // Each share is truncated down, so their sum never exceeds m_CacheLimit and the unsigned
    // subtraction cannot wrap.
    const unsigned rest = m_CacheLimit - m_ServiceLimit - m_BoxArtLimit - m_UserDataLimit;
    if (m_CacheData & RK_WS_CACHE_DATA_BOXART)
        m_BoxArtLimit += rest;
    else if (m_CacheData & RK_WS_CACHE_DATA_USERDATA)
        m_UserDataLimit += rest;
    else if (m_CacheData & RK_WS_CACHE_DATA_METADATA)
        m_ServiceLimit += rest;
}

namespace {

// These two settings are shared by every CacheMgr object, and they are atomic because the busy
// handler may run on any thread.
std::atomic<void (*)()> g_busyObserver{nullptr};
std::atomic<int> g_busyTimeoutMs{kBusyTimeoutMs};

// A busy database is waited for up to kBusyTimeoutMs (tests may shorten it), in the library's own
// steps: the same waits as its busy time-out, with an observer for tests.
int BusyWait(void*, int count)
{
    static const int kDelays[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    // Each entry is the sum of the delays before it.
    static const int kTotals[] = {0, 1, 3, 8, 18, 33, 53, 78, 103, 128, 178, 228};
    const int steps = static_cast<int>(sizeof kDelays / sizeof kDelays[0]);
    const int timeout = g_busyTimeoutMs.load();
    int delay = count < steps ? kDelays[count] : kDelays[steps - 1];
    // Beyond the table every step waits 100 ms; for count 14, waited = 228 + 100 * 3 = 528.
    const int waited = count < steps ? kTotals[count] : kTotals[steps - 1] + delay * (count - (steps - 1));
    // The last sleep is shortened to reach the timeout exactly: with waited 9928 and a delay of
    // 100 it sleeps 72. Returning 0 makes SQLite give up with a busy error.
    if (waited + delay > timeout) {
        delay = timeout - waited;
        if (delay <= 0)
            return 0;
    }
    if (void (*observer)() = g_busyObserver.load())
        observer();
    sqlite3_sleep(delay);
    return 1;
}

}  // namespace

void CacheMgr::SetBusyObserver(void (*observer)())
{
    g_busyObserver.store(observer);
}

void CacheMgr::SetBusyTimeout(int milliseconds)
{
    g_busyTimeoutMs.store(milliseconds > 0 ? milliseconds : kBusyTimeoutMs);
}

int CacheMgr::ConnectDB()
{
    // A ":memory:" database belongs to one connection, so every operation must reuse m_DB.
    if (m_CacheType == RK_WS_CACHE_MEMORY) {
        if (m_DB)
            return SQLITE_OK;
        int rc = sqlite3_open_v2(":memory:", &m_DB, SQLITE_OPEN_READWRITE, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_busy_handler(m_DB, BusyWait, nullptr);
        if (rc != SQLITE_OK)
            Close();
        return rc;
    }
    if (m_CacheType != RK_WS_CACHE_FILE)
        return SQLITE_MISUSE;

    // The first open does not create the file, so that a missing file can be made with mode 0600
    // before SQLite creates it.
    int rc = sqlite3_open_v2(m_DBPath.c_str(), &m_DB, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_CANTOPEN) {
        // A missing database file is created readable by its owner only; the library gives its
        // journal the same mode.
        sqlite3_close_v2(m_DB);
        m_DB = nullptr;
        // With O_EXCL, a file created meanwhile by someone else makes this open fail, and the next
        // call opens the existing file.
        int fd = ::open(m_DBPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        rc = sqlite3_open_v2(m_DBPath.c_str(), &m_DB, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_busy_handler(m_DB, BusyWait, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(m_DB);
        m_DB = nullptr;
    }
    return rc;
}

void CacheMgr::ReleaseDB()
{
    // Closing the in-memory connection would discard the database, so only a file connection is
    // released.
    if (m_CacheType == RK_WS_CACHE_MEMORY || !m_DB)
        return;
    sqlite3_close_v2(m_DB);
    m_DB = nullptr;
}

int CacheMgr::CreateSchema()
{
    for (const char* sql : kSchema) {
        int rc = sqlite3_exec(m_DB, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    // The claim runs only when the cache keeps user data.
    return (m_CacheData & RK_WS_CACHE_DATA_USERDATA) ? ClaimUserData() : SQLITE_OK;
}

// User data that belongs to no account is dropped, and the user data becomes this account's. Runs
// in the write transaction of the operation that found the tables missing, or in one of its own.
int CacheMgr::ClaimUserData()
{
    // Autocommit mode means no transaction is open, so the claim begins its own. When a schema
    // rebuild inside a write's transaction calls it, it joins that transaction instead.
    const bool own = sqlite3_get_autocommit(m_DB) != 0;
    int rc = own ? sqlite3_exec(m_DB, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_int64 owners = 0;
    {
        Statement count;
        rc = sqlite3_prepare_v2(m_DB, "SELECT COUNT(*) FROM UserdataAccount WHERE ID = 1", -1, &count.m_Stmt, nullptr);
        if (rc == SQLITE_OK)
            rc = count.Step() == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(m_DB);
        if (rc == SQLITE_OK)
            owners = count.Integer(0);
    }
    // With no owner row, as in a new or recreated database, the stored user data and title
    // listings belong to nobody and are deleted. This account then takes the user data with
    // generation 0.
    if (rc == SQLITE_OK && owners == 0) {
        rc = sqlite3_exec(m_DB, "DELETE FROM Userdata", nullptr, nullptr, nullptr);
        for (const auto& listing : kListings)
            if (rc == SQLITE_OK)
                rc = sqlite3_exec(m_DB, listing.purge, nullptr, nullptr, nullptr);
        Statement claim;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(m_DB, "INSERT INTO UserdataAccount(ID, Account, Generation) VALUES (1, ?, 0)", -1,
                &claim.m_Stmt, nullptr);
        if (rc == SQLITE_OK && !claim.Text(m_Account).Done())
            rc = sqlite3_errcode(m_DB);
    }
    if (own) {
        const int end = sqlite3_exec(m_DB, rc == SQLITE_OK ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = end;
    }
    return rc;
}

int CacheMgr::Prepare(const char* sql, Statement& stmt)
{
    // Only the "no such table" error triggers one schema rebuild and a single retry of the
    // prepare.
    int rc = sqlite3_prepare_v2(m_DB, sql, -1, &stmt.m_Stmt, nullptr);
    // A database file deleted under a live handle comes back empty: give it its tables again.
    if (rc == SQLITE_ERROR && std::strncmp(sqlite3_errmsg(m_DB), "no such table", 13) == 0 &&
        CreateSchema() == SQLITE_OK)
        rc = sqlite3_prepare_v2(m_DB, sql, -1, &stmt.m_Stmt, nullptr);
    return rc;
}

bool CacheMgr::Run(const char* sql)
{
    Statement stmt;
    if (Prepare(sql, stmt) != SQLITE_OK)
        return false;
    int rc = stmt.Step();
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

int CacheMgr::ExecuteSQL(const char* sql, RKString& text)
{
    // No row gives "" with SQLITE_OK.
    text = "";
    Statement stmt;
    int rc = Prepare(sql, stmt);
    if (rc != SQLITE_OK)
        return rc;
    rc = stmt.Step();
    if (rc == SQLITE_ROW)
        text = stmt.Bytes(0);
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int CacheMgr::ExecuteSQL(const char* sql, unsigned long long& value)
{
    value = 0;
    Statement stmt;
    int rc = Prepare(sql, stmt);
    if (rc != SQLITE_OK)
        return rc;
    rc = stmt.Step();
    // SUM over an empty table is NULL, which reads as 0, so value stays 0.
    if (rc == SQLITE_ROW && stmt.Integer(0) > 0)
        value = static_cast<unsigned long long>(stmt.Integer(0));
    return rc == SQLITE_ROW || rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A row of the user data, or a title listing of a cache that keeps user data.
bool CacheMgr::OfAccount(unsigned kind, const RKString& name) const
{
    // User-data rows always fall under the account. A title listing does so only when this cache
    // also keeps user data.
    if (kind == RK_WS_CACHE_DATA_USERDATA)
        return true;
    if (!Usable(RK_WS_CACHE_DATA_USERDATA))
        return false;
    for (const auto& listing : kListings)
        if (name == listing.name)
            return true;
    return false;
}

// sql selects by name and key; a row of the account's is read with the account's condition after.
bool CacheMgr::ReadRow(unsigned kind, const char* sql, const RKString& name, const RKString& key, RKString& value)
{
    value = "";
    if (!Usable(kind) || name.empty())
        return false;
    const bool ofAccount = OfAccount(kind, name);
    // The condition is appended after "Key = ?", so the account binds third, after name and key.
    const std::string text = ofAccount ? std::string(sql) + RKWS_OF_THE_ACCOUNT : std::string(sql);
    Connection db(*this);
    Statement stmt;
    if (!db.Ok() || Prepare(text.c_str(), stmt) != SQLITE_OK)
        return false;
    stmt.Text(name).Text(key);
    if (ofAccount)
        stmt.Text(m_Account);
    if (stmt.Step() != SQLITE_ROW)
        return false;
    value = stmt.Bytes(0);
    return true;
}

// In a write transaction: the user data is this account's and, in a fetch, no purge came since
// the fetch began.
bool CacheMgr::MayWriteUserData()
{
    Statement stmt;
    // With no owner row, nothing can be written to the user data.
    if (Prepare("SELECT Account, Generation FROM UserdataAccount WHERE ID = 1", stmt) != SQLITE_OK ||
        stmt.Step() != SQLITE_ROW)
        return false;
    if (m_Account.empty() || stmt.Bytes(0) != m_Account)
        return false;
    // Outside a fetch only the owner is checked. Inside a fetch, the generation must still equal
    // the one recorded by BeginFetch.
    return m_FetchDepth == 0 || stmt.Integer(1) == m_FetchGeneration;
}

bool CacheMgr::WriteRow(
    unsigned kind, const char* sql, const RKString& name, const RKString& key, const RKString& value)
{
    if (!Usable(kind) || name.empty() || value.empty())
        return false;
    Transaction tx(*this);
    // The check runs under the write lock taken by BEGIN IMMEDIATE, so no purge can come between
    // it and the insert.
    if (!tx.Ok() || (OfAccount(kind, name) && !MayWriteUserData()))
        return false;
    LimitHandler(kind);
    bool done;
    {
        Statement stmt;
        // The value's length is stored as Size, and it feeds LimitHandler's sums.
        done = Prepare(sql, stmt) == SQLITE_OK && stmt.Text(name).Text(key).Text(value).Int(value.length()).Done();
    }
    // The transaction commits even when the insert failed, and the result is then false.
    return tx.Commit() && done;
}

void CacheMgr::LimitHandler(unsigned kind)
{
    // Any kind other than catalogue data uses the user-data share.
    const unsigned limit = kind == RK_WS_CACHE_DATA_METADATA ? m_ServiceLimit : m_UserDataLimit;
    if (limit == 0)
        return;
    unsigned long long sum = 0;
    const char* sumSql =
        kind == RK_WS_CACHE_DATA_METADATA ? "SELECT SUM(Size) FROM Service" : "SELECT SUM(Size) FROM Userdata";
    // Example: a share of 150 with a stored sum of 160 empties both Service and Userdata,
    // whichever kind is being written.
    if (ExecuteSQL(sumSql, sum) != SQLITE_OK || sum <= limit)
        return;
    Run("DELETE FROM Service");
    Run("DELETE FROM Userdata");
}

bool CacheMgr::ReadMetaData(const RKString& name, const RKString& key, RKString& value)
{
    return ReadRow(RK_WS_CACHE_DATA_METADATA, "SELECT Value FROM Service WHERE Name = ? AND Key = ?", name, key, value);
}

bool CacheMgr::WriteMetaData(const RKString& name, const RKString& key, const RKString& value)
{
    return WriteRow(RK_WS_CACHE_DATA_METADATA,
        "INSERT OR REPLACE INTO Service(Name, Key, Value, Size) VALUES (?, ?, ?, ?)", name, key, value);
}

bool CacheMgr::ReadUserData(const RKString& name, const RKString& key, RKString& value)
{
    return ReadRow(
        RK_WS_CACHE_DATA_USERDATA, "SELECT Value FROM Userdata WHERE Name = ? AND Key = ?", name, key, value);
}

bool CacheMgr::WriteUserData(const RKString& name, const RKString& key, const RKString& value)
{
    return WriteRow(RK_WS_CACHE_DATA_USERDATA,
        "INSERT OR REPLACE INTO Userdata(Name, Key, Value, Size) VALUES (?, ?, ?, ?)", name, key, value);
}

bool CacheMgr::UpdateLastCacheLoadTime(const RKString& time)
{
    if (!Usable(RK_WS_CACHE_DATA_METADATA) || time.empty())
        return false;
    Transaction tx(*this);
    if (!tx.Ok())
        return false;
    RKString stored;
    if (ExecuteSQL("SELECT LastLoadTime FROM Cache WHERE ID = 1", stored) != SQLITE_OK)
        return false;
    // The same load time changes nothing. A new one is stored, and every Service row is dropped in
    // the same transaction.
    if (stored == time)
        return true;
    bool stored_new;
    {
        Statement stmt;
        stored_new = Prepare("INSERT OR REPLACE INTO Cache(ID, LastLoadTime) VALUES(1, ?)", stmt) == SQLITE_OK &&
            stmt.Text(time).Done();
    }
    if (!stored_new)
        return false;
    const bool purged = Run("DELETE FROM Service");
    return tx.Commit() && purged;
}

bool CacheMgr::WriteBoxArt(const RKString& prefix, RK_WS_BoxArtSize dim, unsigned size, const RKString& lastModified,
    unsigned needUpdate, const RKString& data)
{
    if (!Usable(RK_WS_CACHE_DATA_BOXART) || prefix.empty())
        return false;
    Transaction tx(*this);
    if (!tx.Ok())
        return false;
    std::vector<RKString> evictedFiles;
    // Eviction runs before the insert and in the same transaction. INSERT OR REPLACE writes a new
    // row, so the TS default makes a rewritten entry the newest again.
    EvictBoxArt(prefix, static_cast<int>(dim), evictedFiles);
    bool done;
    {
        Statement stmt;
        done = Prepare("INSERT OR REPLACE INTO BoxArt(Prefix, Dim, Size, LastModified, NeedUpdate, Data) "
                       "VALUES (?, ?, ?, ?, ?, ?)",
                   stmt) == SQLITE_OK &&
            stmt.Text(prefix).Int(dim).Int(size).Text(lastModified).Int(needUpdate).Blob(data).Done();
    }
    if (!tx.Commit())
        return false;
    // Files are removed only after the commit, so a rollback never leaves a row whose image file
    // is gone.
    for (const RKString& file : evictedFiles)
        RKFile::Remove(file.c_str());
    return done;
}

// Size check of the box-art table before an insert: collects the image files of the rows it
// deletes; they are removed once the deletion is committed.
void CacheMgr::EvictBoxArt(const RKString& prefix, int dim, std::vector<RKString>& files)
{
    if (m_BoxArtLimit == 0)
        return;
    unsigned long long sum = 0;
    if (ExecuteSQL("SELECT SUM(Size) FROM BoxArt", sum) != SQLITE_OK || sum <= m_BoxArtLimit)
        return;

    std::vector<RKString> victims;
    {
        Statement stmt;
        if (Prepare("SELECT Prefix, Dim " RKWS_BOXART_VICTIMS, stmt) != SQLITE_OK)
            return;
        stmt.Text(prefix).Int(dim);
        // The victims are every size of the prefixes found among the ten oldest rows, ordered by
        // TS and then rowid. Only a file cache has image files to collect. One pass may leave the
        // table still over its share.
        while (stmt.Step() == SQLITE_ROW) {
            if (m_CacheType == RK_WS_CACHE_FILE)
                files.push_back(RKUtilities::GetBoxArtImageFileName(
                    m_DBPath.c_str(), stmt.Bytes(0).c_str(), static_cast<RK_WS_BoxArtSize>(stmt.Integer(1))));
        }
    }
    Statement del;
    if (Prepare("DELETE " RKWS_BOXART_VICTIMS, del) != SQLITE_OK || !del.Text(prefix).Int(dim).Done())
        files.clear();
}

bool CacheMgr::ReadBoxArt(const RKString& prefix, RK_WS_BoxArtSize dim, unsigned& size, RKString& lastModified,
    unsigned& needUpdate, RKString& data)
{
    // All outputs are reset first, so a miss or an error returns empty values.
    size = 0;
    needUpdate = 0;
    lastModified = "";
    data = "";
    if (!Usable(RK_WS_CACHE_DATA_BOXART) || prefix.empty())
        return false;
    Connection db(*this);
    Statement stmt;
    if (!db.Ok() ||
        Prepare("SELECT Size, LastModified, NeedUpdate, Data FROM BoxArt WHERE Prefix = ? AND Dim = ?", stmt) !=
            SQLITE_OK)
        return false;
    if (stmt.Text(prefix).Int(dim).Step() != SQLITE_ROW)
        return false;
    size = static_cast<unsigned>(stmt.Integer(0));
    lastModified = stmt.Bytes(1);
    needUpdate = static_cast<unsigned>(stmt.Integer(2));
    data = stmt.Bytes(3);
    return true;
}

bool CacheMgr::SetBoxArtNeedUpdate()
{
    if (!Usable(RK_WS_CACHE_DATA_BOXART))
        return false;
    Connection db(*this);
    // Marks every row, so each stored image is revalidated on its next read.
    return db.Ok() && Run("UPDATE BoxArt SET NeedUpdate = 1");
}

bool CacheMgr::PurgeUserData(const RKString& name)
{
    if (!Usable(RK_WS_CACHE_DATA_USERDATA))
        return false;
    Transaction tx(*this);
    if (!tx.Ok())
        return false;
    bool done;
    {
        Statement stmt;
        if (name.empty())
            done = Prepare("DELETE FROM Userdata", stmt) == SQLITE_OK && stmt.Done();
        else
            done = Prepare("DELETE FROM Userdata WHERE Name = ?", stmt) == SQLITE_OK && stmt.Text(name).Done();
    }
    // Purging everything, or purging the wishlist flags, also drops the title listings when
    // catalogue data is kept, because those listings carry the flags.
    if ((m_CacheData & RK_WS_CACHE_DATA_METADATA) && (name.empty() || name == kWishlistFlag))
        for (const auto& listing : kListings)
            Run(listing.purge);
    // A new generation of the user data begins: what a fetch begun before brings is not written.
    // A purge of all of it hands the user data to this account.
    bool renewed;
    {
        Statement stmt;
        // On a purge of everything, row 1 is rewritten for this account with the generation plus
        // one; with no row yet, COALESCE starts from 0, giving 1. A named purge only raises the
        // generation, and with no row the UPDATE changes nothing but still succeeds.
        if (name.empty())
            renewed = Prepare("INSERT OR REPLACE INTO UserdataAccount(ID, Account, Generation) VALUES (1, ?, "
                              "COALESCE((SELECT Generation FROM UserdataAccount WHERE ID = 1), 0) + 1)",
                          stmt) == SQLITE_OK &&
                stmt.Text(m_Account).Done();
        else
            renewed =
                Prepare("UPDATE UserdataAccount SET Generation = Generation + 1 WHERE ID = 1", stmt) == SQLITE_OK &&
                stmt.Done();
    }
    if (!renewed)
        return false;
    // This cache's own purge during its fetch counts as seen (the call's follow-up writes).
    if (m_FetchDepth > 0) {
        unsigned long long generation = 0;
        // The fetch takes on the new generation, so its own later writes are still accepted.
        m_FetchGeneration =
            ExecuteSQL(kGenerationQuery, generation) == SQLITE_OK ? static_cast<long long>(generation) : kNoGeneration;
    }
    return tx.Commit() && done;
}

bool CacheMgr::ReadWishlistFlag(int titleID, bool& inWishlist)
{
    inWishlist = false;
    RKString value;
    const bool found = ReadUserData(kWishlistFlag, DecimalText(titleID), value);
    // Only a value starting with '1' means true; with no row, found is false.
    if (found && !value.empty())
        inWishlist = value[0] == '1';
    return found;
}

bool CacheMgr::WriteWishlistFlag(int titleID, bool inWishlist)
{
    return WriteUserData(kWishlistFlag, DecimalText(titleID), inWishlist ? "1" : "0");
}

bool CacheMgr::WriteWishlistFlags(const RKWS_IntVector& titleIDs, const RKWS_BoolVector& flags)
{
    if (!Usable(RK_WS_CACHE_DATA_USERDATA) || titleIDs.empty() || titleIDs.size() != flags.size())
        return false;
    Transaction tx(*this);
    if (!tx.Ok() || !MayWriteUserData())
        return false;
    bool done = true;
    {
        Statement stmt;
        if (Prepare("INSERT OR REPLACE INTO Userdata(Name, Key, Value, Size) VALUES ('WishlistFlag', ?, ?, 1)", stmt) !=
            SQLITE_OK)
            return false;
        // The unsigned index runs from size-1 down to 0 without wrapping. For duplicate IDs the
        // earliest entry wins: IDs {7, 7} with flags {true, false} write "0" first and then "1".
        for (size_t i = titleIDs.size(); i-- > 0 && done;) {
            stmt.Reset();
            done = stmt.Text(DecimalText(titleIDs[i])).Text(flags[i] ? "1" : "0").Done();
        }
    }
    // The flags written before a failure stay.
    return tx.Commit() && done;
}

bool CacheMgr::RemoveWishlistFlag(int titleID)
{
    if (!Usable(RK_WS_CACHE_DATA_USERDATA))
        return false;
    Connection db(*this);
    Statement stmt;
    return db.Ok() && Prepare("DELETE FROM Userdata WHERE Name = 'WishlistFlag' AND Key = ?", stmt) == SQLITE_OK &&
        stmt.Text(DecimalText(titleID)).Done();
}

bool CacheMgr::RemoveAllWishlistFlags()
{
    return PurgeUserData(kWishlistFlag);
}

void CacheMgr::SetAccount(const RKString& authToken)
{
    // Takes effect on the next read or write; rows stored for another digest stop answering this
    // cache.
    m_Account = AccountDigest(authToken);
}

void CacheMgr::BeginFetch()
{
    // Only the outermost BeginFetch reads the generation. Without user data, or when the read
    // fails, the generation stays -1 and user-data writes are refused until EndFetch.
    if (m_FetchDepth++ > 0)
        return;
    m_FetchGeneration = kNoGeneration;
    if (!Usable(RK_WS_CACHE_DATA_USERDATA))
        return;
    Connection db(*this);
    unsigned long long generation = 0;
    if (db.Ok() && ExecuteSQL(kGenerationQuery, generation) == SQLITE_OK)
        m_FetchGeneration = static_cast<long long>(generation);
}

void CacheMgr::EndFetch()
{
    // An EndFetch with no open fetch is ignored, and the last one clears the recorded generation.
    if (m_FetchDepth > 0 && --m_FetchDepth == 0)
        m_FetchGeneration = kNoGeneration;
}
