// The operations each service object sends, as lists for X-macros, in the proxies' order.
#ifndef RK_SERVICE_OPERATIONS_H
#define RK_SERVICE_OPERATIONS_H

// Catalogue service (RealTimeBrowseSoap12Proxy).
// clang-format off
#define RKWS_CATALOGUE_OPERATIONS(X)                                                            \
  X(getFileType) X(getNavigation) X(searchForTitle) X(searchForTitleDetail) X(getGenreLabel)    \
  X(getTitlesByNavigation) X(getTitlesByGenreArray) X(getTitleListing) X(getTvEpisodeListByTitleID) \
  X(getTvEpisodeListing) X(getAllTvEpisodeListings) X(translateTivoExternalId) X(translateSkuId) \
  X(shouldUpdateCache) X(getLastCacheLoadTimeUTC) X(getRecommendedTitles)

// The account operations both account services offer; StreamDownloadAPI routes them.
#define RKWS_SHARED_ACCOUNT_OPERATIONS(X)                                                       \
  X(authorizeDevice) X(deactivateDevice) X(doPurchaseSavedbilling) X(getEmailAddress)           \
  X(getSettingsPageInfo) X(getBillingInfo) X(getConfig) X(addItemToWishlist)                    \
  X(removeItemFromWishList) X(getWishlistItems) X(removeAllItemsFromWishList)                   \
  X(checkAdultVerificationEnabled) X(checkAdultVerificationPin) X(showPrePaidCardBalance)       \
  X(assignGiftCertificateToUser) X(checkRentalExpiration) X(checkAuthToken) X(GetCountryID)

// Operations of the streaming account service only (StreamAPISoap12Proxy).
#define RKWS_STREAMING_ONLY_OPERATIONS(X)                                                       \
  X(getMyStreamingVideos) X(getTitleListingsPurchasedForPasses) X(checkForPurchasedStreamByTitleID) \
  X(checkForPurchasedStream) X(getBillingInfoAndPPCBalance) X(manageStreamInstanceStatus)       \
  X(getStreamingAssetLocation) X(getBonusAssetLocation) X(loadLastStreamingAssetLocationForPass) \
  X(removeAllMyPurchases) X(ReturnError) X(ReturnTimeout) X(calcOrderTax)                       \
  X(getAudioDefaultProperty) X(setAudioDefaultProperty) X(getTHXMediaDirector)                  \
  X(getTHXMediaDirectorBonusAsset)

// Operations of the download account service only (DownloadAPISoap12Proxy).
#define RKWS_DOWNLOAD_ONLY_OPERATIONS(X) X(getMyVideos) X(checkForPurchasedTitle)
// clang-format on

#endif  // RK_SERVICE_OPERATIONS_H
