/*
 * RK_WS.h - C interface of the video-store service client.
 *
 * Every call returns an RK_WS_Status (0 success, negative failure). Structured results come back in
 * records that the caller provides and owns. Each record starts with typeTag, a pointer to a
 * separately allocated int holding the record's RK_WS_TypeTag; a null typeTag means the record holds
 * nothing. A call that fills a record tags it before it checks anything, so the caller releases the
 * record with RK_WS_release after every call, successful or not.
 *
 * A derived record begins with all members of its base record, in the base's order, so a pointer to
 * it is also a pointer to its base. Texts are zero-terminated arrays owned by the record.
 *
 * Threads: the client starts no threads and takes no locks of its own. A handle serves one thread
 * at a time; give each further thread a copy made with RK_WS_duplicate. Copies share nothing but
 * the database file of a file cache, which every cache operation opens for itself (waiting up to
 * 10 s for a busy database). Calls that take no handle may run on any thread.
 *
 * The service calls block their thread: each opens its own connection (and TLS session) to the
 * service, sends one request and reads the answer, unless the handle's cache answers. No call
 * retries. Every exchange is bounded: its answer to RKWS_MAX_ANSWER_BYTES (default 64 MiB, as
 * received and as decompressed), a single text value to RKWS_MAX_VALUE_BYTES (default 1 MiB) and
 * its whole time to RKWS_EXCHANGE_DEADLINE seconds (default 300); these environment variables are
 * read once. No exception leaves a call: an allocation failure ends it with RK_WS_ERR_GENERIC.
 *
 * This header is valid C (C99) and C++.
 */
#ifndef RK_WS_H
#define RK_WS_H

#include <stdint.h>
#include <time.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define RK_WS_API __attribute__((visibility("default")))
#else
#define RK_WS_API
#endif

/* ---- Status codes ------------------------------------------------------------------------- */

typedef int32_t RK_WS_Status;

enum RK_WS_StatusCode {
    RK_WS_OK = 0,

    /* Arguments, handle, generic failures. */
    RK_WS_ERR_INVALID_PARAMETER = -1000,
    RK_WS_ERR_IO = -1001,
    RK_WS_ERR_GENERIC = -1004,

    /* The service's ResponseCode of particular operations (named by operation and code). */
    RK_WS_ERR_AUTHORIZE_CODE_1 = -1005,
    RK_WS_ERR_AUTHORIZE_CODE_2 = -1006,
    RK_WS_ERR_PURCHASE_CODE_1 = -1007, /* also billing-info code 1 gives RK_WS_ERR_PURCHASE_CODE_2 */
    RK_WS_ERR_PURCHASE_CODE_2 = -1008,
    RK_WS_ERR_PURCHASE_CODE_3 = -1009,
    RK_WS_ERR_PURCHASE_CODE_4 = -1010,
    RK_WS_ERR_PURCHASE_CODE_5 = -1011,
    RK_WS_ERR_PURCHASE_CODE_6 = -1012,
    RK_WS_ERR_PURCHASE_CODE_7 = -1013,
    RK_WS_ERR_PURCHASE_CODE_8 = -1014,
    RK_WS_ERR_PURCHASE_CODE_9 = -1015,
    RK_WS_ERR_PURCHASE_CODE_10 = -1016,
    RK_WS_ERR_PURCHASE_CODE_11 = -1017,
    RK_WS_ERR_PURCHASE_CODE_12 = -1018,
    RK_WS_ERR_GIFT_CERTIFICATE_CODE_1 = -1019,
    RK_WS_ERR_GIFT_CERTIFICATE_CODE_2 = -1020,
    RK_WS_ERR_PURCHASE_CODE_21 = -1021,
    RK_WS_ERR_PURCHASE_CODE_22 = -1022,
    RK_WS_ERR_TAX_CODE_1 = -1023,
    RK_WS_ERR_TAX_CODE_2 = -1024,
    RK_WS_ERR_TAX_CODE_3 = -1025,
    RK_WS_ERR_TAX_CODE_11 = -1026,
    RK_WS_ERR_TAX_CODE_12 = -1027,
    RK_WS_ERR_PURCHASE_CODE_20 = -1028, /* also the tax calculation's code 20 */

    /* Local files, cache, settings and plain HTTP requests. */
    RK_WS_ERR_FILE = -1900,
    RK_WS_ERR_NOT_FOUND = -1901,
    RK_WS_ERR_NOT_MODIFIED = -1902,
    RK_WS_ERR_SETTING_NOT_FOUND = -1906,
    RK_WS_ERR_SETTING_DAMAGED = -1907,
    RK_WS_ERR_CACHE_OPEN = -1910,
    RK_WS_ERR_CACHE_FOLDER = -1911,
    RK_WS_ERR_NO_BANDWIDTH_URL = -1920,
    RK_WS_ERR_BAD_BANDWIDTH_URL = -1921,

    /* Connection. */
    RK_WS_ERR_CONNECT = -2011,
    RK_WS_ERR_EOF = -2012,

    /* HTTP failure: RK_WS_ERR_HTTP_BASE - e, e the toolkit's HTTP error (14 to 19, 29) or the HTTP
       status (100 to 599). An HTTP 404 answer gives -4404. */
    RK_WS_ERR_HTTP_BASE = -4000,

    /* TLS. */
    RK_WS_ERR_SSL_SETUP = -5000,
    RK_WS_ERR_SSL = -5030,

    /* SOAP fault, XML, encoding or validation failure: RK_WS_ERR_SOAP_BASE - e (e from 1 to 45). */
    RK_WS_ERR_SOAP_BASE = -6000
};

/* ---- Type tags ---------------------------------------------------------------------------- */

enum RK_WS_TypeTag {
    RK_WS_TAG_RESERVED = 0,
    RK_WS_TAG_HANDLE = 1,
    RK_WS_TAG_STRING = 2,
    RK_WS_TAG_STANDARD_RESPONSE = 3,
    RK_WS_TAG_NAVIGATION_NODE = 4,
    RK_WS_TAG_NAVIGATION_ARRAY = 5,
    RK_WS_TAG_GENRE_LABEL_RESPONSE = 6,
    RK_WS_TAG_BONUS_ASSET = 7,
    RK_WS_TAG_BONUS_ASSET_ARRAY = 8,
    RK_WS_TAG_INT_ARRAY = 9,
    RK_WS_TAG_ASSET_ARRAY = 10,
    RK_WS_TAG_ASSET = 11,
    RK_WS_TAG_PRODUCT = 12,
    RK_WS_TAG_PRODUCT_ARRAY = 13,
    RK_WS_TAG_TITLE_LISTING = 14,
    RK_WS_TAG_TITLE_LISTING_ARRAY = 15,
    RK_WS_TAG_TITLE_LISTING_RESPONSE = 16,
    RK_WS_TAG_TITLE_LISTING_RESPONSE_ARRAY = 17,
    RK_WS_TAG_TITLES_RESPONSE = 18,
    RK_WS_TAG_TITLES_RESPONSE_ARRAY = 19,
    RK_WS_TAG_TV_EPISODE = 20,
    RK_WS_TAG_TV_EPISODE_ARRAY = 21,
    RK_WS_TAG_TV_EPISODE_LIST_RESPONSE = 22,
    RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE = 23,
    RK_WS_TAG_MY_VIDEO = 24,
    RK_WS_TAG_MY_VIDEO_ARRAY = 25,
    RK_WS_TAG_MY_VIDEOS_RESPONSE = 26,
    RK_WS_TAG_WISHLIST_RESPONSE = 27,
    RK_WS_TAG_GIFT_CERTIFICATE_RESPONSE = 28,
    RK_WS_TAG_ADULT_VERIFICATION_ENABLED_RESPONSE = 29,
    RK_WS_TAG_ADULT_VERIFICATION_PIN_RESPONSE = 30,
    RK_WS_TAG_PURCHASE_RESPONSE = 31,
    RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE = 32,
    RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE = 33,
    RK_WS_TAG_CONFIGURATION_ITEM = 34,
    RK_WS_TAG_CONFIG_RESPONSE = 35,
    RK_WS_TAG_BILLING_INFO_RESPONSE = 36,
    RK_WS_TAG_BILLING_INFO_AND_PPC_BALANCE_RESPONSE = 37,
    RK_WS_TAG_SETTINGS_PAGE_INFO_RESPONSE = 38,
    RK_WS_TAG_EMAIL_ADDRESS_RESPONSE = 39,
    RK_WS_TAG_RECOMMENDED_TITLES_RESPONSE = 40,
    RK_WS_TAG_ORDER_TAX_RESPONSE = 41,
    RK_WS_TAG_RENTAL_EXPIRATION_RESPONSE = 42,
    RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS = 43,
    RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS_ARRAY = 44,
    /* 45 to 48 are reserved */
    RK_WS_TAG_FILE_TYPE_RESPONSE = 49,
    RK_WS_TAG_VERSION = 50,
    RK_WS_TAG_BOOL_ARRAY = 51,
    RK_WS_TAG_IMAGE = 52,
    RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE = 53,
    RK_WS_TAG_TRANSLATE_SKU_ID_RESPONSE = 54,
    RK_WS_TAG_THX_MEDIA_DIRECTOR_RESPONSE = 55,
    RK_WS_TAG_LAST = 55
};

/* ---- Shared argument types ---------------------------------------------------------------- */

/* Paging argument of the title, search, wishlist and my-videos calls; 1 is the first page. */
typedef struct RK_WS_PageInfo {
    int32_t CurrentPageNumber;
    int32_t ItemsPerPage;
} RK_WS_PageInfo;

/* Sort order of the wishlist, 0 to 3. */
typedef int32_t RK_WS_SortOrder;

/* ---- Records ------------------------------------------------------------------------------ */

/* An array record: typeTag, count, then a block of count elements (null exactly when count is 0). */
#define RK_WS_ARRAY_RECORD(Name, Element)                                                                              \
    typedef struct Name {                                                                                              \
        int* typeTag;                                                                                                  \
        uint32_t count;                                                                                                \
        Element* items;                                                                                                \
    } Name

/* The service handle (tag 1). A null instance means "no handle". */
struct RK_WS_HandleImpl;
typedef struct RK_WS_Handle {
    int* typeTag;
    struct RK_WS_HandleImpl* instance;
} RK_WS_Handle;

/* Tag 50: the library version. */
typedef struct RK_WS_Version {
    int* typeTag;
    int32_t major;
    int32_t minor;
    int32_t revision;
} RK_WS_Version;

/* Tag 2. */
typedef struct RK_WS_String {
    int* typeTag;
    uint32_t length; /* characters of text, without the terminator */
    char* text;
} RK_WS_String;

/* Tag 3; the leading members of every record derived from it. */
#define RK_WS_STANDARD_RESPONSE_MEMBERS                                                                                \
    int* typeTag;                                                                                                      \
    int32_t ResponseCode;                                                                                              \
    char* ResponseMessage;

typedef struct RK_WS_StandardResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
} RK_WS_StandardResponse;

/* Tags 4 and 5. */
typedef struct RK_WS_NavigationNode {
    int* typeTag;
    int32_t ID;
    char* Name;
    bool Visible;
    int32_t ParentID;
} RK_WS_NavigationNode;
RK_WS_ARRAY_RECORD(RK_WS_NavigationArray, RK_WS_NavigationNode);

/* Tag 6. */
typedef struct RK_WS_GenreLabelResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* Label;
    char* LabelMessage;
} RK_WS_GenreLabelResponse;

/* Tags 7 and 8. */
typedef struct RK_WS_BonusAsset {
    int* typeTag;
    int32_t BonusAssetID;
    int32_t Profile;
    int32_t BonusType;
} RK_WS_BonusAsset;
RK_WS_ARRAY_RECORD(RK_WS_BonusAssetArray, RK_WS_BonusAsset);

/* Tag 9: plain array of int. */
RK_WS_ARRAY_RECORD(RK_WS_IntArray, int32_t);

/* Tags 11 and 10. */
typedef struct RK_WS_Asset {
    int* typeTag;
    int32_t AssetAudioID;
    char* FileLocation;
    bool ContainsVideo;
    int32_t AudioAssetProfile;
} RK_WS_Asset;
RK_WS_ARRAY_RECORD(RK_WS_AssetArray, RK_WS_Asset);

/* Tags 12 and 13. */
typedef struct RK_WS_Product {
    int* typeTag;
    int32_t SkuID;
    int32_t PurchaseType;
    char* Price;
    RK_WS_IntArray AvailableAssets;
    char* ExpireDate;
    RK_WS_AssetArray AvailableAudioProfiles;
    int32_t RentalPeriod;
} RK_WS_Product;
RK_WS_ARRAY_RECORD(RK_WS_ProductArray, RK_WS_Product);

/* Tag 14; the leading members of the records derived from it. */
#define RK_WS_TITLE_LISTING_MEMBERS                                                                                    \
    int* typeTag;                                                                                                      \
    int32_t TitleID;                                                                                                   \
    char* TitleName;                                                                                                   \
    char* BoxArtPrefix;                                                                                                \
    int16_t TitlePosition;                                                                                             \
    int32_t EpisodeNumber;                                                                                             \
    RK_WS_BonusAssetArray BonusAssets;                                                                                 \
    bool IsTvListing;                                                                                                  \
    char* MPAARating;                                                                                                  \
    RK_WS_ProductArray AvailableProducts;                                                                              \
    bool IsTHXMediaDirectorEnabled;                                                                                    \
    bool IsTHXMediaDirectorEnabledForTrailer;                                                                          \
    char* CHVRSRating;                                                                                                 \
    char* LoyaltyPointsForBuy;                                                                                         \
    char* LoyaltyPointsForRent;

typedef struct RK_WS_TitleListing {
    RK_WS_TITLE_LISTING_MEMBERS
} RK_WS_TitleListing;
RK_WS_ARRAY_RECORD(RK_WS_TitleListingArray, RK_WS_TitleListing);

/* Tags 16 (derived from 14) and 17. */
typedef struct RK_WS_TitleListingResponse {
    RK_WS_TITLE_LISTING_MEMBERS
    int32_t ResponseCode;
    char* ResponseMessage;
    char* Synopsis;
    int32_t UserRating;
    char* Directors;
    char* Actors;
    char* Writers;
    char* Producers;
    char* Copyright;
    char* RunTime;
    char* RatingReason;
} RK_WS_TitleListingResponse;
RK_WS_ARRAY_RECORD(RK_WS_TitleListingResponseArray, RK_WS_TitleListingResponse);

/* Tags 18 (derived from 3) and 19. */
typedef struct RK_WS_TitlesResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    int32_t GenreID;
    int16_t CurrentPageNumber;
    int16_t ItemsPerPage;
    int16_t TotalPages;
    int16_t TotalItems;
    RK_WS_TitleListingArray Titles;
} RK_WS_TitlesResponse;
RK_WS_ARRAY_RECORD(RK_WS_TitlesResponseArray, RK_WS_TitlesResponse);

/* Tags 20, 21 and 22 (derived from 3). */
typedef struct RK_WS_TvEpisode {
    int* typeTag;
    int32_t EpisodeID;
    char* EpisodeName;
    int32_t EpisodeNumber;
} RK_WS_TvEpisode;
RK_WS_ARRAY_RECORD(RK_WS_TvEpisodeArray, RK_WS_TvEpisode);

typedef struct RK_WS_TvEpisodeListResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    RK_WS_TvEpisodeArray Episodes;
} RK_WS_TvEpisodeListResponse;

/* Tag 23 (derived from 3). */
typedef struct RK_WS_AuthorizeDeviceResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* AuthToken;
    char* EmailAddress;
    bool IsAdultVerificationEnabled;
    char* DeviceID;
    char* DeviceName;
} RK_WS_AuthorizeDeviceResponse;

/* Tag 24 (derived from 14): one purchased title; the leading members of tag 43. */
#define RK_WS_MY_VIDEO_MEMBERS                                                                                         \
    RK_WS_TITLE_LISTING_MEMBERS                                                                                        \
    int32_t EpisodeID;                                                                                                 \
    int32_t TvListingTitleID;                                                                                          \
    int32_t PurchaseType;                                                                                              \
    int32_t Status;                                                                                                    \
    char* RentalPeriod;                                                                                                \
    int32_t PassID;                                                                                                    \
    int32_t PlayStatus;                                                                                                \
    int32_t StartTimeSeconds;

typedef struct RK_WS_MyVideo {
    RK_WS_MY_VIDEO_MEMBERS
} RK_WS_MyVideo;
RK_WS_ARRAY_RECORD(RK_WS_MyVideoArray, RK_WS_MyVideo);

/* Tag 26 (derived from 3); the leading members of tag 27. */
#define RK_WS_MY_VIDEOS_RESPONSE_MEMBERS                                                                               \
    RK_WS_STANDARD_RESPONSE_MEMBERS                                                                                    \
    int16_t CurrentPageNumber;                                                                                         \
    int16_t ItemsPerPage;                                                                                              \
    int16_t TotalPages;                                                                                                \
    int16_t TotalItems;                                                                                                \
    RK_WS_MyVideoArray Titles;

typedef struct RK_WS_MyVideosResponse {
    RK_WS_MY_VIDEOS_RESPONSE_MEMBERS
} RK_WS_MyVideosResponse;

/* Tag 27 (derived from 26). */
typedef struct RK_WS_WishlistResponse {
    RK_WS_MY_VIDEOS_RESPONSE_MEMBERS
    int32_t SortOrder;
} RK_WS_WishlistResponse;

/* Tags 28 to 30 (derived from 3). */
typedef struct RK_WS_GiftCertificateResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    int32_t Balance;
} RK_WS_GiftCertificateResponse;

typedef struct RK_WS_AdultVerificationEnabledResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    bool IsAdultVerificationEnabled;
} RK_WS_AdultVerificationEnabledResponse;

typedef struct RK_WS_AdultVerificationPinResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    bool IsPinVerified;
} RK_WS_AdultVerificationPinResponse;

/* Tag 31 (derived from 3). */
typedef struct RK_WS_PurchaseResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    int32_t PassID;
    int32_t TransactionID;
    char* TransactionAuthNum;
} RK_WS_PurchaseResponse;

/* Tag 32 (derived from 3). */
typedef struct RK_WS_StreamingAssetLocationResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* StreamingAssetLocation;
    int32_t AssetID;
    char* StreamID;
    char* DRMServerURL;
    char* DRMACKServerURL;
    int32_t Status;
    int32_t StartTimeSeconds;
    char* HeartbeatURL;
    int32_t HeartbeatPollInSeconds;
} RK_WS_StreamingAssetLocationResponse;

/* Tag 33 (derived from 3). */
typedef struct RK_WS_PrePaidCardBalanceResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    int32_t Balance;
} RK_WS_PrePaidCardBalanceResponse;

/* Tags 34 and 35 (derived from 3; its items lie directly in the response, without an array tag). */
typedef struct RK_WS_ConfigurationItem {
    int* typeTag;
    char* Key;
    char* Value;
} RK_WS_ConfigurationItem;

typedef struct RK_WS_ConfigResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    uint32_t count;
    RK_WS_ConfigurationItem* items;
} RK_WS_ConfigResponse;

/* Tag 36 (derived from 3). */
typedef struct RK_WS_BillingInfoResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* CCLastFour;
    int32_t CCTypeID;
    char* CCType;
} RK_WS_BillingInfoResponse;

/* Tag 37: no response code of its own. */
typedef struct RK_WS_BillingInfoAndPPCBalanceResponse {
    int* typeTag;
    RK_WS_BillingInfoResponse BillingInfo;
    RK_WS_PrePaidCardBalanceResponse PPCardBalance;
} RK_WS_BillingInfoAndPPCBalanceResponse;

/* Tags 38 to 42 (derived from 3). */
typedef struct RK_WS_SettingsPageInfoResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* Account;
    char* DeviceID;
    char* DeviceName;
} RK_WS_SettingsPageInfoResponse;

typedef struct RK_WS_EmailAddressResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* EmailAddress;
} RK_WS_EmailAddressResponse;

typedef struct RK_WS_RecommendedTitlesResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    RK_WS_TitleListingArray Titles;
} RK_WS_RecommendedTitlesResponse;

typedef struct RK_WS_OrderTaxResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* SubTotal;
    char* TotalPrice;
    char* Tax;
} RK_WS_OrderTaxResponse;

typedef struct RK_WS_RentalExpirationResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    bool ShouldDisplay;
    int32_t HoursRemaining;
} RK_WS_RentalExpirationResponse;

/* Tags 43 (derived from 24) and 44. */
typedef struct RK_WS_TitleListingPurchasedForPass {
    RK_WS_MY_VIDEO_MEMBERS
    int32_t ResponseCode;
    char* ResponseMessage;
} RK_WS_TitleListingPurchasedForPass;
RK_WS_ARRAY_RECORD(RK_WS_TitleListingPurchasedForPassArray, RK_WS_TitleListingPurchasedForPass);

/* Tag 49: the schema's enumeration numbers of the device's file type. */
typedef struct RK_WS_FileTypeResponse {
    int* typeTag;
    int32_t DRMProvider;
    int32_t AccessType;
    int32_t FileProfile;
    int32_t VideoFormat;
    int32_t FileExtension;
} RK_WS_FileTypeResponse;

/* Tag 51: plain array of bool. */
RK_WS_ARRAY_RECORD(RK_WS_BoolArray, bool);

/* Tag 52. */
typedef struct RK_WS_Image {
    int* typeTag;
    int32_t kind;
    uint32_t size;
    unsigned char* bytes;
} RK_WS_Image;

/* Tags 53 to 55 (derived from 3). */
typedef struct RK_WS_TranslateTivoExternalIDResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* TivoExternalId;
    int32_t TitleId;
} RK_WS_TranslateTivoExternalIDResponse;

typedef struct RK_WS_TranslateSkuIDResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    int32_t TitleID;
} RK_WS_TranslateSkuIDResponse;

typedef struct RK_WS_THXMediaDirectorResponse {
    RK_WS_STANDARD_RESPONSE_MEMBERS
    char* LongFormat;
    char* ShortFormat;
} RK_WS_THXMediaDirectorResponse;

/* ---- Calls -------------------------------------------------------------------------------- */

/* Frees everything the record owns, by its tag, and leaves it untagged. A record without a tag is
   left alone (0). A tag above RK_WS_TAG_LAST (or negative) gives RK_WS_ERR_INVALID_PARAMETER and
   frees nothing. Also releases RK_WS_Handle. */
RK_WS_API RK_WS_Status RK_WS_release(void* record);

/* Service test calls: ask the streaming service for an error answer or a time-out and return the
   status the client makes of it. The record is tagged as a standard response. */
RK_WS_API RK_WS_Status RK_WS_returnError(RK_WS_Handle* handle, RK_WS_StandardResponse* result);
RK_WS_API RK_WS_Status RK_WS_returnTimeout(RK_WS_Handle* handle, RK_WS_StandardResponse* result);

/* ---- Handle, set-up and environments ---------------------------------------------------- */

/* Box-art size number 0 to 12. */
typedef int32_t RK_WS_BoxArtSize;

/* Service environments: 0 "stgapi", 1 "stg", 2 "production"; any other number (3 "default") asks
   the service which environment this device belongs to. */
typedef int32_t RK_WS_EnvNum;
/* The environment in use, 0 to 2. */
typedef int32_t RK_WS_EnvID;
enum { RK_WS_ENV_STGAPI = 0, RK_WS_ENV_STG = 1, RK_WS_ENV_PRODUCTION = 2, RK_WS_ENV_DEFAULT = 3 };

/* Access type: 1 download, 2 stream; any other number asks the service. */
typedef int32_t RK_WS_AccessType;
enum { RK_WS_ACCESS_DOWNLOAD = 1, RK_WS_ACCESS_STREAM = 2 };

/* Kind of response cache (RK_WS_SetupParams.CacheType). */
enum RK_WS_CacheTypes {
    RK_WS_CACHE_NONE = 0,   /* no response cache */
    RK_WS_CACHE_MEMORY = 1, /* an in-memory database of the handle's own (copies get no cache) */
    RK_WS_CACHE_FILE = 2    /* a database file in CachePath, shared with the handle's copies */
};

/* What a response cache keeps (RK_WS_SetupParams.CacheData bits). */
enum RK_WS_CacheDataBits {
    RK_WS_CACHE_DATA_METADATA = 1, /* catalogue responses */
    RK_WS_CACHE_DATA_BOXART = 2,   /* box-art images */
    RK_WS_CACHE_DATA_USERDATA = 4  /* per-user responses and wishlist flags */
};

/* Set-up of a handle. A null text means that the field is not given. */
typedef struct RK_WS_SetupParams {
    const char* APIKey;              /* required */
    const char* AuthToken;           /* optional */
    const char* DestinationUniqueID; /* required, at most 350 characters */
    int32_t DestinationTypeID;
    const char* UserName;       /* required */
    const char* Password;       /* required */
    const char* ServiceBaseURL; /* not read: the base URL follows from Type and EnvNum */
    enum ContentType {
        RK_WS_CONTENT_REGULAR = 0,
        RK_WS_CONTENT_ADULT = 1,
        /* The field is a 32-bit number: a caller may give any value. */
        RK_WS_CONTENT_TYPE_LOWEST = -0x7FFFFFFF - 1,
        RK_WS_CONTENT_TYPE_HIGHEST = 0x7FFFFFFF
    } Type;
    RK_WS_EnvNum EnvNum;
    int32_t CacheType;     /* RK_WS_CacheTypes */
    uint32_t CacheData;    /* RK_WS_CacheDataBits */
    uint32_t CacheLimit;   /* bytes; with a cache 0 (no limit) or at least 358400 */
    const char* CachePath; /* folder of the cache files; required for a file cache */
    const char* ProxyHost;
    int32_t ProxyPort;
    const char* ProxyUserName;
    const char* ProxyPassword;
    RK_WS_AccessType AccessType;
    const char* ApplicationRevision;
    const char* firmwareVersion;
    const char* modelNumber;
} RK_WS_SetupParams;

typedef struct RK_WS_EnvItem {
    int32_t envNum;
    const char* name;
} RK_WS_EnvItem;

/* Static data: no tag, never released. */
typedef struct RK_WS_EnvList {
    uint32_t count;
    const RK_WS_EnvItem* items;
} RK_WS_EnvList;

/* Builds a handle from params. The handle is filled before any check: release it with RK_WS_release
   whatever the status (after a failure it is already empty). Blocks on the network: with EnvNum
   other than 0 to 2 it asks the service for the device's environment, and with an AccessType other
   than 1 or 2 it asks the service for the device's file type (a failure there gives access type 0,
   not a failed set-up). With a cache it opens the database (a file that cannot be opened as one is
   replaced once) and refreshes it: the catalogue's last load time is asked of the service and the
   cached user data is dropped. Prints the chosen base URL, and the User-Agent when there is one, to
   standard output. The first call of the process prepares the TLS library for all threads.
   RK_WS_ERR_INVALID_PARAMETER: a required field missing or empty, CachePath missing for a file
   cache, DestinationUniqueID longer than 350 characters, CacheLimit from 1 to 358399 with a cache;
   RK_WS_ERR_CACHE_FOLDER: the cache folder cannot be made; RK_WS_ERR_SSL_SETUP;
   RK_WS_ERR_CONNECT: the environment query could not connect; RK_WS_ERR_CACHE_OPEN. */
RK_WS_API RK_WS_Status RK_WS_initialize(RK_WS_Handle* handle, const RK_WS_SetupParams* params);
/* Makes copy a handle of its own with source's settings as they are now (token, access type, base
   URL, bandwidth test URL), for use on another thread. No network I/O, no output. A file cache is
   shared through its database file (opened, never replaced); a memory cache is not copied. The copy
   is filled before any check: release it whatever the status. RK_WS_ERR_INVALID_PARAMETER: source
   has no instance; RK_WS_ERR_SSL_SETUP; RK_WS_ERR_CACHE_OPEN: the cache file could not be opened
   (the copy keeps its instance and answers without cache). */
RK_WS_API RK_WS_Status RK_WS_duplicate(RK_WS_Handle* copy, const RK_WS_Handle* source);
/* Tagged record (tag 50): release it. */
RK_WS_API RK_WS_Status RK_WS_getVersion(RK_WS_Version* version);
RK_WS_API RK_WS_Status RK_WS_getAvailableEnvLists(RK_WS_EnvList* list);
/* Asks the service which environment the device belongs to (network, blocking); the handle keeps
   its own environment. RK_WS_ERR_IO when the service cannot be reached. */
RK_WS_API RK_WS_Status RK_WS_getDefaultEnvID(RK_WS_Handle* handle, int* envID);
/* The environment the handle uses. */
RK_WS_API RK_WS_Status RK_WS_getDeviceEnv(RK_WS_Handle* handle, int* envID);

/* The service configuration (account services); RK_WS_checkBandwidth reads its test URL. */
RK_WS_API RK_WS_Status RK_WS_getConfig(RK_WS_Handle* handle, RK_WS_ConfigResponse* result);

/* ---- Response cache ----------------------------------------------------------------------- */

RK_WS_API RK_WS_Status RK_WS_shouldUpdateCache(RK_WS_Handle* handle, const char* utcTime, bool* shouldUpdate);
RK_WS_API RK_WS_Status RK_WS_getLastCacheLoadTimeUTC(RK_WS_Handle* handle, RK_WS_String* utcTime);
/* For the bits of mask the handle's cache keeps: 1 asks the service for the catalogue's last load
   time and drops the cached catalogue when it changed; 2 marks every stored image for revalidation;
   4 drops the cached user data. Always RK_WS_OK for a handle. */
RK_WS_API RK_WS_Status RK_WS_updateLocalCache(RK_WS_Handle* handle, uint32_t mask);
/* Deletes the cache files in folder ("*.jpg", "*.rk", "rkws*"); no handle needed. Do not call it
   while handles use that folder. */
RK_WS_API RK_WS_Status RK_WS_clearLocalCache(const char* folder);

/* ---- Plain HTTP requests ------------------------------------------------------------------ */

/* The service's current time (blocking, network); any thread. */
RK_WS_API RK_WS_Status RK_WS_getServerTime(time_t* utc);
/* Times a download of up to 200 KiB from the service's test URL (blocking, network); the URL is
   asked of the service once per handle. */
RK_WS_API RK_WS_Status RK_WS_checkBandwidth(RK_WS_Handle* handle, uint32_t* bitsPerSecond);

/* ---- Catalogue calls ---------------------------------------------------------------------- */
/* purchaseType: 0 rent, 1 buy, 2 any. typeFilter: 0 any, 1 tv, 2 movies. */

RK_WS_API RK_WS_Status RK_WS_getNavigation(RK_WS_Handle* handle, RK_WS_NavigationArray* result);
RK_WS_API RK_WS_Status RK_WS_getGenreLabel(RK_WS_Handle* handle, int genreID, RK_WS_GenreLabelResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTitles(
    RK_WS_Handle* handle, int genreID, const RK_WS_PageInfo* page, int purchaseType, RK_WS_TitlesResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTitlesByGenreIDs(RK_WS_Handle* handle, uint32_t count, const int* genreIDs,
    const RK_WS_PageInfo* page, int purchaseType, RK_WS_TitlesResponseArray* result);
RK_WS_API RK_WS_Status RK_WS_getTitleListing(RK_WS_Handle* handle, int titleID, RK_WS_TitleListingResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTvEpisodeListing(
    RK_WS_Handle* handle, int episodeID, RK_WS_TitleListingResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTvEpisodeListByTitleID(
    RK_WS_Handle* handle, int titleID, RK_WS_TvEpisodeListResponse* result);
RK_WS_API RK_WS_Status RK_WS_getAllTvEpisodeListings(
    RK_WS_Handle* handle, int titleID, RK_WS_TitleListingResponseArray* result);
RK_WS_API RK_WS_Status RK_WS_translateTivoExternalID(
    RK_WS_Handle* handle, const char* externalID, RK_WS_TranslateTivoExternalIDResponse* result);
RK_WS_API RK_WS_Status RK_WS_translateSkuID(RK_WS_Handle* handle, int skuID, RK_WS_TranslateSkuIDResponse* result);
RK_WS_API RK_WS_Status RK_WS_searchForTitle(RK_WS_Handle* handle, const RK_WS_PageInfo* page, int purchaseType,
    int typeFilter, const char* query, RK_WS_TitlesResponse* result);
RK_WS_API RK_WS_Status RK_WS_searchForTitleDetail(RK_WS_Handle* handle, const RK_WS_PageInfo* page, int purchaseType,
    int typeFilter, const char* query, RK_WS_TitlesResponse* result);
RK_WS_API RK_WS_Status RK_WS_getRecommendedTitles(
    RK_WS_Handle* handle, int titleID, RK_WS_RecommendedTitlesResponse* result);
RK_WS_API RK_WS_Status RK_WS_getFileType(RK_WS_Handle* handle, RK_WS_FileTypeResponse* result);

/* ---- Account, wishlist and purchase calls ------------------------------------------------ */
/* Through the account service of the handle's access type (1 download, otherwise streaming).
   sortOrder 0 to 3; typeFilter 0 any, 1 tv, 2 movies; purchaseType 0 rent, 1 buy, 2 any;
   watchStatus 0 WatchNow, 1 RentAgain, 2 NotAvailable, 3 Undefined. */

/* On success the handle signs its following requests with the new token (authorize) or with an
   empty one (deactivate), and the cached user data is dropped. */
RK_WS_API RK_WS_Status RK_WS_authorizeDevice(RK_WS_Handle* handle, int pin, RK_WS_AuthorizeDeviceResponse* result);
RK_WS_API RK_WS_Status RK_WS_deactivateDevice(RK_WS_Handle* handle, RK_WS_StandardResponse* result);
RK_WS_API RK_WS_Status RK_WS_checkAuthToken(RK_WS_Handle* handle, bool* valid);
RK_WS_API RK_WS_Status RK_WS_getCountryID(RK_WS_Handle* handle, int* countryID);
RK_WS_API RK_WS_Status RK_WS_getEmailAddress(RK_WS_Handle* handle, RK_WS_EmailAddressResponse* result);
RK_WS_API RK_WS_Status RK_WS_getBillingInfo(RK_WS_Handle* handle, RK_WS_BillingInfoResponse* result);
RK_WS_API RK_WS_Status RK_WS_getPrePaidCardBalance(RK_WS_Handle* handle, RK_WS_PrePaidCardBalanceResponse* result);
RK_WS_API RK_WS_Status RK_WS_getSettingsPageInfo(RK_WS_Handle* handle, RK_WS_SettingsPageInfoResponse* result);
RK_WS_API RK_WS_Status RK_WS_doPurchaseSavedBilling(
    RK_WS_Handle* handle, int skuID, const char* ipAddress, bool usePrepaidFund, RK_WS_PurchaseResponse* result);
RK_WS_API RK_WS_Status RK_WS_assignGiftCertificateToUser(
    RK_WS_Handle* handle, const char* code, RK_WS_GiftCertificateResponse* result);
RK_WS_API RK_WS_Status RK_WS_checkAdultVerificationEnabled(
    RK_WS_Handle* handle, RK_WS_AdultVerificationEnabledResponse* result);
/* The PIN goes out as at least four digits ("%04d"). */
RK_WS_API RK_WS_Status RK_WS_checkAdultVerificationPin(
    RK_WS_Handle* handle, int pin, RK_WS_AdultVerificationPinResponse* result);
RK_WS_API RK_WS_Status RK_WS_checkRentalExpiration(
    RK_WS_Handle* handle, int passID, RK_WS_RentalExpirationResponse* result);
RK_WS_API RK_WS_Status RK_WS_getWishlistItems(RK_WS_Handle* handle, RK_WS_SortOrder sortOrder,
    const RK_WS_PageInfo* page, int typeFilter, RK_WS_WishlistResponse* result);
RK_WS_API RK_WS_Status RK_WS_addItemToWishlist(RK_WS_Handle* handle, int titleID, RK_WS_StandardResponse* result);
RK_WS_API RK_WS_Status RK_WS_removeItemFromWishlist(RK_WS_Handle* handle, int titleID, RK_WS_StandardResponse* result);
RK_WS_API RK_WS_Status RK_WS_removeAllItemsFromWishlist(RK_WS_Handle* handle, RK_WS_StandardResponse* result);
/* Answered from the cached wishlist flag when there is one, else from the title's listing. */
RK_WS_API RK_WS_Status RK_WS_checkTitleInWishlist(RK_WS_Handle* handle, int titleID, bool* inWishlist);
/* One bool per asked title, in the order asked: whether it is on the wishlist (read page by page). */
RK_WS_API RK_WS_Status RK_WS_checkTitlesInWishlist(
    RK_WS_Handle* handle, uint32_t count, const int* titleIDs, int typeFilter, RK_WS_BoolArray* result);
RK_WS_API RK_WS_Status RK_WS_getMyVideos(RK_WS_Handle* handle, const RK_WS_PageInfo* page, int purchaseType,
    int typeFilter, int watchStatus, RK_WS_MyVideosResponse* result);
RK_WS_API RK_WS_Status RK_WS_checkForPurchasedTitle(RK_WS_Handle* handle, int titleID, bool* purchased);

/* ---- Box art ------------------------------------------------------------------------------ */
/* prefix: the title's box-art prefix, a plain name (no "/", "\\", ".." or control characters). */

/* A local file path of the image (file cache with box art), else its web address. */
RK_WS_API RK_WS_Status RK_WS_getBoxArtImage(
    RK_WS_Handle* handle, RK_WS_BoxArtSize size, const char* prefix, RK_WS_String* image);
/* The image's bytes (kind 0). */
RK_WS_API RK_WS_Status RK_WS_getBoxArtImageData(
    RK_WS_Handle* handle, RK_WS_BoxArtSize size, const char* prefix, RK_WS_Image* image);

/* ---- Streaming calls ---------------------------------------------------------------------- */
/* Always on the streaming service, whatever the handle's access type. fileProfile 0 to 10,
   audioProfile 0 to 5, bonusAssetType 0 (trailer), streamStatus 0 play, 1 stopped, 2 paused,
   3 resumeplay, 4 errorinplayback. */

RK_WS_API RK_WS_Status RK_WS_checkForPurchasedSku(RK_WS_Handle* handle, int skuID, bool* purchased);
RK_WS_API RK_WS_Status RK_WS_setAudioDefaultProperty(
    RK_WS_Handle* handle, int audioProfile, RK_WS_StandardResponse* result);
RK_WS_API RK_WS_Status RK_WS_getAudioDefaultProperty(RK_WS_Handle* handle, int* audioProfile);
RK_WS_API RK_WS_Status RK_WS_getStreamingAssetLocation(
    RK_WS_Handle* handle, int passID, int fileProfile, RK_WS_StreamingAssetLocationResponse* result);
RK_WS_API RK_WS_Status RK_WS_getStreamingBonusAssetLocation(
    RK_WS_Handle* handle, int bonusAssetID, RK_WS_StreamingAssetLocationResponse* result);
RK_WS_API RK_WS_Status RK_WS_loadLastStreamingAssetLocation(
    RK_WS_Handle* handle, int passID, int fileProfile, RK_WS_StreamingAssetLocationResponse* result);
RK_WS_API RK_WS_Status RK_WS_manageStreamingInstanceStatus(
    RK_WS_Handle* handle, const char* streamID, int streamStatus, int stopTimeSeconds, RK_WS_StandardResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTHXMediaDirector(
    RK_WS_Handle* handle, int passID, int fileProfile, int audioProfile, RK_WS_THXMediaDirectorResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTHXMediaDirectorBonusAsset(RK_WS_Handle* handle, int bonusAssetID, int fileProfile,
    int bonusAssetType, RK_WS_THXMediaDirectorResponse* result);
RK_WS_API RK_WS_Status RK_WS_calcOrderTax(RK_WS_Handle* handle, int skuID, RK_WS_OrderTaxResponse* result);
RK_WS_API RK_WS_Status RK_WS_getBillingInfoAndPPCBalance(
    RK_WS_Handle* handle, RK_WS_BillingInfoAndPPCBalanceResponse* result);
RK_WS_API RK_WS_Status RK_WS_getTitleListingPurchaseds(RK_WS_Handle* handle, uint32_t count, const int* passIDs,
    RK_WS_TitleListingPurchasedForPassArray* result);  // frozen: exported name
RK_WS_API RK_WS_Status RK_WS_removeAllMyPurchases(
    RK_WS_Handle* handle, const char* password, RK_WS_StandardResponse* result);

/* ---- Calls answered on the device --------------------------------------------------------- */

/* The device's own IPv4 address in dotted-decimal text. */
RK_WS_API RK_WS_Status RK_WS_getLocalIPAddr(RK_WS_Handle* handle, RK_WS_String* result);
RK_WS_API RK_WS_Status RK_WS_getDestinationUniqueID(RK_WS_String* result);
RK_WS_API RK_WS_Status RK_WS_getUserAgent(RK_WS_Handle* handle, RK_WS_String* result);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* RK_WS_H */
