// Test side of the stand-in secure DRM service. Calls are recorded by name ("Ipriv_drm_Init",
// "Ipriv_drm_Terminate"); each answers 0 unless a result is scripted for its name.
#ifndef DRM_STUB_H
#define DRM_STUB_H

#include "CallRecorder.h"

namespace drmstub {

stubkit::CallRecorder& Recorder();

}  // namespace drmstub

#endif  // DRM_STUB_H
