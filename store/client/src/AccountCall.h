// What the account, wishlist and purchase calls share: the user-data cache of a handle, and calls
// whose response holds its answer as one record with a standard part.
#ifndef RK_ACCOUNT_CALL_H
#define RK_ACCOUNT_CALL_H

#include "ServiceCall.h"

namespace rkcall {

// The handle's cache when it keeps user data and wishlist flags (CacheData bit 4), else null.
inline CacheInterface* UserDataCache(RK_WS_HandleImpl& handle)
{
    return handle.m_Cache != nullptr && (handle.m_Params.CacheParam.CacheData & RK_WS_CACHE_DATA_USERDATA)
               ? handle.m_Cache
               : nullptr;
}

// Name of the cached wishlist pages in the user-data table.
constexpr const char* kWishlistPages = "getWishlistItems";

// After the wishlist changed (or a purchase took a title off it): its cached pages go, then
// update(cache) sets the wishlist flags. Nothing happens without a user-data cache.
template <class Update>
void WishlistChanged(RK_WS_HandleImpl& handle, Update update)
{
    if (CacheInterface* cache = UserDataCache(handle)) {
        cache->PurgeUserData(kWishlistPages);
        update(*cache);
    }
}

// A call whose response holds its answer as one record, Derived::Answer(response): the answer's
// standard part (ResponseCode, ResponseMessage) goes into the result record, then
// Derived::ConvertRest(answer) adds the record's own members.
template <class Derived, class Operation, class Result>
struct AnswerCall : Call<Derived, Operation, Result> {
    using Base = Call<Derived, Operation, Result>;
    using Response = typename Base::Response;
    using Base::Base;

    bool HasResult(const Response& r) const { return Derived::Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const auto& answer = *Derived::Answer(r);
        RKConvert::StandardPart(answer, this->result());
        static_cast<Derived&>(*this).ConvertRest(answer);
    }
    template <class Answer>
    void ConvertRest(const Answer&)
    {
    }
    // The service accepted the request: the call's effects on the handle and the cache apply.
    bool Succeeded() const { return this->ResponseCode() == 0; }
};

}  // namespace rkcall

#endif
