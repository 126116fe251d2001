/*
 * Defines the six area names and their table, switches each area in the logging library, and
 * records which areas are on, so that IsOn can answer without asking the library. Lookup::Get
 * registers one area by name when it is first needed. IsOn reports every area as off until Switch
 * has run.
 */
#include "RKLogAreas.h"

#include "RK_Log.h"

const char* const RKWSAELOG_AREA_NAME = "RK_WSAE";
const char* const RKWSAE_CFGLOG_AREA_NAME = "RK_WSCFGAE";
const char* const RKWS_SoapProxyLOG_AREA_NAME = "soap_proxy";
const char* const RKWS_SoapRecvLOG_AREA_NAME = "soap_recv";
const char* const RKWS_SoapSentLOG_AREA_NAME = "soap_sent";
const char* const RKWS_SoapTestLOG_AREA_NAME = "soap_test";

namespace RKLogAreas {

// Each entry points at its exported name variable, so Switch, IsOn and Lookup all use the same
// pointer. The id starts at -1, and Switch fills it in.
AreaInfo areas[kCount] = {
    {&RKWSAELOG_AREA_NAME, 0x100, -1},
    {&RKWSAE_CFGLOG_AREA_NAME, 0x200, -1},
    {&RKWS_SoapProxyLOG_AREA_NAME, 0x400, -1},
    {&RKWS_SoapRecvLOG_AREA_NAME, 0x800, -1},
    {&RKWS_SoapSentLOG_AREA_NAME, 0x1000, -1},
    {&RKWS_SoapTestLOG_AREA_NAME, 0x2000, -1},
};

namespace {

// Bit i: area i of the table was last switched on.
std::atomic<unsigned> g_on{0};

}  // namespace

void Switch(unsigned mask)
{
    // The set of areas is built locally and published with one store, so IsOn never sees a
    // half-updated set. For example, mask 0x900 switches on area 0 (0x100) and area 3 (0x800),
    // which gives on = 9.
    unsigned on = 0;
    for (int i = 0; i < kCount; ++i) {
        AreaInfo& area = areas[i];
        RK_LogRegisterArea(*area.name, &area.id);
        const bool active = (mask & area.bit) != 0;
        RK_LogActivateArea(area.id, active ? 1 : 0);
        if (active)
            on |= 1u << i;
    }
    g_on.store(on, std::memory_order_release);
}

// Areas are matched by the address of the name variable, not by its text, so a pointer to an equal
// string held elsewhere gives false.
bool IsOn(const char* const* name)
{
    for (int i = 0; i < kCount; ++i)
        if (areas[i].name == name)
            return (g_on.load(std::memory_order_acquire) >> i) & 1u;
    return false;
}

// The flag is set only after m_id holds the registered id, and the release/acquire pair lets the
// fast path read that id. When registration fails, nothing is stored, so the next call registers
// again.
int Lookup::Get()
{
    if (m_registered.load(std::memory_order_acquire))
        return m_id.load(std::memory_order_relaxed);
    int id = m_id.load(std::memory_order_relaxed);
    if (RK_LogRegisterArea(*m_name, &id) == 0) {
        m_id.store(id, std::memory_order_relaxed);
        m_registered.store(true, std::memory_order_release);
    }
    return id;
}

}  // namespace RKLogAreas
