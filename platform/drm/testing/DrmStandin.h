// Test side of the stand-in secure DRM service. Calls are recorded by name ("Ipriv_drm_Init",
// "Ipriv_drm_Terminate", "Ipriv_drm_wv_key_get", ...); each answers 0 unless a result is scripted
// for its name.
#ifndef DRM_STANDIN_H
#define DRM_STANDIN_H

#include <cstdint>
#include <string>
#include <vector>

#include "CallRecorder.h"

namespace drmstandin {

standinkit::CallRecorder& Recorder();

// ---- Widevine primitives ----
// Each Ipriv_drm_wv_* call is also kept with its arguments (pointers as given, never what they
// point to); the common call log gets its name only, so buffers, keys and decrypted data never
// reach a log. A call that answers 0 fills its output: the secure-store read with
// StoreByte(offset + i), the random numbers with a counting pattern.
struct WvCall {
    std::string name;
    const void* first = nullptr;    // first pointer argument (key, a, buffer)
    const void* second = nullptr;   // second pointer argument (b)
    std::vector<uint32_t> numbers;  // the number arguments, in order
};
std::vector<WvCall> WvCalls();
void ResetWv();                        // forgets the kept calls (scripted results live in Recorder())
uint8_t StoreByte(uint32_t position);  // content of the stand-in's secure store

}  // namespace drmstandin

#endif  // DRM_STANDIN_H
