// The asynchronous call convention of "com.bryll.RKWSLib": the handlers of the asynchronous methods
// of RKWSLibMethods.h, the reading of a request by its row (RKWSLibRequestRows.cpp) and the request
// worker's body.
#include "RKWSLibRequests.h"

#include "RKThread.h"
#include "RKWSAELog.h"
#include "RKWSLib.h"

using namespace ae::stagecraft;

namespace {

// Log area shared by every trace and error line of the handler, the launcher and the worker.
RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

// The argument shape of an asynchronous call: one Array of arrayLength live objects.
bool HasRequestShape(ASValueArray& arguments, uint32_t arrayLength)
{
    // Every asynchronous call takes exactly one argument, an Array; for a row with arrayLength 2
    // that is [callback, request object].
    if (arguments.GetSize() != 1)
        return false;
    ASObject* array = arguments[0]->ReadObject();
    if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() != arrayLength)
        return false;
    // Each element must be a live object: element 0 becomes the callback, and element 1, when
    // present, is the request whose properties ReadRequest reads.
    for (uint32_t i = 0; i < arrayLength; ++i) {
        ASObject* element = array->GetArrayElement(i)->ReadObject();
        if (element == nullptr || !element->IsValid())
            return false;
    }
    return true;
}

// Reads the request object's properties into the record; false when an Array property is not a
// non-empty Array, or when the record cannot hold the row's properties (no row that compiled).
bool ReadRequest(const AsyncMethod& method, ASObject* request, RequestRecord& record)
{
    // Rows are checked again at run time, so a row with more properties of a kind than the
    // record's slots fails every call instead of writing past numbers or texts.
    if (!method.FitsRecord())
        return false;
    // Each Int and String takes the next free slot of its kind in row order; for the row {Int a,
    // String b, Int c}, a goes to numbers[0], b to texts[0] and c to numbers[1].
    int number = 0, text = 0;
    for (const RequestProperty& p : method.properties) {
        ASValue* value = request->GetProperty(p.name);
        switch (p.kind) {
        case PropertyKind::Int:
            record.numbers[number++] = value->ReadInt();
            break;
        case PropertyKind::String:
            record.texts[text++] = value->ReadString();
            break;
        case PropertyKind::Bool:
            record.flag = value->ReadBool();
            break;
        case PropertyKind::IntArray: {
            ASObject* array = value->ReadObject();
            // A missing, non-Array or empty Array rejects the whole request; the elements are
            // appended to ids in array order.
            if (array == nullptr || !array->IsInstanceOf("Array") || array->GetArrayLength() == 0)
                return false;
            for (uint32_t i = 0; i < array->GetArrayLength(); ++i)
                record.ids.Append(array->GetArrayElement(i)->ReadInt());
            break;
        }
        }
    }
    return true;
}

}  // namespace

// --- the handler ---

void RKWSLibAE::StartRequest(
    const AsyncMethod& method, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet)
{
    RKWSAELog traceScope("RKWSLibAE", method.name, g_logArea.Get());
    // init is recognised by the address of its row, so only RKWSLibRequests::init counts, whatever
    // its name.
    const bool isInit = &method == &RKWSLibRequests::init;
    if (isInit && IsInitialized()) {
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR, "RKWSLibAE::init left since Already initialized!\n");
        retValToSet.SetInt(kAlreadyInitialized);
        return;
    }
    if (!isInit && !IsInitialized()) {
        retValToSet.SetInt(kNotInitialized);
        return;
    }
    // Only one request runs at a time: a worker slot that is still set answers kRequestPending
    // before any argument is read.
    if (m_Thread != nullptr) {
        retValToSet.SetInt(kRequestPending);
        return;
    }
    if (!HasRequestShape(arguments, method.arrayLength)) {
        retValToSet.SetInt(kBadArgument);
        return;
    }
    ASObject* array = arguments[0]->ReadObject();
    RequestRecord* record = AE_NEW RequestRecord;
    if (record == nullptr) {
        retValToSet.SetInt(kClientFailed);
        return;
    }
    record->owner = this;
    record->method = &method;
    // Only rows with a request object read properties; on failure no worker will own the record,
    // so it is deleted here.
    if (method.arrayLength == 2 && !ReadRequest(method, array->GetArrayElement(1)->ReadObject(), *record)) {
        AETypes_ScalarDelete(record);
        retValToSet.SetInt(kBadArgument);
        return;
    }
    // The callback object is kept with an added reference; if the worker cannot be launched, that
    // reference is released below.
    m_Callback = array->GetArrayElement(0)->ReadObject()->AddRef();
    // started runs on the runtime thread before the worker exists, so its bookkeeping cannot race
    // with the service call.
    if (method.started != nullptr)
        method.started(*this, *record);
    // Prefetch is stopped here, and the worker then waits for the page worker to end before making
    // the call.
    if (method.dropsUserData)
        StopPagePrefetch();
    m_Idle = false;
    // Once the launch succeeds, the record belongs to the worker, which deletes it at the end of
    // Request.
    if (!RunThread(method.name, &RKWSLib::Request, record)) {
        // Nothing will come back: the request leaves nothing behind.
        m_Callback->Release();
        m_Callback = nullptr;
        AETypes_ScalarDelete(record);
        retValToSet.SetInt(kClientFailed);
        return;
    }
    asObject.StartUpdates();
    retValToSet.SetInt(kStarted);
    if (isInit)
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLibAE::init left\n");
}

bool RKWSLibAE::RunThread(const char* name, void (*body)(void*), void* record)
{
    // m_Thread is filled while m_ThreadMutex is held.
    KernelLock lock(m_ThreadMutex);
    return LaunchWorker(m_Thread, name, body, record);
}

bool RKWSLibAE::LaunchWorker(RKThread*& slot, const char* name, void (*body)(void*), void* record)
{
    // On any failure the slot is destroyed and set to null, so a failed launch does not leave the
    // handler answering kRequestPending.
    slot = RKThread::CreateThread();
    if (slot != nullptr && slot->Run(name, body, record))
        return true;
    RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR, "Failed to launch worker thread: %s!\n", name);
    RKThread::DestroyThread(slot);
    slot = nullptr;
    return false;
}

// --- the worker ---

void RKWSLib::Request(void* arg)
{
    RequestRecord* record = static_cast<RequestRecord*>(arg);
    RKWSLibAE& owner = *record->owner;
    const AsyncMethod& method = *record->method;
    if (method.dropsUserData)
        owner.AwaitPagePrefetchEnd();
    // The service call writes its answer straight into the owner's result payload.
    const RK_WS_Status status = method.call(owner, *record, owner.m_Result.payload);
    switch (method.log) {
    case RequestLog::Status:
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLib::%s, ret:%d\n", method.name, status);
        break;
    case RequestLog::BoxArt:
        // The BoxArt log prints texts[0], the row's first String property.
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_TRACE, "RKWSLib::getBoxArtImage,ret:%d,boxartprefix:%s\n", status,
            record->texts[0].CString());
        break;
    case RequestLog::None:
        break;
    }
    // Type and code are written before the release store of m_ResultReady, so a thread that reads
    // true with acquire ordering also sees them and the payload.
    owner.m_Result.type = method.type;
    owner.m_Result.code = status;
    owner.m_ResultReady.store(true, std::memory_order_release);
    AETypes_ScalarDelete(record);
}

// --- the asynchronous methods ---

#define RKWSLIB_ASYNC(name)                                                                                            \
    void RKWSLibAE::name(RKWSLIB_HANDLER_ARGS)                                                                         \
    {                                                                                                                  \
        StartRequest(RKWSLibRequests::name, asObject, arguments, retValToSet);                                         \
    }
// Only the asynchronous entries of RKWSLibMethods.h produce handlers here; the other entries
// expand to nothing.
#define RKWSLIB_METHOD(name)
#define RKWSLIB_STATIC(name)
#include "RKWSLibMethods.h"
