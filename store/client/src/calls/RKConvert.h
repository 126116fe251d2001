// Copy rules from the service's message objects into result records, shared by the conversions of
// RKUtilities and by the calls that copy their few members themselves:
// - a text becomes a StrDup copy, never null (an absent or empty source gives "");
// - an xsd:boolean is true when not 0;
// - an array gets a zero-filled block of tagged elements only when the source has elements;
// - the target is zeroed and tagged already (TagRecord, records/RKRecords.h), embedded arrays included.
// The templates serve every record that carries the same part (a derived record, or a record whose
// leading members are the same), so no record is reached through a cast to another type.
#ifndef RK_CONVERT_H
#define RK_CONVERT_H

#include "records/RKRecords.h"
#include "base/RKUtilities.h"
#include "soapStub.h"

namespace RKUtilities {

// The target is zeroed and tagged by the caller (with the tags of its embedded arrays); the source
// must not be null.
void RK1__StandardResponse2RK_WS_StandardResponse(const RK1__StandardResponse* src, RK_WS_StandardResponse& dst);
void RK1__AuthorizeDeviceResponse2RK_WS_AuthorizeDeviceResponse(
    const RK1__AuthorizeDeviceResponse* src, RK_WS_AuthorizeDeviceResponse& dst);
void RK1__GetStreamingAssetLocationResponse2RK_WS_StreamingAssetLocationResponse(
    const RK1__GetStreamingAssetLocationResponse* src, RK_WS_StreamingAssetLocationResponse& dst);
void RK1__ArrayOfTitleListing2RK_WS_TitleListingArray(
    const RK1__ArrayOfTitleListing* src, RK_WS_TitleListingArray& dst);
void RK1__GetTitlesResponse2RK_WS_TitlesResponse(const RK1__GetTitlesResponse* src, RK_WS_TitlesResponse& dst);
void RK1__TitleListing2RK_WS_TitleListing(const RK1__TitleListing* src, RK_WS_TitleListing& dst);
void RK1__TitleListingResponse2RK_WS_TitleListingResponse(
    const RK1__TitleListingResponse* src, RK_WS_TitleListingResponse& dst);
void RK1__TranslateTivoExternalIDResponse2RK_WS_TranslateTivoExternalIDResponse(
    const RK1__TranslatedTivoExternalIdResponse* src, RK_WS_TranslateTivoExternalIDResponse& dst);
void RK1__GetMyVideosResponse2RK_WS_MyVideosResponse(const RK1__GetMyVideosResponse* src, RK_WS_MyVideosResponse& dst);
void RK1__RecommendedTitlesResponse2RK_WS_RecommendedTitlesResponse(
    const RK1__RecommendedTitlesResponse* src, RK_WS_RecommendedTitlesResponse& dst);

}  // namespace RKUtilities

namespace RKConvert {

inline void Text(char*& target, const char* source)
{
    target = RKUtilities::StrDup(source);
}

inline bool Flag(enum xsd__boolean value)
{
    return value != false_;
}

// The array rule: fill(source element, target element) for each element, in source order. A null
// source element leaves its target element zeroed and tagged.
template <class ArrayRecord, class SourceElement, class Fill>
void Array(ArrayRecord& target, int sourceCount, SourceElement* const* sourceItems, Fill fill)
{
    if (sourceCount < 1 || sourceItems == nullptr)
        return;
    auto* items = TagItems(target, static_cast<uint32_t>(sourceCount));
    for (int i = 0; i < sourceCount; ++i) {
        if (sourceItems[i] != nullptr)
            fill(*sourceItems[i], items[i]);
    }
}

// ResponseCode and ResponseMessage, from any answer that carries them.
template <class Source, class Record> void StandardPart(const Source& src, Record& dst)
{
    dst.ResponseCode = src.ResponseCode;
    Text(dst.ResponseMessage, src.ResponseMessage);
}

// The title-listing part of RK_WS_TitleListing, RK_WS_TitleListingResponse, RK_WS_MyVideo and
// RK_WS_TitleListingPurchasedForPass.
template <class Record> void TitleListingPart(const RK1__TitleListing& src, Record& dst);

// A purchased title: the title-listing part, then the purchase members (RK_WS_MyVideo and
// RK_WS_TitleListingPurchasedForPass).
template <class Record> void PurchasedTitle(const RK1__TitleListingPurchased& src, Record& dst);

// A page of purchased titles: RK1__GetMyVideosResponse into RK_WS_MyVideosResponse, and
// RK1__GetWishlistItemsResponse (same leading elements) into RK_WS_WishlistResponse.
template <class Source, class Record> void MyVideosPage(const Source& src, Record& dst);

}  // namespace RKConvert

#endif
