// Calls of the C API around the response cache.
#include "RK_WS.h"
#include "rk/RKFile.h"

RK_WS_Status RK_WS_clearLocalCache(const char* folder) {
  if (!folder || !*folder) return RK_WS_ERR_INVALID_PARAMETER;
  RKString base(folder);
  if (base[base.length() - 1] != RKFile::PATH_SEPERATOR) base += RKFile::PATH_SEPERATOR;
  static const char* const kPatterns[] = {"*.jpg", "*.rk", "rkws*"};
  for (const char* pattern : kPatterns)
    if (!RKFile::RemoveWithWildcard((base + pattern).c_str())) return RK_WS_ERR_FILE;
  return RK_WS_OK;
}
