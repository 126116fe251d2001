// The page bookkeeping of a store object's prefetch: the query whose pages are fetched, the pages
// already fetched, and the choice of the next pages around the current one.
#ifndef RK_PREFETCH_MGR_H
#define RK_PREFETCH_MGR_H

#include "AEKernel.h"

class PrefetchMgr {
public:
    static constexpr unsigned kMaxPages = 8;  // pages per selection (the callers' array size)

    // The object's list mutex, which also guards the box-art waiting list.
    void SetMutex(IAEKernel::Mutex* mutex) { m_Mutex = mutex; }

    // Stores the query key (result type, last page number, two more unsigned and three int values);
    // when any value changed, forgets the pages fetched and empties waiting. Runtime thread.
    void Update(AEArray<AEString>& waiting, int type, unsigned lastPage, unsigned value1, unsigned value2, int value3,
        int value4, int value5);
    // The result type of the stored query (0 when there is none).
    int QueryType() const { return m_Type; }
    // Forgets the query and its fetched pages, so that the next Update starts afresh (the pages
    // may be gone from the cache). The waiting list is left alone. Takes the mutex.
    void Forget();
    // Any thread; takes the mutex.
    void MarkPagePrefetched(unsigned page);
    // Under the mutex.
    bool IsPageAlreadyPrefetched(unsigned page) const;
    // page + 1, or 1 after the last page; page - 1, or the last page before page 1.
    unsigned NextPage(unsigned page) const;
    unsigned PrevPage(unsigned page) const;
    // Up to wanted pages around current that are not fetched yet, nearest first, alternating
    // forward and backward; count is how many were written to pages. Runtime thread; takes the mutex.
    void GetPagesForPrefetch(unsigned current, unsigned wanted, unsigned* pages, unsigned& count);

    // The waiting list becomes fresh (in its order) followed by the old entries, appended while the
    // list holds at most limit entries. The caller holds the mutex.
    static void PutInFront(AEArray<AEString>& waiting, const AEArray<AEString>& fresh, uint32_t limit);

private:
    IAEKernel::Mutex* m_Mutex = nullptr;
    int m_Type = 0;
    unsigned m_LastPage = 0;
    unsigned m_Value1 = 0;
    unsigned m_Value2 = 0;
    int m_Value3 = 0;
    int m_Value4 = 0;
    int m_Value5 = 0;
    unsigned m_LastCurrentPage = 0;
    AEArray<unsigned> m_Fetched{kMaxPages, AEArray<unsigned>::kGrowable | AEArray<unsigned>::kMemoryMove};
};

#endif  // RK_PREFETCH_MGR_H
