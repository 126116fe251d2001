// The ActionScript value of every result type, from hand-built records: shapes, property order,
// the Date of a product, failed requests' records, and the release of the record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <type_traits>

#include "RKWSLib.h"
#include "RuntimeStandin.h"

namespace {

using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using rtstandin::Runtime;
using Payload = RKWSLibAE::Payload;

// Records are built the way the client fills them: tags and texts on the heap, owned by the record.
int* Tag(int tag)
{
    // Each tag is its own heap int, freed when the record is released.
    return new int(tag);
}

// Copies the text with its terminator into a new[] buffer that the record owns.
char* Text(const char* text)
{
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// Sets the array's tag and count, and allocates n value-initialized (zeroed) elements, or leaves
// items null when n is 0. Each struct element gets its own tag, or null when elementTag is 0. For
// example, Items(p.bools, 3, ...) gives three false values.
template <class Array> void Items(Array& array, uint32_t n, int arrayTag, int elementTag)
{
    array.typeTag = Tag(arrayTag);
    array.count = n;
    // remove_pointer on the type of items yields the element type. The trailing ()
    // value-initializes every element.
    array.items = n == 0 ? nullptr : new typename std::remove_pointer<decltype(array.items)>::type[n]();
    // if constexpr is needed because arithmetic elements (int and bool arrays) have no typeTag
    // member, so the loop would not compile for them.
    if constexpr (!std::is_arithmetic<typename std::remove_pointer<decltype(array.items)>::type>::value) {
        for (uint32_t i = 0; i < n; ++i)
            array.items[i].typeTag = elementTag != 0 ? Tag(elementTag) : nullptr;
    }
}

// The members of one title; with products = false the listing has no products and no bonus assets.
template <class Title> void FillTitle(Title& t, bool products = true)
{
    // Members not set here stay zero or null from Empty's memset, which is why kTitle shows
    // CHVRSRating:"" and IsTHXMediaDirectorEnabled:false.
    t.TitleID = 5;
    t.TitleName = Text("Heat");
    t.BoxArtPrefix = Text("HEAT1");
    // 0xFFFF cast to int16_t is -1. kTitle expects TitlePosition:-1, so the field must be
    // converted as signed.
    t.TitlePosition = static_cast<int16_t>(0xFFFF);
    t.EpisodeNumber = 2;
    t.MPAARating = Text("R");
    t.IsTvListing = true;
    t.IsTHXMediaDirectorEnabledForTrailer = true;
    t.LoyaltyPointsForBuy = Text("10");
    // With products false, both arrays get their tag, a count of 0 and null items, and come out as
    // [] in kBareTitle.
    Items(t.BonusAssets, products ? 1 : 0, RK_WS_TAG_BONUS_ASSET_ARRAY, RK_WS_TAG_BONUS_ASSET);
    Items(t.AvailableProducts, products ? 1 : 0, RK_WS_TAG_PRODUCT_ARRAY, RK_WS_TAG_PRODUCT);
    if (!products)
        return;
    t.BonusAssets.items[0].BonusAssetID = 9;
    t.BonusAssets.items[0].Profile = 2;
    RK_WS_Product& p = t.AvailableProducts.items[0];
    p.SkuID = 77;
    p.PurchaseType = 1;
    p.Price = Text("3.99");
    p.RentalPeriod = 48;
    // This text is expected as Date(2011,4,31,23,59,59): month 05 becomes 4 and the other parts
    // are kept.
    p.ExpireDate = Text("2011/05/31 23:59:59");
    // Int arrays take no element tags, hence 0. The values 1 and 2 come out as {FileProfile:1} and
    // {FileProfile:2}.
    Items(p.AvailableAssets, 2, RK_WS_TAG_INT_ARRAY, 0);
    p.AvailableAssets.items[0] = 1;
    p.AvailableAssets.items[1] = 2;
    Items(p.AvailableAudioProfiles, 1, RK_WS_TAG_ASSET_ARRAY, RK_WS_TAG_ASSET);
    p.AvailableAudioProfiles.items[0].AssetAudioID = 31;
    p.AvailableAudioProfiles.items[0].FileLocation = Text("a.mp4");
    p.AvailableAudioProfiles.items[0].ContainsVideo = true;
    p.AvailableAudioProfiles.items[0].AudioAssetProfile = 5;
}

// The expected description of a title filled with products. The property order is the one the
// conversion must produce, not the order FillTitle sets the members.
const std::string kTitle =
    "TitleID:5,TitleName:\"Heat\",BoxArtPrefix:\"HEAT1\",TitlePosition:-1,EpisodeNumber:2,CHVRSRating:\"\","
    "LoyaltyPointsForBuy:\"10\",LoyaltyPointsForRent:\"\",BonusAssets:[{BonusAssetID:9,Profile:2,BonusType:0}],"
    "IsTvListing:true,MPAARating:\"R\",IsTHXMediaDirectorEnabled:false,IsTHXMediaDirectorEnabledForTrailer:true,"
    "AvailableProducts:[{SkuID:77,PurchaseType:1,Price:\"3.99\",RentalPeriod:48,"
    "AvailableAssets:[{FileProfile:1},{FileProfile:2}],AvailableAudioProfiles:[{AssetAudioID:31,"
    "FileLocation:\"a.mp4\",ContainsVideo:true,AudioAssetProfile:5}],ExpireDate:Date(2011,4,31,23,59,59)}]";
// The same title without products: BonusAssets and AvailableProducts are empty Arrays.
const std::string kBareTitle =
    "TitleID:5,TitleName:\"Heat\",BoxArtPrefix:\"HEAT1\",TitlePosition:-1,EpisodeNumber:2,CHVRSRating:\"\","
    "LoyaltyPointsForBuy:\"10\",LoyaltyPointsForRent:\"\",BonusAssets:[],IsTvListing:true,MPAARating:\"R\","
    "IsTHXMediaDirectorEnabled:false,IsTHXMediaDirectorEnabledForTrailer:true,AvailableProducts:[]";

// Fills the three members shared by standard records, with code 0 and message "OK" unless given.
template <class R> void Standard(R& r, int tag, int code = 0, const char* message = "OK")
{
    r.typeTag = Tag(tag);
    r.ResponseCode = code;
    r.ResponseMessage = Text(message);
}

// A title listing response: the standard members, then the title members, then the listing's own
// texts and rating.
template <class Listing> void FillListing(Listing& l)
{
    Standard(l, RK_WS_TAG_TITLE_LISTING_RESPONSE);
    FillTitle(l);
    l.Synopsis = Text("s");
    l.UserRating = 4;
    l.Directors = Text("d");
    l.Actors = Text("a");
    l.Writers = Text("w");
    l.Producers = Text("p");
    l.Copyright = Text("c");
    l.RunTime = Text("r");
    l.RatingReason = Text("rr");
}
// The response code, message and listing details come first, followed by the title members.
const std::string kListing = "ResponseCode:0,ResponseMessage:\"OK\",Synopsis:\"s\",UserRating:4,Directors:\"d\","
                             "Actors:\"a\",Writers:\"w\",Producers:\"p\",Copyright:\"c\",RunTime:\"r\","
                             "RatingReason:\"rr\"," +
    kTitle;

// A paged response whose single entry is a bare title plus the video's own members.
template <class Page> void FillPage(Page& r, int tag)
{
    Standard(r, tag);
    r.CurrentPageNumber = 1;
    r.ItemsPerPage = 10;
    r.TotalPages = 3;
    r.TotalItems = 25;
    Items(r.Titles, 1, RK_WS_TAG_MY_VIDEO_ARRAY, RK_WS_TAG_MY_VIDEO);
    RK_WS_MyVideo& v = r.Titles.items[0];
    FillTitle(v, false);
    v.EpisodeID = 6;
    v.TvListingTitleID = 7;
    v.PurchaseType = 0;
    v.Status = 1;
    v.RentalPeriod = Text("48h");
    v.PassID = 8;
    v.PlayStatus = 2;
    v.StartTimeSeconds = 90;
}
// The page counters come first, then the code and message, then Titles with the bare title
// followed by the video members.
const std::string kPage = "CurrentPageNumber:1,ItemsPerPage:10,TotalPages:3,TotalItems:25,ResponseCode:0,"
                          "ResponseMessage:\"OK\",Titles:[{" +
    kBareTitle +
    ",EpisodeID:6,TvListingTitleID:7,PurchaseType:0,Status:1,RentalPeriod:\"48h\",PassID:8,PlayStatus:2,"
    "StartTimeSeconds:90}]";

// One row: the result type, a builder that fills the payload member for that type, and the
// expected description.
struct ResultCase {
    const char* name;
    RKWSLibAE::Result_Type type;
    std::function<void(Payload&)> build;
    std::string value;
};

// Objects are described in braces, Arrays in brackets and texts in quotes. The first test checks
// that every listed result type has a row here.
const ResultCase kCases[] = {
    {"int", RKWSLibAE::RESULT_INT, [](Payload& p) { p.number = -12; }, "-12"},
    {"bool", RKWSLibAE::RESULT_BOOL, [](Payload& p) { p.flag = true; }, "true"},
    {"string", RKWSLibAE::RESULT_STRING,
        [](Payload& p) {
            p.string.typeTag = Tag(RK_WS_TAG_STRING);
            p.string.text = Text("/cache/HEAT1175.jpg");
            // 19 is the character count of the text above.
            p.string.length = 19;
        },
        "\"/cache/HEAT1175.jpg\""},
    {"navigation is the Array itself", RKWSLibAE::RESULT_NAVIGATION,
        [](Payload& p) {
            Items(p.navigation, 2, RK_WS_TAG_NAVIGATION_ARRAY, RK_WS_TAG_NAVIGATION_NODE);
            // Reuses the tag Items allocated and fills the rest of the node in member order,
            // matching ID, Name, Visible and ParentID in the expected value.
            p.navigation.items[0] = {p.navigation.items[0].typeTag, 1, Text("Drama"), true, 0};
            p.navigation.items[1] = {p.navigation.items[1].typeTag, 2, Text("Noir"), false, 1};
        },
        "[{ID:1,Name:\"Drama\",Visible:true,ParentID:0},{ID:2,Name:\"Noir\",Visible:false,ParentID:1}]"},
    {"titles", RKWSLibAE::RESULT_TITLES,
        [](Payload& p) {
            Standard(p.titles, RK_WS_TAG_TITLES_RESPONSE);
            p.titles.GenreID = 12;
            p.titles.CurrentPageNumber = 2;
            p.titles.ItemsPerPage = 25;
            // 0xFFFF as int16_t gives TotalPages:-1.
            p.titles.TotalPages = static_cast<int16_t>(0xFFFF);
            p.titles.TotalItems = 40;
            Items(p.titles.Titles, 1, RK_WS_TAG_TITLE_LISTING_ARRAY, RK_WS_TAG_TITLE_LISTING);
            FillTitle(p.titles.Titles.items[0]);
        },
        "{GenreID:12,CurrentPageNumber:2,ItemsPerPage:25,TotalPages:-1,TotalItems:40,ResponseCode:0,"
        "ResponseMessage:\"OK\",Titles:[{" +
            kTitle + "}]}"},
    {"title listing", RKWSLibAE::RESULT_TITLE_LISTING, [](Payload& p) { FillListing(p.titleListing); },
        "{" + kListing + "}"},
    {"authorize", RKWSLibAE::RESULT_AUTHORIZE_DEVICE,
        [](Payload& p) {
            Standard(p.authorize, RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE);
            p.authorize.AuthToken = Text("tok");
            p.authorize.EmailAddress = Text("a@b");
            p.authorize.IsAdultVerificationEnabled = true;
            p.authorize.DeviceID = Text("0042");
            p.authorize.DeviceName = Text("Player");
        },
        "{AuthToken:\"tok\",EmailAddress:\"a@b\",IsAdultVerificationEnabled:true,DeviceID:\"0042\","
        "DeviceName:\"Player\",ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"my videos", RKWSLibAE::RESULT_MY_VIDEOS, [](Payload& p) { FillPage(p.myVideos, RK_WS_TAG_MY_VIDEOS_RESPONSE); },
        "{" + kPage + "}"},
    {"standard", RKWSLibAE::RESULT_STANDARD,
        [](Payload& p) { Standard(p.standard, RK_WS_TAG_STANDARD_RESPONSE, 3, "no"); },
        "{ResponseCode:3,ResponseMessage:\"no\"}"},
    {"recommended", RKWSLibAE::RESULT_RECOMMENDED_TITLES,
        [](Payload& p) {
            Standard(p.recommended, RK_WS_TAG_RECOMMENDED_TITLES_RESPONSE);
            Items(p.recommended.Titles, 1, RK_WS_TAG_TITLE_LISTING_ARRAY, RK_WS_TAG_TITLE_LISTING);
            FillTitle(p.recommended.Titles.items[0], false);
        },
        "{ResponseCode:0,ResponseMessage:\"OK\",Titles:[{" + kBareTitle + "}]}"},
    {"translate sku", RKWSLibAE::RESULT_TRANSLATE_SKU_ID,
        [](Payload& p) {
            Standard(p.translateSku, RK_WS_TAG_TRANSLATE_SKU_ID_RESPONSE);
            p.translateSku.TitleID = 99;
        },
        "{ResponseCode:0,ResponseMessage:\"OK\",TitleID:99}"},
    {"episodes", RKWSLibAE::RESULT_TV_EPISODE_LIST,
        [](Payload& p) {
            Standard(p.episodes, RK_WS_TAG_TV_EPISODE_LIST_RESPONSE);
            Items(p.episodes.Episodes, 1, RK_WS_TAG_TV_EPISODE_ARRAY, RK_WS_TAG_TV_EPISODE);
            p.episodes.Episodes.items[0].EpisodeID = 3;
            p.episodes.Episodes.items[0].EpisodeName = Text("Pilot");
            p.episodes.Episodes.items[0].EpisodeNumber = 1;
        },
        "{ResponseCode:0,ResponseMessage:\"OK\",Episodes:[{EpisodeID:3,EpisodeName:\"Pilot\",EpisodeNumber:1}]}"},
    {"all listings: one property, no response code", RKWSLibAE::RESULT_ALL_TV_EPISODE_LISTINGS,
        [](Payload& p) {
            // The element tag is 0 because FillListing's Standard call tags each element. A tag
            // from Items would be overwritten without being freed.
            Items(p.allListings, 1, RK_WS_TAG_TITLE_LISTING_RESPONSE_ARRAY, 0);
            FillListing(p.allListings.items[0]);
        },
        "{TitleListingResponse:[{" + kListing + "}]}"},
    {"wishlist: the page, then SortOrder", RKWSLibAE::RESULT_WISHLIST_ITEMS,
        [](Payload& p) {
            // FillPage builds the page, and SortOrder is expected as the last property.
            FillPage(p.wishlist, RK_WS_TAG_WISHLIST_RESPONSE);
            p.wishlist.SortOrder = 2;
        },
        "{" + kPage + ",SortOrder:2}"},
    {"purchase", RKWSLibAE::RESULT_PURCHASE,
        [](Payload& p) {
            Standard(p.purchase, RK_WS_TAG_PURCHASE_RESPONSE);
            p.purchase.PassID = 4;
            p.purchase.TransactionID = 5;
            p.purchase.TransactionAuthNum = Text("A7");
        },
        "{PassID:4,TransactionID:5,TransactionAuthNum:\"A7\",ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"adult enabled", RKWSLibAE::RESULT_ADULT_VERIFICATION_ENABLED,
        [](Payload& p) {
            Standard(p.adultEnabled, RK_WS_TAG_ADULT_VERIFICATION_ENABLED_RESPONSE);
            p.adultEnabled.IsAdultVerificationEnabled = true;
        },
        "{IsAdultVerificationEnabled:true,ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"adult pin", RKWSLibAE::RESULT_ADULT_VERIFICATION_PIN,
        [](Payload& p) { Standard(p.adultPin, RK_WS_TAG_ADULT_VERIFICATION_PIN_RESPONSE); },
        "{IsPinVerified:false,ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"gift certificate", RKWSLibAE::RESULT_GIFT_CERTIFICATE,
        [](Payload& p) {
            Standard(p.giftCertificate, RK_WS_TAG_GIFT_CERTIFICATE_RESPONSE);
            p.giftCertificate.Balance = 1500;
        },
        "{Balance:1500,ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"rental", RKWSLibAE::RESULT_RENTAL_EXPIRATION,
        [](Payload& p) {
            Standard(p.rental, RK_WS_TAG_RENTAL_EXPIRATION_RESPONSE);
            p.rental.ShouldDisplay = true;
            p.rental.HoursRemaining = 36;
        },
        "{ShouldDisplay:true,HoursRemaining:36,ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"streaming: StreamID is text", RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION,
        [](Payload& p) {
            Standard(p.streaming, RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE);
            p.streaming.StreamingAssetLocation = Text("http://s/a");
            p.streaming.AssetID = 3;
            p.streaming.StreamID = Text("0017");
            p.streaming.DRMServerURL = Text("d");
            p.streaming.DRMACKServerURL = Text("k");
            p.streaming.Status = 1;
            p.streaming.StartTimeSeconds = 60;
            p.streaming.HeartbeatURL = Text("h");
            p.streaming.HeartbeatPollInSeconds = 30;
        },
        "{StreamingAssetLocation:\"http://s/a\",AssetID:3,StreamID:\"0017\",DRMServerURL:\"d\","
        "DRMACKServerURL:\"k\",Status:1,StartTimeSeconds:60,HeartbeatURL:\"h\",HeartbeatPollInSeconds:30,"
        "ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"failed streaming request: zeros and empty texts", RKWSLibAE::RESULT_STREAMING_ASSET_LOCATION,
        [](Payload& p) { p.streaming.typeTag = Tag(RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE); },
        "{StreamingAssetLocation:\"\",AssetID:0,StreamID:\"\",DRMServerURL:\"\",DRMACKServerURL:\"\",Status:0,"
        "StartTimeSeconds:0,HeartbeatURL:\"\",HeartbeatPollInSeconds:0,ResponseCode:0,ResponseMessage:\"\"}"},
    {"email", RKWSLibAE::RESULT_EMAIL_ADDRESS,
        [](Payload& p) {
            Standard(p.email, RK_WS_TAG_EMAIL_ADDRESS_RESPONSE);
            p.email.EmailAddress = Text("a@b");
        },
        "{EmailAddress:\"a@b\",ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"billing", RKWSLibAE::RESULT_BILLING_INFO,
        [](Payload& p) {
            Standard(p.billing, RK_WS_TAG_BILLING_INFO_RESPONSE);
            p.billing.CCLastFour = Text("1234");
            p.billing.CCTypeID = 2;
            p.billing.CCType = Text("Visa");
        },
        "{CCLastFour:\"1234\",CCTypeID:2,CCType:\"Visa\",ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"prepaid", RKWSLibAE::RESULT_PREPAID_CARD_BALANCE,
        [](Payload& p) {
            Standard(p.prepaid, RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE);
            p.prepaid.Balance = 250;
        },
        "{Balance:250,ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"config", RKWSLibAE::RESULT_CONFIG,
        [](Payload& p) {
            Standard(p.config, RK_WS_TAG_CONFIG_RESPONSE);
            // The items are built by hand because Items would overwrite the tag that Standard
            // already set on this record.
            p.config.count = 2;
            p.config.items = new RK_WS_ConfigurationItem[2]();
            p.config.items[0] = {Tag(RK_WS_TAG_CONFIGURATION_ITEM), Text("A"), Text("1")};
            p.config.items[1] = {Tag(RK_WS_TAG_CONFIGURATION_ITEM), Text("B"), Text("2")};
        },
        "{ResponseCode:0,ResponseMessage:\"OK\",ConfigurationItem:[{Key:\"A\",Value:\"1\"},{Key:\"B\",Value:\"2\"}]}"},
    {"settings page: DeviceID is text", RKWSLibAE::RESULT_SETTINGS_PAGE_INFO,
        [](Payload& p) {
            Standard(p.settingsPage, RK_WS_TAG_SETTINGS_PAGE_INFO_RESPONSE);
            p.settingsPage.Account = Text("acc");
            p.settingsPage.DeviceID = Text("0042");
            p.settingsPage.DeviceName = Text("Player");
        },
        "{Account:\"acc\",DeviceID:\"0042\",DeviceName:\"Player\",ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"file type: no response code", RKWSLibAE::RESULT_FILE_TYPE,
        [](Payload& p) {
            // The tag, then five numbers in member order, expected as DRMProvider through
            // FileExtension.
            p.fileType = {Tag(RK_WS_TAG_FILE_TYPE_RESPONSE), 1, 2, 3, 4, 5};
        },
        "{DRMProvider:1,AccessType:2,FileProfile:3,VideoFormat:4,FileExtension:5}"},
    {"titles in wishlist is the Array itself", RKWSLibAE::RESULT_TITLES_IN_WISHLIST,
        [](Payload& p) {
            // Bool elements carry no tags. Only index 1 is set, giving [false,true,false].
            Items(p.bools, 3, RK_WS_TAG_BOOL_ARRAY, 0);
            p.bools.items[1] = true;
        },
        "[false,true,false]"},
    {"order tax", RKWSLibAE::RESULT_ORDER_TAX,
        [](Payload& p) {
            Standard(p.orderTax, RK_WS_TAG_ORDER_TAX_RESPONSE);
            p.orderTax.SubTotal = Text("1.00");
            p.orderTax.TotalPrice = Text("1.10");
            p.orderTax.Tax = Text("0.10");
        },
        "{SubTotal:\"1.00\",TotalPrice:\"1.10\",Tax:\"0.10\",ResponseCode:0,ResponseMessage:\"OK\"}"},
    {"media director", RKWSLibAE::RESULT_THX_MEDIA_DIRECTOR,
        [](Payload& p) {
            // A nonzero code and its message pass through unchanged.
            Standard(p.thx, RK_WS_TAG_THX_MEDIA_DIRECTOR_RESPONSE, 5, "bad");
            p.thx.LongFormat = Text("L");
            p.thx.ShortFormat = Text("S");
        },
        "{LongFormat:\"L\",ShortFormat:\"S\",ResponseCode:5,ResponseMessage:\"bad\"}"},
};

class ResultTest : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Get().Reset(); }
    void TearDown() override
    {
        EXPECT_TRUE(Runtime::Get().Violations().empty());
        Runtime::Get().Reset();
    }

    // Converts result as OnUpdate does and answers the value's description.
    static std::string Convert(RKWSLibAE::Result& result, bool* converted = nullptr)
    {
        // A fresh callback object serves as the factory for the new value.
        ASObject* factory = Runtime::Get().NewCallback();
        ASValue* value = factory->CreateASValue();
        // SetResult's success flag is handed back through converted when the caller asks for it.
        bool ok = RKWSLib::SetResult(result, *value, *factory);
        if (converted != nullptr)
            *converted = ok;
        return Runtime::Describe(value);
    }

    // Zeroing the whole Result makes every pointer null and every number zero. Fields a builder
    // does not set therefore show as "", 0 or false.
    static RKWSLibAE::Result Empty()
    {
        RKWSLibAE::Result r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        return r;
    }
};

// Every result type, from its list.
const RKWSLibAE::Result_Type kResultTypes[] = {
#define RKWSLIB_RESULT(number, name, ...) RKWSLibAE::name,
#include "RKWSLibResults.h"
};

TEST_F(ResultTest, EveryResultTypeHasItsShapeAndItsRecordIsReleased)
{
    std::set<int> seen;
    for (const ResultCase& c : kCases) {
        SCOPED_TRACE(c.name);
        RKWSLibAE::Result result = Empty();
        result.type = c.type;
        c.build(result.payload);
        bool converted = false;
        EXPECT_EQ(Convert(result, &converted), c.value);
        EXPECT_TRUE(converted);
        // For types from RESULT_STRING on, the payload holds a record. A null tag after conversion
        // shows that the record was released. The tag is read through the string member for every
        // such type.
        if (c.type >= RKWSLibAE::RESULT_STRING) {
            EXPECT_EQ(result.payload.string.typeTag, nullptr) << "the record is released";
        }
        seen.insert(c.type);
    }
    // seen is a set, so a count of 1 means the type had at least one row. Every type listed in
    // RKWSLibResults.h must appear.
    for (RKWSLibAE::Result_Type type : kResultTypes)
        EXPECT_EQ(seen.count(type), 1u) << "no case for type " << type;
}

TEST_F(ResultTest, ExpireDateTexts)
{
    const struct {
        const char* text;  // null: the date was never filled
        const char* date;
    } cases[] = {
        {"2011/05/31 23:59:59", "Date(2011,4,31,23,59,59)"},
        {"1900/01/00 00:00:00", "Date(1900,0,0,0,0,0)"},
        {nullptr, "Date(0,-1,0,0,0,0)"},
    };
    for (const auto& c : cases) {
        RKWSLibAE::Result result = Empty();
        result.type = RKWSLibAE::RESULT_RECOMMENDED_TITLES;
        Standard(result.payload.recommended, RK_WS_TAG_RECOMMENDED_TITLES_RESPONSE);
        // A minimal title with one product whose Arrays are empty, so that ExpireDate is the last
        // property before the product's closing brace.
        Items(result.payload.recommended.Titles, 1, RK_WS_TAG_TITLE_LISTING_ARRAY, RK_WS_TAG_TITLE_LISTING);
        RK_WS_TitleListing& title = result.payload.recommended.Titles.items[0];
        Items(title.AvailableProducts, 1, RK_WS_TAG_PRODUCT_ARRAY, RK_WS_TAG_PRODUCT);
        Items(title.AvailableProducts.items[0].AvailableAssets, 0, RK_WS_TAG_INT_ARRAY, 0);
        Items(title.AvailableProducts.items[0].AvailableAudioProfiles, 0, RK_WS_TAG_ASSET_ARRAY, RK_WS_TAG_ASSET);
        title.AvailableProducts.items[0].ExpireDate = c.text ? Text(c.text) : nullptr;
        const std::string value = Convert(result);
        // A substring search, because the rest of the title's description does not matter here.
        EXPECT_NE(value.find(std::string("AvailableAudioProfiles:[],ExpireDate:") + c.date + "}"), std::string::npos)
            << value;
    }
}

TEST_F(ResultTest, AFailedRequestsTitlesRecordGivesTheShapeWithEmptyList)
{
    RKWSLibAE::Result result = Empty();
    result.type = RKWSLibAE::RESULT_TITLES;
    // Only the record's and the list's tags are set, as a failed request leaves them. The list's
    // count of 0 gives Titles:[].
    result.payload.titles.typeTag = Tag(RK_WS_TAG_TITLES_RESPONSE);
    result.payload.titles.Titles.typeTag = Tag(RK_WS_TAG_TITLE_LISTING_ARRAY);
    EXPECT_EQ(Convert(result),
        "{GenreID:0,CurrentPageNumber:0,ItemsPerPage:0,TotalPages:0,TotalItems:0,"
        "ResponseCode:0,ResponseMessage:\"\",Titles:[]}");
}

TEST_F(ResultTest, ATypeOutsideTheTableLeavesValueAndRecordAlone)
{
    // One past the largest listed type, so that it is surely outside the table.
    const int pastTheLast = *std::max_element(std::begin(kResultTypes), std::end(kResultTypes)) + 1;
    for (int type : {0, pastTheLast, -1}) {
        RKWSLibAE::Result result = Empty();
        result.type = static_cast<RKWSLibAE::Result_Type>(type);
        Standard(result.payload.standard, RK_WS_TAG_STANDARD_RESPONSE);
        bool converted = true;
        // The value stays void, converted is false and the record is left in place, so the test
        // frees it itself with RK_WS_release.
        EXPECT_EQ(Convert(result, &converted), "void") << "as CreateASValue made it";
        EXPECT_FALSE(converted);
        ASSERT_NE(result.payload.standard.typeTag, nullptr) << "not released";
        RK_WS_release(&result.payload);
    }
}

TEST_F(ResultTest, ReleaseResultFollowsTheSameRule)
{
    RKWSLibAE::Result plain = Empty();
    plain.type = RKWSLibAE::RESULT_INT;
    plain.payload.number = 7;
    // ReleaseResult sets the type to RESULT_NONE in both cases. A plain int payload keeps its 7,
    // while a record's tag becomes null.
    RKWSLib::ReleaseResult(plain);
    EXPECT_EQ(plain.type, RKWSLibAE::RESULT_NONE);
    EXPECT_EQ(plain.payload.number, 7) << "a plain value is no record";

    RKWSLibAE::Result record = Empty();
    record.type = RKWSLibAE::RESULT_STANDARD;
    Standard(record.payload.standard, RK_WS_TAG_STANDARD_RESPONSE);
    RKWSLib::ReleaseResult(record);
    EXPECT_EQ(record.type, RKWSLibAE::RESULT_NONE);
    EXPECT_EQ(record.payload.standard.typeTag, nullptr);
}

}  // namespace
