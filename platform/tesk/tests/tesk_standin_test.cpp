// The stand-in premium platform library: call lines, scripted results and device data, in-process
// and through the environment.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "ITESKRPC_Wrapper.h"
#include "KXA_Api.h"
#include "LauncherBar.h"
#include "TeskStandin.h"

namespace {

using ::testing::ElementsAre;

// Each test starts and ends with Reset, and TearDown removes every variable the tests set, so
// environment scripting cannot leak into the next test.
class TeskStandinTest : public ::testing::Test {
protected:
    void SetUp() override { teskstandin::Reset(); }
    void TearDown() override
    {
        for (const char* name :
            {"TESK_RESULT", "TESK_NUMBER", "TESK_TEXT_LOCATION", "TESK_NULL_TEXT", "TESK_LAUNCHERBAR"})
            unsetenv(name);
        teskstandin::Reset();
    }
};

TEST_F(TeskStandinTest, RecordsCallsWithTheirArgumentsAndFillsOutValuesOnlyOnSuccess)
{
    HANDLE_T handle = 0;
    EXPECT_EQ(ITESKRPC_Wrapper_Open(&handle), ITESK_RPC_OK);
    // 4097 is RPC_HANDLE's default, and the Exec line checked below records this same handle.
    EXPECT_EQ(handle, 4097u);
    char* path = nullptr;
    EXPECT_EQ(KXA_i4GetCpSwfPath(2, &path), KXAR_OK);
    EXPECT_STREQ(path, "/mnt/cp/2/main.swf");

    teskstandin::SetResult("KXA_i4GetCpNr", KXAR_FAILED);
    // The failing call must leave this value as it was, so it stays -7.
    int32_t count = -7;
    EXPECT_EQ(KXA_i4GetCpNr(&count), KXAR_FAILED);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(ITESKRPC_Wrapper_SkyvaneCP_Exec(handle, 2), ITESK_RPC_OK);
    // Open records no arguments because its only parameter is an out value; the failing GetCpNr is
    // recorded all the same.
    EXPECT_THAT(teskstandin::Recorder().Calls(),
        ElementsAre("ITESKRPC_Wrapper_Open", "KXA_i4GetCpSwfPath 2", "KXA_i4GetCpNr",
            "ITESKRPC_Wrapper_SkyvaneCP_Exec 4097 2"));
}

TEST_F(TeskStandinTest, EnvironmentScriptsResultsNumbersTextsAndTheLauncherBar)
{
    setenv("TESK_RESULT", "KXA_i4GetActiveCp=-1,KXA_i4SetActiveCp=-2", 1);
    setenv("TESK_NUMBER", "OSD_LANG=33,CP_NR=9", 1);
    setenv("TESK_TEXT_LOCATION", "Lyon", 1);
    setenv("TESK_NULL_TEXT", "NOTICE_TITLE,SKYVANE_DIR_PATH", 1);
    // Three applications: a full one, one with an empty name and icon, and one with an empty path.
    setenv("TESK_LAUNCHERBAR", "Games|2001/|g.png;|2002/|;Mail||m.png", 1);

    int32_t index = 0, count = 0;
    EXPECT_EQ(KXA_i4GetActiveCp(&index), -1);
    EXPECT_EQ(KXA_i4SetActiveCp(1), -2);
    EXPECT_EQ(KXA_i4GetOsdLang(&index), KXAR_OK);
    EXPECT_EQ(index, 33);
    EXPECT_EQ(KXA_i4GetCpNr(&count), KXAR_OK);
    EXPECT_EQ(count, 9);
    char* text = nullptr;
    KXA_i4GetLocation(&text);
    EXPECT_STREQ(text, "Lyon");
    KXA_i4GetNoticeTitle(1, &text);
    // NOTICE_TITLE is listed in TESK_NULL_TEXT, so the call succeeds yet hands out null.
    EXPECT_EQ(text, nullptr);
    KXA_BG_INFO_T info{};
    KXA_i4GetSkyvaneUIResPath(&info);
    // Listing SKYVANE_DIR_PATH as null leaves the other two paths at their defaults.
    EXPECT_STREQ(info.pszSkyvaneBgImgPath, "/mnt/skyvane/bg.png");
    EXPECT_EQ(info.pszSkyvaneDirPath, nullptr);

    APP_LAUNCHERBAR_T bar{};
    ASSERT_EQ(i4ParseLauncherbar(&bar), 0);
    ASSERT_EQ(bar.num_apps, 3);
    EXPECT_STREQ(bar.app_list[0].title->app_name, "Games");
    EXPECT_STREQ(bar.app_list[0].path, "2001/");
    EXPECT_STREQ(bar.app_list[0].icon_medium, "g.png");
    // The empty name gives a null title pointer, not a title with a null name.
    EXPECT_EQ(bar.app_list[1].title, nullptr);
    EXPECT_EQ(bar.app_list[1].icon_medium, nullptr);
    EXPECT_EQ(bar.app_list[2].path, nullptr);

    // Set but empty means no application at all rather than the default bar.
    setenv("TESK_LAUNCHERBAR", "", 1);
    ASSERT_EQ(i4ParseLauncherbar(&bar), 0);
    EXPECT_EQ(bar.num_apps, 0);
    EXPECT_EQ(bar.app_list, nullptr);
}

TEST_F(TeskStandinTest, InProcessScriptingWinsOverTheEnvironment)
{
    setenv("TESK_TEXT_LOCATION", "Lyon", 1);
    setenv("TESK_NUMBER", "SEARCH_OPTION=4", 1);
    // Scripting null in-process beats the environment's "Lyon".
    teskstandin::SetText(teskstandin::Text::Location, std::nullopt);
    teskstandin::SetNumber(teskstandin::Number::SearchOption, 6);
    // The in-process bar replaces both the environment and the default bar.
    teskstandin::SetLauncherBar({teskstandin::App{"Radio", "3001/", "r.png"}});
    char* text = nullptr;
    KXA_i4GetLocation(&text);
    EXPECT_EQ(text, nullptr);
    uint8_t search = 0, tovan = 0;
    KXA_i4GetteskOption(&search, &tovan);
    EXPECT_EQ(search, 6);
    // TOVAN_APP_OPTION is set nowhere, so it keeps its default 1.
    EXPECT_EQ(tovan, 1);
    APP_LAUNCHERBAR_T bar{};
    i4ParseLauncherbar(&bar);
    ASSERT_EQ(bar.num_apps, 1);
    EXPECT_STREQ(bar.app_list[0].title->app_name, "Radio");
}

}  // namespace
