// Descriptors of the app-store extension classes: class names, method tables and event flags.
// Each method is the instance class's virtual function of the same position.
#include "appstore_classes.h"

#include "SkyvaneEDK.h"

namespace TESK2 {
namespace SKYVANEUI {

namespace {

// One row of a method table: the name a movie calls, paired with the instance member function that
// answers it. That function receives the stage window, the object called on, the argument array
// and the result value to fill.
template <class Instance> struct Entry {
    const char* name;
    void (Instance::*handler)(StageWindow*, ASObject&, ASValueArray&, ASValue&);
};

// N is deduced from the array's declared size, so each table is appended whole, in its written
// order. The static_cast turns the instance's member pointer into the base member-function type,
// which compiles only if Instance derives from the class that type belongs to.
template <class Instance, std::size_t N>
void AppendMethods(ASMethodArray& arrayToFill, const Entry<Instance> (&entries)[N])
{
    // The method array is appended to and never cleared here, so entries already in it stay ahead
    // of this table's.
    for (const Entry<Instance>& e : entries)
        arrayToFill.Append(
            ASExtensionClass::Method::Member(e.name, static_cast<ASExtensionClass::MemberFunction>(e.handler)));
}

// ContentsManager's seven methods. The quoted strings are what movies call, so renaming a member
// function does not change the script-facing name, but editing a string does.
const Entry<CPManager> kContentsManagerMethods[] = {
    {"SetSelectedContents", &CPManager::SetSelectedContents},
    {"GetSelectedContents", &CPManager::GetSelectedContents},
    {"GetContentsList", &CPManager::GetContentsList},
    {"ClearListBuffer", &CPManager::ClearListBuffer},
    {"CheckEDKEnable", &CPManager::CheckEDKEnable},
    {"GetContentsObject", &CPManager::GetContentsObject},
    {"GetConfigAttributes", &CPManager::GetConfigAttributes},
};

// ExitManager's eleven navigation methods, one per target screen, plus GoBack.
const Entry<ExitManager> kExitManagerMethods[] = {
    {"GoTvApps", &ExitManager::GoTvApps},
    {"GoMyApps", &ExitManager::GoMyApps},
    {"GoLogin", &ExitManager::GoLogin},
    {"GoSearch", &ExitManager::GoSearch},
    {"GoDownlaodApp", &ExitManager::GoDownlaodApp},  // frozen: movies call this name
    {"GoDetail", &ExitManager::GoDetail},
    {"GoAccount", &ExitManager::GoAccount},
    {"GoBack", &ExitManager::GoBack},
    {"GoSetCountry", &ExitManager::GoSetCountry},
    {"GoSetNetwork", &ExitManager::GoSetNetwork},
    {"GoSetUpdate", &ExitManager::GoSetUpdate},
};

// DownloadManager also has a "GetContentsList", as ContentsManager does. Each table belongs to one
// class, so the same name reaches DLManager's member here and CPManager's member there.
const Entry<DLManager> kDownloadManagerMethods[] = {
    {"IsDownloadContents", &DLManager::IsDownloadContents},
    {"StartDownloadContents", &DLManager::StartDownloadContents},
    {"GetDownloadContents", &DLManager::GetDownloadContents},
    {"GetContentsList", &DLManager::GetContentsList},
    {"AbortDownloadContents", &DLManager::AbortDownloadContents},
    {"DoneDownloadContents", &DLManager::DoneDownloadContents},
    {"GetAnnouncementsList", &DLManager::GetAnnouncementsList},
};

// UtilManager's eleven methods: popup and country-setting state, platform queries, and the loading
// animation.
const Entry<UtilManager> kUtilManagerMethods[] = {
    {"IsPopupMessageShow", &UtilManager::IsPopupMessageShow},
    {"PopupMessageDisplayed", &UtilManager::PopupMessageDisplayed},
    {"GetTESKSystemFlags", &UtilManager::GetTESKSystemFlags},
    {"IsCountrySet", &UtilManager::IsCountrySet},
    {"CountrySetDisplayed", &UtilManager::CountrySetDisplayed},
    {"GetPlatformType", &UtilManager::GetPlatformType},
    {"GetSupportSkyvaneApps", &UtilManager::GetSupportSkyvaneApps},
    {"GetCurrentCountry", &UtilManager::GetCurrentCountry},
    {"SetCurrentCountry", &UtilManager::SetCurrentCountry},
    {"StopLoadingAnimation", &UtilManager::StopLoadingAnimation},
    {"SetDemoCountry", &UtilManager::SetDemoCountry},
};

}  // namespace

// Defines three members of a descriptor class: its class name, its method list taken from its
// table, and its event flag. Every class expanded below reports that it fires no events.
#define APPSTORE_DESCRIPTOR(descriptor, className, methods)                                                            \
    const char* descriptor::GetClassName()                                                                             \
    {                                                                                                                  \
        return className;                                                                                              \
    }                                                                                                                  \
    void descriptor::GetMethods(ASMethodArray& arrayToFill)                                                            \
    {                                                                                                                  \
        AppendMethods(arrayToFill, methods);                                                                           \
    }                                                                                                                  \
    bool descriptor::FiresEvents()                                                                                     \
    {                                                                                                                  \
        return false;                                                                                                  \
    }

// These names identify the classes to the runtime. They are unrelated to the C++ class names, so
// changing a string changes what a movie must ask for.
APPSTORE_DESCRIPTOR(CPManagerClass, "com.TESK2.ContentsManager", kContentsManagerMethods)
APPSTORE_DESCRIPTOR(ExitManagerClass, "com.TESK2.ExitManager", kExitManagerMethods)
APPSTORE_DESCRIPTOR(DLManagerClass, "com.TESK2.DownloadManager", kDownloadManagerMethods)
APPSTORE_DESCRIPTOR(UtilManagerClass, "com.TESK2.UtilManager", kUtilManagerMethods)

#undef APPSTORE_DESCRIPTOR

}  // namespace SKYVANEUI
}  // namespace TESK2

// The braces follow the member order of ASExtensionClassInfo: class name, method list, event flag,
// construct, then destruct. Swapping two of these would mismatch them or fail to compile.
#define APPSTORE_CLASS_INFO(descriptor)                                                                                \
    {                                                                                                                  \
        &descriptor::GetClassName, &descriptor::GetMethods, &descriptor::FiresEvents, &descriptor::ConstructInstance,  \
            &descriptor::DestructInstance                                                                              \
    }

// The array size comes from kAppstoreExtensionClassCount (4). An extra initializer fails to
// compile, while a missing one leaves a trailing entry value-initialized, with null function
// pointers. Adding a class therefore means raising the count as well.
const ae::stagecraft::ASExtensionClassInfo kAppstoreExtensionClasses[kAppstoreExtensionClassCount] = {
    APPSTORE_CLASS_INFO(TESK2::SKYVANEUI::CPManagerClass),
    APPSTORE_CLASS_INFO(TESK2::SKYVANEUI::ExitManagerClass),
    APPSTORE_CLASS_INFO(TESK2::SKYVANEUI::DLManagerClass),
    APPSTORE_CLASS_INFO(TESK2::SKYVANEUI::UtilManagerClass),
};

#undef APPSTORE_CLASS_INFO
