// RKWSLibAE: the native class behind the ActionScript class "com.bryll.RKWSLib". One instance per
// ActionScript object; its handlers, OnUpdate, constructor and destructor run on the runtime thread.
//
// An asynchronous method checks its argument, keeps the callback, copies the request into a record
// and runs one service-client call on the object's request worker (RKThread). The worker stores
// the result record, its type and the status, then raises the result-ready flag (release); OnUpdate
// sees the flag (acquire), converts the result (RKWSLib::SetResult) and calls the callback's
// "onComplete"(status, value). One request at a time: m_Thread stays set from the start of a
// request until OnUpdate takes it out.
//
// Locks: the thread mutex guards the three worker pointers while they are created, taken out or
// destroyed; the list mutex guards the box-art waiting list and the page bookkeeping. The list
// mutex is taken first when both are held; no lock is held while waiting for a worker or while
// calling ActionScript.
#ifndef RKWSLIB_AE_H
#define RKWSLIB_AE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "RK_WS.h"
#include "KernelLock.h"
#include "RKPrefetchMgr.h"
#include "Stagecraft.h"

class RKThread;
struct AsyncMethod;

#define RKWSLIB_HANDLER_ARGS                                                                                           \
    ae::stagecraft::StageWindow *pStageWindow, ae::stagecraft::ASObject &asObject,                                     \
        ae::stagecraft::ASValueArray &arguments, ae::stagecraft::ASValue &retValToSet

class RKWSLibAE : public ae::stagecraft::ASExtensionClass {
public:
    // The kind of the pending result (RKWSLibResults.h); its ActionScript shape is
    // RKWSLib::SetResult's.
    enum Result_Type : int32_t {
        RESULT_NONE = 0,
#define RKWSLIB_RESULT(number, name, ...) name = number,
#include "RKWSLibResults.h"
    };

    // Space for any one result: a plain value (RESULT_INT, RESULT_BOOL) or one tagged record.
    union Payload {
#define RKWSLIB_RESULT(number, name, type, member, ...) type member;
#include "RKWSLibResults.h"
        uint32_t unsignedNumber;  // RESULT_INT of a call that counts in unsigned (checkBandwidth)
    };

    struct Result {
        Result_Type type;
        Payload payload;
        int code;
    };

    // Immediate answers of the methods.
    enum Answer {
        kStarted = 0,
        kNotInitialized = -1,
        kRequestPending = -2,
        kBadArgument = -3,
        kAlreadyInitialized = -4,
        kClientFailed = -5,
    };

    RKWSLibAE();
    ~RKWSLibAE() override;
    void OnUpdate(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject) override;

    static const ae::stagecraft::ASExtensionClassInfo& ClassInfo();
    static ASExtensionClass* ConstructInstance(ae::stagecraft::StageWindow* pStageWindow,
        ae::stagecraft::ASObject& asObject, ae::stagecraft::ASValueArray& arguments);
    static void DestructInstance(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject);

    // The methods (RKWSLibMethods.h). An asynchronous one answers 0 when the request started, else
    // the failed check's code (-5 when the worker could not be started); the result comes through
    // "onComplete". A synchronous one answers its value at once.
#define RKWSLIB_ASYNC(name) void name(RKWSLIB_HANDLER_ARGS);
#define RKWSLIB_METHOD(name) void name(RKWSLIB_HANDLER_ARGS);
#define RKWSLIB_STATIC(name) static void name(RKWSLIB_HANDLER_ARGS);
#include "RKWSLibMethods.h"

private:
    friend class RKWSLib;
    friend struct RKWSLibRequests;

    static const char* GetClassName();
    static void GetMethods(ae::stagecraft::ASMethodArray& arrayToFill);

    enum CacheData { kCacheTitles = 1, kCacheBoxArt = 2, kCacheUserData = 4 };
    static constexpr int kFileCache = 2;

    // The asynchronous convention for the method of the request row (RKWSLibRequests.cpp).
    void StartRequest(const AsyncMethod& method, ae::stagecraft::ASObject& asObject,
        ae::stagecraft::ASValueArray& arguments, ae::stagecraft::ASValue& retValToSet);
    // Starts the request worker; false (logged, nothing kept) when no thread could be started.
    bool RunThread(const char* name, void (*body)(void*), void* record);
    // Creates a worker in slot and runs body(record) on it; on failure logs, leaves slot empty and
    // answers false (the record stays the caller's). The caller holds the thread mutex.
    bool LaunchWorker(RKThread*& slot, const char* name, void (*body)(void*), void* record);
    // Waits for the worker without a lock, then destroys it if the slot still holds it.
    void SafeDestroyThread(RKThread*& slot);
    // Takes the worker out of its slot under the thread mutex.
    RKThread* TakeThread(RKThread*& slot);
    // Releases a pending result's record (RKWSLib::ReleaseResult) and clears its type.
    void ReleasePendingResult();
    // The copies of the main handle, made while no worker uses either handle: the environment
    // query's copy of the main handle and, with a file cache, the prefetch copies of source
    // (cache-data bit 1: title pages, and with bit 2 also box art; bit 4: user data).
    void MakeCopies(const RK_WS_Handle& prefetchSource);
    // A paged request starts: its result will start page prefetch.
    void PagedRequestStarted();
    // After authorizeDevice or deactivateDevice (request worker): with a file cache of user data and
    // status 0, the user-data copy is made anew from the main handle, so that it carries the new
    // or cleared authorisation token. The page worker that may use the copy has ended before the
    // call (AwaitPagePrefetchEnd), and none starts while the request is pending.
    void RenewUserDataHandle(RK_WS_Status status, const char* logLine);
    // A request that may drop cached user data or change the token starts (runtime thread): the
    // page worker fetches no further page.
    void StopPagePrefetch();
    // Before such a call (request worker): waits until the page worker has ended (woken by its end,
    // no polling), so that it fetches nothing with the old token or before the drop, and forgets
    // the user-data pages it counted as fetched. The runtime thread never waits here.
    void AwaitPagePrefetchEnd();
    // A prefetch worker's running flag goes down (the worker ends, or it could not start); those
    // waiting in AwaitPagePrefetchEnd are woken.
    void PrefetchWorkerEnded(std::atomic<bool>& running);
    bool IsInitialized() const
    {
        return m_Initialized.load(std::memory_order_acquire);
    }

    // Prefetch (RKWSLibPrefetch.cpp). Page prefetch starts after a successful paged result (file
    // cache only) and fetches neighbouring pages on a handle copy; their box-art prefixes wait in
    // m_WaitingBoxArts, fetched one per worker while the object is idle.
    void StartPagePrefetch();
    void StartBoxArtPrefetch();  // under the list mutex
    void AddWaitingForDownloadBoxArts(const AEArray<AEString>& prefixes);
    // Starts a prefetch worker: "prefetch_getTitles" in the page slot, any other name in the box-art
    // slot. The slot's running flag is raised before the thread starts; a worker that cannot start
    // is logged and its record destroyed.
    void RunPrefetchThread(const char* name, void (*body)(void*), void* record);
    // The copy a page worker uses: the page-prefetch copy for titles, else the user-data copy.
    RK_WS_Handle& PrefetchHandle(bool titles);

    Result m_Result;
    RK_WS_Handle m_Handle;              // all requests
    RK_WS_Handle m_PagePrefetchHandle;  // title-page prefetch
    RK_WS_Handle m_BoxArtHandle;        // box-art prefetch
    RK_WS_Handle m_UserDataHandle;      // prefetch of the user's videos and wishlist
    RK_WS_Handle m_EnvQueryHandle;      // the environment query of getAvailableEnvLists
    RKThread* m_Thread = nullptr;
    RKThread* m_PagePrefetchThread = nullptr;
    RKThread* m_BoxArtThread = nullptr;
    IAEKernel::Mutex* m_ListMutex = nullptr;
    IAEKernel::Mutex* m_ThreadMutex = nullptr;
    ae::stagecraft::ASObject* m_Callback = nullptr;
    int m_LastSortOrder = 0;
    int m_LastTypeFilter = 0;
    int m_LastWatchStatus = 0;
    int m_LastPurchaseType = 2;
    int m_LastBoxArtSize = 1;
    int m_CacheType = 0;  // 0 none, 1 memory, 2 file
    int m_CacheData = 0;  // 1 titles, 2 box art, 4 user data

    std::atomic<bool> m_ResultReady{false};  // written by the request worker last (release)
    std::atomic<bool> m_Initialized{false};  // written by the "init" worker and by "clone"
    std::atomic<bool> m_PagePrefetchRunning{false};
    std::atomic<bool> m_PagePrefetchStop{false};  // set by StopPagePrefetch, cleared when a page worker starts
    std::atomic<bool> m_BoxArtRunning{false};
    std::atomic<bool> m_Destroying{false};  // set first by the destructor: workers begin nothing more
    std::mutex m_WorkerEndMutex;            // the running flags go down under it
    std::condition_variable m_WorkerEnded;
    bool m_PagePrefetchRequested = false;  // runtime thread only
    bool m_Idle = false;                   // runtime thread only

    PrefetchMgr m_PrefetchMgr;
    AEArray<AEString> m_WaitingBoxArts;  // box-art prefixes, next first; guarded by the list mutex
};

#endif  // RKWSLIB_AE_H
