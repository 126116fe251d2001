#include "RKCfgLibAE.h"

#include "RKWSAELog.h"
#include "StoreClasses.h"

using namespace ae::stagecraft;

namespace {

RKLogAreas::Lookup g_cfgLogArea(&RKWSAE_CFGLOG_AREA_NAME);

}  // namespace

const char* RKCfgLibAE::GetClassName()
{
    return "com.bryll.RKCfgLib";
}

void RKCfgLibAE::GetMethods(ASMethodArray& arrayToFill)
{
    using store::MemberMethod;
    arrayToFill.Append(MemberMethod("init", &RKCfgLibAE::init));
    arrayToFill.Append(MemberMethod("setFile", &RKCfgLibAE::setFile));
    arrayToFill.Append(MemberMethod("read", &RKCfgLibAE::read));
    arrayToFill.Append(MemberMethod("write", &RKCfgLibAE::write));
    arrayToFill.Append(MemberMethod("selectEnv", &RKCfgLibAE::selectEnv));
    arrayToFill.Append(MemberMethod("clearEnv", &RKCfgLibAE::clearEnv));
}

const ASExtensionClassInfo& RKCfgLibAE::ClassInfo()
{
    static const ASExtensionClassInfo info = {
        &GetClassName, &GetMethods, &store::NoEvents, &ConstructInstance, &DestructInstance};
    return info;
}

ASExtensionClass* RKCfgLibAE::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)
{
    return AE_NEW RKCfgLibAE;
}

void RKCfgLibAE::DestructInstance(StageWindow*, ASObject& asObject)
{
    AETypes_ScalarDelete(asObject.GetClassInstance());
}

// Every method works on the settings and configuration files through the service client's
// settings functions; this build carries none, so each answers its failure value.

void RKCfgLibAE::init(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
}

void RKCfgLibAE::setFile(RKCFGLIB_HANDLER_ARGS)
{
    RKWSAELog traceScope("RKCfgLibAE", "setFile", g_cfgLogArea.Get());
    retValToSet.SetBool(false);
    if (arguments.GetSize() != 2 && arguments.GetSize() != 4)
        RK_LogOutput(g_cfgLogArea.Get(), RK_LOG_LEVEL_ERROR,
            "RKCfgLibAE::setFile Error:INVALID_PARAMETER, There should be two or four input parameters.\n");
}

void RKCfgLibAE::read(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetString("");
}

void RKCfgLibAE::write(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
}

void RKCfgLibAE::selectEnv(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
}

void RKCfgLibAE::clearEnv(RKCFGLIB_HANDLER_ARGS)
{
    retValToSet.SetBool(false);
}
