// Stand-in add-on host library: scripting of the storage, file and network calls beyond what
// hesto_standin.cpp answers by itself (results by call occurrence, network records and the status of
// probed hosts given by the environment). See HestoStandin.h.
#include "hesto_io.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

#include "HestoStandin.h"
#include "StandinSupport.h"

namespace hestostandin {

namespace {

// What tests script in-process: results keyed by call name and occurrence, and statuses keyed by
// the probed host's text. Both maps are read and written only under m.
struct IoScript {
    std::mutex m;
    std::map<std::pair<std::string, size_t>, int> resultsAt;
    std::map<std::string, int> hostStatus;
};

IoScript& Io()
{
    static IoScript* s = new IoScript;  // never destroyed, as the rest of the stand-in's state
    return *s;
}

// "a.b.c.d" as the device's address word (first octet in the lowest byte).
bool ParseAddress(const std::string& text, uint32_t& word)
{
    // A text that inet_pton rejects returns false and leaves word as it was.
    in_addr address{};
    if (inet_pton(AF_INET, text.c_str(), &address) != 1)
        return false;
    const auto* octet = reinterpret_cast<const uint8_t*>(&address.s_addr);  // in network order
    word = static_cast<uint32_t>(octet[0]) | static_cast<uint32_t>(octet[1]) << 8 |
        static_cast<uint32_t>(octet[2]) << 16 | static_cast<uint32_t>(octet[3]) << 24;
    return true;
}

// "0A:1B:2C:3D:4E:5F".
bool ParseMac(const std::string& text, uint8_t (&mac)[6])
{
    // The MAC is built in a local array, so a text that fails leaves the record's MAC unchanged.
    uint8_t parsed[6];
    std::istringstream in(text);
    for (int i = 0; i < 6; ++i) {
        std::string pair;
        // Each of the six groups must be exactly two characters: "A:1B:2C:3D:4E:5F" fails at its
        // first group.
        if (!std::getline(in, pair, ':') || pair.size() != 2)
            return false;
        char* end = nullptr;
        unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        // Both characters must be read as hex, so a group such as "0G" fails.
        if (*end != '\0')
            return false;
        parsed[i] = static_cast<uint8_t>(value);
    }
    // Text after the sixth group, such as a seventh ":00", fails the whole MAC.
    if (in.peek() != std::char_traits<char>::eof())
        return false;
    std::copy(parsed, parsed + 6, mac);
    return true;
}

// One "field=value" of a network record; false when the field or its value is not understood.
bool SetField(HOA_NETWORK_SETTINGS_T& record, const std::string& field, const std::string& value)
{
    // "dhcp" names the DHCP server's address; the on flag has its own field name, dhcpOn.
    static const std::pair<const char*, uint32_t HOA_NETWORK_SETTINGS_T::*> kAddresses[] = {
        {"ip", &HOA_NETWORK_SETTINGS_T::ipAddress},
        {"netmask", &HOA_NETWORK_SETTINGS_T::netmask},
        {"gateway", &HOA_NETWORK_SETTINGS_T::gateway},
        {"dns1", &HOA_NETWORK_SETTINGS_T::dns1},
        {"dns2", &HOA_NETWORK_SETTINGS_T::dns2},
        {"dhcp", &HOA_NETWORK_SETTINGS_T::dhcpServer},
    };
    for (const auto& address : kAddresses)
        if (field == address.first)
            return ParseAddress(value, record.*address.second);
    if (field == "mac")
        return ParseMac(value, record.mac);
    // Any value other than "0" or "1" counts as not understood.
    if (field == "dhcpOn" && (value == "0" || value == "1")) {
        record.dhcpOn = value == "1" ? 1 : 0;
        return true;
    }
    return false;
}

}  // namespace

// Scripting the same call and occurrence again replaces the earlier result.
void SetResultAt(const std::string& call, size_t occurrence, int result)
{
    std::lock_guard<std::mutex> lock(Io().m);
    Io().resultsAt[{call, occurrence}] = result;
}

void SetHostStatus(const std::string& host, int status)
{
    std::lock_guard<std::mutex> lock(Io().m);
    Io().hostStatus[host] = status;
}

namespace io {

// Environment scripting is not touched; it is read afresh on each lookup.
void Reset()
{
    std::lock_guard<std::mutex> lock(Io().m);
    Io().resultsAt.clear();
    Io().hostStatus.clear();
}

// In-process scripting wins. The lock is dropped before HESTO_RESULT_AT is read under the key
// name@occurrence, such as "HOA_IO_CopyFile@2" for the second call.
bool ResultAt(const std::string& name, size_t occurrence, int& result)
{
    {
        std::lock_guard<std::mutex> lock(Io().m);
        auto it = Io().resultsAt.find({name, occurrence});
        if (it != Io().resultsAt.end()) {
            result = it->second;
            return true;
        }
    }
    return standinkit::EnvListInt("HESTO_RESULT_AT", name + "@" + std::to_string(occurrence), result);
}

// Any type other than wireless reads the wired list. Items apply in order, so a field named twice
// keeps its last value.
HOA_NETWORK_SETTINGS_T EnvironmentNetwork(uint32_t type, const HOA_NETWORK_SETTINGS_T& fallback)
{
    HOA_NETWORK_SETTINGS_T record = fallback;
    std::istringstream list(
        standinkit::EnvString(type == HOA_NETWORK_WIRELESS ? "HESTO_NETWORK_WIRELESS" : "HESTO_NETWORK_WIRED"));
    for (std::string item; std::getline(list, item, ',');) {
        size_t eq = item.find('=');
        // An item without '=', or one that SetField rejects, is logged and skipped; the other
        // items still apply.
        if (eq == std::string::npos || !SetField(record, item.substr(0, eq), item.substr(eq + 1)))
            standinkit::CallLog("network setting ignored: " + item);
    }
    return record;
}

// Same lookup order as ResultAt: the in-process status first, then HESTO_HOST_STATUS keyed by the
// host text.
bool HostStatus(const char* host, int& status)
{
    {
        std::lock_guard<std::mutex> lock(Io().m);
        auto it = Io().hostStatus.find(host);
        if (it != Io().hostStatus.end()) {
            status = it->second;
            return true;
        }
    }
    return standinkit::EnvListInt("HESTO_HOST_STATUS", host, status);
}

}  // namespace io
}  // namespace hestostandin
