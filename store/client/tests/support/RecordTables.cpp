/*
 * Builds, for each answer record of the service, a table of members: each member pairs an XML
 * fragment for the answer with a check that a parsed record holds what that fragment says, and
 * with an optional step that gives a blank record owned text and arrays. An empty fragment stands
 * for an element the answer leaves out, and a null step for a member held by value. The small
 * builders in the unnamed namespace make the usual kinds of member. Larger tables are built by
 * appending one table to another: title listing, then purchase or detail members, with the
 * response code and message placed first or last. The explicit instantiations at the end let other
 * files use the templates defined only here.
 */
#include "RecordTables.h"

namespace recordtest {

// ---- How a row is made -------------------------------------------------------------------------

namespace {

// A text member the record owns: element's text, copied.
template <class Record> Member<Record> Text(const std::string& element, const std::string& text, char* Record::*member)
{
    // The lambdas capture element and text by copy, so the check still holds them after the call
    // that built it returns; the step makes the member owned text.
    return {E(element, text), [=](const Record& r) { EXPECT_STREQ(r.*member, text.c_str()) << element; },
        [member](Record& r) { OwnText(r.*member); }};
}

// A member the record holds by value: element's text gives value.
template <class Record, class Value>
Member<Record> Held(const std::string& element, const std::string& text, Value Record::*member, int value)
{
    // No step, because a value held in the record owns nothing; value is what the parsed text must
    // become, for example "3" and 3.
    return {E(element, text), [=](const Record& r) { EXPECT_EQ(r.*member, value) << element; }, nullptr};
}

// A text member the record owns that the answer leaves out: empty, never null.
template <class Record> Member<Record> EmptyText(const std::string& element, char* Record::*member)
{
    // The empty fragment leaves the element out of the answer, yet the step still makes the member
    // owned text.
    return {"",
        [=](const Record& r) {
            // On null the ASSERT ends this check, so a null member is reported as its own failure
            // rather than as a text mismatch.
            ASSERT_NE(r.*member, nullptr) << element;
            EXPECT_STREQ(r.*member, "") << element;
        },
        [member](Record& r) { OwnText(r.*member); }};
}

// A flag the record holds: element's text "true" or "false".
template <class Record> Member<Record> Flag(const std::string& element, bool Record::*member, bool value)
{
    // The element's text is chosen from value, so the check and the answer always agree: value
    // true gives the text "true".
    return {E(element, value ? "true" : "false"), [=](const Record& r) { EXPECT_EQ(r.*member, value) << element; },
        nullptr};
}

// An embedded array record with two elements, each tagged and filled with its owned members.
template <int ArrayTag, int ElementTag, class ArrayRecord, class Element>
void OwnItems(ArrayRecord& array, const Members<Element>& elementMembers)
{
    // The array record is tagged first, then its items are made with the element tag.
    RK_WS_tagRecord(array, ArrayTag);
    RK_WS_newItems(array, 2, ElementTag);
    // The loop is bounded by array.count as RK_WS_newItems left it, not by the 2 passed in.
    for (uint32_t i = 0; i < array.count; ++i)
        Own(elementMembers, array.items[i]);
}

// An embedded array member: the element wrapper holds one element named item per row; the record
// holds them tagged, in order. Owned: two elements filled from the first row.
template <int ArrayTag, int ElementTag, class Record, class Array, class Element>
Member<Record> Items(const std::string& wrapper, const std::string& item, Array Record::*array,
    const std::vector<Members<Element>>& rows)
{
    // For two rows the fragment is the wrapper around two item elements, in the order of rows.
    std::string xml;
    for (const Members<Element>& row : rows)
        xml += E(item, Xml(row));
    // rows must not be empty, since the step takes rows.front().
    return {E(wrapper, xml),
        [=](const Record& r) {
            // The check compares the array's tag, then each element against its row through
            // ExpectItems.
            EXPECT_EQ(*(r.*array).typeTag, ArrayTag) << wrapper;
            // ExpectItems receives the element tag as a template argument.
            ExpectItems<ElementTag>((r.*array).count, (r.*array).items, rows);
        },
        [=](Record& r) { OwnItems<ArrayTag, ElementTag>(r.*array, rows.front()); }};
}

}  // namespace

// ---- RK_WS_Asset (an audio profile of a product) -----------------------------------------------

Members<RK_WS_Asset> AssetMembers()
{
    // The audio profile name is parsed to a number; the check pins "DTS_Express_51" to 5.
    return {
        {E("AssetAudioID", "31"), [](const RK_WS_Asset& a) { EXPECT_EQ(a.AssetAudioID, 31); }, nullptr},
        {E("FileLocation", "http://cdn.example/a.mp4"),
            [](const RK_WS_Asset& a) { EXPECT_STREQ(a.FileLocation, "http://cdn.example/a.mp4"); },
            [](RK_WS_Asset& a) { OwnText(a.FileLocation); }},
        {E("ContainsVideo", "true"), [](const RK_WS_Asset& a) { EXPECT_TRUE(a.ContainsVideo); }, nullptr},
        {E("AudioAssetProfile", "DTS_Express_51"), [](const RK_WS_Asset& a) { EXPECT_EQ(a.AudioAssetProfile, 5); },
            nullptr},
    };
}

// ---- RK_WS_Product -----------------------------------------------------------------------------

Members<RK_WS_Product> ProductMembers()
{
    // ExpireDate's check expects the time moved by its +02:00 offset to UTC and written with
    // slashes and a space, so the parsed day and hour both shift back.
    return {
        {E("SkuID", "77"), [](const RK_WS_Product& p) { EXPECT_EQ(p.SkuID, 77); }, nullptr},
        {E("PurchaseType", "buy"), [](const RK_WS_Product& p) { EXPECT_EQ(p.PurchaseType, 1); }, nullptr},
        {E("Price", "3.99"), [](const RK_WS_Product& p) { EXPECT_STREQ(p.Price, "3.99"); },
            [](RK_WS_Product& p) { OwnText(p.Price); }},
        {E("AvailableAssets",
             E("FileProfile", "STANDARD") + E("FileProfile", "HIGH_DEFINITION") +
                 E("FileProfile", "HIGH_DEFINITION_REALD_3D")),
            [](const RK_WS_Product& p) {
                // Each FileProfile name becomes an int item, in answer order; the three names map
                // to 1, 2 and 10.
                EXPECT_EQ(*p.AvailableAssets.typeTag, RK_WS_TAG_INT_ARRAY);
                // ASSERT stops the check before the items are read when the count is wrong, so the
                // reads below never go past the array.
                ASSERT_EQ(p.AvailableAssets.count, 3u);
                EXPECT_EQ(p.AvailableAssets.items[0], 1);
                EXPECT_EQ(p.AvailableAssets.items[1], 2);
                EXPECT_EQ(p.AvailableAssets.items[2], 10);
            },
            [](RK_WS_Product& p) {
                // This is the int array form of RK_WS_newItems: it takes no element tag and makes
                // 5 items, where OwnItems makes 2.
                RK_WS_tagRecord(p.AvailableAssets, RK_WS_TAG_INT_ARRAY);
                RK_WS_newItems(p.AvailableAssets, 5);
            }},
        {E("ExpireDate", "2011-05-01T01:20:30+02:00"),
            [](const RK_WS_Product& p) { EXPECT_STREQ(p.ExpireDate, "2011/04/30 23:20:30"); },
            [](RK_WS_Product& p) { OwnText(p.ExpireDate); }},
        {E("AvailableAudioProfiles", E("AudioFile", Xml(AssetMembers()))),
            [](const RK_WS_Product& p) {
                // One AudioFile element gives one tagged asset, checked against the same table
                // that built its XML.
                EXPECT_EQ(*p.AvailableAudioProfiles.typeTag, RK_WS_TAG_ASSET_ARRAY);
                ASSERT_EQ(p.AvailableAudioProfiles.count, 1u);
                EXPECT_EQ(*p.AvailableAudioProfiles.items[0].typeTag, RK_WS_TAG_ASSET);
                Expect(AssetMembers(), p.AvailableAudioProfiles.items[0]);
            },
            [](RK_WS_Product& p) {
                // The two owned assets are filled from AssetMembers, the table that gives their
                // text members.
                OwnItems<RK_WS_TAG_ASSET_ARRAY, RK_WS_TAG_ASSET>(p.AvailableAudioProfiles, AssetMembers());
            }},
        {E("RentalPeriod", "48"), [](const RK_WS_Product& p) { EXPECT_EQ(p.RentalPeriod, 48); }, nullptr},
    };
}

// ---- The title listing (RK_WS_TitleListing and the records that extend it) ----------------------

template <class Title> Members<Title> TitleListingMembers(int titleID)
{
    // titleID flows into three members: "TitleID", and the name and box art text, "Title 7" and
    // "box7" for 7.
    const std::string id = std::to_string(titleID);
    // The empty table gives the bonus asset elements their tag and nothing else, since their
    // members are held by value.
    static const Members<RK_WS_BonusAsset> noMembers;
    return {
        {E("TitleID", id), [titleID](const Title& t) { EXPECT_EQ(t.TitleID, titleID); }, nullptr},
        {E("TitleName", "Title " + id), [id](const Title& t) { EXPECT_STREQ(t.TitleName, ("Title " + id).c_str()); },
            [](Title& t) { OwnText(t.TitleName); }},
        {E("BoxArtPrefix", "box" + id), [id](const Title& t) { EXPECT_STREQ(t.BoxArtPrefix, ("box" + id).c_str()); },
            [](Title& t) { OwnText(t.BoxArtPrefix); }},
        {E("TitlePosition", "3"), [](const Title& t) { EXPECT_EQ(t.TitlePosition, 3); }, nullptr},
        {E("EpisodeNumber", "4"), [](const Title& t) { EXPECT_EQ(t.EpisodeNumber, 4); }, nullptr},
        {"<RK1:BonusAssets><RK1:BonusAsset BonusAssetID=\"900\" Profile=\"HIGH_DEFINITION\" BonusType=\"Trailer\"/>"
         "<RK1:BonusAsset BonusAssetID=\"901\" Profile=\"HIGH_DEFINITION\" BonusType=\"Trailer\"/></RK1:BonusAssets>",
            [](const Title& t) {
                // The bonus assets come from attributes, not child elements. Items 0 and 1 carry
                // IDs 900 and 901, the profile name maps to 2 and the type to 0.
                EXPECT_EQ(*t.BonusAssets.typeTag, RK_WS_TAG_BONUS_ASSET_ARRAY);
                ASSERT_EQ(t.BonusAssets.count, 2u);
                for (uint32_t i = 0; i < 2; ++i) {
                    EXPECT_EQ(*t.BonusAssets.items[i].typeTag, RK_WS_TAG_BONUS_ASSET);
                    EXPECT_EQ(t.BonusAssets.items[i].BonusAssetID, static_cast<int>(900 + i));
                    EXPECT_EQ(t.BonusAssets.items[i].Profile, 2);
                    EXPECT_EQ(t.BonusAssets.items[i].BonusType, 0);
                }
            },
            [](Title& t) { OwnItems<RK_WS_TAG_BONUS_ASSET_ARRAY, RK_WS_TAG_BONUS_ASSET>(t.BonusAssets, noMembers); }},
        {E("IsTvListing", "true"), [](const Title& t) { EXPECT_TRUE(t.IsTvListing); }, nullptr},
        {"",
            [](const Title& t) {
                // MPAARating is absent from the answer, so the parsed record must hold an empty
                // string, not null.
                ASSERT_NE(t.MPAARating, nullptr);
                EXPECT_STREQ(t.MPAARating, "");
            },
            [](Title& t) { OwnText(t.MPAARating); }},
        {E("AvailableProducts", E("ProductListing", Xml(ProductMembers()))),
            [](const Title& t) {
                // One ProductListing element gives one tagged product, checked with the product
                // table.
                EXPECT_EQ(*t.AvailableProducts.typeTag, RK_WS_TAG_PRODUCT_ARRAY);
                ASSERT_EQ(t.AvailableProducts.count, 1u);
                EXPECT_EQ(*t.AvailableProducts.items[0].typeTag, RK_WS_TAG_PRODUCT);
                Expect(ProductMembers(), t.AvailableProducts.items[0]);
            },
            [](Title& t) {
                // The owned step fills two products from the product table.
                OwnItems<RK_WS_TAG_PRODUCT_ARRAY, RK_WS_TAG_PRODUCT>(t.AvailableProducts, ProductMembers());
            }},
        {E("IsTHXMediaDirectorEnabled", "true"), [](const Title& t) { EXPECT_TRUE(t.IsTHXMediaDirectorEnabled); },
            nullptr},
        {"", [](const Title& t) { EXPECT_FALSE(t.IsTHXMediaDirectorEnabledForTrailer); }, nullptr},
        {"<RK1:CHVRSRating></RK1:CHVRSRating>", [](const Title& t) { EXPECT_STREQ(t.CHVRSRating, ""); },
            [](Title& t) { OwnText(t.CHVRSRating); }},
        {E("LoyaltyPointsForBuy", "12"), [](const Title& t) { EXPECT_STREQ(t.LoyaltyPointsForBuy, "12"); },
            [](Title& t) { OwnText(t.LoyaltyPointsForBuy); }},
        {"", [](const Title& t) { EXPECT_STREQ(t.LoyaltyPointsForRent, ""); },
            [](Title& t) { OwnText(t.LoyaltyPointsForRent); }},
    };
}

// ---- RK_WS_TitleListingResponse: a title with its details --------------------------------------

Members<RK_WS_TitleListingResponse> ListingMembers(int titleID, int code, bool inWishlist)
{
    using R = RK_WS_TitleListingResponse;
    // The message follows the code, for example "message 200" for code 200.
    const std::string message = "message " + std::to_string(code);
    // The title listing members come first, typed for the response record.
    Members<R> members = TitleListingMembers<R>(titleID);
    // Detail members appended after them; Actors through RunTime are left out of the answer and
    // must parse as empty text.
    const Members<R> details = {
        {E("ResponseCode", std::to_string(code)), [code](const R& r) { EXPECT_EQ(r.ResponseCode, code); }, nullptr},
        {E("ResponseMessage", message), [message](const R& r) { EXPECT_STREQ(r.ResponseMessage, message.c_str()); },
            [](R& r) { OwnText(r.ResponseMessage); }},
        // frozen: the service spells the element "Synopsys"
        {E("Synopsys", "A heist."), [](const R& r) { EXPECT_STREQ(r.Synopsis, "A heist."); },
            [](R& r) { OwnText(r.Synopsis); }},
        {E("UserRating", "4"), [](const R& r) { EXPECT_EQ(r.UserRating, 4); }, nullptr},
        {E("Directors", "M. Mann"), [](const R& r) { EXPECT_STREQ(r.Directors, "M. Mann"); },
            [](R& r) { OwnText(r.Directors); }},
        {"", [](const R& r) { EXPECT_STREQ(r.Actors, ""); }, [](R& r) { OwnText(r.Actors); }},
        {"", [](const R& r) { EXPECT_STREQ(r.Writers, ""); }, [](R& r) { OwnText(r.Writers); }},
        {"", [](const R& r) { EXPECT_STREQ(r.Producers, ""); }, [](R& r) { OwnText(r.Producers); }},
        {"", [](const R& r) { EXPECT_STREQ(r.Copyright, ""); }, [](R& r) { OwnText(r.Copyright); }},
        {"", [](const R& r) { EXPECT_STREQ(r.RunTime, ""); }, [](R& r) { OwnText(r.RunTime); }},
        // Not a member of the record: the response cache keeps it as the title's wishlist flag.
        {E("IsAvailInUserWishList", inWishlist ? "true" : "false"), [](const R&) {}, nullptr},
        {E("RatingReason", "violence"), [](const R& r) { EXPECT_STREQ(r.RatingReason, "violence"); },
            [](R& r) { OwnText(r.RatingReason); }},
    };
    // The detail members go after the title listing members, so the answer's elements keep that
    // order.
    members.insert(members.end(), details.begin(), details.end());
    return members;
}

// ---- RK_WS_MyVideo and the records that extend it: a purchased title ----------------------------

template <class Video>
Members<Video> PurchasedMembers(int titleID, int passID, const std::string& playStatus, int playStatusValue)
{
    // The purchase members are appended to the title listing members of the same video record.
    Members<Video> members = TitleListingMembers<Video>(titleID);
    // PurchaseType "rent" and Status "RentAgain" parse to 0 and 1. PassID and PlayStatus come from
    // the arguments, playStatusValue being the number playStatus must parse to.
    const Members<Video> purchase = {
        {E("EpisodeID", "5"), [](const Video& v) { EXPECT_EQ(v.EpisodeID, 5); }, nullptr},
        {E("TvListingTitleID", "6"), [](const Video& v) { EXPECT_EQ(v.TvListingTitleID, 6); }, nullptr},
        {E("PurchaseType", "rent"), [](const Video& v) { EXPECT_EQ(v.PurchaseType, 0); }, nullptr},
        {E("Status", "RentAgain"), [](const Video& v) { EXPECT_EQ(v.Status, 1); }, nullptr},
        {E("RentalPeriod", "48h"), [](const Video& v) { EXPECT_STREQ(v.RentalPeriod, "48h"); },
            [](Video& v) { OwnText(v.RentalPeriod); }},
        Held<Video>("PassID", std::to_string(passID), &Video::PassID, passID),
        Held<Video>("PlayStatus", playStatus, &Video::PlayStatus, playStatusValue),
        {E("StartTimeSeconds", "120"), [](const Video& v) { EXPECT_EQ(v.StartTimeSeconds, 120); }, nullptr},
    };
    // The purchase members follow the listing members in the same table.
    members.insert(members.end(), purchase.begin(), purchase.end());
    return members;
}

// ---- Records with a response code -----------------------------------------------------------

template <class Record> Members<Record> StandardMembers(int code)
{
    // Both the code and its message come from code alone, so each call gives a table that matches
    // only answers with that code.
    const std::string message = "message " + std::to_string(code);
    // ResponseCode is held by value; ResponseMessage is owned text.
    return {
        {E("ResponseCode", std::to_string(code)), [code](const Record& r) { EXPECT_EQ(r.ResponseCode, code); },
            nullptr},
        {E("ResponseMessage", message),
            [message](const Record& r) { EXPECT_STREQ(r.ResponseMessage, message.c_str()); },
            [](Record& r) { OwnText(r.ResponseMessage); }},
    };
}

namespace {

// The standard members followed by the record's own.
template <class Record> Members<Record> WithStandard(int code, const Members<Record>& own)
{
    // ResponseCode and ResponseMessage come before the record's own members here, unlike in
    // PurchasedForPassMembers.
    Members<Record> members = StandardMembers<Record>(code);
    // The record's own members are appended in the order given.
    members.insert(members.end(), own.begin(), own.end());
    return members;
}

}  // namespace

// A null flagText leaves IsAdultVerificationEnabled out of the answer, while the check still
// expects flag. This lets a test cover both the parsed text and the value the record takes when
// the element is absent.
Members<RK_WS_AuthorizeDeviceResponse> AuthorizeMembers(int code, const char* flagText, bool flag)
{
    using R = RK_WS_AuthorizeDeviceResponse;
    // The token follows the code, for example "token-0" for code 0.
    const std::string token = "token-" + std::to_string(code);
    return WithStandard<R>(code,
        {
            {E("AuthToken", token), [token](const R& r) { EXPECT_STREQ(r.AuthToken, token.c_str()); },
                [](R& r) { OwnText(r.AuthToken); }},
            {E("EmailAddress", "a@b.example"), [](const R& r) { EXPECT_STREQ(r.EmailAddress, "a@b.example"); },
                [](R& r) { OwnText(r.EmailAddress); }},
            {flagText ? E("IsAdultVerificationEnabled", flagText) : "",
                [flag](const R& r) { EXPECT_EQ(r.IsAdultVerificationEnabled, flag); }, nullptr},
            {E("DeviceID", "dev-9"), [](const R& r) { EXPECT_STREQ(r.DeviceID, "dev-9"); },
                [](R& r) { OwnText(r.DeviceID); }},
            {E("DeviceName", "Den"), [](const R& r) { EXPECT_STREQ(r.DeviceName, "Den"); },
                [](R& r) { OwnText(r.DeviceName); }},
        });
}

// The answer gives the streaming location and heartbeat settings; "paused" parses to Status 2.
Members<RK_WS_StreamingAssetLocationResponse> LocationMembers(int code)
{
    using R = RK_WS_StreamingAssetLocationResponse;
    // DRMACKServerURL is left out and must parse as empty text.
    return WithStandard<R>(code,
        {
            {E("StreamingAssetLocation", "rtmpe://s.example/1"),
                [](const R& r) { EXPECT_STREQ(r.StreamingAssetLocation, "rtmpe://s.example/1"); },
                [](R& r) { OwnText(r.StreamingAssetLocation); }},
            {E("AssetID", "8"), [](const R& r) { EXPECT_EQ(r.AssetID, 8); }, nullptr},
            {E("StreamID", "sid-1"), [](const R& r) { EXPECT_STREQ(r.StreamID, "sid-1"); },
                [](R& r) { OwnText(r.StreamID); }},
            {E("DRMServerURL", "https://drm.example"),
                [](const R& r) { EXPECT_STREQ(r.DRMServerURL, "https://drm.example"); },
                [](R& r) { OwnText(r.DRMServerURL); }},
            {"", [](const R& r) { EXPECT_STREQ(r.DRMACKServerURL, ""); }, [](R& r) { OwnText(r.DRMACKServerURL); }},
            {E("Status", "paused"), [](const R& r) { EXPECT_EQ(r.Status, 2); }, nullptr},
            {E("StartTimeSeconds", "61"), [](const R& r) { EXPECT_EQ(r.StartTimeSeconds, 61); }, nullptr},
            {E("HeartbeatURL", "https://hb.example"),
                [](const R& r) { EXPECT_STREQ(r.HeartbeatURL, "https://hb.example"); },
                [](R& r) { OwnText(r.HeartbeatURL); }},
            {E("HeartbeatPollInSeconds", "30"), [](const R& r) { EXPECT_EQ(r.HeartbeatPollInSeconds, 30); }, nullptr},
        });
}

// The answer gives a title ID for an external ID; TitleId is held as the int 501.
Members<RK_WS_TranslateTivoExternalIDResponse> TivoMembers(int code)
{
    using R = RK_WS_TranslateTivoExternalIDResponse;
    // Both members follow the response code and message.
    return WithStandard<R>(code,
        {
            {E("TivoExternalId", "SH0123"), [](const R& r) { EXPECT_STREQ(r.TivoExternalId, "SH0123"); },
                [](R& r) { OwnText(r.TivoExternalId); }},
            {E("TitleId", "501"), [](const R& r) { EXPECT_EQ(r.TitleId, 501); }, nullptr},
        });
}

// ---- Account, purchase and catalogue answers -----------------------------------------------------

Members<RK_WS_EmailAddressResponse> EmailMembers(int code)
{
    using R = RK_WS_EmailAddressResponse;
    // The record owns one text member beside the standard ones.
    return WithStandard<R>(code, {Text<R>("EmailAddress", "me@home.example", &R::EmailAddress)});
}

Members<RK_WS_BillingInfoResponse> BillingMembers(int code)
{
    using R = RK_WS_BillingInfoResponse;
    // Element "CCTypeId" fills the record's CCTypeID, held as 3.
    return WithStandard<R>(code,
        {Text<R>("CCLastFour", "4242", &R::CCLastFour), Held<R>("CCTypeId", "3", &R::CCTypeID, 3),
            Text<R>("CCType", "Visa", &R::CCType)});
}

Members<RK_WS_SettingsPageInfoResponse> SettingsPageMembers(int code)
{
    using R = RK_WS_SettingsPageInfoResponse;
    // Three owned text members follow the standard ones.
    return WithStandard<R>(code,
        {Text<R>("Account", "acct", &R::Account), Text<R>("DeviceID", "dev-9", &R::DeviceID),
            Text<R>("DeviceName", "Den", &R::DeviceName)});
}

// The answer gives the pass and transaction IDs and an authorisation text.
Members<RK_WS_PurchaseResponse> PurchaseMembers(int code)
{
    using R = RK_WS_PurchaseResponse;
    // Element "TransactionId" fills the record's TransactionID, held as 32.
    return WithStandard<R>(code,
        {Held<R>("PassID", "31", &R::PassID, 31), Held<R>("TransactionId", "32", &R::TransactionID, 32),
            Text<R>("TransactionAuthNum", "A-33", &R::TransactionAuthNum)});
}

// The three prices stay text in the record, so "4.31" is compared as a string.
Members<RK_WS_OrderTaxResponse> OrderTaxMembers(int code)
{
    using R = RK_WS_OrderTaxResponse;
    // SubTotal plus Tax equals TotalPrice in this answer.
    return WithStandard<R>(code,
        {Text<R>("SubTotal", "3.99", &R::SubTotal), Text<R>("TotalPrice", "4.31", &R::TotalPrice),
            Text<R>("Tax", "0.32", &R::Tax)});
}

// The answer gives a long and a short text.
Members<RK_WS_THXMediaDirectorResponse> THXMembers(int code)
{
    using R = RK_WS_THXMediaDirectorResponse;
    // Both texts are owned by the record.
    return WithStandard<R>(
        code, {Text<R>("LongFormat", "long text", &R::LongFormat), Text<R>("ShortFormat", "short", &R::ShortFormat)});
}

// The answer gives a genre label and its message.
Members<RK_WS_GenreLabelResponse> GenreLabelMembers(int code)
{
    using R = RK_WS_GenreLabelResponse;
    // Both texts are owned by the record.
    return WithStandard<R>(
        code, {Text<R>("Label", "Drama", &R::Label), Text<R>("LabelMessage", "All drama", &R::LabelMessage)});
}

// ---- Pages of titles ----------------------------------------------------------------------------

template <class Page> Member<Page> TitlesMember(int titles)
{
    // Titles get IDs from 501 upward: titles 2 gives the listings 501 and 502.
    std::string items;
    for (int i = 0; i < titles; ++i)
        items += E("TitleListing", Xml(TitleListingMembers<RK_WS_TitleListing>(501 + i)));
    // A negative titles leaves the Titles element out, while 0 gives an empty one. Both must parse
    // to a tagged array with count 0.
    return {titles < 0 ? std::string() : E("Titles", items),
        [titles](const Page& r) {
            // The array tag is expected even when no Titles element came.
            EXPECT_EQ(*r.Titles.typeTag, RK_WS_TAG_TITLE_LISTING_ARRAY);
            // The expected count clamps a negative titles to 0.
            ASSERT_EQ(r.Titles.count, static_cast<uint32_t>(titles > 0 ? titles : 0));
            for (uint32_t i = 0; i < r.Titles.count; ++i) {
                EXPECT_EQ(*r.Titles.items[i].typeTag, RK_WS_TAG_TITLE_LISTING);
                // Element i is checked against the listing made for 501 + i, matching the XML
                // built above.
                Expect(TitleListingMembers<RK_WS_TitleListing>(501 + static_cast<int>(i)), r.Titles.items[i]);
            }
        },
        [](Page& r) {
            // Both owned elements are filled from the listing table of title 1; the step owns text
            // only, so the ID does not matter.
            OwnItems<RK_WS_TAG_TITLE_LISTING_ARRAY, RK_WS_TAG_TITLE_LISTING>(
                r.Titles, TitleListingMembers<RK_WS_TitleListing>(1));
        }};
}

// A page of titles with fixed paging numbers and titles listings.
Members<RK_WS_TitlesResponse> TitlesPageMembers(int code, int titles)
{
    using R = RK_WS_TitlesResponse;
    // The Titles member comes last, after the paging members.
    return WithStandard<R>(code,
        {Held<R>("GenreID", "12", &R::GenreID, 12), Held<R>("CurrentPageNumber", "2", &R::CurrentPageNumber, 2),
            Held<R>("ItemsPerPage", "25", &R::ItemsPerPage, 25), Held<R>("TotalPages", "4", &R::TotalPages, 4),
            Held<R>("TotalItems", "90", &R::TotalItems, 90), TitlesMember<R>(titles)});
}

// A title whose answer gives the least.
template <class Title> Members<Title> BareTitleMembers()
{
    // An empty BonusAssets element must give a tagged array with no items and a null pointer. An
    // absent AvailableProducts must still give a tagged array with count 0. An absent TitleName
    // must give empty text.
    return {
        {E("BonusAssets", ""),
            [](const Title& t) {
                EXPECT_EQ(*t.BonusAssets.typeTag, RK_WS_TAG_BONUS_ASSET_ARRAY);
                EXPECT_EQ(t.BonusAssets.count, 0u);
                EXPECT_EQ(t.BonusAssets.items, nullptr);
            },
            nullptr},
        {"",
            [](const Title& t) {
                EXPECT_EQ(*t.AvailableProducts.typeTag, RK_WS_TAG_PRODUCT_ARRAY);
                EXPECT_EQ(t.AvailableProducts.count, 0u);
            },
            nullptr},
        EmptyText<Title>("TitleName", &Title::TitleName),
    };
}

// Page is a record with a Titles array of purchased videos and paging members.
template <class Page> Members<Page> VideosPageMembers(int code)
{
    // Two purchased rows, titles 501 and 502, are given with the other arguments left at the
    // defaults the declaration supplies.
    return WithStandard<Page>(code,
        {Items<RK_WS_TAG_MY_VIDEO_ARRAY, RK_WS_TAG_MY_VIDEO>("Titles", "TitleListingPurchased", &Page::Titles,
             std::vector<Members<RK_WS_MyVideo>>{
                 PurchasedMembers<RK_WS_MyVideo>(501), PurchasedMembers<RK_WS_MyVideo>(502)}),
            Held<Page>("CurrentPageNumber", "3", &Page::CurrentPageNumber, 3),
            Held<Page>("ItemsPerPage", "20", &Page::ItemsPerPage, 20),
            Held<Page>("TotalPages", "4", &Page::TotalPages, 4),
            Held<Page>("TotalItems", "62", &Page::TotalItems, 62)});
}

// A wishlist is a page of purchased videos with a sort order.
Members<RK_WS_WishlistResponse> WishlistMembers(int code)
{
    using R = RK_WS_WishlistResponse;
    // The page members, standard ones included, come first.
    Members<R> members = VideosPageMembers<R>(code);
    // SortOrder is appended last, so it follows the paging members in the answer.
    members.push_back(Held<R>("SortOrder", "2", &R::SortOrder, 2));
    return members;
}

// A purchased title that carries its own response code.
Members<RK_WS_TitleListingPurchasedForPass> PurchasedForPassMembers(int titleID, int passID, int code)
{
    using R = RK_WS_TitleListingPurchasedForPass;
    // The play status "stopped" must parse to 1.
    Members<R> members = PurchasedMembers<R>(titleID, passID, "stopped", 1);
    // Here the response code and message come after the purchase members, not before them as with
    // WithStandard.
    const Members<R> standard = StandardMembers<R>(code);
    // The standard members are appended after the purchase members.
    members.insert(members.end(), standard.begin(), standard.end());
    return members;
}

// ---- Navigation, TV episodes and configuration ---------------------------------------------------

Members<RK_WS_NavigationNode> NavigationNodeMembers(int id, const std::string& name, bool visible, int parentID)
{
    using R = RK_WS_NavigationNode;
    // Element "ParentId" fills the record's ParentID; Visible is a "true" or "false" flag.
    return {Held<R>("ID", std::to_string(id), &R::ID, id), Text<R>("Name", name, &R::Name),
        Flag<R>("Visible", &R::Visible, visible),
        Held<R>("ParentId", std::to_string(parentID), &R::ParentID, parentID)};
}

std::vector<Members<RK_WS_NavigationNode>> NavigationRows()
{
    // The second node is hidden, and its parent 1 is the first node's ID.
    return {NavigationNodeMembers(1, "Drama", true, 0), NavigationNodeMembers(2, "Noir", false, 1)};
}

Members<RK_WS_TvEpisode> TvEpisodeMembers(int id, const char* name, int number)
{
    using R = RK_WS_TvEpisode;
    // A null name leaves EpisodeName out, and it must then parse as empty text.
    return {Held<R>("EpisodeID", std::to_string(id), &R::EpisodeID, id),
        name ? Text<R>("EpisodeName", name, &R::EpisodeName) : EmptyText<R>("EpisodeName", &R::EpisodeName),
        Held<R>("EpisodeNumber", std::to_string(number), &R::EpisodeNumber, number)};
}

Members<RK_WS_TvEpisodeListResponse> TvEpisodeListMembers(int code)
{
    using R = RK_WS_TvEpisodeListResponse;
    // Two episodes; the second, 602, has no name element.
    return WithStandard<R>(code,
        {Items<RK_WS_TAG_TV_EPISODE_ARRAY, RK_WS_TAG_TV_EPISODE>("Episodes", "TvEpisode", &R::Episodes,
            std::vector<Members<RK_WS_TvEpisode>>{
                TvEpisodeMembers(601, "Pilot", 1), TvEpisodeMembers(602, nullptr, 2)})});
}

// Key comes from an attribute of the enclosing element, so its member has an empty fragment, a
// check and a step that owns the text.
Members<RK_WS_ConfigurationItem> ConfigurationItemMembers(const std::string& key, const char* value)
{
    using R = RK_WS_ConfigurationItem;
    // A null value leaves Value out, and it must then parse as empty text.
    return {{"", [key](const R& r) { EXPECT_STREQ(r.Key, key.c_str()); }, [](R& r) { OwnText(r.Key); }},
        value ? Text<R>("Value", value, &R::Value) : EmptyText<R>("Value", &R::Value)};
}

// The record holds the configuration items directly in count and items, with no array record of
// its own.
Members<RK_WS_ConfigResponse> ConfigMembers(int code)
{
    using R = RK_WS_ConfigResponse;
    // Each entry gives a key and an optional value, null for none.
    const struct {
        std::string key;
        const char* value;
    } items[] = {
        {"BandwithCheckURL", "http://bw.example/f"},  // frozen: the service spells the key "BandwithCheckURL"
        {"Other", nullptr},
    };
    // xml and rows grow together, so the row for an element always has the same index as the
    // element.
    std::string xml;
    std::vector<Members<RK_WS_ConfigurationItem>> rows;
    for (const auto& item : items) {
        rows.push_back(ConfigurationItemMembers(item.key, item.value));
        // The key goes into an attribute: key "Other" with no value gives a Configuration element
        // whose Key attribute is "Other" and whose only content is what Xml makes from the row.
        xml += "<RK1:Configuration Key=\"" + item.key + "\">" + Xml(rows.back()) + "</RK1:Configuration>";
    }
    // The whole set is one member after the standard ones; the lambdas capture rows by copy.
    return WithStandard<R>(code,
        {{E("ConfigurationSet", xml),
            [rows](const R& r) { ExpectItems<RK_WS_TAG_CONFIGURATION_ITEM>(r.count, r.items, rows); },
            [rows](R& r) {
                // This form of RK_WS_newItems takes the count and items fields apart and makes 3
                // elements, not the 2 of OwnItems.
                RK_WS_newItems(r.count, r.items, 3, RK_WS_TAG_CONFIGURATION_ITEM);
                // Each owned element is filled from the first row, which owns both Key and Value.
                for (uint32_t i = 0; i < r.count; ++i)
                    Own(rows.front(), r.items[i]);
            }}});
}

// ---- The record types the tests build the generic tables for ------------------------------------

template Members<RK_WS_TitleListing> TitleListingMembers<RK_WS_TitleListing>(int);
// These explicit instantiations are for the record types the tests use. Without them, code in
// other files could not link against these templates for these types.
template Members<RK_WS_MyVideo> PurchasedMembers<RK_WS_MyVideo>(int, int, const std::string&, int);
template Members<RK_WS_TitlesResponse> StandardMembers<RK_WS_TitlesResponse>(int);
template Members<RK_WS_RecommendedTitlesResponse> StandardMembers<RK_WS_RecommendedTitlesResponse>(int);
template Member<RK_WS_TitlesResponse> TitlesMember<RK_WS_TitlesResponse>(int);
template Member<RK_WS_RecommendedTitlesResponse> TitlesMember<RK_WS_RecommendedTitlesResponse>(int);
template Members<RK_WS_TitleListing> BareTitleMembers<RK_WS_TitleListing>();
template Members<RK_WS_MyVideosResponse> VideosPageMembers<RK_WS_MyVideosResponse>(int);
template Members<RK_WS_WishlistResponse> VideosPageMembers<RK_WS_WishlistResponse>(int);

}  // namespace recordtest
