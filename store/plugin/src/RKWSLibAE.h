// RKWSLibAE: the native class behind the ActionScript class "com.bryll.RKWSLib". One instance per
// ActionScript object; its handlers run on the runtime thread.
#ifndef RKWSLIB_AE_H
#define RKWSLIB_AE_H

#include <atomic>
#include <cstdint>

#include "Stagecraft.h"

// The asynchronous methods other than "init", with the length of their argument array
// (1: callback only; 2: callback and request object).
// clang-format off
#define RKWSLIB_ASYNC_METHODS(X)                                                                \
  X(getNavigation, 1) X(getTitles, 2) X(getTitleListing, 2) X(searchForTitle, 2)                \
  X(getRecommendedTitles, 2) X(translateSkuID, 2) X(getTvEpisodeListing, 2)                     \
  X(getTvEpisodeListByTitleID, 2) X(getAllTvEpisodeListings, 2) X(authorizeDevice, 2)           \
  X(deactivateDevice, 1) X(checkAuthToken, 1) X(getBoxArtImage, 2) X(getMyVideos, 2)            \
  X(getWishlistItems, 2) X(addItemToWishlist, 2) X(removeItemFromWishlist, 2)                   \
  X(removeAllItemsFromWishlist, 1) X(checkTitleInWishlist, 2) X(checkTitlesInWishlist, 2)       \
  X(doPurchaseSavedBilling, 2) X(checkForPurchasedTitle, 2) X(checkForPurchasedSku, 2)          \
  X(checkAdultVerificationEnabled, 1) X(checkAdultVerificationPin, 2)                           \
  X(assignGiftCertificateToUser, 2) X(checkRentalExpiration, 2) X(getStreamingAssetLocation, 2) \
  X(getStreamingBonusAssetLocation, 2) X(loadLastStreamingAssetLocation, 2)                     \
  X(manageStreamingInstanceStatus, 2) X(getTHXMediaDirector, 2)                                 \
  X(getTHXMediaDirectorBonusAsset, 2) X(getEmailAddress, 1) X(getBillingInfo, 1)                \
  X(getPrePaidCardBalance, 1) X(getConfig, 1) X(getSettingsPageInfo, 1) X(getCountryID, 1)      \
  X(getFileType, 1) X(updateLocalCache, 2) X(checkBandwidth, 1) X(calcOrderTax, 2)              \
  X(getLocalIPAddr, 1) X(setAudioDefaultProperty, 2) X(getAudioDefaultProperty, 1)
// clang-format on

#define RKWSLIB_HANDLER_ARGS                                                                                           \
    ae::stagecraft::StageWindow *pStageWindow, ae::stagecraft::ASObject &asObject,                                     \
        ae::stagecraft::ASValueArray &arguments, ae::stagecraft::ASValue &retValToSet

class RKWSLibAE : public ae::stagecraft::ASExtensionClass {
public:
    // Immediate answers of the methods.
    enum Answer {
        kStarted = 0,
        kNotInitialized = -1,
        kRequestPending = -2,
        kBadArgument = -3,
        kAlreadyInitialized = -4,
        kClientFailed = -5,
    };

    RKWSLibAE();
    ~RKWSLibAE() override;
    void OnUpdate(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject) override;

    static const ae::stagecraft::ASExtensionClassInfo& ClassInfo();
    static ASExtensionClass* ConstructInstance(ae::stagecraft::StageWindow* pStageWindow,
        ae::stagecraft::ASObject& asObject, ae::stagecraft::ASValueArray& arguments);
    static void DestructInstance(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject);

    // Asynchronous methods: answer 0 when the request started, else the failed check's code.
    void init(RKWSLIB_HANDLER_ARGS);
#define RKWSLIB_DECLARE_ASYNC(name, arrayLength) void name(RKWSLIB_HANDLER_ARGS);
    RKWSLIB_ASYNC_METHODS(RKWSLIB_DECLARE_ASYNC)
#undef RKWSLIB_DECLARE_ASYNC

    // Synchronous methods.
    void clone(RKWSLIB_HANDLER_ARGS);
    void idle(RKWSLIB_HANDLER_ARGS);
    void quitFlash(RKWSLIB_HANDLER_ARGS);
    void getSysInfo(RKWSLIB_HANDLER_ARGS);
    void getUserAgent(RKWSLIB_HANDLER_ARGS);
    void getAvailableEnvLists(RKWSLIB_HANDLER_ARGS);
    void getDeviceEnv(RKWSLIB_HANDLER_ARGS);
    static void setLogAreaIDsAndTargetConfig(RKWSLIB_HANDLER_ARGS);
    static void fileExist(RKWSLIB_HANDLER_ARGS);
    static void clearLocalCache(RKWSLIB_HANDLER_ARGS);
    static void checkRKSWFmd5sum(RKWSLIB_HANDLER_ARGS);
    static void trace(RKWSLIB_HANDLER_ARGS);

private:
    static const char* GetClassName();
    static void GetMethods(ae::stagecraft::ASMethodArray& arrayToFill);

    // The call convention's checks, in order; 0 when the request may start.
    int CheckRequest(bool isInit, ae::stagecraft::ASValueArray& arguments, uint32_t arrayLength) const;
    void StartRequest(const char* name, bool isInit, uint32_t arrayLength, ae::stagecraft::ASValueArray& arguments,
        ae::stagecraft::ASValue& retValToSet);

    std::atomic<bool> m_initialized{false};
    bool m_idle = false;
};

#endif  // RKWSLIB_AE_H
