// Response cache of a service handle: the interface the service calls use through the handle's
// cache pointer, and the record that describes the cache a handle asked for.
#ifndef RKWS_CACHE_INTERFACE_H
#define RKWS_CACHE_INTERFACE_H

#include <memory>
#include <vector>

#include "base/RKString.h"
#include "RK_WS.h"

// What a handle's cache keeps and where (filled by the handle's set-up).
struct RK_WS_CacheParam2 {
    int CacheType = 0;        // RK_WS_CACHE_NONE, RK_WS_CACHE_MEMORY or RK_WS_CACHE_FILE
    unsigned CacheData = 0;   // RK_WS_CacheParam::CacheData bits
    unsigned CacheLimit = 0;  // total budget in bytes; 0 = no limit
    RKString path;            // database file (file cache only)
};

typedef std::vector<int> RKWS_IntVector;
typedef std::vector<bool> RKWS_BoolVector;

class CacheInterface {
public:
    virtual ~CacheInterface() {}

    // 0, or the database library's error code.
    virtual int Open(const RK_WS_CacheParam2& param) = 0;
    virtual int Close() = 0;

    // Catalogue responses (CacheData bit 1).
    virtual bool ReadMetaData(const RKString& name, const RKString& key, RKString& value) = 0;
    virtual bool WriteMetaData(const RKString& name, const RKString& key, const RKString& value) = 0;
    virtual bool UpdateLastCacheLoadTime(const RKString& time) = 0;

    // Box art (CacheData bit 2).
    virtual bool WriteBoxArt(const RKString& prefix, RK_WS_BoxArtSize dim, unsigned size, const RKString& lastModified,
        unsigned needUpdate, const RKString& data) = 0;
    virtual bool ReadBoxArt(const RKString& prefix, RK_WS_BoxArtSize dim, unsigned& size, RKString& lastModified,
        unsigned& needUpdate, RKString& data) = 0;
    virtual bool SetBoxArtNeedUpdate() = 0;

    // Per-user responses and wishlist flags (CacheData bit 4). The user data of a cache belongs to
    // one account at a time, the one whose handle last purged all of it, and answers only handles
    // of that account (the catalogue's title listings, which carry the account's wishlist flags, go
    // with it); see SetAccount and BeginFetch.
    virtual bool ReadUserData(const RKString& name, const RKString& key, RKString& value) = 0;
    virtual bool WriteUserData(const RKString& name, const RKString& key, const RKString& value) = 0;
    virtual bool PurgeUserData(const RKString& name) = 0;
    virtual bool ReadWishlistFlag(int titleID, bool& inWishlist) = 0;
    virtual bool WriteWishlistFlag(int titleID, bool inWishlist) = 0;
    virtual bool WriteWishlistFlags(const RKWS_IntVector& titleIDs, const RKWS_BoolVector& flags) = 0;
    virtual bool RemoveWishlistFlag(int titleID) = 0;
    virtual bool RemoveAllWishlistFlags() = 0;

    // The account of the handle: the authorisation token it signs its requests with (the cache
    // keeps only a digest of it). Set before Open and whenever the handle's token changes.
    virtual void SetAccount(const RKString& authToken) = 0;
    // A request whose answer may be written into the user data goes out: until the matching
    // EndFetch, such a write is dropped when any purge of user data (by any handle or process on
    // the same file) came after BeginFetch; this cache's own purges meanwhile count as seen. Only
    // the outermost of nested calls counts.
    virtual void BeginFetch() = 0;
    virtual void EndFetch() = 0;
};

// A fetch of cache's from BeginFetch to the end of the scope (nothing for a null cache):
//   const UserDataFetch fetch = BeginUserDataFetch(cache);
struct EndUserDataFetch {
    void operator()(CacheInterface* cache) const { cache->EndFetch(); }
};
using UserDataFetch = std::unique_ptr<CacheInterface, EndUserDataFetch>;

inline UserDataFetch BeginUserDataFetch(CacheInterface* cache)
{
    if (cache != nullptr)
        cache->BeginFetch();
    return UserDataFetch(cache);
}

#endif  // RKWS_CACHE_INTERFACE_H
