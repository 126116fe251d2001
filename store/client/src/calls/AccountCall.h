// What the account, wishlist and purchase calls share: the user-data cache of a handle, and calls
// whose response holds its answer as one record with a standard part.
#ifndef RK_ACCOUNT_CALL_H
#define RK_ACCOUNT_CALL_H

#include "calls/ServiceCall.h"

namespace rkcall {

// Name of the cached wishlist pages in the user-data table.
constexpr const char* kWishlistPages = "getWishlistItems";

// After the wishlist changed (or a purchase took a title off it): its cached pages go, then
// update(cache) sets the wishlist flags. Nothing happens without a user-data cache.
template <class Update> void WishlistChanged(RK_WS_HandleImpl& handle, Update update)
{
    if (CacheInterface* cache = UserDataCache(handle)) {
        cache->PurgeUserData(kWishlistPages);
        update(*cache);
    }
}

}  // namespace rkcall

#endif
