/*
 * Gathers the information records of the store's three extension classes in their registration
 * order. The records for RKWSLibAE and RKCfgLibAE come from those classes. The player's record is
 * built here from a name function, a method-table function, NoEvents and the player library's
 * construct and destruct hooks. StoreClassInfos hands out a static array of these, which the
 * application's init walks to register each record.
 */
#include "StoreClasses.h"

#include "RKCfgLibAE.h"
#include "RKPlayerLibAE.h"
#include "RKWSLibAE.h"

using namespace ae::stagecraft;

namespace {

// "com.bryll.RKPlayerLibAE": the player library implements the class; its name and method
// table are the store's.
const char* PlayerClassName()
{
    return "com.bryll.RKPlayerLibAE";
}

// Member handlers go through MemberMethod, which casts them to ASExtensionClass::MemberFunction.
// The THX, 3D-format-list and log-config entries are static and are called without an instance.
void PlayerMethods(ASMethodArray& arrayToFill)
{
    using store::MemberMethod;
    using M = ASExtensionClass::Method;
    const M methods[] = {
        MemberMethod("Initialize", &RKPlayerLibAE::Initialize),
        MemberMethod("Shutdown", &RKPlayerLibAE::Shutdown),
        MemberMethod("GetVersion", &RKPlayerLibAE::GetVersion),
        MemberMethod("CreatePlayer", &RKPlayerLibAE::CreatePlayer),
        MemberMethod("ReleasePlayer", &RKPlayerLibAE::ReleasePlayer),
        MemberMethod("Play", &RKPlayerLibAE::Play),
        MemberMethod("Pause", &RKPlayerLibAE::Pause),
        MemberMethod("Stop", &RKPlayerLibAE::Stop),
        MemberMethod("GetPlaybackTime", &RKPlayerLibAE::GetPlaybackTime),
        MemberMethod("GetPlaybackState", &RKPlayerLibAE::GetPlaybackState),
        MemberMethod("GetDuration", &RKPlayerLibAE::GetDuration),
        MemberMethod("GetCurrentBandwidth", &RKPlayerLibAE::GetCurrentBandwidth),
        MemberMethod("RegisterEventHandler", &RKPlayerLibAE::RegisterEventHandler),
        M::Static("THX_ProcessContentDescriptors", &RKPlayerLibAE::THX_ProcessContentDescriptors),
        M::Static("THX_IsSupportedOnDevice", &RKPlayerLibAE::THX_IsSupportedOnDevice),
        M::Static("getSupported3DFormats", &RKPlayerLibAE::getSupported3DFormats),
        MemberMethod("getConfigured3DFormat", &RKPlayerLibAE::getConfigured3DFormat),
        MemberMethod("set3DMode", &RKPlayerLibAE::set3DMode),
        M::Static("SetLogAreaIDsConfig", &RKPlayerLibAE::SetLogAreaIDsConfig),
    };
    // Records are appended in table order.
    for (const M& m : methods)
        arrayToFill.Append(m);
}

// Pairs this file's name and method functions with the player library's construct and destruct
// hooks.
const ASExtensionClassInfo kPlayerClassInfo = {&PlayerClassName, &PlayerMethods, &store::NoEvents,
    &RKPlayerLibAE::ConstructInstance, &RKPlayerLibAE::DestructInstance};

}  // namespace

namespace store {

const ASExtensionClassInfo* const* StoreClassInfos()
{
    // The array is built once, on the first call. Its order is the order in which init registers
    // the classes.
    static const ASExtensionClassInfo* const infos[kStoreClassCount] = {
        &RKWSLibAE::ClassInfo(), &RKCfgLibAE::ClassInfo(), &kPlayerClassInfo};
    return infos;
}

}  // namespace store
