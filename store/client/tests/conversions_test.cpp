// Conversion of service responses into result records: copy rules, tags of the arrays, the date rule.
#include <gtest/gtest.h>

#include <string>

#include "RK_WS.h"
#include "RecordTables.h"
#include "base/RKUtilities.h"
#include "soapH.h"
#include "calls/RKConvert.h"
#include "records/RKRecords.h"

namespace {

// Fixture that owns one gSOAP context for the tests which build sources by hand. Everything made
// through it with soap_new_*, soap_strdup or soap_malloc is freed together when the fixture is
// destroyed.
class Conversions : public ::testing::Test {
protected:
    // The context must be initialised before Dup, Product or any soap_new_* call allocates in it.
    Conversions() { soap_init(&ctx); }
    // Tear-down follows gSOAP's order: managed C++ objects first, then the remaining blocks, then
    // the context itself. Sources built in ctx, such as the titles in ExpireDateRule, therefore
    // live until the test ends.
    ~Conversions() override
    {
        soap_destroy(&ctx);
        soap_end(&ctx);
        soap_done(&ctx);
    }

    // The copy belongs to ctx and is freed with it, so the string members set from it are never
    // freed one by one.
    char* Dup(const char* s) { return soap_strdup(&ctx, s); }

    // Fixed listing values with only ExpireDate varying. A null expireDate leaves the element
    // absent, which ExpireDateRule expects to come out as kZero.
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

    struct soap ctx;
};

// Releases the record and checks that it is untagged afterwards.
template <class Record> void Release(Record& r)
{
    // A successful release must also clear the tag. This is why every test tags a record again
    // before converting into it a second time.
    EXPECT_EQ(RK_WS_release(&r), RK_WS_OK);
    EXPECT_EQ(r.typeTag, nullptr);
}

// One name for tagging both top-level records and their member arrays.
template <class Record> void Tag(Record& r, int tag)
{
    RK_WS_tagRecord(r, tag);
}

// Reads the toolkit's Object from the members' XML, converts it into a record tagged with tag and
// checks the record against the members.
template <class Object, class Record, class Convert>
void ExpectConverted(const recordtest::Members<Record>& members, int tag, Convert convert)
{
    // The source object lives in answer's context. soap_default clears its members there before
    // Read fills them from the XML built from members.
    Serializer answer(false, false);
    Object src;
    src.soap_default(&answer);
    // ASSERT ends the test if the XML does not parse, so the conversion never sees a half-read
    // source.
    ASSERT_TRUE(recordtest::Read(answer, recordtest::Xml(members), &src));
    Record r;
    // The record is tagged before conversion. Lambdas passed as convert also tag any nested arrays
    // before they call the conversion.
    Tag(r, tag);
    convert(&src, r);
    recordtest::Expect(members, r);
    Release(r);
}

// Tags the response and both of its nested arrays. This runs again before each conversion because
// Release clears the tags.
void TagTitleArrays(RK_WS_TitleListingResponse& r)
{
    Tag(r, RK_WS_TAG_TITLE_LISTING_RESPONSE);
    Tag(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
    Tag(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
}

TEST_F(Conversions, TitleListingResponseCopiesEveryMemberAndTagsEveryElement)
{
    const recordtest::Members<RK_WS_TitleListingResponse> members = recordtest::ListingMembers(501, 0);
    Serializer answer(false, false);
    RK1__TitleListingResponse* src = soap_new_RK1__TitleListingResponse(&answer);
    ASSERT_TRUE(recordtest::Read(answer, recordtest::Xml(members), src));
    RK_WS_TitleListingResponse r;
    TagTitleArrays(r);
    RKUtilities::RK1__TitleListingResponse2RK_WS_TitleListingResponse(src, r);
    recordtest::Expect(members, r);
    Release(r);

    // After the product, an xsi:nil entry: zeroed and tagged, with its own arrays tagged and empty.
    RK1__ArrayOfProductListing* products = src->AvailableProducts;
    ASSERT_NE(products, nullptr);
    ASSERT_EQ(products->__sizeProductListing, 1);
    // The new array is allocated in answer, so it is freed with the rest of the source.
    RK1__ProductListing** entries = static_cast<RK1__ProductListing**>(soap_malloc(&answer, 2 * sizeof(void*)));
    entries[0] = products->ProductListing[0];
    entries[1] = nullptr;
    products->ProductListing = entries;
    products->__sizeProductListing = 2;
    TagTitleArrays(r);
    RKUtilities::RK1__TitleListingResponse2RK_WS_TitleListingResponse(src, r);
    // The null entry is not dropped: it still counts as an element of the converted array.
    ASSERT_EQ(r.AvailableProducts.count, 2u);
    recordtest::Expect(recordtest::ProductMembers(), r.AvailableProducts.items[0]);
    const RK_WS_Product& nil = r.AvailableProducts.items[1];
    // The nil entry comes out zeroed but tagged, and its own AvailableAssets array is tagged with
    // count 0.
    EXPECT_EQ(*nil.typeTag, RK_WS_TAG_PRODUCT);
    EXPECT_EQ(nil.Price, nullptr);
    EXPECT_EQ(*nil.AvailableAssets.typeTag, RK_WS_TAG_INT_ARRAY);
    EXPECT_EQ(nil.AvailableAssets.count, 0u);
    Release(r);
}

TEST_F(Conversions, TitleWithoutBonusAssetsAndProductsKeepsTwoTaggedEmptyArrays)
{
    // The source title has neither bonus assets nor products. The lambda tags both arrays, and the
    // expected members check that they are still there, empty.
    ExpectConverted<RK1__TitleListing, RK_WS_TitleListing>(recordtest::BareTitleMembers<RK_WS_TitleListing>(),
        RK_WS_TAG_TITLE_LISTING, [](RK1__TitleListing* src, RK_WS_TitleListing& r) {
            Tag(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
            Tag(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
            RKUtilities::RK1__TitleListing2RK_WS_TitleListing(src, r);
        });
}

TEST_F(Conversions, TitlesPageWithAbsentOrEmptyOrFilledTitles)
{
    // The three values cover the absent, empty and filled title lists named by the test.
    for (int titles : {-1, 0, 2}) {
        SCOPED_TRACE(titles);
        recordtest::Members<RK_WS_TitlesResponse> members = recordtest::TitlesPageMembers(3, titles);
        // Member 1 is replaced by a check that ResponseMessage converts to an empty, non-null
        // string. EXPECT_STREQ treats null and "" as different.
        members[1] = {"", [](const RK_WS_TitlesResponse& r) { EXPECT_STREQ(r.ResponseMessage, ""); }, nullptr};
        ExpectConverted<RK1__GetTitlesResponse, RK_WS_TitlesResponse>(
            members, RK_WS_TAG_TITLES_RESPONSE, [](RK1__GetTitlesResponse* src, RK_WS_TitlesResponse& r) {
                Tag(r.Titles, RK_WS_TAG_TITLE_LISTING_ARRAY);
                RKUtilities::RK1__GetTitlesResponse2RK_WS_TitlesResponse(src, r);
            });
    }
}

// Only the exact word "true" sets the flag, in any letter case. "truex", "1", "false" and an
// absent element all give false.
TEST_F(Conversions, AuthorizationFlagIsTrueOnlyForTrueInAnyCase)
{
    const struct {
        const char* text;
        bool flag;
    } cases[] = {{"true", true}, {"TRUE", true}, {"tRuE", true}, {"false", false}, {"truex", false}, {"1", false},
        {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        // The conversion function is passed directly because this record has no nested arrays to
        // tag first.
        ExpectConverted<RK1__AuthorizeDeviceResponse>(recordtest::AuthorizeMembers(0, c.text, c.flag),
            RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE,
            RKUtilities::RK1__AuthorizeDeviceResponse2RK_WS_AuthorizeDeviceResponse);
    }
}

TEST_F(Conversions, StreamingLocationAndProgramGuideTranslation)
{
    ExpectConverted<RK1__GetStreamingAssetLocationResponse>(recordtest::LocationMembers(5),
        RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE,
        RKUtilities::RK1__GetStreamingAssetLocationResponse2RK_WS_StreamingAssetLocationResponse);
    // A second conversion in the same test, with its own members and tag, checked by the same
    // helper.
    ExpectConverted<RK1__TranslatedTivoExternalIdResponse>(recordtest::TivoMembers(0),
        RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE,
        RKUtilities::RK1__TranslateTivoExternalIDResponse2RK_WS_TranslateTivoExternalIDResponse);
}

TEST_F(Conversions, PageOfPurchasedTitles)
{
    // The lambda tags the nested title array before converting.
    ExpectConverted<RK1__GetMyVideosResponse, RK_WS_MyVideosResponse>(
        recordtest::VideosPageMembers<RK_WS_MyVideosResponse>(0), RK_WS_TAG_MY_VIDEOS_RESPONSE,
        [](RK1__GetMyVideosResponse* src, RK_WS_MyVideosResponse& r) {
            Tag(r.Titles, RK_WS_TAG_MY_VIDEO_ARRAY);
            RKUtilities::RK1__GetMyVideosResponse2RK_WS_MyVideosResponse(src, r);
        });
}

// The expiry date of a product: parsed as an xsd:dateTime, written "%Y/%m/%d %H:%M:%S" in UTC.
TEST_F(Conversions, ExpireDateRule)
{
    // kZero is the text written when the value is absent, empty, unparsable, a date without a
    // time, or a year outside four digits. For example, 9999-12-31T23:30:00-01:00 would move into
    // year 10000, so it gives kZero.
    const char* const kZero = "1900/01/00 00:00:00";
    // A zone offset is subtracted from the time, carrying into the day, month and year. For
    // example, 10:20:30+02:00 gives 08:20:30. 01:20:30+02:00 on 2011-05-01 gives 2011/04/30
    // 23:20:30. 00:10+00:30 on 1 March gives 29 February in 2012 and 28 February in 2011.
    const struct {
        // Text given to the product's ExpireDate; nullptr leaves the element absent. Partial zones
        // count as read: "+05:3" is five hours three minutes, so 10:20:30 becomes 05:17:30.
        // "-99:99" adds 100 hours 39 minutes, so 10:20:30 on 1 May becomes 14:59:30 on 5 May.
        // "+0a:30" shifts nothing, and anything after a complete zone is ignored.
        const char* in;
        // Expected ExpireDate text. Without a zone, fields are copied as given, so 13/45 99:99:99
        // stays as it is. With a zone, 24:00:00+00:00 rolls over to 00:00:00 the next day. Year
        // 0001 comes out as 1970, and with +01:00 one hour earlier as 1969/12/31 23:00:00. Years
        // below 1000 lose their leading zeros, as in 999/12/31.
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
        // Builds a title with one product whose ExpireDate is the case's text. Everything is
        // allocated in ctx and freed at fixture tear-down.
        RK1__TitleListing* t = soap_new_RK1__TitleListing(&ctx);
        t->AvailableProducts = soap_new_RK1__ArrayOfProductListing(&ctx);
        t->AvailableProducts->__sizeProductListing = 1;
        t->AvailableProducts->ProductListing = static_cast<RK1__ProductListing**>(soap_malloc(&ctx, sizeof(void*)));
        t->AvailableProducts->ProductListing[0] = Product(c.in);
        RK_WS_TitleListing r;
        Tag(r, RK_WS_TAG_TITLE_LISTING);
        Tag(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
        Tag(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
        // The date rule is reached through the title conversion, which converts each product of
        // the nested array.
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
