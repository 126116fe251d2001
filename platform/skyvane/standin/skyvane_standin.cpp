// Stand-in app-store extension library. Instances are plain objects; every method records itself
// in the common call log as "TESK2::SKYVANEUI::<class>::<method>" and answers its own name
// ("<class>::<method>"), so a caller can tell which native function a method name reached.
// Construction and destruction are logged as "TESK2::SKYVANEUI::<descriptor>::ConstructInstance"
// and "...::DestructInstance".
#include <string>

#include "SkyvaneEDK.h"
#include "StandinSupport.h"

namespace TESK2 {
namespace SKYVANEUI {

namespace {

// Shared body of every instance method: logs the name with the "TESK2::SKYVANEUI::" prefix added
// here, then answers the name without it. For example, CPManager::GetContentsList logs
// "TESK2::SKYVANEUI::CPManager::GetContentsList" and answers "CPManager::GetContentsList".
void Answer(const char* qualifiedName, ASValue& retValToSet)
{
    // The log line is written before the answer is set. CallLog writes nothing when no call log
    // file is configured, so the answer is still set when logging is off.
    standinkit::CallLog(std::string("TESK2::SKYVANEUI::") + qualifiedName);
    // The answer depends only on the method. The stage window, the object and the arguments are
    // ignored, so every call of one method answers the same text whatever it is passed.
    retValToSet.SetString(qualifiedName);
}

}  // namespace

// This defines the methods that the header's macro of the same name declared; that macro was
// undefined at the end of the header, so the two do not clash. The parameters are unnamed because
// only retValToSet is used. #cls "::" #name joins into one literal at compile time, and the class
// part is what tells CPManager::GetContentsList from DLManager::GetContentsList.
#define SKYVANE_METHOD(cls, name)                                                                                      \
    void cls::name(StageWindow*, ASObject&, ASValueArray&, ASValue& retValToSet)                                       \
    {                                                                                                                  \
        Answer(#cls "::" #name, retValToSet);                                                                          \
    }

// Each line must name a method declared in SkyvaneEDK.h, or it does not compile. The order here
// does not matter, because the header's declaration order fixes the virtual function order.
SKYVANE_METHOD(CPManager, SetSelectedContents)
SKYVANE_METHOD(CPManager, GetSelectedContents)
SKYVANE_METHOD(CPManager, GetContentsList)
SKYVANE_METHOD(CPManager, ClearListBuffer)
SKYVANE_METHOD(CPManager, CheckEDKEnable)
SKYVANE_METHOD(CPManager, GetContentsObject)
SKYVANE_METHOD(CPManager, GetConfigAttributes)

SKYVANE_METHOD(ExitManager, GoTvApps)
SKYVANE_METHOD(ExitManager, GoMyApps)
SKYVANE_METHOD(ExitManager, GoLogin)
SKYVANE_METHOD(ExitManager, GoSearch)
SKYVANE_METHOD(ExitManager, GoDownlaodApp)
SKYVANE_METHOD(ExitManager, GoDetail)
SKYVANE_METHOD(ExitManager, GoAccount)
SKYVANE_METHOD(ExitManager, GoBack)
SKYVANE_METHOD(ExitManager, GoSetCountry)
SKYVANE_METHOD(ExitManager, GoSetNetwork)
SKYVANE_METHOD(ExitManager, GoSetUpdate)

SKYVANE_METHOD(DLManager, IsDownloadContents)
SKYVANE_METHOD(DLManager, StartDownloadContents)
SKYVANE_METHOD(DLManager, GetDownloadContents)
SKYVANE_METHOD(DLManager, GetContentsList)
SKYVANE_METHOD(DLManager, AbortDownloadContents)
SKYVANE_METHOD(DLManager, DoneDownloadContents)
SKYVANE_METHOD(DLManager, GetAnnouncementsList)

SKYVANE_METHOD(UtilManager, IsPopupMessageShow)
SKYVANE_METHOD(UtilManager, PopupMessageDisplayed)
SKYVANE_METHOD(UtilManager, GetTESKSystemFlags)
SKYVANE_METHOD(UtilManager, IsCountrySet)
SKYVANE_METHOD(UtilManager, CountrySetDisplayed)
SKYVANE_METHOD(UtilManager, GetPlatformType)
SKYVANE_METHOD(UtilManager, GetSupportSkyvaneApps)
SKYVANE_METHOD(UtilManager, GetCurrentCountry)
SKYVANE_METHOD(UtilManager, SetCurrentCountry)
SKYVANE_METHOD(UtilManager, StopLoadingAnimation)
SKYVANE_METHOD(UtilManager, SetDemoCountry)

#undef SKYVANE_METHOD

#define SKYVANE_FACTORY(descriptor, instance)                                                                          \
    ASExtensionClass* descriptor::ConstructInstance(StageWindow*, ASObject&, ASValueArray&)                            \
    {                                                                                                                  \
        standinkit::CallLog("TESK2::SKYVANEUI::" #descriptor "::ConstructInstance");                                   \
        return new instance;                                                                                           \
    }                                                                                                                  \
    void descriptor::DestructInstance(StageWindow*, ASObject& asObject)                                                \
    {                                                                                                                  \
        standinkit::CallLog("TESK2::SKYVANEUI::" #descriptor "::DestructInstance");                                    \
        delete asObject.GetClassInstance();                                                                            \
    }

SKYVANE_FACTORY(CPManagerClass, CPManager)
SKYVANE_FACTORY(ExitManagerClass, ExitManager)
SKYVANE_FACTORY(DLManagerClass, DLManager)
SKYVANE_FACTORY(UtilManagerClass, UtilManager)

#undef SKYVANE_FACTORY

}  // namespace SKYVANEUI
}  // namespace TESK2
