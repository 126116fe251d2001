// Conversion of request results into ActionScript values. Every record type is described once, as a
// list of its properties in the order the movie receives them: name, kind and where the member
// lies in the record. One walker turns a record and its description into an Object.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "RKWSLib.h"

using namespace ae::stagecraft;

namespace {

// Each kind selects how Fill or MakeArray reads the member at a property's offset and which
// ActionScript value it builds.
enum class Kind {
    Int,       // int32_t
    Short,     // int16_t, sign-extended
    Bool,      // bool
    Text,      // char*; a null text (failed request) goes out as ""
    Date,      // char* "YYYY/MM/DD hh:mm:ss" as a Date
    Records,   // an array of records as an Array of Objects of `shape`
    Bools,     // a plain array of bool as an Array of Booleans
    Profiles,  // a plain array of int as an Array of Objects {FileProfile}
    Include,   // all properties of `shape`, on the same Object, from the same record
};

struct Shape;

// offset is counted from the record pointer that Fill receives; for Include it is added to that
// pointer before the included shape is filled.
struct Property {
    const char* name;
    Kind kind;
    size_t offset;       // of the member; for arrays, of the element count
    const Shape* shape;  // Records, Include
    size_t itemsOffset;  // arrays: of the pointer to the elements
};

// size is the stride between elements when MakeArray walks an array of these records; shapes that
// are never array elements are built with size 0.
struct Shape {
    const Property* properties;
    size_t count;
    size_t size;  // of one record, as an array element
};

// The property count is taken from the array's length, so a description cannot disagree with its
// own list.
template <size_t N> constexpr Shape MakeShape(const Property (&properties)[N], size_t size)
{
    return Shape{properties, N, size};
}

// Every array record is {typeTag, count, items}.
struct ArrayRecord {
    int* typeTag;
    uint32_t count;
    void* items;
};
// If a library array struct's layout no longer matches ArrayRecord, these asserts stop the build
// instead of letting the walker read the wrong bytes.
static_assert(offsetof(ArrayRecord, count) == offsetof(RK_WS_NavigationArray, count), "array layout");
static_assert(offsetof(ArrayRecord, items) == offsetof(RK_WS_NavigationArray, items), "array layout");
static_assert(offsetof(ArrayRecord, items) == offsetof(RK_WS_BoolArray, items), "array layout");

// #m makes the ActionScript property name equal the member name; RK_INT(RK_WS_NavigationNode, ID)
// becomes {"ID", Kind::Int, offsetof(RK_WS_NavigationNode, ID), nullptr, 0}.
#define RK_INT(T, m)                                                                                                   \
    {                                                                                                                  \
#m, Kind::Int, offsetof(T, m), nullptr, 0                                                                      \
    }
#define RK_SHORT(T, m)                                                                                                 \
    {                                                                                                                  \
#m, Kind::Short, offsetof(T, m), nullptr, 0                                                                    \
    }
#define RK_BOOL(T, m)                                                                                                  \
    {                                                                                                                  \
#m, Kind::Bool, offsetof(T, m), nullptr, 0                                                                     \
    }
#define RK_TEXT(T, m)                                                                                                  \
    {                                                                                                                  \
#m, Kind::Text, offsetof(T, m), nullptr, 0                                                                     \
    }
#define RK_DATE(T, m)                                                                                                  \
    {                                                                                                                  \
#m, Kind::Date, offsetof(T, m), nullptr, 0                                                                     \
    }
// For an array struct embedded as member m of T, offset becomes offsetof(T, m) +
// offsetof(ArrayRecord, count) and itemsOffset becomes offsetof(T, m) + offsetof(ArrayRecord,
// items). MakeArray then reads both fields straight from the outer record.
#define RK_ARRAY_AT(name, kind, T, m, shape)                                                                           \
    {                                                                                                                  \
        name, kind, offsetof(T, m) + offsetof(ArrayRecord, count), shape,                                              \
            offsetof(T, m) + offsetof(ArrayRecord, items)                                                              \
    }
#define RK_RECORDS(T, m, shape) RK_ARRAY_AT(#m, Kind::Records, T, m, &shape)
// Offset 0 means the included shape's members are read at their own offsets from the start of the
// containing record. That matches only when the containing record begins with the included record.
#define RK_INCLUDE(shape)                                                                                              \
    {                                                                                                                  \
        "", Kind::Include, 0, &shape, 0                                                                                \
    }
// Expands to two properties, ResponseCode then ResponseMessage, which is why the response shapes
// list them where the movie expects them.
#define RK_RESPONSE(T) RK_INT(T, ResponseCode), RK_TEXT(T, ResponseMessage)

// --- composite shapes ---

const Property kNavigationNodeProperties[] = {RK_INT(RK_WS_NavigationNode, ID), RK_TEXT(RK_WS_NavigationNode, Name),
    RK_BOOL(RK_WS_NavigationNode, Visible), RK_INT(RK_WS_NavigationNode, ParentID)};
// Shapes used as array elements carry sizeof of their record as the stride.
const Shape kNavigationNode = MakeShape(kNavigationNodeProperties, sizeof(RK_WS_NavigationNode));

const Property kBonusAssetProperties[] = {
    RK_INT(RK_WS_BonusAsset, BonusAssetID), RK_INT(RK_WS_BonusAsset, Profile), RK_INT(RK_WS_BonusAsset, BonusType)};
const Shape kBonusAsset = MakeShape(kBonusAssetProperties, sizeof(RK_WS_BonusAsset));

const Property kAudioProperties[] = {RK_INT(RK_WS_Asset, AssetAudioID), RK_TEXT(RK_WS_Asset, FileLocation),
    RK_BOOL(RK_WS_Asset, ContainsVideo), RK_INT(RK_WS_Asset, AudioAssetProfile)};
const Shape kAudio = MakeShape(kAudioProperties, sizeof(RK_WS_Asset));

const Property kProductProperties[] = {RK_INT(RK_WS_Product, SkuID), RK_INT(RK_WS_Product, PurchaseType),
    RK_TEXT(RK_WS_Product, Price), RK_INT(RK_WS_Product, RentalPeriod),
    RK_ARRAY_AT("AvailableAssets", Kind::Profiles, RK_WS_Product, AvailableAssets, nullptr),
    RK_RECORDS(RK_WS_Product, AvailableAudioProfiles, kAudio), RK_DATE(RK_WS_Product, ExpireDate)};
const Shape kProduct = MakeShape(kProductProperties, sizeof(RK_WS_Product));

const Property kTitleProperties[] = {RK_INT(RK_WS_TitleListing, TitleID), RK_TEXT(RK_WS_TitleListing, TitleName),
    RK_TEXT(RK_WS_TitleListing, BoxArtPrefix), RK_SHORT(RK_WS_TitleListing, TitlePosition),
    RK_INT(RK_WS_TitleListing, EpisodeNumber), RK_TEXT(RK_WS_TitleListing, CHVRSRating),
    RK_TEXT(RK_WS_TitleListing, LoyaltyPointsForBuy), RK_TEXT(RK_WS_TitleListing, LoyaltyPointsForRent),
    RK_RECORDS(RK_WS_TitleListing, BonusAssets, kBonusAsset), RK_BOOL(RK_WS_TitleListing, IsTvListing),
    RK_TEXT(RK_WS_TitleListing, MPAARating), RK_BOOL(RK_WS_TitleListing, IsTHXMediaDirectorEnabled),
    RK_BOOL(RK_WS_TitleListing, IsTHXMediaDirectorEnabledForTrailer),
    RK_RECORDS(RK_WS_TitleListing, AvailableProducts, kProduct)};
const Shape kTitle = MakeShape(kTitleProperties, sizeof(RK_WS_TitleListing));

// A title listing response: its own members, then those of the title it begins with.
const Property kTitleListingResponseProperties[] = {RK_RESPONSE(RK_WS_TitleListingResponse),
    RK_TEXT(RK_WS_TitleListingResponse, Synopsis), RK_INT(RK_WS_TitleListingResponse, UserRating),
    RK_TEXT(RK_WS_TitleListingResponse, Directors), RK_TEXT(RK_WS_TitleListingResponse, Actors),
    RK_TEXT(RK_WS_TitleListingResponse, Writers), RK_TEXT(RK_WS_TitleListingResponse, Producers),
    RK_TEXT(RK_WS_TitleListingResponse, Copyright), RK_TEXT(RK_WS_TitleListingResponse, RunTime),
    RK_TEXT(RK_WS_TitleListingResponse, RatingReason), RK_INCLUDE(kTitle)};
const Shape kTitleListingResponse = MakeShape(kTitleListingResponseProperties, sizeof(RK_WS_TitleListingResponse));

// One of the user's videos: the title's members, then its own.
const Property kMyVideoProperties[] = {RK_INCLUDE(kTitle), RK_INT(RK_WS_MyVideo, EpisodeID),
    RK_INT(RK_WS_MyVideo, TvListingTitleID), RK_INT(RK_WS_MyVideo, PurchaseType), RK_INT(RK_WS_MyVideo, Status),
    RK_TEXT(RK_WS_MyVideo, RentalPeriod), RK_INT(RK_WS_MyVideo, PassID), RK_INT(RK_WS_MyVideo, PlayStatus),
    RK_INT(RK_WS_MyVideo, StartTimeSeconds)};
const Shape kMyVideo = MakeShape(kMyVideoProperties, sizeof(RK_WS_MyVideo));

const Property kMyVideosPageProperties[] = {RK_SHORT(RK_WS_MyVideosResponse, CurrentPageNumber),
    RK_SHORT(RK_WS_MyVideosResponse, ItemsPerPage), RK_SHORT(RK_WS_MyVideosResponse, TotalPages),
    RK_SHORT(RK_WS_MyVideosResponse, TotalItems), RK_RESPONSE(RK_WS_MyVideosResponse),
    RK_RECORDS(RK_WS_MyVideosResponse, Titles, kMyVideo)};
const Shape kMyVideosPage = MakeShape(kMyVideosPageProperties, sizeof(RK_WS_MyVideosResponse));

const Property kEpisodeProperties[] = {
    RK_INT(RK_WS_TvEpisode, EpisodeID), RK_TEXT(RK_WS_TvEpisode, EpisodeName), RK_INT(RK_WS_TvEpisode, EpisodeNumber)};
const Shape kEpisode = MakeShape(kEpisodeProperties, sizeof(RK_WS_TvEpisode));

const Property kConfigItemProperties[] = {
    RK_TEXT(RK_WS_ConfigurationItem, Key), RK_TEXT(RK_WS_ConfigurationItem, Value)};
const Shape kConfigItem = MakeShape(kConfigItemProperties, sizeof(RK_WS_ConfigurationItem));

// --- the value of each result type ---

const Property kTitlesProperties[] = {RK_INT(RK_WS_TitlesResponse, GenreID),
    RK_SHORT(RK_WS_TitlesResponse, CurrentPageNumber), RK_SHORT(RK_WS_TitlesResponse, ItemsPerPage),
    RK_SHORT(RK_WS_TitlesResponse, TotalPages), RK_SHORT(RK_WS_TitlesResponse, TotalItems),
    RK_RESPONSE(RK_WS_TitlesResponse), RK_RECORDS(RK_WS_TitlesResponse, Titles, kTitle)};
const Property kAuthorizeProperties[] = {RK_TEXT(RK_WS_AuthorizeDeviceResponse, AuthToken),
    RK_TEXT(RK_WS_AuthorizeDeviceResponse, EmailAddress),
    RK_BOOL(RK_WS_AuthorizeDeviceResponse, IsAdultVerificationEnabled),
    RK_TEXT(RK_WS_AuthorizeDeviceResponse, DeviceID), RK_TEXT(RK_WS_AuthorizeDeviceResponse, DeviceName),
    RK_RESPONSE(RK_WS_AuthorizeDeviceResponse)};
const Property kStandardProperties[] = {RK_RESPONSE(RK_WS_StandardResponse)};
const Property kRecommendedProperties[] = {
    RK_RESPONSE(RK_WS_RecommendedTitlesResponse), RK_RECORDS(RK_WS_RecommendedTitlesResponse, Titles, kTitle)};
const Property kTranslateSkuProperties[] = {
    RK_RESPONSE(RK_WS_TranslateSkuIDResponse), RK_INT(RK_WS_TranslateSkuIDResponse, TitleID)};
const Property kEpisodeListProperties[] = {
    RK_RESPONSE(RK_WS_TvEpisodeListResponse), RK_RECORDS(RK_WS_TvEpisodeListResponse, Episodes, kEpisode)};
// The offsets are relative to ArrayRecord itself, so the record handed to Fill is read as an array
// record whose elements are title listing responses.
const Property kAllListingsProperties[] = {{"TitleListingResponse", Kind::Records, offsetof(ArrayRecord, count),
    &kTitleListingResponse, offsetof(ArrayRecord, items)}};
// A wishlist gets every property of a videos page on the same Object, followed by SortOrder.
const Property kWishlistProperties[] = {RK_INCLUDE(kMyVideosPage), RK_INT(RK_WS_WishlistResponse, SortOrder)};
const Property kPurchaseProperties[] = {RK_INT(RK_WS_PurchaseResponse, PassID),
    RK_INT(RK_WS_PurchaseResponse, TransactionID), RK_TEXT(RK_WS_PurchaseResponse, TransactionAuthNum),
    RK_RESPONSE(RK_WS_PurchaseResponse)};
const Property kAdultEnabledProperties[] = {RK_BOOL(RK_WS_AdultVerificationEnabledResponse, IsAdultVerificationEnabled),
    RK_RESPONSE(RK_WS_AdultVerificationEnabledResponse)};
const Property kAdultPinProperties[] = {
    RK_BOOL(RK_WS_AdultVerificationPinResponse, IsPinVerified), RK_RESPONSE(RK_WS_AdultVerificationPinResponse)};
const Property kGiftCertificateProperties[] = {
    RK_INT(RK_WS_GiftCertificateResponse, Balance), RK_RESPONSE(RK_WS_GiftCertificateResponse)};
const Property kRentalProperties[] = {RK_BOOL(RK_WS_RentalExpirationResponse, ShouldDisplay),
    RK_INT(RK_WS_RentalExpirationResponse, HoursRemaining), RK_RESPONSE(RK_WS_RentalExpirationResponse)};
const Property kStreamingProperties[] = {RK_TEXT(RK_WS_StreamingAssetLocationResponse, StreamingAssetLocation),
    RK_INT(RK_WS_StreamingAssetLocationResponse, AssetID), RK_TEXT(RK_WS_StreamingAssetLocationResponse, StreamID),
    RK_TEXT(RK_WS_StreamingAssetLocationResponse, DRMServerURL),
    RK_TEXT(RK_WS_StreamingAssetLocationResponse, DRMACKServerURL),
    RK_INT(RK_WS_StreamingAssetLocationResponse, Status),
    RK_INT(RK_WS_StreamingAssetLocationResponse, StartTimeSeconds),
    RK_TEXT(RK_WS_StreamingAssetLocationResponse, HeartbeatURL),
    RK_INT(RK_WS_StreamingAssetLocationResponse, HeartbeatPollInSeconds),
    RK_RESPONSE(RK_WS_StreamingAssetLocationResponse)};
const Property kEmailProperties[] = {
    RK_TEXT(RK_WS_EmailAddressResponse, EmailAddress), RK_RESPONSE(RK_WS_EmailAddressResponse)};
const Property kBillingProperties[] = {RK_TEXT(RK_WS_BillingInfoResponse, CCLastFour),
    RK_INT(RK_WS_BillingInfoResponse, CCTypeID), RK_TEXT(RK_WS_BillingInfoResponse, CCType),
    RK_RESPONSE(RK_WS_BillingInfoResponse)};
const Property kPrepaidProperties[] = {
    RK_INT(RK_WS_PrePaidCardBalanceResponse, Balance), RK_RESPONSE(RK_WS_PrePaidCardBalanceResponse)};
// The configuration items lie in the response itself: {count, items} right after the response.
const Property kConfigProperties[] = {RK_RESPONSE(RK_WS_ConfigResponse),
    {"ConfigurationItem", Kind::Records, offsetof(RK_WS_ConfigResponse, count), &kConfigItem,
        offsetof(RK_WS_ConfigResponse, items)}};
const Property kSettingsPageProperties[] = {RK_TEXT(RK_WS_SettingsPageInfoResponse, Account),
    RK_TEXT(RK_WS_SettingsPageInfoResponse, DeviceID), RK_TEXT(RK_WS_SettingsPageInfoResponse, DeviceName),
    RK_RESPONSE(RK_WS_SettingsPageInfoResponse)};
const Property kFileTypeProperties[] = {RK_INT(RK_WS_FileTypeResponse, DRMProvider),
    RK_INT(RK_WS_FileTypeResponse, AccessType), RK_INT(RK_WS_FileTypeResponse, FileProfile),
    RK_INT(RK_WS_FileTypeResponse, VideoFormat), RK_INT(RK_WS_FileTypeResponse, FileExtension)};
const Property kOrderTaxProperties[] = {RK_TEXT(RK_WS_OrderTaxResponse, SubTotal),
    RK_TEXT(RK_WS_OrderTaxResponse, TotalPrice), RK_TEXT(RK_WS_OrderTaxResponse, Tax),
    RK_RESPONSE(RK_WS_OrderTaxResponse)};
const Property kTHXProperties[] = {RK_TEXT(RK_WS_THXMediaDirectorResponse, LongFormat),
    RK_TEXT(RK_WS_THXMediaDirectorResponse, ShortFormat), RK_RESPONSE(RK_WS_THXMediaDirectorResponse)};

// The value of the whole result: a plain value, the text of a string record, an Array (the first
// property's array) or an Object of the shape.
enum class ValueKind { Int, Bool, String, Array, Object };

// shape is used only for Array, where its first property describes the array, and for Object,
// where it lists the properties to fill.
struct ResultValue {
    ValueKind kind;
    Shape shape;
};

constexpr Shape kNoShape = {nullptr, 0, 0};
// These single properties are read only as the whole result's Array, so their empty name is never
// set on any Object.
const Property kNavigationArray[] = {
    {"", Kind::Records, offsetof(ArrayRecord, count), &kNavigationNode, offsetof(ArrayRecord, items)}};
const Property kBoolArray[] = {{"", Kind::Bools, offsetof(ArrayRecord, count), nullptr, offsetof(ArrayRecord, items)}};

constexpr ResultValue Int()
{
    return {ValueKind::Int, kNoShape};
}
constexpr ResultValue Bool()
{
    return {ValueKind::Bool, kNoShape};
}
constexpr ResultValue String()
{
    return {ValueKind::String, kNoShape};
}
// Result shapes are never strided as array elements, so their size is 0.
template <size_t N> constexpr ResultValue Array(const Property (&element)[N])
{
    return {ValueKind::Array, MakeShape(element, 0)};
}
template <size_t N> constexpr ResultValue Object(const Property (&properties)[N])
{
    return {ValueKind::Object, MakeShape(properties, 0)};
}

// Indexed by Result_Type; index 0 is unused.
const ResultValue kResultValues[] = {
    Int(),  // 0 (none)
#define RKWSLIB_RESULT(number, name, type, member, value) value,
#include "RKWSLibResults.h"
};
// The row numbers are gathered separately so that their order can be checked at compile time.
constexpr int kTypeNumbers[] = {
    RKWSLibAE::RESULT_NONE,
#define RKWSLIB_RESULT(number, ...) number,
#include "RKWSLibResults.h"
};
// One less than the entry count; with 30 rows there are 31 entries, so the last type is 30.
constexpr int kLastResultType = sizeof kTypeNumbers / sizeof kTypeNumbers[0] - 1;
constexpr bool NumberedInOrder()
{
    // Each entry must equal its index, so RESULT_NONE must be 0. Rows numbered 1, 2, 4 fail at i =
    // 3, which keeps kResultValues[type] the value of that type.
    for (int i = 0; i <= kLastResultType; ++i) {
        if (kTypeNumbers[i] != i)
            return false;
    }
    return true;
}
static_assert(NumberedInOrder(), "the result types are numbered 1, 2, 3, ... in the order of their rows");
static_assert(sizeof kResultValues / sizeof kResultValues[0] == kLastResultType + 1, "one value per type");

template <class T> T Member(const char* record, size_t offset)
{
    T value;
    // memcpy reads a member at any byte offset without alignment or aliasing requirements on the
    // record pointer.
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

ASValue* ObjectValue(ASObject& creator, ASObject* object)
{
    ASValue* value = creator.CreateASValue();
    value->SetObject(object);
    return value;
}

ASValue* BoolValue(ASObject& creator, bool b)
{
    ASValue* value = creator.CreateASValue();
    value->SetBool(b);
    return value;
}

void Fill(ASObject& target, const Shape& shape, const char* record);

// A Date from "YYYY/MM/DD hh:mm:ss": year, zero-based month, day, hour, minute, second.
ASObject* MakeDate(ASObject& creator, const char* text)
{
    // Fields stay 0 when the text is null or sscanf stops early, and the month then becomes -1
    // after the shift below.
    int fields[6] = {0, 0, 0, 0, 0, 0};
    if (text != nullptr)
        std::sscanf(text, "%04d/%02d/%02d %02d:%02d:%02d", &fields[0], &fields[1], &fields[2], &fields[3], &fields[4],
            &fields[5]);
    // ActionScript Date months start at 0, so a month field of "03" is passed as 2.
    fields[1] -= 1;
    ASValueArray args(6);
    for (int f : fields)
        args.Append(creator.CreateASValue(f));
    return creator.CreateASObject("Date", &args);
}

// The Array of an array member; elements are created through creator.
ASObject* MakeArray(ASObject& creator, const Property& p, const char* record)
{
    ASObject* array = creator.CreateASObject("Array");
    // A null items pointer gives an empty Array even when count is not zero.
    const uint32_t count = Member<uint32_t>(record, p.offset);
    const char* items = Member<const char*>(record, p.itemsOffset);
    for (uint32_t i = 0; i < count && items != nullptr; ++i) {
        ASValue* element = nullptr;
        switch (p.kind) {
        case Kind::Bools:
            // Bools step by sizeof(bool) and Profiles by sizeof(int32_t); records step by the
            // shape's size, so element 2 of records of size 40 starts at items + 80.
            element = BoolValue(creator, Member<bool>(items, i * sizeof(bool)));
            break;
        case Kind::Profiles: {
            ASObject* object = creator.CreateASObject("Object");
            object->SetProperty("FileProfile", object->CreateASValue(Member<int32_t>(items, i * sizeof(int32_t))));
            element = ObjectValue(creator, object);
            break;
        }
        default: {
            ASObject* object = creator.CreateASObject("Object");
            Fill(*object, *p.shape, items + i * p.shape->size);
            element = ObjectValue(creator, object);
            break;
        }
        }
        // Elements are pushed in index order, so the Array keeps the library's order.
        array->CallMethod("push", element);
    }
    return array;
}

// Sets the shape's properties on target, in order, creating values through target.
void Fill(ASObject& target, const Shape& shape, const char* record)
{
    // Properties are set in description order, which is the order the movie receives them.
    for (size_t i = 0; i < shape.count; ++i) {
        const Property& p = shape.properties[i];
        ASValue* value = nullptr;
        switch (p.kind) {
        case Kind::Int:
            value = target.CreateASValue(Member<int32_t>(record, p.offset));
            break;
        case Kind::Short:
            // The 16-bit value is sign-extended, so a stored -1 arrives as -1, not 65535.
            value = target.CreateASValue(static_cast<int32_t>(Member<int16_t>(record, p.offset)));
            break;
        case Kind::Bool:
            value = BoolValue(target, Member<bool>(record, p.offset));
            break;
        case Kind::Text: {
            const char* text = Member<const char*>(record, p.offset);
            value = target.CreateASValue(text != nullptr ? text : "");
            break;
        }
        case Kind::Date:
            value = ObjectValue(target, MakeDate(target, Member<const char*>(record, p.offset)));
            break;
        case Kind::Records:
        case Kind::Bools:
        case Kind::Profiles:
            value = ObjectValue(target, MakeArray(target, p, record));
            break;
        case Kind::Include:
            // The included shape sets its own properties on the same target; continue skips
            // SetProperty because this entry builds no value of its own.
            Fill(target, *p.shape, record + p.offset);
            continue;
        }
        target.SetProperty(p.name, value);
    }
}

// Types from RESULT_STRING to the last type count as holding a library record that RK_WS_release
// must free; lower types hold plain values.
bool HoldsRecord(int type)
{
    return type >= RKWSLibAE::RESULT_STRING && type <= kLastResultType;
}

}  // namespace

bool RKWSLib::SetResult(RKWSLibAE::Result& result, ASValue& value, ASObject& factory)
{
    const int type = result.type;
    // An unknown type returns false, with nothing set and nothing released.
    if (type < RKWSLibAE::RESULT_INT || type > kLastResultType)
        return false;
    const char* record = reinterpret_cast<const char*>(&result.payload);
    const ResultValue& shape = kResultValues[type];
    switch (shape.kind) {
    // Int and Bool results return at once without calling RK_WS_release; every other kind reaches
    // the release after it has been converted.
    case ValueKind::Int:
        value.SetInt(result.payload.number);
        return true;
    case ValueKind::Bool:
        value.SetBool(result.payload.flag);
        return true;
    case ValueKind::String:
        value.SetString(result.payload.string.text != nullptr ? result.payload.string.text : "");
        break;
    case ValueKind::Array:
        // The first property's offsets are taken from the start of the payload, as if the payload
        // were the array record.
        value.SetObject(MakeArray(factory, shape.shape.properties[0], record));
        break;
    case ValueKind::Object: {
        ASObject* object = factory.CreateASObject("Object");
        Fill(*object, shape.shape, record);
        value.SetObject(object);
        break;
    }
    }
    // SetResult releases the payload but leaves result.type unchanged.
    RK_WS_release(&result.payload);
    return true;
}

void RKWSLib::ReleaseResult(RKWSLibAE::Result& result)
{
    if (HoldsRecord(result.type))
        RK_WS_release(&result.payload);
    // The type is reset to RESULT_NONE, so a second call releases nothing.
    result.type = RKWSLibAE::RESULT_NONE;
}

void RKWSLib::SetTitleListingProperties(const RK_WS_TitleListing& title, ASObject& target)
{
    // Lets other code fill an existing Object with the same description that result conversion
    // uses for a title.
    Fill(target, kTitle, reinterpret_cast<const char*>(&title));
}

void RKWSLib::SetTitleListingResponseProperties(const RK_WS_TitleListingResponse& listing, ASObject& target)
{
    // Fills a title listing response's own members first and then, through Include, those of the
    // title it begins with.
    Fill(target, kTitleListingResponse, reinterpret_cast<const char*>(&listing));
}

void RKWSLib::SetMyVideosProperties(const RK_WS_MyVideosResponse& page, ASObject& target)
{
    // Fills a videos page onto an existing Object, including the Titles Array of the user's
    // videos.
    Fill(target, kMyVideosPage, reinterpret_cast<const char*>(&page));
}
