// Flash registration library "libquarn.so": makes the device's Flash open APIs available to the
// movie of a stage window.
#ifndef FLASH_OPEN_APIS_H
#define FLASH_OPEN_APIS_H

#include "Stagecraft.h"

namespace flash {
namespace openapis {

class FlashOpenApis {
public:
    static void Register(ae::stagecraft::StageWindow* window);
};

}  // namespace openapis
}  // namespace flash

#endif  // FLASH_OPEN_APIS_H
