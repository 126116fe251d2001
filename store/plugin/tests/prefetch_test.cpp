// Prefetch: the choice of pages, the box-art waiting list, and the prefetch workers on handle copies
// with a file cache against the loopback stand-in of the store's web service.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "CallRecorder.h"
#include "ChildProcess.h"
#include "FileText.h"
#include "RKPrefetchMgr.h"
#include "StoreServiceTest.h"
#include "TempFiles.h"

namespace {

using namespace storetest;

const ::testing::Environment* const kPeer = ::testing::AddGlobalTestEnvironment(StoreServicePeer());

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
    std::string InitWithFileCache(
        ASObject* ws, int cacheData = 7, const std::string& folder = std::string(), const char* token = "")
    {
        Runtime& rt = Runtime::Get();
        return Init(ws,
            {{"CacheType", rt.Int(2)}, {"CacheData", rt.Int(cacheData)},
                {"CachePath", rt.Str(folder.empty() ? cache_.c_str() : folder.c_str())}, {"AuthToken", rt.Str(token)}});
    }
    static ASObject* TitlesPage(int page)
    {
        Runtime& rt = Runtime::Get();
        return rt.NewObject({{"genreid", rt.Int(1)}, {"CurrentPageNumber", rt.Int(page)}, {"ItemsPerPage", rt.Int(2)},
            {"purchasetype", rt.Int(2)}});
    }
    // A page of the user's videos, two per page: five pages.
    static ASObject* VideosPage(int page)
    {
        Runtime& rt = Runtime::Get();
        return rt.NewObject({{"CurrentPageNumber", rt.Int(page)}, {"ItemsPerPage", rt.Int(2)},
            {"purchasetype", rt.Int(2)}, {"typefilter", rt.Int(0)}, {"watchstatus", rt.Int(3)}});
    }
    // Waits (bounded) until the service has served count requests starting with prefix, running
    // the runtime meanwhile when pump is set.
    static bool WaitServed(const std::string& prefix, size_t count, bool pump = false)
    {
        if (!pump)
            return Store().WaitServed(prefix, count);
        for (int i = 0; i < 2000; ++i) {
            Runtime::Get().PumpOnce();
            if (Store().WaitServed(prefix, count, 5))
                return true;
        }
        return false;
    }
    // How many requests since the first count were served with exactly that line.
    static size_t ServedSince(size_t first, const std::string& line)
    {
        const std::vector<std::string> served = Store().Served();
        return static_cast<size_t>(std::count(
            served.begin() + static_cast<std::ptrdiff_t>(std::min(first, served.size())), served.end(), line));
    }
    bool InCache(const std::string& name) const { return access((cache_ + "/" + name).c_str(), R_OK) == 0; }
    // The lines of a log area that start with prefix.
    static size_t Logged(const char* area, const std::string& prefix)
    {
        size_t count = 0;
        for (const rklogstandin::Line& l : rklogstandin::LinesOf(area))
            count += l.text.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return count;
    }

    testkit::TempFolder temp_{"reelium_test"};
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
    const size_t images = Store().ServedCount("GET /images/boxart/");
    Request(ws_, "getTitles", TitlesPage(1));
    EXPECT_EQ(Call(ws_, "idle", {}), "0");
    rt.PumpOnce();
    // The object goes only after every worker it started has ended: what was served is all there is.
    rt.Kill(ws_);
    objects_.erase(std::find(objects_.begin(), objects_.end(), ws_));
    EXPECT_EQ(Store().ServedCount("getTitlesByNavigation"), pages + 1);
    EXPECT_EQ(Store().ServedCount("GET /images/boxart/"), images);
}

// An object goes while a worker fetches ahead: the object's own worker, or that of its clone or of
// the object it is a clone of. The worker's next page (or its box art) is held at the service.
struct EndCase {
    const char* name;
    enum Fetch { TitlePages, VideoPages, BoxArt } fetch;
    bool onClone;                     // the worker is a clone's (else the object's that "init" set up)
    bool workersObject;               // the object destroyed is the worker's own (else the other one)
    std::vector<std::string> served;  // what the service sees of the worker's kind, the request's
                                      // own page first (box art: what the worker asks)
};

class ObjectEndTest : public PrefetchTest {
protected:
    // Destroys object on the runtime thread; once its destructor has begun, another thread lets
    // the held request go. The events in their order.
    std::vector<std::string> DestroyWhileHeld(ASObject* object, const std::string& held)
    {
        const char* const kBegun = "Entering RKWSLibAE::~RKWSLibAE";
        rklogstandin::ClearLines();
        standinkit::CallRecorder events;
        std::thread releaser([&] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (Logged("RK_WSAE", kBegun) == 0 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::yield();
            events.Call(Logged("RK_WSAE", kBegun) > 0 ? "destruction begun" : "no destruction seen");
            events.Call("held request released");
            Store().Release(held);
        });
        Runtime::Get().Kill(object);
        events.Call("destruction returned");
        releaser.join();
        objects_.erase(std::find(objects_.begin(), objects_.end(), object));
        return events.Calls();
    }
    // The lines of served from first on that start with prefix.
    static std::vector<std::string> Since(
        const std::vector<std::string>& served, size_t first, const std::string& prefix)
    {
        std::vector<std::string> lines;
        for (size_t i = first; i < served.size(); ++i)
            if (served[i].compare(0, prefix.size(), prefix) == 0)
                lines.push_back(served[i]);
        return lines;
    }
};

TEST_F(ObjectEndTest, DestroyingAnObjectWaitsOnlyForWhatItsWorkersHaveInFlight)
{
    Runtime& rt = Runtime::Get();
    const std::string titles = "getTitlesByNavigation page=";
    const std::string videos = "getMyStreamingVideos page=";
    const std::string token = " token=token-a";
    // Titles: page 1 of 5, the worker asks 2, 5, 3 and 4; the user's videos: page 2 of 5, the worker
    // asks 3, 1, 4 and 5; the service holds the worker's second page. Box art: the worker's first
    // one is held.
    const EndCase cases[] = {
        {"an object's title pages", EndCase::TitlePages, false, true,
            {titles + "1" + token, titles + "2" + token, titles + "5" + token}},
        {"a clone's pages of the user's videos", EndCase::VideoPages, true, true,
            {videos + "2" + token, videos + "3" + token, videos + "1" + token}},
        {"an object's box art", EndCase::BoxArt, false, true, {"GET /images/boxart/175/RK104175.jpg"}},
        {"the object goes while its clone fetches pages", EndCase::VideoPages, true, false,
            {videos + "2" + token, videos + "3" + token, videos + "1" + token, videos + "4" + token,
                videos + "5" + token}},
        {"a clone goes while the object fetches pages", EndCase::TitlePages, false, false,
            {titles + "1" + token, titles + "2" + token, titles + "5" + token, titles + "3" + token,
                titles + "4" + token}},
    };
    rklogstandin::ActivateAll(true);
    int number = 0;
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = cache_ + "/case" + std::to_string(++number);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASObject* object = New();
        ASSERT_EQ(InitWithFileCache(object, 7, folder, "token-a"), "onComplete(0,true)");
        ASObject* clone = New();
        ASSERT_EQ(Call(clone, "clone", {rt.Obj(object)}), "0");
        ASObject* fetcher = c.onClone ? clone : object;
        ASObject* destroyed = c.workersObject ? fetcher : (c.onClone ? object : clone);

        const std::string kind = std::vector<std::string>{titles, videos, "GET /images/boxart/"}[c.fetch];
        const std::string held = c.fetch == EndCase::BoxArt ? c.served[0] : c.served[2];
        const size_t first = Store().Served().size();
        Store().Hold(held);
        const std::string answer = c.fetch == EndCase::VideoPages ? Request(fetcher, "getMyVideos", VideosPage(2))
                                                                  : Request(fetcher, "getTitles", TitlesPage(1));
        ASSERT_EQ(answer.substr(0, 13), "onComplete(0,") << answer;
        if (c.fetch == EndCase::BoxArt) {
            // Idle: once the page worker has ended, one box art per worker.
            EXPECT_EQ(Call(fetcher, "idle", {}), "0");
            ASSERT_TRUE(rt.PumpUntil([&] { return Store().Held(held); }, std::chrono::seconds(10)));
        } else {
            ASSERT_TRUE(Store().WaitHeld(held));
        }

        if (c.workersObject) {
            EXPECT_EQ(DestroyWhileHeld(destroyed, held),
                (std::vector<std::string>{"destruction begun", "held request released", "destruction returned"}));
            // Its workers are gone: nothing more comes from them.
            EXPECT_EQ(Since(Store().Served(), first, kind), c.served)
                << "a page or box art began after the destruction";
        } else {
            rt.Kill(destroyed);
            objects_.erase(std::find(objects_.begin(), objects_.end(), destroyed));
            EXPECT_TRUE(Store().Held(held)) << "the destruction waited for the other object's page";
            Store().Release(held);
            EXPECT_TRUE(Store().WaitFor([&](const std::vector<std::string>& served) {
                return Since(served, first, kind).size() >= c.served.size();
            })) << "the worker stopped with the other object";
            EXPECT_EQ(Since(Store().Served(), first, kind), c.served);
        }
        Store().Release(held);
        for (ASObject* o : {object, clone}) {
            auto live = std::find(objects_.begin(), objects_.end(), o);
            if (live != objects_.end()) {
                rt.Kill(o);
                objects_.erase(live);
            }
        }
    }
}

// A call that may drop cached user data or change the token starts while the page worker fetches
// the user's videos with the old token. Page 2 of 5 is asked, so the worker asks pages 3, 1, 4 and
// 5; the service holds page 3 until the call has started and page 5 until the call has been
// answered, so that without a stop the worker's later pages would reach the cache after the call.
struct DropCall {
    const char* method;
    std::vector<std::pair<std::string, int>> request;  // int properties; none: no request object
    const char* function;                              // the client's log line starts with it
    const char* tokenAfter;                            // null: the account stays
};

TEST_F(PrefetchTest, NoPageOfTheOldAccountReachesTheCacheAfterACallThatDropsUserData)
{
    Runtime& rt = Runtime::Get();
    const DropCall calls[] = {
        {"authorizeDevice", {{"pin", 1234}}, "RK_WS_authorizeDevice,", "demo-token"},
        {"deactivateDevice", {}, "RK_WS_deactivateDevice,", ""},
        {"checkAuthToken", {}, "RK_WS_checkAuthToken,", nullptr},
        {"addItemToWishlist", {{"titleid", 104}}, "RK_WS_addItemToWishlist,", nullptr},
        {"removeItemFromWishlist", {{"titleid", 104}}, "RK_WS_removeItemFromWishlist,", nullptr},
    };
    const std::string held3 = "getMyStreamingVideos page=3 token=token-a";
    const std::string held5 = "getMyStreamingVideos page=5 token=token-a";
    rklogstandin::ActivateAll(true);
    for (const DropCall& c : calls) {
        SCOPED_TRACE(c.method);
        testkit::TempFolder folder{"reelium_test"};
        rklogstandin::ClearLines();
        ASObject* ws = New();
        ASSERT_EQ(InitWithFileCache(ws, 4, folder.Path(), "token-a"), "onComplete(0,true)");
        const size_t servedBefore = Store().Served().size();
        Store().Hold(held3);
        Store().Hold(held5);
        ASSERT_EQ(Request(ws, "getMyVideos", VideosPage(2)).substr(0, 16), "onComplete(0,{Cu");
        ASSERT_TRUE(Store().WaitHeld(held3));

        ASObject* request = nullptr;
        if (!c.request.empty()) {
            std::vector<std::pair<std::string, ASValue*>> props;
            for (const auto& p : c.request)
                props.push_back({p.first, rt.Int(p.second)});
            request = rt.NewObject(props);
        }
        ASObject* callback = rt.NewCallback();
        ASSERT_EQ(Call(ws, c.method, {Args(callback, request)}), "0");
        Store().Release(held3);
        bool released5 = false;
        EXPECT_TRUE(rt.PumpUntil(
            [&] {
                if (!released5 && Store().Held(held5) && Logged("soap_proxy", c.function) > 0) {
                    Store().Release(held5);
                    released5 = true;
                }
                return rt.Calls(callback).size() >= 1;
            },
            std::chrono::seconds(20)));
        Store().Release(held5);

        // The worker fetched the page it was at when the call started and then no other.
        const std::vector<std::string> served = Store().Served();
        std::vector<std::string> oldPages;
        for (size_t i = servedBefore; i < served.size(); ++i)
            if (served[i].find("token=token-a") != std::string::npos)
                oldPages.push_back(served[i]);
        EXPECT_EQ(oldPages, (std::vector<std::string>{"getMyStreamingVideos page=2 token=token-a", held3}));
        if (c.tokenAfter != nullptr) {
            // The new account's pages: those fetched before the call are gone, the rest were never
            // stored; each is asked anew with the new token, and the next prefetch carries it too.
            auto line = [&](int page) {
                return "getMyStreamingVideos page=" + std::to_string(page) + " token=" + c.tokenAfter;
            };
            const std::string owner = *c.tokenAfter != '\0' ? std::string(" for ") + c.tokenAfter : "";
            const std::string answer5 = Request(ws, "getMyVideos", VideosPage(5));
            EXPECT_NE(answer5.find("TitleName:\"Title 109" + owner + "\""), std::string::npos) << answer5;
            EXPECT_EQ(ServedSince(servedBefore, line(5)), 1u);
            // Page 5's prefetch asks 1, 4, 2 and 3 anew, with the renewed copy.
            for (int page : {1, 4, 2, 3})
                EXPECT_TRUE(Store().WaitFor([&](const std::vector<std::string>& all) {
                    return std::find(all.begin() + static_cast<std::ptrdiff_t>(servedBefore), all.end(), line(page)) !=
                        all.end();
                })) << page;
            const std::string answer3 = Request(ws, "getMyVideos", VideosPage(3));
            EXPECT_NE(answer3.find("TitleName:\"Title 105" + owner + "\""), std::string::npos) << answer3;
        }
        rt.Kill(ws);
        objects_.erase(std::find(objects_.begin(), objects_.end(), ws));
    }
}

// Two store objects on one cache folder: A, and a second one made as the case says (a clone of A,
// an object with its own "init" on the same folder, or a store object of a movie in another
// process). A's page worker fetches the next page of a list with A's token; the service holds that
// page until the second object's call that drops or renews user data has been answered, so that
// the page can reach the cache file only after the drop. A reader (the second object, or a third
// one in this process when the second was in another) then asks for that page: it must come from
// the service, never the page A fetched before the drop.
enum class Second { Clone, OwnInit, OtherProcess };

struct OtherObjectCase {
    const char* name;
    Second second;
    bool wishlist;  // the list: the wishlist (3 pages), else the user's videos (5 pages)
    const char* method;
    std::vector<std::pair<std::string, int>> request;  // int properties; none: no request object
    const char* expected;                              // the reader's page holds it
};

class OtherObjectTest : public PrefetchTest {
protected:
    static ASObject* WishlistPage(int page)
    {
        Runtime& rt = Runtime::Get();
        return rt.NewObject({{"sortorder", rt.Int(0)}, {"CurrentPageNumber", rt.Int(page)}, {"ItemsPerPage", rt.Int(2)},
            {"typefilter", rt.Int(0)}});
    }
    static ASObject* Properties(const std::vector<std::pair<std::string, int>>& props)
    {
        if (props.empty())
            return nullptr;
        std::vector<std::pair<std::string, ASValue*>> values;
        for (const auto& p : props)
            values.push_back({p.first, Runtime::Get().Int(p.second)});
        return Runtime::Get().NewObject(values);
    }
    // A movie on the store plug-in in a process of its own: an object set up on folder with token,
    // then the call. The process ends once the call is answered.
    static void CallInAnotherProcess(const std::string& folder, const char* token, const OtherObjectCase& c)
    {
        const testkit::TempFolder work("reelium_movie");
        std::string request;
        for (const auto& p : c.request)
            request += (request.empty() ? "" : ", ") + p.first + ": " + std::to_string(p.second);
        std::string movie = "new store com.bryll.RKWSLib\n"
                            "callback cb\n"
                            "call store init [$cb, {APIKey: \"api-key\", UserName: \"user\", Password: \"secret\", "
                            "DestinationTypeID: 7, DestinationUniqueID: \"00-11-22-33-44-55\", EnvNum: 0, "
                            "AccessType: 2, CacheType: 2, CacheData: 4, CachePath: \"";
        movie += folder + "\", AuthToken: \"" + token + "\"}]\nwait cb\n";
        movie += std::string("call store ") + c.method + " [$cb" + (request.empty() ? "" : ", {" + request + "}");
        movie += "]\nwait cb\n";
        testkit::WriteFile(work.Path("movie"), movie);
        testkit::ChildOptions options;
        options.args = {REELIUM_PLUGIN, work.Path("movie")};
        for (const std::string& setting : Store().Environment()) {
            const size_t eq = setting.find('=');
            options.env[setting.substr(0, eq)] = setting.substr(eq + 1);
        }
        // ThreadSanitizer's pause at the exit of a process whose threads still run: a tenth will do.
        const char* tsan = std::getenv("TSAN_OPTIONS");
        options.env["TSAN_OPTIONS"] = std::string(tsan != nullptr ? tsan : "") + ":atexit_sleep_ms=100";
        options.dropped = {"RTSTANDIN_", "STANDIN_CALL_LOG=", "RTSTUB_LOG="};
        const testkit::ChildRun run = testkit::RunChild(PLUGIN_HOST, options, std::chrono::seconds(60), true);
        EXPECT_EQ(run.status, 0) << run.out;
        const size_t call = run.out.find(std::string("> call store ") + c.method);
        EXPECT_NE(call, std::string::npos) << run.out;
        EXPECT_NE(run.out.find("< cb.onComplete(0,", call), std::string::npos) << run.out;
    }
};

TEST_F(OtherObjectTest, NoPageFetchedBeforeAnotherObjectsDropIsServedAfterIt)
{
    Runtime& rt = Runtime::Get();
    const OtherObjectCase cases[] = {
        {"authorisation on a clone", Second::Clone, false, "authorizeDevice", {{"pin", 1234}},
            "TitleName:\"Title 105 for demo-token\""},
        {"authorisation on an object with its own init", Second::OwnInit, false, "authorizeDevice", {{"pin", 1234}},
            "TitleName:\"Title 105 for demo-token\""},
        {"authorisation in another process", Second::OtherProcess, false, "authorizeDevice", {{"pin", 1234}},
            "TitleName:\"Title 105 for token-a\""},
        {"a title added to the wishlist on a clone", Second::Clone, true, "addItemToWishlist", {{"titleid", 107}},
            "TotalItems:7"},
        {"the user data dropped on an object with its own init", Second::OwnInit, false, "updateLocalCache",
            {{"operations", 4}}, "TitleName:\"Title 105 for token-a\""},
        {"a changed validity of the token on a clone", Second::Clone, false, "checkAuthToken", {},
            "TitleName:\"Title 105 for token-a\""},
        {"a purchase of a title on the wishlist on an object with its own init", Second::OwnInit, true,
            "doPurchaseSavedBilling", {{"skuid", 1050}}, "TotalItems:5"},
    };
    int number = 0;
    for (const OtherObjectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's cache folder lies in the fixture's, which goes only once every object of the
        // test (and so every worker that may still write to the cache) has gone.
        const std::string folder = cache_ + "/case" + std::to_string(++number);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        Store().SetWishlist({101, 102, 103, 104, 105, 106});
        ASObject* a = New();
        ASSERT_EQ(InitWithFileCache(a, 4, folder, "token-a"), "onComplete(0,true)");
        ASObject* second = nullptr;
        ASObject* reader = nullptr;
        switch (c.second) {
        case Second::Clone:
            second = reader = New();
            ASSERT_EQ(Call(second, "clone", {rt.Obj(a)}), "0");
            break;
        case Second::OwnInit:
            second = reader = New();
            ASSERT_EQ(InitWithFileCache(second, 4, folder, "token-a"), "onComplete(0,true)");
            break;
        case Second::OtherProcess:
            reader = New();
            ASSERT_EQ(Call(reader, "clone", {rt.Obj(a)}), "0");
            break;
        }

        // After page 2, A's worker asks the videos' pages 3, 1, 4 and 5, or the wishlist's 3 and 1.
        const char* list = c.wishlist ? "getWishlistItems" : "getMyStreamingVideos";
        const int held = 3;
        const std::string heldLine = std::string(list) + " page=" + std::to_string(held) + " token=token-a";
        Store().Hold(heldLine);
        const std::string first =
            c.wishlist ? Request(a, "getWishlistItems", WishlistPage(2)) : Request(a, "getMyVideos", VideosPage(2));
        ASSERT_EQ(first.substr(0, 16), "onComplete(0,{Cu");
        ASSERT_TRUE(Store().WaitHeld(heldLine));

        if (c.second == Second::OtherProcess) {
            CallInAnotherProcess(folder, "token-a", c);
        } else {
            const std::string answer = Request(second, c.method, Properties(c.request));
            ASSERT_EQ(answer.substr(0, 13), "onComplete(0,") << answer;
        }
        // The page A fetched before the drop reaches the cache now; A's worker ends with A.
        Store().Release(heldLine);
        rt.Kill(a);
        objects_.erase(std::find(objects_.begin(), objects_.end(), a));

        const std::string readLine = std::string(list) + " page=" + std::to_string(held) + " token=";
        const size_t servedBefore = Store().Served().size();
        const std::string page = c.wishlist ? Request(reader, "getWishlistItems", WishlistPage(held))
                                            : Request(reader, "getMyVideos", VideosPage(held));
        EXPECT_NE(page.find(c.expected), std::string::npos) << page;
        const std::vector<std::string> served = Store().Served();
        EXPECT_TRUE(std::any_of(served.begin() + static_cast<std::ptrdiff_t>(servedBefore), served.end(),
            [&](const std::string& line) { return line.compare(0, readLine.size(), readLine) == 0; }))
            << "the page came from the cache";
    }
    Store().SetWishlist({});
}

}  // namespace
