// The asynchronous call convention of "com.bryll.RKWSLib", its method table and the request
// worker's body.
#include "RKWSLibRequests.h"

#include <cstring>

#include "RKThread.h"
#include "RKWSAELog.h"
#include "RKWSLib.h"

using namespace ae::stagecraft;

namespace {

RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

constexpr PropertyKind kInt = PropertyKind::Int;
constexpr PropertyKind kString = PropertyKind::String;
constexpr bool kDropsUserData = true;

// Slots of the "init" request record, in the order the properties are read.
enum InitText {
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
enum InitNumber { kDestinationTypeID, kType, kCacheType, kCacheData, kCacheLimit, kProxyPort, kAccessType, kEnvNum };

// The argument shape of an asynchronous call: one Array of arrayLength live objects.
bool HasRequestShape(ASValueArray& arguments, uint32_t arrayLength)
{
    if (arguments.GetSize() != 1)
        return false;
    ASObject* array = arguments[0]->ReadObject();
    if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() != arrayLength)
        return false;
    for (uint32_t i = 0; i < arrayLength; ++i) {
        ASObject* element = array->GetArrayElement(i)->ReadObject();
        if (element == nullptr || !element->IsValid())
            return false;
    }
    return true;
}

// Reads the request object's properties into the record; false when an Array property is not a
// non-empty Array.
bool ReadRequest(const AsyncMethod& method, ASObject* request, RequestRecord& record)
{
    int number = 0, text = 0;
    for (const RequestProperty& p : method.properties) {
        ASValue* value = request->GetProperty(p.name);
        switch (p.kind) {
        case PropertyKind::Int:
            record.numbers[number++] = value->ReadInt();
            break;
        case PropertyKind::String:
            record.texts[text++] = value->ReadString();
            break;
        case PropertyKind::Bool:
            record.flag = value->ReadBool();
            break;
        case PropertyKind::IntArray: {
            ASObject* array = value->ReadObject();
            if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() == 0)
                return false;
            for (uint32_t i = 0; i < array->GetArrayLength(); ++i)
                record.ids.Append(array->GetArrayElement(i)->ReadInt());
            break;
        }
        }
    }
    return true;
}

}  // namespace

// --- the table ---

const AsyncMethod RKWSLibRequests::kMethods[] = {
    {"init", 2,
        {{"APIKey", kString}, {"UserName", kString}, {"Password", kString}, {"DestinationTypeID", kInt},
            {"AuthToken", kString}, {"DestinationUniqueID", kString}, {"ServiceBaseURL", kString}, {"Type", kInt},
            {"CacheType", kInt}, {"CacheData", kInt}, {"CachePath", kString}, {"CacheLimit", kInt},
            {"ProxyHost", kString}, {"ProxyUserName", kString}, {"ProxyPort", kInt}, {"ProxyPassword", kString},
            {"AccessType", kInt}, {"ApplicationRevision", kString}, {"EnvNum", kInt}, {"firmwareVersion", kString},
            {"modelNumber", kString}},
        RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            RK_WS_SetupParams s;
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
            const RK_WS_Status status = RK_WS_initialize(&o.m_Handle, &s);
            if (status == RK_WS_OK)
                o.MakeCopies(o.m_Handle);
            o.m_Initialized.store(status == RK_WS_OK, std::memory_order_release);
            out.flag = status == RK_WS_OK;
            return status;
        },
        [](RKWSLibAE& o, const RequestRecord& r) {
            o.m_CacheType = r.numbers[kCacheType];
            o.m_CacheData = r.numbers[kCacheData];
        },
        RequestLog::None},
    // Catalogue and device methods.
    {"getNavigation", 1, {}, RKWSLibAE::RESULT_NAVIGATION,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getNavigation(&o.m_Handle, &out.navigation);
        },
        nullptr, RequestLog::Status},
    {"getTitles", 2,
        {{"genreid", kInt}, {"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}},
        RKWSLibAE::RESULT_TITLES,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_PageInfo page = {r.numbers[1], r.numbers[2]};
            return RK_WS_getTitles(&o.m_Handle, r.numbers[0], &page, r.numbers[3], &out.titles);
        },
        [](RKWSLibAE& o, const RequestRecord& r) {
            RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_DETAIL,
                "RKWSLibAE::getTitles, parameters geneeid:%d, currentPageNo:%d,itemsPerPage:%d, "
                "purchaseType:%d \n",  // frozen: the log text as the store has always written it
                r.numbers[0], r.numbers[1], r.numbers[2], r.numbers[3]);
            o.m_LastPurchaseType = r.numbers[3];
            o.PagedRequestStarted();
        },
        RequestLog::Status},
    {"searchForTitle", 2,
        {{"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}, {"typefilter", kInt},
            {"query", kString}},
        RKWSLibAE::RESULT_TITLES,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_PageInfo page = {r.numbers[0], r.numbers[1]};
            return RK_WS_searchForTitle(
                &o.m_Handle, &page, r.numbers[2], r.numbers[3], r.texts[0].CString(), &out.titles);
        },
        nullptr, RequestLog::Status},
    {"getTitleListing", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_TITLE_LISTING,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getTitleListing(&o.m_Handle, r.numbers[0], &out.titleListing);
        },
        nullptr, RequestLog::Status},
    {"getRecommendedTitles", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_RECOMMENDED_TITLES,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getRecommendedTitles(&o.m_Handle, r.numbers[0], &out.recommended);
        },
        nullptr, RequestLog::Status},
    {"translateSkuID", 2, {{"skuid", kInt}}, RKWSLibAE::RESULT_TRANSLATE_SKU_ID,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_translateSkuID(&o.m_Handle, r.numbers[0], &out.translateSku);
        },
        nullptr, RequestLog::Status},
    {"getTvEpisodeListing", 2, {{"episodeid", kInt}}, RKWSLibAE::RESULT_TITLE_LISTING,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getTvEpisodeListing(&o.m_Handle, r.numbers[0], &out.titleListing);
        },
        nullptr, RequestLog::Status},
    {"getTvEpisodeListByTitleID", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_TV_EPISODE_LIST,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getTvEpisodeListByTitleID(&o.m_Handle, r.numbers[0], &out.episodes);
        },
        nullptr, RequestLog::Status},
    {"getAllTvEpisodeListings", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_ALL_TV_EPISODE_LISTINGS,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getAllTvEpisodeListings(&o.m_Handle, r.numbers[0], &out.allListings);
        },
        [](RKWSLibAE& o, const RequestRecord&) { o.PagedRequestStarted(); }, RequestLog::Status},
    {"getFileType", 1, {}, RKWSLibAE::RESULT_FILE_TYPE,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getFileType(&o.m_Handle, &out.fileType);
        },
        nullptr, RequestLog::Status},
    {"getBoxArtImage", 2, {{"boxartsize", kInt}, {"boxartprefix", kString}}, RKWSLibAE::RESULT_STRING,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getBoxArtImage(&o.m_Handle, r.numbers[0], r.texts[0].CString(), &out.string);
        },
        [](RKWSLibAE& o, const RequestRecord& r) {
            RK_LogOutput(
                g_logArea.Get(), RK_LOG_LEVEL_DETAIL, "RKWSLibAE::getBoxArtImage,boxartprefix:%s\n", r.texts[0].CString());
            o.m_LastBoxArtSize = r.numbers[0];
        },
        RequestLog::BoxArt},
    {"updateLocalCache", 2, {{"operations", kInt}}, RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_Status status = RK_WS_updateLocalCache(&o.m_Handle, static_cast<uint32_t>(r.numbers[0]));
            out.flag = status == RK_WS_OK;
            return status;
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"checkBandwidth", 1, {}, RKWSLibAE::RESULT_INT,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_checkBandwidth(&o.m_Handle, &out.unsignedNumber);
        },
        nullptr, RequestLog::Status},
    {"getLocalIPAddr", 1, {}, RKWSLibAE::RESULT_STRING,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getLocalIPAddr(&o.m_Handle, &out.string);
        },
        nullptr, RequestLog::Status},

    // Account, wishlist, purchase and streaming methods.
    {"authorizeDevice", 2, {{"pin", kInt}}, RKWSLibAE::RESULT_AUTHORIZE_DEVICE,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_Status status = RK_WS_authorizeDevice(&o.m_Handle, r.numbers[0], &out.authorize);
            o.RenewUserDataHandle(status, "RKWSLib::authorizeDevice duplicate\n");
            return status;
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"deactivateDevice", 1, {}, RKWSLibAE::RESULT_STANDARD,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            const RK_WS_Status status = RK_WS_deactivateDevice(&o.m_Handle, &out.standard);
            o.RenewUserDataHandle(status, "RKWSLib::deactivateDevice duplicate\n");
            return status;
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"checkAuthToken", 1, {}, RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_checkAuthToken(&o.m_Handle, &out.flag);
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"getMyVideos", 2,
        {{"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"purchasetype", kInt}, {"typefilter", kInt},
            {"watchstatus", kInt}},
        RKWSLibAE::RESULT_MY_VIDEOS,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_PageInfo page = {r.numbers[0], r.numbers[1]};
            return RK_WS_getMyVideos(&o.m_Handle, &page, r.numbers[2], r.numbers[3], r.numbers[4], &out.myVideos);
        },
        [](RKWSLibAE& o, const RequestRecord& r) {
            o.m_LastWatchStatus = r.numbers[4];
            o.m_LastPurchaseType = r.numbers[2];
            o.m_LastTypeFilter = r.numbers[3];
            o.PagedRequestStarted();
        },
        RequestLog::Status},
    {"getWishlistItems", 2,
        {{"sortorder", kInt}, {"CurrentPageNumber", kInt}, {"ItemsPerPage", kInt}, {"typefilter", kInt}},
        RKWSLibAE::RESULT_WISHLIST_ITEMS,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_PageInfo page = {r.numbers[1], r.numbers[2]};
            return RK_WS_getWishlistItems(&o.m_Handle, r.numbers[0], &page, r.numbers[3], &out.wishlist);
        },
        [](RKWSLibAE& o, const RequestRecord& r) {
            o.m_LastTypeFilter = r.numbers[3];
            o.m_LastSortOrder = r.numbers[0];
            o.PagedRequestStarted();
        },
        RequestLog::Status},
    {"addItemToWishlist", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_STANDARD,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_addItemToWishlist(&o.m_Handle, r.numbers[0], &out.standard);
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"removeItemFromWishlist", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_STANDARD,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_removeItemFromWishlist(&o.m_Handle, r.numbers[0], &out.standard);
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"removeAllItemsFromWishlist", 1, {}, RKWSLibAE::RESULT_STANDARD,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_removeAllItemsFromWishlist(&o.m_Handle, &out.standard);
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"checkTitleInWishlist", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_checkTitleInWishlist(&o.m_Handle, r.numbers[0], &out.flag);
        },
        nullptr, RequestLog::Status},
    {"checkTitlesInWishlist", 2, {{"titleids", PropertyKind::IntArray}, {"typefilter", kInt}},
        RKWSLibAE::RESULT_TITLES_IN_WISHLIST,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            AEArray<int> ids(r.ids);
            return RK_WS_checkTitlesInWishlist(&o.m_Handle, ids.GetSize(), ids.GetData(), r.numbers[0], &out.bools);
        },
        nullptr, RequestLog::Status},
    {"doPurchaseSavedBilling", 2, {{"skuid", kInt}, {"ipaddress", kString}, {"useprepaidfund", PropertyKind::Bool}},
        RKWSLibAE::RESULT_PURCHASE,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_doPurchaseSavedBilling(&o.m_Handle, r.numbers[0], r.texts[0].CString(), r.flag, &out.purchase);
        },
        nullptr, RequestLog::Status, kDropsUserData},
    {"checkForPurchasedTitle", 2, {{"titleid", kInt}}, RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_checkForPurchasedTitle(&o.m_Handle, r.numbers[0], &out.flag);
        },
        nullptr, RequestLog::Status},
    {"checkForPurchasedSku", 2, {{"skuid", kInt}}, RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_checkForPurchasedSku(&o.m_Handle, r.numbers[0], &out.flag);
        },
        nullptr, RequestLog::Status},
    {"checkAdultVerificationEnabled", 1, {}, RKWSLibAE::RESULT_ADULT_VERIFICATION_ENABLED,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_checkAdultVerificationEnabled(&o.m_Handle, &out.adultEnabled);
        },
        nullptr, RequestLog::Status},
    {"checkAdultVerificationPin", 2, {{"pin", kInt}}, RKWSLibAE::RESULT_ADULT_VERIFICATION_PIN,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_checkAdultVerificationPin(&o.m_Handle, r.numbers[0], &out.adultPin);
        },
        nullptr, RequestLog::Status},
    {"assignGiftCertificateToUser", 2, {{"giftcertificatecode", kString}}, RKWSLibAE::RESULT_GIFT_CERTIFICATE,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_assignGiftCertificateToUser(&o.m_Handle, r.texts[0].CString(), &out.giftCertificate);
        },
        nullptr, RequestLog::Status},
    {"checkRentalExpiration", 2, {{"passid", kInt}}, RKWSLibAE::RESULT_RENTAL_EXPIRATION,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_checkRentalExpiration(&o.m_Handle, r.numbers[0], &out.rental);
        },
        nullptr, RequestLog::Status},
    {"getStreamingAssetLocation", 2, {{"passid", kInt}, {"fileprofile", kInt}},
        RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getStreamingAssetLocation(&o.m_Handle, r.numbers[0], r.numbers[1], &out.streaming);
        },
        nullptr, RequestLog::Status},
    {"getStreamingBonusAssetLocation", 2, {{"bonusassetid", kInt}}, RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getStreamingBonusAssetLocation(&o.m_Handle, r.numbers[0], &out.streaming);
        },
        nullptr, RequestLog::Status},
    {"loadLastStreamingAssetLocation", 2, {{"passid", kInt}, {"fileprofile", kInt}},
        RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_loadLastStreamingAssetLocation(&o.m_Handle, r.numbers[0], r.numbers[1], &out.streaming);
        },
        nullptr, RequestLog::Status},
    {"manageStreamingInstanceStatus", 2,
        {{"streamid", kString}, {"streamstatus", kInt}, {"stoptimeSeconds", kInt}}, RKWSLibAE::RESULT_STANDARD,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_manageStreamingInstanceStatus(
                &o.m_Handle, r.texts[0].CString(), r.numbers[0], r.numbers[1], &out.standard);
        },
        nullptr, RequestLog::Status},
    {"getTHXMediaDirector", 2, {{"passid", kInt}, {"fileprofile", kInt}, {"audioprofile", kInt}},
        RKWSLibAE::RESULT_THX_MEDIA_DIRECTOR,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getTHXMediaDirector(&o.m_Handle, r.numbers[0], r.numbers[1], r.numbers[2], &out.thx);
        },
        nullptr, RequestLog::Status},
    {"getTHXMediaDirectorBonusAsset", 2, {{"bonusassetid", kInt}, {"fileprofile", kInt}, {"bonusassettype", kInt}},
        RKWSLibAE::RESULT_THX_MEDIA_DIRECTOR,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_getTHXMediaDirectorBonusAsset(
                &o.m_Handle, r.numbers[0], r.numbers[1], r.numbers[2], &out.thx);
        },
        nullptr, RequestLog::Status},
    {"getEmailAddress", 1, {}, RKWSLibAE::RESULT_EMAIL_ADDRESS,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getEmailAddress(&o.m_Handle, &out.email);
        },
        nullptr, RequestLog::Status},
    {"getBillingInfo", 1, {}, RKWSLibAE::RESULT_BILLING_INFO,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getBillingInfo(&o.m_Handle, &out.billing);
        },
        nullptr, RequestLog::Status},
    {"getPrePaidCardBalance", 1, {}, RKWSLibAE::RESULT_PREPAID_CARD_BALANCE,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getPrePaidCardBalance(&o.m_Handle, &out.prepaid);
        },
        nullptr, RequestLog::Status},
    {"getConfig", 1, {}, RKWSLibAE::RESULT_CONFIG,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getConfig(&o.m_Handle, &out.config);
        },
        nullptr, RequestLog::Status},
    {"getSettingsPageInfo", 1, {}, RKWSLibAE::RESULT_SETTINGS_PAGE_INFO,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getSettingsPageInfo(&o.m_Handle, &out.settingsPage);
        },
        nullptr, RequestLog::Status},
    {"getCountryID", 1, {}, RKWSLibAE::RESULT_INT,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getCountryID(&o.m_Handle, &out.number);
        },
        nullptr, RequestLog::Status},
    {"setAudioDefaultProperty", 2, {{"audioprofile", kInt}}, RKWSLibAE::RESULT_STANDARD,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_setAudioDefaultProperty(&o.m_Handle, r.numbers[0], &out.standard);
        },
        nullptr, RequestLog::Status},
    {"getAudioDefaultProperty", 1, {}, RKWSLibAE::RESULT_INT,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getAudioDefaultProperty(&o.m_Handle, &out.number);
        },
        nullptr, RequestLog::Status},
    {"calcOrderTax", 2, {{"skuid", kInt}}, RKWSLibAE::RESULT_ORDER_TAX,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            return RK_WS_calcOrderTax(&o.m_Handle, r.numbers[0], &out.orderTax);
        },
        nullptr, RequestLog::Status},
};
const uint32_t RKWSLibRequests::kMethodCount = sizeof kMethods / sizeof kMethods[0];

const AsyncMethod* RKWSLibRequests::Find(const char* name)
{
    for (const AsyncMethod& m : kMethods)
        if (std::strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// --- the handler ---

void RKWSLibAE::StartRequest(const char* name, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet)
{
    RKWSAELog traceScope("RKWSLibAE", name, g_logArea.Get());
    const AsyncMethod& method = *RKWSLibRequests::Find(name);
    const bool isInit = &method == &RKWSLibRequests::kMethods[0];
    if (isInit && IsInitialized()) {
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR, "RKWSLibAE::init left since Already initialized!\n");
        retValToSet.SetInt(kAlreadyInitialized);
        return;
    }
    if (!isInit && !IsInitialized()) {
        retValToSet.SetInt(kNotInitialized);
        return;
    }
    if (m_Thread != nullptr) {
        retValToSet.SetInt(kRequestPending);
        return;
    }
    if (!HasRequestShape(arguments, method.arrayLength)) {
        retValToSet.SetInt(kBadArgument);
        return;
    }
    ASObject* array = arguments[0]->ReadObject();
    RequestRecord* record = AE_NEW RequestRecord;
    if (record == nullptr) {
        retValToSet.SetInt(kClientFailed);
        return;
    }
    record->owner = this;
    record->method = &method;
    if (method.arrayLength == 2 && !ReadRequest(method, array->GetArrayElement(1)->ReadObject(), *record)) {
        AETypes_ScalarDelete(record);
        retValToSet.SetInt(kBadArgument);
        return;
    }
    m_Callback = array->GetArrayElement(0)->ReadObject()->AddRef();
    if (method.started != nullptr)
        method.started(*this, *record);
    if (method.dropsUserData)
        StopPagePrefetch();
    m_Idle = false;
    if (!RunThread(name, &RKWSLib::Request, record)) {
        // Nothing will come back: the request leaves nothing behind.
        m_Callback->Release();
        m_Callback = nullptr;
        AETypes_ScalarDelete(record);
        retValToSet.SetInt(kClientFailed);
        return;
    }
    asObject.StartUpdates();
    retValToSet.SetInt(kStarted);
    if (isInit)
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLibAE::init left\n");
}

bool RKWSLibAE::RunThread(const char* name, void (*body)(void*), void* record)
{
    KernelLock lock(m_ThreadMutex);
    return LaunchWorker(m_Thread, name, body, record);
}

bool RKWSLibAE::LaunchWorker(RKThread*& slot, const char* name, void (*body)(void*), void* record)
{
    slot = RKThread::CreateThread();
    if (slot != nullptr && slot->Run(name, body, record))
        return true;
    RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR, "Failed to launch worker thread: %s!\n", name);
    RKThread::DestroyThread(slot);
    slot = nullptr;
    return false;
}

// --- the worker ---

void RKWSLib::Request(void* arg)
{
    RequestRecord* record = static_cast<RequestRecord*>(arg);
    RKWSLibAE& owner = *record->owner;
    const AsyncMethod& method = *record->method;
    if (method.dropsUserData)
        owner.AwaitPagePrefetchEnd();
    const RK_WS_Status status = method.call(owner, *record, owner.m_Result.payload);
    switch (method.log) {
    case RequestLog::Status:
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLib::%s, ret:%d\n", method.name, status);
        break;
    case RequestLog::BoxArt:
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLib::getBoxArtImage,ret:%d,boxartprefix:%s\n", status,
            record->texts[0].CString());
        break;
    case RequestLog::None:
        break;
    }
    owner.m_Result.type = method.type;
    owner.m_Result.code = status;
    owner.m_ResultReady.store(true, std::memory_order_release);
    AETypes_ScalarDelete(record);
}

// --- the asynchronous methods ---

#define RKWSLIB_ASYNC(name)                                                                                            \
    void RKWSLibAE::name(RKWSLIB_HANDLER_ARGS)                                                                         \
    {                                                                                                                  \
        StartRequest(#name, asObject, arguments, retValToSet);                                                         \
    }
RKWSLIB_ASYNC(init)
RKWSLIB_ASYNC(getNavigation)
RKWSLIB_ASYNC(getTitles)
RKWSLIB_ASYNC(getTitleListing)
RKWSLIB_ASYNC(searchForTitle)
RKWSLIB_ASYNC(getRecommendedTitles)
RKWSLIB_ASYNC(translateSkuID)
RKWSLIB_ASYNC(getTvEpisodeListing)
RKWSLIB_ASYNC(getTvEpisodeListByTitleID)
RKWSLIB_ASYNC(getAllTvEpisodeListings)
RKWSLIB_ASYNC(authorizeDevice)
RKWSLIB_ASYNC(deactivateDevice)
RKWSLIB_ASYNC(checkAuthToken)
RKWSLIB_ASYNC(getBoxArtImage)
RKWSLIB_ASYNC(getMyVideos)
RKWSLIB_ASYNC(getWishlistItems)
RKWSLIB_ASYNC(addItemToWishlist)
RKWSLIB_ASYNC(removeItemFromWishlist)
RKWSLIB_ASYNC(removeAllItemsFromWishlist)
RKWSLIB_ASYNC(checkTitleInWishlist)
RKWSLIB_ASYNC(checkTitlesInWishlist)
RKWSLIB_ASYNC(doPurchaseSavedBilling)
RKWSLIB_ASYNC(checkForPurchasedTitle)
RKWSLIB_ASYNC(checkForPurchasedSku)
RKWSLIB_ASYNC(checkAdultVerificationEnabled)
RKWSLIB_ASYNC(checkAdultVerificationPin)
RKWSLIB_ASYNC(assignGiftCertificateToUser)
RKWSLIB_ASYNC(checkRentalExpiration)
RKWSLIB_ASYNC(getStreamingAssetLocation)
RKWSLIB_ASYNC(getStreamingBonusAssetLocation)
RKWSLIB_ASYNC(loadLastStreamingAssetLocation)
RKWSLIB_ASYNC(manageStreamingInstanceStatus)
RKWSLIB_ASYNC(getTHXMediaDirector)
RKWSLIB_ASYNC(getTHXMediaDirectorBonusAsset)
RKWSLIB_ASYNC(getEmailAddress)
RKWSLIB_ASYNC(getBillingInfo)
RKWSLIB_ASYNC(getPrePaidCardBalance)
RKWSLIB_ASYNC(getConfig)
RKWSLIB_ASYNC(getSettingsPageInfo)
RKWSLIB_ASYNC(getCountryID)
RKWSLIB_ASYNC(getFileType)
RKWSLIB_ASYNC(updateLocalCache)
RKWSLIB_ASYNC(checkBandwidth)
RKWSLIB_ASYNC(calcOrderTax)
RKWSLIB_ASYNC(getLocalIPAddr)
RKWSLIB_ASYNC(setAudioDefaultProperty)
RKWSLIB_ASYNC(getAudioDefaultProperty)
#undef RKWSLIB_ASYNC
