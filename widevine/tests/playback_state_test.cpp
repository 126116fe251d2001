// The playback adapter's states: Pause, Stop, Play and Close from every state, the order of a
// close, closing an opened stream, and the library's start-up per process.
#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using namespace wvplayback;

// The three player control calls a stop makes, in this order. The Stop and Close rows compare
// against it, and the close-order test checks the same three calls with their handle.
const std::vector<std::string> kPlayerStop = {
    "IVexaPb_Ctrl_Stop", "IVexaPb_Ctrl_SetMediaInfo", "IVexaPb_Ctrl_ClearVideo"};
// The full set-up a Play makes from any state but paused. From paused, the table expects only
// WV_Play and IVexaPb_Ctrl_Play.
const std::vector<std::string> kPrepareAndPlay = {"WV_Play", "IVexaPb_Ctrl_SetEngineParam", "IVexaPb_Ctrl_SetMediaInfo",
    "IVexaPb_Ctrl_RegCallback", "IVexaPb_Ctrl_Play"};

// Takes `a` by value, so the caller's vector is left as it was. The Close rows nest it, for
// example kPlayerStop then kClosePlayer then kTeardown, to get the expected call order.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One operation from one state: its result, the state it leaves, the control calls it makes and
// the events the user receives.
struct Row {
    // The state DriveTo reaches before the operation runs.
    int from;
    WVStatus result;
    // The state CurrentState must report once the operation has returned.
    int to;
    // Only the control calls logged from the operation's start onward, as ControlCalls(mark)
    // returns them; the calls made while driving to `from` are excluded.
    std::vector<std::string> calls;
    // Only the events delivered after the operation started, compared in order.
    std::vector<int> events;
};

// gtest prints a failing parameter through this, so each failing instance is named only by the
// state it started from.
void PrintTo(const Row& r, std::ostream* os)
{
    *os << "from state " << r.from;
}

// Base of the four state tables: each table derives from it, and each row is one instantiation of
// its single test.
class StateTableTest : public PlaybackTest, public ::testing::WithParamInterface<Row> {
protected:
    // Drives to the row's state, runs op and checks the row.
    void Check(const std::function<WVStatus()>& op)
    {
        const Row& row = GetParam();
        // The marks below are taken after DriveTo, so the calls and events of getting to the state
        // don't count against the row.
        DriveTo(row.from);
        size_t mark = CallLog().size();
        size_t events = Events().size();
        EXPECT_EQ(op(), row.result);
        EXPECT_EQ(CurrentState(), row.to);
        EXPECT_THAT(ControlCalls(mark), ElementsAreArray(row.calls));
        std::vector<int> after = Events();
        // Compares only the tail of the event list. For example, with 2 events before the
        // operation and 3 after, only the third is compared to row.events.
        EXPECT_THAT(
            std::vector<int>(after.begin() + static_cast<long>(events), after.end()), ElementsAreArray(row.events));
    }
};

class PauseTable : public StateTableTest {};
// From Playing, a Pause calls IVexaPb_Ctrl_Pause and then WV_Pause and sends the paused event.
// From each of the other six states it returns OK and makes no call.
TEST_P(PauseTable, PausesOnlyWhilePlaying)
{
    Check([this] { return Pause(); });
}
INSTANTIATE_TEST_SUITE_P(States, PauseTable,
    ::testing::Values(Row{kIdle, WV_Status_OK, kIdle, {}, {}}, Row{kStarting, WV_Status_OK, kStarting, {}, {}},
        Row{kPlaying, WV_Status_OK, kPaused, {"IVexaPb_Ctrl_Pause", "WV_Pause"}, {WVPlaybackAPI::WV_Event_Paused}},
        Row{kPausing, WV_Status_OK, kPausing, {}, {}}, Row{kPaused, WV_Status_OK, kPaused, {}, {}},
        Row{kStopping, WV_Status_OK, kStopping, {}, {}}, Row{kStopped, WV_Status_OK, kStopped, {}, {}}));

class StopTable : public StateTableTest {};
TEST_P(StopTable, StopsTheReaderAndThePlayer)
{
    // After the operation, every row, idle included, must leave no buffer thread running and no
    // buffer handed out.
    Check([this] { return Stop(); });
    EXPECT_EQ(vexapbstandin::LiveBufferThreads(), 0) << "no reader runs after Stop";
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 0);
}
// From idle or stopped there is nothing to stop. From starting through paused the player gets the
// full three-call stop and one stopped event.
INSTANTIATE_TEST_SUITE_P(States, StopTable,
    ::testing::Values(Row{kIdle, WV_Status_OK, kIdle, {}, {}},
        Row{kStarting, WV_Status_OK, kStopped, kPlayerStop, {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kPlaying, WV_Status_OK, kStopped, kPlayerStop, {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kPausing, WV_Status_OK, kStopped, kPlayerStop, {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kPaused, WV_Status_OK, kStopped, kPlayerStop, {WVPlaybackAPI::WV_Event_Stopped}},
        // The failed close has closed the player already: its stop fails and is only logged.
        Row{kStopping, WV_Status_OK, kStopped, {"IVexaPb_Ctrl_Stop"}, {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kStopped, WV_Status_OK, kStopped, {}, {}}));

class PlayTable : public StateTableTest {};
TEST_P(PlayTable, PlaysWithOneReaderPerPlayback)
{
    // The operation alone is checked first; the reader's steady reading is checked afterwards.
    Check([this] { return Play(); });
    // The reader of the playback keeps reading; a paused or failed playback kept its reader.
    size_t reads = CallCount("WV_GetData");
    WaitFor([&] { return CallCount("WV_GetData") > reads + 20; }, "the reader to read on");
    // A row from kStopped expects one reader thread more than every other row.
    EXPECT_EQ(ReaderThreads(), GetParam().from == kStopped ? 2u : 1u);
}
// Every row returns OK, ends in Playing and sends one playing event. Playing again from Playing
// repeats the whole set-up, while a resume from paused doesn't.
INSTANTIATE_TEST_SUITE_P(States, PlayTable,
    ::testing::Values(Row{kIdle, WV_Status_OK, kPlaying, kPrepareAndPlay, {WVPlaybackAPI::WV_Event_Playing}},
        Row{kStarting, WV_Status_OK, kPlaying, kPrepareAndPlay, {WVPlaybackAPI::WV_Event_Playing}},
        Row{kPlaying, WV_Status_OK, kPlaying, kPrepareAndPlay, {WVPlaybackAPI::WV_Event_Playing}},
        Row{kPausing, WV_Status_OK, kPlaying, kPrepareAndPlay, {WVPlaybackAPI::WV_Event_Playing}},
        Row{kPaused, WV_Status_OK, kPlaying, {"WV_Play", "IVexaPb_Ctrl_Play"}, {WVPlaybackAPI::WV_Event_Playing}},
        Row{kStopped, WV_Status_OK, kPlaying, kPrepareAndPlay, {WVPlaybackAPI::WV_Event_Playing}}));

// Closing the player: close it by handle, then terminate the player side.
const std::vector<std::string> kClosePlayer = {"IVexaPb_Ctrl_Close", "IVexaPb_Ctrl_Terminate"};
// Tearing down the stream's session and then terminating the library.
const std::vector<std::string> kTeardown = {"WV_Teardown", "WV_Terminate"};

class CloseTable : public StateTableTest {};
// Besides the row, a close from any state must leave no player handle, no initialised library, no
// open player or session, and `session_` null.
TEST_P(CloseTable, TearsDownInOrder)
{
    Check([this] { return Close(); });
    EXPECT_EQ(PlayerHandle(), -1);
    EXPECT_FALSE(LibraryInitialised());
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    EXPECT_EQ(session_, nullptr);
}
// Every close ends in idle with exactly one stopped event, even from idle, where the stream is
// open and its player gets closed. From the four active states the player is stopped first. From
// stopping the player is already closed, so only the teardown remains.
INSTANTIATE_TEST_SUITE_P(States, CloseTable,
    ::testing::Values(Row{kIdle, WV_Status_OK, kIdle, Join(kClosePlayer, kTeardown), {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kStarting, WV_Status_OK, kIdle, Join(Join(kPlayerStop, kClosePlayer), kTeardown),
            {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kPlaying, WV_Status_OK, kIdle, Join(Join(kPlayerStop, kClosePlayer), kTeardown),
            {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kPausing, WV_Status_OK, kIdle, Join(Join(kPlayerStop, kClosePlayer), kTeardown),
            {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kPaused, WV_Status_OK, kIdle, Join(Join(kPlayerStop, kClosePlayer), kTeardown),
            {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kStopping, WV_Status_OK, kIdle, kTeardown, {WVPlaybackAPI::WV_Event_Stopped}},
        Row{kStopped, WV_Status_OK, kIdle, Join(kClosePlayer, kTeardown), {WVPlaybackAPI::WV_Event_Stopped}}));

TEST_F(PlaybackTest, CloseOfAPlayingStreamStopsTheReaderFirstThenThePlayerThenTheStream)
{
    DriveTo(kPlaying);
    // Waits for two pushed chunks, so the reader is mid-stream when Close runs.
    WaitFor([&] { return vexapbstandin::Pushed().size() >= 2; }, "two pushed chunks");
    int handle = PlayerHandle();
    size_t mark = CallLog().size();
    ASSERT_EQ(Close(), WV_Status_OK);
    std::vector<std::string> lines = CallLog();
    std::vector<std::string> control;
    for (size_t i = mark; i < lines.size(); ++i)
        if (lines[i].rfind("player event", 0) != 0)
            control.push_back(lines[i]);
    // The log lines carry the player's handle, so the expected lines are built with it.
    std::string h = std::to_string(handle);
    // Everything of the reader comes before the player's stop: it has ended by then.
    auto stop = std::find(control.begin(), control.end(), "IVexaPb_Ctrl_Stop " + h);
    ASSERT_NE(stop, control.end());
    // Everything from the stop to the end of the log must be exactly these lines. Any reader call
    // logged after the stop would make this fail.
    EXPECT_THAT(std::vector<std::string>(stop, control.end()),
        ElementsAre("IVexaPb_Ctrl_Stop " + h, "IVexaPb_Ctrl_SetMediaInfo " + h + " null",
            "IVexaPb_Ctrl_ClearVideo " + h, "IVexaPb_Ctrl_Close " + h, "IVexaPb_Ctrl_Terminate", "WV_Teardown session",
            "WV_Terminate"));
    EXPECT_THAT(Events(), ElementsAre(WVPlaybackAPI::WV_Event_Playing, WVPlaybackAPI::WV_Event_Stopped));
    // Both events, playing and stopped, carry an empty text.
    EXPECT_THAT(EventTexts(), ElementsAre("", ""));
    EXPECT_THAT(Console(), ::testing::HasSubstr("----> leave eventHandler"));
}

TEST_F(PlaybackTest, CloseOfAnOpenedStreamTearsItDownAndASecondCloseTouchesNothing)
{
    // Open alone gives a player handle but leaves the state idle.
    ASSERT_EQ(Open(), WV_Status_OK);
    int first = PlayerHandle();
    EXPECT_NE(first, -1);
    EXPECT_EQ(CurrentState(), kIdle);
    ASSERT_EQ(Close(), WV_Status_OK);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    // A close of an opened stream sends one stopped event.
    EXPECT_THAT(Events(), ElementsAre(WVPlaybackAPI::WV_Event_Stopped));

    size_t mark = CallLog().size();
    EXPECT_EQ(Close(), WV_Status_OK);
    // A plain value in EXPECT_THAT compares by equality: the second close logs no call at all.
    EXPECT_THAT(CallLog().size(), mark);
    // The second close sends no further stopped event.
    EXPECT_THAT(Events(), ElementsAre(WVPlaybackAPI::WV_Event_Stopped));
    EXPECT_THAT(Console(), ::testing::HasSubstr("already closed status, just return"));

    // The next stream gets a player of its own; the first one is not left open behind it.
    ASSERT_EQ(Open(), WV_Status_OK);
    EXPECT_NE(PlayerHandle(), first);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
}

TEST_F(PlaybackTest, CloseWithNothingOpenTouchesNothing)
{
    // Unlike a close after Open, a close with nothing opened makes no call and sends no event.
    EXPECT_EQ(Close(), WV_Status_OK);
    EXPECT_THAT(CallLog(), IsEmpty());
    EXPECT_THAT(Events(), IsEmpty());
}

TEST_F(PlaybackTest, CloseAfterAFailedCopyProtectionQueryTearsTheSessionDown)
{
    // WV_Info_GetCopyProtection is set to return status 2005; Open passes that status back.
    wvclientstandin::SetResult("WV_Info_GetCopyProtection", static_cast<WVStatus>(2005));
    EXPECT_EQ(Open(), 2005);
    // The failed Open leaves its session open but gets no player handle.
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    EXPECT_EQ(PlayerHandle(), -1);
    size_t mark = CallLog().size();
    EXPECT_EQ(Close(), WV_Status_OK);
    // With no player, the close makes only the session teardown and the library's terminate.
    EXPECT_THAT(ControlCalls(mark), ElementsAre("WV_Teardown", "WV_Terminate"));
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
}

TEST_F(PlaybackTest, FailedTeardownKeepsTheStateAndTheStream)
{
    DriveTo(kStopped);
    // WV_Teardown is set to return status 2006, which Close passes back.
    wvclientstandin::SetResult("WV_Teardown", static_cast<WVStatus>(2006));
    EXPECT_EQ(Close(), 2006);
    // The state stays stopped. The handle is already -1, since the player is closed before the
    // teardown is tried.
    EXPECT_EQ(CurrentState(), kStopped);
    EXPECT_EQ(PlayerHandle(), -1);
    EXPECT_THAT(Console(), ::testing::HasSubstr("ERROR: WV_Teardown returned status 2006"));
    // These are only the events of driving to stopped: the failed close adds no stopped event.
    EXPECT_THAT(Events(), ElementsAre(WVPlaybackAPI::WV_Event_Playing, WVPlaybackAPI::WV_Event_Stopped));
}

TEST_F(PlaybackTest, PlayAfterAFailedTeardownFailsOnTheClosedPlayerAndTheReaderStops)
{
    DriveTo(kStopping);
    size_t events = Events().size();
    // From stopping, the player was closed by the failed close, so Play fails with kPlayerFailure.
    EXPECT_EQ(Play(), kPlayerFailure);
    // The state turns to stopped before the stopped event goes out: wait for the event.
    WaitFor([&] { return Events().size() >= events + 2; }, "the reader's stop");
    EXPECT_EQ(CurrentState(), kStopped);
    std::vector<int> after = Events();
    // The failure sends an error event and then a stopped event, in that order.
    EXPECT_THAT(std::vector<int>(after.begin() + static_cast<long>(events), after.end()),
        ElementsAre(WVPlaybackAPI::WV_Event_Error, WVPlaybackAPI::WV_Event_Stopped));
    EXPECT_THAT(Console(), ::testing::HasSubstr("get push buffer failed "));
}

TEST_F(PlaybackTest, InitializeStartsTheLibraryOncePerProcessUntilAClose)
{
    // The second Initialize returns OK without calling the library again and logs that it is
    // already initialised.
    EXPECT_EQ(api_->Initialize(), WV_Status_OK);
    EXPECT_EQ(api_->Initialize(), WV_Status_OK);
    EXPECT_EQ(CallCount("WV_Initialize"), 1u);
    // The library is started with a null argument, and this is the first call it records.
    EXPECT_EQ(wvclientstandin::Recorder().Lines().at(0), "WV_Initialize null");
    EXPECT_THAT(Console(), ::testing::HasSubstr("already init, just return"));
    ASSERT_EQ(Open(), WV_Status_OK);
    // A close terminates the library, so the next Initialize calls WV_Initialize again, raising
    // the count to 2.
    ASSERT_EQ(Close(), WV_Status_OK);
    EXPECT_EQ(api_->Initialize(), WV_Status_OK);
    EXPECT_EQ(CallCount("WV_Initialize"), 2u);

    ASSERT_EQ(Open(), WV_Status_OK);
    ASSERT_EQ(Close(), WV_Status_OK);
    // WV_Initialize is set to fail with status 2003: Initialize returns that status, logs the
    // error and leaves the library uninitialised.
    wvclientstandin::SetResult("WV_Initialize", static_cast<WVStatus>(2003));
    EXPECT_EQ(api_->Initialize(), 2003);
    EXPECT_FALSE(LibraryInitialised());
    EXPECT_THAT(Console(), ::testing::HasSubstr("ERROR: WV_Initialize returned status 2003"));
}

TEST_F(PlaybackTest, TerminateWithAReaderRunningStopsItFirstThenClosesTheStream)
{
    DriveTo(kPlaying);
    WaitFor([&] { return !vexapbstandin::Pushed().empty(); }, "a pushed chunk");
    // Terminate is static: it stops the running reader, closes player and session, and deletes the
    // instance.
    WVPlaybackAPI::Terminate();
    EXPECT_EQ(CurrentState(), kIdle);
    EXPECT_EQ(PlayerHandle(), -1);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    EXPECT_EQ(vexapbstandin::LiveBufferThreads(), 0);
    EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
    EXPECT_THAT(Events(), ElementsAre(WVPlaybackAPI::WV_Event_Playing, WVPlaybackAPI::WV_Event_Stopped));
    std::string console = Console();
    // The event handler has been left before the instance is deleted.
    EXPECT_LT(console.find("----> leave eventHandler"), console.find("delete instance"));
    // Terminate deleted the old instance, so api_ takes the new one for the fixture's later use.
    api_ = WVPlaybackAPI::Instance();  // a new one
    EXPECT_THAT(Console(), ::testing::HasSubstr("new instance"));
}

}  // namespace
}  // namespace wvtest
