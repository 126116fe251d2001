// The streaming calls end to end against the loopback scripted peer: requests, result records,
// statuses and log lines; always the streaming service, whatever the handle's access type.
#include "RKLogAreas.h"
#include "ServiceCallTestSupport.h"

namespace {

using namespace calltest;

// Sent by getTitleListingPurchaseds as <RK1:int> elements, 8 then 9; the expected records pair
// title 501 with 8 and 502 with 9.
const int kPassIDs[] = {8, 9};

// Checks a standard response against the code its scripted answer was built from; the message must
// read "message " plus that code, e.g. "message 5" for code 5.
void ExpectStandard(int responseCode, const char* message, int code)
{
    EXPECT_EQ(responseCode, code);
    EXPECT_STREQ(message, ("message " + std::to_string(code)).c_str());
}

// The tag check for a record with no nested records: only its own typeTag must hold Tag.
template <class Record, int Tag> TagFields OwnTag(const Record& r)
{
    return {{&r.typeTag, Tag}};
}

// A call whose record is a standard response.
CallFn StandardCall(std::function<RK_WS_Status(RK_WS_Handle*, RK_WS_StandardResponse*)> call)
{
    // Pairs the standard response's tag check with ExpectStandard, so every standard-response row
    // checks both the tag and the code and message.
    return RecordCall<RK_WS_StandardResponse>(OwnTag<RK_WS_StandardResponse, RK_WS_TAG_STANDARD_RESPONSE>,
        std::move(call),
        [](const RK_WS_StandardResponse& r, int code) { ExpectStandard(r.ResponseCode, r.ResponseMessage, code); });
}

std::string LocationXml(int code)
{
    return recordtest::Xml(recordtest::LocationMembers(code));
}

// Shared by the three location calls, which differ only in operation and arguments.
CallFn LocationCall(std::function<RK_WS_Status(RK_WS_Handle*, RK_WS_StreamingAssetLocationResponse*)> call)
{
    return RecordCall<RK_WS_StreamingAssetLocationResponse>(
        OwnTag<RK_WS_StreamingAssetLocationResponse, RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE>, std::move(call),
        [](const RK_WS_StreamingAssetLocationResponse& r, int code) {
            recordtest::Expect(recordtest::LocationMembers(code), r);
        });
}

std::string THXXml(int code)
{
    return recordtest::Xml(recordtest::THXMembers(code));
}

// Shared by the two THX calls; the record is checked member by member against THXMembers for the
// same code.
CallFn THXCall(std::function<RK_WS_Status(RK_WS_Handle*, RK_WS_THXMediaDirectorResponse*)> call)
{
    return RecordCall<RK_WS_THXMediaDirectorResponse>(
        OwnTag<RK_WS_THXMediaDirectorResponse, RK_WS_TAG_THX_MEDIA_DIRECTOR_RESPONSE>, std::move(call),
        [](const RK_WS_THXMediaDirectorResponse& r, int code) { recordtest::Expect(recordtest::THXMembers(code), r); });
}

std::string BillingXml(int billingCode, int balanceCode)
{
    return E("BillingInfo", recordtest::Xml(recordtest::BillingMembers(billingCode))) +
        E("PPCardBalance", Std(balanceCode) + E("Balance", "1500"));
}

// Checks the outer tag and the tags of both nested parts, since the call must set all three.
TagFields BillingTags(const RK_WS_BillingInfoAndPPCBalanceResponse& r)
{
    return {{&r.typeTag, RK_WS_TAG_BILLING_INFO_AND_PPC_BALANCE_RESPONSE},
        {&r.BillingInfo.typeTag, RK_WS_TAG_BILLING_INFO_RESPONSE},
        {&r.PPCardBalance.typeTag, RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE}};
}

// One purchased-for-pass element; the array row joins two of these, one per pass ID.
std::string PurchasedXml(int titleID, int passID, int code)
{
    return E(
        "TitleListingPurchasedForPass", recordtest::Xml(recordtest::PurchasedForPassMembers(titleID, passID, code)));
}

// Each row gives the function, the SOAP operation it must send, its expected request arguments,
// the answer body built from a code, the call with its record checks, a status and an expected log
// line or nullptr. Numeric arguments appear in the request as the names these rows pair them with:
// audio setting 3 as Dolby_Digital_Plus_51, file profile 10 as HIGH_DEFINITION_REALD_3D, 2 as
// HIGH_DEFINITION and 1 as STANDARD.
std::vector<CallCase> Cases()
{
    return {
        // The service's test calls: an error answer and a late one, answered at once here.
        {"RK_WS_returnError", "ReturnError", kStreaming, {}, Std,
            StandardCall([](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_returnError(h, r); }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_returnTimeout", "ReturnTimeout", kStreaming, {}, Std,
            StandardCall([](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_returnTimeout(h, r); }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_checkForPurchasedSku", "checkForPurchasedStream", kStreaming, {{"RK1:SkuID", "77"}},
            [](int) { return std::string("true"); },
            ValueCall<bool>([](RK_WS_Handle* h, bool* v) { return RK_WS_checkForPurchasedSku(h, 77, v); }, true),
            RK_WS_OK,
            [](int, int, bool answered) {
                // The answer is "true", so the log reports 1 when the peer answered and 0
                // otherwise.
                return std::string("RK_WS_checkForPurchasedSku, result:") + (answered ? "1" : "0");
            }},
        {"RK_WS_setAudioDefaultProperty", "setAudioDefaultProperty", kStreaming,
            {{"RK1:AudioSetting", "Dolby_Digital_Plus_51"}}, Std,
            StandardCall(
                [](RK_WS_Handle* h, RK_WS_StandardResponse* r) { return RK_WS_setAudioDefaultProperty(h, 3, r); }),
            RK_WS_OK, RetAndCode("RK_WS_setAudioDefaultProperty")},
        {"RK_WS_getAudioDefaultProperty", "getAudioDefaultProperty", kStreaming, {},
            [](int) { return std::string("DTS_Express_Stereo"); },
            ValueCall<int>([](RK_WS_Handle* h, int* v) { return RK_WS_getAudioDefaultProperty(h, v); }, 4), RK_WS_OK,
            [](int error, int, bool answered) {
                // The answer DTS_Express_Stereo must come back as profile 4; with no answer the
                // log shows 0.
                return "RK_WS_getAudioDefaultProperty, ret:" + std::to_string(error) +
                    ",audioprofile:" + (answered ? "4" : "0");
            }},
        {"RK_WS_getStreamingAssetLocation", "getStreamingAssetLocation", kStreaming,
            {{"RK1:PassID", "99"}, {"RK1:FileProfile", "HIGH_DEFINITION_REALD_3D"}}, LocationXml,
            LocationCall([](RK_WS_Handle* h, RK_WS_StreamingAssetLocationResponse* r) {
                // Pass 99 with profile 10, sent as HIGH_DEFINITION_REALD_3D.
                return RK_WS_getStreamingAssetLocation(h, 99, 10, r);
            }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_getStreamingBonusAssetLocation", "getBonusAssetLocation", kStreaming, {{"RK1:BonusAssetID", "900"}},
            LocationXml, LocationCall([](RK_WS_Handle* h, RK_WS_StreamingAssetLocationResponse* r) {
                // Bonus asset 900 is the only argument sent.
                return RK_WS_getStreamingBonusAssetLocation(h, 900, r);
            }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_loadLastStreamingAssetLocation", "loadLastStreamingAssetLocationForPass", kStreaming,
            {{"RK1:PassID", "99"}, {"RK1:FileProfile", "HIGH_DEFINITION"}}, LocationXml,
            LocationCall([](RK_WS_Handle* h, RK_WS_StreamingAssetLocationResponse* r) {
                // The function name differs from the operation sent, which names the pass
                // (loadLastStreamingAssetLocationForPass).
                return RK_WS_loadLastStreamingAssetLocation(h, 99, 2, r);
            }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_manageStreamingInstanceStatus", "manageStreamInstanceStatus", kStreaming,
            {{"RK1:StreamID", "sid-1"}, {"RK1:Status", "paused"}, {"RK1:StopTimeSeconds", "61"}}, Std,
            StandardCall([](RK_WS_Handle* h, RK_WS_StandardResponse* r) {
                // Status 2 is sent as "paused", and 61 goes out unchanged as StopTimeSeconds.
                return RK_WS_manageStreamingInstanceStatus(h, "sid-1", 2, 61, r);
            }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_getTHXMediaDirector", "getTHXMediaDirector", kStreaming,
            {{"RK1:PassID", "99"}, {"RK1:FileProfile", "HIGH_DEFINITION"}, {"RK1:AudioSetting", "DTS_Express_51"}},
            THXXml, THXCall([](RK_WS_Handle* h, RK_WS_THXMediaDirectorResponse* r) {
                // Profile 2 is sent as HIGH_DEFINITION and audio setting 5 as DTS_Express_51.
                return RK_WS_getTHXMediaDirector(h, 99, 2, 5, r);
            }),
            RK_WS_OK, nullptr},
        {"RK_WS_getTHXMediaDirectorBonusAsset", "getTHXMediaDirectorBonusAsset", kStreaming,
            {{"RK1:BonusAssetID", "900"}, {"RK1:FileProfile", "STANDARD"}, {"RK1:BonusAssetType", "Trailer"}}, THXXml,
            THXCall([](RK_WS_Handle* h, RK_WS_THXMediaDirectorResponse* r) {
                // Profile 1 is sent as STANDARD and bonus type 0 as Trailer.
                return RK_WS_getTHXMediaDirectorBonusAsset(h, 900, 1, 0, r);
            }),
            RK_WS_OK, nullptr},
        {"RK_WS_calcOrderTax", "calcOrderTax", kStreaming, {{"RK1:SKUID", "77"}},
            [](int code) { return recordtest::Xml(recordtest::OrderTaxMembers(code)); },
            RecordCall<RK_WS_OrderTaxResponse>(
                OwnTag<RK_WS_OrderTaxResponse, RK_WS_TAG_ORDER_TAX_RESPONSE>,
                [](RK_WS_Handle* h, RK_WS_OrderTaxResponse* r) { return RK_WS_calcOrderTax(h, 77, r); },
                [](const RK_WS_OrderTaxResponse& r, int code) {
                    // The tax row's status is a tax status of its own rather than the generic one,
                    // matching the tax table in the status tests.
                    recordtest::Expect(recordtest::OrderTaxMembers(code), r);
                }),
            RK_WS_ERR_TAX_CODE_3, nullptr},
        {"RK_WS_getBillingInfoAndPPCBalance", "getBillingInfoAndPPCBalance", kStreaming, {},
            [](int code) { return BillingXml(code, code); },
            RecordCall<RK_WS_BillingInfoAndPPCBalanceResponse>(
                BillingTags,
                [](RK_WS_Handle* h, RK_WS_BillingInfoAndPPCBalanceResponse* r) {
                    return RK_WS_getBillingInfoAndPPCBalance(h, r);
                },
                [](const RK_WS_BillingInfoAndPPCBalanceResponse& r, int code) {
                    // Both parts are built from the same code by the row's answer builder, so each
                    // is checked against that code.
                    recordtest::Expect(recordtest::BillingMembers(code), r.BillingInfo);
                    ExpectStandard(r.PPCardBalance.ResponseCode, r.PPCardBalance.ResponseMessage, code);
                    EXPECT_EQ(r.PPCardBalance.Balance, 1500);
                }),
            RK_WS_ERR_GENERIC, nullptr},
        {"RK_WS_getTitleListingPurchaseds", "getTitleListingsPurchasedForPasses", kStreaming,
            {{"RK1:Passes", "<RK1:int>8</RK1:int><RK1:int>9</RK1:int>"}},
            [](int code) { return PurchasedXml(501, 8, code) + PurchasedXml(502, 9, code); },
            RecordCall<RK_WS_TitleListingPurchasedForPassArray>(
                OwnTag<RK_WS_TitleListingPurchasedForPassArray, RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS_ARRAY>,
                [](RK_WS_Handle* h, RK_WS_TitleListingPurchasedForPassArray* r) {
                    return RK_WS_getTitleListingPurchaseds(h, 2, kPassIDs, r);
                },
                [](const RK_WS_TitleListingPurchasedForPassArray& r, int code) {
                    // The array must hold exactly these two records in order, each with the item
                    // tag.
                    recordtest::ExpectItems<RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS>(r.count, r.items,
                        std::vector<recordtest::Members<RK_WS_TitleListingPurchasedForPass>>{
                            recordtest::PurchasedForPassMembers(501, kPassIDs[0], code),
                            recordtest::PurchasedForPassMembers(502, kPassIDs[1], code)});
                }),
            RK_WS_OK, nullptr},
        {"RK_WS_removeAllMyPurchases", "removeAllMyPurchases", kStreaming, {{"RK1:password", "pw-secret"}}, Std,
            StandardCall([](RK_WS_Handle* h, RK_WS_StandardResponse* r) {
                return RK_WS_removeAllMyPurchases(h, "pw-secret", r);
            }),
            RK_WS_ERR_GENERIC, nullptr},
    };
}

// Runs the table once with each access type named, stream and download; each request must still
// reach the streaming service.
RKWS_CALL_TABLE_TESTS(StreamingCalls, Cases, EachCallSendsItsRequestToTheStreamingServiceWhateverTheAccessType,
    RK_WS_ACCESS_STREAM, RK_WS_ACCESS_DOWNLOAD);

TEST(StreamingCalls, OrderTaxCodesHaveTheirOwnStatuses)
{
    Handle handle;
    const struct {
        int code;
        RK_WS_Status status;
    } cases[] = {{1, -1023}, {2, -1024}, {3, -1025}, {4, -1004}, {11, -1026}, {12, -1027}, {20, -1028}, {21, -1004}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Queued before the call, so the scripted peer answers this call's request with it.
        Service().Enqueue(Answer("calcOrderTax", Std(c.code)));
        // Zeroed for each code, so no member carries over from the previous round.
        RK_WS_OrderTaxResponse r = {};
        EXPECT_EQ(RK_WS_calcOrderTax(handle.get(), 77, &r), c.status);
        // The response code is copied into the record even when the status is an error.
        EXPECT_EQ(r.ResponseCode, c.code);
        // Frees the record before the next round reuses the variable.
        RK_WS_release(&r);
    }
}

TEST(StreamingCalls, OnlyTheBillingPartsCodeCounts)
{
    Handle handle;
    const struct {
        const char* what;
        std::string result;
        RK_WS_Status status;
        bool billing;  // the billing part is filled
    } cases[] = {
        {"balance part only", "<RK1:PPCardBalance>" + Std(0) + E("Balance", "1500") + "</RK1:PPCardBalance>", RK_WS_OK,
            false},
        {"balance part with a code", BillingXml(0, 5), RK_WS_OK, true},
        {"billing part with a code", BillingXml(5, 0), RK_WS_ERR_GENERIC, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Service().Enqueue(Answer("getBillingInfoAndPPCBalance", c.result));
        RK_WS_BillingInfoAndPPCBalanceResponse r = {};
        // Only the billing part's code decides the status: a balance code of 5 still gives
        // RK_WS_OK, while a billing code of 5 gives RK_WS_ERR_GENERIC.
        EXPECT_EQ(RK_WS_getBillingInfoAndPPCBalance(handle.get(), &r), c.status);
        // The billing part is tagged even when the answer lacks that part.
        EXPECT_EQ(*r.BillingInfo.typeTag, RK_WS_TAG_BILLING_INFO_RESPONSE);
        // CCType is filled only when the answer had a billing part.
        EXPECT_EQ(r.BillingInfo.CCType != nullptr, c.billing);
        // The balance is read in every case, whichever part carries a code.
        EXPECT_EQ(r.PPCardBalance.Balance, 1500);
        RK_WS_release(&r);
    }
}

TEST(StreamingCalls, MissingRequiredArgumentsAreRefusedBeforeAnyRequest)
{
    Handle handle;
    using Standard = RK_WS_StandardResponse;
    using Purchased = RK_WS_TitleListingPurchasedForPassArray;
    // Each call must return before sending anything. The record calls must still tag their record,
    // so the named tag is checked; the value calls and the null-record call pass no record to tag.
    // Both empty and null text are refused, and a pass count of 0 is refused even with valid IDs.
    ExpectRefusedBeforeAnyRequest(handle.get(),
        {Refused<Standard>("empty stream id", RK_WS_TAG_STANDARD_RESPONSE,
             [](RK_WS_Handle* h, Standard* r) { return RK_WS_manageStreamingInstanceStatus(h, "", 0, 0, r); }),
            Refused<Standard>("null stream id", RK_WS_TAG_STANDARD_RESPONSE,
                [](RK_WS_Handle* h, Standard* r) { return RK_WS_manageStreamingInstanceStatus(h, nullptr, 0, 0, r); }),
            Refused<Purchased>("no pass ids", RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS_ARRAY,
                [](RK_WS_Handle* h, Purchased* r) { return RK_WS_getTitleListingPurchaseds(h, 0, kPassIDs, r); }),
            Refused<Purchased>("null pass ids", RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS_ARRAY,
                [](RK_WS_Handle* h, Purchased* r) { return RK_WS_getTitleListingPurchaseds(h, 2, nullptr, r); }),
            Refused<Standard>("empty password", RK_WS_TAG_STANDARD_RESPONSE,
                [](RK_WS_Handle* h, Standard* r) { return RK_WS_removeAllMyPurchases(h, "", r); }),
            Refused<Standard>("null password", RK_WS_TAG_STANDARD_RESPONSE,
                [](RK_WS_Handle* h, Standard* r) { return RK_WS_removeAllMyPurchases(h, nullptr, r); }),
            {"null purchase flag", [](RK_WS_Handle* h) { return RK_WS_checkForPurchasedSku(h, 77, nullptr); }},
            {"null audio profile", [](RK_WS_Handle* h) { return RK_WS_getAudioDefaultProperty(h, nullptr); }},
            {"null record", [](RK_WS_Handle* h) { return RK_WS_calcOrderTax(h, 77, nullptr); }}});
}

TEST(StreamingCalls, PasswordOfPurchaseRemovalReachesNoLog)
{
    Handle handle;
    RKLogAreas::Switch(0x3F00);  // all six areas on
    // Cleared before the call, so only lines from this call are checked.
    rklogstandin::ClearLines();
    Service().Enqueue(Answer("removeAllMyPurchases", Std(0)));
    RK_WS_StandardResponse r = {};
    EXPECT_EQ(RK_WS_removeAllMyPurchases(handle.get(), "pw-secret", &r), RK_WS_OK);
    RK_WS_release(&r);
    // Logging is switched off before the checks, so they add no lines of their own.
    RKLogAreas::Switch(0);
    // Proves the password was sent, so its absence from the logs is not because it never went out.
    EXPECT_NE(LastRequest().body.find("pw-secret"), std::string::npos);
    const std::vector<rklogstandin::Line> lines = rklogstandin::Lines();
    // Without this, a silent log would pass the loop below without checking anything.
    EXPECT_FALSE(lines.empty());
    for (const rklogstandin::Line& line : lines)
        EXPECT_EQ(line.text.find("pw-secret"), std::string::npos) << line.area << ": " << line.text;
}

}  // namespace
