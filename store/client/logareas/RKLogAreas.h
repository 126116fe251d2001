// The store's six log areas, which the service client and the store plug-in both write into: their
// names (exported), their switch bits, their switching and the lazy lookup of an area's id. Lines are written through
// the logging library (RK_Log.h) at its levels RK_LOG_LEVEL_ERROR, _TRACE and _DETAIL.
#ifndef RKWS_LOG_AREAS_H
#define RKWS_LOG_AREAS_H

#include <atomic>

extern const char* const RKWSAELOG_AREA_NAME;          // "RK_WSAE": the store's extension object
extern const char* const RKWSAE_CFGLOG_AREA_NAME;      // "RK_WSCFGAE": the settings class
extern const char* const RKWS_SoapProxyLOG_AREA_NAME;  // "soap_proxy": proxies and service calls
extern const char* const RKWS_SoapRecvLOG_AREA_NAME;   // "soap_recv": SOAP traffic received
extern const char* const RKWS_SoapSentLOG_AREA_NAME;   // "soap_sent": SOAP traffic sent
extern const char* const RKWS_SoapTestLOG_AREA_NAME;   // "soap_test": the SOAP layer's own trace

namespace RKLogAreas {

// One area: its name and the bit of the movie's mask that switches it; id -1 until registered.
struct AreaInfo {
    const char* const* name;
    unsigned bit;
    int id;
};

constexpr int kCount = 6;
// The six areas, in the order of their bits (0x100 to 0x2000).
extern AreaInfo areas[kCount];

// The id of one named area, registered on first use; a failed registration is tried again on the
// next use. Safe on any thread (two threads on the first use may both register the name, which
// yields the same id).
class Lookup {
public:
    explicit constexpr Lookup(const char* const* name) : m_name(name) {}
    int Get();

private:
    const char* const* m_name;
    std::atomic<int> m_id{-1};
    std::atomic<bool> m_registered{false};
};

// Registers the six areas and switches each on or off by its bit of mask (RK_LogActivateArea), in
// table order, and remembers the switches: the logging library cannot be asked whether an area is
// on, and an area starts off.
void Switch(unsigned mask);
// Whether Switch last switched the area of this name on (false for a name outside the table).
bool IsOn(const char* const* name);

}  // namespace RKLogAreas

#endif  // RKWS_LOG_AREAS_H
