// Stand-in player library: instances and handlers only record their calls.
#include "PlayerLibStandin.h"
#include "RKPlayerLibAE.h"

namespace playerlibstandin {

// One recorder shared by every instance and handler, created on first use.
standinkit::CallRecorder& Recorder()
{
    static standinkit::CallRecorder* r = new standinkit::CallRecorder;  // outlives static destructors
    return *r;
}

}  // namespace playerlibstandin

using ae::stagecraft::ASExtensionClass;

// Records the call before allocating; the instance is freed in DestructInstance through the
// ASObject's class instance.
ASExtensionClass* RKPlayerLibAE::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)
{
    playerlibstandin::Recorder().Call("ConstructInstance");
    return AE_NEW RKPlayerLibAE;
}

void RKPlayerLibAE::DestructInstance(StageWindow*, ASObject& asObject)
{
    playerlibstandin::Recorder().Call("DestructInstance");
    // Records the call first, then frees the instance created by AE_NEW in ConstructInstance.
    AETypes_ScalarDelete(asObject.GetClassInstance());
}

// Each handler records its own name (#name) and hands the recorder's answer back to ActionScript
// as an int.
#define RK_PLAYER_DEFINE(name)                                                                                         \
    void RKPlayerLibAE::name(StageWindow*, ASObject&, ASValueArray&, ASValue& retValToSet)                             \
    {                                                                                                                  \
        retValToSet.SetInt(playerlibstandin::Recorder().Call(#name));                                                  \
    }
// Must match the header's list. The static handlers use the same macro because static appears only
// in the declaration.
RK_PLAYER_DEFINE(Initialize)
RK_PLAYER_DEFINE(Shutdown)
RK_PLAYER_DEFINE(GetVersion)
RK_PLAYER_DEFINE(CreatePlayer)
RK_PLAYER_DEFINE(ReleasePlayer)
RK_PLAYER_DEFINE(Play)
RK_PLAYER_DEFINE(Pause)
RK_PLAYER_DEFINE(Stop)
RK_PLAYER_DEFINE(GetPlaybackTime)
RK_PLAYER_DEFINE(GetPlaybackState)
RK_PLAYER_DEFINE(GetDuration)
RK_PLAYER_DEFINE(GetCurrentBandwidth)
RK_PLAYER_DEFINE(RegisterEventHandler)
RK_PLAYER_DEFINE(THX_ProcessContentDescriptors)
RK_PLAYER_DEFINE(THX_IsSupportedOnDevice)
RK_PLAYER_DEFINE(getSupported3DFormats)
RK_PLAYER_DEFINE(getConfigured3DFormat)
RK_PLAYER_DEFINE(set3DMode)
RK_PLAYER_DEFINE(SetLogAreaIDsConfig)
#undef RK_PLAYER_DEFINE
