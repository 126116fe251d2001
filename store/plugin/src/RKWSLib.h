// RKWSLib: the worker bodies of "com.bryll.RKWSLib" requests and the conversion of their results
// into ActionScript values.
#ifndef RKWSLIB_H
#define RKWSLIB_H

#include "RKWSLibAE.h"

struct RequestRecord;

class RKWSLib {
public:
    // Converts the result by its type into value, creating values and objects through factory
    // (the request's callback), then releases the record (any type but the plain values RESULT_INT
    // and RESULT_BOOL). A type without a row (RKWSLibResults.h) leaves value untouched, releases
    // nothing and answers false. Runtime thread.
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

    // The service-client call of each asynchronous method on the request worker, named after it
    // (RKWSLib::getTitles): reads the request record, fills out and answers the status
    // (RKWSLibRequestRows.cpp).
#define RKWSLIB_ASYNC(name)                                                                                            \
    static RK_WS_Status name(RKWSLibAE& owner, const RequestRecord& request, RKWSLibAE::Payload& out);
#define RKWSLIB_METHOD(name)
#define RKWSLIB_STATIC(name)
#include "RKWSLibMethods.h"

    // What the handlers of these methods note before the worker starts (runtime thread).
    static void initStarted(RKWSLibAE& owner, const RequestRecord& request);
    static void getTitlesStarted(RKWSLibAE& owner, const RequestRecord& request);
    static void getAllTvEpisodeListingsStarted(RKWSLibAE& owner, const RequestRecord& request);
    static void getBoxArtImageStarted(RKWSLibAE& owner, const RequestRecord& request);
    static void getMyVideosStarted(RKWSLibAE& owner, const RequestRecord& request);
    static void getWishlistItemsStarted(RKWSLibAE& owner, const RequestRecord& request);

    // Prefetch workers: pages of titles (on the page-prefetch copy), of the user's videos and of the
    // wishlist (on the user-data copy), and box art (on the box-art copy).
    static void prefetch_getTitles(void* record);
    static void prefetch_getMyVideos(void* record);
    static void prefetch_getWishlistItems(void* record);
    static void prefetch_getBoxArts(void* record);
};

#endif  // RKWSLIB_H
