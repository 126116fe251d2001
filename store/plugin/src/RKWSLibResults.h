// The result types of "com.bryll.RKWSLib" requests (RKWSLibAE::Result_Type), one row each, by
// number. A new result type is one row here, with the description of its record's properties in
// RKWSLibResult.cpp. The includer defines RKWSLIB_RESULT; this file undefines it at its end.
//
//   RKWSLIB_RESULT(number, name, payload type, payload member, value)
//       payload: what the request's call fills in the pending result (a member of RKWSLibAE::Payload)
//       value: the ActionScript value RKWSLib::SetResult makes of it (RKWSLibResult.cpp): Int(),
//              Bool(), String(), Array(description) or Object(description)
//
// Made from these rows: the enumeration RKWSLibAE::Result_Type, the union RKWSLibAE::Payload and
// the table of values of RKWSLib::SetResult.
// clang-format off
RKWSLIB_RESULT(1, RESULT_INT, int32_t, number, Int())
RKWSLIB_RESULT(2, RESULT_BOOL, bool, flag, Bool())
RKWSLIB_RESULT(3, RESULT_STRING, RK_WS_String, string, String())
RKWSLIB_RESULT(4, RESULT_NAVIGATION, RK_WS_NavigationArray, navigation, Array(kNavigationArray))
RKWSLIB_RESULT(5, RESULT_TITLES, RK_WS_TitlesResponse, titles, Object(kTitlesProperties))
RKWSLIB_RESULT(6, RESULT_TITLE_LISTING, RK_WS_TitleListingResponse, titleListing, Object(kTitleListingResponseProperties))
RKWSLIB_RESULT(7, RESULT_AUTHORIZE_DEVICE, RK_WS_AuthorizeDeviceResponse, authorize, Object(kAuthorizeProperties))
RKWSLIB_RESULT(8, RESULT_MY_VIDEOS, RK_WS_MyVideosResponse, myVideos, Object(kMyVideosPageProperties))
RKWSLIB_RESULT(9, RESULT_STANDARD, RK_WS_StandardResponse, standard, Object(kStandardProperties))
RKWSLIB_RESULT(10, RESULT_RECOMMENDED_TITLES, RK_WS_RecommendedTitlesResponse, recommended, Object(kRecommendedProperties))
RKWSLIB_RESULT(11, RESULT_TRANSLATE_SKU_ID, RK_WS_TranslateSkuIDResponse, translateSku, Object(kTranslateSkuProperties))
RKWSLIB_RESULT(12, RESULT_TV_EPISODE_LIST, RK_WS_TvEpisodeListResponse, episodes, Object(kEpisodeListProperties))
RKWSLIB_RESULT(13, RESULT_ALL_TV_EPISODE_LISTINGS, RK_WS_TitleListingResponseArray, allListings, Object(kAllListingsProperties))
RKWSLIB_RESULT(14, RESULT_WISHLIST_ITEMS, RK_WS_WishlistResponse, wishlist, Object(kWishlistProperties))
RKWSLIB_RESULT(15, RESULT_PURCHASE, RK_WS_PurchaseResponse, purchase, Object(kPurchaseProperties))
RKWSLIB_RESULT(16, RESULT_ADULT_VERIFICATION_ENABLED, RK_WS_AdultVerificationEnabledResponse, adultEnabled, Object(kAdultEnabledProperties))
RKWSLIB_RESULT(17, RESULT_ADULT_VERIFICATION_PIN, RK_WS_AdultVerificationPinResponse, adultPin, Object(kAdultPinProperties))
RKWSLIB_RESULT(18, RESULT_GIFT_CERTIFICATE, RK_WS_GiftCertificateResponse, giftCertificate, Object(kGiftCertificateProperties))
RKWSLIB_RESULT(19, RESULT_RENTAL_EXPIRATION, RK_WS_RentalExpirationResponse, rental, Object(kRentalProperties))
RKWSLIB_RESULT(20, RESULT_STREAMING_ASSET_LOCATION, RK_WS_StreamingAssetLocationResponse, streaming, Object(kStreamingProperties))
RKWSLIB_RESULT(21, RESULT_EMAIL_ADDRESS, RK_WS_EmailAddressResponse, email, Object(kEmailProperties))
RKWSLIB_RESULT(22, RESULT_BILLING_INFO, RK_WS_BillingInfoResponse, billing, Object(kBillingProperties))
RKWSLIB_RESULT(23, RESULT_PREPAID_CARD_BALANCE, RK_WS_PrePaidCardBalanceResponse, prepaid, Object(kPrepaidProperties))
RKWSLIB_RESULT(24, RESULT_CONFIG, RK_WS_ConfigResponse, config, Object(kConfigProperties))
RKWSLIB_RESULT(25, RESULT_SETTINGS_PAGE_INFO, RK_WS_SettingsPageInfoResponse, settingsPage, Object(kSettingsPageProperties))
RKWSLIB_RESULT(26, RESULT_FILE_TYPE, RK_WS_FileTypeResponse, fileType, Object(kFileTypeProperties))
RKWSLIB_RESULT(27, RESULT_TITLES_IN_WISHLIST, RK_WS_BoolArray, bools, Array(kBoolArray))
RKWSLIB_RESULT(28, RESULT_ORDER_TAX, RK_WS_OrderTaxResponse, orderTax, Object(kOrderTaxProperties))
RKWSLIB_RESULT(29, RESULT_THX_MEDIA_DIRECTOR, RK_WS_THXMediaDirectorResponse, thx, Object(kTHXProperties))
// clang-format on

#undef RKWSLIB_RESULT
