// The request rows of the asynchronous methods of "com.bryll.RKWSLib" (RKWSLibRequests.h): for each
// RKWSLIB_ASYNC method of RKWSLibMethods.h its call on the request worker, RKWSLib::<method>, what
// its handler notes before the worker starts, RKWSLib::<method>Started (where it notes anything),
// and its row, RKWSLibRequests::<method>. The build checks each row at the end of this file.
#include <cstring>

#include "RKWSAELog.h"
#include "RKWSLib.h"
#include "RKWSLibRequests.h"

namespace {

// Binds each asynchronous store method to a row and to the call that the request worker runs for
// it. A row holds the method's name, a number, the result type, the properties in the order they
// are read, the call, an optional Started handler, the log kind and whether the request drops user
// data. Each call reads integers from r.numbers and texts from r.texts by their position among the
// row's properties of that kind. It fills one member of Payload and returns the library status.
// The Started handlers record query values on the object, which StartPagePrefetch and
// StartBoxArtPrefetch read later. The static_asserts at the end check every RKWSLIB_ASYNC entry
// against its row.
RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

constexpr PropertyKind kInt = PropertyKind::Int;
constexpr PropertyKind kString = PropertyKind::String;
// Last field of a row. It is set on the authorization, token check, wishlist change, purchase and
// cache update rows.
constexpr bool kDropsUserData = true;

// Slots of the "init" request record, in the order the properties are read.
enum InitText {
    // Each text slot is the position of that property among the init row's string properties. This
    // order must follow the row, not the order of the setup fields: APIKey is the first kString,
    // so it is 0.
    kAPIKey,
    kUserName,
    kPassword,
    kAuthToken,
    kDestinationUniqueID,
    kServiceBaseURL,
    kCachePath,
    kProxyHost,
    kProxyUserName,
    kProxyPassword,
    kApplicationRevision,
    kFirmwareVersion,
    kModelNumber,
};
// Integer slots follow the same rule: DestinationTypeID is the first kInt in the init row and
// EnvNum the last, which gives 0 to 7.
enum InitNumber { kDestinationTypeID, kType, kCacheType, kCacheData, kCacheLimit, kProxyPort, kAccessType, kEnvNum };

}  // namespace

// Runs on the request worker and builds the library setup from the record slot by slot.
RK_WS_Status RKWSLib::init(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    RK_WS_SetupParams s;
    // Zeroed so that any field of RK_WS_SetupParams not assigned below is zero.
    std::memset(&s, 0, sizeof s);
    s.APIKey = r.texts[kAPIKey].CString();
    s.AuthToken = r.texts[kAuthToken].CString();
    s.DestinationUniqueID = r.texts[kDestinationUniqueID].CString();
    s.DestinationTypeID = r.numbers[kDestinationTypeID];
    s.UserName = r.texts[kUserName].CString();
    s.Password = r.texts[kPassword].CString();
    s.ServiceBaseURL = r.texts[kServiceBaseURL].CString();
    s.Type = static_cast<RK_WS_SetupParams::ContentType>(r.numbers[kType]);
    s.EnvNum = r.numbers[kEnvNum];
    s.CacheType = r.numbers[kCacheType];
    // CacheData and CacheLimit arrive as signed integers and are converted to unsigned, so a
    // negative value becomes a large unsigned one.
    s.CacheData = static_cast<uint32_t>(r.numbers[kCacheData]);
    s.CacheLimit = static_cast<uint32_t>(r.numbers[kCacheLimit]);
    s.CachePath = r.texts[kCachePath].CString();
    s.ProxyHost = r.texts[kProxyHost].CString();
    s.ProxyPort = r.numbers[kProxyPort];
    s.ProxyUserName = r.texts[kProxyUserName].CString();
    s.ProxyPassword = r.texts[kProxyPassword].CString();
    s.AccessType = r.numbers[kAccessType];
    s.ApplicationRevision = r.texts[kApplicationRevision].CString();
    s.firmwareVersion = r.texts[kFirmwareVersion].CString();
    s.modelNumber = r.texts[kModelNumber].CString();
    // Sets up the main handle; the prefetch workers use copies of it.
    const RK_WS_Status status = RK_WS_initialize(&o.m_Handle, &s);
    if (status == RK_WS_OK)
        o.MakeCopies(o.m_Handle);
    // Stored with release order for threads that read it with acquire order; a failed init stores
    // false again.
    o.m_Initialized.store(status == RK_WS_OK, std::memory_order_release);
    // The client gets a boolean result; the status is returned separately.
    out.flag = status == RK_WS_OK;
    return status;
}

void RKWSLib::initStarted(RKWSLibAE& o, const RequestRecord& r)
{
    // Recorded when the request starts, so StartPagePrefetch and StartBoxArtPrefetch test these
    // cache settings whatever init then returns.
    o.m_CacheType = r.numbers[kCacheType];
    o.m_CacheData = r.numbers[kCacheData];
}

// String and integer properties are mixed in this list, but each kind is numbered on its own, as
// InitText and InitNumber show. Moving a property within its kind moves its slot.
constexpr AsyncMethod RKWSLibRequests::init = {"init", 2, RKWSLibAE::RESULT_BOOL,
    {{"APIKey", kString}, {"UserName", kString}, {"Password", kString}, {"DestinationTypeID", kInt},
        {"AuthToken", kString}, {"DestinationUniqueID", kString}, {"ServiceBaseURL", kString}, {"Type", kInt},
        {"CacheType", kInt}, {"CacheData", kInt}, {"CachePath", kString}, {"CacheLimit", kInt}, {"ProxyHost", kString},
        {"ProxyUserName", kString}, {"ProxyPort", kInt}, {"ProxyPassword", kString}, {"AccessType", kInt},
        {"ApplicationRevision", kString}, {"EnvNum", kInt}, {"firmwareVersion", kString}, {"modelNumber", kString}},
    &RKWSLib::init, &RKWSLib::initStarted, RequestLog::None};

// Methods without properties ignore the record.
RK_WS_Status RKWSLib::getNavigation(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getNavigation(&o.m_Handle, &out.navigation);
}

// The second field is 1 in every row without properties and 2 in every row with properties.
constexpr AsyncMethod RKWSLibRequests::getNavigation = {
    "getNavigation", 1, RKWSLibAE::RESULT_NAVIGATION, {}, &RKWSLib::getNavigation};

RK_WS_Status RKWSLib::getTitles(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // genreid is numbers[0], so the page number and page size are numbers[1] and numbers[2], and
    // purchasetype is numbers[3].
    const RK_WS_PageInfo page = {r.numbers[1], r.numbers[2]};
    return RK_WS_getTitles(&o.m_Handle, r.numbers[0], &page, r.numbers[3], &out.titles);
}

void RKWSLib::getTitlesStarted(RKWSLibAE& o, const RequestRecord& r)
{
    RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_DETAIL,
        "RKWSLibAE::getTitles, parameters geneeid:%d, currentPageNo:%d,itemsPerPage:%d, "
        "purchaseType:%d \n",  // frozen: the log text as the store has always written it
        r.numbers[0], r.numbers[1], r.numbers[2], r.numbers[3]);
    // StartPagePrefetch copies this into the title prefetch record; it takes the genre from the
    // result but reads the purchase type from here.
    o.m_LastPurchaseType = r.numbers[3];
    o.PagedRequestStarted();
}

constexpr AsyncMethod RKWSLibRequests::getTitles = {"getTitles", 2, RKWSLibAE::RESULT_TITLES,
    {{"genreid", kInt}, {"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}},
    &RKWSLib::getTitles, &RKWSLib::getTitlesStarted};

RK_WS_Status RKWSLib::getTitleListing(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_getTitleListing(&o.m_Handle, r.numbers[0], &out.titleListing);
}

constexpr AsyncMethod RKWSLibRequests::getTitleListing = {
    "getTitleListing", 2, RKWSLibAE::RESULT_TITLE_LISTING, {{"titleid", kInt}}, &RKWSLib::getTitleListing};

RK_WS_Status RKWSLib::searchForTitle(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // The page comes first here: numbers[0] and numbers[1], then purchasetype in numbers[2] and
    // typefilter in numbers[3]. The query is the only string, texts[0].
    const RK_WS_PageInfo page = {r.numbers[0], r.numbers[1]};
    return RK_WS_searchForTitle(&o.m_Handle, &page, r.numbers[2], r.numbers[3], r.texts[0].CString(), &out.titles);
}

constexpr AsyncMethod RKWSLibRequests::searchForTitle = {"searchForTitle", 2, RKWSLibAE::RESULT_TITLES,
    {{"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}, {"typefilter", kInt},
        {"query", kString}},
    &RKWSLib::searchForTitle};

RK_WS_Status RKWSLib::getRecommendedTitles(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_getRecommendedTitles(&o.m_Handle, r.numbers[0], &out.recommended);
}

constexpr AsyncMethod RKWSLibRequests::getRecommendedTitles = {"getRecommendedTitles", 2,
    RKWSLibAE::RESULT_RECOMMENDED_TITLES, {{"titleid", kInt}}, &RKWSLib::getRecommendedTitles};

RK_WS_Status RKWSLib::translateSkuID(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_translateSkuID(&o.m_Handle, r.numbers[0], &out.translateSku);
}

constexpr AsyncMethod RKWSLibRequests::translateSkuID = {
    "translateSkuID", 2, RKWSLibAE::RESULT_TRANSLATE_SKU_ID, {{"skuid", kInt}}, &RKWSLib::translateSkuID};

RK_WS_Status RKWSLib::getTvEpisodeListing(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_getTvEpisodeListing(&o.m_Handle, r.numbers[0], &out.titleListing);
}

constexpr AsyncMethod RKWSLibRequests::getTvEpisodeListing = {
    "getTvEpisodeListing", 2, RKWSLibAE::RESULT_TITLE_LISTING, {{"episodeid", kInt}}, &RKWSLib::getTvEpisodeListing};

RK_WS_Status RKWSLib::getTvEpisodeListByTitleID(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_getTvEpisodeListByTitleID(&o.m_Handle, r.numbers[0], &out.episodes);
}

constexpr AsyncMethod RKWSLibRequests::getTvEpisodeListByTitleID = {"getTvEpisodeListByTitleID", 2,
    RKWSLibAE::RESULT_TV_EPISODE_LIST, {{"titleid", kInt}}, &RKWSLib::getTvEpisodeListByTitleID};

RK_WS_Status RKWSLib::getAllTvEpisodeListings(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // The whole listing comes in one result; StartPagePrefetch takes box-art prefixes from it
    // rather than pages.
    return RK_WS_getAllTvEpisodeListings(&o.m_Handle, r.numbers[0], &out.allListings);
}

void RKWSLib::getAllTvEpisodeListingsStarted(RKWSLibAE& o, const RequestRecord&)
{
    // Only marks the paged start, because the episode prefetch needs no query values.
    o.PagedRequestStarted();
}

constexpr AsyncMethod RKWSLibRequests::getAllTvEpisodeListings = {"getAllTvEpisodeListings", 2,
    RKWSLibAE::RESULT_ALL_TV_EPISODE_LISTINGS, {{"titleid", kInt}}, &RKWSLib::getAllTvEpisodeListings,
    &RKWSLib::getAllTvEpisodeListingsStarted};

RK_WS_Status RKWSLib::authorizeDevice(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // The status is kept for RenewUserDataHandle, which runs after the call whatever it returned.
    const RK_WS_Status status = RK_WS_authorizeDevice(&o.m_Handle, r.numbers[0], &out.authorize);
    o.RenewUserDataHandle(status, "RKWSLib::authorizeDevice duplicate\n");
    return status;
}

constexpr AsyncMethod RKWSLibRequests::authorizeDevice = {"authorizeDevice", 2, RKWSLibAE::RESULT_AUTHORIZE_DEVICE,
    {{"pin", kInt}}, &RKWSLib::authorizeDevice, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::deactivateDevice(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    // Same order as authorizeDevice: the user-data handle is renewed from the status before the
    // status is returned.
    const RK_WS_Status status = RK_WS_deactivateDevice(&o.m_Handle, &out.standard);
    o.RenewUserDataHandle(status, "RKWSLib::deactivateDevice duplicate\n");
    return status;
}

constexpr AsyncMethod RKWSLibRequests::deactivateDevice = {"deactivateDevice", 1, RKWSLibAE::RESULT_STANDARD, {},
    &RKWSLib::deactivateDevice, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::checkAuthToken(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    // out.flag holds the answer; the returned status only tells whether the call worked.
    return RK_WS_checkAuthToken(&o.m_Handle, &out.flag);
}

constexpr AsyncMethod RKWSLibRequests::checkAuthToken = {"checkAuthToken", 1, RKWSLibAE::RESULT_BOOL, {},
    &RKWSLib::checkAuthToken, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::getBoxArtImage(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // boxartsize is numbers[0] and boxartprefix is texts[0]. This call uses the main handle, while
    // the box-art prefetch uses its own copy.
    return RK_WS_getBoxArtImage(&o.m_Handle, r.numbers[0], r.texts[0].CString(), &out.string);
}

void RKWSLib::getBoxArtImageStarted(RKWSLibAE& o, const RequestRecord& r)
{
    RK_LogOutput(
        g_logArea.Get(), RK_LOG_LEVEL_DETAIL, "RKWSLibAE::getBoxArtImage,boxartprefix:%s\n", r.texts[0].CString());
    // StartBoxArtPrefetch fetches waiting box arts in this size.
    o.m_LastBoxArtSize = r.numbers[0];
}

constexpr AsyncMethod RKWSLibRequests::getBoxArtImage = {"getBoxArtImage", 2, RKWSLibAE::RESULT_STRING,
    {{"boxartsize", kInt}, {"boxartprefix", kString}}, &RKWSLib::getBoxArtImage, &RKWSLib::getBoxArtImageStarted,
    RequestLog::BoxArt};

RK_WS_Status RKWSLib::getMyVideos(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    const RK_WS_PageInfo page = {r.numbers[0], r.numbers[1]};
    // The page is in numbers[0] and numbers[1]; purchasetype, typefilter and watchstatus follow in
    // numbers[2] to numbers[4].
    return RK_WS_getMyVideos(&o.m_Handle, &page, r.numbers[2], r.numbers[3], r.numbers[4], &out.myVideos);
}

void RKWSLib::getMyVideosStarted(RKWSLibAE& o, const RequestRecord& r)
{
    // StartPagePrefetch passes these three values to m_PrefetchMgr and to the my-videos prefetch
    // record, so the neighbouring pages are fetched with the same filters.
    o.m_LastWatchStatus = r.numbers[4];
    o.m_LastPurchaseType = r.numbers[2];
    o.m_LastTypeFilter = r.numbers[3];
    o.PagedRequestStarted();
}

constexpr AsyncMethod RKWSLibRequests::getMyVideos = {"getMyVideos", 2, RKWSLibAE::RESULT_MY_VIDEOS,
    {{"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}, {"typefilter", kInt},
        {"watchstatus", kInt}},
    &RKWSLib::getMyVideos, &RKWSLib::getMyVideosStarted};

RK_WS_Status RKWSLib::getWishlistItems(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // sortorder is the first kInt, so numbers[0]; the page follows in numbers[1] and numbers[2],
    // and typefilter is numbers[3].
    const RK_WS_PageInfo page = {r.numbers[1], r.numbers[2]};
    return RK_WS_getWishlistItems(&o.m_Handle, r.numbers[0], &page, r.numbers[3], &out.wishlist);
}

void RKWSLib::getWishlistItemsStarted(RKWSLibAE& o, const RequestRecord& r)
{
    // Recorded for the wishlist prefetch record and for m_PrefetchMgr, as the my-videos values
    // are.
    o.m_LastTypeFilter = r.numbers[3];
    o.m_LastSortOrder = r.numbers[0];
    o.PagedRequestStarted();
}

constexpr AsyncMethod RKWSLibRequests::getWishlistItems = {"getWishlistItems", 2, RKWSLibAE::RESULT_WISHLIST_ITEMS,
    {{"sortorder", kInt}, {"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"typefilter", kInt}},
    &RKWSLib::getWishlistItems, &RKWSLib::getWishlistItemsStarted};

RK_WS_Status RKWSLib::addItemToWishlist(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_addItemToWishlist(&o.m_Handle, r.numbers[0], &out.standard);
}

constexpr AsyncMethod RKWSLibRequests::addItemToWishlist = {"addItemToWishlist", 2, RKWSLibAE::RESULT_STANDARD,
    {{"titleid", kInt}}, &RKWSLib::addItemToWishlist, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::removeItemFromWishlist(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_removeItemFromWishlist(&o.m_Handle, r.numbers[0], &out.standard);
}

constexpr AsyncMethod RKWSLibRequests::removeItemFromWishlist = {"removeItemFromWishlist", 2,
    RKWSLibAE::RESULT_STANDARD, {{"titleid", kInt}}, &RKWSLib::removeItemFromWishlist, nullptr, RequestLog::Status,
    kDropsUserData};

RK_WS_Status RKWSLib::removeAllItemsFromWishlist(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_removeAllItemsFromWishlist(&o.m_Handle, &out.standard);
}

constexpr AsyncMethod RKWSLibRequests::removeAllItemsFromWishlist = {"removeAllItemsFromWishlist", 1,
    RKWSLibAE::RESULT_STANDARD, {}, &RKWSLib::removeAllItemsFromWishlist, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::checkTitleInWishlist(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_checkTitleInWishlist(&o.m_Handle, r.numbers[0], &out.flag);
}

constexpr AsyncMethod RKWSLibRequests::checkTitleInWishlist = {
    "checkTitleInWishlist", 2, RKWSLibAE::RESULT_BOOL, {{"titleid", kInt}}, &RKWSLib::checkTitleInWishlist};

RK_WS_Status RKWSLib::checkTitlesInWishlist(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // The titleids IntArray arrives in r.ids; a copy of it supplies the count and the data
    // pointer.
    AEArray<int> ids(r.ids);
    // typefilter is the only kInt, so numbers[0].
    return RK_WS_checkTitlesInWishlist(&o.m_Handle, ids.GetSize(), ids.GetData(), r.numbers[0], &out.bools);
}

constexpr AsyncMethod RKWSLibRequests::checkTitlesInWishlist = {"checkTitlesInWishlist", 2,
    RKWSLibAE::RESULT_TITLES_IN_WISHLIST, {{"titleids", PropertyKind::IntArray}, {"typefilter", kInt}},
    &RKWSLib::checkTitlesInWishlist};

RK_WS_Status RKWSLib::doPurchaseSavedBilling(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // skuid is numbers[0], ipaddress texts[0], and useprepaidfund the single Bool, r.flag.
    return RK_WS_doPurchaseSavedBilling(&o.m_Handle, r.numbers[0], r.texts[0].CString(), r.flag, &out.purchase);
}

constexpr AsyncMethod RKWSLibRequests::doPurchaseSavedBilling = {"doPurchaseSavedBilling", 2,
    RKWSLibAE::RESULT_PURCHASE, {{"skuid", kInt}, {"ipaddress", kString}, {"useprepaidfund", PropertyKind::Bool}},
    &RKWSLib::doPurchaseSavedBilling, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::checkForPurchasedTitle(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_checkForPurchasedTitle(&o.m_Handle, r.numbers[0], &out.flag);
}

constexpr AsyncMethod RKWSLibRequests::checkForPurchasedTitle = {
    "checkForPurchasedTitle", 2, RKWSLibAE::RESULT_BOOL, {{"titleid", kInt}}, &RKWSLib::checkForPurchasedTitle};

RK_WS_Status RKWSLib::checkForPurchasedSku(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_checkForPurchasedSku(&o.m_Handle, r.numbers[0], &out.flag);
}

constexpr AsyncMethod RKWSLibRequests::checkForPurchasedSku = {
    "checkForPurchasedSku", 2, RKWSLibAE::RESULT_BOOL, {{"skuid", kInt}}, &RKWSLib::checkForPurchasedSku};

RK_WS_Status RKWSLib::checkAdultVerificationEnabled(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_checkAdultVerificationEnabled(&o.m_Handle, &out.adultEnabled);
}

constexpr AsyncMethod RKWSLibRequests::checkAdultVerificationEnabled = {"checkAdultVerificationEnabled", 1,
    RKWSLibAE::RESULT_ADULT_VERIFICATION_ENABLED, {}, &RKWSLib::checkAdultVerificationEnabled};

RK_WS_Status RKWSLib::checkAdultVerificationPin(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_checkAdultVerificationPin(&o.m_Handle, r.numbers[0], &out.adultPin);
}

constexpr AsyncMethod RKWSLibRequests::checkAdultVerificationPin = {"checkAdultVerificationPin", 2,
    RKWSLibAE::RESULT_ADULT_VERIFICATION_PIN, {{"pin", kInt}}, &RKWSLib::checkAdultVerificationPin};

RK_WS_Status RKWSLib::assignGiftCertificateToUser(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // giftcertificatecode is the only property, so texts[0].
    return RK_WS_assignGiftCertificateToUser(&o.m_Handle, r.texts[0].CString(), &out.giftCertificate);
}

constexpr AsyncMethod RKWSLibRequests::assignGiftCertificateToUser = {"assignGiftCertificateToUser", 2,
    RKWSLibAE::RESULT_GIFT_CERTIFICATE, {{"giftcertificatecode", kString}}, &RKWSLib::assignGiftCertificateToUser};

RK_WS_Status RKWSLib::checkRentalExpiration(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_checkRentalExpiration(&o.m_Handle, r.numbers[0], &out.rental);
}

constexpr AsyncMethod RKWSLibRequests::checkRentalExpiration = {"checkRentalExpiration", 2,
    RKWSLibAE::RESULT_RENTAL_EXPIRATION, {{"passid", kInt}}, &RKWSLib::checkRentalExpiration};

RK_WS_Status RKWSLib::getStreamingAssetLocation(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // passid is numbers[0] and fileprofile numbers[1].
    return RK_WS_getStreamingAssetLocation(&o.m_Handle, r.numbers[0], r.numbers[1], &out.streaming);
}

constexpr AsyncMethod RKWSLibRequests::getStreamingAssetLocation = {"getStreamingAssetLocation", 2,
    RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION, {{"passid", kInt}, {"fileprofile", kInt}},
    &RKWSLib::getStreamingAssetLocation};

RK_WS_Status RKWSLib::getStreamingBonusAssetLocation(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_getStreamingBonusAssetLocation(&o.m_Handle, r.numbers[0], &out.streaming);
}

constexpr AsyncMethod RKWSLibRequests::getStreamingBonusAssetLocation = {"getStreamingBonusAssetLocation", 2,
    RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION, {{"bonusassetid", kInt}}, &RKWSLib::getStreamingBonusAssetLocation};

RK_WS_Status RKWSLib::loadLastStreamingAssetLocation(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_loadLastStreamingAssetLocation(&o.m_Handle, r.numbers[0], r.numbers[1], &out.streaming);
}

constexpr AsyncMethod RKWSLibRequests::loadLastStreamingAssetLocation = {"loadLastStreamingAssetLocation", 2,
    RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION, {{"passid", kInt}, {"fileprofile", kInt}},
    &RKWSLib::loadLastStreamingAssetLocation};

RK_WS_Status RKWSLib::manageStreamingInstanceStatus(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // streamid is the only string, texts[0]; streamstatus and stoptimeSeconds are the first two
    // ints, numbers[0] and numbers[1].
    return RK_WS_manageStreamingInstanceStatus(
        &o.m_Handle, r.texts[0].CString(), r.numbers[0], r.numbers[1], &out.standard);
}

constexpr AsyncMethod RKWSLibRequests::manageStreamingInstanceStatus = {"manageStreamingInstanceStatus", 2,
    RKWSLibAE::RESULT_STANDARD, {{"streamid", kString}, {"streamstatus", kInt}, {"stoptimeSeconds", kInt}},
    &RKWSLib::manageStreamingInstanceStatus};

RK_WS_Status RKWSLib::getTHXMediaDirector(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // passid, fileprofile and audioprofile are in row order, numbers[0] to numbers[2].
    return RK_WS_getTHXMediaDirector(&o.m_Handle, r.numbers[0], r.numbers[1], r.numbers[2], &out.thx);
}

constexpr AsyncMethod RKWSLibRequests::getTHXMediaDirector = {"getTHXMediaDirector", 2,
    RKWSLibAE::RESULT_THX_MEDIA_DIRECTOR, {{"passid", kInt}, {"fileprofile", kInt}, {"audioprofile", kInt}},
    &RKWSLib::getTHXMediaDirector};

RK_WS_Status RKWSLib::getTHXMediaDirectorBonusAsset(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // bonusassetid, fileprofile and bonusassettype are numbers[0] to numbers[2], in row order.
    return RK_WS_getTHXMediaDirectorBonusAsset(&o.m_Handle, r.numbers[0], r.numbers[1], r.numbers[2], &out.thx);
}

constexpr AsyncMethod RKWSLibRequests::getTHXMediaDirectorBonusAsset = {"getTHXMediaDirectorBonusAsset", 2,
    RKWSLibAE::RESULT_THX_MEDIA_DIRECTOR, {{"bonusassetid", kInt}, {"fileprofile", kInt}, {"bonusassettype", kInt}},
    &RKWSLib::getTHXMediaDirectorBonusAsset};

RK_WS_Status RKWSLib::getEmailAddress(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getEmailAddress(&o.m_Handle, &out.email);
}

constexpr AsyncMethod RKWSLibRequests::getEmailAddress = {
    "getEmailAddress", 1, RKWSLibAE::RESULT_EMAIL_ADDRESS, {}, &RKWSLib::getEmailAddress};

RK_WS_Status RKWSLib::getBillingInfo(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getBillingInfo(&o.m_Handle, &out.billing);
}

constexpr AsyncMethod RKWSLibRequests::getBillingInfo = {
    "getBillingInfo", 1, RKWSLibAE::RESULT_BILLING_INFO, {}, &RKWSLib::getBillingInfo};

RK_WS_Status RKWSLib::getPrePaidCardBalance(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getPrePaidCardBalance(&o.m_Handle, &out.prepaid);
}

constexpr AsyncMethod RKWSLibRequests::getPrePaidCardBalance = {
    "getPrePaidCardBalance", 1, RKWSLibAE::RESULT_PREPAID_CARD_BALANCE, {}, &RKWSLib::getPrePaidCardBalance};

RK_WS_Status RKWSLib::getConfig(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getConfig(&o.m_Handle, &out.config);
}

constexpr AsyncMethod RKWSLibRequests::getConfig = {"getConfig", 1, RKWSLibAE::RESULT_CONFIG, {}, &RKWSLib::getConfig};

RK_WS_Status RKWSLib::getSettingsPageInfo(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getSettingsPageInfo(&o.m_Handle, &out.settingsPage);
}

constexpr AsyncMethod RKWSLibRequests::getSettingsPageInfo = {
    "getSettingsPageInfo", 1, RKWSLibAE::RESULT_SETTINGS_PAGE_INFO, {}, &RKWSLib::getSettingsPageInfo};

RK_WS_Status RKWSLib::getCountryID(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getCountryID(&o.m_Handle, &out.number);
}

constexpr AsyncMethod RKWSLibRequests::getCountryID = {
    "getCountryID", 1, RKWSLibAE::RESULT_INT, {}, &RKWSLib::getCountryID};

RK_WS_Status RKWSLib::getFileType(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getFileType(&o.m_Handle, &out.fileType);
}

constexpr AsyncMethod RKWSLibRequests::getFileType = {
    "getFileType", 1, RKWSLibAE::RESULT_FILE_TYPE, {}, &RKWSLib::getFileType};

RK_WS_Status RKWSLib::updateLocalCache(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    // operations is converted to uint32_t, so a negative value becomes a large unsigned one.
    const RK_WS_Status status = RK_WS_updateLocalCache(&o.m_Handle, static_cast<uint32_t>(r.numbers[0]));
    // As in init, the boolean result is the success of the call.
    out.flag = status == RK_WS_OK;
    return status;
}

constexpr AsyncMethod RKWSLibRequests::updateLocalCache = {"updateLocalCache", 2, RKWSLibAE::RESULT_BOOL,
    {{"operations", kInt}}, &RKWSLib::updateLocalCache, nullptr, RequestLog::Status, kDropsUserData};

RK_WS_Status RKWSLib::checkBandwidth(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_checkBandwidth(&o.m_Handle, &out.unsignedNumber);
}

constexpr AsyncMethod RKWSLibRequests::checkBandwidth = {
    "checkBandwidth", 1, RKWSLibAE::RESULT_INT, {}, &RKWSLib::checkBandwidth};

RK_WS_Status RKWSLib::calcOrderTax(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_calcOrderTax(&o.m_Handle, r.numbers[0], &out.orderTax);
}

constexpr AsyncMethod RKWSLibRequests::calcOrderTax = {
    "calcOrderTax", 2, RKWSLibAE::RESULT_ORDER_TAX, {{"skuid", kInt}}, &RKWSLib::calcOrderTax};

RK_WS_Status RKWSLib::getLocalIPAddr(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getLocalIPAddr(&o.m_Handle, &out.string);
}

constexpr AsyncMethod RKWSLibRequests::getLocalIPAddr = {
    "getLocalIPAddr", 1, RKWSLibAE::RESULT_STRING, {}, &RKWSLib::getLocalIPAddr};

RK_WS_Status RKWSLib::setAudioDefaultProperty(RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out)
{
    return RK_WS_setAudioDefaultProperty(&o.m_Handle, r.numbers[0], &out.standard);
}

constexpr AsyncMethod RKWSLibRequests::setAudioDefaultProperty = {"setAudioDefaultProperty", 2,
    RKWSLibAE::RESULT_STANDARD, {{"audioprofile", kInt}}, &RKWSLib::setAudioDefaultProperty};

RK_WS_Status RKWSLib::getAudioDefaultProperty(RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out)
{
    return RK_WS_getAudioDefaultProperty(&o.m_Handle, &out.number);
}

constexpr AsyncMethod RKWSLibRequests::getAudioDefaultProperty = {
    "getAudioDefaultProperty", 1, RKWSLibAE::RESULT_INT, {}, &RKWSLib::getAudioDefaultProperty};

// ---- the checks of the rows ----

namespace {

// Compile-time string equality for the static_asserts; it is true only when both strings end at
// the same place. For "init" against "initX" the loop stops at a '\0' and an 'X' and returns
// false; for "init" against "init" both reach '\0' and it returns true.
constexpr bool SameName(const char* a, const char* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace

// Every asynchronous method has its row and its call under its own name, and the request record
// holds every property its row reads.
#define RKWSLIB_ASYNC(method)                                                                                          \
    static_assert(SameName(RKWSLibRequests::method.name, #method) && RKWSLibRequests::method.call == &RKWSLib::method, \
        "the request row RKWSLibRequests::" #method " names another method or call");                                  \
    static_assert(RKWSLibRequests::method.Fits(PropertyKind::Int),                                                     \
        "the request row of " #method " reads more integer properties than RequestRecord::numbers holds");             \
    static_assert(RKWSLibRequests::method.Fits(PropertyKind::String),                                                  \
        "the request row of " #method " reads more text properties than RequestRecord::texts holds");                  \
    static_assert(RKWSLibRequests::method.Fits(PropertyKind::Bool),                                                    \
        "the request row of " #method " reads more than one boolean property (RequestRecord::flag)");                  \
    static_assert(RKWSLibRequests::method.Fits(PropertyKind::IntArray),                                                \
        "the request row of " #method " reads more than one Array property (RequestRecord::ids)");
// The method list names every method through one of three macros. Defining these two as empty
// means only the RKWSLIB_ASYNC entries expand, into the checks above, and all three must be
// defined before the include.
#define RKWSLIB_METHOD(method)
#define RKWSLIB_STATIC(method)
#include "RKWSLibMethods.h"
