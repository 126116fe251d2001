// The request rows of the asynchronous methods of "com.bryll.RKWSLib": per method the length of its
// argument array, the result type, the request properties in reading order, the service-client
// call on the request worker, and what the handler notes before the worker starts. Each
// RKWSLIB_ASYNC method of RKWSLibMethods.h has its row RKWSLibRequests::<method> and its call
// RKWSLib::<method>, written in RKWSLibRequestRows.cpp. One handler (RKWSLibAE::StartRequest) and
// one worker body (RKWSLib::Request) serve every row.
#ifndef RKWSLIB_REQUESTS_H
#define RKWSLIB_REQUESTS_H

#include <cstdint>
#include <initializer_list>

#include "RKWSLibAE.h"

// How a request property is read: ReadInt, ReadString, ReadBool, or an Array of ints.
enum class PropertyKind { Int, String, Bool, IntArray };

struct RequestProperty {
    const char* name;
    PropertyKind kind;
};

struct AsyncMethod;

// The request record: the properties in reading order, each kind in its own slots. A row that reads
// more properties of a kind than the record holds does not compile (RKWSLibRequestRows.cpp).
struct RequestRecord {
    static constexpr int kMaxNumbers = 8;
    static constexpr int kMaxTexts = 13;

    RKWSLibAE* owner = nullptr;
    const AsyncMethod* method = nullptr;
    int32_t numbers[kMaxNumbers] = {};
    AEString texts[kMaxTexts];
    bool flag = false;  // the one Bool property
    AEArray<int> ids;   // the one IntArray property

    // How many properties of the kind the record holds.
    static constexpr int Slots(PropertyKind kind)
    {
        return kind == PropertyKind::Int ? kMaxNumbers : kind == PropertyKind::String ? kMaxTexts : 1;
    }
};

// The body's log line after the call.
enum class RequestLog { Status, BoxArt, None };

struct AsyncMethod {
    const char* name;
    uint32_t arrayLength;  // 1: callback only; 2: callback and request object
    RKWSLibAE::Result_Type type;
    std::initializer_list<RequestProperty> properties;
    // The service-client call on the request worker; fills out and answers the status.
    RK_WS_Status (*call)(RKWSLibAE& owner, const RequestRecord& request, RKWSLibAE::Payload& out);
    // Bookkeeping and logs of the handler on the runtime thread, before the worker starts; may be null.
    void (*started)(RKWSLibAE& owner, const RequestRecord& request) = nullptr;
    RequestLog log = RequestLog::Status;
    // The call may drop cached user data or change the token it is fetched with: page prefetch is
    // stopped when the request starts, and the call waits until the page worker has ended.
    bool dropsUserData = false;

    // How many of the properties are of the kind.
    constexpr int Count(PropertyKind kind) const
    {
        int n = 0;
        for (const RequestProperty& p : properties)
            n += p.kind == kind ? 1 : 0;
        return n;
    }
    // Whether the request record holds every property of the kind, and every property of the row.
    constexpr bool Fits(PropertyKind kind) const { return Count(kind) <= RequestRecord::Slots(kind); }
    constexpr bool FitsRecord() const
    {
        return Fits(PropertyKind::Int) && Fits(PropertyKind::String) && Fits(PropertyKind::Bool) &&
            Fits(PropertyKind::IntArray);
    }
};

struct RKWSLibRequests {
    // The row of each asynchronous method, named after it (RKWSLibRequests::getTitles).
#define RKWSLIB_ASYNC(name) static const AsyncMethod name;
#define RKWSLIB_METHOD(name)
#define RKWSLIB_STATIC(name)
#include "RKWSLibMethods.h"
};

#endif  // RKWSLIB_REQUESTS_H
