// The app-store extension classes registered with a stand-in stage window: names, method tables
// and event flags, and each method name reaching the native function of the same position in the
// app-store extension library's instance class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RuntimeStandin.h"
#include "appstore_classes.h"

namespace {

using rtstandin::Runtime;
using ::testing::Each;
using ::testing::ElementsAreArray;

// One expected registration, in the order the classes are registered; its methods are listed in
// method-table order.
struct ExpectedClass {
    const char* name;
    const char* instance;  // the native class that answers
    std::vector<std::string> methods;
};

const std::vector<ExpectedClass> kExpected = {
    {"com.TESK2.ContentsManager", "CPManager",
        {"SetSelectedContents", "GetSelectedContents", "GetContentsList", "ClearListBuffer", "CheckEDKEnable",
            "GetContentsObject", "GetConfigAttributes"}},
    {"com.TESK2.ExitManager", "ExitManager",
        {"GoTvApps", "GoMyApps", "GoLogin", "GoSearch", "GoDownlaodApp", "GoDetail", "GoAccount", "GoBack",
            "GoSetCountry", "GoSetNetwork", "GoSetUpdate"}},
    {"com.TESK2.DownloadManager", "DLManager",
        {"IsDownloadContents", "StartDownloadContents", "GetDownloadContents", "GetContentsList",
            "AbortDownloadContents", "DoneDownloadContents", "GetAnnouncementsList"}},
    {"com.TESK2.UtilManager", "UtilManager",
        {"IsPopupMessageShow", "PopupMessageDisplayed", "GetTESKSystemFlags", "IsCountrySet", "CountrySetDisplayed",
            "GetPlatformType", "GetSupportSkyvaneApps", "GetCurrentCountry", "SetCurrentCountry",
            "StopLoadingAnimation", "SetDemoCountry"}},
};

class AppstoreClassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rt.Reset();
        window = rt.NewWindow();
        for (const auto& info : kAppstoreExtensionClasses)
            window->RegisterExtensionClass(info);
    }
    void TearDown() override
    {
        rt.Reset();
        EXPECT_THAT(rt.Violations(), ::testing::IsEmpty());
    }
    Runtime& rt = Runtime::Get();
    ae::stagecraft::StageWindow* window = nullptr;
};

TEST_F(AppstoreClassesTest, FourClassesWithTheirMethodTablesInOrder)
{
    auto registrations = rt.Registrations();
    // ASSERT stops on a count mismatch, so the indexed loop below cannot read past the
    // registrations.
    ASSERT_EQ(registrations.size(), kExpected.size());
    for (size_t i = 0; i < kExpected.size(); ++i) {
        EXPECT_EQ(registrations[i].className, kExpected[i].name);
        EXPECT_THAT(registrations[i].methods, ElementsAreArray(kExpected[i].methods)) << kExpected[i].name;
        // Every member must be a plain member function, and no class may be marked as firing
        // events.
        EXPECT_THAT(registrations[i].types, Each(ae::stagecraft::ASExtensionClass::kMemberFunction));
        EXPECT_FALSE(registrations[i].firesEvents);
    }
}

TEST_F(AppstoreClassesTest, EachMethodReachesTheNativeFunctionOfTheSamePosition)
{
    for (const ExpectedClass& cls : kExpected) {
        ae::stagecraft::ASObject* object = rt.Construct(window, cls.name);
        ASSERT_NE(object, nullptr) << cls.name;
        for (const std::string& method : cls.methods) {
            ae::stagecraft::ASValue* answer = rt.Call(object, method.c_str());
            ASSERT_NE(answer, nullptr) << cls.name << " " << method;
            // For example, GoBack on com.TESK2.ExitManager must answer with the quoted text
            // "ExitManager::GoBack".
            EXPECT_EQ(Runtime::Describe(answer), "\"" + std::string(cls.instance) + "::" + method + "\"");
        }
        // Killing the object must run its destruction exactly once.
        rt.Kill(object);
        EXPECT_EQ(rt.Destructions(object), 1);
    }
}

}  // namespace
