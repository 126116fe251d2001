// The request rows of the asynchronous methods of "com.bryll.RKWSLib" (written in
// RKWSLibMethods.h): per method the length of its argument array, the result type, the request
// properties in reading order, the service-client call, and what the handler notes before the
// worker starts. One handler (RKWSLibAE::StartRequest) and one worker body (RKWSLib::Request) serve
// every row.
#ifndef RKWSLIB_REQUESTS_H
#define RKWSLIB_REQUESTS_H

#include <cstdint>
#include <initializer_list>

#include "RKWSLibAE.h"

struct AsyncMethod;

// How a request property is read: ReadInt, ReadString, ReadBool, or an Array of ints.
enum class PropertyKind { Int, String, Bool, IntArray };

struct RequestProperty {
    const char* name;
    PropertyKind kind;
};

// The request record: the properties in reading order, each kind in its own slots.
struct RequestRecord {
    static constexpr int kMaxNumbers = 8;
    static constexpr int kMaxTexts = 13;

    RKWSLibAE* owner = nullptr;
    const AsyncMethod* method = nullptr;
    int32_t numbers[kMaxNumbers] = {};
    AEString texts[kMaxTexts];
    bool flag = false;
    AEArray<int> ids;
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
};

struct RKWSLibRequests {
    // The row of an asynchronous method, or null. "init" is the first row.
    static const AsyncMethod* Find(const char* name);

    static const AsyncMethod kMethods[];
    static const uint32_t kMethodCount;
};

#endif  // RKWSLIB_REQUESTS_H
