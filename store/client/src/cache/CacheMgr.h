// SQLite implementation of the response cache.
//
// A file cache opens its database for every operation and closes it afterwards, so that several
// handles (a handle and its duplicates on other threads) can share one file; each connection waits
// up to 10 s for a busy database. A memory cache keeps its one private database open until Close().
// Every value is bound to its statement, never written into the SQL text.
//
// The user data of the database belongs to one account, kept in the table UserdataAccount (one
// row, ID 1) as a digest of the account's token, with the user data's generation. A purge of all
// user data hands it to the purging handle's account; every purge raises the generation. User
// data (and the title listings, which carry the account's wishlist flags) answers only a handle of
// that account and is written only by one: in a fetch (BeginFetch), only while the generation is
// still the one the fetch began with. A database whose user data belongs to no account yet (new,
// from before the table, or deleted under a live handle) is emptied of user data and taken by the
// account of the handle that creates the tables.
#ifndef RKWS_CACHE_MGR_H
#define RKWS_CACHE_MGR_H

#include "cache/CacheInterface.h"

struct sqlite3;
struct sqlite3_stmt;

class CacheMgr : public CacheInterface {
public:
    CacheMgr();
    ~CacheMgr() override;
    CacheMgr(const CacheMgr&) = delete;
    CacheMgr& operator=(const CacheMgr&) = delete;

    int Open(const RK_WS_CacheParam2& param) override;
    int Close() override;

    // Whether a result of Open says that another connection held the database past the busy wait.
    static bool Busy(int result);

    bool ReadMetaData(const RKString& name, const RKString& key, RKString& value) override;
    bool WriteMetaData(const RKString& name, const RKString& key, const RKString& value) override;
    bool UpdateLastCacheLoadTime(const RKString& time) override;

    bool WriteBoxArt(const RKString& prefix, RK_WS_BoxArtSize dim, unsigned size, const RKString& lastModified,
        unsigned needUpdate, const RKString& data) override;
    bool ReadBoxArt(const RKString& prefix, RK_WS_BoxArtSize dim, unsigned& size, RKString& lastModified,
        unsigned& needUpdate, RKString& data) override;
    bool SetBoxArtNeedUpdate() override;

    bool ReadUserData(const RKString& name, const RKString& key, RKString& value) override;
    bool WriteUserData(const RKString& name, const RKString& key, const RKString& value) override;
    bool PurgeUserData(const RKString& name) override;
    bool ReadWishlistFlag(int titleID, bool& inWishlist) override;
    bool WriteWishlistFlag(int titleID, bool inWishlist) override;
    bool WriteWishlistFlags(const RKWS_IntVector& titleIDs, const RKWS_BoolVector& flags) override;
    bool RemoveWishlistFlag(int titleID) override;
    bool RemoveAllWishlistFlags() override;

    void SetAccount(const RKString& authToken) override;
    void BeginFetch() override;
    void EndFetch() override;

    // For tests: the byte limits of the three tables after Open (0 = no limit), and whether the
    // cache is in use.
    unsigned ServiceLimit() const { return m_ServiceLimit; }
    unsigned BoxArtLimit() const { return m_BoxArtLimit; }
    unsigned UserDataLimit() const { return m_UserDataLimit; }
    bool Enabled() const { return m_Enabled; }

    // For tests: called on every wait for a busy database (any thread); null for none.
    static void SetBusyObserver(void (*observer)());
    // For tests: the longest wait for a busy database, in milliseconds; 0 restores the 10 s.
    static void SetBusyTimeout(int milliseconds);

private:
    class Connection;
    class Statement;
    class Transaction;

    bool Usable(unsigned kind) const { return m_Enabled && (m_CacheData & kind) != 0; }
    int ConnectDB();
    void ReleaseDB();
    int CreateSchema();
    int ClaimUserData();
    int Prepare(const char* sql, Statement& stmt);
    int ExecuteSQL(const char* sql, RKString& text);
    int ExecuteSQL(const char* sql, unsigned long long& value);
    bool Run(const char* sql);
    bool ReadRow(unsigned kind, const char* sql, const RKString& name, const RKString& key, RKString& value);
    bool WriteRow(unsigned kind, const char* sql, const RKString& name, const RKString& key, const RKString& value);
    bool OfAccount(unsigned kind, const RKString& name) const;
    bool MayWriteUserData();
    void SplitLimit();
    void LimitHandler(unsigned kind);
    void EvictBoxArt(const RKString& prefix, int dim, std::vector<RKString>& files);

    int m_CacheType;
    unsigned m_CacheData;
    unsigned m_CacheLimit;
    RKString m_DBPath;
    bool m_Enabled;
    sqlite3* m_DB;
    unsigned m_ServiceLimit;
    unsigned m_BoxArtLimit;
    unsigned m_UserDataLimit;
    RKString m_Account;           // digest of the handle's token
    unsigned m_FetchDepth;        // BeginFetch calls not yet ended
    long long m_FetchGeneration;  // the user data's generation when the fetch began; -1: unknown
};

#endif  // RKWS_CACHE_MGR_H
