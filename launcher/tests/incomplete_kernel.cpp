// A kernel library that lacks its unload entry: a launcher must not enter it.
#include "AEKernel.h"
#include "StandinSupport.h"

extern "C" {

__attribute__((visibility("default"))) IAEKernel* IAEModule_IAEKernel_LoadModule(IAEModule_UnloadModuleFn)
{
    standinkit::CallLog("IAEModule_IAEKernel_LoadModule of the incomplete library");
    return nullptr;
}

__attribute__((visibility("default"))) void IAEModule_IAEKernel_InitializeKernel(int, char**)
{
    standinkit::CallLog("IAEModule_IAEKernel_InitializeKernel of the incomplete library");
}

}  // extern "C"
