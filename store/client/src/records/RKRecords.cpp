// RK_WS_release: frees a result record by its type tag.
#include <type_traits>

#include "RK_WS.h"
#include "handle/RKHandleImpl.h"
#include "base/RKGuard.h"

namespace {

// Frees what one record owns besides its base's members and its tag.
using OwnRelease = void (*)(void* record);

// Releasing is a chain. own frees this level's members; then the tag is rewritten to base, and the
// same record is released again as its base, until a level with no base deletes the tag. Tag 27
// frees nothing itself, then as RK_WS_TAG_MY_VIDEOS_RESPONSE frees Titles, then as the standard
// response frees ResponseMessage, and then its tag is deleted.
struct RecordLayout {
    int base;        // tag of the base record, or kNoBase
    OwnRelease own;  // null when the record owns nothing but its tag
};

// -1 is never a tag, since the table starts at 0.
const int kNoBase = -1;

// Members are nulled after delete, so a record never keeps a pointer to freed memory.
void Free(char*& text)
{
    delete[] text;
    text = nullptr;
}

void Free(unsigned char*& bytes)
{
    delete[] bytes;
    bytes = nullptr;
}

// A size member is zeroed next to its freed buffer; RK_WS_Image lists bytes and then size.
void Free(uint32_t& size)
{
    size = 0;
}

// An embedded record (array records included) is released with its own tag.
template <class Record> void Free(Record& embedded)
{
    // Only class members reach this overload. A member of another type with no matching Free
    // overload stops the build instead of being passed to RK_WS_release.
    static_assert(std::is_class<Record>::value, "embedded records only");
    // The embedded record's own tag drives its release and is deleted with it. An untagged
    // embedded record has a null tag and is left alone.
    RK_WS_release(&embedded);
}

// Members are pointers to members; the fold calls Free on each one in the listed order.
template <class Record, auto... Members> void Own(void* record)
{
    Record& r = *static_cast<Record*>(record);
    (Free(r.*Members), ...);
}

// The element block of an array record: each element released in order, then the block.
template <class Record> void OwnItems(void* record)
{
    Record& r = *static_cast<Record*>(record);
    using Element = std::remove_pointer_t<decltype(r.items)>;
    if (r.items != nullptr) {
        // Number elements carry no tags, so only their block is freed. Record elements are each
        // released with their own tags first.
        if constexpr (!std::is_arithmetic<Element>::value) {
            // count must match the allocated elements, which RK_WS_newItems ensures by setting
            // both together.
            for (uint32_t i = 0; i < r.count; ++i)
                RK_WS_release(&r.items[i]);
        }
        delete[] r.items;
    }
    // Reset even when items was null, so count never claims elements of a freed block.
    r.count = 0;
    r.items = nullptr;
}

void OwnHandle(void* record)
{
    RK_WS_Handle& handle = *static_cast<RK_WS_Handle*>(record);
    // The handle's instance is deleted and the pointer cleared.
    delete handle.instance;
    handle.instance = nullptr;
}

// The base of every record that extends the standard response, whose own row frees
// ResponseMessage.
const int kStd = RK_WS_TAG_STANDARD_RESPONSE;

// Shortens the pointer-to-member template arguments in the rows below.
#define M(Record, member) &Record::member
using TL = RK_WS_TitleListing;
using TLR = RK_WS_TitleListingResponse;

// Indexed by tag.
const RecordLayout kLayouts[] = {
    /* 0 reserved */ {kNoBase, nullptr},
    /* 1 */ {kNoBase, OwnHandle},
    /* 2 */ {kNoBase, Own<RK_WS_String, M(RK_WS_String, text), M(RK_WS_String, length)>},
    /* 3 */ {kNoBase, Own<RK_WS_StandardResponse, M(RK_WS_StandardResponse, ResponseMessage)>},
    /* 4 */ {kNoBase, Own<RK_WS_NavigationNode, M(RK_WS_NavigationNode, Name)>},
    /* 5 */ {kNoBase, OwnItems<RK_WS_NavigationArray>},
    /* 6 */
    {kStd,
        Own<RK_WS_GenreLabelResponse, M(RK_WS_GenreLabelResponse, Label), M(RK_WS_GenreLabelResponse, LabelMessage)>},
    /* 7 */ {kNoBase, nullptr},
    /* 8 */ {kNoBase, OwnItems<RK_WS_BonusAssetArray>},
    /* 9 */ {kNoBase, OwnItems<RK_WS_IntArray>},
    /* 10 */ {kNoBase, OwnItems<RK_WS_AssetArray>},
    /* 11 */ {kNoBase, Own<RK_WS_Asset, M(RK_WS_Asset, FileLocation)>},
    /* 12 */
    {kNoBase,
        Own<RK_WS_Product, M(RK_WS_Product, Price), M(RK_WS_Product, AvailableAssets), M(RK_WS_Product, ExpireDate),
            M(RK_WS_Product, AvailableAudioProfiles)>},
    /* 13 */ {kNoBase, OwnItems<RK_WS_ProductArray>},
    /* 14 */
    {kNoBase,
        Own<TL, M(TL, TitleName), M(TL, BoxArtPrefix), M(TL, BonusAssets), M(TL, MPAARating), M(TL, AvailableProducts),
            M(TL, CHVRSRating), M(TL, LoyaltyPointsForBuy), M(TL, LoyaltyPointsForRent)>},
    /* 15 */ {kNoBase, OwnItems<RK_WS_TitleListingArray>},
    /* 16 */
    {RK_WS_TAG_TITLE_LISTING,
        Own<TLR, M(TLR, ResponseMessage), M(TLR, Synopsis), M(TLR, Directors), M(TLR, Actors), M(TLR, Writers),
            M(TLR, Producers), M(TLR, Copyright), M(TLR, RunTime), M(TLR, RatingReason)>},
    /* 17 */ {kNoBase, OwnItems<RK_WS_TitleListingResponseArray>},
    /* 18 */ {kStd, Own<RK_WS_TitlesResponse, M(RK_WS_TitlesResponse, Titles)>},
    /* 19 */ {kNoBase, OwnItems<RK_WS_TitlesResponseArray>},
    /* 20 */ {kNoBase, Own<RK_WS_TvEpisode, M(RK_WS_TvEpisode, EpisodeName)>},
    /* 21 */ {kNoBase, OwnItems<RK_WS_TvEpisodeArray>},
    /* 22 */ {kStd, Own<RK_WS_TvEpisodeListResponse, M(RK_WS_TvEpisodeListResponse, Episodes)>},
    /* 23 */
    {kStd,
        Own<RK_WS_AuthorizeDeviceResponse, M(RK_WS_AuthorizeDeviceResponse, AuthToken),
            M(RK_WS_AuthorizeDeviceResponse, EmailAddress), M(RK_WS_AuthorizeDeviceResponse, DeviceID),
            M(RK_WS_AuthorizeDeviceResponse, DeviceName)>},
    /* 24 */ {RK_WS_TAG_TITLE_LISTING, Own<RK_WS_MyVideo, M(RK_WS_MyVideo, RentalPeriod)>},
    /* 25 */ {kNoBase, OwnItems<RK_WS_MyVideoArray>},
    /* 26 */ {kStd, Own<RK_WS_MyVideosResponse, M(RK_WS_MyVideosResponse, Titles)>},
    /* 27 */ {RK_WS_TAG_MY_VIDEOS_RESPONSE, nullptr},
    /* 28 */ {kStd, nullptr},
    /* 29 */ {kStd, nullptr},
    /* 30 */ {kStd, nullptr},
    /* 31 */ {kStd, Own<RK_WS_PurchaseResponse, M(RK_WS_PurchaseResponse, TransactionAuthNum)>},
    /* 32 */
    {kStd,
        Own<RK_WS_StreamingAssetLocationResponse, M(RK_WS_StreamingAssetLocationResponse, StreamingAssetLocation),
            M(RK_WS_StreamingAssetLocationResponse, StreamID), M(RK_WS_StreamingAssetLocationResponse, DRMServerURL),
            M(RK_WS_StreamingAssetLocationResponse, DRMACKServerURL),
            M(RK_WS_StreamingAssetLocationResponse, HeartbeatURL)>},
    /* 33 */ {kStd, nullptr},
    /* 34 */
    {kNoBase, Own<RK_WS_ConfigurationItem, M(RK_WS_ConfigurationItem, Key), M(RK_WS_ConfigurationItem, Value)>},
    /* 35 */ {kStd, OwnItems<RK_WS_ConfigResponse>},
    /* 36 */
    {kStd,
        Own<RK_WS_BillingInfoResponse, M(RK_WS_BillingInfoResponse, CCLastFour), M(RK_WS_BillingInfoResponse, CCType)>},
    /* 37 */
    {kNoBase,
        Own<RK_WS_BillingInfoAndPPCBalanceResponse, M(RK_WS_BillingInfoAndPPCBalanceResponse, BillingInfo),
            M(RK_WS_BillingInfoAndPPCBalanceResponse, PPCardBalance)>},
    /* 38 */
    {kStd,
        Own<RK_WS_SettingsPageInfoResponse, M(RK_WS_SettingsPageInfoResponse, Account),
            M(RK_WS_SettingsPageInfoResponse, DeviceID), M(RK_WS_SettingsPageInfoResponse, DeviceName)>},
    /* 39 */ {kStd, Own<RK_WS_EmailAddressResponse, M(RK_WS_EmailAddressResponse, EmailAddress)>},
    /* 40 */ {kStd, Own<RK_WS_RecommendedTitlesResponse, M(RK_WS_RecommendedTitlesResponse, Titles)>},
    /* 41 */
    {kStd,
        Own<RK_WS_OrderTaxResponse, M(RK_WS_OrderTaxResponse, SubTotal), M(RK_WS_OrderTaxResponse, TotalPrice),
            M(RK_WS_OrderTaxResponse, Tax)>},
    /* 42 */ {kStd, nullptr},
    /* 43 */
    {RK_WS_TAG_MY_VIDEO,
        Own<RK_WS_TitleListingPurchasedForPass, M(RK_WS_TitleListingPurchasedForPass, ResponseMessage)>},
    /* 44 */ {kNoBase, OwnItems<RK_WS_TitleListingPurchasedForPassArray>},
    /* 45 to 48 reserved */ {kNoBase, nullptr},
    {kNoBase, nullptr},
    {kNoBase, nullptr},
    {kNoBase, nullptr},
    /* 49 */ {kNoBase, nullptr},
    /* 50 */ {kNoBase, nullptr},
    /* 51 */ {kNoBase, OwnItems<RK_WS_BoolArray>},
    /* 52 */ {kNoBase, Own<RK_WS_Image, M(RK_WS_Image, bytes), M(RK_WS_Image, size)>},
    /* 53 */
    {kStd, Own<RK_WS_TranslateTivoExternalIDResponse, M(RK_WS_TranslateTivoExternalIDResponse, TivoExternalId)>},
    /* 54 */ {kStd, nullptr},
    /* 55 */
    {kStd,
        Own<RK_WS_THXMediaDirectorResponse, M(RK_WS_THXMediaDirectorResponse, LongFormat),
            M(RK_WS_THXMediaDirectorResponse, ShortFormat)>},
};
#undef M

// Rows are indexed by tag number, so they must stay in tag order; a tag added without a row, or a
// row added without a tag, stops the build.
static_assert(sizeof kLayouts / sizeof kLayouts[0] == RK_WS_TAG_LAST + 1, "one layout per tag");

}  // namespace

// On a zeroed or already released record the tag is null, the loop never runs, and RK_WS_OK is
// returned.
extern "C" RK_WS_Status RK_WS_release(void* record)
{
    return RKGuard([&]() -> RK_WS_Status {
        if (record == nullptr)
            return RK_WS_ERR_INVALID_PARAMETER;
        // A reference, not a copy: rewriting or nulling it changes the record's own tag field.
        int*& typeTag = *static_cast<int**>(record);  // every record starts with its tag reference
        while (typeTag != nullptr) {
            const unsigned tag = static_cast<unsigned>(*typeTag);
            // After the unsigned cast, a negative tag is also out of range.
            if (tag > RK_WS_TAG_LAST)
                return RK_WS_ERR_INVALID_PARAMETER;
            const RecordLayout& layout = kLayouts[tag];
            // A null own means this level holds nothing but its tag, or that all its members
            // belong to the base.
            if (layout.own != nullptr)
                layout.own(record);
            if (layout.base == kNoBase) {
                // The tag int comes from new in RK_WS_tagRecord, so it is deleted here; nulling it
                // also ends the loop.
                delete typeTag;
                typeTag = nullptr;
            } else {
                *typeTag = layout.base;  // release again as the base record
            }
        }
        return RK_WS_OK;
    });
}
