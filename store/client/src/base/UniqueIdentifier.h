// The device identifier, and its parts open to tests.
#ifndef RKWS_UNIQUE_IDENTIFIER_H
#define RKWS_UNIQUE_IDENTIFIER_H

#include <net/if.h>

#include <cstddef>

#include "base/RKString.h"

namespace RKUtilities {

// Hardware address of the first network interface that has one ("%02X-...", six bytes), or six
// random bytes in the same form.
RKString GetUniqueIdentifier();

}  // namespace RKUtilities

namespace UniqueIdentifier {

// Asks for the hardware address of a named interface; false when the query fails.
typedef bool (*HardwareAddressQuery)(const char* interfaceName, unsigned char address[6], void* context);

// "%02X-%02X-%02X-%02X-%02X-%02X" of the first listed interface whose address is not all zero;
// the empty text when there is none.
RKString FromInterfaces(const struct ifreq* entries, size_t count, HardwareAddressQuery query, void* context);

// Six random bytes in the same form.
RKString Random();

}  // namespace UniqueIdentifier

#endif  // RKWS_UNIQUE_IDENTIFIER_H
