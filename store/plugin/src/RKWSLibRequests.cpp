// The asynchronous call convention of "com.bryll.RKWSLib", its method table and the request
// worker's body.
#include "RKWSLibRequests.h"

#include <cstring>

#include "RKThread.h"
#include "RKWSAELog.h"
#include "RKWSLib.h"

using namespace ae::stagecraft;

namespace {

RKLogAreaLookup g_logArea(&RKWSAELOG_AREA_NAME);

constexpr PropertyKind kInt = PropertyKind::Int;
constexpr PropertyKind kString = PropertyKind::String;

// Slots of the "init" request record, in the order the properties are read.
enum InitText {
    kAPIKey,
    kUserName,
    kPassword,
    kAuthToken,
    kDestinationUniqueID,
    kServiceBaseURL,
    kCachePath,
    kProxyHost,
    kProxyUserName,
    kProxyPassword,
    kApplicationRevision,
    kFirmwareVersion,
    kModelNumber,
};
enum InitNumber { kDestinationTypeID, kType, kCacheType, kCacheData, kCacheLimit, kProxyPort, kAccessType, kEnvNum };

// The argument shape of an asynchronous call: one Array of arrayLength live objects.
bool HasRequestShape(ASValueArray& arguments, uint32_t arrayLength)
{
    if (arguments.GetSize() != 1)
        return false;
    ASObject* array = arguments[0]->ReadObject();
    if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() != arrayLength)
        return false;
    for (uint32_t i = 0; i < arrayLength; ++i) {
        ASObject* element = array->GetArrayElement(i)->ReadObject();
        if (element == nullptr || !element->IsValid())
            return false;
    }
    return true;
}

// Reads the request object's properties into the record; false when an Array property is not a
// non-empty Array.
bool ReadRequest(const AsyncMethod& method, ASObject* request, RequestRecord& record)
{
    int number = 0, text = 0;
    for (const RequestProperty& p : method.properties) {
        ASValue* value = request->GetProperty(p.name);
        switch (p.kind) {
        case PropertyKind::Int:
            record.numbers[number++] = value->ReadInt();
            break;
        case PropertyKind::String:
            record.texts[text++] = value->ReadString();
            break;
        case PropertyKind::Bool:
            record.flag = value->ReadBool();
            break;
        case PropertyKind::IntArray: {
            ASObject* array = value->ReadObject();
            if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() == 0)
                return false;
            for (uint32_t i = 0; i < array->GetArrayLength(); ++i)
                record.ids.Append(array->GetArrayElement(i)->ReadInt());
            break;
        }
        }
    }
    return true;
}

}  // namespace

// --- the table ---

const AsyncMethod RKWSLibRequests::kMethods[] = {
    {"init", 2,
        {{"APIKey", kString}, {"UserName", kString}, {"Password", kString}, {"DestinationTypeID", kInt},
            {"AuthToken", kString}, {"DestinationUniqueID", kString}, {"ServiceBaseURL", kString}, {"Type", kInt},
            {"CacheType", kInt}, {"CacheData", kInt}, {"CachePath", kString}, {"CacheLimit", kInt},
            {"ProxyHost", kString}, {"ProxyUserName", kString}, {"ProxyPort", kInt}, {"ProxyPassword", kString},
            {"AccessType", kInt}, {"ApplicationRevision", kString}, {"EnvNum", kInt}, {"firmwareVersion", kString},
            {"modelNumber", kString}},
        RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            RK_WS_SetupParams s;
            std::memset(&s, 0, sizeof s);
            s.APIKey = r.texts[kAPIKey].CString();
            s.AuthToken = r.texts[kAuthToken].CString();
            s.DestinationUniqueID = r.texts[kDestinationUniqueID].CString();
            s.DestinationTypeID = r.numbers[kDestinationTypeID];
            s.UserName = r.texts[kUserName].CString();
            s.Password = r.texts[kPassword].CString();
            s.ServiceBaseURL = r.texts[kServiceBaseURL].CString();
            s.Type = static_cast<RK_WS_SetupParams::ContentType>(r.numbers[kType]);
            s.EnvNum = r.numbers[kEnvNum];
            s.CacheType = r.numbers[kCacheType];
            s.CacheData = static_cast<uint32_t>(r.numbers[kCacheData]);
            s.CacheLimit = static_cast<uint32_t>(r.numbers[kCacheLimit]);
            s.CachePath = r.texts[kCachePath].CString();
            s.ProxyHost = r.texts[kProxyHost].CString();
            s.ProxyPort = r.numbers[kProxyPort];
            s.ProxyUserName = r.texts[kProxyUserName].CString();
            s.ProxyPassword = r.texts[kProxyPassword].CString();
            s.AccessType = r.numbers[kAccessType];
            s.ApplicationRevision = r.texts[kApplicationRevision].CString();
            s.firmwareVersion = r.texts[kFirmwareVersion].CString();
            s.modelNumber = r.texts[kModelNumber].CString();
            const RK_WS_Status status = RK_WS_initialize(&o.m_Handle, &s);
            if (status == RK_WS_OK)
                o.MakeCopies(o.m_Handle);
            o.m_Initialized.store(status == RK_WS_OK, std::memory_order_release);
            out.flag = status == RK_WS_OK;
            return status;
        },
        [](RKWSLibAE& o, const RequestRecord& r) {
            o.m_CacheType = r.numbers[kCacheType];
            o.m_CacheData = r.numbers[kCacheData];
        },
        RequestLog::None},
    {"getNavigation", 1, {}, RKWSLibAE::RESULT_NAVIGATION,
        [](RKWSLibAE& o, const RequestRecord&, RKWSLibAE::Payload& out) {
            return RK_WS_getNavigation(&o.m_Handle, &out.navigation);
        },
        nullptr, RequestLog::Status},
    {"updateLocalCache", 2, {{"operations", kInt}}, RKWSLibAE::RESULT_BOOL,
        [](RKWSLibAE& o, const RequestRecord& r, RKWSLibAE::Payload& out) {
            const RK_WS_Status status = RK_WS_updateLocalCache(&o.m_Handle, static_cast<uint32_t>(r.numbers[0]));
            out.flag = status == RK_WS_OK;
            return status;
        },
        nullptr, RequestLog::Status},
};
const uint32_t RKWSLibRequests::kMethodCount = sizeof kMethods / sizeof kMethods[0];

const AsyncMethod* RKWSLibRequests::Find(const char* name)
{
    for (const AsyncMethod& m : kMethods)
        if (std::strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// --- the handler ---

void RKWSLibAE::StartRequest(const char* name, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet)
{
    RKWSAELog traceScope("RKWSLibAE", name, g_logArea.Get());
    const AsyncMethod* method = RKWSLibRequests::Find(name);
    const bool isInit = std::strcmp(name, "init") == 0;
    const uint32_t arrayLength = method != nullptr ? method->arrayLength : 1;
    if (isInit && IsInitialized()) {
        RK_LogOutput(g_logArea.Get(), kRKLogError, "RKWSLibAE::init left since Already initialized!\n");
        retValToSet.SetInt(kAlreadyInitialized);
        return;
    }
    if (!isInit && !IsInitialized()) {
        retValToSet.SetInt(kNotInitialized);
        return;
    }
    if (m_Thread != nullptr) {
        retValToSet.SetInt(kRequestPending);
        return;
    }
    if (!HasRequestShape(arguments, arrayLength)) {
        retValToSet.SetInt(kBadArgument);
        return;
    }
    ASObject* array = arguments[0]->ReadObject();
    RequestRecord* record = method != nullptr ? AE_NEW RequestRecord : nullptr;
    if (record != nullptr) {
        record->owner = this;
        record->method = method;
        if (arrayLength == 2 && !ReadRequest(*method, array->GetArrayElement(1)->ReadObject(), *record)) {
            AETypes_ScalarDelete(record);
            retValToSet.SetInt(kBadArgument);
            return;
        }
    }
    m_Callback = array->GetArrayElement(0)->ReadObject()->AddRef();
    if (record != nullptr && method->started != nullptr)
        method->started(*this, *record);
    m_Idle = false;
    if (record == nullptr || !RunThread(name, &RKWSLib::Request, record)) {
        // Nothing will come back: the request leaves nothing behind.
        if (record == nullptr)
            RK_LogOutput(g_logArea.Get(), kRKLogError, "Failed to launch worker thread: %s!\n", name);
        m_Callback->Release();
        m_Callback = nullptr;
        AETypes_ScalarDelete(record);
        retValToSet.SetInt(kClientFailed);
        return;
    }
    asObject.StartUpdates();
    retValToSet.SetInt(kStarted);
    if (isInit)
        RK_LogOutput(g_logArea.Get(), kRKLogTrace, "RKWSLibAE::init left\n");
}

bool RKWSLibAE::RunThread(const char* name, void (*body)(void*), void* record)
{
    KernelLock lock(m_ThreadMutex);
    m_Thread = RKThread::CreateThread();
    if (m_Thread != nullptr && m_Thread->Run(name, body, record))
        return true;
    RK_LogOutput(g_logArea.Get(), kRKLogError, "Failed to launch worker thread: %s!\n", name);
    RKThread::DestroyThread(m_Thread);
    m_Thread = nullptr;
    return false;
}

// --- the worker ---

void RKWSLib::Request(void* arg)
{
    RequestRecord* record = static_cast<RequestRecord*>(arg);
    RKWSLibAE& owner = *record->owner;
    const AsyncMethod& method = *record->method;
    const RK_WS_Status status = method.call(owner, *record, owner.m_Result.payload);
    switch (method.log) {
    case RequestLog::Status:
        RK_LogOutput(g_logArea.Get(), kRKLogTrace, "RKWSLib::%s, ret:%d\n", method.name, status);
        break;
    case RequestLog::BoxArt:
        RK_LogOutput(g_logArea.Get(), kRKLogTrace, "RKWSLib::getBoxArtImage,ret:%d,boxartprefix:%s\n", status,
            record->texts[0].CString());
        break;
    case RequestLog::None:
        break;
    }
    owner.m_Result.type = method.type;
    owner.m_Result.code = status;
    owner.m_ResultReady.store(true, std::memory_order_release);
    AETypes_ScalarDelete(record);
}

// --- the asynchronous methods ---

#define RKWSLIB_ASYNC(name)                                                                                            \
    void RKWSLibAE::name(RKWSLIB_HANDLER_ARGS)                                                                         \
    {                                                                                                                  \
        StartRequest(#name, asObject, arguments, retValToSet);                                                         \
    }
RKWSLIB_ASYNC(init)
RKWSLIB_ASYNC(getNavigation)
RKWSLIB_ASYNC(getTitles)
RKWSLIB_ASYNC(getTitleListing)
RKWSLIB_ASYNC(searchForTitle)
RKWSLIB_ASYNC(getRecommendedTitles)
RKWSLIB_ASYNC(translateSkuID)
RKWSLIB_ASYNC(getTvEpisodeListing)
RKWSLIB_ASYNC(getTvEpisodeListByTitleID)
RKWSLIB_ASYNC(getAllTvEpisodeListings)
RKWSLIB_ASYNC(authorizeDevice)
RKWSLIB_ASYNC(deactivateDevice)
RKWSLIB_ASYNC(checkAuthToken)
RKWSLIB_ASYNC(getBoxArtImage)
RKWSLIB_ASYNC(getMyVideos)
RKWSLIB_ASYNC(getWishlistItems)
RKWSLIB_ASYNC(addItemToWishlist)
RKWSLIB_ASYNC(removeItemFromWishlist)
RKWSLIB_ASYNC(removeAllItemsFromWishlist)
RKWSLIB_ASYNC(checkTitleInWishlist)
RKWSLIB_ASYNC(checkTitlesInWishlist)
RKWSLIB_ASYNC(doPurchaseSavedBilling)
RKWSLIB_ASYNC(checkForPurchasedTitle)
RKWSLIB_ASYNC(checkForPurchasedSku)
RKWSLIB_ASYNC(checkAdultVerificationEnabled)
RKWSLIB_ASYNC(checkAdultVerificationPin)
RKWSLIB_ASYNC(assignGiftCertificateToUser)
RKWSLIB_ASYNC(checkRentalExpiration)
RKWSLIB_ASYNC(getStreamingAssetLocation)
RKWSLIB_ASYNC(getStreamingBonusAssetLocation)
RKWSLIB_ASYNC(loadLastStreamingAssetLocation)
RKWSLIB_ASYNC(manageStreamingInstanceStatus)
RKWSLIB_ASYNC(getTHXMediaDirector)
RKWSLIB_ASYNC(getTHXMediaDirectorBonusAsset)
RKWSLIB_ASYNC(getEmailAddress)
RKWSLIB_ASYNC(getBillingInfo)
RKWSLIB_ASYNC(getPrePaidCardBalance)
RKWSLIB_ASYNC(getConfig)
RKWSLIB_ASYNC(getSettingsPageInfo)
RKWSLIB_ASYNC(getCountryID)
RKWSLIB_ASYNC(getFileType)
RKWSLIB_ASYNC(updateLocalCache)
RKWSLIB_ASYNC(checkBandwidth)
RKWSLIB_ASYNC(calcOrderTax)
RKWSLIB_ASYNC(getLocalIPAddr)
RKWSLIB_ASYNC(setAudioDefaultProperty)
RKWSLIB_ASYNC(getAudioDefaultProperty)
#undef RKWSLIB_ASYNC
