// The workers in virtual time: speed samples and the variant they lead to, the variant command,
// the slow-network window and the end of the workers.
#include <algorithm>

#include "DiamoFixture.h"

namespace {

using rtstandin::Runtime;

class WorkersTest : public DiamoTest {
protected:
    // A started controller playing a game whose variant table is known (the first variant taken).
    DIAMOPb_Ctrl& Playing()
    {
        DIAMOPb_Ctrl& ctrl = Begin();
        ctrl.DIAMO_PbCtrl_Play();
        Deliver({vexapbstandin::HlsBitrates({{800000, "low"}, {1500000, "mid"}, {3000000, "high"}})});
        Deliver(IVEXA_PB_CTRL_EVENT_BUFF_READY);
        Runtime::Get().Reset();
        return ctrl;
    }

    static size_t Count(const std::vector<std::string>& values, const std::string& value)
    {
        return static_cast<size_t>(std::count(values.begin(), values.end(), value));
    }
};

TEST_F(WorkersTest, SpeedSamplesEverySecondAndAVariantChangeAfterFive)
{
    vexapbstandin::SetDownloadSpeed(100000);
    Playing();
    clock_.Advance(2000);
    clock_.Settle();
    EXPECT_EQ(play_info.download_speed, 800000u);
    vexapbstandin::SetDownloadSpeed(250000);
    clock_.Advance(1000);
    clock_.Settle();
    EXPECT_EQ(play_info.download_speed, 1400000u);
    ASSERT_EQ(vexapbstandin::Commands().size(), 1u);  // the first variant only
    EXPECT_EQ(vexapbstandin::Commands()[0].u4Bitrate, 800000u);

    clock_.Advance(4000);  // five samples: the variant is reconsidered and sent
    clock_.Settle();
    ASSERT_EQ(vexapbstandin::Commands().size(), 2u);
    EXPECT_EQ(vexapbstandin::Commands()[1].u4Bitrate, 1500000u);
    EXPECT_STREQ(vexapbstandin::Commands()[1].szProgramId, "mid");
    EXPECT_TRUE(play_info.bBitrateChanging);
    EXPECT_FALSE(play_info.bBitrateChangeRequested);

    // While the change runs the speed worker pauses; the change-done notification ends it.
    uint32_t speed = play_info.download_speed;
    vexapbstandin::SetDownloadSpeed(1);
    clock_.Advance(3000);
    clock_.Settle();
    EXPECT_EQ(play_info.download_speed, speed);
    Deliver({vexapbstandin::HlsChangeDone()});
    EXPECT_FALSE(play_info.bBitrateChanging);
}

TEST_F(WorkersTest, AVariantChangeWaitsWhilePaused)
{
    DIAMOPb_Ctrl& ctrl = Playing();
    clock_.Advance(1000);  // the first variant goes out
    clock_.Settle();
    ASSERT_EQ(vexapbstandin::Commands().size(), 1u);
    ctrl.DIAMO_PbCtrl_Pause();
    {
        std::lock_guard<std::mutex> lock(br_table_mutex);
        bitrate_info = _g_st_br_info.entry[2];
    }
    play_info.bBitrateChangeRequested = true;
    clock_.Advance(3000);
    clock_.Settle();
    EXPECT_EQ(vexapbstandin::Commands().size(), 1u);
    ctrl.DIAMO_PbCtrl_Play();
    clock_.Advance(1000);
    clock_.Settle();
    ASSERT_EQ(vexapbstandin::Commands().size(), 2u);
    EXPECT_EQ(vexapbstandin::Commands()[1].u4Bitrate, 3000000u);
    EXPECT_TRUE(play_info.bBitrateChanging);
}

TEST_F(WorkersTest, SlowNetworkIsReportedOnceAfterSixtySecondsOfSlowSamples)
{
    vexapbstandin::SetDownloadSpeed(50000);  // 400,000 bits per second
    Playing();
    clock_.Advance(55000);
    clock_.Settle();
    EXPECT_EQ(Count(Events(), "slow_network"), 0u);
    EXPECT_FALSE(play_info.slow_network);
    clock_.Advance(10000);
    clock_.Settle();
    EXPECT_EQ(Count(Events(), "slow_network"), 1u);
    EXPECT_TRUE(play_info.slow_network);
    auto events = Runtime::Get().Events();
    EXPECT_NE(events.back().thread, std::this_thread::get_id());

    // A fast sample clears the flag.
    vexapbstandin::SetDownloadSpeed(1000000);
    clock_.Advance(5000);
    clock_.Settle();
    EXPECT_FALSE(play_info.slow_network);
}

TEST_F(WorkersTest, SlowMeansAtMost499999BitsPerSecond)
{
    Playing();
    vexapbstandin::SetResult("IVexaPb_Ctrl_GetFeatureInfo", -1);  // the speed stays as set here
    for (uint32_t speed : {500000u, 499999u}) {
        SCOPED_TRACE(speed);
        Runtime::Get().Reset();
        play_info.download_speed = speed;
        clock_.Advance(130000);
        clock_.Settle();
        EXPECT_EQ(Count(Events(), "slow_network"), speed == 499999u ? 2u : 0u);
    }
}

TEST_F(WorkersTest, PauseEndsTheSlowWindow)
{
    vexapbstandin::SetDownloadSpeed(50000);
    DIAMOPb_Ctrl& ctrl = Playing();
    clock_.Advance(30000);
    ctrl.DIAMO_PbCtrl_Pause();  // also clears the speed; no samples while paused
    clock_.Advance(60000);
    clock_.Settle();
    EXPECT_EQ(Count(Events(), "slow_network"), 0u);
}

TEST_F(WorkersTest, CloseEndsTheWorkersWhateverTheyWaitFor)
{
    vexapbstandin::SetDownloadSpeed(50000);
    Playing();
    clock_.Advance(20000);  // the slow-network worker is inside its window
    clock_.Settle();
    EXPECT_EQ(clock_.Workers(), 4);
    int64_t before = clock_.NowMs();
    DIAMO_CloseController();
    EXPECT_EQ(clock_.Workers(), 0);
    EXPECT_EQ(clock_.NowMs(), before);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
}

}  // namespace
