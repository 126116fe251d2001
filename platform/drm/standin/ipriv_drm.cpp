// Stand-in secure DRM service: records each call and answers what the test scripted.
#include "DrmStub.h"
#include "Ipriv_drm.h"

namespace drmstub {

stubkit::CallRecorder& Recorder()
{
    static stubkit::CallRecorder* r = new stubkit::CallRecorder;  // outlives static destructors
    return *r;
}

}  // namespace drmstub

extern "C" int Ipriv_drm_Init(void)
{
    return drmstub::Recorder().Call("Ipriv_drm_Init");
}
extern "C" int Ipriv_drm_Terminate(void)
{
    return drmstub::Recorder().Call("Ipriv_drm_Terminate");
}
