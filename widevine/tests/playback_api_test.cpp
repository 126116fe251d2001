// The playback adapter's calls to the Widevine library and the player: set-up, the player's
// arguments and media information, preparation failures, play and pause results, configuration,
// duration, and what its console shows and hides.
#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using namespace wvplayback;

WVCredentials SomeCredentials()
{
    WVCredentials c;
    c.deviceID = "cred-device-77";
    c.clientID = "cred-client-78";
    c.keyServerURL = "https://127.0.0.1/cred-keys-79";
    c.portal = "cred-portal-80";
    c.storefront = "cred-store-81";
    c.userData = "cred-user-82";
    c.heartbeatPeriod = 83;
    c.options = 84;
    return c;
}

TEST_F(PlaybackTest, OpenAndPlayCallTheLibraryAndThePlayerWithTheirArguments)
{
    ASSERT_EQ(Open("http://127.0.0.1/movie.wvm?token=t0ken-85"), WV_Status_OK);
    float actual = 7.0f;
    ASSERT_EQ(Play(2.0f, &actual), WV_Status_OK);
    EXPECT_EQ(actual, 7.0f) << "the actual speed is not handed back";
    WaitFor([] { return !vexapbstandin::Pushed().empty(); }, "a pushed chunk");
    std::string h = std::to_string(PlayerHandle());
    std::vector<std::string> log = CallLog();
    EXPECT_THAT(ControlLines(),
        ElementsAre("WV_Setup http://127.0.0.1/movie.wvm RAW/RAW/RAW;destination=getdata 0 10485760",
            "WV_Info_GetCopyProtection", "WV_Info_GetSystemType", "WV_Info_GetAudioConfiguration",
            "WV_Info_GetVideoConfiguration", "IVexaPb_Ctrl_Init", "IVexaPb_Ctrl_Open 3 1 0", "WV_Play 1 now-",
            "IVexaPb_Ctrl_SetEngineParam " + h + " 3", "IVexaPb_Ctrl_SetMediaInfo " + h + " 2 3 224 3 192",
            "IVexaPb_Ctrl_RegCallback " + h + " 0 callback", "IVexaPb_Ctrl_Play " + h + " 0"));
    EXPECT_THAT(log, ::testing::Contains("IVexaPb_Ctrl_GetBuffer " + h + " 131072"));
    EXPECT_THAT(log, ::testing::Contains("WV_GetData 131072 0"));
    EXPECT_THAT(log, ::testing::Contains("IVexaPb_Ctrl_SendData " + h + " 131072"));
    ASSERT_EQ(wvclientstandin::Setups().size(), 1u);
    EXPECT_EQ(wvclientstandin::Setups()[0].url, "http://127.0.0.1/movie.wvm?token=t0ken-85");  // passed whole
    EXPECT_EQ(CurrentState(), kPlaying);
}

TEST_F(PlaybackTest, MediaInformationHoldsExactlyTheStreamTypesAndIds)
{
    DriveTo(kPlaying);
    auto infos = vexapbstandin::MediaInfos();
    ASSERT_EQ(infos.size(), 1u);
    ASSERT_TRUE(infos[0].raw.has_value());
    std::vector<uint8_t> expected(sizeof(IVEXA_PB_CTRL_MEDIA_INFO_T), 0);
    expected[0] = 2;
    expected[24] = 3;
    expected[29] = 0xE0;
    expected[160] = 3;
    expected[165] = 0xC0;
    EXPECT_EQ(*infos[0].raw, expected);
}

struct PrepareFailure {
    const char* call;
    const char* line;
    std::vector<std::string> made;  // preparation calls made
};

class PrepareFailureTest : public PlaybackTest, public ::testing::WithParamInterface<PrepareFailure> {};

TEST_P(PrepareFailureTest, FirstFailureEndsThePreparationAndPlayGoesOn)
{
    ASSERT_EQ(Open(), WV_Status_OK);
    vexapbstandin::SetResult(GetParam().call, -5);
    size_t mark = CallLog().size();
    EXPECT_EQ(Play(), WV_Status_OK);
    std::vector<std::string> made = ControlCalls(mark);
    made.erase(made.begin());  // WV_Play
    std::vector<std::string> expected = GetParam().made;
    expected.push_back("IVexaPb_Ctrl_Play");
    EXPECT_EQ(made, expected);
    EXPECT_THAT(Console(), HasSubstr(GetParam().line));
    EXPECT_EQ(CurrentState(), kPlaying);
}
INSTANTIATE_TEST_SUITE_P(Calls, PrepareFailureTest,
    ::testing::Values(PrepareFailure{"IVexaPb_Ctrl_SetEngineParam", "failed to set engine parameter i4_ret -5 ",
                          {"IVexaPb_Ctrl_SetEngineParam"}},
        PrepareFailure{"IVexaPb_Ctrl_SetMediaInfo", "failed to set media info i4_ret -5 ",
            {"IVexaPb_Ctrl_SetEngineParam", "IVexaPb_Ctrl_SetMediaInfo"}},
        PrepareFailure{"IVexaPb_Ctrl_RegCallback", "failed to register callback return i4_ret -5",
            {"IVexaPb_Ctrl_SetEngineParam", "IVexaPb_Ctrl_SetMediaInfo", "IVexaPb_Ctrl_RegCallback"}}));

TEST_F(PlaybackTest, OpenFailuresReturnTheLibrarysStatusOrThePlayerFailure)
{
    wvclientstandin::SetResult("WV_Setup", static_cast<WVStatus>(2005));
    EXPECT_EQ(Open(), 2005);
    EXPECT_EQ(session_, nullptr);
    EXPECT_THAT(Console(), HasSubstr("ERROR: WV_Setup returned status 2005"));
    EXPECT_EQ(CallCount("IVexaPb_Ctrl_Open"), 0u);

    wvclientstandin::SetResult("WV_Setup", WV_Status_OK);
    vexapbstandin::SetResult("IVexaPb_Ctrl_Open", -3);
    EXPECT_EQ(Open(), kPlayerFailure);
    EXPECT_EQ(PlayerHandle(), -1);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);  // TearDown's Close tears it down
}

TEST_F(PlaybackTest, CopyProtectionNotYetAvailableStillOpens)
{
    wvclientstandin::SetResult("WV_Info_GetCopyProtection", WV_Status_Not_Yet_Available);
    EXPECT_EQ(Open(), WV_Status_OK);
    EXPECT_NE(PlayerHandle(), -1);
    EXPECT_THAT(Console(), HasSubstr("Warning: Copy protection info not yet available"));
}

TEST_F(PlaybackTest, ConsoleShowsTheStreamButNeitherQueryNorCredentials)
{
    WVCredentials credentials = SomeCredentials();
    EXPECT_EQ(api_->ConfigureCredentials(credentials), WV_Status_OK);
    ASSERT_EQ(Open("http://127.0.0.1/movie.wvm?token=t0ken-86&sig=s1g-87"), WV_Status_OK);
    ASSERT_EQ(Close(), WV_Status_OK);
    std::string console = Console();
    EXPECT_THAT(console, HasSubstr("[HOA_MEDIA]  [VEXAPlaybackAPI]----> calling OpenURL \n"));
    EXPECT_THAT(console, HasSubstr("[HOA_MEDIA]  [VEXAPlaybackAPI] OpenURL url: http://127.0.0.1/movie.wvm\n"));
    EXPECT_THAT(console, HasSubstr("macrovision 0, hdcp 1, cit 0"));
    EXPECT_THAT(console, HasSubstr("system type 1"));
    EXPECT_THAT(console,
        HasSubstr("audio: type 2, stream id 0xc0, profile 1, channels 2, sampling frequency 48000, "
                  "bit rate 128000"));
    EXPECT_THAT(console,
        HasSubstr("video: type 3, stream id 0xe0, profile 77, profile level 40, width 1280, height "
                  "720, frame rate 25.000, bit rate 4000000, aspect ratio 1.500"));
    std::string logs = console + Errors();
    for (const std::string& line : CallLog())
        logs += line + "\n";
    for (const char* secret : {"t0ken-86", "s1g-87", "cred-device-77", "cred-client-78", "cred-keys-79",
             "cred-portal-80", "cred-store-81", "cred-user-82"})
        EXPECT_THAT(logs, Not(HasSubstr(secret)));
}

// What the console shows of a URL: scheme, host, port and path; never user-info, path parameters,
// query or fragment.
struct UrlCase {
    const char* url;
    const char* shown;
};

class LoggedUrlTest : public PlaybackTest, public ::testing::WithParamInterface<UrlCase> {};

TEST_P(LoggedUrlTest, ConsoleShowsSchemeHostPortAndPathOnly)
{
    ASSERT_EQ(Open(GetParam().url), WV_Status_OK);
    EXPECT_THAT(Console(), HasSubstr(std::string("OpenURL url: ") + GetParam().shown + "\n"));
    std::string logs = Console() + Errors();
    for (const char* secret : {"us3r", "pa55", "t0ken", "s1d", "fr4g"})
        EXPECT_THAT(logs, Not(HasSubstr(secret))) << GetParam().url;
    ASSERT_EQ(wvclientstandin::Setups().size(), 1u);
    EXPECT_EQ(wvclientstandin::Setups()[0].url, GetParam().url);  // the library gets it whole
}
INSTANTIATE_TEST_SUITE_P(Urls, LoggedUrlTest,
    ::testing::Values(UrlCase{"http://127.0.0.1/movie.wvm", "http://127.0.0.1/movie.wvm"},
        UrlCase{"http://us3r:pa55@127.0.0.1:8080/a/movie.wvm", "http://127.0.0.1:8080/a/movie.wvm"},
        UrlCase{"http://us3r@127.0.0.1/movie.wvm?t0ken=1", "http://127.0.0.1/movie.wvm"},
        UrlCase{"http://127.0.0.1/a;s1d=9/movie.wvm;t0ken=2", "http://127.0.0.1/a/movie.wvm"},
        UrlCase{"https://127.0.0.1:443/movie.wvm#fr4g", "https://127.0.0.1:443/movie.wvm"},
        UrlCase{"http://127.0.0.1/movie.wvm?a=b#fr4g;x@y", "http://127.0.0.1/movie.wvm"},
        UrlCase{"http://us3r:pa55@127.0.0.1?t0ken=3", "http://127.0.0.1"},
        UrlCase{"/media/movie.wvm;s1d=4#fr4g", "/media/movie.wvm"},
        // The authority where lax parsers find it too: without "scheme://", after backslashes, and
        // with parameters of its own.
        UrlCase{"us3r:pa55wd@127.0.0.1/movie.wvm", "127.0.0.1/movie.wvm"},
        UrlCase{"//us3r:pa55wd@127.0.0.1/movie.wvm", "//127.0.0.1/movie.wvm"},
        UrlCase{"http:/\\us3r:pa55wd@127.0.0.1/movie.wvm", "http:/\\127.0.0.1/movie.wvm"},
        UrlCase{"http:\\\\us3r@127.0.0.1\\a;s1d=5\\movie.wvm", "http:\\\\127.0.0.1\\a\\movie.wvm"},
        UrlCase{"http:us3r:pa55wd@127.0.0.1/movie.wvm", "127.0.0.1/movie.wvm"},
        UrlCase{"http://127.0.0.1;t0ken=6/movie.wvm", "http://127.0.0.1/movie.wvm"},
        UrlCase{"http://us3r;AUTH=pa55@127.0.0.1:8080/movie.wvm", "http://127.0.0.1:8080/movie.wvm"},
        UrlCase{"https://us3r@a@127.0.0.1;s1d=7", "https://127.0.0.1"},
        // Whatever comes before the scheme; and where the form is not understood, the user-info
        // goes too.
        UrlCase{" http://us3r:pa55wd@127.0.0.1/x", " http://127.0.0.1/x"},
        UrlCase{"\thttp://us3r:pa55wd@127.0.0.1/x", "\thttp://127.0.0.1/x"},
        UrlCase{"\r\nhttp://us3r:pa55wd@127.0.0.1/x", "\r\nhttp://127.0.0.1/x"},
        UrlCase{"\"http://us3r:pa55wd@127.0.0.1/x\"", "\"http://127.0.0.1/x\""},
        UrlCase{"<http://us3r:pa55wd@127.0.0.1/x>", "<http://127.0.0.1/x>"},
        UrlCase{"my_scheme://us3r:pa55wd@127.0.0.1/x", "my_scheme://127.0.0.1/x"},
        UrlCase{"1http://us3r;AUTH=pa55@127.0.0.1/x", "1http://127.0.0.1/x"},
        UrlCase{"URL: http://us3r:pa55wd@127.0.0.1/x", "URL: http://127.0.0.1/x"},
        UrlCase{" http:us3r:pa55wd@127.0.0.1/x", "127.0.0.1/x"},
        UrlCase{"a/b http://us3r:pa55wd@127.0.0.1;s1d=8/x", "a/b http://127.0.0.1/x"},
        UrlCase{"http://127.0.0.1/us3r:pa55wd@x/movie.wvm", "http://127.0.0.1/x/movie.wvm"}));

TEST_F(PlaybackTest, CredentialsAreKeptAsAWholeCopy)
{
    {
        WVCredentials credentials = SomeCredentials();
        EXPECT_EQ(api_->ConfigureCredentials(credentials), WV_Status_OK);
        credentials.userData = "changed";
    }
    ASSERT_EQ(Open(), WV_Status_OK);
    ASSERT_EQ(wvclientstandin::Setups().size(), 1u);
    WVCredentials got = wvclientstandin::Setups()[0].credentials;
    WVCredentials want = SomeCredentials();
    EXPECT_EQ(got.deviceID, want.deviceID);
    EXPECT_EQ(got.clientID, want.clientID);
    EXPECT_EQ(got.keyServerURL, want.keyServerURL);
    EXPECT_EQ(got.portal, want.portal);
    EXPECT_EQ(got.storefront, want.storefront);
    EXPECT_EQ(got.userData, want.userData);
    EXPECT_EQ(got.heartbeatPeriod, want.heartbeatPeriod);
    EXPECT_EQ(got.options, want.options);
}

TEST_F(PlaybackTest, OperationsWithoutEffectLogTheirNameAndAnswer200)
{
    struct NoEffect {
        const char* name;
        std::function<WVStatus()> call;
    };
    WVProxySettings proxy;
    proxy.password = "proxy-pass-88";
    const NoEffect cases[] = {
        {"ConfigureBandwidthCheck", [&] { return api_->ConfigureBandwidthCheck("http://127.0.0.1/bw", 1000); }},
        {"ConfigureProxy", [&] { return api_->ConfigureProxy(proxy); }},
        {"ConfigureQualityCallback", [&] { return api_->ConfigureQualityCallback(nullptr, nullptr); }},
        {"ConfigureBandwidthCallback", [&] { return api_->ConfigureBandwidthCallback(nullptr, nullptr); }},
        {"ConfigureErrorCallback", [&] { return api_->ConfigureErrorCallback(nullptr, 5, nullptr); }},
        {"ConfigureTimeCallback", [&] { return api_->ConfigureTimeCallback(nullptr, nullptr, nullptr); }},
        {"Seek", [&] { return api_->Seek(session_, "00:10:00"); }},
    };
    for (const NoEffect& c : cases) {
        EXPECT_EQ(c.call(), WV_Status_OK) << c.name;
        EXPECT_THAT(Console(), HasSubstr(std::string("----> calling ") + c.name + " \n"));
    }
    EXPECT_THAT(CallLog(), IsEmpty());
    EXPECT_THAT(Console(), Not(HasSubstr("proxy-pass-88")));
}

TEST_F(PlaybackTest, PlayAndPauseFailures)
{
    ASSERT_EQ(Open(), WV_Status_OK);
    wvclientstandin::SetResult("WV_Play", static_cast<WVStatus>(2004));
    size_t mark = CallLog().size();
    EXPECT_EQ(Play(), 2004);
    EXPECT_THAT(ControlCalls(mark), ElementsAre("WV_Play"));  // nothing of the player
    EXPECT_EQ(CurrentState(), kIdle);
    wvclientstandin::SetResult("WV_Play", WV_Status_OK);

    ASSERT_EQ(Play(), WV_Status_OK);
    wvclientstandin::SetResult("WV_Pause", static_cast<WVStatus>(2009));
    EXPECT_EQ(Pause(), 2009);
    EXPECT_EQ(CurrentState(), kPausing);
    EXPECT_THAT(Errors(), HasSubstr("ERROR: WV_Pause returned status 2009\n"));
    EXPECT_THAT(Events(), ElementsAre(WVPlaybackAPI::WV_Event_Playing));
    wvclientstandin::SetResult("WV_Pause", WV_Status_OK);
    EXPECT_EQ(Play(), WV_Status_OK);  // recovers with the same reader
    EXPECT_EQ(CurrentState(), kPlaying);

    vexapbstandin::SetResult("IVexaPb_Ctrl_Pause", -4);
    mark = CallLog().size();
    EXPECT_EQ(Pause(), kPlayerFailure);
    EXPECT_THAT(ControlCalls(mark), ElementsAre("IVexaPb_Ctrl_Pause"));
    EXPECT_THAT(Console(), HasSubstr("set pause failed! "));
    size_t reads = CallCount("WV_GetData");
    WaitFor([&] { return CallCount("WV_GetData") > reads + 20; }, "the reader to read on");
    EXPECT_EQ(ReaderThreads(), 1u);
}

TEST_F(PlaybackTest, PlayWithoutAnEventCallbackSendsNoEvents)
{
    api_->ConfigureEventCallback(nullptr, nullptr);
    DriveTo(kPaused);
    ASSERT_EQ(Stop(), WV_Status_OK);
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PlaybackTest, DurationIsTheLibrarysText)
{
    ASSERT_EQ(Open(), WV_Status_OK);
    wvclientstandin::Info info;
    info.duration = "00:42:17.500";
    wvclientstandin::SetInfo(info);
    EXPECT_EQ(api_->GetDuration(session_, "hh:mm:ss"), "00:42:17.500");
    EXPECT_EQ(wvclientstandin::Recorder().Lines().back(), "WV_Info_GetDuration hh:mm:ss");
    EXPECT_THAT(Console(), HasSubstr("duration: 00:42:17.500"));
}

}  // namespace
}  // namespace wvtest
