// Stand-in registration library: records each registration in the common call log as
// "flash::openapis::FlashOpenApis::Register <window address>".
#include <cstdio>

#include "FlashOpenApis.h"
#include "StandinSupport.h"

namespace flash {
namespace openapis {

void FlashOpenApis::Register(ae::stagecraft::StageWindow* window)
{
    char line[96];
    std::snprintf(line, sizeof line, "flash::openapis::FlashOpenApis::Register %p", static_cast<void*>(window));
    standinkit::CallLog(line);
}

}  // namespace openapis
}  // namespace flash
