// Wishlist calls: its pages, adding and removing titles, and whether titles are on it. A handle
// that keeps user data also keeps a flag per title (on the wishlist or not), set by every answer
// that tells, and drops its cached wishlist pages whenever the wishlist changes.
#include <algorithm>

#include "calls/AccountCall.h"
#include "records/RKRecords.h"
#include "base/RKUtilities.h"
#include "base/RKGuard.h"

using namespace rkcall;
using RKConvert::Flag;

namespace {

// The wishlist scan of RK_WS_checkTitlesInWishlist: titles per page, and the most pages it asks for.
const int kScanItemsPerPage = 50;
const int kScanMaxPages = 10000;

RK1__TitleTypeFilter TitleTypeOf(int typeFilter)
{
    return static_cast<RK1__TitleTypeFilter>(typeFilter);
}

struct GetWishlistItems : Call<GetWishlistItems, Routed::getWishlistItems, RK_WS_WishlistResponse> {
    GetWishlistItems(RK_WS_SortOrder sortOrder, const RK_WS_PageInfo* page, int typeFilter, RK_WS_WishlistResponse* r)
        : Call(r), m_SortOrder(sortOrder), m_Page(page), m_TypeFilter(typeFilter)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getWishlistItems";
    static constexpr CacheTable kCache = CacheTable::User;
    static constexpr const char* kCacheName = kWishlistPages;

    bool Valid() const { return m_Page != nullptr; }
    RKString Key() const
    {
        return CacheKey("%d,%d,%d,%d", m_SortOrder, m_Page->CurrentPageNumber, m_Page->ItemsPerPage, m_TypeFilter);
    }
    void Fill(soap&, Request& q) const
    {
        q.sortOrder = RKUtilities::SortOrder2Int(m_SortOrder);
        q.CurrentPageNumber = m_Page->CurrentPageNumber;
        q.ItemsPerPage = m_Page->ItemsPerPage;
        q.TitleType = TitleTypeOf(m_TypeFilter);
    }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const RK1__GetWishlistItemsResponse& answer = *Answer(r);
        result().SortOrder = answer.SortOrder;
        RKConvert::MyVideosPage(answer, result());
    }
    // Every title of a stored page is on the wishlist; an empty (nil) entry names no title.
    void AfterCacheWrite(CacheInterface& cache, const Response& r) const
    {
        const RK1__ArrayOfTitleListingPurchased* titles = Answer(r)->Titles;
        if (titles == nullptr || titles->TitleListingPurchased == nullptr)
            return;
        RKWS_IntVector ids;
        for (int i = 0; i < titles->__sizeTitleListingPurchased; ++i)
            if (const RK1__TitleListingPurchased* title = titles->TitleListingPurchased[i])
                ids.push_back(title->TitleID);
        if (!ids.empty())
            cache.WriteWishlistFlags(ids, RKWS_BoolVector(ids.size(), true));
    }

    RK_WS_SortOrder m_SortOrder;
    const RK_WS_PageInfo* m_Page;
    int m_TypeFilter;
};

// Adding or removing titles: on success the cached pages go and Derived::SetFlags(cache) follows.
template <class Derived, class Operation>
struct WishlistAction : AnswerCall<Derived, Operation, RK_WS_StandardResponse> {
    using AnswerCall<Derived, Operation, RK_WS_StandardResponse>::AnswerCall;
    void Effects(RK_WS_HandleImpl& handle) const
    {
        if (this->Succeeded())
            WishlistChanged(
                handle, [this](CacheInterface& cache) { static_cast<const Derived&>(*this).SetFlags(cache); });
    }
};

struct AddItemToWishlist : WishlistAction<AddItemToWishlist, Routed::addItemToWishlist> {
    AddItemToWishlist(int titleID, RK_WS_StandardResponse* r) : WishlistAction(r), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_addItemToWishlist";
    void Fill(soap&, Request& q) const { q.TitleID = m_TitleID; }
    void SetFlags(CacheInterface& cache) const { cache.WriteWishlistFlag(m_TitleID, true); }

    int m_TitleID;
};

struct RemoveItemFromWishlist : WishlistAction<RemoveItemFromWishlist, Routed::removeItemFromWishList> {
    RemoveItemFromWishlist(int titleID, RK_WS_StandardResponse* r) : WishlistAction(r), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_removeItemFromWishlist";
    void Fill(soap&, Request& q) const { q.TitleID = m_TitleID; }
    void SetFlags(CacheInterface& cache) const { cache.WriteWishlistFlag(m_TitleID, false); }

    int m_TitleID;
};

struct RemoveAllItemsFromWishlist : WishlistAction<RemoveAllItemsFromWishlist, Routed::removeAllItemsFromWishList> {
    using WishlistAction::WishlistAction;
    static constexpr const char* kFunction = "RK_WS_removeAllItemsFromWishlist";
    void SetFlags(CacheInterface& cache) const { cache.RemoveAllWishlistFlags(); }
};

// Whether one title is on the wishlist, from the title's listing in the catalogue.
struct CheckTitleInWishlist : Call<CheckTitleInWishlist, Catalogue::getTitleListing, bool> {
    CheckTitleInWishlist(int titleID, bool* inWishlist) : Call(inWishlist), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_checkTitleInWishlist";
    static constexpr LogLine kLog = LogLine::Result;

    void Fill(soap&, Request& q) const { q.TitleID = m_TitleID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        m_Code = Answer(r)->ResponseCode;
        result() = Flag(Answer(r)->IsAvailInUserWishList);
    }
    void Effects(RK_WS_HandleImpl& handle) const
    {
        CacheInterface* cache = UserDataCache(handle);
        if (m_Code == 0 && cache != nullptr)
            cache->WriteWishlistFlag(m_TitleID, result());
    }
    int StatusCode() const { return m_Code; }
    int LogValue() const { return result() ? 1 : 0; }

    int m_TitleID;
    int m_Code = 0;
};

// Which of the asked titles the wishlist pages seen so far hold. A position is marked and counted
// once, when its title is first seen, so a title listed twice cannot complete the scan early.
class WishlistScan {
public:
    WishlistScan(uint32_t count, const int* titleIDs, bool* marks) : m_Count(count), m_IDs(titleIDs), m_Marks(marks) {}

    void See(int titleID)
    {
        for (uint32_t i = 0; i < m_Count; ++i) {
            if (!m_Marks[i] && m_IDs[i] == titleID) {
                m_Marks[i] = true;
                ++m_Found;
            }
        }
    }
    bool Complete() const { return m_Found == m_Count; }

private:
    uint32_t m_Count;
    const int* m_IDs;
    bool* m_Marks;
    uint32_t m_Found = 0;
};

// One page of the wishlist scan. The result value is the page's TotalPages.
struct WishlistScanPage : Call<WishlistScanPage, Routed::getWishlistItems, int> {
    WishlistScanPage(int page, int typeFilter, WishlistScan& scan, int* totalPages)
        : Call(totalPages), m_Page(page), m_TypeFilter(typeFilter), m_Scan(scan)
    {
    }
    static constexpr const char* kFunction = "RK_WS_checkTitlesInWishlist";
    static constexpr LogLine kLog = LogLine::None;

    void Fill(soap&, Request& q) const
    {
        q.sortOrder = 0;
        q.CurrentPageNumber = m_Page;
        q.ItemsPerPage = kScanItemsPerPage;
        q.TitleType = TitleTypeOf(m_TypeFilter);
    }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const RK1__GetWishlistItemsResponse& answer = *Answer(r);
        m_Answered = true;
        m_Code = answer.ResponseCode;
        result() = answer.TotalPages;
        if (m_Code != 0 || answer.Titles == nullptr || answer.Titles->TitleListingPurchased == nullptr)
            return;
        for (int i = 0; i < answer.Titles->__sizeTitleListingPurchased && !m_Scan.Complete(); ++i) {
            if (const RK1__TitleListingPurchased* title = answer.Titles->TitleListingPurchased[i])
                m_Scan.See(title->TitleID);
        }
    }
    int StatusCode() const { return m_Code; }

    int m_Page;
    int m_TypeFilter;
    WishlistScan& m_Scan;
    bool m_Answered = false;
    int m_Code = 0;
};

// How a wishlist scan ended.
enum class ScanEnd { Done, CutShort, Failed };

// Reads the wishlist page by page until every asked title is found or the last page is read.
// A page without a result or with a failure code cuts the scan short; a failed request fails it
// with its status (and error, the toolkit's error of that request).
ScanEnd ScanWishlist(RK_WS_Handle* handle, int typeFilter, WishlistScan& scan, RK_WS_Status& status, int& error)
{
    status = RK_WS_OK;
    error = SOAP_OK;
    int lastPage = kScanMaxPages;
    for (int page = 1; page <= lastPage && !scan.Complete(); ++page) {
        int totalPages = 0;
        WishlistScanPage call(page, typeFilter, scan, &totalPages);
        status = RunCall(handle, call);
        if (!call.m_Answered) {
            if (status == RK_WS_OK)
                return ScanEnd::CutShort;
            // The router's context keeps the error of its last request until the next one.
            error = static_cast<soap&>(handle->instance->Services().m_StreamDownloadAPI).error;
            return ScanEnd::Failed;
        }
        if (call.m_Code != 0)
            return ScanEnd::CutShort;
        lastPage = std::min(totalPages, kScanMaxPages);
    }
    return ScanEnd::Done;
}

}  // namespace

RK_WS_Status RK_WS_getWishlistItems(RK_WS_Handle* handle, RK_WS_SortOrder sortOrder, const RK_WS_PageInfo* page,
    int typeFilter, RK_WS_WishlistResponse* result)
{
    return Run<GetWishlistItems>(handle, sortOrder, page, typeFilter, result);
}

RK_WS_Status RK_WS_addItemToWishlist(RK_WS_Handle* handle, int titleID, RK_WS_StandardResponse* result)
{
    return Run<AddItemToWishlist>(handle, titleID, result);
}

RK_WS_Status RK_WS_removeItemFromWishlist(RK_WS_Handle* handle, int titleID, RK_WS_StandardResponse* result)
{
    return Run<RemoveItemFromWishlist>(handle, titleID, result);
}

RK_WS_Status RK_WS_removeAllItemsFromWishlist(RK_WS_Handle* handle, RK_WS_StandardResponse* result)
{
    return Run<RemoveAllItemsFromWishlist>(handle, result);
}

RK_WS_Status RK_WS_checkTitleInWishlist(RK_WS_Handle* handle, int titleID, bool* inWishlist)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (inWishlist == nullptr)
            return RK_WS_ERR_INVALID_PARAMETER;
        *inWishlist = false;
        if (handle == nullptr || handle->instance == nullptr)
            return RK_WS_ERR_INVALID_PARAMETER;
        // A stored flag answers at once.
        CacheInterface* cache = handle->instance->m_Cache;
        if (cache != nullptr && cache->ReadWishlistFlag(titleID, *inWishlist))
            return RK_WS_OK;
        return Run<CheckTitleInWishlist>(handle, titleID, inWishlist);
    });
}

RK_WS_Status RK_WS_checkTitlesInWishlist(
    RK_WS_Handle* handle, uint32_t count, const int* titleIDs, int typeFilter, RK_WS_BoolArray* result)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (result == nullptr)
            return RK_WS_ERR_INVALID_PARAMETER;
        TagRecord(*result);
        if (handle == nullptr || handle->instance == nullptr || titleIDs == nullptr || count == 0)
            return RK_WS_ERR_INVALID_PARAMETER;
        bool* marks = TagItems(*result, count);
        WishlistScan scan(count, titleIDs, marks);
        // The flags come from all pages of the scan: written only when no purge came since the first.
        const UserDataFetch fetch = BeginUserDataFetch(UserDataCache(*handle->instance));

        RK_WS_Status status = RK_WS_OK;
        int error = SOAP_OK;
        const ScanEnd end = ScanWishlist(handle, typeFilter, scan, status, error);
        // Only a complete scan tells for every asked title whether it is on the wishlist.
        CacheInterface* cache = UserDataCache(*handle->instance);
        if (end == ScanEnd::Done && cache != nullptr)
            cache->WriteWishlistFlags(
                RKWS_IntVector(titleIDs, titleIDs + count), RKWS_BoolVector(marks, marks + count));
        LogRet("RK_WS_checkTitlesInWishlist", error);
        return status;
    });
}
