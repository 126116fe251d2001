/* Compiles the public header as C and reports its record layouts, so the tests can compare them
   with the C++ view of the same header. */
#include <stddef.h>

#include "RK_WS.h"

/* Expands to a two-element brace initializer: the record's sizeof, then the offsetof of the member
   named as last. Each row of rkws_c_layout is therefore {size, offset}. The table is built in C so
   a test can set it against the same pair computed in C++. A difference in either number points at
   padding, member types or member order that the two languages lay out differently. Tags left out
   of the designated-initializer list get zero in both slots, since the array has static storage.
   The array is sized RK_WS_TAG_LAST + 1 so the highest tag is a valid index. */
#define LAYOUT(Record, last)                                                                                           \
    {                                                                                                                  \
        sizeof(Record), offsetof(Record, last)                                                                         \
    }

/* Record size and offset of its last member, indexed by tag (reserved tags: zero). */
const size_t rkws_c_layout[RK_WS_TAG_LAST + 1][2] = {
    [RK_WS_TAG_HANDLE] = LAYOUT(RK_WS_Handle, instance),
    [RK_WS_TAG_STRING] = LAYOUT(RK_WS_String, text),
    [RK_WS_TAG_STANDARD_RESPONSE] = LAYOUT(RK_WS_StandardResponse, ResponseMessage),
    [RK_WS_TAG_NAVIGATION_NODE] = LAYOUT(RK_WS_NavigationNode, ParentID),
    [RK_WS_TAG_NAVIGATION_ARRAY] = LAYOUT(RK_WS_NavigationArray, items),
    [RK_WS_TAG_GENRE_LABEL_RESPONSE] = LAYOUT(RK_WS_GenreLabelResponse, LabelMessage),
    [RK_WS_TAG_BONUS_ASSET] = LAYOUT(RK_WS_BonusAsset, BonusType),
    [RK_WS_TAG_BONUS_ASSET_ARRAY] = LAYOUT(RK_WS_BonusAssetArray, items),
    [RK_WS_TAG_INT_ARRAY] = LAYOUT(RK_WS_IntArray, items),
    [RK_WS_TAG_ASSET_ARRAY] = LAYOUT(RK_WS_AssetArray, items),
    [RK_WS_TAG_ASSET] = LAYOUT(RK_WS_Asset, AudioAssetProfile),
    [RK_WS_TAG_PRODUCT] = LAYOUT(RK_WS_Product, RentalPeriod),
    [RK_WS_TAG_PRODUCT_ARRAY] = LAYOUT(RK_WS_ProductArray, items),
    [RK_WS_TAG_TITLE_LISTING] = LAYOUT(RK_WS_TitleListing, LoyaltyPointsForRent),
    [RK_WS_TAG_TITLE_LISTING_ARRAY] = LAYOUT(RK_WS_TitleListingArray, items),
    [RK_WS_TAG_TITLE_LISTING_RESPONSE] = LAYOUT(RK_WS_TitleListingResponse, RatingReason),
    [RK_WS_TAG_TITLE_LISTING_RESPONSE_ARRAY] = LAYOUT(RK_WS_TitleListingResponseArray, items),
    [RK_WS_TAG_TITLES_RESPONSE] = LAYOUT(RK_WS_TitlesResponse, Titles),
    [RK_WS_TAG_TITLES_RESPONSE_ARRAY] = LAYOUT(RK_WS_TitlesResponseArray, items),
    [RK_WS_TAG_TV_EPISODE] = LAYOUT(RK_WS_TvEpisode, EpisodeNumber),
    [RK_WS_TAG_TV_EPISODE_ARRAY] = LAYOUT(RK_WS_TvEpisodeArray, items),
    [RK_WS_TAG_TV_EPISODE_LIST_RESPONSE] = LAYOUT(RK_WS_TvEpisodeListResponse, Episodes),
    [RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE] = LAYOUT(RK_WS_AuthorizeDeviceResponse, DeviceName),
    [RK_WS_TAG_MY_VIDEO] = LAYOUT(RK_WS_MyVideo, StartTimeSeconds),
    [RK_WS_TAG_MY_VIDEO_ARRAY] = LAYOUT(RK_WS_MyVideoArray, items),
    [RK_WS_TAG_MY_VIDEOS_RESPONSE] = LAYOUT(RK_WS_MyVideosResponse, Titles),
    [RK_WS_TAG_WISHLIST_RESPONSE] = LAYOUT(RK_WS_WishlistResponse, SortOrder),
    [RK_WS_TAG_GIFT_CERTIFICATE_RESPONSE] = LAYOUT(RK_WS_GiftCertificateResponse, Balance),
    [RK_WS_TAG_ADULT_VERIFICATION_ENABLED_RESPONSE] =
        LAYOUT(RK_WS_AdultVerificationEnabledResponse, IsAdultVerificationEnabled),
    [RK_WS_TAG_ADULT_VERIFICATION_PIN_RESPONSE] = LAYOUT(RK_WS_AdultVerificationPinResponse, IsPinVerified),
    [RK_WS_TAG_PURCHASE_RESPONSE] = LAYOUT(RK_WS_PurchaseResponse, TransactionAuthNum),
    [RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE] =
        LAYOUT(RK_WS_StreamingAssetLocationResponse, HeartbeatPollInSeconds),
    [RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE] = LAYOUT(RK_WS_PrePaidCardBalanceResponse, Balance),
    [RK_WS_TAG_CONFIGURATION_ITEM] = LAYOUT(RK_WS_ConfigurationItem, Value),
    [RK_WS_TAG_CONFIG_RESPONSE] = LAYOUT(RK_WS_ConfigResponse, items),
    [RK_WS_TAG_BILLING_INFO_RESPONSE] = LAYOUT(RK_WS_BillingInfoResponse, CCType),
    [RK_WS_TAG_BILLING_INFO_AND_PPC_BALANCE_RESPONSE] = LAYOUT(RK_WS_BillingInfoAndPPCBalanceResponse, PPCardBalance),
    [RK_WS_TAG_SETTINGS_PAGE_INFO_RESPONSE] = LAYOUT(RK_WS_SettingsPageInfoResponse, DeviceName),
    [RK_WS_TAG_EMAIL_ADDRESS_RESPONSE] = LAYOUT(RK_WS_EmailAddressResponse, EmailAddress),
    [RK_WS_TAG_RECOMMENDED_TITLES_RESPONSE] = LAYOUT(RK_WS_RecommendedTitlesResponse, Titles),
    [RK_WS_TAG_ORDER_TAX_RESPONSE] = LAYOUT(RK_WS_OrderTaxResponse, Tax),
    [RK_WS_TAG_RENTAL_EXPIRATION_RESPONSE] = LAYOUT(RK_WS_RentalExpirationResponse, HoursRemaining),
    [RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS] = LAYOUT(RK_WS_TitleListingPurchasedForPass, ResponseMessage),
    [RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS_ARRAY] = LAYOUT(RK_WS_TitleListingPurchasedForPassArray, items),
    [RK_WS_TAG_FILE_TYPE_RESPONSE] = LAYOUT(RK_WS_FileTypeResponse, FileExtension),
    [RK_WS_TAG_VERSION] = LAYOUT(RK_WS_Version, revision),
    [RK_WS_TAG_BOOL_ARRAY] = LAYOUT(RK_WS_BoolArray, items),
    [RK_WS_TAG_IMAGE] = LAYOUT(RK_WS_Image, bytes),
    [RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE] = LAYOUT(RK_WS_TranslateTivoExternalIDResponse, TitleId),
    [RK_WS_TAG_TRANSLATE_SKU_ID_RESPONSE] = LAYOUT(RK_WS_TranslateSkuIDResponse, TitleID),
    [RK_WS_TAG_THX_MEDIA_DIRECTOR_RESPONSE] = LAYOUT(RK_WS_THXMediaDirectorResponse, ShortFormat),
};
