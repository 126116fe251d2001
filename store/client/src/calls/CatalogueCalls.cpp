// Calls of the catalogue service: navigation, genre labels, title pages, title and episode
// listings, searches, recommendations, identifier translations and the device's file type.
#include "calls/ServiceCall.h"

using namespace rkcall;
using RKConvert::Flag;
using RKConvert::Text;

namespace {

// A plain cast with no range check; any int reaches the request unchanged.
RK1__StreamAPIPurchaseType PurchaseTypeOf(int purchaseType)
{
    return static_cast<RK1__StreamAPIPurchaseType>(purchaseType);
}

// Same unchecked cast as PurchaseTypeOf, for the title type filter.
RK1__TitleTypeFilter TitleTypeOf(int typeFilter)
{
    return static_cast<RK1__TitleTypeFilter>(typeFilter);
}

// Takes only the result record; it uses the service cache table under "getNavigation" but declares
// no Key, unlike the other cached calls here.
struct GetNavigation : Call<GetNavigation, Catalogue::getNavigation, RK_WS_NavigationArray> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_getNavigation";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "getNavigation";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::Ret;

    // Returns null when either the answer or its Genres array is missing, so callers test one
    // pointer instead of two.
    static const RK1__ArrayOfGenre* Genres(const Response& r)
    {
        return Answer(r) != nullptr ? Answer(r)->Genres : nullptr;
    }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    // Reports a response as cacheable only when it holds at least one genre; an empty or missing
    // genre list gives false.
    bool Cacheable(const Response& r) const { return Genres(r) != nullptr && Genres(r)->__sizeGenre >= 1; }
    void Convert(const Response& r)
    {
        // When there is no genre array, the result record is left as it is.
        if (const RK1__ArrayOfGenre* genres = Genres(r))
            RKConvert::Array(
                result(), genres->__sizeGenre, genres->Genre, [](const RK1__Genre& genre, RK_WS_NavigationNode& node) {
                    // Each genre maps field by field onto one node; Flag converts the Visible
                    // value and ParentId becomes the node's ParentID.
                    node.ID = genre.ID;
                    Text(node.Name, genre.Name);
                    node.Visible = Flag(genre.Visible);
                    node.ParentID = genre.ParentId;
                });
    }
};

// Declares no cache table and no status rule, unlike most calls here; the constructor takes the
// genre id before the result pointer, matching the Run call below.
struct GetGenreLabel : Call<GetGenreLabel, Catalogue::getGenreLabel, RK_WS_GenreLabelResponse> {
    GetGenreLabel(int genreID, RK_WS_GenreLabelResponse* r) : Call(r), m_GenreID(genreID) {}
    static constexpr const char* kFunction = "RK_WS_getGenreLabel";

    void Fill(soap&, Request& q) const { q.GenreID = m_GenreID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        // Dereferences the answer without checking it, so Convert must only run when HasResult
        // returned true.
        const RK1__GetGenreLabelResponse& answer = *Answer(r);
        RKConvert::StandardPart(answer, result());
        Text(result().Label, answer.Label);
        Text(result().LabelMessage, answer.LabelMessage);
    }

    int m_GenreID;
};

struct GetTitles : Call<GetTitles, Catalogue::getTitlesByNavigation, RK_WS_TitlesResponse> {
    GetTitles(int genreID, const RK_WS_PageInfo* page, int purchaseType, RK_WS_TitlesResponse* r)
        : Call(r), m_GenreID(genreID), m_Page(page), m_PurchaseType(purchaseType)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getTitles";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "getTitles";

    // A page is required because Key and Fill both dereference m_Page.
    bool Valid() const { return m_Page != nullptr; }
    RKString Key() const
    {
        // Genre 12, page 2, 20 items per page and purchase type 1 give a key formatted as
        // "12,2,20,1".
        return CacheKey("%d,%d,%d,%d", m_GenreID, m_Page->CurrentPageNumber, m_Page->ItemsPerPage, m_PurchaseType);
    }
    void Fill(soap&, Request& q) const
    {
        q.GenreID = m_GenreID;
        q.CurrentPageNumber = m_Page->CurrentPageNumber;
        q.ItemsPerPage = m_Page->ItemsPerPage;
        // The request takes the page numbers as given; nothing here checks them.
        q.PurchaseType = PurchaseTypeOf(m_PurchaseType);
    }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r) { RKUtilities::RK1__GetTitlesResponse2RK_WS_TitlesResponse(Answer(r), result()); }

    int m_GenreID;
    const RK_WS_PageInfo* m_Page;
    int m_PurchaseType;
};

// Fetches one titles page per genre id in a single request; it declares no cache table, so these
// results carry no Key.
struct GetTitlesByGenreIDs : Call<GetTitlesByGenreIDs, Catalogue::getTitlesByGenreArray, RK_WS_TitlesResponseArray> {
    GetTitlesByGenreIDs(
        uint32_t count, const int* genreIDs, const RK_WS_PageInfo* page, int purchaseType, RK_WS_TitlesResponseArray* r)
        : Call(r), m_Count(count), m_GenreIDs(genreIDs), m_Page(page), m_PurchaseType(purchaseType)
    {
    }
    static constexpr const char* kFunction = "RK_WS_getTitlesByGenreIDs";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;

    // The id list must pass ValidIDs and a page must be given, since Fill reads both.
    bool Valid() const { return ValidIDs(m_Count, m_GenreIDs) && m_Page != nullptr; }
    void Fill(soap& ctx, Request& q) const
    {
        // IntArray builds the request's id array in the soap context from count entries of the
        // caller's array.
        q.GenreIDs = IntArray(ctx, m_Count, m_GenreIDs);
        q.CurrentPageNumber = m_Page->CurrentPageNumber;
        q.ItemsPerPage = m_Page->ItemsPerPage;
        q.PurchaseType = PurchaseTypeOf(m_PurchaseType);
    }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        // Each returned page is converted with the same routine GetTitles uses, into one record of
        // the result array.
        const RK1__ArrayOfGetTitlesResponse& pages = *Answer(r);
        RKConvert::Array(result(), pages.__sizeGetTitlesResponse, pages.GetTitlesResponse,
            [](const RK1__GetTitlesResponse& page, RK_WS_TitlesResponse& record) {
                RKUtilities::RK1__GetTitlesResponse2RK_WS_TitlesResponse(&page, record);
            });
    }
    // Logs the first record's ResponseCode, or 0 when no records came back.
    int LogValue() const { return result().count > 0 ? result().items[0].ResponseCode : 0; }

    // m_Count, m_GenreIDs and m_Page are borrowed from the caller and must stay valid until Fill
    // has run.
    uint32_t m_Count;
    const int* m_GenreIDs;
    const RK_WS_PageInfo* m_Page;
    int m_PurchaseType;
};

// A title or episode listing; the title's wishlist flag is kept with every listing that is cached.
template <class Derived, class Operation> struct ListingCall : Call<Derived, Operation, RK_WS_TitleListingResponse> {
    using Base = Call<Derived, Operation, RK_WS_TitleListingResponse>;
    using Response = typename Base::Response;
    // m_ID holds the id the derived call sends: a title id for GetTitleListing, an episode id for
    // GetTvEpisodeListing.
    ListingCall(int id, RK_WS_TitleListingResponse* r) : Base(r), m_ID(id) {}
    static constexpr CacheTable kCache = CacheTable::Service;
    // The cache name comes from the operation's own kName, so each derived listing call gets its
    // own name without restating it.
    static constexpr const char* kCacheName = Operation::kName;

    // The key is the id alone, e.g. id 42 gives "42".
    RKString Key() const { return CacheKey("%d", m_ID); }
    bool HasResult(const Response& r) const { return Derived::Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        // this-> is needed because result() lives in a dependent base class of the template.
        RKUtilities::RK1__TitleListingResponse2RK_WS_TitleListingResponse(Derived::Answer(r), this->result());
    }
    void AfterCacheWrite(CacheInterface& cache, const Response& r) const
    {
        // Dereferences the answer unchecked, so this must only run with a response that has a
        // result.
        const RK1__TitleListingResponse& listing = *Derived::Answer(r);
        // The static cast reaches the derived call's FlagTitleID, which picks the title id the
        // wishlist flag is stored under.
        cache.WriteWishlistFlag(
            static_cast<const Derived&>(*this).FlagTitleID(listing), Flag(listing.IsAvailInUserWishList));
    }

    int m_ID;
};

struct GetTitleListing : ListingCall<GetTitleListing, Catalogue::getTitleListing> {
    using ListingCall::ListingCall;
    static constexpr const char* kFunction = "RK_WS_getTitleListing";
    void Fill(soap&, Request& q) const { q.TitleID = m_ID; }
    // For a title listing the requested id is already the title id.
    int FlagTitleID(const RK1__TitleListingResponse&) const { return m_ID; }
};

struct GetTvEpisodeListing : ListingCall<GetTvEpisodeListing, Catalogue::getTvEpisodeListing> {
    using ListingCall::ListingCall;
    static constexpr const char* kFunction = "RK_WS_getTvEpisodeListing";
    void Fill(soap&, Request& q) const { q.EpisodeID = m_ID; }
    // The flag belongs to the episode's title.
    int FlagTitleID(const RK1__TitleListingResponse& listing) const { return listing.TitleID; }
};

struct GetTvEpisodeListByTitleID
    : Call<GetTvEpisodeListByTitleID, Catalogue::getTvEpisodeListByTitleID, RK_WS_TvEpisodeListResponse> {
    // The episode list is keyed and requested by title id.
    GetTvEpisodeListByTitleID(int titleID, RK_WS_TvEpisodeListResponse* r) : Call(r), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_getTvEpisodeListByTitleID";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "getTvEpisodeListByTitleID";

    RKString Key() const { return CacheKey("%d", m_TitleID); }
    void Fill(soap&, Request& q) const { q.TitleID = m_TitleID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const RK1__TvEpisodeList& answer = *Answer(r);
        RKConvert::StandardPart(answer, result());
        // When the answer has no Episodes array, the result's Episodes stay as they were while the
        // standard part is still filled.
        if (answer.Episodes != nullptr)
            RKConvert::Array(result().Episodes, answer.Episodes->__sizeTvEpisode, answer.Episodes->TvEpisode,
                [](const RK1__TvEpisode& episode, RK_WS_TvEpisode& record) {
                    // Only the id, name and number of each episode are copied.
                    record.EpisodeID = episode.EpisodeID;
                    Text(record.EpisodeName, episode.EpisodeName);
                    record.EpisodeNumber = episode.EpisodeNumber;
                });
    }

    int m_TitleID;
};

struct GetAllTvEpisodeListings
    : Call<GetAllTvEpisodeListings, Catalogue::getAllTvEpisodeListings, RK_WS_TitleListingResponseArray> {
    // Fetches every episode listing of one title; it is cached under "getAllTvEpisodeListings"
    // with the title id as key.
    GetAllTvEpisodeListings(int titleID, RK_WS_TitleListingResponseArray* r) : Call(r), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_getAllTvEpisodeListings";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "getAllTvEpisodeListings";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;

    RKString Key() const { return CacheKey("%d", m_TitleID); }
    void Fill(soap&, Request& q) const { q.TitleID = m_TitleID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    // Dereferences the answer unchecked, so it relies on HasResult having been true; an empty
    // array is not cacheable.
    bool Cacheable(const Response& r) const { return Answer(r)->__sizeTitleListingResponse >= 1; }
    void Convert(const Response& r)
    {
        const RK1__ArrayOfTitleListingResponse& listings = *Answer(r);
        RKConvert::Array(result(), listings.__sizeTitleListingResponse, listings.TitleListingResponse,
            [](const RK1__TitleListingResponse& listing, RK_WS_TitleListingResponse& record) {
                RKUtilities::RK1__TitleListingResponse2RK_WS_TitleListingResponse(&listing, record);
            });
    }
    // Every listing's wishlist flag, in one write.
    void AfterCacheWrite(CacheInterface& cache, const Response& r) const
    {
        const RK1__ArrayOfTitleListingResponse& listings = *Answer(r);
        // titleIDs and flags are parallel: entry i of one belongs with entry i of the other.
        RKWS_IntVector titleIDs;
        RKWS_BoolVector flags;
        for (int i = 0; i < listings.__sizeTitleListingResponse; ++i) {
            // Null entries are skipped in both vectors together, so the two stay aligned.
            if (const RK1__TitleListingResponse* listing = listings.TitleListingResponse[i]) {
                titleIDs.push_back(listing->TitleID);
                flags.push_back(Flag(listing->IsAvailInUserWishList));
            }
        }
        // Runs once even when both vectors are empty.
        cache.WriteWishlistFlags(titleIDs, flags);
    }
    // Logs the first listing's ResponseCode, or 0 when none came back.
    int LogValue() const { return result().count > 0 ? result().items[0].ResponseCode : 0; }

    int m_TitleID;
};

struct TranslateTivoExternalID
    : Call<TranslateTivoExternalID, Catalogue::translateTivoExternalId, RK_WS_TranslateTivoExternalIDResponse> {
    TranslateTivoExternalID(const char* externalID, RK_WS_TranslateTivoExternalIDResponse* r)
        : Call(r), m_ExternalID(externalID)
    {
    }
    static constexpr const char* kFunction = "RK_WS_translateTivoExternalID";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "translateTivoExternalId";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;

    // Only a null pointer is rejected; an empty id is accepted, unlike Search, which applies Given
    // to its query.
    bool Valid() const { return m_ExternalID != nullptr; }
    // The raw external id text is the key, with no formatting.
    RKString Key() const { return RKString(m_ExternalID); }
    // Copied into soap context memory so the request does not keep the caller's pointer.
    void Fill(soap& ctx, Request& q) const { q.TivoExternalId = soap_strdup(&ctx, m_ExternalID); }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        RKUtilities::RK1__TranslateTivoExternalIDResponse2RK_WS_TranslateTivoExternalIDResponse(Answer(r), result());
    }

    const char* m_ExternalID;
};

struct TranslateSkuID : Call<TranslateSkuID, Catalogue::translateSkuId, RK_WS_TranslateSkuIDResponse> {
    // Translates a SKU id into a title id; cached under "translateSkuId" with the SKU id as key.
    TranslateSkuID(int skuID, RK_WS_TranslateSkuIDResponse* r) : Call(r), m_SkuID(skuID) {}
    static constexpr const char* kFunction = "RK_WS_translateSkuID";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "translateSkuId";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;

    RKString Key() const { return CacheKey("%d", m_SkuID); }
    void Fill(soap&, Request& q) const { q.SkuId = m_SkuID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        // TitleId from the answer becomes the result's TitleID, and StandardPart then fills the
        // rest.
        result().TitleID = Answer(r)->TitleId;
        RKConvert::StandardPart(*Answer(r), result());
    }

    int m_SkuID;
};

// The two searches differ only in their operation.
template <class Names> struct Search : Call<Search<Names>, typename Names::Operation, RK_WS_TitlesResponse> {
    using Base = Call<Search<Names>, typename Names::Operation, RK_WS_TitlesResponse>;
    using typename Base::Request;
    using typename Base::Response;
    // All four arguments and the result pointer are kept as given; m_Page and m_Query are borrowed
    // from the caller.
    Search(const RK_WS_PageInfo* page, int purchaseType, int typeFilter, const char* query, RK_WS_TitlesResponse* r)
        : Base(r), m_Page(page), m_PurchaseType(purchaseType), m_TypeFilter(typeFilter), m_Query(query)
    {
    }
    static constexpr const char* kFunction = Names::kFunction;
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = Names::Operation::kName;
    static constexpr StatusRule kStatus = StatusRule::Toolkit;

    // Both a page and a query that Given accepts are required, since Key and Fill read both.
    bool Valid() const { return m_Page != nullptr && Given(m_Query); }
    RKString Key() const
    {
        // Page 1, 10 items, purchase type 0, filter 2 and query "star" give a key formatted as
        // "1,10,0,2,star".
        return CacheKey(
            "%d,%d,%d,%d,%s", m_Page->CurrentPageNumber, m_Page->ItemsPerPage, m_PurchaseType, m_TypeFilter, m_Query);
    }
    void Fill(soap& ctx, Request& q) const
    {
        // The query is copied into soap context memory; the other fields are plain values.
        q.Query = soap_strdup(&ctx, m_Query);
        q.ItemsPerPage = m_Page->ItemsPerPage;
        q.CurrentPageNumber = m_Page->CurrentPageNumber;
        q.PurchaseType = PurchaseTypeOf(m_PurchaseType);
        // The type filter goes through the same unchecked cast as the purchase type.
        q.TitleType = TitleTypeOf(m_TypeFilter);
    }
    bool HasResult(const Response& r) const { return Base::Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        // Both searches share the titles-response conversion used by GetTitles.
        RKUtilities::RK1__GetTitlesResponse2RK_WS_TitlesResponse(Base::Answer(r), this->result());
    }

    const RK_WS_PageInfo* m_Page;
    int m_PurchaseType;
    int m_TypeFilter;
    const char* m_Query;
};

// Holds only the operation and the public function name; Search reads both through Names.
struct SearchForTitleNames {
    using Operation = Catalogue::searchForTitle;
    static constexpr const char* kFunction = "RK_WS_searchForTitle";
};
// Same shape as SearchForTitleNames, naming the detail search operation and function.
struct SearchForTitleDetailNames {
    using Operation = Catalogue::searchForTitleDetail;
    static constexpr const char* kFunction = "RK_WS_searchForTitleDetail";
};
using SearchForTitle = Search<SearchForTitleNames>;
using SearchForTitleDetail = Search<SearchForTitleDetailNames>;

struct GetRecommendedTitles
    : Call<GetRecommendedTitles, Catalogue::getRecommendedTitles, RK_WS_RecommendedTitlesResponse> {
    // Cached per title id under "getRecommendedTitles".
    GetRecommendedTitles(int titleID, RK_WS_RecommendedTitlesResponse* r) : Call(r), m_TitleID(titleID) {}
    static constexpr const char* kFunction = "RK_WS_getRecommendedTitles";
    static constexpr CacheTable kCache = CacheTable::Service;
    static constexpr const char* kCacheName = "getRecommendedTitles";

    RKString Key() const { return CacheKey("%d", m_TitleID); }
    void Fill(soap&, Request& q) const { q.TitleId = m_TitleID; }
    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        RKUtilities::RK1__RecommendedTitlesResponse2RK_WS_RecommendedTitlesResponse(Answer(r), result());
    }

    int m_TitleID;
};

// Takes only the result record; it has no cache table and logs through the Ret line rule.
struct GetFileType : Call<GetFileType, Catalogue::getFileType, RK_WS_FileTypeResponse> {
    using Call::Call;
    static constexpr const char* kFunction = "RK_WS_getFileType";
    static constexpr StatusRule kStatus = StatusRule::Toolkit;
    static constexpr LogLine kLog = LogLine::Ret;

    bool HasResult(const Response& r) const { return Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const RK1__FileType& answer = *Answer(r);
        // The five fields are copied straight from the answer's File_ members with no conversion.
        result().DRMProvider = answer.File_USCOREDRMProvider;
        result().AccessType = answer.File_USCOREAccessType;
        result().FileProfile = answer.File_USCOREFileProfile;
        result().VideoFormat = answer.File_USCOREVideoFormat;
        result().FileExtension = answer.File_USCOREFileExtension;
    }
    // The calls that read the access type at each call follow the answer from now on.
    void Effects(RK_WS_HandleImpl& handle) const { handle.m_Params.AccessType = result().AccessType; }
};

}  // namespace

// Each public function passes its arguments to Run in the order of the matching call's
// constructor, with the handle first.
RK_WS_Status RK_WS_getNavigation(RK_WS_Handle* handle, RK_WS_NavigationArray* result)
{
    return Run<GetNavigation>(handle, result);
}

RK_WS_Status RK_WS_getGenreLabel(RK_WS_Handle* handle, int genreID, RK_WS_GenreLabelResponse* result)
{
    // Here the genre id comes before the result pointer, as GetGenreLabel's constructor expects.
    return Run<GetGenreLabel>(handle, genreID, result);
}

RK_WS_Status RK_WS_getTitles(
    RK_WS_Handle* handle, int genreID, const RK_WS_PageInfo* page, int purchaseType, RK_WS_TitlesResponse* result)
{
    return Run<GetTitles>(handle, genreID, page, purchaseType, result);
}

RK_WS_Status RK_WS_getTitlesByGenreIDs(RK_WS_Handle* handle, uint32_t count, const int* genreIDs,
    const RK_WS_PageInfo* page, int purchaseType, RK_WS_TitlesResponseArray* result)
{
    // The caller's count and id array pass through unchanged; GetTitlesByGenreIDs::Valid checks
    // them.
    return Run<GetTitlesByGenreIDs>(handle, count, genreIDs, page, purchaseType, result);
}

RK_WS_Status RK_WS_getTitleListing(RK_WS_Handle* handle, int titleID, RK_WS_TitleListingResponse* result)
{
    return Run<GetTitleListing>(handle, titleID, result);
}

RK_WS_Status RK_WS_getTvEpisodeListing(RK_WS_Handle* handle, int episodeID, RK_WS_TitleListingResponse* result)
{
    // The episode id fills the listing call's m_ID, and the wishlist flag is later stored under
    // the answer's TitleID.
    return Run<GetTvEpisodeListing>(handle, episodeID, result);
}

RK_WS_Status RK_WS_getTvEpisodeListByTitleID(RK_WS_Handle* handle, int titleID, RK_WS_TvEpisodeListResponse* result)
{
    return Run<GetTvEpisodeListByTitleID>(handle, titleID, result);
}

RK_WS_Status RK_WS_getAllTvEpisodeListings(RK_WS_Handle* handle, int titleID, RK_WS_TitleListingResponseArray* result)
{
    return Run<GetAllTvEpisodeListings>(handle, titleID, result);
}

RK_WS_Status RK_WS_translateTivoExternalID(
    RK_WS_Handle* handle, const char* externalID, RK_WS_TranslateTivoExternalIDResponse* result)
{
    return Run<TranslateTivoExternalID>(handle, externalID, result);
}

RK_WS_Status RK_WS_translateSkuID(RK_WS_Handle* handle, int skuID, RK_WS_TranslateSkuIDResponse* result)
{
    return Run<TranslateSkuID>(handle, skuID, result);
}

RK_WS_Status RK_WS_searchForTitle(RK_WS_Handle* handle, const RK_WS_PageInfo* page, int purchaseType, int typeFilter,
    const char* query, RK_WS_TitlesResponse* result)
{
    // Both searches take the same arguments and differ only in the call type given to Run.
    return Run<SearchForTitle>(handle, page, purchaseType, typeFilter, query, result);
}

RK_WS_Status RK_WS_searchForTitleDetail(RK_WS_Handle* handle, const RK_WS_PageInfo* page, int purchaseType,
    int typeFilter, const char* query, RK_WS_TitlesResponse* result)
{
    return Run<SearchForTitleDetail>(handle, page, purchaseType, typeFilter, query, result);
}

RK_WS_Status RK_WS_getRecommendedTitles(RK_WS_Handle* handle, int titleID, RK_WS_RecommendedTitlesResponse* result)
{
    return Run<GetRecommendedTitles>(handle, titleID, result);
}

RK_WS_Status RK_WS_getFileType(RK_WS_Handle* handle, RK_WS_FileTypeResponse* result)
{
    // On success GetFileType's Effects also copies the answer's access type into the handle's
    // parameters.
    return Run<GetFileType>(handle, result);
}
