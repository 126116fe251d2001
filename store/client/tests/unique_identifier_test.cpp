// The device identifier: the first hardware address in the interface list, else random bytes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "base/RKUtilities.h"
#include "base/UniqueIdentifier.h"

namespace {

// Hardware addresses by interface name; an interface missing here fails its query.
using Addresses = std::map<std::string, std::vector<unsigned char>>;

// The query handed to FromInterfaces: context must point at an Addresses map. A name missing from
// the map fails the query; otherwise the first six bytes of its vector are copied out, so each
// vector given must hold six or more.
bool Query(const char* name, unsigned char address[6], void* context)
{
    const Addresses& addresses = *static_cast<const Addresses*>(context);
    auto it = addresses.find(name);
    if (it == addresses.end())
        return false;
    std::memcpy(address, it->second.data(), 6);
    return true;
}

// Each entry is zeroed and its name cut to IFNAMSIZ - 1 characters, so ifr_name always stays
// terminated.
std::vector<struct ifreq> List(std::initializer_list<const char*> names)
{
    std::vector<struct ifreq> entries;
    for (const char* name : names) {
        struct ifreq entry;
        std::memset(&entry, 0, sizeof entry);
        std::strncpy(entry.ifr_name, name, IFNAMSIZ - 1);
        entries.push_back(entry);
    }
    return entries;
}

std::string FromList(const std::vector<struct ifreq>& list, Addresses addresses)
{
    return UniqueIdentifier::FromInterfaces(list.data(), list.size(), Query, &addresses).c_str();
}

// Six pairs of upper-case hex digits joined by hyphens, such as 00-1A-2B-3C-4D-5E.
const std::regex kForm("[0-9A-F]{2}(-[0-9A-F]{2}){5}");

TEST(UniqueIdentifier, FirstInterfaceWithAnAddress)
{
    const std::vector<unsigned char> zero(6, 0);
    const std::vector<unsigned char> eth0 = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const std::vector<unsigned char> wlan0 = {0xf0, 0, 0, 0, 0, 1};
    // lo answers with all zero bytes and is passed over, so eth0 is taken. In the next cases eth0
    // first fails its query and then answers zero, so wlan0 is taken. With no usable address, or
    // no interfaces at all, the result is empty.
    EXPECT_EQ(
        "00-1A-2B-3C-4D-5E", FromList(List({"lo", "eth0", "wlan0"}), {{"lo", zero}, {"eth0", eth0}, {"wlan0", wlan0}}));
    EXPECT_EQ("F0-00-00-00-00-01", FromList(List({"lo", "eth0", "wlan0"}), {{"lo", zero}, {"wlan0", wlan0}}));
    EXPECT_EQ("F0-00-00-00-00-01", FromList(List({"eth0", "wlan0"}), {{"eth0", zero}, {"wlan0", wlan0}}));
    EXPECT_EQ("", FromList(List({"lo", "eth0"}), {{"lo", zero}}));
    EXPECT_EQ("", FromList({}, {}));
}

TEST(UniqueIdentifier, RandomIdentifiersDiffer)
{
    const std::string a = UniqueIdentifier::Random().c_str();
    const std::string b = UniqueIdentifier::Random().c_str();
    EXPECT_TRUE(std::regex_match(a, kForm)) << a;
    EXPECT_TRUE(std::regex_match(b, kForm)) << b;
    // Two draws are expected to differ.
    EXPECT_NE(a, b);
}

TEST(UniqueIdentifier, OfThisMachine)
{
    const std::string id = RKUtilities::GetUniqueIdentifier().c_str();
    EXPECT_TRUE(std::regex_match(id, kForm)) << id;
}

}  // namespace
