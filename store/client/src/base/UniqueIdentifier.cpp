// The device identifier: the hardware address of the first network interface that has one.
#include "base/UniqueIdentifier.h"

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "base/RKUtilities.h"

namespace {

// Each of the six bytes becomes two uppercase hex digits and the pairs are joined by '-', so the
// text is 17 characters; with the terminator it fills text[18] exactly.
RKString Format(const unsigned char* b)
{
    char text[18];
    std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
    return RKString(text);
}

// context points at the descriptor of an open socket, which serves only as a handle for the ioctl.
// The memset leaves the byte after the at most IFNAMSIZ - 1 copied characters zero, so the name
// stays terminated. Only the first six bytes of sa_data are taken.
bool QueryInterface(const char* name, unsigned char address[6], void* context)
{
    struct ifreq request;
    std::memset(&request, 0, sizeof request);
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    if (ioctl(*static_cast<int*>(context), SIOCGIFHWADDR, &request) != 0)
        return false;
    std::memcpy(address, request.ifr_hwaddr.sa_data, 6);
    return true;
}

}  // namespace

namespace UniqueIdentifier {

RKString FromInterfaces(const struct ifreq* entries, size_t count, HardwareAddressQuery query, void* context)
{
    for (size_t i = 0; i < count; ++i) {
        // ifr_name can fill all IFNAMSIZ bytes without a terminator; the extra zeroed byte keeps
        // the copy a terminated string.
        char name[IFNAMSIZ + 1] = {0};
        std::memcpy(name, entries[i].ifr_name, IFNAMSIZ);
        unsigned char address[6] = {0};
        // An interface whose query fails is skipped, not treated as the end of the list.
        if (!query(name, address, context))
            continue;
        static const unsigned char kZero[6] = {0};
        // An all-zero address counts as none and the walk goes on to the next entry.
        if (std::memcmp(address, kZero, sizeof kZero) != 0)
            return Format(address);
    }
    return RKString();
}

RKString Random()
{
    unsigned char bytes[24] = {0};
    RKUtilities::RandomBytes(reinterpret_cast<char*>(bytes), sizeof bytes);
    // Every fourth byte of the 24 random bytes is used (indices 0, 4, 8, 12, 16 and 20).
    const unsigned char picked[6] = {bytes[0], bytes[4], bytes[8], bytes[12], bytes[16], bytes[20]};
    return Format(picked);
}

}  // namespace UniqueIdentifier

RKString RKUtilities::GetUniqueIdentifier()
{
    RKString identifier;
    // The socket is used only to issue SIOCGIFCONF and SIOCGIFHWADDR; no data is sent through it.
    int sock = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock >= 0) {
        // The list is walked by element: an entry's size depends on the platform.
        struct ifreq entries[4096 / sizeof(struct ifreq)];
        struct ifconf list;
        std::memset(&list, 0, sizeof list);
        // On entry ifc_len gives the capacity in bytes; on return it holds the bytes filled, and
        // dividing by sizeof(struct ifreq) gives the entry count.
        list.ifc_len = sizeof entries;
        list.ifc_req = entries;
        if (ioctl(sock, SIOCGIFCONF, &list) == 0)
            identifier = UniqueIdentifier::FromInterfaces(
                entries, static_cast<size_t>(list.ifc_len) / sizeof(struct ifreq), QueryInterface, &sock);
        close(sock);
    }
    // A failed socket, a failed interface listing or no interface with a non-zero address all lead
    // here, and each such call makes a new random identifier.
    return identifier.empty() ? UniqueIdentifier::Random() : identifier;
}
