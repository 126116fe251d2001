// Calls of the streaming service. They always use the handle's streaming service, whatever its
// access type, and none of them uses the response cache.
#include "calls/ServiceCall.h"
#include "soap/RKStatus.h"

using namespace rkcall;
using RKConvert::Text;

namespace {

// The caller's integer is cast to the service's file-profile enumeration as it is. Whatever value
// is given reaches the request unchanged. Both location calls for a pass and both THX calls use
// it.
RK1__FileProfile FileProfileOf(int fileProfile)
{
    return static_cast<RK1__FileProfile>(fileProfile);
}

// This is the same plain cast as FileProfileOf, for the audio setting. SetAudioDefaultProperty and
// GetTHXMediaDirector share it.
RK1__AudioProfile AudioProfileOf(int audioProfile)
{
    return static_cast<RK1__AudioProfile>(audioProfile);
}

// The result is a bool that the caller owns. kLog is LogLine::Result, so LogValue below supplies
// the number that the log line shows.
struct CheckForPurchasedSku : Call<CheckForPurchasedSku, Streaming::checkForPurchasedStream, bool> {
    // purchased is the result pointer handed to the base. The SKU ID is the only field of the
    // request.
    CheckForPurchasedSku(int skuID, bool* purchased) : Call(purchased), m_SkuID(skuID) {}
    static constexpr const char* kFunction = "RK_WS_checkForPurchasedSku";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::Result;

    void Fill(soap&, Request& q) const { q.SkuID = m_SkuID; }
    // Any answer other than false_ makes the result true. For example, an answer of false_ gives
    // false, and every other value of the answer's type gives true.
    void Convert(const Response& r) { result() = Answer(r) != false_; }
    // The bool becomes 1 or 0 for the log line.
    int LogValue() const { return result() ? 1 : 0; }

    int m_SkuID;
};

// It defines no HasResult or Convert of its own, so AnswerCall alone decides how the answer
// reaches the caller's record. Fill only has to set the audio setting.
struct SetAudioDefaultProperty
    : AnswerCall<SetAudioDefaultProperty, Streaming::setAudioDefaultProperty, RK_WS_StandardResponse> {
    SetAudioDefaultProperty(int audioProfile, RK_WS_StandardResponse* r) : AnswerCall(r), m_AudioProfile(audioProfile)
    {
    }
    static constexpr const char* kFunction = "RK_WS_setAudioDefaultProperty";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;

    void Fill(soap&, Request& q) const { q.AudioSetting = AudioProfileOf(m_AudioProfile); }

    int m_AudioProfile;
};

// The constructor is inherited, so the call takes only the int result pointer. It has no Fill,
// because the request carries no field set here.
struct GetAudioDefaultProperty : Call<GetAudioDefaultProperty, Streaming::getAudioDefaultProperty, int> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_getAudioDefaultProperty";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    // This labels the logged value that LogValue returns.
    static constexpr const char* kLogLabel = "audioprofile";

    // The answer is stored in the caller's int without any conversion. LogValue then returns that
    // same number.
    void Convert(const Response& r) { result() = Answer(r); }
    int LogValue() const { return result(); }
};

// The three location calls.
template <class Derived, class Operation>
struct LocationCall : Call<Derived, Operation, RK_WS_StreamingAssetLocationResponse> {
    using Call<Derived, Operation, RK_WS_StreamingAssetLocationResponse>::Call;
    // None of the three location calls writes a log line.
    static constexpr LogLine kLog = LogLine::None;
    // HasResult is true only when the answer pointer is non-null. Convert passes that pointer on
    // without checking it, so it relies on the non-null case that HasResult reports.
    bool HasResult(const typename Operation::Response& r) const { return Derived::Answer(r) != nullptr; }
    void Convert(const typename Operation::Response& r)
    {
        // One RKUtilities converter fills the caller's record for all three location operations.
        // It receives the answer pointer and the caller's record.
        RKUtilities::RK1__GetStreamingAssetLocationResponse2RK_WS_StreamingAssetLocationResponse(
            Derived::Answer(r), this->result());
    }
};

// The two location calls for a pass in a file profile.
template <class Derived, class Operation> struct PassLocationCall : LocationCall<Derived, Operation> {
    // The pass ID and file profile come before the result pointer, in the same order as the
    // exported functions that build these calls.
    PassLocationCall(int passID, int fileProfile, RK_WS_StreamingAssetLocationResponse* r)
        : LocationCall<Derived, Operation>(r), m_PassID(passID), m_FileProfile(fileProfile)
    {
    }
    // Both pass-based location operations need the same two request fields. Sharing this Fill
    // keeps them identical.
    void Fill(soap&, typename Operation::Request& q) const
    {
        q.PassID = m_PassID;
        q.FileProfile = FileProfileOf(m_FileProfile);
    }

    int m_PassID;
    int m_FileProfile;
};

// Apart from its function name, this call differs from LoadLastStreamingAssetLocation only in the
// service operation it names.
struct GetStreamingAssetLocation : PassLocationCall<GetStreamingAssetLocation, Streaming::getStreamingAssetLocation> {
    using PassLocationCall::PassLocationCall;
    static constexpr const char* kFunction = "RK_WS_getStreamingAssetLocation";
};

// It takes the same arguments and does the same conversion as GetStreamingAssetLocation, but it
// sends loadLastStreamingAssetLocationForPass.
struct LoadLastStreamingAssetLocation
    : PassLocationCall<LoadLastStreamingAssetLocation, Streaming::loadLastStreamingAssetLocationForPass> {
    using PassLocationCall::PassLocationCall;
    static constexpr const char* kFunction = "RK_WS_loadLastStreamingAssetLocation";
};

// It derives from LocationCall directly rather than PassLocationCall, because its request carries
// a bonus asset ID and no pass or file profile.
struct GetStreamingBonusAssetLocation : LocationCall<GetStreamingBonusAssetLocation, Streaming::getBonusAssetLocation> {
    GetStreamingBonusAssetLocation(int bonusAssetID, RK_WS_StreamingAssetLocationResponse* r)
        : LocationCall(r), m_BonusAssetID(bonusAssetID)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getStreamingBonusAssetLocation";
    void Fill(soap&, Request& q) const { q.BonusAssetID = m_BonusAssetID; }

    int m_BonusAssetID;
};

// It sets no kStatus, unlike most calls here, and writes no log line.
struct ManageStreamingInstanceStatus
    : AnswerCall<ManageStreamingInstanceStatus, Streaming::manageStreamInstanceStatus, RK_WS_StandardResponse> {
    ManageStreamingInstanceStatus(
        const char* streamID, int streamStatus, int stopTimeSeconds, RK_WS_StandardResponse* r)
        : AnswerCall(r), m_StreamID(streamID), m_StreamStatus(streamStatus), m_StopTimeSeconds(stopTimeSeconds)
    {
    }
    static constexpr const char* kFunction = "RK_WS_manageStreamingInstanceStatus";
    static constexpr LogLine kLog = LogLine::None;

    // Valid checks only the stream ID, with Given. The status and stop time are not checked here.
    bool Valid() const { return Given(m_StreamID); }
    void Fill(soap& ctx, Request& q) const
    {
        // soap_strdup copies the string into memory owned by the gSOAP context. The request
        // therefore does not point into the caller's buffer, and the copy is freed with the
        // context's other data.
        q.StreamID = soap_strdup(&ctx, m_StreamID);
        // The status integer is cast to the service's enumeration as it is.
        q.Status = static_cast<RK1__StreamStatus>(m_StreamStatus);
        q.StopTimeSeconds = m_StopTimeSeconds;
    }

    // This pointer is borrowed from the caller. The call does not own or free it.
    const char* m_StreamID;
    int m_StreamStatus;
    int m_StopTimeSeconds;
};

// The two THX media-director calls.
template <class Derived, class Operation> struct THXCall : Call<Derived, Operation, RK_WS_THXMediaDirectorResponse> {
    using Call<Derived, Operation, RK_WS_THXMediaDirectorResponse>::Call;
    // Both THX calls set the toolkit status rule and write no log line.
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::None;
    bool HasResult(const typename Operation::Response& r) const { return Derived::Answer(r) != nullptr; }
    void Convert(const typename Operation::Response& r)
    {
        // The answer is dereferenced without a check, relying on the non-null case that HasResult
        // reports. The standard fields are filled first, then the two text fields.
        const RK1__THXMediaDirectorResponse& answer = *Derived::Answer(r);
        RKConvert::StandardPart(answer, this->result());
        Text(this->result().LongFormat, answer.LongFormat);
        Text(this->result().ShortFormat, answer.ShortFormat);
    }
};

// The request carries a pass, a file profile and an audio profile.
struct GetTHXMediaDirector : THXCall<GetTHXMediaDirector, Streaming::getTHXMediaDirector> {
    GetTHXMediaDirector(int passID, int fileProfile, int audioProfile, RK_WS_THXMediaDirectorResponse* r)
        : THXCall(r), m_PassID(passID), m_FileProfile(fileProfile), m_AudioProfile(audioProfile)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getTHXMediaDirector";
    void Fill(soap&, Request& q) const
    {
        q.PassID = m_PassID;
        q.FileProfile = FileProfileOf(m_FileProfile);
        // The audio profile goes through AudioProfileOf, as it does in SetAudioDefaultProperty.
        q.AudioSetting = AudioProfileOf(m_AudioProfile);
    }

    int m_PassID;
    int m_FileProfile;
    int m_AudioProfile;
};

// This is the bonus-asset form. A bonus asset ID replaces the pass, and a bonus asset type
// replaces the audio profile.
struct GetTHXMediaDirectorBonusAsset
    : THXCall<GetTHXMediaDirectorBonusAsset, Streaming::getTHXMediaDirectorBonusAsset> {
    GetTHXMediaDirectorBonusAsset(
        int bonusAssetID, int fileProfile, int bonusAssetType, RK_WS_THXMediaDirectorResponse* r)
        : THXCall(r), m_BonusAssetID(bonusAssetID), m_FileProfile(fileProfile), m_BonusAssetType(bonusAssetType)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getTHXMediaDirectorBonusAsset";
    void Fill(soap&, Request& q) const
    {
        q.BonusAssetID = m_BonusAssetID;
        q.FileProfile = FileProfileOf(m_FileProfile);
        // No helper exists for this enumeration, so the cast is written here.
        q.BonusAssetType = static_cast<RK1__BonusAssetType>(m_BonusAssetType);
    }

    int m_BonusAssetID;
    int m_FileProfile;
    int m_BonusAssetType;
};

// Instead of a StatusRule, it names a response-code table, RKStatusTables::CalcOrderTax.
struct CalcOrderTax : Call<CalcOrderTax, Streaming::calcOrderTax, RK_WS_OrderTaxResponse> {
    CalcOrderTax(int skuID, RK_WS_OrderTaxResponse* r) : Call(r), m_SkuID(skuID) {}
    static constexpr const char* kFunction = "RK_WS_calcOrderTax";
    static constexpr const RKResponseCodeTable* kStatusTable = &RKStatusTables::CalcOrderTax;
    static constexpr LogLine kLog = LogLine::None;

    // The request field here is spelled SKUID, unlike SkuID in CheckForPurchasedSku.
    void Fill(soap&, Request& q) const { q.SKUID = m_SkuID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        // The answer is dereferenced without a check, relying on the non-null case that HasResult
        // reports.
        const RK1__CalcOrderTaxResponse& answer = *Answer(r);
        RKConvert::StandardPart(answer, result());
        // The sub-total, total price and tax are all copied as text, so the caller receives the
        // amounts as strings.
        Text(result().SubTotal, answer.SubTotal);
        Text(result().TotalPrice, answer.TotalPrice);
        Text(result().Tax, answer.Tax);
    }

    int m_SkuID;
};

// The call takes no request arguments. The inherited constructor takes only the result pointer.
struct GetBillingInfoAndPPCBalance : Call<GetBillingInfoAndPPCBalance, Streaming::getBillingInfoAndPPCBalance,
                                         RK_WS_BillingInfoAndPPCBalanceResponse> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_getBillingInfoAndPPCBalance";
    static constexpr LogLine kLog = LogLine::None;

    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const RK1__BillingInfoAndPPCBalanceResponse& answer = *Answer(r);
        // Either part of the answer may be absent. An absent part is skipped, and that half of the
        // caller's record is not touched here.
        if (const RK1__BillingInfoResponse* billing = answer.BillingInfo) {
            RK_WS_BillingInfoResponse& record = result().BillingInfo;
            RKConvert::StandardPart(*billing, record);
            Text(record.CCLastFour, billing->CCLastFour);
            // The card type ID is copied as a number, while the card type and last four digits are
            // copied as text.
            record.CCTypeID = billing->CCTypeId;
            Text(record.CCType, billing->CCType);
        }
        if (const RK1__PPCardBalanceResponse* balance = answer.PPCardBalance) {
            RKConvert::StandardPart(*balance, result().PPCardBalance);
            // The balance is copied directly.
            result().PPCardBalance.Balance = balance->Balance;
        }
    }
    // Only the billing part's code counts.
    int StatusCode() const { return result().BillingInfo.ResponseCode; }
};

// The request is built from an array of pass IDs. The answer is an array with one entry per title
// returned.
struct GetTitleListingPurchaseds : Call<GetTitleListingPurchaseds, Streaming::getTitleListingsPurchasedForPasses,
                                       RK_WS_TitleListingPurchasedForPassArray> {
    GetTitleListingPurchaseds(uint32_t count, const int* passIDs, RK_WS_TitleListingPurchasedForPassArray* r)
        : Call(r), m_Count(count), m_PassIDs(passIDs)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getTitleListingPurchaseds";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::None;

    // ValidIDs judges the count and the pointer together before the array is used.
    bool Valid() const { return ValidIDs(m_Count, m_PassIDs); }
    // IntArray builds the request's array in the gSOAP context from the caller's count and IDs.
    void Fill(soap& ctx, Request& q) const { q.Passes = IntArray(ctx, m_Count, m_PassIDs); }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const RK1__ArrayOfTitleListingPurchasedForPass& titles = *Answer(r);
        // RKConvert::Array receives the answer's element count, its element array and a lambda.
        // The lambda fills one record from one title, with the purchased-title fields first and
        // then the standard fields.
        RKConvert::Array(result(), titles.__sizeTitleListingPurchasedForPass, titles.TitleListingPurchasedForPass,
            [](const RK1__TitleListingPurchasedForPass& title, RK_WS_TitleListingPurchasedForPass& record) {
                RKConvert::PurchasedTitle(title, record);
                RKConvert::StandardPart(title, record);
            });
    }

    // This is the number of entries in m_PassIDs.
    uint32_t m_Count;
    // This array is borrowed from the caller and is not owned or copied here.
    const int* m_PassIDs;
};

// The password is the only request field. No log line is written.
struct RemoveAllMyPurchases
    : AnswerCall<RemoveAllMyPurchases, Streaming::removeAllMyPurchases, RK_WS_StandardResponse> {
    RemoveAllMyPurchases(const char* password, RK_WS_StandardResponse* r) : AnswerCall(r), m_Password(password) {}
    static constexpr const char* kFunction = "RK_WS_removeAllMyPurchases";
    static constexpr LogLine kLog = LogLine::None;

    // The call is rejected unless the password passes Given.
    bool Valid() const { return Given(m_Password); }
    // The password travels only in the request.
    void Fill(soap& ctx, Request& q) const { q.password = soap_strdup(&ctx, m_Password); }

    const char* m_Password;
};

}  // namespace

// Each exported function below hands the handle and its arguments to Run with the matching call
// type. The arguments after the handle are those of that type's constructor.
RK_WS_Status RK_WS_checkForPurchasedSku(RK_WS_Handle* handle, int skuID, bool* purchased)
{
    return Run<CheckForPurchasedSku>(handle, skuID, purchased);
}

RK_WS_Status RK_WS_setAudioDefaultProperty(RK_WS_Handle* handle, int audioProfile, RK_WS_StandardResponse* result)
{
    return Run<SetAudioDefaultProperty>(handle, audioProfile, result);
}

RK_WS_Status RK_WS_getAudioDefaultProperty(RK_WS_Handle* handle, int* audioProfile)
{
    // Only the result pointer follows the handle, matching the inherited constructor.
    return Run<GetAudioDefaultProperty>(handle, audioProfile);
}

RK_WS_Status RK_WS_getStreamingAssetLocation(
    RK_WS_Handle* handle, int passID, int fileProfile, RK_WS_StreamingAssetLocationResponse* result)
{
    return Run<GetStreamingAssetLocation>(handle, passID, fileProfile, result);
}

RK_WS_Status RK_WS_getStreamingBonusAssetLocation(
    RK_WS_Handle* handle, int bonusAssetID, RK_WS_StreamingAssetLocationResponse* result)
{
    return Run<GetStreamingBonusAssetLocation>(handle, bonusAssetID, result);
}

RK_WS_Status RK_WS_loadLastStreamingAssetLocation(
    RK_WS_Handle* handle, int passID, int fileProfile, RK_WS_StreamingAssetLocationResponse* result)
{
    return Run<LoadLastStreamingAssetLocation>(handle, passID, fileProfile, result);
}

RK_WS_Status RK_WS_manageStreamingInstanceStatus(
    RK_WS_Handle* handle, const char* streamID, int streamStatus, int stopTimeSeconds, RK_WS_StandardResponse* result)
{
    return Run<ManageStreamingInstanceStatus>(handle, streamID, streamStatus, stopTimeSeconds, result);
}

RK_WS_Status RK_WS_getTHXMediaDirector(
    RK_WS_Handle* handle, int passID, int fileProfile, int audioProfile, RK_WS_THXMediaDirectorResponse* result)
{
    return Run<GetTHXMediaDirector>(handle, passID, fileProfile, audioProfile, result);
}

RK_WS_Status RK_WS_getTHXMediaDirectorBonusAsset(
    RK_WS_Handle* handle, int bonusAssetID, int fileProfile, int bonusAssetType, RK_WS_THXMediaDirectorResponse* result)
{
    return Run<GetTHXMediaDirectorBonusAsset>(handle, bonusAssetID, fileProfile, bonusAssetType, result);
}

RK_WS_Status RK_WS_calcOrderTax(RK_WS_Handle* handle, int skuID, RK_WS_OrderTaxResponse* result)
{
    return Run<CalcOrderTax>(handle, skuID, result);
}

RK_WS_Status RK_WS_getBillingInfoAndPPCBalance(RK_WS_Handle* handle, RK_WS_BillingInfoAndPPCBalanceResponse* result)
{
    // There are no request arguments, only the record that both parts of the answer fill.
    return Run<GetBillingInfoAndPPCBalance>(handle, result);
}

RK_WS_Status RK_WS_getTitleListingPurchaseds(
    RK_WS_Handle* handle, uint32_t count, const int* passIDs, RK_WS_TitleListingPurchasedForPassArray* result)
{
    // The count and passIDs stay with the caller and are read when the request is built.
    return Run<GetTitleListingPurchaseds>(handle, count, passIDs, result);
}

RK_WS_Status RK_WS_removeAllMyPurchases(RK_WS_Handle* handle, const char* password, RK_WS_StandardResponse* result)
{
    // The password pointer reaches the call unchanged, and Fill copies it into the request.
    return Run<RemoveAllMyPurchases>(handle, password, result);
}
