// Prefetch: the choice of pages, the box-art waiting list, and the prefetch workers on handle copies
// with a file cache against the loopback stand-in of the store's web service.
#include <unistd.h>

#include <chrono>
#include <thread>

#include "RKPrefetchMgr.h"
#include "StoreServiceTest.h"
#include "TempDir.h"

namespace {

using namespace storetest;

// --- page choice ---

class PrefetchMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runtime::Get().Reset();
        mutex_ = Runtime::Get().Kernel()->CreateMutex();
        mgr_.SetMutex(mutex_);
    }
    void TearDown() override
    {
        Runtime::Get().Kernel()->DestroyMutex(mutex_);
        EXPECT_TRUE(Runtime::Get().Violations().empty());
        Runtime::Get().Reset();
    }
    // The pages chosen, for a query of last pages whose fetched pages are given.
    std::vector<unsigned> Pages(unsigned last, const std::vector<unsigned>& fetched, unsigned current, unsigned wanted)
    {
        AEArray<AEString> waiting;
        mgr_.Update(waiting, 5, last, 99, 10, 1, 2, 0);
        for (unsigned p : fetched)
            mgr_.MarkPagePrefetched(p);
        unsigned pages[12];
        for (unsigned& p : pages)
            p = 777;  // never overwritten past what was wanted
        unsigned count = 99;
        mgr_.GetPagesForPrefetch(current, wanted, pages, count);
        for (unsigned i = std::min(wanted, 8u); i < 12; ++i)
            EXPECT_EQ(pages[i], 777u) << "slot " << i;
        return std::vector<unsigned>(pages, pages + std::min(count, 12u));
    }
    IAEKernel::Mutex* mutex_ = nullptr;
    PrefetchMgr mgr_;
};

TEST_F(PrefetchMgrTest, PagesAroundTheCurrentOneNearestFirst)
{
    using V = std::vector<unsigned>;
    const struct {
        const char* name;
        unsigned last;
        V fetched;
        unsigned current, wanted;
        V pages;
    } cases[] = {
        {"ten pages from 5", 10, {5}, 5, 8, {6, 4, 7, 3, 8, 2, 9, 1}},
        {"fetched pages are skipped, not replaced", 10, {5, 6, 4}, 5, 8, {7, 3, 8, 2, 9, 1}},
        {"three pages: the backward 3 meets the forward list", 3, {1}, 1, 8, {2, 3}},
        {"wrapping at the end", 10, {10}, 10, 4, {1, 9, 2, 8}},
        {"wanted 3 writes 3", 10, {}, 5, 3, {6, 4, 7}},
        {"current 0", 10, {}, 0, 8, {}},
        {"current above the last page", 10, {}, 11, 8, {}},
        {"wanted 0", 10, {}, 5, 0, {}},
        {"no pages", 0, {}, 1, 8, {}},
        {"two pages", 2, {2}, 2, 8, {1}},
    };
    for (const auto& c : cases) {
        PrefetchMgr fresh;
        fresh.SetMutex(mutex_);
        mgr_ = fresh;
        EXPECT_EQ(Pages(c.last, c.fetched, c.current, c.wanted), c.pages) << c.name;
    }
    EXPECT_EQ(mgr_.NextPage(2), 1u);
    EXPECT_EQ(mgr_.PrevPage(1), 2u);
    EXPECT_EQ(mgr_.NextPage(1), 2u);
}

TEST_F(PrefetchMgrTest, AChangedQueryForgetsTheFetchedPagesAndTheWaitingList)
{
    AEArray<AEString> waiting;
    mgr_.Update(waiting, 8, 10, 100, 10, 2, 0, 1);
    waiting.Append("RK1");
    mgr_.MarkPagePrefetched(6);
    mgr_.Update(waiting, 8, 10, 100, 10, 2, 0, 1);
    EXPECT_EQ(waiting.GetSize(), 1u) << "the same query";
    {
        KernelLock lock(mutex_);
        EXPECT_TRUE(mgr_.IsPageAlreadyPrefetched(6));
    }
    mgr_.Update(waiting, 8, 10, 100, 10, 2, 1, 1);  // another type filter
    EXPECT_TRUE(waiting.IsEmpty());
    KernelLock lock(mutex_);
    EXPECT_FALSE(mgr_.IsPageAlreadyPrefetched(6));
}

TEST_F(PrefetchMgrTest, NewPrefixesGoFirstAndTheListStopsPastFifty)
{
    AEArray<AEString> waiting, fresh;
    for (int i = 0; i < 60; ++i)
        waiting.Append(("old" + std::to_string(i)).c_str());
    for (int i = 0; i < 10; ++i)
        fresh.Append(("new" + std::to_string(i)).c_str());
    PrefetchMgr::PutInFront(waiting, fresh, 50);
    ASSERT_EQ(waiting.GetSize(), 51u);
    EXPECT_EQ(waiting[0], "new0");
    EXPECT_EQ(waiting[9], "new9");
    EXPECT_EQ(waiting[10], "old0");
    EXPECT_EQ(waiting[50], "old40");
}

// --- the workers ---

class PrefetchTest : public StoreServiceTest {
protected:
    void SetUp() override
    {
        StoreServiceTest::SetUp();
        Store().SetReplyDelay(0);
    }
    std::string InitWithFileCache(ASObject* ws, int cacheData = 7)
    {
        Runtime& rt = Runtime::Get();
        return Init(
            ws, {{"CacheType", rt.Int(2)}, {"CacheData", rt.Int(cacheData)}, {"CachePath", rt.Str(cache_.c_str())}});
    }
    static ASObject* TitlesPage(int page)
    {
        Runtime& rt = Runtime::Get();
        return rt.NewObject({{"genreid", rt.Int(1)}, {"CurrentPageNumber", rt.Int(page)}, {"ItemsPerPage", rt.Int(2)},
            {"purchasetype", rt.Int(2)}});
    }
    // Waits (bounded) until the service has served count requests starting with prefix.
    static bool WaitServed(const std::string& prefix, size_t count, bool pump = false)
    {
        for (int i = 0; i < 1000; ++i) {
            if (Store().ServedCount(prefix) >= count)
                return true;
            if (pump)
                Runtime::Get().PumpOnce();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    bool InCache(const std::string& name) const { return access((cache_ + "/" + name).c_str(), R_OK) == 0; }

    TempDir temp_;
    const std::string cache_ = temp_.Path();
};

TEST_F(PrefetchTest, NeighbouringPagesAndTheirBoxArtLandInTheCache)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(InitWithFileCache(ws_), "onComplete(0,true)");
    const size_t pages = Store().ServedCount("getTitlesByNavigation");
    const size_t images = Store().ServedCount("GET /images/boxart/");
    // Page 1 of 5 (ten titles, two per page): pages 2, 5, 3 and 4 follow on the page-prefetch copy.
    ASSERT_EQ(Request(ws_, "getTitles", TitlesPage(1)).substr(0, 20), "onComplete(0,{GenreI");
    ASSERT_TRUE(WaitServed("getTitlesByNavigation", pages + 5));
    // While idle, one box art per poll: the eight titles of the four prefetched pages.
    EXPECT_EQ(Call(ws_, "idle", {}), "0");
    ASSERT_TRUE(WaitServed("GET /images/boxart/", images + 8, true));
    for (int id = 103; id <= 110; ++id)
        EXPECT_TRUE(
            rt.PumpUntil([&] { return InCache("RK" + std::to_string(id) + "175.jpg"); }, std::chrono::seconds(10)))
            << id;
    EXPECT_FALSE(InCache("RK101175.jpg")) << "the current page's own titles are not fetched ahead";

    // A later request is answered from the cache, without asking the service.
    const std::string page3 = Request(ws_, "getTitles", TitlesPage(3));
    EXPECT_NE(page3.find("TitleID:105"), std::string::npos) << page3;
    EXPECT_EQ(
        Request(ws_, "getBoxArtImage", rt.NewObject({{"boxartsize", rt.Int(1)}, {"boxartprefix", rt.Str("RK106")}})),
        "onComplete(0,\"" + cache_ + "/RK106175.jpg\")");
    EXPECT_EQ(Store().ServedCount("getTitlesByNavigation"), pages + 5);
    EXPECT_EQ(Store().ServedCount("GET /images/boxart/"), images + 8);
}

TEST_F(PrefetchTest, WithoutAFileCacheNothingIsFetchedAhead)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(Init(ws_, {{"CacheType", rt.Int(1)}, {"CacheData", rt.Int(7)}}), "onComplete(0,true)");
    const size_t pages = Store().ServedCount("getTitlesByNavigation");
    Request(ws_, "getTitles", TitlesPage(1));
    EXPECT_EQ(Call(ws_, "idle", {}), "0");
    rt.PumpUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(Store().ServedCount("getTitlesByNavigation"), pages + 1);
}

TEST_F(PrefetchTest, DestroyingTheObjectWaitsForAPrefetchWorker)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(InitWithFileCache(ws_), "onComplete(0,true)");
    const size_t pages = Store().ServedCount("getTitlesByNavigation");
    Store().SetReplyDelay(40);
    Request(ws_, "getTitles", TitlesPage(1));
    rt.Kill(ws_);
    objects_.erase(std::find(objects_.begin(), objects_.end(), ws_));
    const size_t afterKill = Store().ServedCount("getTitlesByNavigation");
    EXPECT_EQ(afterKill, pages + 5) << "the worker ran to its end before the object went";
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(Store().ServedCount("getTitlesByNavigation"), afterKill);
}

// The user-data copy is renewed after the page worker that uses it has ended, and the next
// prefetch of the user's videos carries the new token.
TEST_F(PrefetchTest, AuthorisationRenewsTheUserDataCopyAfterItsPrefetch)
{
    Runtime& rt = Runtime::Get();
    ASSERT_EQ(InitWithFileCache(ws_, 4), "onComplete(0,true)");
    rklogstub::ActivateAll(true);
    Store().SetReplyDelay(20);
    auto videos = [&](int page) {
        return rt.NewObject({{"CurrentPageNumber", rt.Int(page)}, {"ItemsPerPage", rt.Int(5)},
            {"purchasetype", rt.Int(2)}, {"typefilter", rt.Int(0)}, {"watchstatus", rt.Int(3)}});
    };
    const size_t before = Store().ServedCount("getMyStreamingVideos");
    ASSERT_EQ(Request(ws_, "getMyVideos", videos(1)).substr(0, 16), "onComplete(0,{Cu");
    // The prefetch of page 2 runs while the device is authorised.
    EXPECT_EQ(Request(ws_, "authorizeDevice", rt.NewObject({{"pin", rt.Int(1234)}})).substr(0, 28),
        "onComplete(0,{AuthToken:\"dem");
    std::vector<std::string> order;
    for (const rklogstub::Line& l : rklogstub::LinesOf("RK_WSAE"))
        if (l.text.find("prefetch_getMyVideos page:2 end") != std::string::npos ||
            l.text == "RKWSLib::authorizeDevice duplicate")
            order.push_back(l.text);
    EXPECT_EQ(order,
        (std::vector<std::string>{
            "RKWSLib::prefetch_getMyVideos page:2 end (retcode:0)", "RKWSLib::authorizeDevice duplicate"}));
    ASSERT_TRUE(WaitServed("getMyStreamingVideos", before + 2));

    // A new query: its prefetch uses the renewed copy.
    ASSERT_EQ(Request(ws_, "getMyVideos",
                  rt.NewObject({{"CurrentPageNumber", rt.Int(1)}, {"ItemsPerPage", rt.Int(2)},
                      {"purchasetype", rt.Int(2)}, {"typefilter", rt.Int(0)}, {"watchstatus", rt.Int(3)}}))
                  .substr(0, 16),
        "onComplete(0,{Cu");
    ASSERT_TRUE(WaitServed("getMyStreamingVideos", before + 3 + 4));
    std::vector<std::string> served = Store().Served();
    EXPECT_EQ(served.back(), "getMyStreamingVideos token=demo-token");
}

}  // namespace
