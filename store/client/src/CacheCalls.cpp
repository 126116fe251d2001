// Calls of the C API around the response cache.
#include "RK_WS.h"
#include "rk/RKFile.h"
#include "rk/RKHandleImpl.h"
#include "rk/RKSoapLog.h"
#include "rk/RKUtilities.h"

namespace {

// Installed toolkit codes are first renumbered to the original numbering, which is the one
// To_RK_WS_Status's ranges are written for.
RK_WS_Status StatusOf(int soapError) { return RKUtilities::To_RK_WS_Status(RKUtilities::LegacySoapError(soapError)); }

RKLogOutputConfig ProxyTrace() { return RKLogOutputConfig{GetSoapProxyLogArea(), 4}; }

}  // namespace

RK_WS_Status RK_WS_shouldUpdateCache(RK_WS_Handle* handle, const char* utcTime, bool* shouldUpdate) {
  if (!shouldUpdate) return RK_WS_ERR_INVALID_PARAMETER;
  *shouldUpdate = false;
  // The output is already false here, so it is defined on every return after the null check.
  if (!handle || !handle->instance || !utcTime || !*utcTime) return RK_WS_ERR_INVALID_PARAMETER;
  RealTimeBrowse& service = handle->instance->m_RealTimeBrowse;
  service.Setup("shouldUpdateCache");
  _RK1__shouldUpdateCache* request = soap_new__RK1__shouldUpdateCache(&service);
  _RK1__shouldUpdateCacheResponse* response = soap_new__RK1__shouldUpdateCacheResponse(&service);
  request->UTCTime = soap_strdup(&service, utcTime);
  const int error = service.shouldUpdateCache(request, response);
  // A failed call leaves the result false and reports the error through the returned status.
  if (error == SOAP_OK) *shouldUpdate = response->shouldUpdateCacheResult == 1;
  // These free the request and response made on the service context. Results are read or copied
  // before this.
  soap_destroy(&service);
  soap_end(&service);
  RKLogOutputwithConfig(ProxyTrace(), "%s, result:%d\n", "RK_WS_shouldUpdateCache", *shouldUpdate ? 1 : 0);
  return StatusOf(error);
}

RK_WS_Status RK_WS_getLastCacheLoadTimeUTC(RK_WS_Handle* handle, RK_WS_String* utcTime) {
  if (!utcTime) return RK_WS_ERR_INVALID_PARAMETER;
  RK_WS_tagRecord(*utcTime, RK_WS_TAG_STRING);
  if (!handle || !handle->instance) return RK_WS_ERR_INVALID_PARAMETER;
  RealTimeBrowse& service = handle->instance->m_RealTimeBrowse;
  service.Setup("getLastCacheLoadTimeUTC");
  _RK1__getLastCacheLoadTimeUTC* request = soap_new__RK1__getLastCacheLoadTimeUTC(&service);
  _RK1__getLastCacheLoadTimeUTCResponse* response = soap_new__RK1__getLastCacheLoadTimeUTCResponse(&service);
  const int error = service.getLastCacheLoadTimeUTC(request, response);
  if (error == SOAP_OK) {
    // Copied out with StrDup because soap_end below frees the response's string.
    utcTime->text = RKUtilities::StrDup(response->getLastCacheLoadTimeUTCResult);
    utcTime->length = static_cast<uint32_t>(std::strlen(utcTime->text));
  }
  soap_destroy(&service);
  soap_end(&service);
  RKLogOutputwithConfig(ProxyTrace(), "%s, ret:%d,utctime:%s\n", "RK_WS_getLastCacheLoadTimeUTC", error,
                        utcTime->text ? utcTime->text : "");
  return StatusOf(error);
}

RK_WS_Status RK_WS_updateLocalCache(RK_WS_Handle* handle, uint32_t mask) {
  if (!handle || !handle->instance) return RK_WS_ERR_INVALID_PARAMETER;
  RK_WS_HandleImpl& impl = *handle->instance;
  const RK_WS_CacheParam2& param = impl.m_Params.CacheParam;
  CacheInterface* cache = impl.m_Cache;
  // Only kinds both asked for and cached are acted on. Example: mask METADATA|BOXART with
  // CacheData BOXART only marks box art. Nothing to do still returns RK_WS_OK.
  const uint32_t bits = mask & param.CacheData;
  if (!cache || param.CacheType == RK_WS_CACHE_NONE || bits == 0) return RK_WS_OK;
  if (bits & RK_WS_CACHE_DATA_METADATA) {
    RK_WS_String loadTime = {};
    // A failed fetch of the load time leaves the cache unchanged, and the call still returns
    // RK_WS_OK.
    if (RK_WS_getLastCacheLoadTimeUTC(handle, &loadTime) == RK_WS_OK)
      cache->UpdateLastCacheLoadTime(RKString(loadTime.text ? loadTime.text : ""));
    RK_WS_release(&loadTime);
  }
  // The mark makes later box-art calls revalidate with If-Modified-Since.
  if (bits & RK_WS_CACHE_DATA_BOXART) cache->SetBoxArtNeedUpdate();
  if (bits & RK_WS_CACHE_DATA_USERDATA) cache->PurgeUserData("");
  return RK_WS_OK;
}

RK_WS_Status RK_WS_clearLocalCache(const char* folder) {
  if (!folder || !*folder) return RK_WS_ERR_INVALID_PARAMETER;
  RKString base(folder);
  // The separator is added only when missing, so "a" and "a/" both become "a/". The non-empty
  // check above keeps this index valid.
  if (base[base.length() - 1] != RKFile::PATH_SEPERATOR) base += RKFile::PATH_SEPERATOR;
  // "*.jpg" covers the image files from GetBoxArtImageFileName, and "rkws*" covers temp files left
  // by CreateTempFileName.
  static const char* const kPatterns[] = {"*.jpg", "*.rk", "rkws*"};
  for (const char* pattern : kPatterns)
    if (!RKFile::RemoveWithWildcard((base + pattern).c_str())) return RK_WS_ERR_FILE;
  return RK_WS_OK;
}
