#include "RKWSLibAE.h"

#include <cstdio>
#include <cstring>

#include "RKThread.h"
#include "RK_WS_Settings.h"
#include "RKWSAELog.h"
#include "RKWSLib.h"
#include "StoreClasses.h"

using namespace ae::stagecraft;

namespace {

RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

#define RKWSLIB_TRACE_SCOPE(name) RKWSAELog traceScope("RKWSLibAE", name, g_logArea.Get())

}  // namespace

// --- class registration ---

const char* RKWSLibAE::GetClassName()
{
    return "com.bryll.RKWSLib";
}

void RKWSLibAE::GetMethods(ASMethodArray& arrayToFill)
{
    using store::MemberMethod;
    using M = ASExtensionClass::Method;
    const M methods[] = {
#define RKWSLIB_ASYNC(name) MemberMethod(#name, &RKWSLibAE::name),
#define RKWSLIB_METHOD(name) MemberMethod(#name, &RKWSLibAE::name),
#define RKWSLIB_STATIC(name) M::Static(#name, &RKWSLibAE::name),
#include "RKWSLibMethods.h"
    };
    for (const M& m : methods)
        arrayToFill.Append(m);
}

const ASExtensionClassInfo& RKWSLibAE::ClassInfo()
{
    static const ASExtensionClassInfo info = {
        &GetClassName, &GetMethods, &store::NoEvents, &ConstructInstance, &DestructInstance};
    return info;
}

ASExtensionClass* RKWSLibAE::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)
{
    return AE_NEW RKWSLibAE;
}

void RKWSLibAE::DestructInstance(StageWindow*, ASObject& asObject)
{
    AETypes_ScalarDelete(asObject.GetClassInstance());
}

// --- life cycle ---

namespace {

// A copy of source in copy; a failed copy leaves copy empty.
RK_WS_Status Duplicate(RK_WS_Handle& copy, const RK_WS_Handle& source)
{
    const RK_WS_Status status = RK_WS_duplicate(&copy, &source);
    if (status != RK_WS_OK)
        RK_WS_release(&copy);
    return status;
}

constexpr unsigned long kDeliveryPauseMs = 10;

}  // namespace

RKWSLibAE::RKWSLibAE()
{
    RKWSLIB_TRACE_SCOPE("RKWSLibAE");
    IAEKernel* kernel = IAEKernel::GetKernel();
    m_ListMutex = kernel != nullptr ? kernel->CreateMutex() : nullptr;
    m_ThreadMutex = kernel != nullptr ? kernel->CreateMutex() : nullptr;
    m_PrefetchMgr.SetMutex(m_ListMutex);
    std::memset(static_cast<void*>(&m_Result), 0, sizeof m_Result);
    for (RK_WS_Handle* h : {&m_Handle, &m_PagePrefetchHandle, &m_BoxArtHandle, &m_UserDataHandle, &m_EnvQueryHandle})
        std::memset(h, 0, sizeof *h);
}

RKWSLibAE::~RKWSLibAE()
{
    // Before anything else: from here on no worker begins a page or a box art. No worker starts
    // either: workers are started only on the runtime thread (the handlers and OnUpdate), which is
    // here now.
    m_Destroying.store(true, std::memory_order_release);
    RKWSLIB_TRACE_SCOPE("~RKWSLibAE");
    m_ResultReady.store(false, std::memory_order_relaxed);
    // The waits below last as long as what is in flight: the request the movie started, the page
    // and the box art being fetched (the workers run on meanwhile, so the waits overlap). Each
    // exchange ends by its deadline (RKWS_EXCHANGE_DEADLINE) at the latest, also on a stalled peer;
    // the client offers no way to cut it shorter.
    SafeDestroyThread(m_Thread);
    SafeDestroyThread(m_PagePrefetchThread);
    SafeDestroyThread(m_BoxArtThread);
    // With every worker gone, a result that was stored but not delivered is still held.
    ReleasePendingResult();
    IAEKernel* kernel = IAEKernel::GetKernel();
    if (kernel != nullptr) {
        kernel->DestroyMutex(m_ListMutex);
        kernel->DestroyMutex(m_ThreadMutex);
    }
    if (m_Callback != nullptr)
        m_Callback->Release();
    for (RK_WS_Handle* h : {&m_Handle, &m_PagePrefetchHandle, &m_BoxArtHandle, &m_UserDataHandle, &m_EnvQueryHandle})
        RK_WS_release(h);
}

RKThread* RKWSLibAE::TakeThread(RKThread*& slot)
{
    KernelLock lock(m_ThreadMutex);
    RKThread* thread = slot;
    slot = nullptr;
    return thread;
}

void RKWSLibAE::SafeDestroyThread(RKThread*& slot)
{
    if (slot == nullptr)
        return;
    slot->WaitUntilCompletion();
    KernelLock lock(m_ThreadMutex);
    if (slot != nullptr) {
        RKThread::DestroyThread(slot);
        slot = nullptr;
    }
}

void RKWSLibAE::ReleasePendingResult()
{
    RKWSLib::ReleaseResult(m_Result);
}

void RKWSLibAE::MakeCopies(const RK_WS_Handle& prefetchSource)
{
    Duplicate(m_EnvQueryHandle, m_Handle);
    if (m_CacheType != kFileCache)
        return;
    if (m_CacheData & kCacheTitles) {
        Duplicate(m_PagePrefetchHandle, prefetchSource);
        if (m_CacheData & kCacheBoxArt)
            Duplicate(m_BoxArtHandle, prefetchSource);
    }
    if (m_CacheData & kCacheUserData)
        Duplicate(m_UserDataHandle, prefetchSource);
}

void RKWSLibAE::PagedRequestStarted()
{
    m_PagePrefetchRequested = true;
}

void RKWSLibAE::StopPagePrefetch()
{
    m_PagePrefetchStop.store(true, std::memory_order_release);
}

void RKWSLibAE::AwaitPagePrefetchEnd()
{
    // No page worker starts while this request is pending: the one that may run now is the last,
    // and it stops after the page it is fetching.
    {
        std::unique_lock<std::mutex> lock(m_WorkerEndMutex);
        m_WorkerEnded.wait(lock, [this] { return !m_PagePrefetchRunning.load(std::memory_order_acquire); });
    }
    const int query = m_PrefetchMgr.QueryType();
    if (query == RESULT_MY_VIDEOS || query == RESULT_WISHLIST_ITEMS)
        m_PrefetchMgr.Forget();
}

void RKWSLibAE::PrefetchWorkerEnded(std::atomic<bool>& running)
{
    std::lock_guard<std::mutex> lock(m_WorkerEndMutex);
    running.store(false, std::memory_order_release);
    m_WorkerEnded.notify_all();
}

void RKWSLibAE::RenewUserDataHandle(RK_WS_Status status, const char* logLine)
{
    if (status != RK_WS_OK || (m_CacheData & kCacheUserData) == 0 || m_CacheType != kFileCache)
        return;
    RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "%s", logLine);
    RK_WS_release(&m_UserDataHandle);
    Duplicate(m_UserDataHandle, m_Handle);
}

void RKWSLibAE::OnUpdate(StageWindow*, ASObject& asObject)
{
    if (!m_ResultReady.load(std::memory_order_acquire)) {
        if (m_Idle && !m_PagePrefetchRunning.load(std::memory_order_acquire) &&
            !m_BoxArtRunning.load(std::memory_order_acquire)) {
            KernelLock lock(m_ListMutex);
            StartBoxArtPrefetch();
        }
        return;
    }
    asObject.StopUpdates();
    m_ResultReady.store(false, std::memory_order_relaxed);
    RKThread::Sleep(kDeliveryPauseMs);
    ASObject* callback = m_Callback;
    m_Callback = nullptr;
    if (callback == nullptr || !callback->IsValid()) {
        // Nobody to deliver to: drop the reference and the result.
        if (callback != nullptr)
            callback->Release();
        ReleasePendingResult();
        RKThread* worker = TakeThread(m_Thread);
        SafeDestroyThread(worker);
        return;
    }
    const int code = m_Result.code;
    if (code == RK_WS_OK && m_CacheType == kFileCache && m_PagePrefetchRequested &&
        !m_PagePrefetchRunning.load(std::memory_order_acquire))
        StartPagePrefetch();
    // The request is delivered: its wish for page prefetch ends with it.
    m_PagePrefetchRequested = false;
    ASValue* value = callback->CreateASValue();
    RKWSLib::SetResult(m_Result, *value, *callback);
    m_Result.type = RESULT_NONE;
    RKThread* worker = TakeThread(m_Thread);
    // From here a new request may start, also from inside the callback.
    callback->CallMethod("onComplete", callback->CreateASValue(code), value);
    callback->Release();
    SafeDestroyThread(worker);
}

// --- synchronous methods ---

void RKWSLibAE::clone(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("clone");
    if (IsInitialized()) {
        retValToSet.SetInt(kAlreadyInitialized);
        return;
    }
    // This object's own "init" is still running on the main handle.
    if (m_Thread != nullptr) {
        retValToSet.SetInt(kRequestPending);
        return;
    }
    ASObject* otherObject = arguments.GetSize() == 1 ? arguments[0]->ReadObject() : nullptr;
    ASExtensionClass* instance =
        otherObject != nullptr && otherObject->IsValid() ? otherObject->GetClassInstance() : nullptr;
    RKWSLibAE* other = instance != nullptr && instance != this && otherObject->IsInstanceOf(GetClassName())
        ? static_cast<RKWSLibAE*>(instance)
        : nullptr;
    if (other == nullptr || !other->IsInitialized()) {
        retValToSet.SetInt(kBadArgument);
        return;
    }
    // The other object's worker may be changing its main handle (token, access type).
    if (other->m_Thread != nullptr) {
        retValToSet.SetInt(kRequestPending);
        return;
    }
    m_LastSortOrder = other->m_LastSortOrder;
    m_LastTypeFilter = other->m_LastTypeFilter;
    m_LastWatchStatus = other->m_LastWatchStatus;
    m_LastPurchaseType = other->m_LastPurchaseType;
    m_LastBoxArtSize = other->m_LastBoxArtSize;
    m_CacheType = other->m_CacheType;
    m_CacheData = other->m_CacheData;
    if (Duplicate(m_Handle, other->m_Handle) != RK_WS_OK) {
        retValToSet.SetInt(kClientFailed);
        return;
    }
    MakeCopies(other->m_Handle);
    m_Initialized.store(true, std::memory_order_release);
    retValToSet.SetInt(kStarted);
}

void RKWSLibAE::idle(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("idle");
    m_Idle = true;
    asObject.StartUpdates();
    retValToSet.SetInt(0);
}

void RKWSLibAE::quitFlash(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("quitFlash");
    asObject.StopUpdates();
    if (pStageWindow != nullptr)
        pStageWindow->Terminate();
    retValToSet.SetInt(0);
}

void RKWSLibAE::getSysInfo(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getSysInfo");
    if (arguments.GetSize() == 1)
        arguments[0]->ReadInt();
    retValToSet.SetString("");
}

// The main handle is read here only once "init" has finished setting it up; the values these two
// read are fixed at set-up, so a request may run on the handle meanwhile.
void RKWSLibAE::getUserAgent(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getUserAgent");
    RK_WS_String agent;
    std::memset(&agent, 0, sizeof agent);
    RK_WS_Handle empty = {nullptr, nullptr};
    const RK_WS_Status status = RK_WS_getUserAgent(IsInitialized() ? &m_Handle : &empty, &agent);
    retValToSet.SetString(status == RK_WS_OK && agent.text != nullptr ? agent.text : "");
    RK_WS_release(&agent);
}

void RKWSLibAE::getDeviceEnv(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getDeviceEnv");
    int env = 0;
    RK_WS_Handle empty = {nullptr, nullptr};
    if (RK_WS_getDeviceEnv(IsInitialized() ? &m_Handle : &empty, &env) == RK_WS_OK)
        retValToSet.SetInt(env);
    else
        retValToSet.SetInt(kClientFailed);
}

// The environment query goes through the copy of the main handle that "init" or "clone" made for
// it, never through the main handle, which a request worker may be using.
void RKWSLibAE::getAvailableEnvLists(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("getAvailableEnvLists");
    RK_WS_EnvList list = {0, nullptr};
    RK_WS_getAvailableEnvLists(&list);
    char endpoint[100];
    std::memset(endpoint, 0, sizeof endpoint);
    int defaultEnv = 0;
    RK_WS_Handle empty = {nullptr, nullptr};
    if (RK_WS_getDefaultEnvID(IsInitialized() ? &m_EnvQueryHandle : &empty, &defaultEnv) != RK_WS_OK) {
        retValToSet.SetInt(kClientFailed);
        return;
    }
    RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "<<==========Available EnvLists (%d)===========\n", list.count);
    ASObject* array = asObject.CreateASObject("Array");
    for (uint32_t i = 0; i < list.count; ++i) {
        ASObject* entry = asObject.CreateASObject("Object");
        entry->SetProperty("envNum", asObject.CreateASValue(list.items[i].envNum));
        entry->SetProperty("endpoint", asObject.CreateASValue(list.items[i].name));
        if (i == RK_WS_ENV_DEFAULT && defaultEnv >= 0 && static_cast<uint32_t>(defaultEnv) < list.count) {
            std::snprintf(endpoint, sizeof endpoint, "%s(%s)", list.items[i].name, list.items[defaultEnv].name);
            entry->SetProperty("endpoint", asObject.CreateASValue(endpoint));
        }
        ASValue* value = asObject.CreateASValue();
        value->SetObject(entry);
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "envNum: %d, endpoint:%s\n",
            entry->GetProperty("envNum")->ReadInt(), entry->GetProperty("endpoint")->ReadString().CString());
        array->CallMethod("push", value);
    }
    retValToSet.SetObject(array);
    RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "============Available EnvLists end============>\n");
}

// The file methods need no handle and no instance.
void RKWSLibAE::fileExist(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("fileExist");
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 1)
        return;
    AEString path = arguments[0]->ReadString();
    bool exists = false;
    if (RK_WS_fileExist(path.CString(), &exists) == RK_WS_OK)
        retValToSet.SetBool(exists);
}

void RKWSLibAE::clearLocalCache(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("clearLocalCache");
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 1)
        return;
    AEString folder = arguments[0]->ReadString();
    if (folder.IsEmpty())
        return;
    retValToSet.SetBool(RK_WS_clearLocalCache(folder.CString()) == RK_WS_OK);
}

void RKWSLibAE::checkRKSWFmd5sum(RKWSLIB_HANDLER_ARGS)
{
    RKWSLIB_TRACE_SCOPE("checkRKSWFmd5sum");
    retValToSet.SetString("");
    if (arguments.GetSize() != 1)
        return;
    AEString path = arguments[0]->ReadString();
    RK_WS_String digest;
    std::memset(&digest, 0, sizeof digest);
    if (RK_WS_checkRKSWFmd5sum(path.CString(), &digest) == RK_WS_OK) {
        const char* text = digest.text != nullptr ? digest.text : "";
        retValToSet.SetString(text);
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLibAE::checkRKSWFmd5sum result: (%s)\n", text);
    }
    RK_WS_release(&digest);
}
