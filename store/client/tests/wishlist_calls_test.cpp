// The wishlist end to end against the loopback scripted peer: the flags a handle with user data
// keeps per title, the dropping of cached wishlist pages, and the page-by-page check of several
// titles.
#include "ServiceCallTestSupport.h"

namespace {

using namespace calltest;

// cacheType 1 with only user data cached: wishlist pages and per-title flags are kept, while
// listings are not.
HandleOptions UserDataCache()
{
    HandleOptions options;
    options.cacheType = 1;
    options.cacheData = RK_WS_CACHE_DATA_USERDATA;
    return options;
}

// The stored wishlist flag of a title: 1, 0, or -1 for none.
int Flag(Handle& handle, int titleID)
{
    bool flag = false;
    // ReadWishlistFlag tells whether a flag is stored at all and puts its value in flag. For
    // example, a stored false gives 0 and no entry gives -1.
    return handle.impl().m_Cache->ReadWishlistFlag(titleID, flag) ? (flag ? 1 : 0) : -1;
}

std::vector<int> Flags(Handle& handle, const std::vector<int>& titleIDs)
{
    std::vector<int> flags;
    for (int id : titleIDs)
        flags.push_back(Flag(handle, id));
    return flags;
}

bool HasWishlistPages(Handle& handle)
{
    RKString value;
    // The key is the one SeedWishlist writes, so this finds only the seeded page.
    return handle.impl().m_Cache->ReadUserData("getWishlistItems", "0,1,10,0", value);
}

// A cached page, an unrelated user-data entry that must survive every change, and the flags 7 true
// and 8 false. An ASSERT failing here returns only from this helper; the calling test goes on.
void SeedWishlist(Handle& handle)
{
    ASSERT_TRUE(handle.impl().m_Cache->WriteUserData("getWishlistItems", "0,1,10,0", "row"));
    ASSERT_TRUE(handle.impl().m_Cache->WriteUserData("getEmailAddress", "", "row"));
    ASSERT_TRUE(handle.impl().m_Cache->WriteWishlistFlag(7, true));
    ASSERT_TRUE(handle.impl().m_Cache->WriteWishlistFlag(8, false));
}

RK_WS_Status StandardCall(const std::function<RK_WS_Status(RK_WS_StandardResponse*)>& call)
{
    // The response starts zeroed and is released whatever the status, so a failed call frees its
    // response too.
    RK_WS_StandardResponse r = {};
    const RK_WS_Status status = call(&r);
    RK_WS_release(&r);
    return status;
}

// checkTitleInWishlist: status and answer, with the number of requests it made.
struct InWishlist {
    RK_WS_Status status;
    bool in;
    size_t requests;
};
InWishlist CheckTitle(Handle& handle, int titleID)
{
    const size_t before = RequestCount();
    // in starts true, so a call that leaves it unset reads as true. The request count is the
    // difference of RequestCount around the call.
    bool in = true;
    const RK_WS_Status status = RK_WS_checkTitleInWishlist(handle.get(), titleID, &in);
    return {status, in, RequestCount() - before};
}

// ---- Adding, removing, purchasing -----------------------------------------------------------------

TEST(WishlistCalls, ChangesDropTheCachedPagesAndSetTheFlags)
{
    // Each case is run first refused, then accepted. flags lists the expected results for titles
    // 7, 8 and 9 after the accepted call.
    const struct {
        const char* what;
        const char* operation;
        std::function<RK_WS_Status(RK_WS_Handle*)> call;
        std::vector<int> flags;  // of titles 7, 8, 9 afterwards
    } cases[] = {
        {"add 9", "addItemToWishlist",
            [](RK_WS_Handle* h) {
                return StandardCall([h](RK_WS_StandardResponse* r) { return RK_WS_addItemToWishlist(h, 9, r); });
            },
            {1, 0, 1}},
        {"remove 7", "removeItemFromWishList",
            [](RK_WS_Handle* h) {
                return StandardCall([h](RK_WS_StandardResponse* r) { return RK_WS_removeItemFromWishlist(h, 7, r); });
            },
            {0, 0, -1}},
        {"remove all", "removeAllItemsFromWishList",
            [](RK_WS_Handle* h) {
                return StandardCall([h](RK_WS_StandardResponse* r) { return RK_WS_removeAllItemsFromWishlist(h, r); });
            },
            {-1, -1, -1}},
        {"purchase", "doPurchaseSavedbilling",
            [](RK_WS_Handle* h) {
                RK_WS_PurchaseResponse r = {};
                const RK_WS_Status status = RK_WS_doPurchaseSavedBilling(h, 77, "10.0.0.1", false, &r);
                RK_WS_release(&r);
                return status;
            },
            {-1, -1, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Handle handle(UserDataCache());
        SeedWishlist(handle);
        // Refused: nothing changes.
        Service().Enqueue(Answer(c.operation, Std(3)));
        EXPECT_NE(RK_WS_OK, c.call(handle.get()));
        EXPECT_TRUE(HasWishlistPages(handle));
        EXPECT_EQ(Flags(handle, {7, 8, 9}), (std::vector<int>{1, 0, -1}));

        // On success the cached pages go. Add 9 stores 9 as 1, and remove 7 stores 7 as 0. Remove
        // all and purchase drop every flag, so 7, 8 and 9 all read -1.
        Service().Enqueue(Answer(c.operation, Std(0)));
        EXPECT_EQ(RK_WS_OK, c.call(handle.get()));
        EXPECT_FALSE(HasWishlistPages(handle));
        EXPECT_EQ(Flags(handle, {7, 8, 9}), c.flags);
        RKString email;
        // Only wishlist pages are dropped: the email entry written by SeedWishlist is still
        // readable.
        EXPECT_TRUE(handle.impl().m_Cache->ReadUserData("getEmailAddress", "", email)) << "other user data stays";
    }
}

TEST(WishlistCalls, StoredFlagAnswersWithoutRequestOrLogLine)
{
    Handle handle(UserDataCache());
    // A successful remove stores flag 0 for 501, and the following add stores 1 for 502.
    Service().Enqueue(Answer("removeItemFromWishList", Std(0)));
    EXPECT_EQ(RK_WS_OK,
        StandardCall([&](RK_WS_StandardResponse* r) { return RK_WS_removeItemFromWishlist(handle.get(), 501, r); }));
    Service().Enqueue(Answer("addItemToWishlist", Std(0)));
    EXPECT_EQ(RK_WS_OK,
        StandardCall([&](RK_WS_StandardResponse* r) { return RK_WS_addItemToWishlist(handle.get(), 502, r); }));
    // From here on neither check may send a request or write a call-log line, since the stored
    // flags answer both.
    StartLog();
    const InWishlist removed = CheckTitle(handle, 501);
    const InWishlist added = CheckTitle(handle, 502);
    EXPECT_EQ(removed.status, RK_WS_OK);
    EXPECT_FALSE(removed.in);
    EXPECT_EQ(added.status, RK_WS_OK);
    EXPECT_TRUE(added.in);
    EXPECT_EQ(removed.requests + added.requests, 0u);
    EXPECT_TRUE(CallLog().empty());
}

TEST(WishlistCalls, ListingAnswerIsStoredAsTheFlagOnlyWithoutAResponseCode)
{
    Handle handle(UserDataCache());
    // With code 5 the call reports a generic error, yet in still takes the listing's true. No flag
    // is stored for it, since only a zero code stores one.
    const struct {
        int titleID;
        int code;
        const char* onList;
        RK_WS_Status status;
        bool in;
        int stored;
    } cases[] = {
        {601, 0, "true", RK_WS_OK, true, 1},
        {602, 0, "false", RK_WS_OK, false, 0},
        {603, 5, "true", RK_WS_ERR_GENERIC, true, -1},
    };
    for (const auto& c : cases) {
        Service().Enqueue(
            Answer("getTitleListing", TitleXml(c.titleID) + Std(c.code) + E("IsAvailInUserWishList", c.onList)));
        const InWishlist first = CheckTitle(handle, c.titleID);
        EXPECT_EQ(first.status, c.status) << c.titleID;
        EXPECT_EQ(first.in, c.in) << c.titleID;
        EXPECT_EQ(first.requests, 1u) << c.titleID;
        EXPECT_EQ(Flag(handle, c.titleID), c.stored) << c.titleID;
    }
    // 602 was stored as 0 by its listing, so the second check needs no request.
    const InWishlist again = CheckTitle(handle, 602);
    EXPECT_EQ(again.requests, 0u);
    EXPECT_FALSE(again.in);
}

// An empty (nil) entry of the page names no title: no flag is stored for title 0.
TEST(WishlistCalls, WishlistPageStoresAFlagForEachOfItsTitles)
{
    Handle handle(UserDataCache());
    Service().Enqueue(Answer("getWishlistItems",
        Std(0) + "<RK1:Titles><RK1:TitleListingPurchased>" + E("TitleID", "701") +
            "</RK1:TitleListingPurchased><RK1:TitleListingPurchased xmlns:xsi="
            "\"http://www.w3.org/2001/XMLSchema-instance\" xsi:nil=\"true\"/><RK1:TitleListingPurchased>" +
            E("TitleID", "702") + "</RK1:TitleListingPurchased></RK1:Titles>"));
    const RK_WS_PageInfo page = {1, 10};
    RK_WS_WishlistResponse r = {};
    EXPECT_EQ(RK_WS_OK, RK_WS_getWishlistItems(handle.get(), 0, &page, 0, &r));
    // The nil entry is still counted among the three Titles, but it stores no flag. 701 and 702
    // read 1, while 703 (not listed) and 0 read -1.
    EXPECT_EQ(3u, r.Titles.count);
    RK_WS_release(&r);
    EXPECT_EQ(Flags(handle, {701, 702, 703, 0}), (std::vector<int>{1, 1, -1, -1}));
    // With no flag stored for 0, the check asks the service, and the listing's false is returned.
    Service().Enqueue(Answer("getTitleListing", E("TitleID", "0") + E("IsAvailInUserWishList", "false")));
    const InWishlist zero = CheckTitle(handle, 0);
    EXPECT_EQ(1u, zero.requests) << "title 0 is asked of the service";
    EXPECT_FALSE(zero.in);
}

// A listing answered from the cache is not written back: the flag a later wishlist change stored
// stays as it is.
TEST(WishlistCalls, AListingFromTheCacheKeepsTheFlagStoredSince)
{
    HandleOptions options;
    options.cacheType = 1;
    // Listings are cached as well, so the second listing below is served without a request.
    options.cacheData = RK_WS_CACHE_DATA_METADATA | RK_WS_CACHE_DATA_USERDATA;
    Handle handle(options);
    const auto listing = [&] {
        RK_WS_TitleListingResponse r = {};
        const RK_WS_Status status = RK_WS_getTitleListing(handle.get(), 801, &r);
        RK_WS_release(&r);
        return status;
    };
    Service().Enqueue(Answer("getTitleListing", E("TitleID", "801") + Std(0) + E("IsAvailInUserWishList", "false")));
    ASSERT_EQ(RK_WS_OK, listing());
    // The first listing stores the answer false as 0, and the add then stores 1. The cached
    // listing must not write its old false back, so the check still answers true without a
    // request.
    EXPECT_EQ(0, Flag(handle, 801));
    Service().Enqueue(Answer("addItemToWishlist", Std(0)));
    ASSERT_EQ(RK_WS_OK,
        StandardCall([&](RK_WS_StandardResponse* r) { return RK_WS_addItemToWishlist(handle.get(), 801, r); }));
    const size_t before = RequestCount();
    ASSERT_EQ(RK_WS_OK, listing());
    EXPECT_EQ(before, RequestCount()) << "the listing came from the cache";
    const InWishlist check = CheckTitle(handle, 801);
    EXPECT_TRUE(check.in);
    EXPECT_EQ(0u, check.requests);
}

// ---- Checking several titles page by page ---------------------------------------------------------

// One wishlist page with the titles and TotalPages.
rktest::Reply Page(const std::vector<int>& titleIDs, int totalPages, int code = 0)
{
    std::string titles;
    for (int id : titleIDs)
        titles += "<RK1:TitleListingPurchased>" + E("TitleID", std::to_string(id)) + "</RK1:TitleListingPurchased>";
    // Order in the result: the Std code first, then Titles, then TotalPages. An empty id list
    // gives an empty Titles element.
    return Answer("getWishlistItems",
        Std(code) + "<RK1:Titles>" + titles + "</RK1:Titles>" + E("TotalPages", std::to_string(totalPages)));
}

// pages are queued in order and each is expected to be requested exactly once. marks and flags
// follow asked index by index, and log is the one expected call-log line.
struct ScanCase {
    const char* what;
    std::vector<rktest::Reply> pages;
    std::vector<int> asked;
    RK_WS_Status status;
    std::vector<bool> marks;
    std::vector<int> flags;  // stored afterwards for the asked ids (-1: none)
    std::string log;
    int env = RK_WS_ENV_STGAPI;
};

TEST(WishlistCalls, CheckOfSeveralTitlesReadsPagesUntilAllAreFound)
{
    const std::string done = "RK_WS_checkTitlesInWishlist, ret:0";
    // "one only on page 2": 11 is found on page 1 and 13 on page 2. After the last page 14 is
    // known absent, so marks are true, true, false and the flags 1, 1, 0. A repeated listing of 11
    // counts once, so the search reads on to page 3 for 12. In every failing case no flag is
    // stored, though marks already made stay. A 503 reply gives status -4503 and log ret:503. The
    // refused connection queues nothing and uses environment STG.
    const ScanCase cases[] = {
        {"all on page 1: page 2 is not asked for", {Page({11, 12, 13}, 2)}, {13, 11}, RK_WS_OK, {true, true}, {1, 1},
            done},
        {"one only on page 2", {Page({11, 12}, 2), Page({13}, 2)}, {11, 13, 14}, RK_WS_OK, {true, true, false},
            {1, 1, 0}, done},
        {"id asked twice", {Page({12, 11}, 1)}, {11, 12, 11}, RK_WS_OK, {true, true, true}, {1, 1, 1}, done},
        {"title listed twice does not end the search", {Page({11, 11}, 3), Page({11}, 3), Page({12}, 3)}, {11, 12},
            RK_WS_OK, {true, true}, {1, 1}, done},
        {"empty wishlist", {Page({}, 0)}, {11}, RK_WS_OK, {false}, {0}, done},
        {"failure code cuts the check short", {Page({11}, 2), Page({12}, 2, 4)}, {11, 12}, RK_WS_ERR_GENERIC,
            {true, false}, {-1, -1}, done},
        {"page without result cuts the check short", {Page({11}, 2), NoResult("getWishlistItems")}, {11, 12}, RK_WS_OK,
            {true, false}, {-1, -1}, done},
        {"failed request keeps the marks made", {Page({11}, 2), rktest::Reply::HttpError(503, "Service Unavailable")},
            {11, 12}, -4503, {true, false}, {-1, -1}, "RK_WS_checkTitlesInWishlist, ret:503"},
        {"refused connection", {}, {11}, RK_WS_ERR_CONNECT, {false}, {-1}, "RK_WS_checkTitlesInWishlist, ret:28",
            RK_WS_ENV_STG},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        HandleOptions options = UserDataCache();
        options.env = c.env;
        Handle handle(options);
        for (const rktest::Reply& page : c.pages)
            Service().Enqueue(page);
        const size_t before = RequestCount();
        StartLog();
        RK_WS_BoolArray r = {};
        EXPECT_EQ(
            RK_WS_checkTitlesInWishlist(handle.get(), static_cast<uint32_t>(c.asked.size()), c.asked.data(), 2, &r),
            c.status);
        // The number of requests equals the number of queued pages: in the first case the check
        // stops after page 1 because every id was found.
        EXPECT_EQ(RequestCount() - before, c.pages.size());
        // The result is tagged and sized to the asked ids even when the check fails.
        ASSERT_NE(r.typeTag, nullptr);
        EXPECT_EQ(*r.typeTag, RK_WS_TAG_BOOL_ARRAY);
        ASSERT_EQ(r.count, c.asked.size());
        EXPECT_EQ(std::vector<bool>(r.items, r.items + r.count), c.marks);
        RK_WS_release(&r);
        EXPECT_EQ(Flags(handle, c.asked), c.flags);
        EXPECT_EQ(CallLog(), std::vector<std::string>{c.log});
    }
}

// A default handle. Title 3 is on neither page, so both pages are read, one request each.
TEST(WishlistCalls, EachPageIsARequestOfItsOwn)
{
    Handle handle;
    Service().Enqueue(Page({1}, 2));
    Service().Enqueue(Page({2}, 2));
    const int asked[] = {3};
    const size_t before = RequestCount();
    RK_WS_BoolArray r = {};
    EXPECT_EQ(RK_WS_OK, RK_WS_checkTitlesInWishlist(handle.get(), 1, asked, 1, &r));
    RK_WS_release(&r);
    const std::vector<rktest::Request> requests = Service().Requests();
    ASSERT_EQ(requests.size(), before + 2);
    for (int page = 1; page <= 2; ++page) {
        // Requests are read from index before, so earlier requests of the shared service are
        // skipped. Page numbers count from 1, and a fourth argument of 1 is expected to go out as
        // TitleType tv.
        const std::string& body = requests[before + static_cast<size_t>(page) - 1].body;
        EXPECT_EQ(soaptest::Children(body, "RK1:getWishlistItems"),
            (std::vector<std::string>{"RK1:sortOrder", "RK1:CurrentPageNumber", "RK1:ItemsPerPage", "RK1:TitleType"}));
        EXPECT_EQ(soaptest::Text(body, "RK1:sortOrder"), "0");
        EXPECT_EQ(soaptest::Text(body, "RK1:CurrentPageNumber"), std::to_string(page));
        EXPECT_EQ(soaptest::Text(body, "RK1:ItemsPerPage"), "50");
        EXPECT_EQ(soaptest::Text(body, "RK1:TitleType"), "tv");
        EXPECT_FALSE(soaptest::Text(body, "wsse:Nonce").empty());
    }
    // Each page request carries its own nonce.
    EXPECT_NE(
        soaptest::Text(requests[before].body, "wsse:Nonce"), soaptest::Text(requests[before + 1].body, "wsse:Nonce"));
}

TEST(WishlistCalls, CheckOfSeveralTitlesRefusesMissingArguments)
{
    Handle handle;
    const int ids[] = {1};
    RK_WS_Handle empty = {};
    const struct {
        const char* what;
        RK_WS_Handle* handle;
        uint32_t count;
        const int* ids;
    } cases[] = {
        {"no instance", &empty, 1, ids}, {"no ids", handle.get(), 1, nullptr}, {"count 0", handle.get(), 0, ids}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = RequestCount();
        RK_WS_BoolArray r = {};
        EXPECT_EQ(RK_WS_checkTitlesInWishlist(c.handle, c.count, c.ids, 0, &r), RK_WS_ERR_INVALID_PARAMETER);
        // Even a refused call leaves r tagged as a bool array with count 0, so RK_WS_release works
        // on it.
        ASSERT_NE(r.typeTag, nullptr);
        EXPECT_EQ(*r.typeTag, RK_WS_TAG_BOOL_ARRAY);
        EXPECT_EQ(r.count, 0u);
        RK_WS_release(&r);
        EXPECT_EQ(RequestCount(), before);
    }
    // A null result pointer is refused as well.
    EXPECT_EQ(RK_WS_checkTitlesInWishlist(handle.get(), 1, ids, 0, nullptr), RK_WS_ERR_INVALID_PARAMETER);
}

}  // namespace
