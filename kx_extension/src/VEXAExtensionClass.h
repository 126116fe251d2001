// The premium launcher's ActionScript extension class. Its one method, "delegator", carries the
// movie's numbered requests to the premium agent, the content-provider launcher, the launcher-bar
// parser, the add-on manager and the movie's own stage window.
//
// The library supplies the class's method table and its instances; whoever registers the class
// with a stage window supplies its ActionScript class name and its event flag. It runs inside a
// launcher's process and takes the runtime's allocation operators from the launcher.
#ifndef VEXA_EXTENSION_CLASS_H
#define VEXA_EXTENSION_CLASS_H

#include "Stagecraft.h"

class __attribute__((visibility("default"))) VEXAExtensionClass : public ae::stagecraft::ASExtensionClass {
public:
    ~VEXAExtensionClass() override {}

    // delegator(request number, [argument], [ignored], [listener])
    virtual void Delegator(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject,
        ae::stagecraft::ASValueArray& arguments, ae::stagecraft::ASValue& retValToSet) = 0;

    static void GetMethods(ae::stagecraft::ASMethodArray& arrayToFill);
    static ae::stagecraft::ASExtensionClass* ConstructInstance(ae::stagecraft::StageWindow* pStageWindow,
        ae::stagecraft::ASObject& asObject, ae::stagecraft::ASValueArray& constructorArguments);
    static void DestructInstance(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject);
};

#endif  // VEXA_EXTENSION_CLASS_H
