// The ActionScript extension class "com.diamo.DIAMOEDK": the live-game movie's interface to the
// playback controller, its files and the device queries.
#ifndef DIAMO_EDK_H
#define DIAMO_EDK_H

#include "Stagecraft.h"

namespace diamo {
namespace edk {

// The four parameters all fifteen handlers below take; a change here changes every one of those
// declarations at once.
#define DIAMOEDK_HANDLER_ARGS                                                                                          \
    ae::stagecraft::StageWindow *pStageWindow, ae::stagecraft::ASObject &asObject,                                     \
        ae::stagecraft::ASValueArray &arguments, ae::stagecraft::ASValue &retValToSet

// Holds no state: every method works on the one playback controller of the process.
class DIAMOEDK : public ae::stagecraft::ASExtensionClass {
public:
    DIAMOEDK();
    ~DIAMOEDK() override;

    // Static, so the host can call these before ConstructInstance has made any instance.
    static const char* GetClassName();
    static void GetMethods(ae::stagecraft::ASMethodArray& arrayToFill);
    static bool FiresEvents();
    // Gets the window, the ActionScript object and its arguments, and returns the extension
    // instance; DestructInstance gets only the window and the object.
    static ae::stagecraft::ASExtensionClass* ConstructInstance(ae::stagecraft::StageWindow* pStageWindow,
        ae::stagecraft::ASObject& asObject, ae::stagecraft::ASValueArray& arguments);
    static void DestructInstance(ae::stagecraft::StageWindow* pStageWindow, ae::stagecraft::ASObject& asObject);
    static const ae::stagecraft::ASExtensionClassInfo& ClassInfo();

    // The handlers return void, so a result can reach ActionScript only through the reference
    // parameters, retValToSet among them.
    virtual void GetMac(DIAMOEDK_HANDLER_ARGS);
    virtual void HaltService(DIAMOEDK_HANDLER_ARGS);
    virtual void GetPasscode(DIAMOEDK_HANDLER_ARGS);
    virtual void SetPasscode(DIAMOEDK_HANDLER_ARGS);
    virtual void DeActivate(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_Start(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_Begin(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_MediaControl(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_GETPlayTime_Total(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_GETPlayStatus(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_GETResumeFile(DIAMOEDK_HANDLER_ARGS);
    virtual void DIAMO_GETResumeTime(DIAMOEDK_HANDLER_ARGS);
    virtual void Network_Status(DIAMOEDK_HANDLER_ARGS);
    virtual void SetSessionKey(DIAMOEDK_HANDLER_ARGS);
    virtual void GetSessionKey(DIAMOEDK_HANDLER_ARGS);
};

}  // namespace edk
}  // namespace diamo

#endif  // DIAMO_EDK_H
