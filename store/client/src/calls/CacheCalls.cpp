// Calls of the C API around the response cache.

#include "RK_WS.h"
#include "calls/ServiceCall.h"
#include "base/RKFile.h"
#include "handle/RKHandleImpl.h"
#include "base/RKUtilities.h"
#include "base/RKGuard.h"

namespace {

using namespace rkcall;

// Wraps the shouldUpdateCache operation: the caller's UTC time text goes into the request, and the
// caller's bool pointer receives the converted answer.
struct ShouldUpdateCache : Call<ShouldUpdateCache, Catalogue::shouldUpdateCache, bool> {
    static constexpr const char* kFunction = "RK_WS_shouldUpdateCache";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::Result;

    ShouldUpdateCache(bool* result, const char* utcTime) : Call(result), m_UTCTime(utcTime) {}
    // The call counts as valid only when Given accepts the UTC time text, so Fill never sees a
    // rejected pointer.
    bool Valid() const { return Given(m_UTCTime); }
    // soap_strdup copies the text into memory owned by the soap context, so the request does not
    // keep pointing at the caller's buffer.
    void Fill(soap& ctx, Request& request) const { request.UTCTime = soap_strdup(&ctx, m_UTCTime); }
    // Only an answer of exactly 1 gives true; 0, 2 or any other value gives false.
    void Convert(const Response& response) { result() = Answer(response) == 1; }
    int LogValue() const { return result() ? 1 : 0; }

private:
    // Borrowed from the caller, not owned; it must stay valid until Fill has copied it.
    const char* m_UTCTime;
};

struct GetLastCacheLoadTimeUTC : Call<GetLastCacheLoadTimeUTC, Catalogue::getLastCacheLoadTimeUTC, RK_WS_String> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_getLastCacheLoadTimeUTC";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::RetAndText;
    static constexpr const char* kLogLabel = "utctime";

    // SetText copies the answer text into the caller's RK_WS_String.
    void Convert(const Response& response) { RKUtilities::SetText(result(), Answer(response)); }
    // A record with no text logs as an empty string rather than a null pointer.
    const char* LogText() const { return result().text ? result().text : ""; }
};

}  // namespace

RK_WS_Status RK_WS_shouldUpdateCache(RK_WS_Handle* handle, const char* utcTime, bool* shouldUpdate)
{
    return Run<ShouldUpdateCache>(handle, shouldUpdate, utcTime);
}

RK_WS_Status RK_WS_getLastCacheLoadTimeUTC(RK_WS_Handle* handle, RK_WS_String* utcTime)
{
    return Run<GetLastCacheLoadTimeUTC>(handle, utcTime);
}

RK_WS_Status RK_WS_updateLocalCache(RK_WS_Handle* handle, uint32_t mask)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (!handle || !handle->instance)
            return RK_WS_ERR_INVALID_PARAMETER;
        RK_WS_HandleImpl& impl = *handle->instance;
        const RK_WS_CacheParam2& param = impl.m_Params.CacheParam;
        CacheInterface* cache = impl.m_Cache;
        // Only bits both requested and configured count: a mask of METADATA|BOXART with CacheData
        // holding only BOXART leaves just BOXART.
        const uint32_t bits = mask & param.CacheData;
        // No cache, cache type NONE or no overlapping bit all return OK and do nothing; none of
        // them is an error.
        if (!cache || param.CacheType == RK_WS_CACHE_NONE || bits == 0)
            return RK_WS_OK;
        if (bits & RK_WS_CACHE_DATA_METADATA) {
            // Zero-initialised so the record has defined content when the fetch fails before
            // filling it.
            RK_WS_String loadTime = {};
            // The cached load time is replaced only when the fetch returns OK; on failure it stays
            // as it was.
            if (RK_WS_getLastCacheLoadTimeUTC(handle, &loadTime) == RK_WS_OK)
                cache->UpdateLastCacheLoadTime(RKString(loadTime.text ? loadTime.text : ""));
            // Released whatever the fetch returned.
            RK_WS_release(&loadTime);
        }
        if (bits & RK_WS_CACHE_DATA_BOXART)
            cache->SetBoxArtNeedUpdate();
        if (bits & RK_WS_CACHE_DATA_USERDATA)
            cache->PurgeUserData("");
        return RK_WS_OK;
    });
}

RK_WS_Status RK_WS_clearLocalCache(const char* folder)
{
    return RKGuard([&]() -> RK_WS_Status {
        // Null or empty folders are rejected, which also keeps base.length() - 1 a valid index
        // below.
        if (!folder || !*folder)
            return RK_WS_ERR_INVALID_PARAMETER;
        RKString base(folder);
        // Appends a separator only when one is missing, e.g. "cache" becomes "cache/" while
        // "cache/" stays as it is.
        if (base[base.length() - 1] != RKFile::PATH_SEPERATOR)
            base += RKFile::PATH_SEPERATOR;
        // Patterns are removed in this order, and the first failure returns ERR_FILE at once, so
        // later patterns are not tried.
        static const char* const kPatterns[] = {"*.jpg", "*.rk", "rkws*"};
        for (const char* pattern : kPatterns)
            if (!RKFile::RemoveWithWildcard((base + pattern).c_str()))
                return RK_WS_ERR_FILE;
        return RK_WS_OK;
    });
}
