// Account calls: device authorisation, the token check, account data, billing, gift certificates,
// adult verification and rentals. All go through the router to the account service of the
// handle's access type.
#include "calls/AccountCall.h"
#include "records/RKRecords.h"
#include "base/RKUtilities.h"
#include "soap/RKStatus.h"

using namespace rkcall;
using RKConvert::Flag;
using RKConvert::Text;

namespace {

// All user data of the cache is dropped (a new or no authorisation, a changed token validity); it
// belongs to the handle's account from now on.
void PurgeAllUserData(RK_WS_HandleImpl& handle)
{
    // A handle without a user-data cache has nothing to drop. In the SQLite cache the purge also
    // raises the user data's generation, so a fetch that began before it no longer writes its
    // results into the cache.
    if (CacheInterface* cache = UserDataCache(handle))
        cache->PurgeUserData("");
}

// Sends the PIN. On success the handle takes the returned token, and the cached user data starts
// over for that token's account.
struct AuthorizeDevice : AnswerCall<AuthorizeDevice, Routed::authorizeDevice, RK_WS_AuthorizeDeviceResponse> {
    AuthorizeDevice(int pin, RK_WS_AuthorizeDeviceResponse* r) : AnswerCall(r), m_Pin(pin) {}
    static constexpr const char* kFunction = "RK_WS_authorizeDevice";
    // Maps this call's response codes to statuses through its own table rather than the default
    // one.
    static constexpr const RKResponseCodeTable* kStatusTable = &RKStatusTables::AuthorizeDevice;

    void Fill(soap&, Request& q) const { q.Pin = m_Pin; }
    void Convert(const Response& r)
    {
        RKUtilities::RK1__AuthorizeDeviceResponse2RK_WS_AuthorizeDeviceResponse(Answer(r), result());
    }
    // The handle signs its next requests with the new token.
    void Effects(RK_WS_HandleImpl& handle) const
    {
        // A failed authorisation leaves both the old token and its cached user data in place.
        if (!Succeeded())
            return;
        // The token is set before the purge, so the handle already carries the new token when the
        // purge hands the user data to its account.
        handle.SetAuthToken(result().AuthToken);
        PurgeAllUserData(handle);
    }

    int m_Pin;
};

struct DeactivateDevice : AnswerCall<DeactivateDevice, Routed::deactivateDevice, RK_WS_StandardResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_deactivateDevice";

    void Effects(RK_WS_HandleImpl& handle) const
    {
        if (!Succeeded())
            return;
        // As in AuthorizeDevice, the token changes first and the purge follows. A failed
        // deactivation changes neither.
        handle.SetAuthToken("");
        PurgeAllUserData(handle);
    }
};

// The answer is a bare flag. Only a handle that keeps user data remembers it in
// m_Params.AuthTokenValid.
struct CheckAuthToken : Call<CheckAuthToken, Routed::checkAuthToken, bool> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_checkAuthToken";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::Result;

    void Convert(const Response& r) { result() = Flag(Answer(r)); }
    // A handle that keeps user data remembers the validity; a change drops the user data.
    void Effects(RK_WS_HandleImpl& handle) const
    {
        // Only a change of validity purges. For example, if the stored value is true and the
        // service answers false, it becomes false and the user data goes. A second false answer
        // then returns here and touches nothing.
        if (UserDataCache(handle) == nullptr || handle.m_Params.AuthTokenValid == result())
            return;
        handle.m_Params.AuthTokenValid = result();
        PurgeAllUserData(handle);
    }
    // The flag is logged as 1 or 0.
    int LogValue() const { return result() ? 1 : 0; }
};

struct GetCountryID : Call<GetCountryID, Routed::GetCountryID, int> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_getCountryID";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr const char* kLogLabel = "countryid";

    // The answer is the country ID itself, copied unchanged and logged under the label
    // "countryid".
    void Convert(const Response& r) { result() = Answer(r); }
    int LogValue() const { return result(); }
};

struct GetConfig : AnswerCall<GetConfig, Routed::getConfig, RK_WS_ConfigResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_getConfig";

    void ConvertRest(const RK1__GetConfigResponse& answer)
    {
        const RK1__ArrayOfConfigurationItemOfString* set = answer.ConfigurationSet;
        // If the set is missing, has no items (including a negative size) or has a null array,
        // count and items stay untouched.
        if (set == nullptr || set->__sizeConfiguration < 1 || set->Configuration == nullptr)
            return;
        // TagItems is given the result's count and items and the configuration's size, and returns
        // the array filled below, one entry per configuration item at the same index.
        RK_WS_ConfigurationItem* items =
            TagItems(result().count, result().items, static_cast<uint32_t>(set->__sizeConfiguration));
        for (int i = 0; i < set->__sizeConfiguration; ++i) {
            // Null entries are skipped, not compacted, so each slot keeps the index of its item in
            // the response.
            if (const RK1__ConfigurationItemOfString* item = set->Configuration[i]) {
                Text(items[i].Key, item->Key);
                Text(items[i].Value, item->Value);
            }
        }
    }
};

struct GetEmailAddress : AnswerCall<GetEmailAddress, Routed::getEmailAddress, RK_WS_EmailAddressResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_getEmailAddress";
    // Kept in the user-data table, so the cached answer serves only a handle of the account that
    // owns the user data, and every purge removes it.
    static constexpr CacheTable kCache = CacheTable::User;
    static constexpr const char* kCacheName = "getEmailAddress";

    void ConvertRest(const RK1__GetEmailAddressResponse& answer) { Text(result().EmailAddress, answer.EmailAddress); }
};

struct GetBillingInfo : AnswerCall<GetBillingInfo, Routed::getBillingInfo, RK_WS_BillingInfoResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_getBillingInfo";
    // Billing failures get their own status table. The answer is cached per account like the
    // e-mail address.
    static constexpr const RKResponseCodeTable* kStatusTable = &RKStatusTables::GetBillingInfo;
    static constexpr CacheTable kCache = CacheTable::User;
    static constexpr const char* kCacheName = "getBillingInfo";

    void ConvertRest(const RK1__BillingInfoResponse& answer)
    {
        // Only the card's last four digits, its type ID and its type name are copied.
        Text(result().CCLastFour, answer.CCLastFour);
        result().CCTypeID = answer.CCTypeId;
        Text(result().CCType, answer.CCType);
    }
};

// Routed to showPrePaidCardBalance and never cached, so every call asks the service for the
// current balance.
struct GetPrePaidCardBalance
    : AnswerCall<GetPrePaidCardBalance, Routed::showPrePaidCardBalance, RK_WS_PrePaidCardBalanceResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_getPrePaidCardBalance";

    void ConvertRest(const RK1__PPCardBalanceResponse& answer) { result().Balance = answer.Balance; }
};

struct GetSettingsPageInfo
    : AnswerCall<GetSettingsPageInfo, Routed::getSettingsPageInfo, RK_WS_SettingsPageInfoResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_getSettingsPageInfo";
    static constexpr CacheTable kCache = CacheTable::User;
    static constexpr const char* kCacheName = "getSettingsPageInfo";

    void ConvertRest(const RK1__SettingsPageInfo& answer)
    {
        Text(result().Account, answer.Account);
        Text(result().DeviceID, answer.DeviceID);
        Text(result().DeviceName, answer.DeviceName);
    }
};

struct AssignGiftCertificate
    : AnswerCall<AssignGiftCertificate, Routed::assignGiftCertificateToUser, RK_WS_GiftCertificateResponse> {
    AssignGiftCertificate(const char* code, RK_WS_GiftCertificateResponse* r) : AnswerCall(r), m_Code(code) {}
    static constexpr const char* kFunction = "RK_WS_assignGiftCertificateToUser";
    static constexpr const RKResponseCodeTable* kStatusTable = &RKStatusTables::AssignGiftCertificateToUser;

    // A call whose code Given rejects is not valid.
    bool Valid() const { return Given(m_Code); }
    // m_Code only borrows the caller's string, so it is copied into memory owned by the soap
    // context for the request to use.
    void Fill(soap& ctx, Request& q) const { q.GiftCertificateCode = soap_strdup(&ctx, m_Code); }
    void ConvertRest(const RK1__GiftCertificateResponse& answer) { result().Balance = answer.Balance; }

    const char* m_Code;
};

struct CheckAdultVerificationEnabled : AnswerCall<CheckAdultVerificationEnabled, Routed::checkAdultVerificationEnabled,
                                           RK_WS_AdultVerificationEnabledResponse> {
    using AnswerCall::AnswerCall;
    static constexpr const char* kFunction = "RK_WS_checkAdultVerificationEnabled";

    void ConvertRest(const RK1__CheckAdultVerificationEnabledResponse& answer)
    {
        result().IsAdultVerificationEnabled = RKUtilities::Str2Bool(answer.IsAdultVerificationEnabled);
    }
};

struct CheckAdultVerificationPin
    : AnswerCall<CheckAdultVerificationPin, Routed::checkAdultVerificationPin, RK_WS_AdultVerificationPinResponse> {
    CheckAdultVerificationPin(int pin, RK_WS_AdultVerificationPinResponse* r) : AnswerCall(r), m_Pin(pin) {}
    static constexpr const char* kFunction = "RK_WS_checkAdultVerificationPin";

    // At least four digits, with leading zeros.
    void Fill(soap& ctx, Request& q) const
    {
        // The width counts a sign, so 7 becomes "0007", 12345 stays "12345" and -5 becomes "-005".
        // Twenty bytes hold any int. soap_strdup copies the text out of this stack buffer before
        // Fill returns.
        char text[20] = {};
        q.Pin = soap_strdup(&ctx, RKUtilities::safe_snprintf(text, sizeof text, "%04d", m_Pin));
    }
    void ConvertRest(const RK1__CheckAdultVerificationPinResponse& answer)
    {
        // Flag turns the answer's field into a bool.
        result().IsPinVerified = Flag(answer.IsPinVerified);
    }

    int m_Pin;
};

struct CheckRentalExpiration
    : AnswerCall<CheckRentalExpiration, Routed::checkRentalExpiration, RK_WS_RentalExpirationResponse> {
    CheckRentalExpiration(int passID, RK_WS_RentalExpirationResponse* r) : AnswerCall(r), m_PassID(passID) {}
    static constexpr const char* kFunction = "RK_WS_checkRentalExpiration";

    // The pass ID goes out as an int, unformatted.
    void Fill(soap&, Request& q) const { q.PassId = m_PassID; }
    void ConvertRest(const RK1__CheckRentalExpirationResponse& answer)
    {
        result().ShouldDisplay = Flag(answer.ShouldDisplay);
        // HoursRemaining is copied as it arrives, whatever ShouldDisplay says.
        result().HoursRemaining = answer.HoursRemaining;
    }

    int m_PassID;
};

}  // namespace

// In each entry point, the arguments after the handle are those of the call's constructor, in the
// same order, and Run returns the call's status.
RK_WS_Status RK_WS_authorizeDevice(RK_WS_Handle* handle, int pin, RK_WS_AuthorizeDeviceResponse* result)
{
    return Run<AuthorizeDevice>(handle, pin, result);
}

RK_WS_Status RK_WS_deactivateDevice(RK_WS_Handle* handle, RK_WS_StandardResponse* result)
{
    return Run<DeactivateDevice>(handle, result);
}

// Only the validity flag is written through valid. A change of validity may also purge user data.
RK_WS_Status RK_WS_checkAuthToken(RK_WS_Handle* handle, bool* valid)
{
    return Run<CheckAuthToken>(handle, valid);
}

RK_WS_Status RK_WS_getCountryID(RK_WS_Handle* handle, int* countryID)
{
    return Run<GetCountryID>(handle, countryID);
}

RK_WS_Status RK_WS_getConfig(RK_WS_Handle* handle, RK_WS_ConfigResponse* result)
{
    return Run<GetConfig>(handle, result);
}

RK_WS_Status RK_WS_getEmailAddress(RK_WS_Handle* handle, RK_WS_EmailAddressResponse* result)
{
    return Run<GetEmailAddress>(handle, result);
}

RK_WS_Status RK_WS_getBillingInfo(RK_WS_Handle* handle, RK_WS_BillingInfoResponse* result)
{
    return Run<GetBillingInfo>(handle, result);
}

RK_WS_Status RK_WS_getPrePaidCardBalance(RK_WS_Handle* handle, RK_WS_PrePaidCardBalanceResponse* result)
{
    return Run<GetPrePaidCardBalance>(handle, result);
}

RK_WS_Status RK_WS_getSettingsPageInfo(RK_WS_Handle* handle, RK_WS_SettingsPageInfoResponse* result)
{
    return Run<GetSettingsPageInfo>(handle, result);
}

RK_WS_Status RK_WS_assignGiftCertificateToUser(
    RK_WS_Handle* handle, const char* code, RK_WS_GiftCertificateResponse* result)
{
    // code is checked by AssignGiftCertificate::Valid and borrowed only for the request.
    return Run<AssignGiftCertificate>(handle, code, result);
}

RK_WS_Status RK_WS_checkAdultVerificationEnabled(RK_WS_Handle* handle, RK_WS_AdultVerificationEnabledResponse* result)
{
    return Run<CheckAdultVerificationEnabled>(handle, result);
}

RK_WS_Status RK_WS_checkAdultVerificationPin(RK_WS_Handle* handle, int pin, RK_WS_AdultVerificationPinResponse* result)
{
    // The PIN goes out as text of at least four digits.
    return Run<CheckAdultVerificationPin>(handle, pin, result);
}

RK_WS_Status RK_WS_checkRentalExpiration(RK_WS_Handle* handle, int passID, RK_WS_RentalExpirationResponse* result)
{
    // passID goes into the request's PassId unchanged.
    return Run<CheckRentalExpiration>(handle, passID, result);
}
