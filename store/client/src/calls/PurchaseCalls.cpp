// Purchase calls: buying with the saved billing data, the purchased videos and the check for a
// purchased title. The last two choose their service by the handle's current access type (1: the
// download service, otherwise the streaming service), not through the router.
#include "calls/AccountCall.h"
#include "soap/RKStatus.h"
#include "base/RKGuard.h"

using namespace rkcall;
using RKConvert::Flag;
using RKConvert::Text;

namespace {

// Null-safe on both levels: a missing handle or instance picks the streaming call, and its Run
// then returns RK_WS_ERR_INVALID_PARAMETER before anything is sent.
bool ToDownloadService(RK_WS_Handle* handle)
{
    return handle != nullptr && handle->instance != nullptr && IsDownloadAccess(handle->instance->m_Params.AccessType);
}

struct DoPurchaseSavedBilling
    : AnswerCall<DoPurchaseSavedBilling, Routed::doPurchaseSavedbilling, RK_WS_PurchaseResponse> {
    // Only the address pointer is stored, and Fill copies it onto the service's context, so the
    // caller's text must stay alive until Run returns.
    DoPurchaseSavedBilling(int skuID, const char* ipAddress, bool usePrepaidFund, RK_WS_PurchaseResponse* r)
        : AnswerCall(r), m_SkuID(skuID), m_IPAddress(ipAddress), m_UsePrepaidFund(usePrepaidFund)
    {
    }
    static constexpr const char* kFunction = "RK_WS_doPurchaseSavedBilling";
    static constexpr const RKResponseCodeTable* kStatusTable = &RKStatusTables::DoPurchaseSavedBilling;

    // A null address makes RunCall return the invalid-parameter status without sending anything;
    // the SKU and the prepaid flag may take any value.
    bool Valid() const { return m_IPAddress != nullptr; }
    void Fill(soap& ctx, Request& q) const
    {
        q.SkuID = m_SkuID;
        // Both texts are duplicated onto the request's context, which the call frees when it ends.
        q.IPAddress = soap_strdup(&ctx, m_IPAddress);
        // The request carries the prepaid choice as the text "yes" or "no", not as a boolean.
        q.UsePrePaidFunds = soap_strdup(&ctx, m_UsePrepaidFund ? "yes" : "no");
    }
    void ConvertRest(const RK1__PurchaseResponse& answer)
    {
        result().PassID = answer.PassID;
        result().TransactionID = answer.TransactionId;
        Text(result().TransactionAuthNum, answer.TransactionAuthNum);
    }
    // A purchased title leaves the wishlist: its cached pages and flags are no longer true.
    void Effects(RK_WS_HandleImpl& handle) const
    {
        // Only an accepted purchase (ResponseCode 0) clears the wishlist flags; a refused purchase
        // leaves the wishlist cache as it was.
        if (Succeeded())
            WishlistChanged(handle, [](CacheInterface& cache) { cache.RemoveAllWishlistFlags(); });
    }

    int m_SkuID;
    const char* m_IPAddress;
    bool m_UsePrepaidFund;
};

// A page of purchased videos from either account service; Derived::Answer gives the page.
template <class Derived, class Operation> struct MyVideosCall : Call<Derived, Operation, RK_WS_MyVideosResponse> {
    using Base = Call<Derived, Operation, RK_WS_MyVideosResponse>;
    using Request = typename Base::Request;
    using Response = typename Base::Response;
    MyVideosCall(
        const RK_WS_PageInfo* page, int purchaseType, int typeFilter, int watchStatus, RK_WS_MyVideosResponse* r)
        : Base(r), m_Page(page), m_PurchaseType(purchaseType), m_TypeFilter(typeFilter), m_WatchStatus(watchStatus)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getMyVideos";

    // RunCall checks this before it calls Key and Fill, and both of those dereference m_Page.
    bool Valid() const { return m_Page != nullptr; }
    RKString Key() const
    {
        // Five numbers make the row key: page 2 of 20 items with purchase type 0, type filter 1
        // and watch status 0 gives "2,20,0,1,0", so any change of a filter reads another row.
        return CacheKey("%d,%d,%d,%d,%d", m_Page->CurrentPageNumber, m_Page->ItemsPerPage, m_PurchaseType, m_TypeFilter,
            m_WatchStatus);
    }
    void Fill(soap&, Request& q) const
    {
        q.CurrentPageNumber = m_Page->CurrentPageNumber;
        q.ItemsPerPage = m_Page->ItemsPerPage;
        // The int arguments go into the service's enum fields by cast alone, so their numbering
        // must match those enums.
        q.PurchaseType = static_cast<RK1__StreamAPIPurchaseType>(m_PurchaseType);
        q.TitleType = static_cast<RK1__TitleTypeFilter>(m_TypeFilter);
        q.WatchStatusFilter = static_cast<RK1__WatchStatus>(m_WatchStatus);
    }
    // A response without its answer element counts as no result: nothing is converted, and a
    // cached row without that element is a miss.
    bool HasResult(const Response& r) const { return Derived::Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        RKUtilities::RK1__GetMyVideosResponse2RK_WS_MyVideosResponse(Derived::Answer(r), this->result());
    }

    const RK_WS_PageInfo* m_Page;
    int m_PurchaseType;
    int m_TypeFilter;
    int m_WatchStatus;
};

// This type declares no cache members, so the download page keeps the default CacheTable::None and
// is fetched from the service on every call.
struct GetMyDownloadVideos : MyVideosCall<GetMyDownloadVideos, Download::getMyVideos> {
    using MyVideosCall::MyVideosCall;
};

struct GetMyStreamingVideos : MyVideosCall<GetMyStreamingVideos, Streaming::getMyStreamingVideos> {
    using MyVideosCall::MyVideosCall;
    // Streaming pages are kept in the user-data table under "getMyVideos", and only when the
    // handle's cache keeps user data.
    static constexpr CacheTable kCache = CacheTable::User;
    static constexpr const char* kCacheName = "getMyVideos";
};

// Whether a title was purchased; Derived::Answer gives the service's boolean.
template <class Derived, class Operation> struct PurchasedTitleCall : Call<Derived, Operation, bool> {
    using Base = Call<Derived, Operation, bool>;
    using Request = typename Base::Request;
    using Response = typename Base::Response;
    PurchasedTitleCall(int titleID, bool* purchased) : Base(purchased), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_checkForPurchasedTitle";
    // The status comes from the toolkit error alone, because the answer is a bare boolean with no
    // ResponseCode.
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    // The trace line is "result:1" or "result:0", taken from the converted flag, with no toolkit
    // error in it.
    static constexpr LogLine kLog = LogLine::Result;

    void Fill(soap&, Request& q) const { q.TitleID = m_TitleID; }
    // Any xsd:boolean value other than false_ reads as purchased.
    void Convert(const Response& r) { this->result() = Flag(Derived::Answer(r)); }
    int LogValue() const { return this->result() ? 1 : 0; }

    int m_TitleID;
};

struct CheckForPurchasedDownload : PurchasedTitleCall<CheckForPurchasedDownload, Download::checkForPurchasedTitle> {
    using PurchasedTitleCall::PurchasedTitleCall;
};

struct CheckForPurchasedStream
    : PurchasedTitleCall<CheckForPurchasedStream, Streaming::checkForPurchasedStreamByTitleID> {
    using PurchasedTitleCall::PurchasedTitleCall;
};

}  // namespace

RK_WS_Status RK_WS_doPurchaseSavedBilling(
    RK_WS_Handle* handle, int skuID, const char* ipAddress, bool usePrepaidFund, RK_WS_PurchaseResponse* result)
{
    return Run<DoPurchaseSavedBilling>(handle, skuID, ipAddress, usePrepaidFund, result);
}

RK_WS_Status RK_WS_getMyVideos(RK_WS_Handle* handle, const RK_WS_PageInfo* page, int purchaseType, int typeFilter,
    int watchStatus, RK_WS_MyVideosResponse* result)
{
    // The access type is read inside RKGuard as well; with type 1 the download call runs,
    // otherwise the streaming call.
    return RKGuard([&]() -> RK_WS_Status {
        if (ToDownloadService(handle))
            return Run<GetMyDownloadVideos>(handle, page, purchaseType, typeFilter, watchStatus, result);
        return Run<GetMyStreamingVideos>(handle, page, purchaseType, typeFilter, watchStatus, result);
    });
}

RK_WS_Status RK_WS_checkForPurchasedTitle(RK_WS_Handle* handle, int titleID, bool* purchased)
{
    return RKGuard([&]() -> RK_WS_Status {
        // The choice follows the same rule as in RK_WS_getMyVideos: the download check runs only
        // for the download access type.
        if (ToDownloadService(handle))
            return Run<CheckForPurchasedDownload>(handle, titleID, purchased);
        return Run<CheckForPurchasedStream>(handle, titleID, purchased);
    });
}
