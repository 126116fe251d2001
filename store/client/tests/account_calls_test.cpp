// The account, wishlist and purchase calls end to end against the loopback scripted peer:
// requests, result records, statuses, log lines, the user-data cache and the effects of a
// successful answer on the handle (token) and on the cache (purges, wishlist flags).
#include "ServiceCallTestSupport.h"

namespace {

using namespace calltest;

// Page 3 with 20 items per page. This becomes the request fields CurrentPageNumber 3 and
// ItemsPerPage 20, and the middle of the cache keys "2,3,20,1" and "3,20,1,2,2".
const RK_WS_PageInfo kPage = {3, 20};

// ---- Answers and their records ------------------------------------------------------------------

void ExpectStandard(int responseCode, const char* message, int code)
{
    // A standard record must echo the scripted answer: for code 3, the code is 3 and the message
    // reads "message 3".
    EXPECT_EQ(responseCode, code);
    EXPECT_STREQ(message, ("message " + std::to_string(code)).c_str());
}

std::string VideosPageXml(int code)
{
    // Also serves as the answer for the wishlist in OtherPagesAreOtherRows, because both page
    // records take the same members.
    return recordtest::Xml(recordtest::VideosPageMembers<RK_WS_MyVideosResponse>(code));
}

template <class Record, int Tag> TagFields OwnTag(const Record& r)
{
    // Each pair gives the address of a record's typeTag and the tag it must hold after the call.
    return {{&r.typeTag, Tag}};
}

template <class Page, int Tag> TagFields PageTags(const Page& r)
{
    // Both page records, wishlist included, must also tag their Titles array as a my-video array.
    return {{&r.typeTag, Tag}, {&r.Titles.typeTag, RK_WS_TAG_MY_VIDEO_ARRAY}};
}

// ---- The calls ----------------------------------------------------------------------------------

CallCase AuthorizeDevice()
{
    // The pin 4711 goes out as RK1:Pin "4711". A code-3 answer must give RK_WS_ERR_GENERIC, and
    // the log line reports both the return and the code.
    return {"RK_WS_authorizeDevice", "authorizeDevice", kStreaming, {{"RK1:Pin", "4711"}},
        [](int code) { return recordtest::Xml(recordtest::AuthorizeMembers(code, "TRUE")); },
        RecordCall<RK_WS_AuthorizeDeviceResponse>(
            OwnTag<RK_WS_AuthorizeDeviceResponse, RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_AuthorizeDeviceResponse* r) { return RK_WS_authorizeDevice(h, 4711, r); },
            [](const RK_WS_AuthorizeDeviceResponse& r, int code) {
                recordtest::Expect(recordtest::AuthorizeMembers(code, "TRUE"), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_authorizeDevice")};
}

// A call whose record is a standard response.
CallCase Standard(const char* function, const char* operation, std::vector<Field> fields,
    std::function<RK_WS_Status(RK_WS_Handle*, RK_WS_StandardResponse*)> call)
{
    // A shared row for calls whose answer holds only a code and a message. It is used by
    // deactivation and by the three wishlist edits.
    return {function, operation, kStreaming, std::move(fields), Std,
        RecordCall<RK_WS_StandardResponse>(OwnTag<RK_WS_StandardResponse, RK_WS_TAG_STANDARD_RESPONSE>, call,
            [](const RK_WS_StandardResponse& r, int code) { ExpectStandard(r.ResponseCode, r.ResponseMessage, code); }),
        RK_WS_ERR_GENERIC, RetAndCode(function)};
}

CallCase CheckAuthToken()
{
    // The answer text ignores the code, so the slot for code 3 expects RK_WS_OK rather than an
    // error.
    return {"RK_WS_checkAuthToken", "checkAuthToken", kStreaming, {}, [](int) { return std::string("true"); },
        ValueCall<bool>([](RK_WS_Handle* h, bool* v) { return RK_WS_checkAuthToken(h, v); }, true), RK_WS_OK,
        Result("RK_WS_checkAuthToken")};
}

CallCase GetCountryID()
{
    return {"RK_WS_getCountryID", "GetCountryID", kStreaming, {}, [](int) { return std::string("44"); },
        ValueCall<int>([](RK_WS_Handle* h, int* v) { return RK_WS_getCountryID(h, v); }, 44), RK_WS_OK,
        [](int error, int, bool answered) {
            // For example, "RK_WS_getCountryID, ret:0,countryid:44" when answered, and
            // "countryid:0" when no answer was read.
            return "RK_WS_getCountryID, ret:" + std::to_string(error) + ",countryid:" + (answered ? "44" : "0");
        }};
}

CallCase GetConfig()
{
    return {"RK_WS_getConfig", "getConfig", kStreaming, {},
        [](int code) { return recordtest::Xml(recordtest::ConfigMembers(code)); },
        RecordCall<RK_WS_ConfigResponse>(
            OwnTag<RK_WS_ConfigResponse, RK_WS_TAG_CONFIG_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_ConfigResponse* r) { return RK_WS_getConfig(h, r); },
            [](const RK_WS_ConfigResponse& r, int code) { recordtest::Expect(recordtest::ConfigMembers(code), r); }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getConfig")};
}

CallCase GetEmailAddress()
{
    return {"RK_WS_getEmailAddress", "getEmailAddress", kStreaming, {},
        [](int code) { return recordtest::Xml(recordtest::EmailMembers(code)); },
        RecordCall<RK_WS_EmailAddressResponse>(
            OwnTag<RK_WS_EmailAddressResponse, RK_WS_TAG_EMAIL_ADDRESS_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_EmailAddressResponse* r) { return RK_WS_getEmailAddress(h, r); },
            [](const RK_WS_EmailAddressResponse& r, int code) {
                recordtest::Expect(recordtest::EmailMembers(code), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getEmailAddress")};
}

CallCase GetBillingInfo()
{
    // Unlike most calls here, billing expects a status of its own (-1011) for code 3 instead of
    // RK_WS_ERR_GENERIC.
    return {"RK_WS_getBillingInfo", "getBillingInfo", kStreaming, {},
        [](int code) { return recordtest::Xml(recordtest::BillingMembers(code)); },
        RecordCall<RK_WS_BillingInfoResponse>(
            OwnTag<RK_WS_BillingInfoResponse, RK_WS_TAG_BILLING_INFO_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_BillingInfoResponse* r) { return RK_WS_getBillingInfo(h, r); },
            [](const RK_WS_BillingInfoResponse& r, int code) {
                recordtest::Expect(recordtest::BillingMembers(code), r);
            }),
        -1011, RetAndCode("RK_WS_getBillingInfo")};
}

template <class Record, int Tag>
CallCase Balance(const char* function, const char* operation, std::vector<Field> fields,
    std::function<RK_WS_Status(RK_WS_Handle*, Record*)> call, RK_WS_Status statusOfCode3)
{
    // Shared by the prepaid card balance and gift certificate calls. The answer appends Balance
    // 2500 to the standard members, and the caller chooses the code-3 status.
    return {function, operation, kStreaming, std::move(fields),
        [](int code) { return Std(code) + E("Balance", "2500"); },
        RecordCall<Record>(OwnTag<Record, Tag>, call,
            [](const Record& r, int code) {
                ExpectStandard(r.ResponseCode, r.ResponseMessage, code);
                EXPECT_EQ(r.Balance, 2500);
            }),
        statusOfCode3, RetAndCode(function)};
}

CallCase GetSettingsPageInfo()
{
    return {"RK_WS_getSettingsPageInfo", "getSettingsPageInfo", kStreaming, {},
        [](int code) { return recordtest::Xml(recordtest::SettingsPageMembers(code)); },
        RecordCall<RK_WS_SettingsPageInfoResponse>(
            OwnTag<RK_WS_SettingsPageInfoResponse, RK_WS_TAG_SETTINGS_PAGE_INFO_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_SettingsPageInfoResponse* r) { return RK_WS_getSettingsPageInfo(h, r); },
            [](const RK_WS_SettingsPageInfoResponse& r, int code) {
                recordtest::Expect(recordtest::SettingsPageMembers(code), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getSettingsPageInfo")};
}

CallCase DoPurchaseSavedBilling()
{
    // The operation name is spelled with a lowercase "billing", unlike the function. The prepaid
    // choice true goes out as "yes".
    return {"RK_WS_doPurchaseSavedBilling", "doPurchaseSavedbilling", kStreaming,
        {{"RK1:SkuID", "77"}, {"RK1:IPAddress", "10.1.2.3"}, {"RK1:UsePrePaidFunds", "yes"}},
        [](int code) { return recordtest::Xml(recordtest::PurchaseMembers(code)); },
        RecordCall<RK_WS_PurchaseResponse>(
            OwnTag<RK_WS_PurchaseResponse, RK_WS_TAG_PURCHASE_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_PurchaseResponse* r) {
                return RK_WS_doPurchaseSavedBilling(h, 77, "10.1.2.3", true, r);
            },
            [](const RK_WS_PurchaseResponse& r, int code) {
                recordtest::Expect(recordtest::PurchaseMembers(code), r);
            }),
        -1009, RetAndCode("RK_WS_doPurchaseSavedBilling")};
}

CallCase CheckAdultVerificationEnabled()
{
    // The answer capitalises "True", and the record must still read it as true.
    return {"RK_WS_checkAdultVerificationEnabled", "checkAdultVerificationEnabled", kStreaming, {},
        [](int code) { return Std(code) + E("IsAdultVerificationEnabled", "True"); },
        RecordCall<RK_WS_AdultVerificationEnabledResponse>(
            OwnTag<RK_WS_AdultVerificationEnabledResponse, RK_WS_TAG_ADULT_VERIFICATION_ENABLED_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_AdultVerificationEnabledResponse* r) {
                return RK_WS_checkAdultVerificationEnabled(h, r);
            },
            [](const RK_WS_AdultVerificationEnabledResponse& r, int code) {
                ExpectStandard(r.ResponseCode, r.ResponseMessage, code);
                EXPECT_TRUE(r.IsAdultVerificationEnabled);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_checkAdultVerificationEnabled")};
}

CallCase CheckAdultVerificationPin()
{
    // The pin 42 goes out padded to "0042"; PinGoesOutAsAtLeastFourDigits covers the padding.
    return {"RK_WS_checkAdultVerificationPin", "checkAdultVerificationPin", kStreaming, {{"RK1:Pin", "0042"}},
        [](int code) { return Std(code) + E("IsPinVerified", "true"); },
        RecordCall<RK_WS_AdultVerificationPinResponse>(
            OwnTag<RK_WS_AdultVerificationPinResponse, RK_WS_TAG_ADULT_VERIFICATION_PIN_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_AdultVerificationPinResponse* r) {
                return RK_WS_checkAdultVerificationPin(h, 42, r);
            },
            [](const RK_WS_AdultVerificationPinResponse& r, int code) {
                ExpectStandard(r.ResponseCode, r.ResponseMessage, code);
                EXPECT_TRUE(r.IsPinVerified);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_checkAdultVerificationPin")};
}

CallCase CheckRentalExpiration()
{
    // ShouldDisplay is answered as "1" and must read as true.
    return {"RK_WS_checkRentalExpiration", "checkRentalExpiration", kStreaming, {{"RK1:PassId", "31"}},
        [](int code) { return Std(code) + E("ShouldDisplay", "1") + E("HoursRemaining", "5"); },
        RecordCall<RK_WS_RentalExpirationResponse>(
            OwnTag<RK_WS_RentalExpirationResponse, RK_WS_TAG_RENTAL_EXPIRATION_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_RentalExpirationResponse* r) { return RK_WS_checkRentalExpiration(h, 31, r); },
            [](const RK_WS_RentalExpirationResponse& r, int code) {
                ExpectStandard(r.ResponseCode, r.ResponseMessage, code);
                EXPECT_TRUE(r.ShouldDisplay);
                EXPECT_EQ(r.HoursRemaining, 5);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_checkRentalExpiration")};
}

CallCase GetWishlistItems()
{
    // The arguments 2, &kPage and 1 become sortOrder 2, page 3 of 20 and TitleType "tv". They also
    // form the cache key "2,3,20,1".
    return {"RK_WS_getWishlistItems", "getWishlistItems", kStreaming,
        {{"RK1:sortOrder", "2"}, {"RK1:CurrentPageNumber", "3"}, {"RK1:ItemsPerPage", "20"}, {"RK1:TitleType", "tv"}},
        [](int code) { return recordtest::Xml(recordtest::WishlistMembers(code)); },
        RecordCall<RK_WS_WishlistResponse>(
            PageTags<RK_WS_WishlistResponse, RK_WS_TAG_WISHLIST_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_WishlistResponse* r) { return RK_WS_getWishlistItems(h, 2, &kPage, 1, r); },
            [](const RK_WS_WishlistResponse& r, int code) {
                recordtest::Expect(recordtest::WishlistMembers(code), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getWishlistItems")};
}

CallCase GetMyVideos()
{
    // On the streaming service, the operation is getMyStreamingVideos. The three trailing
    // arguments 1, 2, 2 appear as PurchaseType, TitleType and WatchStatusFilter, and they close
    // the cache key "3,20,1,2,2".
    return {"RK_WS_getMyVideos", "getMyStreamingVideos", kStreaming,
        {{"RK1:CurrentPageNumber", "3"}, {"RK1:ItemsPerPage", "20"}, {"RK1:PurchaseType", "buy"},
            {"RK1:TitleType", "movies"}, {"RK1:WatchStatusFilter", "NotAvailable"}},
        VideosPageXml,
        RecordCall<RK_WS_MyVideosResponse>(
            PageTags<RK_WS_MyVideosResponse, RK_WS_TAG_MY_VIDEOS_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_MyVideosResponse* r) { return RK_WS_getMyVideos(h, &kPage, 1, 2, 2, r); },
            [](const RK_WS_MyVideosResponse& r, int code) {
                recordtest::Expect(recordtest::VideosPageMembers<RK_WS_MyVideosResponse>(code), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getMyVideos")};
}

CallCase CheckForPurchasedTitle()
{
    // The operation name differs from the function name: the title's id is sent as RK1:TitleID to
    // checkForPurchasedStreamByTitleID.
    return {"RK_WS_checkForPurchasedTitle", "checkForPurchasedStreamByTitleID", kStreaming, {{"RK1:TitleID", "501"}},
        [](int) { return std::string("true"); },
        ValueCall<bool>([](RK_WS_Handle* h, bool* v) { return RK_WS_checkForPurchasedTitle(h, 501, v); }, true),
        RK_WS_OK, Result("RK_WS_checkForPurchasedTitle")};
}

// The catalogue's listing tells whether the title is on the wishlist.
CallCase CheckTitleInWishlist()
{
    // The answer goes to the catalogue path and holds a full title listing. Unlike the other value
    // calls, a code-3 answer must fail with RK_WS_ERR_GENERIC.
    return {"RK_WS_checkTitleInWishlist", "getTitleListing", kCatalogue, {{"RK1:TitleID", "501"}},
        [](int code) { return TitleXml(501) + Std(code) + E("IsAvailInUserWishList", "true"); },
        ValueCall<bool>([](RK_WS_Handle* h, bool* v) { return RK_WS_checkTitleInWishlist(h, 501, v); }, true),
        RK_WS_ERR_GENERIC, Result("RK_WS_checkTitleInWishlist")};
}

std::vector<CallCase> Cases()
{
    // The order matters: DeactivationSendsAnEmptyTokenFromThenOn takes deactivation as Cases()[1].
    return {
        AuthorizeDevice(),
        Standard("RK_WS_deactivateDevice", "deactivateDevice", {},
            [](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_deactivateDevice(h, r); }),
        CheckAuthToken(),
        GetCountryID(),
        GetConfig(),
        GetEmailAddress(),
        GetBillingInfo(),
        Balance<RK_WS_PrePaidCardBalanceResponse, RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE>(
            "RK_WS_getPrePaidCardBalance", "showPrePaidCardBalance", {},
            [](RK_WS_Handle* h, RK_WS_PrePaidCardBalanceResponse* r) { return RK_WS_getPrePaidCardBalance(h, r); },
            RK_WS_ERR_GENERIC),
        GetSettingsPageInfo(),
        DoPurchaseSavedBilling(),
        Balance<RK_WS_GiftCertificateResponse, RK_WS_TAG_GIFT_CERTIFICATE_RESPONSE>(
            "RK_WS_assignGiftCertificateToUser", "assignGiftCertificateToUser",
            {{"RK1:GiftCertificateCode", "GC-1 &amp; 2"}},
            [](RK_WS_Handle* h, RK_WS_GiftCertificateResponse* r) {
                // The request must carry the ampersand escaped, as "GC-1 &amp; 2" in the expected
                // field.
                return RK_WS_assignGiftCertificateToUser(h, "GC-1 & 2", r);
            },
            RK_WS_ERR_GENERIC),
        CheckAdultVerificationEnabled(),
        CheckAdultVerificationPin(),
        CheckRentalExpiration(),
        GetWishlistItems(),
        Standard("RK_WS_addItemToWishlist", "addItemToWishlist", {{"RK1:TitleID", "501"}},
            [](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_addItemToWishlist(h, 501, r); }),
        Standard("RK_WS_removeItemFromWishlist", "removeItemFromWishList", {{"RK1:TitleID", "501"}},
            [](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_removeItemFromWishlist(h, 501, r); }),
        Standard("RK_WS_removeAllItemsFromWishlist", "removeAllItemsFromWishList", {},
            [](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_removeAllItemsFromWishlist(h, r); }),
        CheckTitleInWishlist(),
        GetMyVideos(),
        CheckForPurchasedTitle(),
    };
}

// The calls whose record or value can be kept in the user-data table, by name and key.
struct UserDataRow {
    // The case that is run, and the name and key its answer is stored under. Calls without
    // arguments use the empty key.
    CallCase call;
    const char* name;
    const char* key;
};

std::vector<UserDataRow> CachedCalls()
{
    // The keys list the call arguments in order. Wishlist is sort order, page, items per page,
    // title type: 2,3,20,1. My videos is page, items per page and its three codes: 3,20,1,2,2.
    return {{GetEmailAddress(), "getEmailAddress", ""}, {GetBillingInfo(), "getBillingInfo", ""},
        {GetSettingsPageInfo(), "getSettingsPageInfo", ""}, {GetWishlistItems(), "getWishlistItems", "2,3,20,1"},
        {GetMyVideos(), "getMyVideos", "3,20,1,2,2"}};
}

HandleOptions UserDataCache(int accessType = RK_WS_ACCESS_STREAM)
{
    HandleOptions options;
    options.cacheType = 1;
    // Only the user-data bit is set. UserDataIsNotCachedWithAResponseCodeOrWithoutItsCacheBit
    // shows that the box-art bit alone stores nothing.
    options.cacheData = RK_WS_CACHE_DATA_USERDATA;
    options.accessType = accessType;
    return options;
}

bool HasRow(Handle& handle, const char* name, const char* key)
{
    RKString value;
    // Only whether the row exists counts; the stored value is discarded.
    return handle.impl().m_Cache->ReadUserData(name, key, value);
}

// The stored wishlist flag of a title: 1, 0, or -1 for none.
int Flag(Handle& handle, int titleID)
{
    bool flag = false;
    // A failed read gives -1, so a missing flag can be told apart from a stored false.
    return handle.impl().m_Cache->ReadWishlistFlag(titleID, flag) ? (flag ? 1 : 0) : -1;
}

// Rows every cache test starts from: one user-data answer, cached wishlist pages, two flags.
void SeedUserData(Handle& handle)
{
    CacheInterface& cache = *handle.impl().m_Cache;
    ASSERT_TRUE(cache.WriteUserData("getEmailAddress", "", "row"));
    // No call in these tests uses the key "0,1,10,0", so this row can only disappear through a
    // purge of all user data.
    ASSERT_TRUE(cache.WriteUserData("getWishlistItems", "0,1,10,0", "row"));
    ASSERT_TRUE(cache.WriteWishlistFlag(7, true));
    ASSERT_TRUE(cache.WriteWishlistFlag(8, false));
}

// What of the seeded rows is left: email row, wishlist pages, flag of 7, flag of 8.
std::vector<int> Seeded(Handle& handle)
{
    // The untouched seed reads {1,1,1,0}, and a full purge reads {0,0,-1,-1}.
    return {HasRow(handle, "getEmailAddress", "") ? 1 : 0, HasRow(handle, "getWishlistItems", "0,1,10,0") ? 1 : 0,
        Flag(handle, 7), Flag(handle, 8)};
}

// The AuthToken the last request carried in its device settings header entry.
std::string SentToken()
{
    const std::string body = LastRequest().body;
    // The search for AuthToken starts at this entry, so an AuthToken earlier in the body is not
    // picked up. If the entry were missing, the empty string would be found at 0 and the whole
    // body searched.
    const std::string entry = soaptest::StartTag(body, "RK1:StreamDeviceRequestSettings");
    EXPECT_FALSE(entry.empty());
    const size_t start = body.find(entry);
    return soaptest::Text(body.substr(start), "RK1:AuthToken");
}

// Runs a call that fills a record and releases the record.
template <class Record> RK_WS_Status Call(const std::function<RK_WS_Status(Record*)>& call)
{
    Record r;
    // The record is zeroed before the call and released after it whatever the status, so records
    // of refused calls go through release as well.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    const RK_WS_Status status = call(&r);
    RK_WS_release(&r);
    return status;
}

// ---- Requests, records, statuses, log lines -------------------------------------------------------

RKWS_CALL_TABLE_TESTS(AccountCalls, Cases, EachCallSendsItsRequestAndFillsItsRecord, RK_WS_ACCESS_STREAM);

// The calls that go to the download service on a handle with download access, with the operations
// of that service in place of their streaming ones.
CallCase OnDownloadService(CallCase c, const char* operation)
{
    // Only the operation and the path change; the fields, answer, checks and log line of the case
    // stay the same.
    c.operation = operation;
    c.path = kDownload;
    return c;
}

std::vector<CallCase> DownloadCases()
{
    return {OnDownloadService(GetMyVideos(), "getMyVideos"),
        OnDownloadService(CheckForPurchasedTitle(), "checkForPurchasedTitle")};
}

// The same table tests, run on a handle with download access against the two download cases.
RKWS_CALL_TABLE_TESTS(DownloadCalls, DownloadCases, EachCallSendsItsRequestToTheDownloadService, RK_WS_ACCESS_DOWNLOAD);

TEST(AccountCalls, ResponseCodesMapByTheCallsTable)
{
    Handle handle;
    const struct {
        CallCase call;
        std::vector<std::pair<int, RK_WS_Status>> codes;
    } tables[] = {
        {AuthorizeDevice(), {{1, -1005}, {2, -1006}, {3, -1004}, {-1, -1004}}},
        {DoPurchaseSavedBilling(),
            {{1, -1007}, {12, -1018}, {13, -1004}, {20, -1028}, {21, -1021}, {22, -1022}, {23, -1004}}},
        {GetBillingInfo(), {{1, -1008}, {2, -1017}, {4, -1012}, {5, -1004}}},
        {Balance<RK_WS_GiftCertificateResponse, RK_WS_TAG_GIFT_CERTIFICATE_RESPONSE>(
             "RK_WS_assignGiftCertificateToUser", "assignGiftCertificateToUser", {{"RK1:GiftCertificateCode", "GC"}},
             [](RK_WS_Handle* h, RK_WS_GiftCertificateResponse* r) {
                 return RK_WS_assignGiftCertificateToUser(h, "GC", r);
             },
             RK_WS_ERR_GENERIC),
            {{1, -1019}, {2, -1020}, {3, -1004}}},
        {GetEmailAddress(), {{1, -1004}, {21, -1004}}},
    };
    for (const auto& table : tables) {
        for (const auto& code : table.codes) {
            CallCase c = table.call;
            // The slot is reused as the status expected for whichever code is answered. For
            // example, authorizeDevice answered with code 2 must give -1006, and codes 3 and -1
            // both give -1004.
            c.statusOfCode3 = code.second;  // the status expected for this code
            ExpectAnswered(handle.get(), c, code.first);
        }
    }
}

TEST(AccountCalls, MissingRequiredArgumentsAreRefusedBeforeAnyRequest)
{
    Handle handle;
    const struct {
        const char* what;
        std::function<RK_WS_Status(RK_WS_Handle*)> call;
    } cases[] = {
        {"null IP address",
            [](RK_WS_Handle* h) {
                return Call<RK_WS_PurchaseResponse>(
                    [h](RK_WS_PurchaseResponse* r) { return RK_WS_doPurchaseSavedBilling(h, 77, nullptr, true, r); });
            }},
        {"null gift code",
            [](RK_WS_Handle* h) {
                return Call<RK_WS_GiftCertificateResponse>(
                    [h](RK_WS_GiftCertificateResponse* r) { return RK_WS_assignGiftCertificateToUser(h, nullptr, r); });
            }},
        {"empty gift code",
            [](RK_WS_Handle* h) {
                return Call<RK_WS_GiftCertificateResponse>(
                    [h](RK_WS_GiftCertificateResponse* r) { return RK_WS_assignGiftCertificateToUser(h, "", r); });
            }},
        {"null page of the wishlist",
            [](RK_WS_Handle* h) {
                return Call<RK_WS_WishlistResponse>(
                    [h](RK_WS_WishlistResponse* r) { return RK_WS_getWishlistItems(h, 0, nullptr, 0, r); });
            }},
        {"null page of my videos",
            [](RK_WS_Handle* h) {
                return Call<RK_WS_MyVideosResponse>(
                    [h](RK_WS_MyVideosResponse* r) { return RK_WS_getMyVideos(h, nullptr, 0, 0, 0, r); });
            }},
        {"null out value", [](RK_WS_Handle* h) { return RK_WS_checkAuthToken(h, nullptr); }},
        {"null out flag", [](RK_WS_Handle* h) { return RK_WS_checkTitleInWishlist(h, 5, nullptr); }},
        {"null record", [](RK_WS_Handle* h) { return RK_WS_getEmailAddress(h, nullptr); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A refusal must come before any request and before any log line. Both the request count
        // and the log started here must stay unchanged.
        const size_t before = RequestCount();
        StartLog();
        EXPECT_EQ(c.call(handle.get()), RK_WS_ERR_INVALID_PARAMETER);
        EXPECT_EQ(RequestCount(), before);
        EXPECT_TRUE(CallLog().empty());
    }
}

TEST(AccountCalls, PurchaseSendsThePrepaidChoiceAndTheAddressAsGiven)
{
    Handle handle;
    const struct {
        bool usePrepaid;
        const char* address;
        const char* sent;
    } cases[] = {{true, "10.0.0.1", "yes"}, {false, "10.0.0.1", "no"}, {false, "", "no"}};
    for (const auto& c : cases) {
        Service().Enqueue(Answer("doPurchaseSavedbilling", Std(0)));
        EXPECT_EQ(RK_WS_OK, Call<RK_WS_PurchaseResponse>([&](RK_WS_PurchaseResponse* r) {
            return RK_WS_doPurchaseSavedBilling(handle.get(), 5, c.address, c.usePrepaid, r);
        }));
        const std::string body = LastRequest().body;
        EXPECT_EQ(soaptest::Text(body, "RK1:UsePrePaidFunds"), c.sent);
        EXPECT_EQ(soaptest::Text(body, "RK1:IPAddress"), c.address);
    }
}

TEST(AccountCalls, PinGoesOutAsAtLeastFourDigits)
{
    Handle handle;
    const struct {
        int pin;
        const char* sent;
    } cases[] = {{0, "0000"}, {7, "0007"}, {123, "0123"}, {4711, "4711"}, {12345, "12345"}, {-5, "-005"}};
    for (const auto& c : cases) {
        Service().Enqueue(Answer("checkAdultVerificationPin", Std(0)));
        EXPECT_EQ(RK_WS_OK, Call<RK_WS_AdultVerificationPinResponse>([&](RK_WS_AdultVerificationPinResponse* r) {
            return RK_WS_checkAdultVerificationPin(handle.get(), c.pin, r);
        }));
        EXPECT_EQ(soaptest::Text(LastRequest().body, "RK1:Pin"), c.sent) << c.pin;
    }
}

// ---- Authorisation and deactivation ---------------------------------------------------------------

TEST(AccountCalls, AuthorisationSignsTheNextRequestsAndDropsTheUserData)
{
    Handle handle(UserDataCache());
    SeedUserData(handle);
    // A code-0 authorisation stores its token "token-0" and purges all the seeded user data, the
    // wishlist flags included.
    ExpectAnswered(handle.get(), AuthorizeDevice(), 0);
    EXPECT_STREQ(handle.impl().m_Params.AuthToken.c_str(), "token-0");
    EXPECT_EQ(Seeded(handle), (std::vector<int>{0, 0, -1, -1}));

    // The next request of the handle carries the new token.
    ExpectAnswered(handle.get(), GetEmailAddress(), 0);
    EXPECT_EQ(SentToken(), "token-0");
}

TEST(AccountCalls, RefusedAuthorisationChangesNothing)
{
    Handle handle(UserDataCache());
    handle.impl().m_Params.AuthToken = "old";
    SeedUserData(handle);
    for (int code : {1, 2}) {
        CallCase c = AuthorizeDevice();
        // Codes 1 and 2 are refusals with their own statuses. SentToken checks that the authorise
        // request itself still carried the old token.
        c.statusOfCode3 = code == 1 ? -1005 : -1006;
        ExpectAnswered(handle.get(), c, code);
        EXPECT_EQ(SentToken(), "old");
        EXPECT_STREQ(handle.impl().m_Params.AuthToken.c_str(), "old");
        EXPECT_EQ(Seeded(handle), (std::vector<int>{1, 1, 1, 0}));
    }
}

TEST(AccountCalls, DeactivationSendsAnEmptyTokenFromThenOn)
{
    Handle handle(UserDataCache());
    handle.impl().m_Params.AuthToken = "old";
    SeedUserData(handle);
    const CallCase deactivate = Cases()[1];
    // Code 3 takes the slot's default RK_WS_ERR_GENERIC from the Standard row.
    ExpectAnswered(handle.get(), deactivate, 3);  // refused: nothing changes
    EXPECT_EQ(SentToken(), "old");
    EXPECT_EQ(Seeded(handle), (std::vector<int>{1, 1, 1, 0}));

    // Only a successful deactivation clears the token and purges the user data. The following
    // getConfig then carries an empty AuthToken.
    ExpectAnswered(handle.get(), deactivate, 0);
    EXPECT_TRUE(handle.impl().m_Params.AuthToken.empty());
    EXPECT_EQ(Seeded(handle), (std::vector<int>{0, 0, -1, -1}));
    ExpectAnswered(handle.get(), GetConfig(), 0);
    EXPECT_EQ(SentToken(), "");
}

TEST(AccountCalls, CopiesKeepTheirOwnToken)
{
    Handle handle;
    RK_WS_Handle copy = {};
    // The copy is made before authorisation, so it keeps the empty token. Its getConfig request is
    // the last one, which SentToken reads.
    ASSERT_EQ(RK_WS_OK, RK_WS_duplicate(&copy, handle.get()));
    ExpectAnswered(handle.get(), AuthorizeDevice(), 0);
    ExpectAnswered(&copy, GetConfig(), 0);
    EXPECT_EQ(SentToken(), "");
    RK_WS_release(&copy);
}

TEST(AccountCalls, TokenCheckRemembersTheValidityAndPurgesOnAChange)
{
    Handle handle(UserDataCache());
    const struct {
        const char* answer;
        bool valid;
        bool purged;
    } steps[] = {{"false", false, false}, {"true", true, true}, {"true", true, false}, {"false", false, true}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.answer);
        SeedUserData(handle);
        Service().Enqueue(Answer("checkAuthToken", step.answer));
        // Starts from the opposite value to show that the call writes the out value.
        bool valid = !step.valid;
        EXPECT_EQ(RK_WS_OK, RK_WS_checkAuthToken(handle.get(), &valid));
        EXPECT_EQ(valid, step.valid);
        EXPECT_EQ(handle.impl().m_Params.AuthTokenValid, step.valid);
        EXPECT_EQ(Seeded(handle), (step.purged ? std::vector<int>{0, 0, -1, -1} : std::vector<int>{1, 1, 1, 0}));
    }

    // Without user data the handle keeps its validity as it is.
    Handle plain;
    // This handle has no user-data cache, so AuthTokenValid stays false even though the answer is
    // true.
    Service().Enqueue(Answer("checkAuthToken", "true"));
    bool valid = false;
    EXPECT_EQ(RK_WS_OK, RK_WS_checkAuthToken(plain.get(), &valid));
    EXPECT_TRUE(valid);
    EXPECT_FALSE(plain.impl().m_Params.AuthTokenValid);
}

// ---- User-data cache ------------------------------------------------------------------------------

TEST(AccountCalls, UserDataAnswersFromTheCacheUntilTheDeviceIsAuthorised)
{
    Handle handle(UserDataCache());
    for (const UserDataRow& row : CachedCalls()) {
        SCOPED_TRACE(row.call.function);
        // The first call goes to the service and stores its row. The second must be served from
        // the row, with no new request and a single log line for an answered code 0.
        ExpectAnswered(handle.get(), row.call, 0);
        EXPECT_TRUE(HasRow(handle, row.name, row.key));
        const size_t before = RequestCount();
        StartLog();
        EXPECT_EQ(row.call.call(handle.get(), Expect::Answer, 0), RK_WS_OK);
        EXPECT_EQ(RequestCount(), before);
        EXPECT_EQ(CallLog(), std::vector<std::string>{row.call.log(0, 0, true)});
    }
    ExpectAnswered(handle.get(), AuthorizeDevice(), 0);
    for (const UserDataRow& row : CachedCalls())
        ExpectAnswered(handle.get(), row.call, 0);  // fetched again
}

TEST(AccountCalls, UserDataIsNotCachedWithAResponseCodeOrWithoutItsCacheBit)
{
    Handle coded(UserDataCache());
    HandleOptions catalogueOnly = UserDataCache();
    catalogueOnly.cacheData = RK_WS_CACHE_DATA_BOXART;
    Handle other(catalogueOnly);
    Handle none;
    for (const UserDataRow& row : CachedCalls()) {
        // Each call is made twice. A code-3 answer on a caching handle, or any answer on a handle
        // without the user-data bit, must reach the service both times.
        ExpectAnswered(coded.get(), row.call, 3);
        ExpectAnswered(coded.get(), row.call, 3);
        for (Handle* h : {&other, &none}) {
            ExpectAnswered(h->get(), row.call, 0);
            ExpectAnswered(h->get(), row.call, 0);
        }
    }
}

TEST(AccountCalls, OtherPagesAreOtherRows)
{
    Handle handle(UserDataCache());
    ExpectAnswered(handle.get(), GetWishlistItems(), 0);
    // Page 4 makes a different key, so a request goes out and the row "2,4,20,1" is stored next to
    // the one for page 3.
    const RK_WS_PageInfo next = {4, 20};
    Service().Enqueue(Answer("getWishlistItems", VideosPageXml(0)));
    const size_t before = RequestCount();
    EXPECT_EQ(RK_WS_OK, Call<RK_WS_WishlistResponse>([&](RK_WS_WishlistResponse* r) {
        return RK_WS_getWishlistItems(handle.get(), 2, &next, 1, r);
    }));
    EXPECT_EQ(RequestCount(), before + 1);
    EXPECT_TRUE(HasRow(handle, "getWishlistItems", "2,4,20,1"));
}

// ---- Service choice by access type ----------------------------------------------------------------

// Answers the call on the download service: its endpoint, its operation and its settings entry.
void ExpectOnDownloadService(RK_WS_Handle* handle, const CallCase& c, const char* operation)
{
    SCOPED_TRACE(c.function);
    Service().Enqueue(Answer(operation, c.result(0)));
    const size_t before = RequestCount();
    EXPECT_EQ(c.call(handle, Expect::Answer, 0), RK_WS_OK);
    ASSERT_EQ(RequestCount(), before + 1);
    const rktest::Request request = LastRequest();
    // The request must be posted to the download endpoint. The body must hold only the download
    // operation and carry the download device settings entry.
    EXPECT_EQ(request.requestLine, std::string("POST ") + kDownload + " HTTP/1.1");
    EXPECT_EQ(
        soaptest::Children(request.body, "SOAP-ENV:Body"), std::vector<std::string>{std::string("RK1:") + operation});
    EXPECT_FALSE(soaptest::StartTag(request.body, "RK1:DownloadDeviceRequestSettings").empty());
}

TEST(AccountCalls, DownloadAccessUsesTheDownloadServiceAndNoCache)
{
    Handle handle(UserDataCache(RK_WS_ACCESS_DOWNLOAD));
    for (int round = 0; round < 2; ++round) {  // never from the cache
        ExpectOnDownloadService(handle.get(), GetMyVideos(), "getMyVideos");
        ExpectOnDownloadService(handle.get(), CheckForPurchasedTitle(), "checkForPurchasedTitle");
    }
    // Download access writes no user-data row, even for a call that would be cached on streaming.
    EXPECT_FALSE(HasRow(handle, "getMyVideos", "3,20,1,2,2"));
    ExpectOnDownloadService(handle.get(), GetEmailAddress(), "getEmailAddress");  // through the router
}

TEST(AccountCalls, CurrentAccessTypeChoosesForMyVideosWhileTheRouterKeepsItsOwn)
{
    Handle handle;  // set up for streaming
    // The access type is changed after setup. My videos follows the current type to the download
    // service, while getEmailAddress still answers on the streaming path.
    handle.impl().m_Params.AccessType = RK_WS_ACCESS_DOWNLOAD;
    ExpectOnDownloadService(handle.get(), GetMyVideos(), "getMyVideos");
    ExpectAnswered(handle.get(), GetEmailAddress(), 0);
}

}  // namespace
