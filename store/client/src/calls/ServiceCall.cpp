// The parts of the service call sequence that do not depend on the operation.
#include "calls/ServiceCall.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "RK_Log.h"
#include "soap/RKStatus.h"

namespace rkcall {

namespace {

RKLogOutputConfig ProxyTrace()
{
    // Every line traced here goes to the soap proxy area at trace level.
    return RKLogOutputConfig{GetSoapProxyLogArea(), RK_LOG_LEVEL_TRACE};
}

}  // namespace

bool ValidIDs(uint32_t count, const int* ids)
{
    // The upper bound keeps sizeof(int) * count within INT_MAX, so the byte size and the cast in
    // IntArray stay in range; a null list or a count of 0 is refused.
    return ids != nullptr && count > 0 && count <= INT_MAX / sizeof(int);
}

RK1__ArrayOfInt* IntArray(soap& ctx, uint32_t count, const int* ids)
{
    // The array and its items are allocated on the request's context and go with the soap_end at
    // the call's end, not with the caller.
    RK1__ArrayOfInt* array = soap_new_RK1__ArrayOfInt(&ctx);
    array->__sizeint_ = static_cast<int>(count);
    array->int_ = static_cast<int*>(soap_malloc(&ctx, sizeof(int) * count));
    for (uint32_t i = 0; i < count; ++i)
        array->int_[i] = ids[i];
    return array;
}

RKString CacheKey(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    // The first vsnprintf uses up args, so a copy is kept for the second pass, which writes the
    // text.
    va_copy(again, args);
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    RKString key;
    // The key is built in two passes: "%d,%d" with 2 and 20 measures 4 characters, then writes
    // them into 5 bytes. An error or an empty result leaves the key empty.
    if (n > 0) {
        std::vector<char> text(static_cast<size_t>(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        key.assign(text.data(), static_cast<uint32_t>(n));
    }
    va_end(again);
    return key;
}

RK_WS_Status StatusOf(int soapError)
{
    // The soap error is first mapped by LegacySoapError, the same numbering the log lines use.
    return RKUtilities::To_RK_WS_Status(RKUtilities::LegacySoapError(soapError));
}

RK_WS_Status StatusOf(int soapError, int responseCode, const RKResponseCodeTable* table)
{
    return RKUtilities::To_RK_WS_Status(RKUtilities::LegacySoapError(soapError), responseCode, table);
}

void LogRet(const char* function, int soapError)
{
    RKLogOutputwithConfig(ProxyTrace(), "%s, ret:%d\n", function, RKUtilities::LegacySoapError(soapError));
}

void LogRetAndValue(const char* function, int soapError, const char* label, int value)
{
    RKLogOutputwithConfig(
        ProxyTrace(), "%s, ret:%d,%s:%d\n", function, RKUtilities::LegacySoapError(soapError), label, value);
}

void LogResult(const char* function, int value)
{
    RKLogOutputwithConfig(ProxyTrace(), "%s, result:%d\n", function, value);
}

void LogRetAndText(const char* function, int soapError, const char* label, const char* text)
{
    RKLogOutputwithConfig(
        ProxyTrace(), "%s, ret:%d,%s:%s\n", function, RKUtilities::LegacySoapError(soapError), label, text);
}

bool ReadCachedResponse(CacheInterface& cache, CacheTable table, const char* name, const RKString& key,
    Serializer& serializer, void* (*read)(void* response, soap* serializer), void* response)
{
    RKString text;
    // Service rows come from the metadata table, and rows of every other table come from the user
    // data.
    const bool found =
        table == CacheTable::Service ? cache.ReadMetaData(name, key, text) : cache.ReadUserData(name, key, text);
    if (!found || text.empty())
        return false;
    serializer.SetXML(text);
    if (serializer.BeginGet() != SOAP_OK)
        return false;
    const bool complete = read(response, &serializer) != nullptr;
    // A row counts only when reading returned an object and both EndGet and the serializer's error
    // report SOAP_OK; anything less is a miss.
    return serializer.EndGet() == SOAP_OK && complete && serializer.error == SOAP_OK;
}

void WriteCachedResponse(CacheInterface& cache, CacheTable table, const char* name, const RKString& key,
    Serializer& serializer, int (*write)(const void* response, soap* serializer), const void* response)
{
    // Putting starts from empty text, so GetXML afterwards returns only what this put wrote.
    serializer.SetXML("");
    if (serializer.BeginPut() != SOAP_OK)
        return;
    const int written = write(response, &serializer);
    // If begin, write or end fails, no row is written and any existing row stays as it was.
    if (serializer.EndPut() != SOAP_OK || written != SOAP_OK)
        return;
    const RKString text = serializer.GetXML();
    if (table == CacheTable::Service)
        cache.WriteMetaData(name, key, text);
    else
        cache.WriteUserData(name, key, text);
}

}  // namespace rkcall
