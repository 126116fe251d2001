/*
 * Reads the console's three addresses once per process; each comes from its environment variable
 * when that holds IPv4 text, and otherwise from the build default, with a warning on standard
 * error for a rejected value.
 */
#include "settings.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

#if !defined(IOAPI_DEFAULT_PROBE_HOST1) || !defined(IOAPI_DEFAULT_PROBE_HOST2) || !defined(IOAPI_DEFAULT_TEST_ADDRESS)
#error "the three IOAPI_DEFAULT_* settings must be given by the build"
#endif

namespace ioapi {

namespace {

bool Parse(const char* text, Address& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    const auto* octet = reinterpret_cast<const unsigned char*>(&parsed.s_addr);  // in network order
    address.text = text;
    address.word = 0;
    for (int i = 3; i >= 0; --i)
        address.word = address.word << 8 | octet[i];
    return true;
}

Address Load(const char* variable, const char* fallback)
{
    Address address;
    const char* value = std::getenv(variable);
    // An empty value counts as unset and draws no warning.
    if (value != nullptr && *value != '\0') {
        if (Parse(value, address))
            return address;
        std::fprintf(stderr, "ioapi_test: %s is not an IPv4 address; %s is used\n", variable, fallback);
    }
    Parse(fallback, address);  // the build checks the defaults' form
    return address;
}

}  // namespace

const Settings& TheSettings()
{
    // A static local is built on the first call only; the braced list runs the three loads, and so
    // prints their warnings, in written order.
    static const Settings settings = {
        {Load("IOAPI_PROBE_HOST1", IOAPI_DEFAULT_PROBE_HOST1), Load("IOAPI_PROBE_HOST2", IOAPI_DEFAULT_PROBE_HOST2)},
        Load("IOAPI_TEST_ADDRESS", IOAPI_DEFAULT_TEST_ADDRESS)};
    return settings;
}

}  // namespace ioapi
