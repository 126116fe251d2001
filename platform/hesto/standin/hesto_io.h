// Inner hooks of the stand-in add-on host library for the storage, file and network scripting
// (hesto_io.cpp); the calls themselves live in hesto_standin.cpp.
#ifndef HESTO_IO_H
#define HESTO_IO_H

#include <cstddef>
#include <string>

#include "HOA_Api.h"

namespace hestostandin {
namespace io {

// Forgets what tests scripted in-process through this part.
void Reset();

// The result scripted for the occurrence-th call (from 1) of name, in-process or through
// HESTO_RESULT_AT; false when there is none.
bool ResultAt(const std::string& name, size_t occurrence, int& result);

// The network record of a type as HESTO_NETWORK_WIRED / HESTO_NETWORK_WIRELESS give it, over
// fallback for the fields they leave out.
HOA_NETWORK_SETTINGS_T EnvironmentNetwork(uint32_t type, const HOA_NETWORK_SETTINGS_T& fallback);

// The status scripted for a probed host, in-process or through HESTO_HOST_STATUS; false when
// there is none.
bool HostStatus(const char* host, int& status);

}  // namespace io
}  // namespace hestostandin

#endif  // HESTO_IO_H
