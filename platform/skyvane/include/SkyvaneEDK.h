// App-store extension library "libSkyvaneEDK.so": the native instances of the four app-store
// ActionScript classes. The library creates and destroys the instances (ConstructInstance and
// DestructInstance of the descriptor classes); the program that registers the classes supplies
// the rest of each descriptor (class name, method table, event flag).
//
// Each instance class declares its methods as virtual functions, in the order of the class's
// ActionScript method table.
#ifndef SKYVANE_EDK_H
#define SKYVANE_EDK_H

#include "Stagecraft.h"

namespace TESK2 {
namespace SKYVANEUI {

using ae::stagecraft::ASExtensionClass;
using ae::stagecraft::ASMethodArray;
using ae::stagecraft::ASObject;
using ae::stagecraft::ASValue;
using ae::stagecraft::ASValueArray;
using ae::stagecraft::StageWindow;

#define SKYVANE_METHOD(name)                                                                                           \
    virtual void name(StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments, ASValue& retValToSet)

class CPManager : public ASExtensionClass {
public:
    SKYVANE_METHOD(SetSelectedContents);
    SKYVANE_METHOD(GetSelectedContents);
    SKYVANE_METHOD(GetContentsList);
    SKYVANE_METHOD(ClearListBuffer);
    SKYVANE_METHOD(CheckEDKEnable);
    SKYVANE_METHOD(GetContentsObject);
    SKYVANE_METHOD(GetConfigAttributes);
};

class ExitManager : public ASExtensionClass {
public:
    SKYVANE_METHOD(GoTvApps);
    SKYVANE_METHOD(GoMyApps);
    SKYVANE_METHOD(GoLogin);
    SKYVANE_METHOD(GoSearch);
    SKYVANE_METHOD(GoDownlaodApp);  // frozen: the extension library's name
    SKYVANE_METHOD(GoDetail);
    SKYVANE_METHOD(GoAccount);
    SKYVANE_METHOD(GoBack);
    SKYVANE_METHOD(GoSetCountry);
    SKYVANE_METHOD(GoSetNetwork);
    SKYVANE_METHOD(GoSetUpdate);
};

class DLManager : public ASExtensionClass {
public:
    SKYVANE_METHOD(IsDownloadContents);
    SKYVANE_METHOD(StartDownloadContents);
    SKYVANE_METHOD(GetDownloadContents);
    SKYVANE_METHOD(GetContentsList);
    SKYVANE_METHOD(AbortDownloadContents);
    SKYVANE_METHOD(DoneDownloadContents);
    SKYVANE_METHOD(GetAnnouncementsList);
};

class UtilManager : public ASExtensionClass {
public:
    SKYVANE_METHOD(IsPopupMessageShow);
    SKYVANE_METHOD(PopupMessageDisplayed);
    SKYVANE_METHOD(GetTESKSystemFlags);
    SKYVANE_METHOD(IsCountrySet);
    SKYVANE_METHOD(CountrySetDisplayed);
    SKYVANE_METHOD(GetPlatformType);
    SKYVANE_METHOD(GetSupportSkyvaneApps);
    SKYVANE_METHOD(GetCurrentCountry);
    SKYVANE_METHOD(SetCurrentCountry);
    SKYVANE_METHOD(StopLoadingAnimation);
    SKYVANE_METHOD(SetDemoCountry);
};

#undef SKYVANE_METHOD

// Descriptors, static functions in the order of an ASExtensionClassInfo record.
#define SKYVANE_DESCRIPTOR(name)                                                                                       \
    class name {                                                                                                       \
    public:                                                                                                            \
        static const char* GetClassName();                                                                             \
        static void GetMethods(ASMethodArray& arrayToFill);                                                            \
        static bool FiresEvents();                                                                                     \
        static ASExtensionClass* ConstructInstance(                                                                    \
            StageWindow* pStageWindow, ASObject& asObject, ASValueArray& arguments);                                   \
        static void DestructInstance(StageWindow* pStageWindow, ASObject& asObject);                                   \
    }

SKYVANE_DESCRIPTOR(CPManagerClass);    // "com.TESK2.ContentsManager", instances CPManager
SKYVANE_DESCRIPTOR(ExitManagerClass);  // "com.TESK2.ExitManager", instances ExitManager
SKYVANE_DESCRIPTOR(DLManagerClass);    // "com.TESK2.DownloadManager", instances DLManager
SKYVANE_DESCRIPTOR(UtilManagerClass);  // "com.TESK2.UtilManager", instances UtilManager

#undef SKYVANE_DESCRIPTOR

}  // namespace SKYVANEUI
}  // namespace TESK2

#endif  // SKYVANE_EDK_H
