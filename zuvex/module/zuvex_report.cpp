// The module's debug domains and its messages through DirectFB.
#include "zuvex_module.h"

// Each DirectFB log domain here is reached only through DomainOf, which maps the module's Domain
// values onto these four.
D_LOG_DOMAIN(ZUVEX_Driver, "ZUVEX/Driver", "Tovan ZUVEX Driver");
D_LOG_DOMAIN(ZUVEX_BLT, "ZUVEX/BLT", "Tovan ZUVEX Drawing Engine");
D_LOG_DOMAIN(ZUVEX_Layer, "ZUVEX/Layer", "Tovan ZUVEX Layers");
D_LOG_DOMAIN(ZUVEX_Screen, "ZUVEX/Screen", "Tovan ZUVEX Screen");

namespace zuvex {

namespace {

// Domain::Driver, and any value the switch does not list, falls out of the switch to the Driver
// domain.
DirectLogDomain& DomainOf(Domain domain)
{
    switch (domain) {
    case Domain::Blt:
        return ZUVEX_BLT;
    case Domain::Layer:
        return ZUVEX_Layer;
    case Domain::Screen:
        return ZUVEX_Screen;
    case Domain::Driver:
        break;
    }
    return ZUVEX_Driver;
}

// Every message goes through a "%s" format, so a percent sign inside a message is printed as it
// stands rather than read as a conversion.
class DirectReport final : public Report {
public:
    // Asks DirectFB whether the mapped domain is enabled, so callers can skip building a line
    // nobody will see.
    bool DebugOn(Domain domain) const override { return direct_log_domain_check(&DomainOf(domain)); }
    void Debug(Domain domain, const char* line) override { D_DEBUG_AT(DomainOf(domain), "%s", line); }
    void Error(const char* message) override { D_ERROR("%s", message); }
};

}  // namespace

Report& ModuleReport()
{
    static DirectReport* report = new DirectReport;  // never destroyed: DirectFB may report while the process exits
    return *report;
}

}  // namespace zuvex
