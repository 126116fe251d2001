// The catalogue calls end to end against the loopback scripted peer: requests, result records,
// statuses, log lines and the response cache.
#include "ServiceCallTestSupport.h"
#include "TempFolder.h"
#include "cache/CacheMgr.h"

namespace {

using namespace calltest;

// The page passed to the paged calls; its request fields go out as CurrentPageNumber 2 and
// ItemsPerPage 25, and the cache keys below carry "2,25" in that order.
const RK_WS_PageInfo kPage = {2, 25};
// Two genre IDs, sent as two RK1:int children of RK1:GenreIDs; the refusal test passes this same
// array with a count of 0 to reach the empty-list check.
const int kGenreIDs[] = {3, 4};

// ---- Answers and their records ------------------------------------------------------------------

std::string TitlesPageXml(int code)
{
    // Shared by getTitles, both searches and each page of getTitlesByGenreIDs, so one change to
    // the members moves all their answers and checks together.
    return recordtest::Xml(recordtest::TitlesPageMembers(code));
}

// Checks the response code and message pair of an answer built for a code; the message must read
// "message " followed by the code, so code 3 expects "message 3".
void ExpectStandard(int responseCode, const char* message, int code)
{
    EXPECT_EQ(responseCode, code);
    EXPECT_STREQ(message, ("message " + std::to_string(code)).c_str());
}

// Checks a parsed title page against the same members TitlesPageXml writes, so the answer and its
// expectation cannot drift apart.
void ExpectTitlesPage(const RK_WS_TitlesResponse& r, int code)
{
    recordtest::Expect(recordtest::TitlesPageMembers(code), r);
}

// inWishlist defaults to true; only the second listing of getAllTvEpisodeListings passes false,
// which is what gives title 602 the flag 0 in the file-cache wishlist test.
std::string ListingXml(int titleID, int code, bool inWishlist = true)
{
    return recordtest::Xml(recordtest::ListingMembers(titleID, code, inWishlist));
}

void ExpectListing(const RK_WS_TitleListingResponse& r, int titleID, int code)
{
    recordtest::Expect(recordtest::ListingMembers(titleID, code), r);
}

// Each pair holds the address of a record's type-tag pointer and the tag it must point to; a
// titles page needs its own tag and that of its nested Titles array, and the checks read them
// through two dereferences.
TagFields TitlesTags(const RK_WS_TitlesResponse& r)
{
    return {{&r.typeTag, RK_WS_TAG_TITLES_RESPONSE}, {&r.Titles.typeTag, RK_WS_TAG_TITLE_LISTING_ARRAY}};
}

TagFields ListingTags(const RK_WS_TitleListingResponse& r)
{
    // A listing has three tags to check: its own and those of its bonus-asset and product arrays,
    // all of which the call must set when it fills the record.
    return {{&r.typeTag, RK_WS_TAG_TITLE_LISTING_RESPONSE}, {&r.BonusAssets.typeTag, RK_WS_TAG_BONUS_ASSET_ARRAY},
        {&r.AvailableProducts.typeTag, RK_WS_TAG_PRODUCT_ARRAY}};
}

// For records whose only checked tag is their own; the tag is a template argument so an
// instantiation can be passed directly where a function taking the record is expected.
template <class Record, int Tag> TagFields OwnTag(const Record& r)
{
    return {{&r.typeTag, Tag}};
}

// ---- The calls --------------------------------------------------------------------------------

CallCase GetNavigation()
{
    // The fields in order: the C function, the SOAP operation, the service, the expected request
    // children, the answer built for a response code, the call with its checks, a status, the
    // expected log line, then the cache name and key, where a null name means the call is not
    // cached.
    return {"RK_WS_getNavigation", "getNavigation", kCatalogue, {},
        [](int) {
            // The code is ignored because a navigation array carries no response code; every row
            // from NavigationRows becomes a Genre inside Genres, and the check compares the items
            // to the same rows.
            std::string genres;
            for (const auto& genre : recordtest::NavigationRows())
                genres += E("Genre", recordtest::Xml(genre));
            return E("Genres", genres);
        },
        RecordCall<RK_WS_NavigationArray>(
            OwnTag<RK_WS_NavigationArray, RK_WS_TAG_NAVIGATION_ARRAY>,
            [](RK_WS_Handle* h, RK_WS_NavigationArray* r) { return RK_WS_getNavigation(h, r); },
            [](const RK_WS_NavigationArray& r, int) {
                recordtest::ExpectItems<RK_WS_TAG_NAVIGATION_NODE>(r.count, r.items, recordtest::NavigationRows());
            }),
        RK_WS_OK, Ret("RK_WS_getNavigation"), "getNavigation", ""};
}

CallCase GetGenreLabel()
{
    // The ID 12 passed to the C call must come back as the GenreID text of the request; this call
    // is not cached.
    return {"RK_WS_getGenreLabel", "getGenreLabel", kCatalogue, {{"RK1:GenreID", "12"}},
        [](int code) { return recordtest::Xml(recordtest::GenreLabelMembers(code)); },
        RecordCall<RK_WS_GenreLabelResponse>(
            OwnTag<RK_WS_GenreLabelResponse, RK_WS_TAG_GENRE_LABEL_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_GenreLabelResponse* r) { return RK_WS_getGenreLabel(h, 12, r); },
            [](const RK_WS_GenreLabelResponse& r, int code) {
                recordtest::Expect(recordtest::GenreLabelMembers(code), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getGenreLabel"), nullptr, ""};
}

CallCase GetTitles()
{
    // getTitles sends getTitlesByNavigation; its purchase type 1 must go out as "buy", and the
    // cache key joins genre, page number, items per page and purchase type: 12,2,25,1.
    return {"RK_WS_getTitles", "getTitlesByNavigation", kCatalogue,
        {{"RK1:GenreID", "12"}, {"RK1:CurrentPageNumber", "2"}, {"RK1:ItemsPerPage", "25"},
            {"RK1:PurchaseType", "buy"}},
        TitlesPageXml,
        RecordCall<RK_WS_TitlesResponse>(
            TitlesTags, [](RK_WS_Handle* h, RK_WS_TitlesResponse* r) { return RK_WS_getTitles(h, 12, &kPage, 1, r); },
            ExpectTitlesPage),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getTitles"), "getTitles", "12,2,25,1"};
}

CallCase GetTitlesByGenreIDs()
{
    // The genre array is compared as raw XML, two RK1:int elements in the order of kGenreIDs.
    return {"RK_WS_getTitlesByGenreIDs", "getTitlesByGenreArray", kCatalogue,
        {{"RK1:GenreIDs", "<RK1:int>3</RK1:int><RK1:int>4</RK1:int>"}, {"RK1:CurrentPageNumber", "2"},
            {"RK1:ItemsPerPage", "25"}, {"RK1:PurchaseType", "any"}},
        [](int code) {
            // One GetTitlesResponse page per genre, so the answer holds two and the record array
            // must come back with a count of 2.
            const std::string page = "<RK1:GetTitlesResponse>" + TitlesPageXml(code) + "</RK1:GetTitlesResponse>";
            return page + page;
        },
        RecordCall<RK_WS_TitlesResponseArray>(
            OwnTag<RK_WS_TitlesResponseArray, RK_WS_TAG_TITLES_RESPONSE_ARRAY>,
            [](RK_WS_Handle* h, RK_WS_TitlesResponseArray* r) {
                // Two genres from kGenreIDs, the shared page and purchase type 2, which must go
                // out as "any".
                return RK_WS_getTitlesByGenreIDs(h, 2, kGenreIDs, &kPage, 2, r);
            },
            [](const RK_WS_TitlesResponseArray& r, int code) {
                // ASSERT ends the check before items is read when the count is wrong.
                ASSERT_EQ(r.count, 2u);
                for (uint32_t i = 0; i < r.count; ++i) {
                    // The outer OwnTag covers only the array record, so each element's own tags
                    // are checked here as well.
                    for (const auto& tag : TitlesTags(r.items[i]))
                        EXPECT_EQ(**tag.first, tag.second);
                    ExpectTitlesPage(r.items[i], code);
                }
            }),
        RK_WS_OK, RetAndCode("RK_WS_getTitlesByGenreIDs"), nullptr, ""};
}

CallCase GetTitleListing()
{
    // Title 501 appears in the request, in the answer's listing and as the cache key.
    return {"RK_WS_getTitleListing", "getTitleListing", kCatalogue, {{"RK1:TitleID", "501"}},
        [](int code) { return ListingXml(501, code); },
        RecordCall<RK_WS_TitleListingResponse>(
            ListingTags,
            [](RK_WS_Handle* h, RK_WS_TitleListingResponse* r) { return RK_WS_getTitleListing(h, 501, r); },
            [](const RK_WS_TitleListingResponse& r, int code) { ExpectListing(r, 501, code); }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getTitleListing"), "getTitleListing", "501"};
}

CallCase GetTvEpisodeListing()
{
    // The request for episode 601 is answered with the listing of title 501; the check and the
    // file-cache test expect that title, while the cache key stays the episode ID 601.
    return {"RK_WS_getTvEpisodeListing", "getTvEpisodeListing", kCatalogue, {{"RK1:EpisodeID", "601"}},
        [](int code) { return ListingXml(501, code); },
        RecordCall<RK_WS_TitleListingResponse>(
            ListingTags,
            [](RK_WS_Handle* h, RK_WS_TitleListingResponse* r) { return RK_WS_getTvEpisodeListing(h, 601, r); },
            [](const RK_WS_TitleListingResponse& r, int code) { ExpectListing(r, 501, code); }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getTvEpisodeListing"), "getTvEpisodeListing", "601"};
}

CallCase GetTvEpisodeListByTitleID()
{
    // Keyed by the title ID 501; the record carries two tags, its own and that of its Episodes
    // array.
    return {"RK_WS_getTvEpisodeListByTitleID", "getTvEpisodeListByTitleID", kCatalogue, {{"RK1:TitleID", "501"}},
        [](int code) { return recordtest::Xml(recordtest::TvEpisodeListMembers(code)); },
        RecordCall<RK_WS_TvEpisodeListResponse>(
            [](const RK_WS_TvEpisodeListResponse& r) -> TagFields {
                return {{&r.typeTag, RK_WS_TAG_TV_EPISODE_LIST_RESPONSE},
                    {&r.Episodes.typeTag, RK_WS_TAG_TV_EPISODE_ARRAY}};
            },
            [](RK_WS_Handle* h, RK_WS_TvEpisodeListResponse* r) { return RK_WS_getTvEpisodeListByTitleID(h, 501, r); },
            [](const RK_WS_TvEpisodeListResponse& r, int code) {
                recordtest::Expect(recordtest::TvEpisodeListMembers(code), r);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getTvEpisodeListByTitleID"), "getTvEpisodeListByTitleID", "501"};
}

CallCase GetAllTvEpisodeListings()
{
    return {"RK_WS_getAllTvEpisodeListings", "getAllTvEpisodeListings", kCatalogue, {{"RK1:TitleID", "501"}},
        [](int code) {
            // Two listings for titles 601 and 602, each in its own TitleListingResponse element;
            // only the first is marked as on the wishlist.
            return "<RK1:TitleListingResponse>" + ListingXml(601, code, true) +
                "</RK1:TitleListingResponse><RK1:TitleListingResponse>" + ListingXml(602, code, false) +
                "</RK1:TitleListingResponse>";
        },
        RecordCall<RK_WS_TitleListingResponseArray>(
            OwnTag<RK_WS_TitleListingResponseArray, RK_WS_TAG_TITLE_LISTING_RESPONSE_ARRAY>,
            [](RK_WS_Handle* h, RK_WS_TitleListingResponseArray* r) {
                return RK_WS_getAllTvEpisodeListings(h, 501, r);
            },
            [](const RK_WS_TitleListingResponseArray& r, int code) {
                ASSERT_EQ(r.count, 2u);
                for (uint32_t i = 0; i < r.count; ++i) {
                    for (const auto& tag : ListingTags(r.items[i]))
                        EXPECT_EQ(**tag.first, tag.second);
                    // The i-th record must be the listing of title 601 + i, so the answer's order
                    // is kept: item 0 is 601, item 1 is 602.
                    ExpectListing(r.items[i], 601 + static_cast<int>(i), code);
                }
            }),
        RK_WS_OK, RetAndCode("RK_WS_getAllTvEpisodeListings"), "getAllTvEpisodeListings", "501"};
}

CallCase TranslateTivoExternalID()
{
    // The external ID is sent as it is and also serves as the cache key.
    return {"RK_WS_translateTivoExternalID", "translateTivoExternalId", kCatalogue, {{"RK1:TivoExternalId", "SH0123"}},
        [](int code) { return recordtest::Xml(recordtest::TivoMembers(code)); },
        RecordCall<RK_WS_TranslateTivoExternalIDResponse>(
            OwnTag<RK_WS_TranslateTivoExternalIDResponse, RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_TranslateTivoExternalIDResponse* r) {
                return RK_WS_translateTivoExternalID(h, "SH0123", r);
            },
            [](const RK_WS_TranslateTivoExternalIDResponse& r, int code) {
                recordtest::Expect(recordtest::TivoMembers(code), r);
            }),
        RK_WS_OK, RetAndCode("RK_WS_translateTivoExternalID"), "translateTivoExternalId", "SH0123"};
}

CallCase TranslateSkuID()
{
    // The answer carries only the standard code and message plus a TitleId of 501, which the check
    // reads back as TitleID.
    return {"RK_WS_translateSkuID", "translateSkuId", kCatalogue, {{"RK1:SkuId", "77"}},
        [](int code) { return Std(code) + E("TitleId", "501"); },
        RecordCall<RK_WS_TranslateSkuIDResponse>(
            OwnTag<RK_WS_TranslateSkuIDResponse, RK_WS_TAG_TRANSLATE_SKU_ID_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_TranslateSkuIDResponse* r) { return RK_WS_translateSkuID(h, 77, r); },
            [](const RK_WS_TranslateSkuIDResponse& r, int code) {
                ExpectStandard(r.ResponseCode, r.ResponseMessage, code);
                EXPECT_EQ(r.TitleID, 501);
            }),
        RK_WS_OK, RetAndCode("RK_WS_translateSkuID"), "translateSkuId", "77"};
}

CallCase SearchForTitle()
{
    // The query goes out XML-escaped in the request, while the cache key "2,25,2,2,heat & <dust>"
    // keeps the raw text after page number, items per page, purchase type and title type.
    return {"RK_WS_searchForTitle", "searchForTitle", kCatalogue,
        {{"RK1:Query", "heat &amp; &lt;dust&gt;"}, {"RK1:ItemsPerPage", "25"}, {"RK1:CurrentPageNumber", "2"},
            {"RK1:PurchaseType", "any"}, {"RK1:TitleType", "movies"}},
        TitlesPageXml,
        RecordCall<RK_WS_TitlesResponse>(
            TitlesTags,
            [](RK_WS_Handle* h, RK_WS_TitlesResponse* r) {
                // Purchase type 2 and title type 2 must go out as "any" and "movies".
                return RK_WS_searchForTitle(h, &kPage, 2, 2, "heat & <dust>", r);
            },
            ExpectTitlesPage),
        RK_WS_OK, RetAndCode("RK_WS_searchForTitle"), "searchForTitle", "2,25,2,2,heat & <dust>"};
}

CallCase SearchForTitleDetail()
{
    return {"RK_WS_searchForTitleDetail", "searchForTitleDetail", kCatalogue,
        {{"RK1:Query", "heat"}, {"RK1:ItemsPerPage", "25"}, {"RK1:CurrentPageNumber", "2"},
            {"RK1:PurchaseType", "rent"}, {"RK1:TitleType", "tv"}},
        TitlesPageXml,
        RecordCall<RK_WS_TitlesResponse>(
            TitlesTags,
            [](RK_WS_Handle* h, RK_WS_TitlesResponse* r) {
                // Purchase type 0 and title type 1 must go out as "rent" and "tv", giving the key
                // 2,25,0,1,heat.
                return RK_WS_searchForTitleDetail(h, &kPage, 0, 1, "heat", r);
            },
            ExpectTitlesPage),
        RK_WS_OK, RetAndCode("RK_WS_searchForTitleDetail"), "searchForTitleDetail", "2,25,0,1,heat"};
}

CallCase GetRecommendedTitles()
{
    return {"RK_WS_getRecommendedTitles", "getRecommendedTitles", kCatalogue, {{"RK1:TitleId", "501"}},
        [](int code) {
            // Two TitleListing entries for titles 502 and 503 follow the standard code and
            // message; the check expects them in that order.
            return Std(code) + "<RK1:Titles><RK1:TitleListing>" + TitleXml(502) +
                "</RK1:TitleListing><RK1:TitleListing>" + TitleXml(503) + "</RK1:TitleListing></RK1:Titles>";
        },
        RecordCall<RK_WS_RecommendedTitlesResponse>(
            [](const RK_WS_RecommendedTitlesResponse& r) -> TagFields {
                return {{&r.typeTag, RK_WS_TAG_RECOMMENDED_TITLES_RESPONSE},
                    {&r.Titles.typeTag, RK_WS_TAG_TITLE_LISTING_ARRAY}};
            },
            [](RK_WS_Handle* h, RK_WS_RecommendedTitlesResponse* r) { return RK_WS_getRecommendedTitles(h, 501, r); },
            [](const RK_WS_RecommendedTitlesResponse& r, int code) {
                ExpectStandard(r.ResponseCode, r.ResponseMessage, code);
                // ASSERT guards the two item reads below.
                ASSERT_EQ(r.Titles.count, 2u);
                ExpectTitle(r.Titles.items[0], 502);
                ExpectTitle(r.Titles.items[1], 503);
            }),
        RK_WS_ERR_GENERIC, RetAndCode("RK_WS_getRecommendedTitles"), "getRecommendedTitles", "501"};
}

std::string FileTypeXml(const char* accessType)
{
    // Builds the five File_ members of a getFileType answer; only the access type varies, so one
    // helper serves the streaming case and the download test.
    return E("File_DRMProvider", "WIDEVINE") + E("File_AccessType", accessType) +
        E("File_FileProfile", "HIGH_DEFINITION") + E("File_VideoFormat", "H264") + E("File_FileExtension", "MP4");
}

CallCase GetFileType()
{
    // The answer ignores the response code, and the call is not cached.
    return {"RK_WS_getFileType", "getFileType", kCatalogue, {}, [](int) { return FileTypeXml("STREAM"); },
        RecordCall<RK_WS_FileTypeResponse>(
            OwnTag<RK_WS_FileTypeResponse, RK_WS_TAG_FILE_TYPE_RESPONSE>,
            [](RK_WS_Handle* h, RK_WS_FileTypeResponse* r) { return RK_WS_getFileType(h, r); },
            [](const RK_WS_FileTypeResponse& r, int) {
                // The numbers the names in FileTypeXml("STREAM") must parse to; the check compares
                // numbers only, so it follows the client's enumerations.
                EXPECT_EQ(r.DRMProvider, 3);
                EXPECT_EQ(r.AccessType, 2);
                EXPECT_EQ(r.FileProfile, 2);
                EXPECT_EQ(r.VideoFormat, 6);
                EXPECT_EQ(r.FileExtension, 4);
            }),
        RK_WS_OK, Ret("RK_WS_getFileType"), nullptr, ""};
}

// The catalogue's load time and whether the cache should be updated since a time: plain values, read
// by the response cache's refresh.
CallCase ShouldUpdateCache()
{
    // The answer is the bare text "1", and the call must yield true through its bool
    // out-parameter; the time is passed through unchanged as UTCTime.
    return {"RK_WS_shouldUpdateCache", "shouldUpdateCache", kCatalogue, {{"RK1:UTCTime", "2011-03-05T10:00:00"}},
        [](int) { return std::string("1"); },
        ValueCall<bool>(
            [](RK_WS_Handle* h, bool* v) { return RK_WS_shouldUpdateCache(h, "2011-03-05T10:00:00", v); }, true),
        RK_WS_OK, Result("RK_WS_shouldUpdateCache"), nullptr, ""};
}

CallCase GetLastCacheLoadTimeUTC()
{
    // Static so the capture-free lambdas below can use it, and so it outlives the returned case.
    static const char kTime[] = "2011-03-06T08:30:00";
    return {"RK_WS_getLastCacheLoadTimeUTC", "getLastCacheLoadTimeUTC", kCatalogue, {},
        [](int) { return std::string(kTime); },
        // An answer without a time gives the empty text.
        [](RK_WS_Handle* h, Expect expect, int) {
            // A hand-written call instead of RecordCall because the result is an RK_WS_String,
            // whose tag must be set even without an answer and whose text may be null.
            RK_WS_String time = {};
            const RK_WS_Status status = RK_WS_getLastCacheLoadTimeUTC(h, &time);
            // The tag pointer is checked before it is dereferenced, so a missing tag fails the
            // check instead of crashing.
            EXPECT_NE(time.typeTag, nullptr);
            if (time.typeTag != nullptr) {
                EXPECT_EQ(*time.typeTag, RK_WS_TAG_STRING);
            }
            // A null text counts as empty; with Expect::Answer the text must equal kTime,
            // otherwise it must be empty.
            EXPECT_STREQ(time.text != nullptr ? time.text : "", expect == Expect::Answer ? kTime : "");
            // The string is released on every path, and the release itself must succeed.
            EXPECT_EQ(RK_WS_release(&time), RK_WS_OK);
            return status;
        },
        RK_WS_OK,
        [](int error, int, bool answered) {
            // The time ends the line only when the call was answered, e.g.
            // "RK_WS_getLastCacheLoadTimeUTC, ret:0,utctime:2011-03-06T08:30:00"; otherwise the
            // line ends at "utctime:".
            return "RK_WS_getLastCacheLoadTimeUTC, ret:" + std::to_string(error) +
                ",utctime:" + (answered ? kTime : "");
        },
        nullptr, ""};
}

std::vector<CallCase> Cases()
{
    // Each call builds fresh cases; the table tests and the cache tests all iterate this list, so
    // a new catalogue call has to be added here.
    return {GetNavigation(), GetGenreLabel(), GetTitles(), GetTitlesByGenreIDs(), GetTitleListing(),
        GetTvEpisodeListing(), GetTvEpisodeListByTitleID(), GetAllTvEpisodeListings(), TranslateTivoExternalID(),
        TranslateSkuID(), SearchForTitle(), SearchForTitleDetail(), GetRecommendedTitles(), GetFileType(),
        ShouldUpdateCache(), GetLastCacheLoadTimeUTC()};
}

// Answers whose rows the cache keeps whatever their response code: the records carry none of
// their own.
bool CachedWhateverTheCode(const CallCase& c)
{
    // Compared through std::string because function holds a C string.
    return c.function == std::string("RK_WS_getNavigation") ||
        c.function == std::string("RK_WS_getAllTvEpisodeListings");
}

HandleOptions MemoryCache(unsigned cacheData)
{
    HandleOptions options;
    // Type 1 with no path, unlike the file-cache tests below, which set type 2 and a folder.
    options.cacheType = 1;
    options.cacheData = cacheData;
    return options;
}

// ---- Requests, records, statuses, log lines -------------------------------------------------------

RKWS_CALL_TABLE_TESTS(CatalogueCalls, Cases, EachCallSendsItsRequestAndFillsItsRecord, RK_WS_ACCESS_STREAM);

// Each call must be refused without a request reaching the peer: empty and null queries, a null
// page, a zero-length or null genre list, a null external ID and a null record.
TEST(CatalogueCalls, MissingRequiredArgumentsAreRefusedBeforeAnyRequest)
{
    Handle handle;
    ExpectRefusedBeforeAnyRequest(handle.get(),
        {Refused<RK_WS_TitlesResponse>("empty query", RK_WS_TAG_TITLES_RESPONSE,
             [](RK_WS_Handle* h, RK_WS_TitlesResponse* r) { return RK_WS_searchForTitle(h, &kPage, 2, 0, "", r); }),
            Refused<RK_WS_TitlesResponse>("null query", RK_WS_TAG_TITLES_RESPONSE,
                [](RK_WS_Handle* h, RK_WS_TitlesResponse* r) {
                    // A null query for the detail search is refused like the empty query of the
                    // plain search.
                    return RK_WS_searchForTitleDetail(h, &kPage, 2, 0, nullptr, r);
                }),
            Refused<RK_WS_TitlesResponse>("null page", RK_WS_TAG_TITLES_RESPONSE,
                [](RK_WS_Handle* h, RK_WS_TitlesResponse* r) { return RK_WS_getTitles(h, 12, nullptr, 1, r); }),
            Refused<RK_WS_TitlesResponseArray>("empty genre list", RK_WS_TAG_TITLES_RESPONSE_ARRAY,
                [](RK_WS_Handle* h, RK_WS_TitlesResponseArray* r) {
                    // A count of 0 with a non-null array is refused just as a null array is.
                    return RK_WS_getTitlesByGenreIDs(h, 0, kGenreIDs, &kPage, 1, r);
                }),
            Refused<RK_WS_TitlesResponseArray>("null genre list", RK_WS_TAG_TITLES_RESPONSE_ARRAY,
                [](RK_WS_Handle* h, RK_WS_TitlesResponseArray* r) {
                    return RK_WS_getTitlesByGenreIDs(h, 2, nullptr, &kPage, 1, r);
                }),
            Refused<RK_WS_TranslateTivoExternalIDResponse>("null external id",
                RK_WS_TAG_TRANSLATE_TIVO_EXTERNAL_ID_RESPONSE,
                [](RK_WS_Handle* h, RK_WS_TranslateTivoExternalIDResponse* r) {
                    return RK_WS_translateTivoExternalID(h, nullptr, r);
                }),
            {"null record", [](RK_WS_Handle* h) { return RK_WS_getNavigation(h, nullptr); }}});
}

TEST(CatalogueCalls, EmptyExternalIDIsSentAsItIs)
{
    Handle handle;
    Service().Enqueue(Answer("translateTivoExternalId", Std(0)));
    // Records here start zeroed before the call and are released after it.
    RK_WS_TranslateTivoExternalIDResponse r = {};
    EXPECT_EQ(RK_WS_translateTivoExternalID(handle.get(), "", &r), RK_WS_OK);
    RK_WS_release(&r);
    const std::string body = LastRequest().body;
    // The request must hold exactly one child, TivoExternalId, with empty text, so an empty ID is
    // not treated as a missing one.
    EXPECT_EQ(soaptest::Children(body, "RK1:translateTivoExternalId"), std::vector<std::string>{"RK1:TivoExternalId"});
    EXPECT_EQ(soaptest::Text(body, "RK1:TivoExternalId"), "");
}

TEST(CatalogueCalls, FileTypeAnswerSetsTheHandlesAccessType)
{
    Handle handle;  // set up for streaming
    Service().Enqueue(Answer("getFileType", FileTypeXml("DOWNLOAD")));
    RK_WS_FileTypeResponse r = {};
    EXPECT_EQ(RK_WS_getFileType(handle.get(), &r), RK_WS_OK);
    EXPECT_EQ(r.AccessType, RK_WS_ACCESS_DOWNLOAD);
    RK_WS_release(&r);
    // The answer's DOWNLOAD access type is copied into the handle's parameters, not only into the
    // record.
    EXPECT_EQ(handle.impl().m_Params.AccessType, RK_WS_ACCESS_DOWNLOAD);

    // The catalogue still answers on its own service.
    ExpectAnswered(handle.get(), GetTitleListing(), 0);
}

// ---- Response cache -----------------------------------------------------------------------------

TEST(CatalogueCalls, CachedCallAnswersFromTheCacheWithoutASecondRequest)
{
    // Both cache bits; only calls with a cache name take part, and each is first fetched from the
    // peer so its row exists.
    Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA));
    for (const CallCase& c : Cases()) {
        if (!c.cacheName)
            continue;
        ExpectAnswered(handle.get(), c, 0);
        RKString row;
        // The row is read under the case's own name and key, so a case whose key differs from the
        // one the client writes fails here.
        EXPECT_TRUE(handle.impl().m_Cache->ReadMetaData(c.cacheName, c.cacheKey.c_str(), row)) << c.function;

        SCOPED_TRACE(std::string(c.function) + " from the cache");
        // The second call must be served without a request, and the log must hold exactly one
        // line, the answered form with status 0.
        const size_t before = RequestCount();
        StartLog();
        // Expect::Answer still applies: the cached row must give the same record as the peer's
        // answer.
        EXPECT_EQ(c.call(handle.get(), Expect::Answer, 0), RK_WS_OK);
        EXPECT_EQ(RequestCount(), before);
        EXPECT_EQ(CallLog(), std::vector<std::string>{c.log(0, 0, true)});
    }
}

TEST(CatalogueCalls, UncachedCallsAndCachesWithoutCatalogueDataAlwaysAsk)
{
    // Without a cache, or with a cache lacking the metadata bit, every call is asked twice; only
    // with the metadata bit do cached calls skip the second ask.
    Handle noCache;
    Handle userDataOnly(MemoryCache(RK_WS_CACHE_DATA_USERDATA));
    Handle withCache(MemoryCache(RK_WS_CACHE_DATA_METADATA));
    const struct {
        Handle& handle;
        bool cachedCallsHit;
    } handles[] = {{noCache, false}, {userDataOnly, false}, {withCache, true}};
    for (const auto& h : handles) {
        for (const CallCase& c : Cases()) {
            ExpectAnswered(h.handle.get(), c, 0);
            if (h.cachedCallsHit && c.cacheName)
                continue;
            ExpectAnswered(h.handle.get(), c, 0);  // asked again
        }
    }
}

TEST(CatalogueCalls, AnswerWithAResponseCodeIsNotCached)
{
    // Answers with response code 3 must leave no row, so the second ask reaches the peer again.
    Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA));
    for (const CallCase& c : Cases()) {
        // Calls whose records have no response code are skipped, since their rows are kept
        // regardless of the code.
        if (!c.cacheName || CachedWhateverTheCode(c))
            continue;
        ExpectAnswered(handle.get(), c, 3);
        RKString row;
        EXPECT_FALSE(handle.impl().m_Cache->ReadMetaData(c.cacheName, c.cacheKey.c_str(), row)) << c.function;
        ExpectAnswered(handle.get(), c, 3);
    }
}

TEST(CatalogueCalls, AnotherKeyIsAnotherRow)
{
    Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA));
    // The first call stores the row 12,2,25,1.
    ExpectAnswered(handle.get(), GetTitles(), 0);
    // The same page with another purchase type is fetched.
    Service().Enqueue(Answer("getTitlesByNavigation", TitlesPageXml(0)));
    const size_t before = RequestCount();
    RK_WS_TitlesResponse r = {};
    // Purchase type 2 changes the last part of the key to 12,2,25,2, so the stored row does not
    // answer it.
    EXPECT_EQ(RK_WS_getTitles(handle.get(), 12, &kPage, 2, &r), RK_WS_OK);
    ExpectTitlesPage(r, 0);
    RK_WS_release(&r);
    EXPECT_EQ(RequestCount(), before + 1);
    EXPECT_EQ(soaptest::Text(LastRequest().body, "RK1:PurchaseType"), "any");
    RKString row;
    EXPECT_TRUE(handle.impl().m_Cache->ReadMetaData("getTitles", "12,2,25,2", row));
}

TEST(CatalogueCalls, LongKeysAreKeptWhole)
{
    Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA));
    // Two IDs of 302 characters that differ only in their last character; each must reach the
    // peer, so the key is compared in full, not by a prefix.
    const std::string shared(300, 'x');
    for (const char* tail : {"-a", "-b"}) {
        const std::string id = shared + tail;
        Service().Enqueue(Answer("translateTivoExternalId", Std(0) + E("TivoExternalId", id) + E("TitleId", "1")));
        const size_t before = RequestCount();
        RK_WS_TranslateTivoExternalIDResponse r = {};
        EXPECT_EQ(RK_WS_translateTivoExternalID(handle.get(), id.c_str(), &r), RK_WS_OK);
        EXPECT_EQ(r.TivoExternalId, id);
        RK_WS_release(&r);
        EXPECT_EQ(RequestCount(), before + 1) << "the second id shares its first 255 characters only";
    }
}

TEST(CatalogueCalls, EmptyAnswersAreNotCached)
{
    // Each empty answer is asked for twice, and both must reach the peer: an answer with no rows
    // leaves no row behind.
    Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA));
    const struct {
        const char* operation;
        std::string result;
        std::function<void(RK_WS_Handle*)> call;
    } cases[] = {
        {"getNavigation", "",
            [](RK_WS_Handle* h) {
                // A missing result gives a count of 0 and a null items pointer.
                RK_WS_NavigationArray r = {};
                EXPECT_EQ(RK_WS_getNavigation(h, &r), RK_WS_OK);
                EXPECT_EQ(r.count, 0u);
                EXPECT_EQ(r.items, nullptr);
                RK_WS_release(&r);
            }},
        {"getNavigation", "<RK1:Genres/>",
            [](RK_WS_Handle* h) {
                RK_WS_NavigationArray r = {};
                EXPECT_EQ(RK_WS_getNavigation(h, &r), RK_WS_OK);
                EXPECT_EQ(r.count, 0u);
                RK_WS_release(&r);
            }},
        {"getAllTvEpisodeListings", "",
            [](RK_WS_Handle* h) {
                RK_WS_TitleListingResponseArray r = {};
                EXPECT_EQ(RK_WS_getAllTvEpisodeListings(h, 501, &r), RK_WS_OK);
                EXPECT_EQ(r.count, 0u);
                RK_WS_release(&r);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " answered with \"" + c.result + "\"");
        for (int round = 0; round < 2; ++round) {  // asked both times
            // An answer is enqueued in each round since each round must reach the peer.
            Service().Enqueue(Answer(c.operation, c.result));
            const size_t before = RequestCount();
            c.call(handle.get());
            EXPECT_EQ(RequestCount(), before + 1);
        }
    }
}

// A row that cannot be read back completely is a miss, and the fresh answer replaces it.
TEST(CatalogueCalls, UnreadableCachedRowIsReplacedByAFreshAnswer)
{
    // The form a complete getTitles row takes: the result wrapped in the RKWSLib root that
    // declares the RK1 namespace; the bad rows below are cuts or corruptions of it, including a
    // gzip of the whole row cut to 40 bytes.
    const std::string page = E("getTitlesByNavigationResult", TitlesPageXml(0));
    const std::string root = "<RKWSLib xmlns:RK1=\"" + kNs + "\">";
    const struct {
        const char* what;
        std::string row;
    } rows[] = {
        {"no XML", "not a cached answer"},
        {"no result", root + "</RKWSLib>"},
        {"cut after the result", root + page},
        {"cut inside the result", root + page.substr(0, page.size() / 2)},
        {"cut compressed row", rktest::Gzip(root + page + "</RKWSLib>").substr(0, 40)},
    };
    for (const auto& bad : rows) {
        SCOPED_TRACE(bad.what);
        // A fresh handle per row so no earlier round's row is read.
        Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA));
        // Written with an explicit length because the compressed row can hold zero bytes that a C
        // string would cut short.
        ASSERT_TRUE(handle.impl().m_Cache->WriteMetaData(
            "getTitles", "12,2,25,1", RKString(bad.row.data(), static_cast<uint32_t>(bad.row.size()))));
        ExpectAnswered(handle.get(), GetTitles(), 0);
        RKString row;
        ASSERT_TRUE(handle.impl().m_Cache->ReadMetaData("getTitles", "12,2,25,1", row));
        // The fresh answer must have replaced the bad row.
        EXPECT_NE(std::string(row.c_str(), row.length()), bad.row);

        const size_t before = RequestCount();
        RK_WS_TitlesResponse r = {};
        EXPECT_EQ(RK_WS_getTitles(handle.get(), 12, &kPage, 1, &r), RK_WS_OK);
        ExpectTitlesPage(r, 0);
        RK_WS_release(&r);
        // The replaced row then answers the same call without a request.
        EXPECT_EQ(RequestCount(), before);
    }

    // The same row complete is an answer.
    Handle handle(MemoryCache(RK_WS_CACHE_DATA_METADATA));
    // The same pieces with the closing tag; written as a C string since it holds no zero bytes.
    const std::string good = root + page + "</RKWSLib>";
    ASSERT_TRUE(handle.impl().m_Cache->WriteMetaData("getTitles", "12,2,25,1", good.c_str()));
    const size_t before = RequestCount();
    RK_WS_TitlesResponse r = {};
    EXPECT_EQ(RK_WS_getTitles(handle.get(), 12, &kPage, 1, &r), RK_WS_OK);
    ExpectTitlesPage(r, 0);
    RK_WS_release(&r);
    EXPECT_EQ(RequestCount(), before);
}

// ---- Wishlist flags of cached listings (file cache) ---------------------------------------------

class CatalogueWishlistFlags : public TempFolderTest {
protected:
    // The flags the database file holds for the titles (-1: none).
    std::vector<int> Flags(const RKString& database, const std::vector<int>& titleIDs)
    {
        // A second cache manager on the same database file, opened as a file cache with only the
        // user-data bit, reads the flags the call wrote.
        CacheMgr reader;
        RK_WS_CacheParam2 param;
        param.CacheType = 2;
        param.CacheData = RK_WS_CACHE_DATA_USERDATA;
        param.path = database;
        EXPECT_EQ(reader.Open(param), 0);
        std::vector<int> flags;
        for (int id : titleIDs) {
            bool flag = false;
            // A failed read means the title has no flag and gives -1; otherwise the flag gives 1
            // or 0.
            flags.push_back(reader.ReadWishlistFlag(id, flag) ? (flag ? 1 : 0) : -1);
        }
        return flags;
    }
};

TEST_F(CatalogueWishlistFlags, CachedListingsRecordTheirTitlesWishlistFlagOnlyWithBothCacheBits)
{
    // Flags are written only when both bits are set; either bit alone leaves all three titles
    // without a flag.
    const unsigned kBoth = RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA;
    const struct {
        CallCase call;
        unsigned cacheData;
        std::vector<int> flags;  // of titles 501, 601, 602
    } cases[] = {
        {GetTitleListing(), kBoth, {1, -1, -1}},
        {GetTitleListing(), RK_WS_CACHE_DATA_METADATA, {-1, -1, -1}},
        {GetTitleListing(), RK_WS_CACHE_DATA_USERDATA, {-1, -1, -1}},
        {GetTvEpisodeListing(), kBoth, {1, -1, -1}},  // the flag of the episode's title
        {GetTvEpisodeListing(), RK_WS_CACHE_DATA_METADATA, {-1, -1, -1}},
        {GetAllTvEpisodeListings(), kBoth, {-1, 1, 0}},
        {GetAllTvEpisodeListings(), RK_WS_CACHE_DATA_METADATA, {-1, -1, -1}},
        {GetAllTvEpisodeListings(), RK_WS_CACHE_DATA_USERDATA, {-1, -1, -1}},
    };
    // The counter gives each case its own database folder, cache0, cache1 and so on, so flags from
    // earlier cases are never read.
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call.function) + " with cache data " + std::to_string(c.cacheData));
        HandleOptions options;
        options.cacheType = 2;
        options.cacheData = c.cacheData;
        options.cachePath = Path("cache" + std::to_string(round++));
        Handle handle(options);
        ExpectAnswered(handle.get(), c.call, 0);
        // The path is read back from the handle's parameters so the reader opens the same file the
        // call used.
        EXPECT_EQ(Flags(handle.impl().m_Params.CacheParam.path, {501, 601, 602}), c.flags);
    }
}

TEST_F(CatalogueWishlistFlags, ListingWithAResponseCodeRecordsNoFlag)
{
    HandleOptions options;
    options.cacheType = 2;
    options.cacheData = RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA;
    options.cachePath = Path("cache");
    Handle handle(options);
    // A listing answered with response code 3 records no flag even with both cache bits set.
    ExpectAnswered(handle.get(), GetTitleListing(), 3);
    EXPECT_EQ(Flags(handle.impl().m_Params.CacheParam.path, {501}), std::vector<int>{-1});
}

}  // namespace
