// The playback controller: the feature record, start and close, play, pause, seek and stop with
// their events, the player's notifications and the start-position rules.
#include <cmath>
#include <cstring>
#include <limits>

#include "DiamoFixture.h"

namespace {

using rtstandin::Runtime;

// The helpers drive the player callback directly on the test thread against a player opened
// without a controller, so no worker runs beside it.
class ControllerTest : public DiamoTest {
protected:
    // A player opened directly, without a controller or workers.
    void OpenPlayer()
    {
        int handle = 0;
        ASSERT_EQ(IVexaPb_Ctrl_Open(&handle, IVEXA_PB_CTRL_SRC_URL, 2, 0), 0);
        // Stored so the callback's own player calls reach this player.
        h_handle = handle;
    }

    // Collects the position argument of each TimeSeek call, as text.
    static std::vector<std::string> Seeks()
    {
        std::vector<std::string> seeks;
        for (const vexapbstandin::Call& c : vexapbstandin::Calls()) {
            if (c.name == "IVexaPb_Ctrl_TimeSeek")
                seeks.push_back(c.args.at(1));
        }
        return seeks;
    }

    // Runs the callback on the calling thread, unlike Deliver, which goes through the player
    // thread; the record's address travels as the data word.
    static void Notify(const IVEXA_PB_CTRL_HLS_NFY_T& record)
    {
        autotest_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_HLS_NFY, nullptr, reinterpret_cast<uintptr_t>(&record));
    }
};

// The record points at the caller's own buffers rather than copies. The URL length 26 is strlen of
// the URL, and the fingerprint length 17 counts its terminating NUL.
TEST_F(ControllerTest, FeatureRecordCarriesTheStream)
{
    DIAMOPb_Ctrl& ctrl = Begin();
    char url[] = "http://127.0.0.1/game.m3u8";
    char query[] = "a=1";
    char fingerPrint[17] = "0123456789abcdef";
    char* u = url;
    char* q = query;
    char* f = fingerPrint;
    ctrl.DIAMO_PbCtrl_Setparam(u, q, f);
    ASSERT_EQ(vexapbstandin::Features().size(), 1u);
    const vexapbstandin::Feature feature = vexapbstandin::Features()[0];
#if UINTPTR_MAX == 0xFFFFFFFFu
    // The record's own bytes on the device (the user agent lies in a buffer of its own).
    uint8_t expected[88] = {};
    auto put = [&](size_t at, uint32_t word) { std::memcpy(expected + at, &word, 4); };
    put(0, 1);
    put(4, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(url)));
    put(8, 26);
    // The user-agent pointer at offset 28 points into the controller's own buffer, so the test
    // takes those four bytes from the record itself.
    std::memcpy(expected + 28, feature.raw.data() + 28, 4);
    put(52, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(query)));
    put(60, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fingerPrint)));
    put(64, 17);
    put(68, 0x1900000);
    put(72, 0x1400000);
    put(76, 0x640000);
    EXPECT_EQ(feature.raw, std::vector<uint8_t>(expected, expected + sizeof expected));
#else
    // On a 64-bit host the pointers are wider: the fields by name.
    IVEXA_PB_CTRL_FEATURE_PARAM_T record;
    ASSERT_EQ(feature.raw.size(), sizeof record);
    std::memcpy(&record, feature.raw.data(), sizeof record);
    EXPECT_EQ(record.u4Type, 1u);
    EXPECT_EQ(record.pszUrl, url);
    EXPECT_EQ(record.u4UrlLen, 26u);
    EXPECT_NE(record.pszUserAgent, nullptr);
    EXPECT_EQ(record.pszQuery, query);
    EXPECT_EQ(reinterpret_cast<char*>(record.pu1FingerPrint), fingerPrint);
    EXPECT_EQ(record.u4FingerPrintLen, 17u);
    EXPECT_EQ(record.u4BufferSize1, 0x1900000u);
    EXPECT_EQ(record.u4BufferSize2, 0x1400000u);
    EXPECT_EQ(record.u4BufferSize3, 0x640000u);
#endif
    EXPECT_TRUE(feature.reservedZero);
    EXPECT_EQ(feature.url, "http://127.0.0.1/game.m3u8");
    EXPECT_EQ(feature.userAgent, "TOVAN_BDP");
    EXPECT_EQ(feature.query, "a=1");
    EXPECT_EQ(feature.fingerPrint, std::vector<uint8_t>(fingerPrint, fingerPrint + 17));
}

// A failed open leaves h_handle at 10, so a different value shows that this open set it.
TEST_F(ControllerTest, StartOpensThePlayerAndCloseJoinsAllFourWorkers)
{
    Begin();
    EXPECT_EQ(PlayerCalls(),
        (std::vector<std::string>{"IVexaPb_Ctrl_Init", "IVexaPb_Ctrl_Open", "IVexaPb_Ctrl_RegCallback"}));
    EXPECT_EQ(vexapbstandin::Calls()[1].Line(), "IVexaPb_Ctrl_Open 1 2 0");
    EXPECT_NE(h_handle.load(), 10);
    EXPECT_FALSE(play_info.threads_exit);
    clock_.Settle();
    EXPECT_EQ(clock_.Workers(), 4);

    // stdout is captured to check that each of the four joins, by index, logged a clean exit.
    testing::internal::CaptureStdout();
    DIAMO_CloseController();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(clock_.Workers(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(out.find("thread_uninit  #NUM" + std::to_string(i) + " thread exited cleanly\n"), std::string::npos);
    EXPECT_EQ(vexapbstandin::CallNames().back(), "IVexaPb_Ctrl_Terminate");
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(diamo_pb_ctrl, nullptr);
}

// With the open failing no worker starts and threads_exit stays set, so closing logs the early
// return of thread_uninit and the failed close.
TEST_F(ControllerTest, OpenFailureLeavesTheControllerWithoutWorkers)
{
    vexapbstandin::SetResult("IVexaPb_Ctrl_Open", -1);
    diamo_pb_ctrl = new DIAMOPb_Ctrl;
    EXPECT_FALSE(diamo_pb_ctrl->DIAMO_PbCtrl_Start());
    EXPECT_EQ(h_handle.load(), 10);
    EXPECT_EQ(clock_.Workers(), 0);
    testing::internal::CaptureStdout();
    DIAMO_CloseController();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("threads_exit == true"), std::string::npos);
    EXPECT_NE(out.find("close fail"), std::string::npos);
}

// Play sends buffer_start on the test thread, while buffer_end comes from BUFF_READY on the player
// thread. Start time 69000 against the content time 19:00:00 (68400) gives a seek to 600, which is
// also the ad duration. The playlist length 3600.5 is truncated to 3600, and the ascending table
// makes 800000 "low" the first choice.
TEST_F(ControllerTest, GameStartsFromTheBeginningWithEventsFromThePlayerThread)
{
    DIAMOPb_Ctrl& ctrl = Begin();
    char url[] = "u";
    char query[] = "q";
    char fp[17] = "0123456789abcdef";
    char *u = url, *q = query, *f = fp;
    ctrl.DIAMO_PbCtrl_Setparam(u, q, f);
    ctrl.DIAMO_PbCtrl_Play();
    ctrl.DIAMO_SaveStartTime(69000);  // 19:10:00
    Deliver({vexapbstandin::HlsBitrates({{800000, "low"}, {1500000, "mid"}}), vexapbstandin::HlsPlaylist(3600.5f),
        vexapbstandin::HlsContent("2012-05-01T19:00:00Z")});
    Deliver(IVEXA_PB_CTRL_EVENT_BUFF_READY);

    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "buffer_end"}));
    auto events = Runtime::Get().Events();
    EXPECT_EQ(events[0].thread, std::this_thread::get_id());
    EXPECT_EQ(events[1].thread, vexapbstandin::PlayerThread());
    EXPECT_EQ(Seeks(), std::vector<std::string>{"600"});
    EXPECT_EQ(u4LiveTotalDuration.load(), 3600u);
    EXPECT_EQ(u4Start_ad_time.load(), 68400u);
    EXPECT_EQ(u4AdDuration.load(), 600u);
    EXPECT_FALSE(play_info.play_from_beginning);
    EXPECT_TRUE(play_info.bBitrateSettedFirst);

    // The bitrate-change worker, waking from its half-second sleeps, sees bBitrateSettedFirst with
    // a game on and sends the first variant.
    clock_.Advance(1000);  // the bitrate-change worker sends the first variant
    clock_.Settle();
    ASSERT_EQ(vexapbstandin::Commands().size(), 1u);
    EXPECT_EQ(vexapbstandin::Commands()[0].u4Bitrate, 800000u);
    EXPECT_STREQ(vexapbstandin::Commands()[0].szProgramId, "low");
    EXPECT_FALSE(play_info.bBitrateSettedFirst);
    EXPECT_EQ(PlayerCalls(),
        (std::vector<std::string>{"IVexaPb_Ctrl_Init", "IVexaPb_Ctrl_Open", "IVexaPb_Ctrl_RegCallback",
            "IVexaPb_Ctrl_SetFeatureParam", "IVexaPb_Ctrl_SetDisplayRectangle", "IVexaPb_Ctrl_Play",
            "IVexaPb_Ctrl_TimeSeek", "IVexaPb_Ctrl_SendFeatureCmd"}));
}

// startGameTime is seconds since midnight; seeking sets both bSeeking and bPaused; adDuration is
// the expected u4AdDuration, checked only when there is a mark.
struct PositionCase {
    const char* name;
    const char* dateTime;
    uint32_t startGameTime;
    uint32_t total;
    const char* mark;  // "beginning", "resume", "live", "feed" or "" (none)
    uint32_t markTime;
    bool seeking;
    std::vector<std::string> seeks;
    std::vector<std::string> events;
    uint32_t adDuration;
};

// The expected values follow one rule: the content time of day is the stream start, and a
// beginning seeks to start_game_time minus it, e.g. 68820 - 68730 = 90. An offset of zero or
// beyond the playlist (4000 > 3600) gives no seek. Across midnight, 3600 + 86400 - 82800 = 7200. A
// resume adds its time (600 + 120 = 720; 3700 exceeds 3600, so no seek). A live join seeks to the
// length minus 12, or 0 when that is under 12. A feed switch adds its time: 60 + 30 = 90.
TEST_F(ControllerTest, StartPositionRules)
{
    const PositionCase cases[] = {
        {"beginning", "2012-05-01T19:05:30Z", 68730 + 90, 3600, "beginning", 0, false, {"90"}, {}, 90},
        {"beginning at the stream start", "2012-05-01T19:05:30Z", 68730, 3600, "beginning", 0, false, {},
            {"buffer_end"}, 0},
        {"beginning beyond the playlist", "2012-05-01T19:00:00Z", 68400 + 4000, 3600, "beginning", 0, false, {},
            {"buffer_end"}, 4000},
        {"beginning far off (negative)", "2012-05-01T00:00:01Z", 0xF0000000u, 3600, "beginning", 0, false, {}, {},
            0xF0000000u - 1},
        {"next day", "2012-05-01T23:00:00Z", 3600, 9000, "beginning", 0, false, {"7200"}, {}, 7200},
        {"beginning without a date: waits", "", 600, 3600, "beginning", 0, true, {}, {"buffer_end"}, 600},
        {"date without eight characters after T", "2012-05-01T19:0", 600, 3600, "beginning", 0, false, {}, {}, 600},
        {"resume", "2012-05-01T19:00:00Z", 68400 + 600, 3600, "resume", 120, false, {"720"}, {}, 600},
        {"resume beyond the playlist", "2012-05-01T19:00:00Z", 68400 + 600, 3600, "resume", 3100, false, {}, {}, 600},
        {"join live", "2012-05-01T19:00:00Z", 68400, 600, "live", 0, false, {"588"}, {}, 0},
        {"join live, duration unknown", "2012-05-01T19:00:00Z", 68400, 0, "live", 0, false, {"0"}, {}, 0},
        {"join live, duration under 12 s", "2012-05-01T19:00:00Z", 68400, 5, "live", 0, false, {"0"}, {}, 0},
        {"feed switch", "2012-05-01T19:00:00Z", 68400 + 60, 3600, "feed", 30, false, {"90"}, {}, 60},
        {"no mark, seeking", "2012-05-01T19:00:00Z", 0, 3600, "", 0, true, {}, {"buffer_end"}, 0},
        {"no mark", "2012-05-01T19:00:00Z", 0, 3600, "", 0, false, {}, {}, 0},
    };
    // Each case resets the events, the seek result and every mark, so nothing carries from one
    // case into the next.
    OpenPlayer();
    bStatus_in_game = true;
    for (const PositionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Runtime::Get().Reset();
        vexapbstandin::SetResult("IVexaPb_Ctrl_TimeSeek", 0);
        size_t callsBefore = vexapbstandin::Calls().size();
        play_info.start_game_time = c.startGameTime;
        u4LiveTotalDuration = c.total;
        // Cleared so the check shows only what this notification wrote.
        u4AdDuration = 0;
        std::string mark = c.mark;
        play_info.play_from_beginning = mark == "beginning";
        play_info.resume_game = mark == "resume";
        play_info.resume_game_time = mark == "resume" ? c.markTime : 0;
        play_info.bJoinLiveGame = mark == "live";
        play_info.bSwitchFeed = mark == "feed";
        play_info.u4Switch_game_time = mark == "feed" ? c.markTime : 0;
        play_info.bSeeking = c.seeking;
        play_info.bPaused = c.seeking;
        play_info.bGame_buffering = false;
        Notify(vexapbstandin::HlsContent(c.dateTime));
        std::vector<std::string> seeks;
        auto calls = vexapbstandin::Calls();
        // Any player call the notification makes is taken as a seek here.
        for (size_t i = callsBefore; i < calls.size(); ++i)
            seeks.push_back(calls[i].args.at(1));
        EXPECT_EQ(seeks, c.seeks);
        EXPECT_EQ(Events(), c.events);
        if (mark != "") {
            EXPECT_EQ(u4AdDuration.load(), c.adDuration);
        }
        // Resume, live and feed marks are used up by a content notification, whatever its outcome.
        EXPECT_FALSE(play_info.resume_game || play_info.bJoinLiveGame || play_info.bSwitchFeed);
        EXPECT_FALSE(play_info.bSeekInProgress);
        // A case that expects an event ends its seek wait, so bSeeking is cleared; otherwise it
        // stays as set.
        EXPECT_EQ(play_info.bSeeking.load(), c.seeking && !c.events.empty() ? false : c.seeking);
    }
    // Without a date the beginning mark stays for the next content notification.
    play_info.play_from_beginning = true;
    // An empty date leaves the beginning mark set for the next content notification.
    Notify(vexapbstandin::HlsContent(""));
    EXPECT_TRUE(play_info.play_from_beginning);
}

// A live join with length 600 would seek to 588; the failing seek turns into http_error.
TEST_F(ControllerTest, FailedContentSeekSendsHttpError)
{
    OpenPlayer();
    bStatus_in_game = true;
    vexapbstandin::SetResult("IVexaPb_Ctrl_TimeSeek", -1);
    play_info.play_from_beginning = false;
    play_info.bJoinLiveGame = true;
    u4LiveTotalDuration = 600;
    Notify(vexapbstandin::HlsContent("2012-05-01T19:00:00Z"));
    EXPECT_EQ(Events(), std::vector<std::string>{"http_error"});
}

// Durations are truncated toward zero; negative and NaN become 0, and values too large become the
// 32-bit maximum.
TEST_F(ControllerTest, NotificationsOfThePlayer)
{
    OpenPlayer();
    DIAMOPb_Ctrl ctrl;
    // Playlist durations, truncated and clamped.
    const std::pair<float, uint32_t> durations[] = {
        {3599.7f, 3599}, {-5.0f, 0}, {std::nanf(""), 0}, {1e12f, std::numeric_limits<uint32_t>::max()}, {12.0f, 12}};
    for (const auto& d : durations) {
        Notify(vexapbstandin::HlsPlaylist(d.first));
        EXPECT_EQ(u4LiveTotalDuration.load(), d.second) << d.first;
    }
    // A failed status sends "http_error" only while a game is playing.
    Notify(vexapbstandin::HlsStatus(-1, 2, 3, 4));
    bStatus_in_game = true;
    Notify(vexapbstandin::HlsStatus(0, 0, 0, 0));
    Notify(vexapbstandin::HlsStatus(-1, 2, 3, 4));
    EXPECT_EQ(Events(), std::vector<std::string>{"http_error"});
    // Start of a seek and the play-done that ends it.
    Runtime::Get().Reset();
    // A seek start sets seeking, paused and buffering with buffer_start. The first PLAY_DONE
    // clears them with buffer_end, and the second finds no seek and does nothing.
    Notify(vexapbstandin::HlsEvent(IVEXA_PB_CTRL_HLS_EVENT_START_OF_SEEK));
    EXPECT_TRUE(play_info.bSeeking && play_info.bPaused && play_info.bGame_buffering);
    autotest_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_PLAY_DONE, nullptr, 0);
    autotest_prog_nfy_fct(IVEXA_PB_CTRL_EVENT_PLAY_DONE, nullptr, 0);  // not seeking: nothing
    EXPECT_FALSE(play_info.bSeeking || play_info.bPaused || play_info.bGame_buffering);
    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "buffer_end"}));
    // A change-done notification ends the variant change.
    play_info.bBitrateChanging = true;
    Notify(vexapbstandin::HlsChangeDone());
    EXPECT_FALSE(play_info.bBitrateChanging);
    // End of the program stops the game.
    Runtime::Get().Reset();
    hestostandin::Reset();
    // Speed, request and first-choice flag are set here so the end of the program can be seen
    // resetting them.
    play_info.download_speed = 900000;
    play_info.bBitrateChangeRequested = true;
    play_info.first_setting_bitrate = false;
    Notify(vexapbstandin::HlsEvent(IVEXA_PB_CTRL_HLS_EVENT_END_OF_PROGARM));
    EXPECT_EQ(Events(), std::vector<std::string>{"game_stop"});
    EXPECT_FALSE(bStatus_in_game || play_info.bBitrateChangeRequested);
    EXPECT_TRUE(play_info.first_setting_bitrate);
    EXPECT_EQ(play_info.download_speed, 0u);
    EXPECT_EQ(hestostandin::Calls().back().Line(), "HOA_CTRL_SetScreensaverOff 0");
    auto names = vexapbstandin::CallNames();
    EXPECT_EQ(std::vector<std::string>(names.end() - 2, names.end()),
        (std::vector<std::string>{"IVexaPb_Ctrl_Stop", "IVexaPb_Ctrl_ClearVideo"}));
}

TEST_F(ControllerTest, BufferStartGoesOutOncePerBufferingAndNotWithoutTheRuntime)
{
    EXPECT_TRUE(SendMessageToUI(DIAMO_MSG_BUFFER_START));
    EXPECT_FALSE(SendMessageToUI(DIAMO_MSG_BUFFER_START));
    EXPECT_TRUE(SendMessageToUI(DIAMO_MSG_BUFFER_END));
    EXPECT_TRUE(SendMessageToUI(DIAMO_MSG_BUFFER_START));
    EXPECT_FALSE(SendMessageToUI(DIAMO_MSG_SLOW_NETWORK));  // no game playing
    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "buffer_end", "buffer_start"}));
    Runtime::Get().SetInterfaceMissing("IStagecraft");
    EXPECT_FALSE(SendMessageToUI(DIAMO_MSG_BUFFER_END));
    EXPECT_TRUE(play_info.bGame_buffering);  // left as it was
    play_info.bGame_buffering = false;
}

// While buffer_start is outstanding, a second Play only switches the screen saver off, and
// get_play_status answers 0 without asking the player. After BUFF_READY it answers 1, and after
// the pause 2, with the speed reset to 0. A seek to exactly the playlist length is accepted and
// one second beyond it is refused.
TEST_F(ControllerTest, PlayPauseSeekAndStop)
{
    DIAMOPb_Ctrl& ctrl = Begin();
    ctrl.DIAMO_PbCtrl_Play();
    EXPECT_TRUE(bStatus_in_game);
    EXPECT_TRUE(play_info.bGame_buffering);
    // A play request while "buffer_start" is outstanding only switches the screen saver off.
    size_t calls = vexapbstandin::Calls().size();
    hestostandin::Reset();
    ctrl.DIAMO_PbCtrl_Play();
    EXPECT_EQ(vexapbstandin::Calls().size(), calls);
    ASSERT_EQ(hestostandin::Calls().size(), 1u);
    EXPECT_EQ(hestostandin::Calls()[0].Line(), "HOA_CTRL_SetScreensaverOff 1");
    EXPECT_EQ(ctrl.get_play_status(), 0);  // buffering: the player is not asked
    EXPECT_EQ(vexapbstandin::Calls().size(), calls);

    Deliver(IVEXA_PB_CTRL_EVENT_BUFF_READY);
    EXPECT_EQ(ctrl.get_play_status(), 1);
    play_info.download_speed = 800000;
    ctrl.DIAMO_PbCtrl_Pause();
    EXPECT_EQ(ctrl.get_play_status(), 2);
    EXPECT_TRUE(play_info.bPaused);
    EXPECT_EQ(play_info.download_speed, 0u);

    u4LiveTotalDuration = 3600;
    EXPECT_FALSE(ctrl.DIAMO_PbCtrl_Seek(3601));  // beyond the playlist
    EXPECT_TRUE(ctrl.DIAMO_PbCtrl_Seek(3600));
    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "buffer_end", "buffer_start"}));

    hestostandin::Reset();
    ctrl.DIAMO_PbCtrl_Stop();
    EXPECT_FALSE(bStatus_in_game || play_info.bGame_buffering || play_info.bPaused);
    EXPECT_TRUE(play_info.first_setting_bitrate);
    EXPECT_EQ(hestostandin::Calls().back().Line(), "HOA_CTRL_SetScreensaverOff 0");
    auto names = PlayerCalls();
    EXPECT_EQ(std::vector<std::string>(names.end() - 5, names.end()),
        (std::vector<std::string>{"IVexaPb_Ctrl_GetState", "IVexaPb_Ctrl_TimeSeek", "IVexaPb_Ctrl_ClearVideo",
            "IVexaPb_Ctrl_Stop", "IVexaPb_Ctrl_ClearVideo"}));
}

// The failed play still logs CHECK and RELEASE before ERROR and balances its buffer_start with a
// buffer_end. A failed seek puts http_error between the two.
TEST_F(ControllerTest, FailedPlayAndSeekEndTheirBuffering)
{
    DIAMOPb_Ctrl& ctrl = Begin();
    vexapbstandin::SetResult("IVexaPb_Ctrl_Play", -1);
    testing::internal::CaptureStdout();
    ctrl.DIAMO_PbCtrl_Play();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("[ATTOOL][CHECK][DIAMO]-PLAY\n[ATTOOL][RELEASE][DIAMO]-PLAY\n"), std::string::npos);
    EXPECT_NE(out.find("[ATTOOL][ERROR][DIAMO]-PLAY\n"), std::string::npos);
    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "buffer_end"}));
    EXPECT_FALSE(play_info.bGame_buffering);

    Runtime::Get().Reset();
    vexapbstandin::SetResult("IVexaPb_Ctrl_TimeSeek", -1);
    u4LiveTotalDuration = 100;
    EXPECT_FALSE(ctrl.DIAMO_PbCtrl_Seek(50));
    EXPECT_EQ(Events(), (std::vector<std::string>{"buffer_start", "http_error", "buffer_end"}));
    EXPECT_FALSE(play_info.bGame_buffering);
}

// The test thread drives the clock, so the seek's own waits move virtual time: 1500 ms pass, then
// it gives up with no seek and no event.
TEST_F(ControllerTest, SeekWaitsForAVariantChangeInVirtualTime)
{
    DIAMOPb_Ctrl& ctrl = Begin();
    u4LiveTotalDuration = 100;
    play_info.bBitrateChanging = true;
    int64_t before = clock_.NowMs();
    EXPECT_FALSE(ctrl.DIAMO_PbCtrl_Seek(50));
    EXPECT_EQ(clock_.NowMs() - before, 1500);
    EXPECT_EQ(Seeks(), std::vector<std::string>{});
    EXPECT_TRUE(Events().empty());
    play_info.bBitrateChanging = false;
}

// The expected values equal whole seconds of the position minus the ad duration, floored at zero:
// 5400 gives 5 - 3 = 2, 2000 gives 0, and 9999 with no ad gives 9.
TEST_F(ControllerTest, GameTimeFromThePlayerPosition)
{
    OpenPlayer();
    DIAMOPb_Ctrl ctrl;
    u4AdDuration = 3;
    vexapbstandin::SetPosition(5400);
    EXPECT_EQ(ctrl.get_play_time_total(), 2u);
    vexapbstandin::SetPosition(2000);
    EXPECT_EQ(ctrl.get_play_time_total(), 0u);
    vexapbstandin::SetPosition(9999);
    u4AdDuration = 0;
    EXPECT_EQ(ctrl.get_play_time_total(), 9u);
    vexapbstandin::SetResult("IVexaPb_Ctrl_GetCurrentPos", -1);
    vexapbstandin::SetPosition(50000);
    // A failed position query returns the game time last computed.
    EXPECT_EQ(ctrl.get_play_time_total(), 9u);  // keeps the last game time
}

}  // namespace
