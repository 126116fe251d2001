// Stand-in secure DRM service: records each call and answers what the test scripted.
#include "DrmStandin.h"
#include "Ipriv_drm.h"

namespace drmstandin {

standinkit::CallRecorder& Recorder()
{
    static standinkit::CallRecorder* r = new standinkit::CallRecorder;  // outlives static destructors
    return *r;
}

}  // namespace drmstandin

extern "C" int Ipriv_drm_Init(void)
{
    return drmstandin::Recorder().Call("Ipriv_drm_Init");
}
extern "C" int Ipriv_drm_Terminate(void)
{
    return drmstandin::Recorder().Call("Ipriv_drm_Terminate");
}
