// Prefetch of a store object: after a successful paged result with a file cache, the neighbouring
// pages are fetched on a handle copy (so that the client's cache holds them), and the box-art
// prefixes of their titles wait in a list from which, while the object is idle, one box art per
// worker is fetched into the cache.
#include <cstring>

#include "RKThread.h"
#include "RKWSAELog.h"
#include "RKWSLib.h"

using namespace ae::stagecraft;

namespace {

// Keeps the store's file cache filled around a paged request. After a paged result,
// StartPagePrefetch runs on the runtime thread and reports the paging to m_PrefetchMgr. It takes
// the neighbouring pages the manager returns and gives them, in a heap PrefetchRecord, to one
// worker in the page slot. That worker fetches each page on a copy of the handle and puts its
// titles' box-art prefixes in front of m_WaitingBoxArts. StartBoxArtPrefetch takes one prefix from
// that list into a record for the box-art slot. Each worker frees its own record and reports its
// end through PrefetchWorkerEnded on the running flag that RunPrefetchThread raised before the
// launch.
RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

// Limit passed to PrefetchMgr::PutInFront whenever new prefixes join the waiting list.
constexpr uint32_t kMaxWaitingBoxArts = 50;
// Thread name of the page worker. RunPrefetchThread picks the page slot and its flag by comparing
// the name with this text, so page workers must be launched under it.
constexpr char kPageSlot[] = "prefetch_getTitles";

// kNames in the worker and kBodies in StartPagePrefetch are both indexed by this value, so their
// order must follow this enum.
enum class PageKind { Titles, MyVideos, Wishlist };

// What a prefetch worker gets: the query, the pages to fetch, or the box art to fetch.
struct PrefetchRecord {
    // Object whose handles, flags and lists the worker uses; it is set in every record before the
    // launch.
    RKWSLibAE* owner = nullptr;
    PageKind kind = PageKind::Titles;
    int32_t genre = 0;
    int32_t currentPage = 0;
    int32_t itemsPerPage = 0;
    int32_t purchaseType = 0;
    int32_t typeFilter = 0;
    int32_t watchStatus = 0;
    int32_t sortOrder = 0;
    int32_t boxArtSize = 0;
    // Neighbouring page numbers in the order PrefetchMgr returned them; only page workers fill
    // this.
    AEArray<unsigned> pages{PrefetchMgr::kMaxPages, AEArray<unsigned>::kGrowable | AEArray<unsigned>::kMemoryMove};
    // Box-art prefixes to fetch; StartBoxArtPrefetch puts exactly one here.
    AEArray<AEString> prefixes{PrefetchMgr::kMaxPages};
};

// The prefixes of a page's titles, from the last title to the first.
template <class Array> void CollectPrefixes(const Array& titles, PageKind kind, AEArray<AEString>& prefixes)
{
    // Counts down without going below zero, so an empty page adds nothing; with count 3 the body
    // sees 2, 1, 0.
    for (uint32_t i = titles.count; i-- > 0;) {
        const char* prefix = titles.items[i].BoxArtPrefix;
        // A title without a prefix has no box art to fetch and is skipped.
        if (prefix == nullptr || *prefix == '\0')
            continue;
        prefixes.Append(prefix);
        if (kind == PageKind::Titles)
            RKWSAE_TRACE(g_logArea, "RKWSLib::prefetch_getTitles, boxarts append\n");
        else if (kind == PageKind::MyVideos)
            RKWSAE_TRACE(g_logArea, "RKWSLib::prefetch_getMyVideos append BoxArtPrefix:%s  \n", prefix);
    }
}

// Fetches one page of the record's query; on success collects its prefixes.
RK_WS_Status FetchPage(PrefetchRecord& r, RK_WS_Handle* handle, unsigned page, AEArray<AEString>& prefixes)
{
    RKWSLibAE::Payload out;
    // Zeroed so that RK_WS_release below sees only what the query wrote, also after a failed call.
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    // Uses the items per page of the request that started the prefetch, so the page numbers match
    // the ones the client uses.
    const RK_WS_PageInfo info = {static_cast<int32_t>(page), r.itemsPerPage};
    RK_WS_Status status;
    switch (r.kind) {
    case PageKind::Titles:
        status = RK_WS_getTitles(handle, r.genre, &info, r.purchaseType, &out.titles);
        if (status == RK_WS_OK)
            CollectPrefixes(out.titles.Titles, r.kind, prefixes);
        break;
    case PageKind::MyVideos:
        status = RK_WS_getMyVideos(handle, &info, r.purchaseType, r.typeFilter, r.watchStatus, &out.myVideos);
        if (status == RK_WS_OK) {
            RKWSAE_TRACE(
                g_logArea, "RKWSLib::prefetch_getMyVideos titles:%d  \n", static_cast<int>(out.myVideos.Titles.count));
            CollectPrefixes(out.myVideos.Titles, r.kind, prefixes);
        }
        break;
    case PageKind::Wishlist:
    default:
        status = RK_WS_getWishlistItems(handle, r.sortOrder, &info, r.typeFilter, &out.wishlist);
        if (status == RK_WS_OK)
            CollectPrefixes(out.wishlist.Titles, r.kind, prefixes);
        break;
    }
    // Runs on every path; once the call returns, only the collected prefixes remain.
    RK_WS_release(&out);
    return status;
}

}  // namespace

// --- the workers ---

RK_WS_Handle& RKWSLibAE::PrefetchHandle(bool titles)
{
    // Title pages have their own handle copy; my-videos and wishlist pages share the user-data
    // copy.
    return titles ? m_PagePrefetchHandle : m_UserDataHandle;
}

void RKWSLib::prefetch_getTitles(void* arg)
{
    // The three page workers share this body; the record's kind picks the query, the log name and
    // the handle.
    PrefetchRecord& r = *static_cast<PrefetchRecord*>(arg);
    RKWSLibAE& owner = *r.owner;
    static const char* const kNames[] = {
        "RKWSLib::prefetch_getTitles", "RKWSLib::prefetch_getMyVideos", "RKWSLib::prefetch_getWishlistItems"};
    const char* name = kNames[static_cast<int>(r.kind)];
    if (r.kind == PageKind::Titles)
        RKWSAE_TRACE(
            g_logArea, "RKWSLib::prefetch_getTitles, prefetchpages size:%d \n", static_cast<int>(r.pages.GetSize()));
    AEArray<AEString> prefixes(PrefetchMgr::kMaxPages);
    for (uint32_t i = 0; i < r.pages.GetSize(); ++i) {
        const unsigned page = r.pages[i];
        // Page 0, or the page the client already holds, ends the loop: every later page in the
        // list is skipped as well.
        if (page == 0 || page == static_cast<unsigned>(r.currentPage))
            break;
        // A request that may drop user data or change the token has started, or the object is
        // going: no further page.
        if (owner.m_PagePrefetchStop.load(std::memory_order_acquire) ||
            owner.m_Destroying.load(std::memory_order_acquire))
            break;
        RKWSAE_TRACE(
            g_logArea, r.kind == PageKind::Titles ? "%s, page:%d begin  \n" : "%s page:%d begin \n", name, page);
        const RK_WS_Status status = FetchPage(r, &owner.PrefetchHandle(r.kind == PageKind::Titles), page, prefixes);
        // Only pages fetched without error are marked in m_PrefetchMgr.
        if (status == RK_WS_OK)
            owner.m_PrefetchMgr.MarkPagePrefetched(page);
        RKWSAE_TRACE(g_logArea, "%s page:%d end (retcode:%d)\n", name, page, status);
        // The first failing page ends the run, and the pages after it are not tried.
        if (status != RK_WS_OK)
            break;
    }
    // The prefixes of all fetched pages go to the waiting list together, also when the loop
    // stopped early.
    owner.AddWaitingForDownloadBoxArts(prefixes);
    // The record is freed last, because the worker has owned it since the launch and nothing reads
    // it afterwards.
    owner.PrefetchWorkerEnded(owner.m_PagePrefetchRunning);
    AETypes_ScalarDelete(&r);
}

// Separate entry point for the kBodies table; the record's kind, not this entry, selects the
// my-videos query.
void RKWSLib::prefetch_getMyVideos(void* arg)
{
    prefetch_getTitles(arg);
}

// Same as the my-videos entry: the record's kind selects the wishlist query.
void RKWSLib::prefetch_getWishlistItems(void* arg)
{
    prefetch_getTitles(arg);
}

void RKWSLib::prefetch_getBoxArts(void* arg)
{
    PrefetchRecord& r = *static_cast<PrefetchRecord*>(arg);
    RKWSLibAE& owner = *r.owner;
    // Handles any number of prefixes, though StartBoxArtPrefetch gives one per worker.
    for (uint32_t i = 0; i < r.prefixes.GetSize(); ++i) {
        // Only teardown of the object stops this loop; m_PagePrefetchStop is not checked here.
        if (owner.m_Destroying.load(std::memory_order_acquire))
            break;
        const char* prefix = r.prefixes[i].CString();
        RKWSAE_TRACE(g_logArea, "RKWSLib::prefetch_getBoxArts (%s) begin \n", prefix);
        RK_WS_String image;
        std::memset(&image, 0, sizeof image);
        // The cache keeps the image file; the path itself is not needed.
        const RK_WS_Status status = RK_WS_getBoxArtImage(&owner.m_BoxArtHandle, r.boxArtSize, prefix, &image);
        RK_WS_release(&image);
        RKWSAE_TRACE(g_logArea, "RKWSLib::prefetch_getBoxArts (%s) end (retcode:%d)\n", prefix, status);
    }
    owner.PrefetchWorkerEnded(owner.m_BoxArtRunning);
    AETypes_ScalarDelete(&r);
}

// --- starting them (runtime thread) ---

void RKWSLibAE::StartPagePrefetch()
{
    // Cleared on every path, also when no worker starts.
    m_PagePrefetchRequested = false;
    const Payload& page = m_Result.payload;
    PrefetchRecord* record = nullptr;
    // Shared by the three paged kinds. It passes the result's paging and query values to
    // m_PrefetchMgr and sets record only when pages are returned; the caller then adds its own
    // query fields.
    auto select = [&](int type, unsigned current, unsigned total, unsigned items, unsigned perPage, int v3, int v4,
                      int v5, PageKind kind) {
        m_PrefetchMgr.Update(m_WaitingBoxArts, type, total, items, perPage, v3, v4, v5);
        // The client already holds the current page, so it is marked before the manager is asked
        // for pages.
        m_PrefetchMgr.MarkPagePrefetched(current);
        unsigned pages[PrefetchMgr::kMaxPages];
        unsigned count = 0;
        m_PrefetchMgr.GetPagesForPrefetch(current, PrefetchMgr::kMaxPages, pages, count);
        // No neighbouring page: record stays null and no worker starts.
        if (count == 0)
            return;
        record = AE_NEW PrefetchRecord;
        if (record == nullptr)
            return;
        record->owner = this;
        record->kind = kind;
        record->currentPage = static_cast<int32_t>(current);
        record->itemsPerPage = static_cast<int32_t>(perPage);
        for (unsigned i = 0; i < count; ++i)
            record->pages.Append(pages[i]);
    };
    switch (m_Result.type) {
    case RESULT_TITLES:
        // Prefetch needs title caching and more than one page, since a single page has no
        // neighbours.
        if ((m_CacheData & kCacheTitles) && page.titles.TotalPages > 1) {
            select(RESULT_TITLES, page.titles.CurrentPageNumber, page.titles.TotalPages, page.titles.TotalItems,
                page.titles.ItemsPerPage, page.titles.GenreID, m_LastPurchaseType, 0, PageKind::Titles);
            if (record != nullptr) {
                record->genre = page.titles.GenreID;
                record->purchaseType = m_LastPurchaseType;
            }
        }
        break;
    case RESULT_ALL_TV_EPISODE_LISTINGS:
        // Episode listings start no page worker. Their prefixes, taken from the second item on,
        // replace the waiting list at once; with count 4, items 1 to 3 are used.
        if ((m_CacheData & kCacheTitles) && page.allListings.count > 1) {
            AEArray<AEString> prefixes;
            for (uint32_t i = 1; i < page.allListings.count; ++i) {
                const char* prefix = page.allListings.items[i].BoxArtPrefix;
                if (prefix != nullptr && *prefix != '\0')
                    prefixes.Append(prefix);
            }
            // Locked because workers add to the same list from their own threads.
            KernelLock lock(m_ListMutex);
            m_WaitingBoxArts = prefixes;
        }
        break;
    case RESULT_MY_VIDEOS:
        if ((m_CacheData & kCacheUserData) && page.myVideos.TotalPages > 1) {
            select(RESULT_MY_VIDEOS, page.myVideos.CurrentPageNumber, page.myVideos.TotalPages,
                page.myVideos.TotalItems, page.myVideos.ItemsPerPage, m_LastPurchaseType, m_LastTypeFilter,
                m_LastWatchStatus, PageKind::MyVideos);
            if (record != nullptr) {
                record->purchaseType = m_LastPurchaseType;
                record->typeFilter = m_LastTypeFilter;
                record->watchStatus = m_LastWatchStatus;
            }
        }
        break;
    case RESULT_WISHLIST_ITEMS:
        if ((m_CacheData & kCacheUserData) && page.wishlist.TotalPages > 1) {
            select(RESULT_WISHLIST_ITEMS, page.wishlist.CurrentPageNumber, page.wishlist.TotalPages,
                page.wishlist.TotalItems, page.wishlist.ItemsPerPage, m_LastSortOrder, m_LastTypeFilter, 0,
                PageKind::Wishlist);
            if (record != nullptr) {
                record->sortOrder = m_LastSortOrder;
                record->typeFilter = m_LastTypeFilter;
            }
        }
        break;
    default:
        break;
    }
    if (record == nullptr)
        return;
    // Indexed by PageKind, so its order must follow the enum.
    static void (*const kBodies[])(void*) = {
        &RKWSLib::prefetch_getTitles, &RKWSLib::prefetch_getMyVideos, &RKWSLib::prefetch_getWishlistItems};
    // Disposes of the thread left in the page slot before a new worker takes the slot.
    SafeDestroyThread(m_PagePrefetchThread);
    // Reset before the launch, so a stop raised during the previous run does not halt the new
    // worker.
    m_PagePrefetchStop.store(false, std::memory_order_release);
    RunPrefetchThread(kPageSlot, kBodies[static_cast<int>(record->kind)], record);
}

void RKWSLibAE::AddWaitingForDownloadBoxArts(const AEArray<AEString>& prefixes)
{
    // An empty set neither takes the lock nor changes the list.
    if (prefixes.IsEmpty())
        return;
    KernelLock lock(m_ListMutex);
    // New prefixes go in front of the older ones, with kMaxWaitingBoxArts as the limit.
    PrefetchMgr::PutInFront(m_WaitingBoxArts, prefixes, kMaxWaitingBoxArts);
}

void RKWSLibAE::StartBoxArtPrefetch()
{
    // Box arts are prefetched only into a file cache that keeps box art, and only while a prefix
    // is waiting.
    if (m_WaitingBoxArts.IsEmpty() || m_CacheType != kFileCache || (m_CacheData & kCacheBoxArt) == 0)
        return;
    // The last box-art worker has cleared its flag but may not have ended yet: next poll.
    if (m_BoxArtThread != nullptr && m_BoxArtThread->IsRunning())
        return;
    SafeDestroyThread(m_BoxArtThread);
    PrefetchRecord* record = AE_NEW PrefetchRecord;
    if (record == nullptr)
        return;
    record->owner = this;
    record->boxArtSize = m_LastBoxArtSize;
    // Takes the front entry, which holds the prefixes added most recently.
    record->prefixes.Append(m_WaitingBoxArts[0]);
    m_WaitingBoxArts.Remove(0);
    RunPrefetchThread("prefetch_getBoxArts", &RKWSLib::prefetch_getBoxArts, record);
}

void RKWSLibAE::RunPrefetchThread(const char* name, void (*body)(void*), void* record)
{
    // Compared by content, so any other name selects the box-art slot.
    const bool pageSlot = std::strcmp(name, kPageSlot) == 0;
    RKThread*& slot = pageSlot ? m_PagePrefetchThread : m_BoxArtThread;
    std::atomic<bool>& running = pageSlot ? m_PagePrefetchRunning : m_BoxArtRunning;
    KernelLock lock(m_ThreadMutex);
    // Raised before the launch and under m_ThreadMutex, so the flag is already set before the
    // worker can clear it at its end.
    running.store(true, std::memory_order_release);
    if (LaunchWorker(slot, name, body, record))
        return;
    // After a failed launch no worker owns the record, so it is freed here and the flag is handed
    // back as a finished worker would hand it back.
    AETypes_ScalarDelete(static_cast<PrefetchRecord*>(record));
    PrefetchWorkerEnded(running);
}
