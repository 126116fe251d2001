// The reader's life cycle as users drive it: operations from inside the event callback (also on
// the reader after a read error), a second stream, a read error that overlaps a Play, a reader
// that cannot start, stops that cut chunks short, and the end of the stream's data.
#include <system_error>

#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using namespace wvplayback;

void EndlessData(size_t piece = kChunk)
{
    wvclientstandin::DataScript data;
    data.pieceSize = piece;
    wvclientstandin::SetData(data);
}

size_t FullChunksPushed()
{
    size_t n = 0;
    for (const std::vector<uint8_t>& chunk : vexapbstandin::Pushed())
        n += chunk.size() == kChunk ? 1 : 0;
    return n;
}

TEST_F(PlaybackTest, CloseFromTheStoppedCallbackOfAReadErrorClosesOnTheReader)
{
    PlayUntilPending();
    std::atomic<bool> closing{false};
    std::atomic<bool> closed{false};
    std::atomic<int> result{0};
    std::atomic<bool> onReader{false};
    std::thread::id test = std::this_thread::get_id();
    OnEventDo([&](int event) {
        if (event != kStopped_ || closing.exchange(true))
            return;  // the Close's own stopped event comes back here
        onReader = std::this_thread::get_id() != test;
        result = api_->Close(session_);
        closed = true;
    });
    NextReadFails();
    vexapbstandin::ConsumeBuffers(1);
    WaitFor([&] { return closed.load(); }, "the Close in the stopped callback");
    EXPECT_TRUE(onReader);
    EXPECT_EQ(result.load(), WV_Status_OK);
    EXPECT_EQ(CurrentState(), kIdle);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    EXPECT_THAT(Events(), ElementsAre(kPlaying_, kError_, kStopped_, kStopped_));
    // The reader that ended on its own ends without anybody waiting for it; a Close on another
    // thread finds nothing open.
    OnEventDo(nullptr);
    EXPECT_EQ(Close(), WV_Status_OK);
    WaitFor([] { return vexapbstandin::LiveBufferThreads() == 0; }, "the reader's end");
    EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
}

TEST_F(PlaybackTest, PlayFromTheStoppedCallbackOfAReadErrorStartsANewReader)
{
    PlayUntilPending();
    std::atomic<bool> playing{false};
    std::atomic<bool> played{false};
    std::atomic<int> result{0};
    OnEventDo([&](int event) {
        if (event != kStopped_ || playing.exchange(true))
            return;
        EndlessData();
        result = Play();
        played = true;
    });
    NextReadFails();
    vexapbstandin::ConsumeBuffers(1);
    WaitFor([&] { return played.load(); }, "the Play in the stopped callback");
    EXPECT_EQ(result.load(), WV_Status_OK);
    EXPECT_EQ(CurrentState(), kPlaying);
    vexapbstandin::SetAutoConsume(true);
    WaitFor([] { return FullChunksPushed() >= 2; }, "a chunk of the new reader");
    EXPECT_EQ(ReaderThreads(), 2u);
    EXPECT_THAT(Events(), ElementsAre(kPlaying_, kError_, kStopped_, kPlaying_));
    ASSERT_EQ(Close(), WV_Status_OK);
    EXPECT_EQ(vexapbstandin::LiveBufferThreads(), 0);
    EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
}

// The stream that a second OpenURL ends stops and closes its player (event 4), but its session
// stays set up until the caller closes it; that Close sends no event, and the library's start-up
// ends with the last session.
TEST_F(PlaybackTest, OpenWhileAStreamPlaysEndsItFirstAndItsSessionStaysTheCallersToClose)
{
    ASSERT_EQ(api_->Initialize(), WV_Status_OK);
    DriveTo(kPlaying);
    WaitFor([] { return !vexapbstandin::Pushed().empty(); }, "a pushed chunk");
    int first = PlayerHandle();
    WVSession* second = nullptr;
    ASSERT_EQ(api_->OpenURL(second, "http://127.0.0.1/second.wvm"), WV_Status_OK);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, session_);
    EXPECT_EQ(CurrentState(), kIdle);
    EXPECT_NE(PlayerHandle(), first);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 2);
    EXPECT_EQ(vexapbstandin::LiveBufferThreads(), 0);
    EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
    EXPECT_THAT(Events(), ElementsAre(kPlaying_, kStopped_));
    EXPECT_THAT(ControlCalls(), ::testing::Contains("IVexaPb_Ctrl_Close"));
    EXPECT_EQ(CallCount("WV_Teardown"), 0u) << "the first session stays set up";
    EXPECT_EQ(CallCount("WV_Terminate"), 0u) << "the library stays started for the new stream";

    WVSession* const firstSession = session_;
    session_ = second;
    size_t pushed = vexapbstandin::Pushed().size();
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([&] { return vexapbstandin::Pushed().size() > pushed; }, "a chunk of the second stream");
    ASSERT_EQ(Close(), WV_Status_OK);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    EXPECT_EQ(CallCount("WV_Terminate"), 0u) << "the first session is still set up";
    EXPECT_TRUE(LibraryInitialised());

    WVSession* closing = firstSession;
    size_t mark = CallLog().size();
    ASSERT_EQ(api_->Close(closing), WV_Status_OK);
    EXPECT_EQ(closing, nullptr);
    EXPECT_THAT(ControlCalls(mark), ElementsAre("WV_Teardown", "WV_Terminate"));
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    EXPECT_FALSE(LibraryInitialised());
    EXPECT_THAT(Events(), ElementsAre(kPlaying_, kStopped_, kPlaying_, kStopped_));

    // Closed by the caller: a second Close of it touches nothing.
    closing = firstSession;
    mark = CallLog().size();
    EXPECT_EQ(api_->Close(closing), WV_Status_OK);
    EXPECT_THAT(ControlCalls(mark), ::testing::IsEmpty());
}

// A failed teardown of a replaced session keeps it set up: the caller's next Close tries again.
TEST_F(PlaybackTest, FailedTeardownOfAReplacedSessionKeepsItForTheNextClose)
{
    DriveTo(kPlaying);
    WVSession* first = session_;
    ASSERT_EQ(Open("http://127.0.0.1/second.wvm"), WV_Status_OK);
    wvclientstandin::SetResult("WV_Teardown", static_cast<WVStatus>(2006));
    EXPECT_EQ(api_->Close(first), 2006);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 2);
    wvclientstandin::SetResult("WV_Teardown", WV_Status_OK);
    EXPECT_EQ(api_->Close(first), WV_Status_OK);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    EXPECT_THAT(Events(), ElementsAre(kPlaying_, kStopped_));
}

TEST_F(PlaybackTest, ReadErrorDuringAPlayLeavesAPlaybackWithAReader)
{
    PlayUntilPending();
    // The Play begins; while it prepares the player, the reader fails and sends its error event.
    auto held = std::make_shared<std::atomic<bool>>(false);
    DuringPlayerCalls([this, held](const vexapbstandin::Call& call) {
        if (call.name != "IVexaPb_Ctrl_SetEngineParam" || held->exchange(true))
            return;
        NextReadFails();
        vexapbstandin::ConsumeBuffers(1);
        HoldUntil([this] { return Has(Events(), kError_); }, "the reader's error event");
        EndlessData();
    });
    ASSERT_EQ(Play(), WV_Status_OK);
    DuringPlayerCalls(nullptr);
    EXPECT_EQ(CurrentState(), kPlaying);
    vexapbstandin::SetAutoConsume(true);
    WaitFor([] { return FullChunksPushed() >= 2; }, "a chunk of a new reader");
    EXPECT_EQ(CurrentState(), kPlaying);

    // Later plays start their readers too.
    ASSERT_EQ(Stop(), WV_Status_OK);
    size_t full = FullChunksPushed();
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([&] { return FullChunksPushed() > full; }, "a chunk after Stop and Play");
    EXPECT_EQ(ReaderThreads(), 3u);
}

void FailThreadStart()
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// A Play whose reader thread cannot be made: from an opened stream, a stopped playback and a
// playback whose reader has failed.
struct StartCase {
    const char* name;
    int from;
    bool readError;  // the playback's reader failed and stopped it
};

void PrintTo(const StartCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReaderStartFailureTest : public PlaybackTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ReaderStartFailureTest, PlayAnswersThePlayerFailureWithNoReaderAndTheNextPlayStartsOne)
{
    if (GetParam().readError) {
        PlayUntilPending();
        NextReadFails();
        vexapbstandin::ConsumeBuffers(1);
        WaitFor([this] { return Events().size() == 3; }, "the failed reader's stop");
        vexapbstandin::SetAutoConsume(true);
        EndlessData();
    } else {
        DriveTo(GetParam().from);
    }
    size_t events = Events().size();
    size_t readers = ReaderThreads();
    size_t mark = CallLog().size();
    SetThreadStartHook(FailThreadStart);
    EXPECT_EQ(Play(), kPlayerFailure);
    SetThreadStartHook(nullptr);
    EXPECT_EQ(CurrentState(), kStarting);
    EXPECT_EQ(Events().size(), events);
    EXPECT_THAT(Console(), HasSubstr("cannot start the reader"));
    EXPECT_THAT(ControlCalls(mark), ::testing::Not(::testing::Contains("IVexaPb_Ctrl_Play")));

    // The slot stayed empty: the next Play starts a reader, and Stop ends it.
    ASSERT_EQ(Play(), WV_Status_OK);
    EXPECT_EQ(CurrentState(), kPlaying);
    WaitFor([&] { return ReaderThreads() == readers + 1; }, "the new reader's first buffer request");
    EXPECT_EQ(Stop(), WV_Status_OK);
    EXPECT_EQ(CurrentState(), kStopped);
    EXPECT_EQ(vexapbstandin::LiveBufferThreads(), 0);
    EXPECT_EQ(Events().back(), kStopped_);
}
INSTANTIATE_TEST_SUITE_P(From, ReaderStartFailureTest,
    ::testing::Values(StartCase{"opened", kIdle, false}, StartCase{"stopped", kStopped, false},
        StartCase{"read error", kStopped, true}));

TEST_F(PlaybackTest, EveryStopHandsTheChunkInProgressBackSoTheFifthPlayStillPushes)
{
    EndlessData(1000);
    ASSERT_EQ(Open(), WV_Status_OK);
    // The hook's state outlives the test's body: the reader reads on until TearDown closes.
    struct Hold {
        std::atomic<int> held{0};
        std::atomic<bool> on{true};
        std::atomic<int> readsThisPlay{0};
    };
    auto hold = std::make_shared<Hold>();
    wvclientstandin::Recorder().SetObserver([hold](const std::string& line) {
        if (line.rfind("WV_GetData", 0) != 0 || ++hold->readsThisPlay != 1 || !hold->on)
            return;
        ++hold->held;
        HoldUntil([] { return CurrentState() == kStopping; }, "the stop");
    });
    for (int play = 1; play <= 4; ++play) {
        hold->readsThisPlay = 0;
        ASSERT_EQ(Play(), WV_Status_OK);
        WaitFor([&] { return hold->held == play; }, "the first read of the play");
        ASSERT_EQ(Stop(), WV_Status_OK);
        EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 0) << "play " << play;
    }
    hold->on = false;
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([] { return FullChunksPushed() >= 1; }, "a chunk of the fifth play");
    EXPECT_THAT(Console(), HasSubstr("Warning, bytesRead:1000 pb status5 "));
}

TEST_F(PlaybackTest, LastPartOfTheStreamReachesThePlayerAndTheReaderThenAsksOnlyAfterTheLongPause)
{
    const size_t length = 3 * kChunk + kChunk / 2;
    wvclientstandin::DataScript data;
    data.pieceSize = 0x8000;
    data.length = length;
    wvclientstandin::SetData(data);
    DriveTo(kPlaying);
    auto pushedBytes = [] {
        size_t n = 0;
        for (const std::vector<uint8_t>& chunk : vexapbstandin::Pushed())
            n += chunk.size();
        return n;
    };
    WaitFor([&] { return pushedBytes() == length; }, "the whole stream in the player");
    std::vector<uint8_t> all;
    for (const std::vector<uint8_t>& chunk : vexapbstandin::Pushed())
        all.insert(all.end(), chunk.begin(), chunk.end());
    EXPECT_EQ(all, wvclientstandin::StreamBytes(0, length));
    EXPECT_EQ(FullChunksPushed(), 3u);  // full chunks stay as they are
    EXPECT_THAT(Console(), HasSubstr("Read:65536"));

    // After the end: each empty answer costs the long pause (one read and its pause may fall
    // between the two counts read here, one more may be under way at the end).
    uint64_t reads = wvclientstandin::DataCalls();
    int retries = PauseCount().retry;
    WaitFor([&] { return PauseCount().retry >= retries + 5; }, "empty answers");
    EXPECT_LE(wvclientstandin::DataCalls() - reads, static_cast<uint64_t>(PauseCount().retry - retries) + 2);
    EXPECT_EQ(CurrentState(), kPlaying);
    ASSERT_EQ(Stop(), WV_Status_OK);
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 0);
}

}  // namespace
}  // namespace wvtest
