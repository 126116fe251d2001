// Player library of the video-store service ("libRK_PlayerLibAE.so"): the native class behind the
// ActionScript class "com.bryll.RKPlayerLibAE". The application plug-in registers the class and
// binds these handlers and the two instance functions by name.
#ifndef RK_PLAYER_LIB_AE_H
#define RK_PLAYER_LIB_AE_H

#include "Stagecraft.h"

// Native class backing the ActionScript class. ConstructInstance and DestructInstance create and
// free one instance per ActionScript object. The handlers share one signature and answer through
// retValToSet. The static ones need no instance.
class RKPlayerLibAE : public ae::stagecraft::ASExtensionClass {
public:
    using StageWindow = ae::stagecraft::StageWindow;
    using ASObject = ae::stagecraft::ASObject;
    using ASValue = ae::stagecraft::ASValue;
    using ASValueArray = ae::stagecraft::ASValueArray;

    // Returns the new native instance; DestructInstance later frees the instance the ASObject
    // holds.
    static ASExtensionClass* ConstructInstance(StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments);
    static void DestructInstance(StageWindow* pStageWindow, ASObject& asObject);

// Declares a member handler taking the window, the ActionScript object, its arguments and the
// value to set as the result.
#define RK_PLAYER_HANDLER(name)                                                                                        \
    void name(StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet);
// Same signature as a static member, for handlers called without a native instance.
#define RK_PLAYER_STATIC_HANDLER(name)                                                                                 \
    static void name(StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet);
    // The macros are undefined right after the list, so they do not leak into files that include
    // this header.
    RK_PLAYER_HANDLER(Initialize)
    RK_PLAYER_HANDLER(Shutdown)
    RK_PLAYER_HANDLER(GetVersion)
    RK_PLAYER_HANDLER(CreatePlayer)
    RK_PLAYER_HANDLER(ReleasePlayer)
    RK_PLAYER_HANDLER(Play)
    RK_PLAYER_HANDLER(Pause)
    RK_PLAYER_HANDLER(Stop)
    RK_PLAYER_HANDLER(GetPlaybackTime)
    RK_PLAYER_HANDLER(GetPlaybackState)
    RK_PLAYER_HANDLER(GetDuration)
    RK_PLAYER_HANDLER(GetCurrentBandwidth)
    RK_PLAYER_HANDLER(RegisterEventHandler)
    RK_PLAYER_STATIC_HANDLER(THX_ProcessContentDescriptors)
    RK_PLAYER_STATIC_HANDLER(THX_IsSupportedOnDevice)
    RK_PLAYER_STATIC_HANDLER(getSupported3DFormats)
    RK_PLAYER_HANDLER(getConfigured3DFormat)
    RK_PLAYER_HANDLER(set3DMode)
    RK_PLAYER_STATIC_HANDLER(SetLogAreaIDsConfig)
#undef RK_PLAYER_HANDLER
#undef RK_PLAYER_STATIC_HANDLER
};

#endif  // RK_PLAYER_LIB_AE_H
