/*
 * Checks RK_WS_release against every record tag. One table row per tag pairs a record type with a
 * fill function, and each fill allocates the owned members as the calls do. Each row runs as its
 * own parameterised test: an all-zero record, a filled record, a second release, and bad tags,
 * which must be refused and leave the record untouched. Each row also compares sizeof and one
 * member's offset with the values a C compiler produced in rkws_c_layout, so the header reads the
 * same from C. Further tests cover a null record, empty arrays, a handle without an instance,
 * base-layout reuse by derived records, and the tagRecord and newItems helpers.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "RK_WS.h"
#include "RecordTables.h"
#include "handle/RKHandleImpl.h"
#include "base/RKUtilities.h"
#include "records/RKRecords.h"

// Record sizes and last-member offsets as a C compiler sees the header (c_layout.c).
extern "C" const size_t rkws_c_layout[RK_WS_TAG_LAST + 1][2];

namespace {

// ---- Filling records the way the calls do: every owned member allocated ----------------------
// Only owned members (and the lengths that go with them) are set, so a released record must be all
// zero bytes again.

void Text(char*& member)
{
    // StrDup gives release a heap string to free. DerivedRecordsArePointersToTheirBase later reads
    // this "text" back through a base pointer.
    member = RKUtilities::StrDup("text");
}

// Used for records with no owned members and for reserved tags. Release must still leave them all
// zero and return OK.
template <class Record> void Nothing(Record&) {}

// Two elements, each tagged and filled.
template <class ArrayRecord, int ElementTag, auto Fill> void FillArray(ArrayRecord& array)
{
    // Both elements get ElementTag (NewItemsTagsEveryElement checks this) and are then filled.
    // Release must therefore descend into every element, not just free the items block.
    RK_WS_newItems(array, 2, ElementTag);
    for (uint32_t i = 0; i < array.count; ++i)
        Fill(array.items[i]);
}

template <class Record> void FillStandard(Record& r)
{
    Text(r.ResponseMessage);
}

void FillString(RK_WS_String& r)
{
    Text(r.text);
    // The length goes with the text, so release must clear it as well, or IsZero fails.
    r.length = 4;
}

void FillNavigationNode(RK_WS_NavigationNode& r)
{
    recordtest::Own(recordtest::NavigationRows().front(), r);
}

void FillGenreLabel(RK_WS_GenreLabelResponse& r)
{
    recordtest::Own(recordtest::GenreLabelMembers(0), r);
}

void FillIntArray(RK_WS_IntArray& r)
{
    // This form takes no element tag, since the items are plain ints; release must free the block
    // and clear the count.
    RK_WS_newItems(r, 5);
}

// The members the records of the title listing own, from their tables.
void FillAsset(RK_WS_Asset& r)
{
    recordtest::Own(recordtest::AssetMembers(), r);
}

void FillProduct(RK_WS_Product& r)
{
    recordtest::Own(recordtest::ProductMembers(), r);
}

template <class Record> void FillTitleListing(Record& r)
{
    recordtest::Own(recordtest::TitleListingMembers<Record>(1), r);
}

void FillTitleListingResponse(RK_WS_TitleListingResponse& r)
{
    recordtest::Own(recordtest::ListingMembers(1, 0), r);
}

template <class Record> void FillTitlesPage(Record& r)  // tags 18 and 40
{
    recordtest::Own(recordtest::StandardMembers<Record>(0), r);
    recordtest::Own(recordtest::Members<Record>{recordtest::TitlesMember<Record>(1)}, r);
}

void FillTvEpisode(RK_WS_TvEpisode& r)
{
    recordtest::Own(recordtest::TvEpisodeMembers(601, "Pilot", 1), r);
}

void FillTvEpisodeList(RK_WS_TvEpisodeListResponse& r)
{
    recordtest::Own(recordtest::TvEpisodeListMembers(0), r);
}

void FillAuthorize(RK_WS_AuthorizeDeviceResponse& r)
{
    recordtest::Own(recordtest::AuthorizeMembers(0), r);
}

template <class Record> void FillMyVideo(Record& r)  // tags 24 and 43
{
    recordtest::Own(recordtest::PurchasedMembers<Record>(1), r);
}

template <class Record> void FillMyVideos(Record& r)  // tags 26 and 27
{
    recordtest::Own(recordtest::VideosPageMembers<Record>(0), r);
}

void FillPurchase(RK_WS_PurchaseResponse& r)
{
    recordtest::Own(recordtest::PurchaseMembers(0), r);
}

void FillStreaming(RK_WS_StreamingAssetLocationResponse& r)
{
    recordtest::Own(recordtest::LocationMembers(0), r);
}

void FillConfigurationItem(RK_WS_ConfigurationItem& r)
{
    recordtest::Own(recordtest::ConfigurationItemMembers("Key", "value"), r);
}

void FillConfig(RK_WS_ConfigResponse& r)
{
    recordtest::Own(recordtest::ConfigMembers(0), r);
}

void FillBilling(RK_WS_BillingInfoResponse& r)
{
    recordtest::Own(recordtest::BillingMembers(0), r);
}

void FillBillingAndBalance(RK_WS_BillingInfoAndPPCBalanceResponse& r)
{
    // Each embedded sub-record is tagged before it is filled. Release then meets two tagged
    // sub-records to free inside one record.
    RK_WS_tagRecord(r.BillingInfo, RK_WS_TAG_BILLING_INFO_RESPONSE);
    FillBilling(r.BillingInfo);
    RK_WS_tagRecord(r.PPCardBalance, RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE);
    FillStandard(r.PPCardBalance);
}

void FillSettingsPage(RK_WS_SettingsPageInfoResponse& r)
{
    recordtest::Own(recordtest::SettingsPageMembers(0), r);
}

void FillEmail(RK_WS_EmailAddressResponse& r)
{
    recordtest::Own(recordtest::EmailMembers(0), r);
}

void FillOrderTax(RK_WS_OrderTaxResponse& r)
{
    recordtest::Own(recordtest::OrderTaxMembers(0), r);
}

void FillPurchasedForPass(RK_WS_TitleListingPurchasedForPass& r)
{
    recordtest::Own(recordtest::PurchasedForPassMembers(1, 9, 0), r);
}

void FillBoolArray(RK_WS_BoolArray& r)
{
    RK_WS_newItems(r, 3);
}

void FillImage(RK_WS_Image& r)
{
    // Size and buffer are both set, so release must zero the size as well as drop the 16 bytes.
    r.size = 16;
    r.bytes = new unsigned char[16]();
}

void FillTivo(RK_WS_TranslateTivoExternalIDResponse& r)
{
    recordtest::Own(recordtest::TivoMembers(0), r);
}

void FillTHX(RK_WS_THXMediaDirectorResponse& r)
{
    recordtest::Own(recordtest::THXMembers(0), r);
}

void FillHandle(RK_WS_Handle& r)
{
    // The handle owns a heap RK_WS_HandleImpl; after release, instance must be null again.
    r.instance = new RK_WS_HandleImpl();
}

// ---- The checks ------------------------------------------------------------------------------

template <class Record> bool IsZero(const Record& r)
{
    // The zero record has static storage, so its padding bytes are zero too. That makes a
    // byte-wise memcmp against a memset record meaningful.
    static const Record zero{};
    return std::memcmp(&r, &zero, sizeof r) == 0;
}

// All-zero record, filled record, released twice, and unknown tags (nothing freed, tag kept).
template <class Record, void (*Fill)(Record&)> void CheckRelease(int tag)
{
    Record r;
    // memset, not value-initialisation, so the padding is zero as well and IsZero compares every
    // byte. A record that is all zero has a null tag pointer, and release must accept it
    // unchanged.
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&r));
    EXPECT_TRUE(IsZero(r)) << "all-zero record changed";

    RK_WS_tagRecord(r, tag);
    Fill(r);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&r));
    EXPECT_TRUE(IsZero(r)) << "a reference survived the release";
    // A second release on a record that is already zero must be a no-op returning OK, never a
    // second free.
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&r));
    EXPECT_TRUE(IsZero(r));

    // Negative, one past the last tag, -1 and INT_MAX are all outside 0..RK_WS_TAG_LAST. Release
    // must refuse each one without freeing or clearing anything, so the bytes match the copy and
    // the tag pointer and value survive.
    for (int bad : {-1000, RK_WS_TAG_LAST + 1, -1, INT_MAX}) {
        RK_WS_tagRecord(r, tag);
        Fill(r);
        *r.typeTag = bad;
        Record before;
        std::memcpy(static_cast<void*>(&before), &r, sizeof r);
        EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_release(&r)) << bad;
        EXPECT_EQ(0, std::memcmp(&before, &r, sizeof r)) << bad;
        ASSERT_NE(nullptr, r.typeTag);
        EXPECT_EQ(bad, *r.typeTag);
        *r.typeTag = tag;  // everything is still there to be freed
        EXPECT_EQ(RK_WS_OK, RK_WS_release(&r));
        EXPECT_TRUE(IsZero(r));
    }
}

// `check` runs CheckRelease for the row's record. `size` and `lastOffset` are compared with the C
// layout table, and both are 0 for reserved tags.
struct RecordCase {
    int tag;
    const char* name;
    void (*check)(int tag);
    size_t size;
    size_t lastOffset;
};

// #Record names the test. offsetof on the named member gives the offset compared with the C
// table's second column.
#define RECORD(tag, Record, fill, last)                                                                                \
    {                                                                                                                  \
        tag, #Record, CheckRelease<Record, fill>, sizeof(Record), offsetof(Record, last)                               \
    }
// An array's compared member is items. The fill is wrapped in parentheses so the commas of the
// template arguments do not split the macro arguments.
#define ARRAY(tag, Record, elementTag, fill) RECORD(tag, Record, (FillArray<Record, elementTag, fill>), items)
// A reserved tag has no record type. Release is exercised on an RK_WS_Version carrying that tag,
// and the C table must report size 0 for it.
#define RESERVED(tag)                                                                                                  \
    {                                                                                                                  \
        tag, "reserved", CheckRelease<RK_WS_Version, Nothing<RK_WS_Version>>, 0, 0                                     \
    }

// Rows are in tag order. What matters is that each tag from 0 to RK_WS_TAG_LAST appears once,
// which TableCoversEveryTagOnce checks.
const RecordCase kRecordCases[] = {
    RESERVED(0),
    RECORD(1, RK_WS_Handle, FillHandle, instance),
    RECORD(2, RK_WS_String, FillString, text),
    RECORD(3, RK_WS_StandardResponse, FillStandard<RK_WS_StandardResponse>, ResponseMessage),
    RECORD(4, RK_WS_NavigationNode, FillNavigationNode, ParentID),
    ARRAY(5, RK_WS_NavigationArray, 4, FillNavigationNode),
    RECORD(6, RK_WS_GenreLabelResponse, FillGenreLabel, LabelMessage),
    RECORD(7, RK_WS_BonusAsset, Nothing<RK_WS_BonusAsset>, BonusType),
    ARRAY(8, RK_WS_BonusAssetArray, 7, Nothing<RK_WS_BonusAsset>),
    RECORD(9, RK_WS_IntArray, FillIntArray, items),
    ARRAY(10, RK_WS_AssetArray, 11, FillAsset),
    RECORD(11, RK_WS_Asset, FillAsset, AudioAssetProfile),
    RECORD(12, RK_WS_Product, FillProduct, RentalPeriod),
    ARRAY(13, RK_WS_ProductArray, 12, FillProduct),
    RECORD(14, RK_WS_TitleListing, FillTitleListing<RK_WS_TitleListing>, LoyaltyPointsForRent),
    ARRAY(15, RK_WS_TitleListingArray, 14, FillTitleListing<RK_WS_TitleListing>),
    RECORD(16, RK_WS_TitleListingResponse, FillTitleListingResponse, RatingReason),
    ARRAY(17, RK_WS_TitleListingResponseArray, 16, FillTitleListingResponse),
    RECORD(18, RK_WS_TitlesResponse, FillTitlesPage<RK_WS_TitlesResponse>, Titles),
    ARRAY(19, RK_WS_TitlesResponseArray, 18, FillTitlesPage<RK_WS_TitlesResponse>),
    RECORD(20, RK_WS_TvEpisode, FillTvEpisode, EpisodeNumber),
    ARRAY(21, RK_WS_TvEpisodeArray, 20, FillTvEpisode),
    RECORD(22, RK_WS_TvEpisodeListResponse, FillTvEpisodeList, Episodes),
    RECORD(23, RK_WS_AuthorizeDeviceResponse, FillAuthorize, DeviceName),
    RECORD(24, RK_WS_MyVideo, FillMyVideo<RK_WS_MyVideo>, StartTimeSeconds),
    ARRAY(25, RK_WS_MyVideoArray, 24, FillMyVideo<RK_WS_MyVideo>),
    RECORD(26, RK_WS_MyVideosResponse, FillMyVideos<RK_WS_MyVideosResponse>, Titles),
    RECORD(27, RK_WS_WishlistResponse, FillMyVideos<RK_WS_WishlistResponse>, SortOrder),
    RECORD(28, RK_WS_GiftCertificateResponse, FillStandard<RK_WS_GiftCertificateResponse>, Balance),
    RECORD(29, RK_WS_AdultVerificationEnabledResponse, FillStandard<RK_WS_AdultVerificationEnabledResponse>,
        IsAdultVerificationEnabled),
    RECORD(30, RK_WS_AdultVerificationPinResponse, FillStandard<RK_WS_AdultVerificationPinResponse>, IsPinVerified),
    RECORD(31, RK_WS_PurchaseResponse, FillPurchase, TransactionAuthNum),
    RECORD(32, RK_WS_StreamingAssetLocationResponse, FillStreaming, HeartbeatPollInSeconds),
    RECORD(33, RK_WS_PrePaidCardBalanceResponse, FillStandard<RK_WS_PrePaidCardBalanceResponse>, Balance),
    RECORD(34, RK_WS_ConfigurationItem, FillConfigurationItem, Value),
    RECORD(35, RK_WS_ConfigResponse, FillConfig, items),
    RECORD(36, RK_WS_BillingInfoResponse, FillBilling, CCType),
    RECORD(37, RK_WS_BillingInfoAndPPCBalanceResponse, FillBillingAndBalance, PPCardBalance),
    RECORD(38, RK_WS_SettingsPageInfoResponse, FillSettingsPage, DeviceName),
    RECORD(39, RK_WS_EmailAddressResponse, FillEmail, EmailAddress),
    RECORD(40, RK_WS_RecommendedTitlesResponse, FillTitlesPage<RK_WS_RecommendedTitlesResponse>, Titles),
    RECORD(41, RK_WS_OrderTaxResponse, FillOrderTax, Tax),
    RECORD(42, RK_WS_RentalExpirationResponse, FillStandard<RK_WS_RentalExpirationResponse>, HoursRemaining),
    RECORD(43, RK_WS_TitleListingPurchasedForPass, FillPurchasedForPass, ResponseMessage),
    ARRAY(44, RK_WS_TitleListingPurchasedForPassArray, 43, FillPurchasedForPass),
    RESERVED(45),
    RESERVED(46),
    RESERVED(47),
    RESERVED(48),
    RECORD(49, RK_WS_FileTypeResponse, Nothing<RK_WS_FileTypeResponse>, FileExtension),
    RECORD(50, RK_WS_Version, Nothing<RK_WS_Version>, revision),
    RECORD(51, RK_WS_BoolArray, FillBoolArray, items),
    RECORD(52, RK_WS_Image, FillImage, bytes),
    RECORD(53, RK_WS_TranslateTivoExternalIDResponse, FillTivo, TitleId),
    RECORD(54, RK_WS_TranslateSkuIDResponse, FillStandard<RK_WS_TranslateSkuIDResponse>, TitleID),
    RECORD(55, RK_WS_THXMediaDirectorResponse, FillTHX, ShortFormat),
};

TEST(RecordRelease, TableCoversEveryTagOnce)
{
    std::set<int> tags;
    for (const RecordCase& c : kRecordCases)
        EXPECT_TRUE(tags.insert(c.tag).second) << c.tag;
    // No duplicate inserts, LAST+1 distinct tags, smallest 0 and largest LAST together force every
    // tag in 0..LAST to be present exactly once.
    EXPECT_EQ(static_cast<size_t>(RK_WS_TAG_LAST + 1), tags.size());
    EXPECT_EQ(0, *tags.begin());
    EXPECT_EQ(RK_WS_TAG_LAST, *tags.rbegin());
}

// Each row of the table is a test of its own, named after its tag and record type
// (Records/RecordTable.ReleaseFreesWhatItOwns/tag17_RK_WS_TitleListing).
class RecordTable : public ::testing::TestWithParam<RecordCase> {};

// gtest uses this to print the row as "tag N name" in failure messages instead of raw bytes.
void PrintTo(const RecordCase& c, std::ostream* os)
{
    *os << "tag " << c.tag << " " << c.name;
}

std::string RecordName(const ::testing::TestParamInfo<RecordCase>& info)
{
    // The tag keeps the five "reserved" rows (0 and 45–48) apart, since parameterised test names
    // must be unique.
    return "tag" + std::to_string(info.param.tag) + "_" + info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Records, RecordTable, ::testing::ValuesIn(kRecordCases), RecordName);

TEST_P(RecordTable, ReleaseFreesWhatItOwns)
{
    GetParam().check(GetParam().tag);
}

TEST(RecordRelease, NullRecordIsRefused)
{
    EXPECT_EQ(RK_WS_ERR_INVALID_PARAMETER, RK_WS_release(nullptr));
}

TEST(RecordRelease, TitleListingResponseWithEmptyArrays)
{
    // Both arrays are tagged but hold no items, so release must handle count 0 with null items
    // while still freeing the two strings.
    RK_WS_TitleListingResponse r;
    RK_WS_tagRecord(r, RK_WS_TAG_TITLE_LISTING_RESPONSE);
    RK_WS_tagRecord(r.BonusAssets, RK_WS_TAG_BONUS_ASSET_ARRAY);
    RK_WS_tagRecord(r.AvailableProducts, RK_WS_TAG_PRODUCT_ARRAY);
    Text(r.TitleName);
    Text(r.Synopsis);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&r));
    EXPECT_TRUE(IsZero(r));
}

TEST(RecordRelease, HandleWithoutInstance)
{
    // A tagged handle with a null instance must release cleanly, and a second release must also
    // return OK.
    RK_WS_Handle h;
    RK_WS_tagRecord(h, RK_WS_TAG_HANDLE);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&h));
    EXPECT_TRUE(IsZero(h));
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&h));
}

TEST(RecordRelease, DerivedRecordsArePointersToTheirBase)
{
    RK_WS_WishlistResponse wish;
    RK_WS_tagRecord(wish, RK_WS_TAG_WISHLIST_RESPONSE);
    FillMyVideos(wish);
    wish.ResponseCode = 7;
    // The cast is valid only if the wishlist begins with the standard response's members. The
    // static_asserts below check that offset chain at compile time.
    const RK_WS_StandardResponse* base = reinterpret_cast<const RK_WS_StandardResponse*>(&wish);
    EXPECT_EQ(7, base->ResponseCode);
    EXPECT_STREQ("text", base->ResponseMessage);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&wish));
}

// Derived records carry their base's members at the base's offsets.
static_assert(
    offsetof(RK_WS_TitleListingPurchasedForPass, StartTimeSeconds) == offsetof(RK_WS_MyVideo, StartTimeSeconds),
    "43 starts with 24");
static_assert(offsetof(RK_WS_MyVideo, LoyaltyPointsForRent) == offsetof(RK_WS_TitleListing, LoyaltyPointsForRent),
    "24 starts with 14");
static_assert(
    offsetof(RK_WS_WishlistResponse, Titles) == offsetof(RK_WS_MyVideosResponse, Titles), "27 starts with 26");
static_assert(offsetof(RK_WS_TitlesResponse, ResponseMessage) == offsetof(RK_WS_StandardResponse, ResponseMessage),
    "18 starts with 3");

TEST_P(RecordTable, LayoutIsTheSameInCAndCxx)
{
    const RecordCase& c = GetParam();
    // rkws_c_layout is indexed by tag: column 0 holds the record size and column 1 the compared
    // member's offset, both as C sees them.
    EXPECT_EQ(c.size, rkws_c_layout[c.tag][0]);
    // Reserved rows have no record, so only their size of 0 is compared.
    if (c.size != 0) {
        EXPECT_EQ(c.lastOffset, rkws_c_layout[c.tag][1]);
    }
}

// ---- Tagging helpers --------------------------------------------------------------------------

TEST(RecordTagging, TagRecordZeroesAndTags)
{
    RK_WS_TitlesResponse r;
    // The 0xAB fill stands for garbage. tagRecord must overwrite every member, not only set the
    // tag.
    std::memset(static_cast<void*>(&r), 0xAB, sizeof r);
    RK_WS_tagRecord(r, RK_WS_TAG_TITLES_RESPONSE);
    ASSERT_NE(nullptr, r.typeTag);
    EXPECT_EQ(RK_WS_TAG_TITLES_RESPONSE, *r.typeTag);
    EXPECT_EQ(nullptr, r.ResponseMessage);
    EXPECT_EQ(0u, r.Titles.count);
    // The nested Titles array is left untagged, so tagRecord tags only the outer record.
    EXPECT_EQ(nullptr, r.Titles.typeTag);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&r));
}

TEST(RecordTagging, NewItemsTagsEveryElement)
{
    RK_WS_NavigationArray a;
    RK_WS_tagRecord(a, RK_WS_TAG_NAVIGATION_ARRAY);
    // Asking for 0 items allocates nothing, returns null and leaves count at 0.
    EXPECT_EQ(nullptr, RK_WS_newItems(a, 0, RK_WS_TAG_NAVIGATION_NODE));
    EXPECT_EQ(0u, a.count);
    EXPECT_EQ(nullptr, a.items);
    ASSERT_NE(nullptr, RK_WS_newItems(a, 4, RK_WS_TAG_NAVIGATION_NODE));
    ASSERT_EQ(4u, a.count);
    for (uint32_t i = 0; i < a.count; ++i) {
        ASSERT_NE(nullptr, a.items[i].typeTag);
        EXPECT_EQ(RK_WS_TAG_NAVIGATION_NODE, *a.items[i].typeTag);
        EXPECT_EQ(nullptr, a.items[i].Name);
        EXPECT_EQ(0, a.items[i].ID);
    }
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&a));

    RK_WS_IntArray ints;
    RK_WS_tagRecord(ints, RK_WS_TAG_INT_ARRAY);
    RK_WS_newItems(ints, 3);
    EXPECT_EQ(3u, ints.count);
    // The OR of the three items is 0 only if each item is 0, so the new items start zeroed.
    EXPECT_EQ(0, ints.items[0] | ints.items[1] | ints.items[2]);
    EXPECT_EQ(RK_WS_OK, RK_WS_release(&ints));
}

}  // namespace
