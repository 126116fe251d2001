// A scripted stand-in for the configuration call that the bandwidth test makes, for test programs
// that exercise it without a SOAP service. It is weak: where the library's own call is linked in,
// that one wins.
#ifndef RKWS_TESTS_CALL_STAND_INS_H
#define RKWS_TESTS_CALL_STAND_INS_H

#include <string>
#include <utility>
#include <vector>

#include "RK_WS.h"
#include "rk/RKUtilities.h"

namespace rktest {

struct ConfigScript {
  RK_WS_Status status = RK_WS_OK;
  std::vector<std::pair<std::string, std::string>> items;  // key, value
  int calls = 0;
};
inline ConfigScript& Config() {
  static ConfigScript script;
  return script;
}

}  // namespace rktest

extern "C" __attribute__((weak)) RK_WS_Status RK_WS_getConfig(RK_WS_Handle* handle, RK_WS_ConfigResponse* result) {
  rktest::ConfigScript& script = rktest::Config();
  ++script.calls;
  RK_WS_tagRecord(*result, RK_WS_TAG_CONFIG_RESPONSE);
  if (!handle || !handle->instance) return RK_WS_ERR_INVALID_PARAMETER;
  if (script.status != RK_WS_OK) return script.status;
  RK_WS_newItems(result->count, result->items, static_cast<uint32_t>(script.items.size()),
                 RK_WS_TAG_CONFIGURATION_ITEM);
  for (size_t i = 0; i < script.items.size(); ++i) {
    result->items[i].Key = RKUtilities::StrDup(script.items[i].first.c_str());
    result->items[i].Value = RKUtilities::StrDup(script.items[i].second.c_str());
  }
  result->count = static_cast<uint32_t>(script.items.size());
  return RK_WS_OK;
}

#endif  // RKWS_TESTS_CALL_STAND_INS_H
