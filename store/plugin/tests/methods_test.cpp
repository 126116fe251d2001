// Every method of "com.bryll.RKWSLib" has its row here, taken from the class's own method table: an
// asynchronous one the request's properties read in order into the service-client call on the
// request worker, the status passed through unchanged and the value shape of the method's result
// type; a synchronous one its answer at once. Then the special cases of the asynchronous family.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "StoreTestSupport.h"
#include "TempFiles.h"

namespace {

using namespace storetest;

// Registering the service peer at namespace scope adds the environment before any test of this
// binary runs, so its set-up precedes every test below.
const ::testing::Environment* const kPeer = ::testing::AddGlobalTestEnvironment(ServicePeer());

// One row per asynchronous method. The test sends the request, checks the first SOAP request the
// worker makes for it, and then checks the single onComplete callback.
struct MethodCase {
    const char* method;
    // The pairs become the request object. An empty list passes nullptr in its place (see the Args
    // call in the loop), so only the callback is given.
    std::vector<std::pair<std::string, ASValue*>> request;  // empty: the callback alone
    // Compared with the operation that Sent extracts from the SOAPAction header. An empty string
    // skips the whole request check, for methods answered without the SOAP service.
    const char* operation;                                  // the SOAP operation sent; "": none
    // Compared exactly with the text between the operation's opening and closing tags, so element
    // order and formatting matter. The order does not follow the order of the request's
    // properties.
    const char* fields;                                     // the operation element's content
    // Checked against the first described argument of onComplete and against the number in the
    // worker's log line.
    int status;                                             // after the service's fault
    // Only a prefix of the described result is compared, up to strlen(value). For example
    // "{GenreID:" accepts any object whose first property is GenreID.
    const char* value;                                      // the start of the value's description
};

// The operation a request names in its SOAP action, and the content of its element.
std::pair<std::string, std::string> Sent(const rktest::Request& request)
{
    // The header value is copied because the operation name is cut out of it.
    std::string action = request.Header("SOAPAction");
    // This keeps what follows the last '/' and leaves out the header's final character: for a
    // header of length n with its last '/' at p, substr(p+1, n-p-2). Without any '/', rfind gives
    // npos and npos+1 wraps to 0, so the whole header except its last character is kept.
    const std::string operation = action.substr(action.rfind('/') + 1, action.size() - action.rfind('/') - 2);
    // Elements are matched with the RK1 prefix. A body that uses another prefix yields empty
    // content.
    const std::string open = "<RK1:" + operation + ">";
    // Only the first occurrence of each tag is used.
    const size_t start = request.body.find(open);
    const size_t end = request.body.find("</RK1:" + operation + ">");
    // If either tag is missing, the content is empty, which is what the rows with "" fields
    // expect.
    return {operation,
        start == std::string::npos || end == std::string::npos
            ? std::string()
            : request.body.substr(start + open.size(), end - start - open.size())};
}

// The values are created in the runtime when this is called, so each caller gets its own. Several
// rows check how numbers are translated on the way out: purchasetype 1 becomes "buy", typefilter 2
// becomes "movies", watchstatus 1 becomes "RentAgain", pin 42 is padded to "0042", fileprofile 1
// and 2 become STANDARD and HIGH_DEFINITION, and bonusassettype 0 becomes Trailer.
// checkTitlesInWishlist sends sortOrder 0, page 1 and 50 items whatever it is asked, and
// checkTitleInWishlist sends a getTitleListing.
std::vector<MethodCase> Cases()
{
    Runtime& rt = Runtime::Get();
    // Shorthands for the runtime's integer and string values, used in the rows below.
    auto I = [&](int v) { return rt.Int(v); };
    auto S = [&](const char* v) { return rt.Str(v); };
    // The service answers every operation with a fault (-6002); the calls answered without the
    // SOAP services (box art without a cache, the cache refresh, the local address) give 0.
    return {
        {"getNavigation", {}, "getNavigation", "", -6002, "[]"},
        {"getTitles",
            {{"genreid", I(12)}, {"CurrentPageNumber", I(2)}, {"ItemsPerPage", I(25)}, {"purchasetype", I(1)}},
            "getTitlesByNavigation",
            "<RK1:GenreID>12</RK1:GenreID><RK1:CurrentPageNumber>2</RK1:CurrentPageNumber><RK1:ItemsPerPage>25</"
            "RK1:ItemsPerPage><RK1:PurchaseType>buy</RK1:PurchaseType>",
            -6002, "{GenreID:"},
        {"searchForTitle",
            {{"CurrentPageNumber", I(2)}, {"ItemsPerPage", I(25)}, {"purchasetype", I(1)}, {"typefilter", I(2)},
                {"query", S("heat")}},
            "searchForTitle",
            "<RK1:Query>heat</RK1:Query><RK1:ItemsPerPage>25</RK1:ItemsPerPage><RK1:CurrentPageNumber>2</"
            "RK1:CurrentPageNumber><RK1:PurchaseType>buy</RK1:PurchaseType><RK1:TitleType>movies</RK1:TitleType>",
            -6002, "{GenreID:"},
        {"getTitleListing", {{"titleid", I(501)}}, "getTitleListing", "<RK1:TitleID>501</RK1:TitleID>", -6002,
            "{ResponseCode:"},
        {"getRecommendedTitles", {{"titleid", I(502)}}, "getRecommendedTitles", "<RK1:TitleId>502</RK1:TitleId>", -6002,
            "{ResponseCode:"},
        {"translateSkuID", {{"skuid", I(77)}}, "translateSkuId", "<RK1:SkuId>77</RK1:SkuId>", -6002, "{ResponseCode:"},
        {"getTvEpisodeListing", {{"episodeid", I(601)}}, "getTvEpisodeListing", "<RK1:EpisodeID>601</RK1:EpisodeID>",
            -6002, "{ResponseCode:"},
        {"getTvEpisodeListByTitleID", {{"titleid", I(503)}}, "getTvEpisodeListByTitleID",
            "<RK1:TitleID>503</RK1:TitleID>", -6002, "{ResponseCode:"},
        {"getAllTvEpisodeListings", {{"titleid", I(504)}}, "getAllTvEpisodeListings", "<RK1:TitleID>504</RK1:TitleID>",
            -6002, "{TitleListingResponse:"},
        {"getFileType", {}, "getFileType", "", -6002, "{DRMProvider:"},
        {"authorizeDevice", {{"pin", I(4711)}}, "authorizeDevice", "<RK1:Pin>4711</RK1:Pin>", -6002, "{AuthToken:"},
        {"deactivateDevice", {}, "deactivateDevice", "", -6002, "{ResponseCode:"},
        {"checkAuthToken", {}, "checkAuthToken", "", -6002, "false"},
        {"getMyVideos",
            {{"CurrentPageNumber", I(2)}, {"ItemsPerPage", I(25)}, {"purchasetype", I(1)}, {"typefilter", I(2)},
                {"watchstatus", I(1)}},
            "getMyStreamingVideos",
            "<RK1:CurrentPageNumber>2</RK1:CurrentPageNumber><RK1:ItemsPerPage>25</"
            "RK1:ItemsPerPage><RK1:PurchaseType>buy</RK1:PurchaseType><RK1:TitleType>movies</"
            "RK1:TitleType><RK1:WatchStatusFilter>RentAgain</RK1:WatchStatusFilter>",
            -6002, "{CurrentPageNumber:"},
        {"getWishlistItems",
            {{"sortorder", I(3)}, {"CurrentPageNumber", I(2)}, {"ItemsPerPage", I(25)}, {"typefilter", I(2)}},
            "getWishlistItems",
            "<RK1:sortOrder>3</RK1:sortOrder><RK1:CurrentPageNumber>2</RK1:CurrentPageNumber><RK1:ItemsPerPage>25</"
            "RK1:ItemsPerPage><RK1:TitleType>movies</RK1:TitleType>",
            -6002, "{CurrentPageNumber:"},
        {"addItemToWishlist", {{"titleid", I(505)}}, "addItemToWishlist", "<RK1:TitleID>505</RK1:TitleID>", -6002,
            "{ResponseCode:"},
        {"removeItemFromWishlist", {{"titleid", I(506)}}, "removeItemFromWishList", "<RK1:TitleID>506</RK1:TitleID>",
            -6002, "{ResponseCode:"},
        {"removeAllItemsFromWishlist", {}, "removeAllItemsFromWishList", "", -6002, "{ResponseCode:"},
        {"checkTitleInWishlist", {{"titleid", I(507)}}, "getTitleListing", "<RK1:TitleID>507</RK1:TitleID>", -6002,
            "false"},
        {"checkTitlesInWishlist", {{"titleids", rt.Obj(rt.NewArray({I(12), I(34)}))}, {"typefilter", I(2)}},
            "getWishlistItems",
            "<RK1:sortOrder>0</RK1:sortOrder><RK1:CurrentPageNumber>1</RK1:CurrentPageNumber><RK1:ItemsPerPage>50</"
            "RK1:ItemsPerPage><RK1:TitleType>movies</RK1:TitleType>",
            -6002, "[false,false]"},
        {"doPurchaseSavedBilling", {{"skuid", I(78)}, {"ipaddress", S("10.0.0.9")}, {"useprepaidfund", rt.Bool(true)}},
            "doPurchaseSavedbilling",
            "<RK1:SkuID>78</RK1:SkuID><RK1:IPAddress>10.0.0.9</RK1:IPAddress><RK1:UsePrePaidFunds>yes</"
            "RK1:UsePrePaidFunds>",
            -6002, "{PassID:"},
        {"checkForPurchasedTitle", {{"titleid", I(508)}}, "checkForPurchasedStreamByTitleID",
            "<RK1:TitleID>508</RK1:TitleID>", -6002, "false"},
        {"checkForPurchasedSku", {{"skuid", I(79)}}, "checkForPurchasedStream", "<RK1:SkuID>79</RK1:SkuID>", -6002,
            "false"},
        {"checkAdultVerificationEnabled", {}, "checkAdultVerificationEnabled", "", -6002,
            "{IsAdultVerificationEnabled:"},
        {"checkAdultVerificationPin", {{"pin", I(42)}}, "checkAdultVerificationPin", "<RK1:Pin>0042</RK1:Pin>", -6002,
            "{IsPinVerified:"},
        {"assignGiftCertificateToUser", {{"giftcertificatecode", S("GIFT-7")}}, "assignGiftCertificateToUser",
            "<RK1:GiftCertificateCode>GIFT-7</RK1:GiftCertificateCode>", -6002, "{Balance:"},
        {"checkRentalExpiration", {{"passid", I(31)}}, "checkRentalExpiration", "<RK1:PassId>31</RK1:PassId>", -6002,
            "{ShouldDisplay:"},
        {"getStreamingAssetLocation", {{"passid", I(32)}, {"fileprofile", I(2)}}, "getStreamingAssetLocation",
            "<RK1:PassID>32</RK1:PassID><RK1:FileProfile>HIGH_DEFINITION</RK1:FileProfile>", -6002,
            "{StreamingAssetLocation:"},
        {"getStreamingBonusAssetLocation", {{"bonusassetid", I(900)}}, "getBonusAssetLocation",
            "<RK1:BonusAssetID>900</RK1:BonusAssetID>", -6002, "{StreamingAssetLocation:"},
        {"loadLastStreamingAssetLocation", {{"passid", I(33)}, {"fileprofile", I(1)}},
            "loadLastStreamingAssetLocationForPass",
            "<RK1:PassID>33</RK1:PassID><RK1:FileProfile>STANDARD</RK1:FileProfile>", -6002,
            "{StreamingAssetLocation:"},
        {"manageStreamingInstanceStatus", {{"streamid", S("S-9")}, {"streamstatus", I(2)}, {"stoptimeSeconds", I(333)}},
            "manageStreamInstanceStatus",
            "<RK1:StreamID>S-9</RK1:StreamID><RK1:Status>paused</RK1:Status><RK1:StopTimeSeconds>333</"
            "RK1:StopTimeSeconds>",
            -6002, "{ResponseCode:"},
        {"getTHXMediaDirector", {{"passid", I(34)}, {"fileprofile", I(2)}, {"audioprofile", I(5)}},
            "getTHXMediaDirector",
            "<RK1:PassID>34</RK1:PassID><RK1:FileProfile>HIGH_DEFINITION</"
            "RK1:FileProfile><RK1:AudioSetting>DTS_Express_51</RK1:AudioSetting>",
            -6002, "{LongFormat:"},
        {"getTHXMediaDirectorBonusAsset", {{"bonusassetid", I(901)}, {"fileprofile", I(1)}, {"bonusassettype", I(0)}},
            "getTHXMediaDirectorBonusAsset",
            "<RK1:BonusAssetID>901</RK1:BonusAssetID><RK1:FileProfile>STANDARD</"
            "RK1:FileProfile><RK1:BonusAssetType>Trailer</RK1:BonusAssetType>",
            -6002, "{LongFormat:"},
        {"getEmailAddress", {}, "getEmailAddress", "", -6002, "{EmailAddress:"},
        {"getBillingInfo", {}, "getBillingInfo", "", -6002, "{CCLastFour:"},
        {"getPrePaidCardBalance", {}, "showPrePaidCardBalance", "", -6002, "{Balance:"},
        {"getConfig", {}, "getConfig", "", -6002, "{ResponseCode:"},
        {"getSettingsPageInfo", {}, "getSettingsPageInfo", "", -6002, "{Account:"},
        {"getCountryID", {}, "GetCountryID", "", -6002, "0"},
        {"getBoxArtImage", {{"boxartsize", I(6)}, {"boxartprefix", S("RK1")}}, "", "", 0, "\""},
        {"updateLocalCache", {{"operations", I(5)}}, "", "", 0, "true"},
        {"checkBandwidth", {}, "getConfig", "", -6002, "0"},
        {"calcOrderTax", {{"skuid", I(80)}}, "calcOrderTax", "<RK1:SKUID>80</RK1:SKUID>", -6002, "{SubTotal:"},
        {"getLocalIPAddr", {}, "", "", 0, "\""},
        {"setAudioDefaultProperty", {{"audioprofile", I(3)}}, "setAudioDefaultProperty",
            "<RK1:AudioSetting>Dolby_Digital_Plus_51</RK1:AudioSetting>", -6002, "{ResponseCode:"},
        {"getAudioDefaultProperty", {}, "getAudioDefaultProperty", "", -6002, "0"},
    };
}

// Runs every row of Cases() against one initialised object, one row after another, with the
// service answering every request with a fault.
TEST_F(StoreTest, EveryAsynchronousMethodRunsItsCallOnTheWorkerAndPassesTheStatusThrough)
{
    Runtime& rt = Runtime::Get();
    // The methods are only checked on an initialised object, so init must succeed first.
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    // Logging is switched on so the worker's result line can be found further down.
    rklogstandin::ActivateAll(true);
    // A default reply answers every operation, so no row needs its own queued answer.
    Service().SetDefaultReply(rktest::Reply::SoapFault("soap:Server", "down"));
    for (const MethodCase& c : Cases()) {
        SCOPED_TRACE(c.method);
        // Requests are numbered across rows, so this row's first request is the one at this index.
        const size_t before = Service().Requests().size();
        // A new callback for each row keeps earlier rows' onComplete calls out of the count.
        ASObject* callback = rt.NewCallback();
        // The method returns "0" at once: the call is accepted and its answer arrives later
        // through the callback.
        ASSERT_EQ(Call(ws_, c.method, {Args(callback, c.request.empty() ? nullptr : rt.NewObject(c.request))}), "0");
        if (*c.operation != '\0') {
            // The runtime is not run: the request can only come from the worker.
            ASSERT_TRUE(Service().WaitForRequests(before + 1));
            // The callback must not have been called yet, since its answer is delivered only on
            // the runtime thread.
            EXPECT_TRUE(rt.Calls(callback).empty());
            // Only the first request after the snapshot is compared; checkBandwidth, for example,
            // must begin with getConfig.
            EXPECT_EQ(
                Sent(Service().Requests()[before]), std::make_pair(std::string(c.operation), std::string(c.fields)));
        }
        // Waiting for the callback is what lets the runtime deliver the worker's answer.
        ASSERT_TRUE(WaitForCalls(callback, 1));
        const std::vector<rtstandin::RecordedCall> calls = rt.Calls(callback);
        // Exactly one callback call: a second onComplete for the same request would fail here.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].method, "onComplete");
        ASSERT_EQ(calls[0].described.size(), 2u);
        EXPECT_EQ(calls[0].described[0], std::to_string(c.status));
        // The full description is printed on failure because only its prefix is compared.
        EXPECT_EQ(calls[0].described[1].substr(0, std::strlen(c.value)), c.value) << calls[0].described[1];
        // Either the common "RKWSLib::<method>, ret:<status>" line or the getBoxArtImage line,
        // which has its own format with the prefix, counts as logged.
        bool logged = false;
        for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSAE"))
            logged = logged || l.text == std::string("RKWSLib::") + c.method + ", ret:" + std::to_string(c.status) ||
                l.text == "RKWSLib::getBoxArtImage,ret:0,boxartprefix:RK1";
        EXPECT_TRUE(logged) << "the worker's log line";
        // Clearing the lines keeps this row's log from satisfying the next row's check.
        rklogstandin::ClearLines();
    }
    // The shared service's default reply goes back to an empty SOAP 1.1 envelope, so tests that
    // run after this one do not inherit the fault.
    Service().SetDefaultReply(rktest::Reply::Envelope(rktest::Soap11("")));
}

// The synchronous methods, called without arguments on an object before "init": each answers at once.
struct SynchronousCase {
    const char* method;
    const char* answer;
};
// Each answer is the description of the call's return value: strings are quoted, so "\"\"" is an
// empty string.
const SynchronousCase kSynchronous[] = {
    {"clone", "-3"},
    {"idle", "0"},
    {"quitFlash", "0"},
    {"getSysInfo", "\"\""},
    {"getUserAgent", "\"\""},
    {"setLogAreaIDsAndTargetConfig", "-3"},
    {"fileExist", "false"},
    {"getAvailableEnvLists", "-5"},
    {"clearLocalCache", "false"},
    {"getDeviceEnv", "-5"},
    {"checkRKSWFmd5sum", "\"\""},
    {"trace", "-3"},
};

TEST_F(StoreTest, EverySynchronousMethodAnswersAtOnce)
{
    // No init and no arguments: each method must answer on the bare object.
    for (const SynchronousCase& c : kSynchronous)
        EXPECT_EQ(Call(ws_, c.method, {}), c.answer) << c.method;
}

// The rows above against the class's method table: every method has its row ("init" excepted, which
// every test calls first), and every row is of a method of the table, of its kind.
TEST_F(StoreTest, EveryMethodOfTheClassHasItsRow)
{
    std::vector<std::string> methods;
    // The class's registration gives the method names as the runtime knows them. If the class
    // registered more than once, the last one wins.
    for (const rtstandin::Registration& r : Runtime::Get().Registrations())
        if (r.className == "com.bryll.RKWSLib")
            methods = r.methods;
    // An empty list means the class was never registered, which would make every check below pass
    // without meaning.
    ASSERT_FALSE(methods.empty());
    const std::vector<MethodCase> cases = Cases();
    // The asynchronous methods, from the class's one list of its methods.
    const std::set<std::string> kAsynchronous = {
#define RKWSLIB_ASYNC(name) #name,
#define RKWSLIB_METHOD(name)
#define RKWSLIB_STATIC(name)
#include "RKWSLibMethods.h"
    };
    // The set is filled by the X-macro list: only RKWSLIB_ASYNC entries expand to string literals,
    // and the other two macros expand to nothing.
    auto asynchronous = [&](const std::string& method) { return kAsynchronous.count(method) != 0; };
    auto hasCase = [&](const std::string& method) {
        return std::any_of(cases.begin(), cases.end(), [&](const MethodCase& c) { return method == c.method; });
    };
    // No capture is needed because kSynchronous lives at namespace scope.
    auto hasSynchronousCase = [](const std::string& method) {
        return std::any_of(std::begin(kSynchronous), std::end(kSynchronous),
            [&](const SynchronousCase& c) { return method == c.method; });
    };
    // In this direction, a method added to the class without a row in the matching table fails.
    for (const std::string& method : methods) {
        // init is left out because the other tests already call it on every object.
        if (method == "init")
            continue;
        if (asynchronous(method))
            EXPECT_TRUE(hasCase(method)) << "the asynchronous method " << method << " has no row in Cases()";
        else
            EXPECT_TRUE(hasSynchronousCase(method))
                << "the synchronous method " << method << " has no row in kSynchronous";
    }
    auto registered = [&](const std::string& method) {
        return std::find(methods.begin(), methods.end(), method) != methods.end();
    };
    // In the reverse direction, a row for a renamed or unregistered method fails, and so does a
    // row placed in the wrong table.
    for (const MethodCase& c : cases)
        EXPECT_TRUE(registered(c.method) && asynchronous(c.method))
            << "the row " << c.method << " of Cases() is of no asynchronous method";
    for (const SynchronousCase& c : kSynchronous)
        EXPECT_TRUE(registered(c.method) && !asynchronous(c.method))
            << "the row " << c.method << " of kSynchronous is of no synchronous method";
}

TEST_F(StoreTest, CheckTitlesInWishlistWantsANonEmptyArrayOfTitles)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    // Snapshot of the runtime's live blocks, so the refused calls can be shown to leave no
    // allocation behind.
    const size_t blocks = rt.LiveBlocks();
    // Each of these titleids values is refused before any work starts: an empty array, a plain
    // number, no property at all, and an array-like object that is not an Array.
    const struct {
        const char* name;
        std::vector<std::pair<std::string, ASValue*>> request;
    } refused[] = {
        {"an empty Array", {{"titleids", rt.Obj(rt.NewArray())}, {"typefilter", rt.Int(0)}}},
        {"a number", {{"titleids", rt.Int(12)}, {"typefilter", rt.Int(0)}}},
        {"missing", {{"typefilter", rt.Int(0)}}},
        {"an Object", {{"titleids", rt.Obj(rt.NewObject({{"0", rt.Int(12)}}))}}},
    };
    for (const auto& c : refused) {
        ASObject* callback = rt.NewCallback();
        // The refusal is synchronous and gives "-3" without calling the callback.
        EXPECT_EQ(Call(ws_, "checkTitlesInWishlist", {Args(callback, rt.NewObject(c.request))}), "-3") << c.name;
        // A refused call keeps no reference to its callback.
        EXPECT_EQ(rt.RefCount(callback), 0) << c.name;
    }
    // No update work may have started for the refused calls.
    EXPECT_FALSE(rt.UpdatesStarted(ws_));
    EXPECT_EQ(rt.LiveBlocks(), blocks) << "no record left behind";

    // [12, 34]: both asked, in that order; the wishlist holds 34.
    Service().Enqueue(Answer("getWishlistItems",
        E("ResponseCode", "0") + "<RK1:Titles><RK1:TitleListingPurchased>" + E("TitleID", "34") +
            "</RK1:TitleListingPurchased></RK1:Titles>" + E("TotalPages", "1")));
    // The ids are answered in the order asked, and only 34 is on the single wishlist page, so the
    // result is [false,true].
    ASObject* ids = rt.NewArray({rt.Int(12), rt.Int(34)});
    EXPECT_EQ(
        Request(ws_, "checkTitlesInWishlist", rt.NewObject({{"titleids", rt.Obj(ids)}, {"typefilter", rt.Int(0)}})),
        "onComplete(0,[false,true])");
}

TEST_F(StoreTest, GetTitlesLogsItsRequestWithIntegers)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_), "onComplete(0,true)");
    // Logging is switched on before the call so the parameter line is recorded.
    rklogstandin::ActivateAll(true);
    // A single queued fault answers the one getTitles request.
    Service().Enqueue(rktest::Reply::SoapFault("soap:Server", "down"));
    Request(ws_, "getTitles",
        rt.NewObject({{"genreid", rt.Int(12)}, {"CurrentPageNumber", rt.Int(2)}, {"ItemsPerPage", rt.Int(25)},
            {"purchasetype", rt.Int(1)}}));
    // The line is compared character for character, including its spelling and trailing space, and
    // it must be the only line returned.
    EXPECT_EQ(rklogstandin::TextsOf("RK_WSAE", 8),
        std::vector<std::string>{
            "RKWSLibAE::getTitles, parameters geneeid:12, currentPageNo:2,itemsPerPage:25, purchaseType:1 "});
}

// With a file cache of user data, a successful authorisation or deactivation makes the user-data
// copy of the handle anew; with a memory cache, or after a failure, it stays.
TEST_F(StoreTest, AuthorisationRenewsTheUserDataCopyOfAFileCache)
{
    Runtime& rt = Runtime::Get();
    // The temporary folder serves as the cache path for every case.
    testkit::TempFolder temp{"reelium_test"};
    const char* folder = temp.Path().c_str();
    const struct {
        const char* name;
        int cacheType;
        const char* method;
        ASObject* request;
        rktest::Reply answer;
        bool renewed;
    } cases[] = {
        {"authorised, file cache", 2, "authorizeDevice", rt.NewObject({{"pin", rt.Int(1234)}}),
            Answer("authorizeDevice", E("ResponseCode", "0") + E("AuthToken", "new-token")), true},
        {"deactivated, file cache", 2, "deactivateDevice", nullptr, Answer("deactivateDevice", E("ResponseCode", "0")),
            true},
        {"refused, file cache", 2, "authorizeDevice", rt.NewObject({{"pin", rt.Int(1234)}}),
            Answer("authorizeDevice", E("ResponseCode", "1")), false},
        {"authorised, memory cache", 1, "authorizeDevice", rt.NewObject({{"pin", rt.Int(1234)}}),
            Answer("authorizeDevice", E("ResponseCode", "0") + E("AuthToken", "new-token")), false},
    };
    // Each case uses a fresh object with its own init, so the previous case's handle and cache
    // cannot affect it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASObject* ws = New();
        // CacheType 2 is the file cache and 1 the memory cache, as the case names state. CacheData
        // 4 is passed in every case.
        ASSERT_EQ(
            Init(ws, {{"CacheType", rt.Int(c.cacheType)}, {"CacheData", rt.Int(4)}, {"CachePath", rt.Str(folder)}}),
            "onComplete(0,true)");
        rklogstandin::ActivateAll(true);
        // Lines are cleared after init, so only the call's own log lines are searched.
        rklogstandin::ClearLines();
        // The queued answer decides success: ResponseCode 0 counts as success, and 1 is refused.
        Service().Enqueue(c.answer);
        Request(ws, c.method, c.request);
        bool renewed = false;
        // The copy is renewed exactly when the worker logs "RKWSLib::<method> duplicate".
        for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSAE"))
            renewed = renewed || l.text == std::string("RKWSLib::") + c.method + " duplicate";
        // This is expected only for a successful call with a file cache; a refusal or a memory
        // cache must leave no such line.
        EXPECT_EQ(renewed, c.renewed);
    }
}

}  // namespace
