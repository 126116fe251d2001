// RKWSLib: the worker bodies of "com.bryll.RKWSLib" requests and the conversion of their results
// into ActionScript values.
#ifndef RKWSLIB_H
#define RKWSLIB_H

#include "RKWSLibAE.h"

class RKWSLib {
public:
    // Converts the result by its type into value, creating values and objects through factory
    // (the request's callback), then releases the record (types 3 to 29). A type outside 1 to 29
    // leaves value untouched, releases nothing and answers false. Runtime thread.
    static bool SetResult(RKWSLibAE::Result& result, ae::stagecraft::ASValue& value, ae::stagecraft::ASObject& factory);

    // The properties of one title, of a title listing response (its own, then the title's) and of
    // a page of the user's videos, set on target through target.
    static void SetTitleListingProperties(const RK_WS_TitleListing& title, ae::stagecraft::ASObject& target);
    static void SetTitleListingResponseProperties(
        const RK_WS_TitleListingResponse& listing, ae::stagecraft::ASObject& target);
    static void SetMyVideosProperties(const RK_WS_MyVideosResponse& page, ae::stagecraft::ASObject& target);

    // Releases a result by SetResult's rule without converting it, and clears its type.
    static void ReleaseResult(RKWSLibAE::Result& result);

    // The request worker's body: runs the request record's call on the owner's main handle,
    // stores type and status, raises the result-ready flag and destroys the record.
    static void Request(void* record);

    // Prefetch workers: pages of titles (on the page-prefetch copy), of the user's videos and of the
    // wishlist (on the user-data copy), and box art (on the box-art copy).
    static void prefetch_getTitles(void* record);
    static void prefetch_getMyVideos(void* record);
    static void prefetch_getWishlistItems(void* record);
    static void prefetch_getBoxArts(void* record);
};

#endif  // RKWSLIB_H
