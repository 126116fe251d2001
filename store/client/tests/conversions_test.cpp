// Conversion of service responses into result records: copy rules, tags of the arrays, the date rule.
#include <gtest/gtest.h>

#include <string>

#include "RK_WS.h"
#include "base/RKUtilities.h"
#include "soapH.h"
#include "calls/RKConvert.h"
#include "records/RKRecords.h"

namespace {

class Conversions : public ::testing::Test {
protected:
    Conversions() { soap_init(&ctx); }
    ~Conversions() override
    {
        soap_destroy(&ctx);
        soap_end(&ctx);
        soap_done(&ctx);
    }

    char* Dup(const char* s) { return soap_strdup(&ctx, s); }

    RK1__ProductListing* Product(const char* expireDate)
    {
        RK1__ProductListing* p = soap_new_RK1__ProductListing(&ctx);
        p->SkuID = 77;
        p->PurchaseType = RK1__StreamAPIPurchaseType__buy;
        p->Price = Dup("3.99");
        p->ExpireDate = expireDate ? Dup(expireDate) : nullptr;
        p->RentalPeriod = 48;
        return p;
    }

    RK1__TitleListingResponse* FullListing()
    {
        RK1__TitleListingResponse* t = soap_new_RK1__TitleListingResponse(&ctx);
        t->TitleID = 501;
        t->TitleName = Dup("Heat");
        t->BoxArtPrefix = Dup("heat_");
        t->TitlePosition = 3;
        t->EpisodeNumber = 4;
        t->IsTvListing = true_;
        t->MPAARating = nullptr;  // absent
        t->IsTHXMediaDirectorEnabled = true_;
        t->CHVRSRating = Dup("");
        t->LoyaltyPointsForBuy = Dup("12");
        t->ResponseCode = 0;
        t->ResponseMessage = Dup("ok");
        t->Synopsys = Dup("A heist.");
        t->UserRating = 4;
        t->Directors = Dup("M. Mann");
        t->IsAvailInUserWishList = true_;

        t->BonusAssets = soap_new_RK1__ArrayOfBonusAsset(&ctx);
        t->BonusAssets->__sizeBonusAsset = 2;
        t->BonusAssets->BonusAsset = static_cast<RK1__BonusAsset**>(soap_malloc(&ctx, 2 * sizeof(void*)));
        for (int i = 0; i < 2; ++i) {
            RK1__BonusAsset* b = soap_new_RK1__BonusAsset(&ctx);
            b->BonusAssetID = 900 + i;
            b->Profile = RK1__FileProfile__HIGH_USCOREDEFINITION;
            b->BonusType = RK1__BonusAssetType__Trailer;
            t->BonusAssets->BonusAsset[i] = b;
        }

        RK1__ProductListing* p = Product("2011-05-01T10:20:30+02:00");
        p->AvailableAssets = soap_new_RK1__ArrayOfFileProfile(&ctx);
        p->AvailableAssets->__sizeFileProfile = 3;
        p->AvailableAssets->FileProfile =
            static_cast<enum RK1__FileProfile*>(soap_malloc(&ctx, 3 * sizeof(enum RK1__FileProfile)));
        p->AvailableAssets->FileProfile[0] = RK1__FileProfile__STANDARD;
        p->AvailableAssets->FileProfile[1] = RK1__FileProfile__HIGH_USCOREDEFINITION;
        p->AvailableAssets->FileProfile[2] = RK1__FileProfile__HIGH_USCOREDEFINITION_USCOREREALD_USCORE3D;
        p->AvailableAudioProfiles = soap_new_RK1__ArrayOfAudioFile(&ctx);
        p->AvailableAudioProfiles->__sizeAudioFile = 1;
        p->AvailableAudioProfiles->AudioFile = static_cast<RK1__AudioFile**>(soap_malloc(&ctx, sizeof(void*)));
        RK1__AudioFile* audio = soap_new_RK1__AudioFile(&ctx);
        audio->AssetAudioID = 31;
        audio->FileLocation = Dup("http://cdn/a.mp4");
        audio->ContainsVideo = true_;
        audio->AudioAssetProfile = RK1__AudioProfile__DTS_USCOREExpress_USCORE51;
        p->AvailableAudioProfiles->AudioFile[0] = audio;

        t->AvailableProducts = soap_new_RK1__ArrayOfProductListing(&ctx);
        t->AvailableProducts->__sizeProductListing = 2;
        t->AvailableProducts->ProductListing = static_cast<RK1__ProductListing**>(soap_malloc(&ctx, 2 * sizeof(void*)));
        t->AvailableProducts->ProductListing[0] = p;
        t->AvailableProducts->ProductListing[1] = nullptr;  // an xsi:nil entry
        return t;
    }

    struct soap ctx;
};

// Releases the record and checks that it is untagged afterwards.
template <class Record> void Release(Record& r)
{
    EXPECT_EQ(RK_WS_release(&r), RK_WS_OK);
    EXPECT_EQ(r.typeTag, nullptr);
}

template <class Record> void Tag(Record& r, int tag)
{
    RK_WS_tagRecord(r, tag);
}

void TagTitleArrays(RK_WS_TitleListingResponse& r)
{
    Tag(r, RK_WS_TAG_TITLE_LISTING_RESPONSE);
    Tag(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
    Tag(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
}

TEST_F(Conversions, TitleListingResponseCopiesEveryMemberAndTagsEveryElement)
{
    RK_WS_TitleListingResponse r;
    TagTitleArrays(r);
    RKUtilities::RK1__TitleListingResponse2RK_WS_TitleListingResponse(FullListing(), r);

    EXPECT_EQ(r.TitleID, 501);
    EXPECT_STREQ(r.TitleName, "Heat");
    EXPECT_STREQ(r.BoxArtPrefix, "heat_");
    EXPECT_EQ(r.TitlePosition, 3);
    EXPECT_EQ(r.EpisodeNumber, 4);
    EXPECT_TRUE(r.IsTvListing);
    ASSERT_NE(r.MPAARating, nullptr);  // absent text: empty, never null
    EXPECT_STREQ(r.MPAARating, "");
    EXPECT_STREQ(r.CHVRSRating, "");
    EXPECT_STREQ(r.LoyaltyPointsForBuy, "12");
    EXPECT_STREQ(r.LoyaltyPointsForRent, "");
    EXPECT_TRUE(r.IsTHXMediaDirectorEnabled);
    EXPECT_FALSE(r.IsTHXMediaDirectorEnabledForTrailer);
    EXPECT_STREQ(r.ResponseMessage, "ok");
    EXPECT_STREQ(r.Synopsis, "A heist.");  // from the element "Synopsys"
    EXPECT_EQ(r.UserRating, 4);
    EXPECT_STREQ(r.Directors, "M. Mann");
    EXPECT_STREQ(r.Actors, "");
    EXPECT_STREQ(r.RatingReason, "");

    ASSERT_EQ(r.BonusAssets.count, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(*r.BonusAssets.items[i].typeTag, RK_WS_TAG_BONUS_ASSET);
        EXPECT_EQ(r.BonusAssets.items[i].BonusAssetID, static_cast<int>(900 + i));
        EXPECT_EQ(r.BonusAssets.items[i].Profile, 2);
        EXPECT_EQ(r.BonusAssets.items[i].BonusType, 0);
    }

    ASSERT_EQ(r.AvailableProducts.count, 2u);
    const RK_WS_Product& p = r.AvailableProducts.items[0];
    EXPECT_EQ(*p.typeTag, RK_WS_TAG_PRODUCT);
    EXPECT_EQ(p.SkuID, 77);
    EXPECT_EQ(p.PurchaseType, 1);
    EXPECT_STREQ(p.Price, "3.99");
    EXPECT_EQ(p.RentalPeriod, 48);
    EXPECT_STREQ(p.ExpireDate, "2011/05/01 08:20:30");
    EXPECT_EQ(*p.AvailableAssets.typeTag, RK_WS_TAG_INT_ARRAY);
    ASSERT_EQ(p.AvailableAssets.count, 3u);
    EXPECT_EQ(p.AvailableAssets.items[0], 1);
    EXPECT_EQ(p.AvailableAssets.items[1], 2);
    EXPECT_EQ(p.AvailableAssets.items[2], 10);
    EXPECT_EQ(*p.AvailableAudioProfiles.typeTag, RK_WS_TAG_ASSET_ARRAY);
    ASSERT_EQ(p.AvailableAudioProfiles.count, 1u);
    EXPECT_EQ(*p.AvailableAudioProfiles.items[0].typeTag, RK_WS_TAG_ASSET);
    EXPECT_EQ(p.AvailableAudioProfiles.items[0].AssetAudioID, 31);
    EXPECT_STREQ(p.AvailableAudioProfiles.items[0].FileLocation, "http://cdn/a.mp4");
    EXPECT_TRUE(p.AvailableAudioProfiles.items[0].ContainsVideo);
    EXPECT_EQ(p.AvailableAudioProfiles.items[0].AudioAssetProfile, 5);

    // The nil entry: zeroed and tagged, with its own arrays tagged and empty.
    const RK_WS_Product& nil = r.AvailableProducts.items[1];
    EXPECT_EQ(*nil.typeTag, RK_WS_TAG_PRODUCT);
    EXPECT_EQ(nil.Price, nullptr);
    EXPECT_EQ(*nil.AvailableAssets.typeTag, RK_WS_TAG_INT_ARRAY);
    EXPECT_EQ(nil.AvailableAssets.count, 0u);

    Release(r);
}

TEST_F(Conversions, TitleWithoutBonusAssetsAndProductsKeepsTwoTaggedEmptyArrays)
{
    RK_WS_TitleListing r;
    Tag(r, RK_WS_TAG_TITLE_LISTING);
    Tag(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
    Tag(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
    RK1__TitleListing* t = soap_new_RK1__TitleListing(&ctx);
    t->BonusAssets = soap_new_RK1__ArrayOfBonusAsset(&ctx);  // present, no entries
    RKUtilities::RK1__TitleListing2RK_WS_TitleListing(t, r);
    EXPECT_EQ(*r.BonusAssets.typeTag, RK_WS_TAG_BONUS_ASSET_ARRAY);
    EXPECT_EQ(r.BonusAssets.count, 0u);
    EXPECT_EQ(r.BonusAssets.items, nullptr);
    EXPECT_EQ(*r.AvailableProducts.typeTag, RK_WS_TAG_PRODUCT_ARRAY);
    EXPECT_EQ(r.AvailableProducts.count, 0u);
    EXPECT_STREQ(r.TitleName, "");
    Release(r);
}

TEST_F(Conversions, TitlesPageWithAbsentOrEmptyOrFilledTitles)
{
    for (int titles : {-1, 0, 2}) {
        SCOPED_TRACE(titles);
        RK1__GetTitlesResponse* src = soap_new_RK1__GetTitlesResponse(&ctx);
        src->ResponseCode = 3;
        src->GenreID = 12;
        src->CurrentPageNumber = 2;
        src->ItemsPerPage = 25;
        src->TotalPages = 7;
        src->TotalItems = 160;
        if (titles >= 0) {
            src->Titles = soap_new_RK1__ArrayOfTitleListing(&ctx);
            src->Titles->__sizeTitleListing = titles;
            src->Titles->TitleListing =
                static_cast<RK1__TitleListing**>(soap_malloc(&ctx, sizeof(void*) * (titles + 1)));
            for (int i = 0; i < titles; ++i) {
                src->Titles->TitleListing[i] = soap_new_RK1__TitleListing(&ctx);
                src->Titles->TitleListing[i]->TitleID = 10 + i;
            }
        }
        RK_WS_TitlesResponse r;
        Tag(r, RK_WS_TAG_TITLES_RESPONSE);
        Tag(r.Titles, RK_WS_TAG_TITLE_LISTING_ARRAY);
        RKUtilities::RK1__GetTitlesResponse2RK_WS_TitlesResponse(src, r);
        EXPECT_EQ(r.ResponseCode, 3);
        EXPECT_STREQ(r.ResponseMessage, "");
        EXPECT_EQ(r.GenreID, 12);
        EXPECT_EQ(r.CurrentPageNumber, 2);
        EXPECT_EQ(r.ItemsPerPage, 25);
        EXPECT_EQ(r.TotalPages, 7);
        EXPECT_EQ(r.TotalItems, 160);
        EXPECT_EQ(*r.Titles.typeTag, RK_WS_TAG_TITLE_LISTING_ARRAY);
        ASSERT_EQ(r.Titles.count, static_cast<uint32_t>(titles > 0 ? titles : 0));
        for (uint32_t i = 0; i < r.Titles.count; ++i) {
            EXPECT_EQ(*r.Titles.items[i].typeTag, RK_WS_TAG_TITLE_LISTING);
            EXPECT_EQ(*r.Titles.items[i].BonusAssets.typeTag, RK_WS_TAG_BONUS_ASSET_ARRAY);
            EXPECT_EQ(*r.Titles.items[i].AvailableProducts.typeTag, RK_WS_TAG_PRODUCT_ARRAY);
            EXPECT_EQ(r.Titles.items[i].TitleID, static_cast<int>(10 + i));
        }
        Release(r);
    }
}

TEST_F(Conversions, AuthorizationFlagIsTrueOnlyForTrueInAnyCase)
{
    const struct {
        const char* text;
        bool flag;
    } cases[] = {{"true", true}, {"TRUE", true}, {"tRuE", true}, {"false", false}, {"truex", false}, {"1", false},
        {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        RK1__AuthorizeDeviceResponse* src = soap_new_RK1__AuthorizeDeviceResponse(&ctx);
        src->ResponseCode = 0;
        src->AuthToken = Dup("tok");
        src->IsAdultVerificationEnabled = c.text ? Dup(c.text) : nullptr;
        src->DeviceName = Dup("Living room");
        RK_WS_AuthorizeDeviceResponse r;
        Tag(r, RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE);
        RKUtilities::RK1__AuthorizeDeviceResponse2RK_WS_AuthorizeDeviceResponse(src, r);
        EXPECT_EQ(r.IsAdultVerificationEnabled, c.flag);
        EXPECT_STREQ(r.AuthToken, "tok");
        EXPECT_STREQ(r.EmailAddress, "");
        EXPECT_STREQ(r.DeviceName, "Living room");
        EXPECT_STREQ(r.DeviceID, "");
        EXPECT_STREQ(r.ResponseMessage, "");
        Release(r);
    }
}

TEST_F(Conversions, StreamingLocationAndProgramGuideTranslation)
{
    RK1__GetStreamingAssetLocationResponse* loc = soap_new_RK1__GetStreamingAssetLocationResponse(&ctx);
    loc->ResponseCode = 5;
    loc->StreamingAssetLocation = Dup("rtmpe://s/1");
    loc->AssetID = 8;
    loc->StreamID = Dup("sid");
    loc->Status = RK1__StreamStatus__paused;
    loc->StartTimeSeconds = 61;
    loc->HeartbeatURL = Dup("https://hb");
    loc->HeartbeatPollInSeconds = 30;
    RK_WS_StreamingAssetLocationResponse r;
    Tag(r, RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE);
    RKUtilities::RK1__GetStreamingAssetLocationResponse2RK_WS_StreamingAssetLocationResponse(loc, r);
    EXPECT_EQ(r.ResponseCode, 5);
    EXPECT_STREQ(r.StreamingAssetLocation, "rtmpe://s/1");
    EXPECT_EQ(r.AssetID, 8);
    EXPECT_STREQ(r.StreamID, "sid");
    EXPECT_STREQ(r.DRMServerURL, "");
    EXPECT_STREQ(r.DRMACKServerURL, "");
    EXPECT_EQ(r.Status, 2);
    EXPECT_EQ(r.StartTimeSeconds, 61);
    EXPECT_STREQ(r.HeartbeatURL, "https://hb");
    EXPECT_EQ(r.HeartbeatPollInSeconds, 30);
    Release(r);

    RK1__TranslatedTivoExternalIdResponse* tivo = soap_new_RK1__TranslatedTivoExternalIdResponse(&ctx);
    tivo->TivoExternalId = Dup("SH0123");
    tivo->TitleId = 44;
    RK_WS_TranslateTivoExternalIDResponse t;
    Tag(t, RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE);
    RKUtilities::RK1__TranslateTivoExternalIDResponse2RK_WS_TranslateTivoExternalIDResponse(tivo, t);
    EXPECT_STREQ(t.TivoExternalId, "SH0123");
    EXPECT_EQ(t.TitleId, 44);
    Release(t);
}

TEST_F(Conversions, PageOfPurchasedTitles)
{
    RK1__GetMyVideosResponse* src = soap_new_RK1__GetMyVideosResponse(&ctx);
    src->ResponseMessage = Dup("fine");
    src->CurrentPageNumber = 1;
    src->ItemsPerPage = 10;
    src->TotalPages = 1;
    src->TotalItems = 1;
    src->Titles = soap_new_RK1__ArrayOfTitleListingPurchased(&ctx);
    src->Titles->__sizeTitleListingPurchased = 1;
    src->Titles->TitleListingPurchased = static_cast<RK1__TitleListingPurchased**>(soap_malloc(&ctx, sizeof(void*)));
    RK1__TitleListingPurchased* title = soap_new_RK1__TitleListingPurchased(&ctx);
    title->TitleID = 5;
    title->TitleName = Dup("Alien");
    title->EpisodeID = 6;
    title->TvListingTitleID = 7;
    title->PurchaseType = RK1__StreamAPIPurchaseType__rent;
    title->Status = RK1__WatchStatus__RentAgain;
    title->RentalPeriod = Dup("48h");
    title->PassID = 8;
    title->PlayStatus = RK1__StreamStatus__errorinplayback;
    title->StartTimeSeconds = 9;
    title->AvailableProducts = soap_new_RK1__ArrayOfProductListing(&ctx);
    title->AvailableProducts->__sizeProductListing = 1;
    title->AvailableProducts->ProductListing = static_cast<RK1__ProductListing**>(soap_malloc(&ctx, sizeof(void*)));
    title->AvailableProducts->ProductListing[0] = Product(nullptr);
    src->Titles->TitleListingPurchased[0] = title;

    RK_WS_MyVideosResponse r;
    Tag(r, RK_WS_TAG_MY_VIDEOS_RESPONSE);
    Tag(r.Titles, RK_WS_TAG_MY_VIDEO_ARRAY);
    RKUtilities::RK1__GetMyVideosResponse2RK_WS_MyVideosResponse(src, r);
    EXPECT_STREQ(r.ResponseMessage, "fine");
    EXPECT_EQ(r.ItemsPerPage, 10);
    ASSERT_EQ(r.Titles.count, 1u);
    const RK_WS_MyVideo& v = r.Titles.items[0];
    EXPECT_EQ(*v.typeTag, RK_WS_TAG_MY_VIDEO);
    EXPECT_EQ(*v.BonusAssets.typeTag, RK_WS_TAG_BONUS_ASSET_ARRAY);
    EXPECT_EQ(v.TitleID, 5);
    EXPECT_STREQ(v.TitleName, "Alien");
    EXPECT_EQ(v.EpisodeID, 6);
    EXPECT_EQ(v.TvListingTitleID, 7);
    EXPECT_EQ(v.PurchaseType, 0);
    EXPECT_EQ(v.Status, 1);
    EXPECT_STREQ(v.RentalPeriod, "48h");
    EXPECT_EQ(v.PassID, 8);
    EXPECT_EQ(v.PlayStatus, 4);
    EXPECT_EQ(v.StartTimeSeconds, 9);
    ASSERT_EQ(v.AvailableProducts.count, 1u);
    EXPECT_STREQ(v.AvailableProducts.items[0].ExpireDate, "1900/01/00 00:00:00");
    Release(r);
}

// The expiry date of a product: parsed as an xsd:dateTime, written "%Y/%m/%d %H:%M:%S" in UTC.
TEST_F(Conversions, ExpireDateRule)
{
    const char* const kZero = "1900/01/00 00:00:00";
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {nullptr, kZero},
        {"", kZero},
        {"not a date", kZero},
        {"2011-05-01", kZero},
        {"2011-05-01T10:20:30", "2011/05/01 10:20:30"},
        {"2011-05-01T10:20:30Z", "2011/05/01 10:20:30"},
        {"2011-05-01T10:20:30.125Z", "2011/05/01 10:20:30"},
        {"20110501T10:20:30Z", "2011/05/01 10:20:30"},
        {"20110501T102030", "2011/05/01 10:20:30"},
        {"0001-01-01T00:00:00Z", "1970/01/01 00:00:00"},
        {"2011-05-01T10:20:30+02:00", "2011/05/01 08:20:30"},
        {"2011-05-01T10:20:30-01:30", "2011/05/01 11:50:30"},
        {"2011-05-01T10:20:30-00:30", "2011/05/01 10:50:30"},
        {"2011-05-01T10:20:30.5-0130", "2011/05/01 11:50:30"},
        // Offsets that cross midnight move into a real day, month and year.
        {"2011-05-01T01:20:30+02:00", "2011/04/30 23:20:30"},
        {"2011-01-01T00:10:00+01:00", "2010/12/31 23:10:00"},
        {"2011-12-31T23:30:00-01:00", "2012/01/01 00:30:00"},
        {"2011-04-30T23:00:00-05:00", "2011/05/01 04:00:00"},
        {"2012-03-01T00:10:00+00:30", "2012/02/29 23:40:00"},
        {"2011-03-01T00:10:00+00:30", "2011/02/28 23:40:00"},
        // A year that does not fit four digits is no date.
        {"12345-01-01T00:00:00Z", kZero},
        {"99999999999-01-01T00:00:00Z", kZero},
        {"9999-12-31T23:30:00-01:00", kZero},
        {"9999-12-31T23:30:00Z", "9999/12/31 23:30:00"},
        // Fields as the text gives them: of other widths, signed, after white space, out of range, or
        // too wide for the date text.
        {"2011-5-1T1:2:3Z", "2011/05/01 01:02:03"},
        {" 2011-05-01T10:20:30Z", "2011/05/01 10:20:30"},
        {"+2011-05-01T10:20:30Z", "2011/05/01 10:20:30"},
        {"2011-13-45T99:99:99", "2011/13/45 99:99:99"},
        {"2011-05-01T24:00:00+00:00", "2011/05/02 00:00:00"},
        {"2011-05-01T10:20:305Z", kZero},
        {"0999-12-31T23:59:59Z", "999/12/31 23:59:59"},
        {"1000-01-01T00:00:00Z", "1000/01/01 00:00:00"},
        {"0000-00-00T00:00:00", "0/00/00 00:00:00"},
        {"0001-01-01T00:00:00+01:00", "1969/12/31 23:00:00"},
        {"0000-01-01T00:30:00+01:00", kZero},
        // Zone parts after white space, with other characters, cut short or long.
        {"2011-05-01T10:20:30 +02:00", "2011/05/01 08:20:30"},
        {"2011-05-01T10:20:30\t+02:00", "2011/05/01 08:20:30"},
        {"2011-05-01T10:20:30\x01", "2011/05/01 10:20:30"},
        {"2011-05-01T10:20:30+02:00\xc3\xa9", "2011/05/01 08:20:30"},
        {"2011-05-01T10:20:30Zabcdefghijklmnopqrstuvwxyz0123456789", "2011/05/01 10:20:30"},
        {"2011-05-01T10:20:30.5+02:00", "2011/05/01 08:20:30"},
        {"2011-05-01T10:20:30+0200", "2011/05/01 08:20:30"},
        {"2011-05-01T10:20:30+05:30:00", "2011/05/01 04:50:30"},
        {"2011-05-01T10:20:30+05:3", "2011/05/01 05:17:30"},
        {"2011-05-01T10:20:30+0a:30", "2011/05/01 10:20:30"},
        {"2011-05-01T10:20:30+14:00", "2011/04/30 20:20:30"},
        {"2011-05-01T10:20:30-99:99", "2011/05/05 14:59:30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in ? c.in : "(absent)");
        RK1__TitleListing* t = soap_new_RK1__TitleListing(&ctx);
        t->AvailableProducts = soap_new_RK1__ArrayOfProductListing(&ctx);
        t->AvailableProducts->__sizeProductListing = 1;
        t->AvailableProducts->ProductListing = static_cast<RK1__ProductListing**>(soap_malloc(&ctx, sizeof(void*)));
        t->AvailableProducts->ProductListing[0] = Product(c.in);
        RK_WS_TitleListing r;
        Tag(r, RK_WS_TAG_TITLE_LISTING);
        Tag(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
        Tag(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
        RKUtilities::RK1__TitleListing2RK_WS_TitleListing(t, r);
        ASSERT_EQ(r.AvailableProducts.count, 1u);
        EXPECT_STREQ(r.AvailableProducts.items[0].ExpireDate, c.out);
        Release(r);
    }
}

TEST_F(Conversions, NullSourceStopsTheProcess)
{
    RK_WS_StandardResponse r;
    Tag(r, RK_WS_TAG_STANDARD_RESPONSE);
    EXPECT_DEATH(RKUtilities::RK1__StandardResponse2RK_WS_StandardResponse(nullptr, r), "null source");
    Release(r);
}

}  // namespace
