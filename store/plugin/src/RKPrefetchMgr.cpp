/*
 * Keeps the prefetch page bookkeeping. Update records the query key and, when it changed, empties
 * the fetched set and the caller's waiting list under the mutex. MarkPagePrefetched adds pages
 * from any thread. GetPagesForPrefetch picks unfetched pages around the current one, wrapping over
 * 1..m_LastPage. Forget zeroes the type and last page, so a later Update with either one nonzero
 * counts as a change.
 */
#include "RKPrefetchMgr.h"

#include <algorithm>

#include "KernelLock.h"
#include "RKWSAELog.h"

namespace {

RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

// Assigns every time and reports whether the value differed, so one call both records the field
// and detects a change.
template <class T> bool Store(T& field, T value)
{
    const bool changed = field != value;
    field = value;
    return changed;
}

int Number(unsigned n)
{
    return static_cast<int>(n);
}

}  // namespace

void PrefetchMgr::Update(AEArray<AEString>& waiting, int type, unsigned lastPage, unsigned value1, unsigned value2,
    int value3, int value4, int value5)
{
    bool changed = Store(m_Type, type);
    // The Store call stands before || so that every field is stored even after an earlier one has
    // reported a change.
    changed = Store(m_LastPage, lastPage) || changed;
    changed = Store(m_Value1, value1) || changed;
    changed = Store(m_Value2, value2) || changed;
    changed = Store(m_Value3, value3) || changed;
    changed = Store(m_Value4, value4) || changed;
    changed = Store(m_Value5, value5) || changed;
    if (!changed)
        return;
    KernelLock lock(m_Mutex);
    m_Fetched.Clear();
    waiting.Clear();
    m_LastCurrentPage = 0;
}

void PrefetchMgr::Forget()
{
    KernelLock lock(m_Mutex);
    m_Type = 0;
    m_LastPage = 0;
    m_Fetched.Clear();
    m_LastCurrentPage = 0;
}

void PrefetchMgr::MarkPagePrefetched(unsigned page)
{
    KernelLock lock(m_Mutex);
    m_Fetched.Append(page);
}

bool PrefetchMgr::IsPageAlreadyPrefetched(unsigned page) const
{
    for (uint32_t i = 0; i < m_Fetched.GetSize(); ++i)
        if (m_Fetched[i] == page)
            return true;
    return false;
}

unsigned PrefetchMgr::NextPage(unsigned page) const
{
    return page + 1 > m_LastPage ? 1 : page + 1;
}

unsigned PrefetchMgr::PrevPage(unsigned page) const
{
    return page == 1 ? m_LastPage : page - 1;
}

void PrefetchMgr::GetPagesForPrefetch(unsigned current, unsigned wanted, unsigned* pages, unsigned& count)
{
    RKWSAE_TRACE(g_logArea,
        "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch enter,CurrentPageNumber:%d, pageNumsToRequest:%d,\n",
        Number(current), Number(wanted));
    KernelLock lock(m_Mutex);
    count = 0;
    const unsigned last = m_LastPage;
    // Count stays 0 when there is no output array, no query (last page 0), nothing wanted, or
    // current lies outside 1..last.
    if (pages == nullptr || last == 0 || wanted == 0 || current == 0 || current > last)
        return;
    // Capped by kMaxPages, the size of the local arrays and of the callers' array. An odd w gives
    // forward one page more: w = 3 takes two forward and one backward.
    const unsigned w = std::min(std::min(wanted, last), kMaxPages);
    unsigned forward[kMaxPages], backward[kMaxPages];
    unsigned forwardCount = 0, backwardCount = 0;
    for (unsigned i = 1; i <= w / 2 + w % 2; ++i) {
        // The modulo wraps past the last page, and 0 stands for the last page: current 5 and last
        // 6 give 6, then 1.
        unsigned page = (current + i) % last;
        page = page == 0 ? last : page;
        if (!IsPageAlreadyPrefetched(page))
            forward[forwardCount++] = page;
        RKWSAE_TRACE(
            g_logArea, "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch, pageForNext[%d]:%d \n", Number(i), Number(page));
    }
    RKWSAE_TRACE(g_logArea, "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch, pageNumsForNext:%d \n", Number(forwardCount));
    for (unsigned j = 1; j <= w / 2; ++j) {
        // Adding last before subtracting keeps the unsigned value from going below zero: current 5
        // and last 6 give 4, then 3.
        unsigned page = (current + last - j) % last;
        page = page == 0 ? last : page;
        if (!IsPageAlreadyPrefetched(page))
            backward[backwardCount++] = page;
        RKWSAE_TRACE(
            g_logArea, "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch,,pageForPre[%d]:%d \n", Number(j), Number(page));
    }
    RKWSAE_TRACE(
        g_logArea, "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch, pageNumsForNext:%d \n", Number(backwardCount));
    // Where the two directions meet, the backward list ends.
    for (unsigned j = 0; j < backwardCount; ++j)
        if (std::find(forward, forward + forwardCount, backward[j]) != forward + forwardCount) {
            // With last 3, current 1 and w 3, forward is 2, 3 and backward is 3; since 3 is
            // already forward, backward is cut to nothing.
            backwardCount = j;
            break;
        }
    unsigned nextForward = 0, nextBackward = 0;
    // Even slots take forward pages and odd slots take backward pages. A slot whose list is used
    // up stays empty, and fetched pages are not replaced, so count can be below w. Current 5, last
    // 6 and wanted 4 give 6, 4, 1, 3.
    for (unsigned k = 0; k < w; ++k) {
        const bool even = k % 2 == 0;
        if (even && nextForward < forwardCount)
            pages[count++] = forward[nextForward++];
        else if (!even && nextBackward < backwardCount)
            pages[count++] = backward[nextBackward++];
        else
            continue;
        RKWSAE_TRACE(g_logArea, "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch,,pageNum[%d]:%d \n", Number(count - 1),
            Number(pages[count - 1]));
    }
    RKWSAE_TRACE(g_logArea, "RKWSLibAE::PrefetchMgr::GetPagesForPrefetch left,pageNumsFound:%d \n", Number(count));
}

void PrefetchMgr::PutInFront(AEArray<AEString>& waiting, const AEArray<AEString>& fresh, uint32_t limit)
{
    // Copied first because waiting is overwritten with fresh. The size test still allows an append
    // at exactly limit, so the list can end with limit + 1 entries.
    const AEArray<AEString> old = waiting;
    waiting = fresh;
    for (uint32_t i = 0; i < old.GetSize() && waiting.GetSize() <= limit; ++i)
        waiting.Append(old[i]);
}
