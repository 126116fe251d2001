// The one sequence every SOAP call of the C API follows:
//
//   1. zero the result record and tag it (out values: false or 0), before any check;
//   2. no handle instance or a missing required argument: -1000, nothing sent, nothing logged;
//   3. cache read (cached calls, when the handle's cache keeps the call's kind of data) into the
//      response object; a row that cannot be read back completely, or holds no result, counts as a
//      miss;
//   4. on a miss: prepare the service for the operation (request headers), fill the request and
//      send it;
//   5. when the answer holds its result: convert it into the record;
//   6. cache write: only an answer from the service in this call that the call deems cacheable
//      (by default: ResponseCode 0), then the call's follow-up writes (wishlist flags); what goes
//      into the user data is dropped when its purge came after the request went out;
//   7. the call's effects on the handle;
//   8. free everything the call allocated on the service's context and on the cache's serializer
//      (a cache hit allocates on the serializer only);
//   9. log line at level 4 into "soap_proxy";
//  10. status: the toolkit error alone, or with the record's ResponseCode and a response-code table.
//
// A call is a small class derived from Call<Derived, Operation, Result> that hides the defaults
// where it differs; RunCall(handle, call) runs the sequence. Operations are named by service:
// Catalogue::getTitlesByNavigation, Streaming::getStreamingAssetLocation,
// Download::getMyVideos and Routed::authorizeDevice (through StreamDownloadAPI).
#ifndef RK_SERVICE_CALL_H
#define RK_SERVICE_CALL_H

#include <type_traits>

#include "calls/RKConvert.h"
#include "records/RKRecords.h"
#include "handle/RKHandleImpl.h"
#include "soap/RKServices.h"
#include "soap/RKServiceOperations.h"
#include "soap/RKSoapLog.h"
#include "base/RKGuard.h"
#include "base/RKUtilities.h"
#include "soap/RKStatus.h"
#include "soap/Serializer.h"
#include "soapH.h"

namespace rkcall {

using RKUtilities::Given;

// ---- Operations ---------------------------------------------------------------------------------

template <class Service> Service& ServiceOf(RK_WS_HandleImpl& handle);
template <> inline RealTimeBrowse& ServiceOf<RealTimeBrowse>(RK_WS_HandleImpl& handle)
{
    return handle.Services().m_RealTimeBrowse;
}
template <> inline StreamAPI& ServiceOf<StreamAPI>(RK_WS_HandleImpl& handle)
{
    return handle.Services().m_StreamAPI;
}
template <> inline DownloadAPI& ServiceOf<DownloadAPI>(RK_WS_HandleImpl& handle)
{
    return handle.Services().m_DownloadAPI;
}
template <> inline StreamDownloadAPI& ServiceOf<StreamDownloadAPI>(RK_WS_HandleImpl& handle)
{
    return handle.Services().m_StreamDownloadAPI;
}

// One operation of one service: its request and response types, its name and how it is sent.
#define RKWS_DEFINE_OPERATION(Service, op)                                                                             \
    struct op {                                                                                                        \
        using ServiceType = Service;                                                                                   \
        using Request = _RK1__##op;                                                                                    \
        using Response = _RK1__##op##Response;                                                                         \
        static constexpr const char* kName = #op;                                                                      \
        static Request* NewRequest(soap* ctx) { return soap_new__RK1__##op(ctx); }                                     \
        static Response* NewResponse(soap* ctx) { return soap_new__RK1__##op##Response(ctx); }                         \
        /* The response's answer element, <op>Result: the answer record (null when absent) or its value. */            \
        static auto Result(const Response& response) { return response.op##Result; }                                   \
        static int Send(Service& service, Request* request, Response* response)                                        \
        {                                                                                                              \
            return service.op(request, response);                                                                      \
        }                                                                                                              \
    };
#define RKWS_CATALOGUE_OPERATION(op) RKWS_DEFINE_OPERATION(RealTimeBrowse, op)
#define RKWS_STREAMING_OPERATION(op) RKWS_DEFINE_OPERATION(StreamAPI, op)
#define RKWS_DOWNLOAD_OPERATION(op) RKWS_DEFINE_OPERATION(DownloadAPI, op)
#define RKWS_ROUTED_OPERATION(op) RKWS_DEFINE_OPERATION(StreamDownloadAPI, op)

namespace Catalogue {
RKWS_CATALOGUE_OPERATIONS(RKWS_CATALOGUE_OPERATION)
}
namespace Streaming {
RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_STREAMING_OPERATION)
RKWS_STREAMING_ONLY_OPERATIONS(RKWS_STREAMING_OPERATION)
}  // namespace Streaming
namespace Download {
RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_DOWNLOAD_OPERATION)
RKWS_DOWNLOAD_ONLY_OPERATIONS(RKWS_DOWNLOAD_OPERATION)
}  // namespace Download
namespace Routed {
RKWS_SHARED_ACCOUNT_OPERATIONS(RKWS_ROUTED_OPERATION)
}

#undef RKWS_CATALOGUE_OPERATION
#undef RKWS_STREAMING_OPERATION
#undef RKWS_DOWNLOAD_OPERATION
#undef RKWS_ROUTED_OPERATION
#undef RKWS_DEFINE_OPERATION

// ---- Calls --------------------------------------------------------------------------------------

// Where a call keeps its answers: nowhere, the service table (CacheData bit 1) or the user-data
// table (bit 4).
enum class CacheTable { None, Service, User };

// The status: the toolkit error alone, or with StatusCode() and the response-code table kStatusTable.
enum class StatusRule { Toolkit, WithResponseCode };

// The log line: none; "%s, ret:%d"; "%s, ret:%d,<kLogLabel>:%d" with LogValue();
// "%s, result:%d" with LogValue(); "%s, ret:%d,<kLogLabel>:%s" with LogText().
enum class LogLine { None, Ret, RetAndValue, Result, RetAndText };

template <class Record, class = void> struct HasResponseCode : std::false_type {
};
template <class Record>
struct HasResponseCode<Record, std::void_t<decltype(std::declval<Record&>().ResponseCode)>> : std::true_type {
};

// Defaults of a call. Derived must give kFunction (the C API function's name) and, for a call that
// converts anything, Convert(); everything else it hides only where it differs.
template <class Derived, class Operation, class Result> class Call {
public:
    using Op = Operation;
    using Service = typename Operation::ServiceType;
    using Request = typename Operation::Request;
    using Response = typename Operation::Response;

    static constexpr CacheTable kCache = CacheTable::None;
    static constexpr const char* kCacheName = "";
    static constexpr StatusRule kStatus = StatusRule::WithResponseCode;
    static constexpr const RKResponseCodeTable* kStatusTable = nullptr;
    static constexpr LogLine kLog = LogLine::RetAndValue;
    static constexpr const char* kLogLabel = "responseCode";

    explicit Call(Result* result) : m_Result(result) {}

    // Step 1: false when there is no result to tag.
    bool Tag()
    {
        if (m_Result == nullptr)
            return false;
        if constexpr (std::is_arithmetic<Result>::value)
            *m_Result = Result();
        else
            TagRecord(*m_Result);
        return true;
    }
    // The response's answer (the operation's Result element); a call whose answer lies elsewhere
    // hides it.
    static auto Answer(const Response& r) { return Operation::Result(r); }
    // Required arguments besides the handle.
    bool Valid() const { return true; }
    // Cache key of a cached call.
    RKString Key() const { return RKString(); }
    // The request fields (on a miss only); texts and arrays go on the context.
    void Fill(soap&, Request&) const {}
    // Whether the answer holds its result (a cached row without it is a miss).
    bool HasResult(const Response&) const { return true; }
    // Copies an answer that holds its result into the record.
    void Convert(const Response&) {}
    // Whether an answer from the service in this call is written to the cache.
    bool Cacheable(const Response&) const { return self().ResponseCode() == 0; }
    // Follow-up writes after the answer went into the cache (wishlist flags).
    void AfterCacheWrite(CacheInterface&, const Response&) const {}
    // What a converted answer (from the service or the cache) changes on the handle or its cache.
    void Effects(RK_WS_HandleImpl&) const {}
    // The record's ResponseCode (0 for a record without one).
    int ResponseCode() const
    {
        if constexpr (HasResponseCode<Result>::value)
            return m_Result->ResponseCode;
        else
            return 0;
    }
    int StatusCode() const { return self().ResponseCode(); }
    int LogValue() const { return self().ResponseCode(); }
    const char* LogText() const { return ""; }

protected:
    Result& result() const { return *m_Result; }

private:
    const Derived& self() const { return static_cast<const Derived&>(*this); }

    Result* m_Result;
};

// ---- Helpers of the calls ------------------------------------------------------------------------

// A required id list: given, not empty, and small enough for the request.
bool ValidIDs(uint32_t count, const int* ids);
// An RK1:ArrayOfInt of the ids, on the request's context.
RK1__ArrayOfInt* IntArray(soap& ctx, uint32_t count, const int* ids);

// Cache key text (kept whole, however long).
RKString CacheKey(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Status of a toolkit error (installed numbering), alone or with a response code and table name.
RK_WS_Status StatusOf(int soapError);
RK_WS_Status StatusOf(int soapError, int responseCode, const RKResponseCodeTable* table);

// The call's trace line into "soap_proxy" (level 4).
void LogRet(const char* function, int soapError);
void LogRetAndValue(const char* function, int soapError, const char* label, int value);
void LogResult(const char* function, int value);
void LogRetAndText(const char* function, int soapError, const char* label, const char* text);

// Reads the row of a cached call into response; false for no row, an empty one, or one that cannot
// be read back completely.
bool ReadCachedResponse(CacheInterface& cache, CacheTable table, const char* name, const RKString& key,
    Serializer& serializer, void* (*read)(void* response, soap* serializer), void* response);
// Writes response as the row of a cached call.
void WriteCachedResponse(CacheInterface& cache, CacheTable table, const char* name, const RKString& key,
    Serializer& serializer, int (*write)(const void* response, soap* serializer), const void* response);

template <class Response> void* ReadResponse(void* response, soap* serializer)
{
    return static_cast<Response*>(response)->soap_get(serializer, "RKWSLib", nullptr);
}

template <class Response> int WriteResponse(const void* response, soap* serializer)
{
    const Response* r = static_cast<const Response*>(response);
    r->soap_serialize(serializer);
    return r->soap_put(serializer, "RKWSLib", nullptr);
}

// The handle's cache when it keeps user data and wishlist flags (CacheData bit 4), else null.
inline CacheInterface* UserDataCache(RK_WS_HandleImpl& handle)
{
    return handle.m_Cache != nullptr && (handle.m_Params.CacheParam.CacheData & RK_WS_CACHE_DATA_USERDATA)
        ? handle.m_Cache
        : nullptr;
}

inline unsigned CacheBit(CacheTable table)
{
    switch (table) {
    case CacheTable::Service:
        return RK_WS_CACHE_DATA_METADATA;
    case CacheTable::User:
        return RK_WS_CACHE_DATA_USERDATA;
    case CacheTable::None:
        break;
    }
    return 0;
}

// Frees everything a call allocated on a context (soap_destroy, soap_end), once: at Now(), or when
// the call ends otherwise (an exception). A call that allocates nothing on the context (a cache
// hit leaves the service's context alone) never names it.
class EndOfCall {
public:
    EndOfCall() = default;
    ~EndOfCall() { Now(); }
    EndOfCall(const EndOfCall&) = delete;
    EndOfCall& operator=(const EndOfCall&) = delete;
    // From here on the call allocates on ctx.
    void Use(soap& ctx) { m_Ctx = &ctx; }
    void Now()
    {
        if (m_Ctx == nullptr)
            return;
        soap_destroy(m_Ctx);
        soap_end(m_Ctx);
        m_Ctx = nullptr;
    }

private:
    soap* m_Ctx = nullptr;
};

template <class C> RK_WS_Status RunCall(RK_WS_Handle* handle, C& call)
{
    using Response = typename C::Response;
    if (!call.Tag())
        return RK_WS_ERR_INVALID_PARAMETER;
    if (handle == nullptr || handle->instance == nullptr || !call.Valid())
        return RK_WS_ERR_INVALID_PARAMETER;

    RK_WS_HandleImpl& impl = *handle->instance;
    typename C::Service& service = ServiceOf<typename C::Service>(impl);
    soap& ctx = service;
    // What the response holds lives on the context that read it: the handle's serializer for a
    // cached row, the service's context for an answer from the service.
    Response response;
    EndOfCall end;
    EndOfCall endCached;

    CacheInterface* cache = C::kCache != CacheTable::None && (impl.m_Params.CacheParam.CacheData & CacheBit(C::kCache))
        ? impl.m_Cache
        : nullptr;
    // The handle's serializer holds what a cached row was read into until the call ends.
    Serializer* serializer = cache != nullptr ? &impl.Services().m_CacheText : nullptr;
    RKString key;
    bool fromCache = false;
    if (cache != nullptr) {
        endCached.Use(*serializer);
        key = call.Key();
        fromCache =
            ReadCachedResponse(*cache, C::kCache, C::kCacheName, key, *serializer, ReadResponse<Response>, &response) &&
            call.HasResult(response);
    }

    int error = SOAP_OK;
    // What the answer brings (its row, wishlist flags) goes into the user data only when no purge of
    // it came between the request and the write, on any handle or process on the cache's file.
    const UserDataFetch fetch = BeginUserDataFetch(fromCache ? nullptr : UserDataCache(impl));
    if (!fromCache) {
        end.Use(ctx);
        response.soap_default(&ctx);  // nothing of an unusable row is kept
        typename C::Request request;
        service.Setup(C::Op::kName);  // the request's headers: only for a request that goes out
        call.Fill(ctx, request);
        error = C::Op::Send(service, &request, &response);
    }
    if (error == SOAP_OK && call.HasResult(response)) {
        call.Convert(response);
        if (cache != nullptr && !fromCache && call.Cacheable(response)) {
            WriteCachedResponse(*cache, C::kCache, C::kCacheName, key, *serializer, WriteResponse<Response>, &response);
            call.AfterCacheWrite(*cache, response);
        }
        call.Effects(impl);
    }

    end.Now();
    if (cache != nullptr) {
        endCached.Now();
        serializer->SetXML(RKString());  // the row's text is not kept with the handle
    }

    switch (C::kLog) {
    case LogLine::None:
        break;
    case LogLine::Ret:
        LogRet(C::kFunction, error);
        break;
    case LogLine::RetAndValue:
        LogRetAndValue(C::kFunction, error, C::kLogLabel, call.LogValue());
        break;
    case LogLine::Result:
        LogResult(C::kFunction, call.LogValue());
        break;
    case LogLine::RetAndText:
        LogRetAndText(C::kFunction, error, C::kLogLabel, call.LogText());
        break;
    }
    return C::kStatus == StatusRule::Toolkit ? StatusOf(error) : StatusOf(error, call.StatusCode(), C::kStatusTable);
}

// Runs a call built from its arguments: Run<SomeCall>(handle, result, arguments...).
template <class C, class... Args> RK_WS_Status Run(RK_WS_Handle* handle, Args&&... args)
{
    return RKGuard([&] {
        C call(std::forward<Args>(args)...);
        return RunCall(handle, call);
    });
}

// A call whose response holds its answer as one record, Derived::Answer(response): the answer's
// standard part (ResponseCode, ResponseMessage) goes into the result record, then
// Derived::ConvertRest(answer) adds the record's own members.
template <class Derived, class Operation, class Result> struct AnswerCall : Call<Derived, Operation, Result> {
    using Base = Call<Derived, Operation, Result>;
    using Response = typename Base::Response;
    using Base::Base;

    bool HasResult(const Response& r) const { return Derived::Answer(r) != nullptr; }
    void Convert(const Response& r)
    {
        const auto& answer = *Derived::Answer(r);
        RKConvert::StandardPart(answer, this->result());
        static_cast<Derived&>(*this).ConvertRest(answer);
    }
    template <class Answer> void ConvertRest(const Answer&) {}
    // The service accepted the request: the call's effects on the handle and the cache apply.
    bool Succeeded() const { return this->ResponseCode() == 0; }
};

}  // namespace rkcall

#endif
