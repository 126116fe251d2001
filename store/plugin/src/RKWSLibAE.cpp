#include "RKWSLibAE.h"

#include "RKWSAELog.h"
#include "StoreClasses.h"

using namespace ae::stagecraft;

namespace {

RKLogAreaLookup g_logArea(&RKWSAELOG_AREA_NAME);

#define RKWSLIB_TRACE_SCOPE(name) RKWSAELog traceScope("RKWSLibAE", name, g_logArea.Get())

}  // namespace

// --- class registration ---

const char* RKWSLibAE::GetClassName()
{
    return "com.bryll.RKWSLib";
}

void RKWSLibAE::GetMethods(ASMethodArray& arrayToFill)
{
    using store::MemberMethod;
    using M = ASExtensionClass::Method;
    const M methods[] = {
        MemberMethod("init", &RKWSLibAE::init),
        MemberMethod("clone", &RKWSLibAE::clone),
        MemberMethod("idle", &RKWSLibAE::idle),
        MemberMethod("getNavigation", &RKWSLibAE::getNavigation),
        MemberMethod("getTitles", &RKWSLibAE::getTitles),
        MemberMethod("getTitleListing", &RKWSLibAE::getTitleListing),
        MemberMethod("searchForTitle", &RKWSLibAE::searchForTitle),
        MemberMethod("getRecommendedTitles", &RKWSLibAE::getRecommendedTitles),
        MemberMethod("translateSkuID", &RKWSLibAE::translateSkuID),
        MemberMethod("getTvEpisodeListing", &RKWSLibAE::getTvEpisodeListing),
        MemberMethod("getTvEpisodeListByTitleID", &RKWSLibAE::getTvEpisodeListByTitleID),
        MemberMethod("getAllTvEpisodeListings", &RKWSLibAE::getAllTvEpisodeListings),
        MemberMethod("authorizeDevice", &RKWSLibAE::authorizeDevice),
        MemberMethod("deactivateDevice", &RKWSLibAE::deactivateDevice),
        MemberMethod("checkAuthToken", &RKWSLibAE::checkAuthToken),
        MemberMethod("getBoxArtImage", &RKWSLibAE::getBoxArtImage),
        MemberMethod("getMyVideos", &RKWSLibAE::getMyVideos),
        MemberMethod("getWishlistItems", &RKWSLibAE::getWishlistItems),
        MemberMethod("addItemToWishlist", &RKWSLibAE::addItemToWishlist),
        MemberMethod("removeItemFromWishlist", &RKWSLibAE::removeItemFromWishlist),
        MemberMethod("removeAllItemsFromWishlist", &RKWSLibAE::removeAllItemsFromWishlist),
        MemberMethod("checkTitleInWishlist", &RKWSLibAE::checkTitleInWishlist),
        MemberMethod("checkTitlesInWishlist", &RKWSLibAE::checkTitlesInWishlist),
        MemberMethod("doPurchaseSavedBilling", &RKWSLibAE::doPurchaseSavedBilling),
        MemberMethod("checkForPurchasedTitle", &RKWSLibAE::checkForPurchasedTitle),
        MemberMethod("checkForPurchasedSku", &RKWSLibAE::checkForPurchasedSku),
        MemberMethod("checkAdultVerificationEnabled", &RKWSLibAE::checkAdultVerificationEnabled),
        MemberMethod("checkAdultVerificationPin", &RKWSLibAE::checkAdultVerificationPin),
        MemberMethod("assignGiftCertificateToUser", &RKWSLibAE::assignGiftCertificateToUser),
        MemberMethod("checkRentalExpiration", &RKWSLibAE::checkRentalExpiration),
        MemberMethod("getStreamingAssetLocation", &RKWSLibAE::getStreamingAssetLocation),
        MemberMethod("getStreamingBonusAssetLocation", &RKWSLibAE::getStreamingBonusAssetLocation),
        MemberMethod("loadLastStreamingAssetLocation", &RKWSLibAE::loadLastStreamingAssetLocation),
        MemberMethod("manageStreamingInstanceStatus", &RKWSLibAE::manageStreamingInstanceStatus),
        MemberMethod("getTHXMediaDirector", &RKWSLibAE::getTHXMediaDirector),
        MemberMethod("getTHXMediaDirectorBonusAsset", &RKWSLibAE::getTHXMediaDirectorBonusAsset),
        MemberMethod("getEmailAddress", &RKWSLibAE::getEmailAddress),
        MemberMethod("getBillingInfo", &RKWSLibAE::getBillingInfo),
        MemberMethod("getPrePaidCardBalance", &RKWSLibAE::getPrePaidCardBalance),
        MemberMethod("getConfig", &RKWSLibAE::getConfig),
        MemberMethod("getSettingsPageInfo", &RKWSLibAE::getSettingsPageInfo),
        MemberMethod("getCountryID", &RKWSLibAE::getCountryID),
        MemberMethod("getFileType", &RKWSLibAE::getFileType),
        MemberMethod("updateLocalCache", &RKWSLibAE::updateLocalCache),
        MemberMethod("checkBandwidth", &RKWSLibAE::checkBandwidth),
        MemberMethod("calcOrderTax", &RKWSLibAE::calcOrderTax),
        MemberMethod("quitFlash", &RKWSLibAE::quitFlash),
        MemberMethod("getLocalIPAddr", &RKWSLibAE::getLocalIPAddr),
        MemberMethod("getSysInfo", &RKWSLibAE::getSysInfo),
        MemberMethod("setAudioDefaultProperty", &RKWSLibAE::setAudioDefaultProperty),
        MemberMethod("getAudioDefaultProperty", &RKWSLibAE::getAudioDefaultProperty),
        MemberMethod("getUserAgent", &RKWSLibAE::getUserAgent),
        M::Static("setLogAreaIDsAndTargetConfig", &RKWSLibAE::setLogAreaIDsAndTargetConfig),
        M::Static("fileExist", &RKWSLibAE::fileExist),
        MemberMethod("getAvailableEnvLists", &RKWSLibAE::getAvailableEnvLists),
        M::Static("clearLocalCache", &RKWSLibAE::clearLocalCache),
        MemberMethod("getDeviceEnv", &RKWSLibAE::getDeviceEnv),
        M::Static("checkRKSWFmd5sum", &RKWSLibAE::checkRKSWFmd5sum),
        M::Static("trace", &RKWSLibAE::trace),
    };
    for (const M& m : methods)
        arrayToFill.Append(m);
}

const ASExtensionClassInfo& RKWSLibAE::ClassInfo()
{
    static const ASExtensionClassInfo info = {
        &GetClassName, &GetMethods, &store::NoEvents, &ConstructInstance, &DestructInstance};
    return info;
}

ASExtensionClass* RKWSLibAE::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)
{
    return AE_NEW RKWSLibAE;
}

void RKWSLibAE::DestructInstance(StageWindow*, ASObject& asObject)
{
    AETypes_ScalarDelete(asObject.GetClassInstance());
}

// --- life cycle ---

RKWSLibAE::RKWSLibAE()
{
    RKWSLIB_TRACE_SCOPE("RKWSLibAE");
}

RKWSLibAE::~RKWSLibAE()
{
    RKWSLIB_TRACE_SCOPE("~RKWSLibAE");
}

// No request is ever pending (no result is handed over), so there is nothing to deliver; an idle
// object has no prefetch work either while its box-art waiting list is empty.
void RKWSLibAE::OnUpdate(StageWindow*, ASObject&) {}

// --- asynchronous methods ---
//
// This build carries no service client, so a request that passes the convention's checks cannot
// run: it is handled as a request whose worker failed to start (logged, answer 0, no callback).
// The object therefore never becomes initialized, and every method but "init" answers -1.

int RKWSLibAE::CheckRequest(bool isInit, ASValueArray& arguments, uint32_t arrayLength) const
{
    bool initialized = m_initialized.load(std::memory_order_acquire);
    if (isInit && initialized)
        return kAlreadyInitialized;
    if (!isInit && !initialized)
        return kNotInitialized;
    if (arguments.GetSize() != 1)
        return kBadArgument;
    ASObject* array = arguments[0]->ReadObject();
    if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() != arrayLength)
        return kBadArgument;
    for (uint32_t i = 0; i < arrayLength; ++i) {
        ASObject* element = array->GetArrayElement(i)->ReadObject();
        if (element == nullptr || !element->IsValid())
            return kBadArgument;
    }
    return kStarted;
}

void RKWSLibAE::StartRequest(
    const char* name, bool isInit, uint32_t arrayLength, ASValueArray& arguments, ASValue& retValToSet)
{
    RKWSLIB_TRACE_SCOPE(name);
    int code = CheckRequest(isInit, arguments, arrayLength);
    if (code == kAlreadyInitialized)
        RK_LogOutput(g_logArea.Get(), kRKLogError, "RKWSLibAE::init left since Already initialized!\n");
    if (code == kStarted) {
        m_idle = false;
        RK_LogOutput(g_logArea.Get(), kRKLogError, "Failed to launch worker thread: %s!\n", name);
    }
    retValToSet.SetInt(code);
    if (isInit && code == kStarted)
        RK_LogOutput(g_logArea.Get(), kRKLogTrace, "RKWSLibAE::init left\n");
}

void RKWSLibAE::init(RKWSLIB_HANDLER_ARGS)
{
    StartRequest("init", true, 2, arguments, retValToSet);
}

#define RKWSLIB_DEFINE_ASYNC(name, arrayLength)                                                                        \
    void RKWSLibAE::name(RKWSLIB_HANDLER_ARGS)                                                                         \
    {                                                                                                                  \
        StartRequest(#name, false, arrayLength, arguments, retValToSet);                                               \
    }
RKWSLIB_ASYNC_METHODS(RKWSLIB_DEFINE_ASYNC)
#undef RKWSLIB_DEFINE_ASYNC

// --- synchronous methods ---

void RKWSLibAE::clone(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("clone");
    if (m_initialized.load(std::memory_order_acquire)) {
        retValToSet.SetInt(kAlreadyInitialized);
        return;
    }
    ASObject* other = arguments.GetSize() == 1 ? arguments[0]->ReadObject() : nullptr;
    ASExtensionClass* instance = other != nullptr && other->IsValid() ? other->GetClassInstance() : nullptr;
    bool usable = instance != nullptr && instance != this && other->IsInstanceOf(GetClassName()) &&
        static_cast<RKWSLibAE*>(instance)->m_initialized.load(std::memory_order_acquire);
    // Without a service client no handle can be copied.
    retValToSet.SetInt(usable ? kClientFailed : kBadArgument);
}

void RKWSLibAE::idle(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("idle");
    m_idle = true;
    asObject.StartUpdates();
    retValToSet.SetInt(0);
}

void RKWSLibAE::quitFlash(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("quitFlash");
    asObject.StopUpdates();
    if (pStageWindow != nullptr)
        pStageWindow->Terminate();
    retValToSet.SetInt(0);
}

void RKWSLibAE::getSysInfo(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getSysInfo");
    if (arguments.GetSize() == 1)
        arguments[0]->ReadInt();
    retValToSet.SetString("");
}

// The main handle is set up by "init" only: until then the user agent is empty and the
// environment cannot be asked for.
void RKWSLibAE::getUserAgent(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getUserAgent");
    retValToSet.SetString("");
}

void RKWSLibAE::getAvailableEnvLists(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getAvailableEnvLists");
    retValToSet.SetInt(kClientFailed);
}

void RKWSLibAE::getDeviceEnv(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getDeviceEnv");
    retValToSet.SetInt(kClientFailed);
}

// The file methods need the service client's file helpers; without them they answer their
// failure values.
void RKWSLibAE::fileExist(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("fileExist");
    retValToSet.SetBool(false);
}

void RKWSLibAE::clearLocalCache(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("clearLocalCache");
    retValToSet.SetBool(false);
}

void RKWSLibAE::checkRKSWFmd5sum(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("checkRKSWFmd5sum");
    retValToSet.SetString("");
}
