// Type tags of the result records, by record type, and the tagging every call does first: zero the
// record, give it its tag and tag the embedded records its layout always carries, so that the caller
// can release it whatever happens next.
#ifndef RK_RECORDS_H
#define RK_RECORDS_H

#include <cstring>
#include <type_traits>

#include "RK_WS.h"

// Zeroes a record and gives it its tag. The record must hold nothing (untagged or released).
template <class Record> inline void RK_WS_tagRecord(Record& record, int tag)
{
    static_assert(std::is_trivially_copyable<Record>::value, "records are plain C structs");
    std::memset(static_cast<void*>(&record), 0, sizeof record);
    record.typeTag = new int(tag);
}

// Allocates a zero-filled block of n elements for an array record (or for the count and items of
// RK_WS_ConfigResponse) and tags every element with elementTag; plain arrays of numbers are only
// zero-filled. Nothing is allocated for n = 0. Returns the block.
template <class Element>
inline Element* RK_WS_newItems(uint32_t& count, Element*& items, uint32_t n, int elementTag = 0)
{
    count = 0;
    items = nullptr;
    if (n == 0)
        return nullptr;
    items = new Element[n]();
    count = n;
    if constexpr (!std::is_arithmetic<Element>::value) {
        for (uint32_t i = 0; i < n; ++i)
            items[i].typeTag = new int(elementTag);
    }
    return items;
}

template <class ArrayRecord> inline auto* RK_WS_newItems(ArrayRecord& array, uint32_t n, int elementTag = 0)
{
    return RK_WS_newItems(array.count, array.items, n, elementTag);
}

template <class Record> struct RecordTag;

#define RKWS_RECORD_TAG(Record, tag)                                                                                   \
    template <> struct RecordTag<Record> {                                                                             \
        static constexpr int value = tag;                                                                              \
    }

RKWS_RECORD_TAG(RK_WS_String, RK_WS_TAG_STRING);
RKWS_RECORD_TAG(RK_WS_StandardResponse, RK_WS_TAG_STANDARD_RESPONSE);
RKWS_RECORD_TAG(RK_WS_NavigationNode, RK_WS_TAG_NAVIGATION_NODE);
RKWS_RECORD_TAG(RK_WS_NavigationArray, RK_WS_TAG_NAVIGATION_ARRAY);
RKWS_RECORD_TAG(RK_WS_GenreLabelResponse, RK_WS_TAG_GENRE_LABEL_RESPONSE);
RKWS_RECORD_TAG(RK_WS_BonusAsset, RK_WS_TAG_BONUS_ASSET);
RKWS_RECORD_TAG(RK_WS_BonusAssetArray, RK_WS_TAG_BONUS_ASSET_ARRAY);
RKWS_RECORD_TAG(RK_WS_IntArray, RK_WS_TAG_INT_ARRAY);
RKWS_RECORD_TAG(RK_WS_AssetArray, RK_WS_TAG_ASSET_ARRAY);
RKWS_RECORD_TAG(RK_WS_Asset, RK_WS_TAG_ASSET);
RKWS_RECORD_TAG(RK_WS_Product, RK_WS_TAG_PRODUCT);
RKWS_RECORD_TAG(RK_WS_ProductArray, RK_WS_TAG_PRODUCT_ARRAY);
RKWS_RECORD_TAG(RK_WS_TitleListing, RK_WS_TAG_TITLE_LISTING);
RKWS_RECORD_TAG(RK_WS_TitleListingArray, RK_WS_TAG_TITLE_LISTING_ARRAY);
RKWS_RECORD_TAG(RK_WS_TitleListingResponse, RK_WS_TAG_TITLE_LISTING_RESPONSE);
RKWS_RECORD_TAG(RK_WS_TitleListingResponseArray, RK_WS_TAG_TITLE_LISTING_RESPONSE_ARRAY);
RKWS_RECORD_TAG(RK_WS_TitlesResponse, RK_WS_TAG_TITLES_RESPONSE);
RKWS_RECORD_TAG(RK_WS_TitlesResponseArray, RK_WS_TAG_TITLES_RESPONSE_ARRAY);
RKWS_RECORD_TAG(RK_WS_TvEpisode, RK_WS_TAG_TV_EPISODE);
RKWS_RECORD_TAG(RK_WS_TvEpisodeArray, RK_WS_TAG_TV_EPISODE_ARRAY);
RKWS_RECORD_TAG(RK_WS_TvEpisodeListResponse, RK_WS_TAG_TV_EPISODE_LIST_RESPONSE);
RKWS_RECORD_TAG(RK_WS_AuthorizeDeviceResponse, RK_WS_TAG_AUTHORIZE_DEVICE_RESPONSE);
RKWS_RECORD_TAG(RK_WS_MyVideo, RK_WS_TAG_MY_VIDEO);
RKWS_RECORD_TAG(RK_WS_MyVideoArray, RK_WS_TAG_MY_VIDEO_ARRAY);
RKWS_RECORD_TAG(RK_WS_MyVideosResponse, RK_WS_TAG_MY_VIDEOS_RESPONSE);
RKWS_RECORD_TAG(RK_WS_WishlistResponse, RK_WS_TAG_WISHLIST_RESPONSE);
RKWS_RECORD_TAG(RK_WS_GiftCertificateResponse, RK_WS_TAG_GIFT_CERTIFICATE_RESPONSE);
RKWS_RECORD_TAG(RK_WS_AdultVerificationEnabledResponse, RK_WS_TAG_ADULT_VERIFICATION_ENABLED_RESPONSE);
RKWS_RECORD_TAG(RK_WS_AdultVerificationPinResponse, RK_WS_TAG_ADULT_VERIFICATION_PIN_RESPONSE);
RKWS_RECORD_TAG(RK_WS_PurchaseResponse, RK_WS_TAG_PURCHASE_RESPONSE);
RKWS_RECORD_TAG(RK_WS_StreamingAssetLocationResponse, RK_WS_TAG_STREAMING_ASSET_LOCATION_RESPONSE);
RKWS_RECORD_TAG(RK_WS_PrePaidCardBalanceResponse, RK_WS_TAG_PRE_PAID_CARD_BALANCE_RESPONSE);
RKWS_RECORD_TAG(RK_WS_ConfigurationItem, RK_WS_TAG_CONFIGURATION_ITEM);
RKWS_RECORD_TAG(RK_WS_ConfigResponse, RK_WS_TAG_CONFIG_RESPONSE);
RKWS_RECORD_TAG(RK_WS_BillingInfoResponse, RK_WS_TAG_BILLING_INFO_RESPONSE);
RKWS_RECORD_TAG(RK_WS_BillingInfoAndPPCBalanceResponse, RK_WS_TAG_BILLING_INFO_AND_PPC_BALANCE_RESPONSE);
RKWS_RECORD_TAG(RK_WS_SettingsPageInfoResponse, RK_WS_TAG_SETTINGS_PAGE_INFO_RESPONSE);
RKWS_RECORD_TAG(RK_WS_EmailAddressResponse, RK_WS_TAG_EMAIL_ADDRESS_RESPONSE);
RKWS_RECORD_TAG(RK_WS_RecommendedTitlesResponse, RK_WS_TAG_RECOMMENDED_TITLES_RESPONSE);
RKWS_RECORD_TAG(RK_WS_OrderTaxResponse, RK_WS_TAG_ORDER_TAX_RESPONSE);
RKWS_RECORD_TAG(RK_WS_RentalExpirationResponse, RK_WS_TAG_RENTAL_EXPIRATION_RESPONSE);
RKWS_RECORD_TAG(RK_WS_TitleListingPurchasedForPass, RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS);
RKWS_RECORD_TAG(RK_WS_TitleListingPurchasedForPassArray, RK_WS_TAG_TITLE_LISTING_PURCHASED_FOR_PASS_ARRAY);
RKWS_RECORD_TAG(RK_WS_FileTypeResponse, RK_WS_TAG_FILE_TYPE_RESPONSE);
RKWS_RECORD_TAG(RK_WS_BoolArray, RK_WS_TAG_BOOL_ARRAY);
RKWS_RECORD_TAG(RK_WS_Image, RK_WS_TAG_IMAGE);
RKWS_RECORD_TAG(RK_WS_TranslateTivoExternalIDResponse, RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE);
RKWS_RECORD_TAG(RK_WS_TranslateSkuIDResponse, RK_WS_TAG_TRANSLATE_SKU_ID_RESPONSE);
RKWS_RECORD_TAG(RK_WS_THXMediaDirectorResponse, RK_WS_TAG_THX_MEDIA_DIRECTOR_RESPONSE);

#undef RKWS_RECORD_TAG

// Zeroes the record, gives it its tag and tags its embedded records. The record must hold nothing.
template <class Record> void TagRecord(Record& record);

// The embedded records that a layout always carries; most records have none.
template <class Record> void TagEmbedded(Record&) {}

template <class TitleListing> void TagTitleListingParts(TitleListing& title)
{
    TagRecord(title.BonusAssets);
    TagRecord(title.AvailableProducts);
}

template <> inline void TagEmbedded(RK_WS_Product& r)
{
    TagRecord(r.AvailableAssets);
    TagRecord(r.AvailableAudioProfiles);
}
template <> inline void TagEmbedded(RK_WS_TitleListing& r)
{
    TagTitleListingParts(r);
}
template <> inline void TagEmbedded(RK_WS_TitleListingResponse& r)
{
    TagTitleListingParts(r);
}
template <> inline void TagEmbedded(RK_WS_MyVideo& r)
{
    TagTitleListingParts(r);
}
template <> inline void TagEmbedded(RK_WS_TitleListingPurchasedForPass& r)
{
    TagTitleListingParts(r);
}
template <> inline void TagEmbedded(RK_WS_TitlesResponse& r)
{
    TagRecord(r.Titles);
}
template <> inline void TagEmbedded(RK_WS_RecommendedTitlesResponse& r)
{
    TagRecord(r.Titles);
}
template <> inline void TagEmbedded(RK_WS_TvEpisodeListResponse& r)
{
    TagRecord(r.Episodes);
}
template <> inline void TagEmbedded(RK_WS_MyVideosResponse& r)
{
    TagRecord(r.Titles);
}
template <> inline void TagEmbedded(RK_WS_WishlistResponse& r)
{
    TagRecord(r.Titles);
}
template <> inline void TagEmbedded(RK_WS_BillingInfoAndPPCBalanceResponse& r)
{
    TagRecord(r.BillingInfo);
    TagRecord(r.PPCardBalance);
}

template <class Record> void TagRecord(Record& record)
{
    RK_WS_tagRecord(record, RecordTag<Record>::value);
    TagEmbedded(record);
}

// Gives an array record (or the count and items of RK_WS_ConfigResponse) a zero-filled block of n
// elements, each tagged with its embedded records. Nothing is allocated for n = 0. Returns the block.
template <class Element> Element* TagItems(uint32_t& count, Element*& items, uint32_t n)
{
    if constexpr (std::is_arithmetic<Element>::value) {
        return RK_WS_newItems(count, items, n);
    } else {
        RK_WS_newItems(count, items, n, RecordTag<Element>::value);
        for (uint32_t i = 0; i < count; ++i)
            TagEmbedded(items[i]);
        return items;
    }
}

template <class ArrayRecord> auto* TagItems(ArrayRecord& array, uint32_t n)
{
    return TagItems(array.count, array.items, n);
}

#endif
