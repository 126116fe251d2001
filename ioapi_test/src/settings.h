// The console's fixed addresses: the two hosts whose reachability the network-status test probes
// and the address that the set-network test gives the wired interface for a moment.
//
// Their defaults are build settings (IOAPI_DEFAULT_PROBE_HOST1, IOAPI_DEFAULT_PROBE_HOST2,
// IOAPI_DEFAULT_TEST_ADDRESS); the environment variables IOAPI_PROBE_HOST1, IOAPI_PROBE_HOST2
// and IOAPI_TEST_ADDRESS replace them at run time, read once per process. Every value is IPv4
// address text ("a.b.c.d"); a value that is not is ignored with a warning on standard error.
#ifndef IOAPI_SETTINGS_H
#define IOAPI_SETTINGS_H

#include <cstdint>
#include <string>

namespace ioapi {

struct Address {
    std::string text;
    uint32_t word = 0;  // as the platform's records hold it: the first octet in the lowest byte
};

struct Settings {
    Address probeHosts[2];
    Address testAddress;
};

const Settings& TheSettings();

}  // namespace ioapi

#endif  // IOAPI_SETTINGS_H
