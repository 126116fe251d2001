// Closes and the user's callback: the events reach the user in the order of the state, Close and
// Terminate never wait for the user's code on another thread, a call with a session that is not
// the open stream's touches nothing, and what a callback calls during a Close or Terminate opens
// nothing behind it.
#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using namespace wvplayback;

constexpr const char* kSecondUrl = "http://127.0.0.1/second.wvm";

// How the test's thread ends the stream.
enum class Ending { kClose, kTerminate };

const char* NameOf(Ending how)
{
    return how == Ending::kClose ? "Close" : "Terminate";
}

void PrintTo(Ending how, std::ostream* os)
{
    *os << NameOf(how);
}

class CloseTest : public PlaybackTest {
protected:
    void End(Ending how)
    {
        if (how == Ending::kClose)
            EXPECT_EQ(Close(), WV_Status_OK);
        else
            WVPlaybackAPI::Terminate();
    }
    // After PlayUntilPending: the reader fails its next read; it sends the error event, then stops
    // its playback.
    static void FailTheReader()
    {
        NextReadFails();
        vexapbstandin::ConsumeBuffers(1);
    }
    void ExpectNothingOpen()
    {
        EXPECT_EQ(CurrentState(), kIdle);
        EXPECT_EQ(PlayerHandle(), -1);
        EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
        EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
        WaitFor([] { return vexapbstandin::LiveBufferThreads() == 0; }, "every reader's end");
        EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
    }
};

class OrderTest : public CloseTest, public ::testing::WithParamInterface<Ending> {};

// The failed reader's error callback is slow; meanwhile the test's thread ends the stream and
// another thread opens and plays a new one. The close's stopped event reaches the user before the
// new play's playing event, whichever thread delivers them.
TEST_P(OrderTest, EventsEndInTheStateWhenAnotherThreadPlaysWhileAFailedReadersCallbackRuns)
{
    PlayUntilPending();
    auto played = std::make_shared<std::atomic<bool>>(false);
    OnEventDo([played](int event) {
        if (event == kError_)
            HoldUntil([played] { return played->load(); }, "the other thread's play");
    });
    FailTheReader();
    WaitFor([this] { return Has(Events(), kError_); }, "the error event");
    const Ending how = GetParam();
    auto ended = std::make_shared<std::atomic<bool>>(false);
    WVSession* second = nullptr;
    std::thread other([this, how, ended, played, &second] {
        // After the close's teardown (and, for Terminate, once it has returned).
        HoldUntil([this, how, ended] { return CallCount("WV_Teardown") == 1 && (how == Ending::kClose || *ended); },
            "the close");
        if (how == Ending::kTerminate)
            ConfigureEvents();
        EXPECT_EQ(api_->OpenURL(second, kSecondUrl), WV_Status_OK);
        float actual = 0;
        EXPECT_EQ(api_->Play(second, 1.0f, &actual), WV_Status_OK);
        *played = true;
    });
    End(how);
    *ended = true;
    other.join();
    session_ = second;
    WaitFor([this] { return Events().size() >= 4; }, "the events of the close and the play");
    EXPECT_THAT(Events(), ::testing::ElementsAre(kPlaying_, kError_, kStopped_, kPlaying_)) << NameOf(how);
    EXPECT_EQ(CurrentState(), kPlaying);
}
INSTANTIATE_TEST_SUITE_P(Endings, OrderTest, ::testing::Values(Ending::kClose, Ending::kTerminate),
    [](const ::testing::TestParamInfo<Ending>& p) { return std::string(NameOf(p.param)); });

// A failed reader's callback waits for the thread that closes: the close neither waits for it nor
// runs it, and the callback then receives the close's stopped event.
struct HoldCase {
    const char* name;
    Ending how;
    int event;  // the callback that waits: the error event's, or the reader's stopped event's
    std::vector<int> events;
};

void PrintTo(const HoldCase& c, std::ostream* os)
{
    *os << c.name;
}

class NoWaitTest : public CloseTest, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(NoWaitTest, CloseReturnsWhileAFailedReadersCallbackWaitsForIt)
{
    PlayUntilPending();
    auto returned = std::make_shared<std::atomic<bool>>(false);
    auto holding = std::make_shared<std::atomic<bool>>(false);
    const int held = GetParam().event;
    OnEventDo([returned, holding, held](int event) {
        if (event != held || holding->exchange(true))
            return;
        HoldUntil([returned] { return returned->load(); }, "the close to return");
    });
    FailTheReader();
    WaitFor([&] { return holding->load(); }, "the callback's wait");
    End(GetParam().how);
    *returned = true;
    WaitFor([this] { return Events().size() >= GetParam().events.size(); }, "the close's stopped event");
    EXPECT_THAT(Events(), ::testing::ElementsAreArray(GetParam().events));
    ExpectNothingOpen();
}
INSTANTIATE_TEST_SUITE_P(Callbacks, NoWaitTest,
    ::testing::Values(HoldCase{"Close, error", Ending::kClose, kError_, {kPlaying_, kError_, kStopped_}},
        HoldCase{"Close, stopped", Ending::kClose, kStopped_, {kPlaying_, kError_, kStopped_, kStopped_}},
        HoldCase{"Terminate, error", Ending::kTerminate, kError_, {kPlaying_, kError_, kStopped_}},
        HoldCase{"Terminate, stopped", Ending::kTerminate, kStopped_, {kPlaying_, kError_, kStopped_, kStopped_}}));

// A call with the session of the first stream, after a second OpenURL has closed it, while the
// second stream plays; or with no session at all.
struct StaleCase {
    const char* name;
    bool none;  // no session instead of the first stream's
    std::function<std::string(WVPlaybackAPI*, WVSession*)> call;
    std::string answer;
};

void PrintTo(const StaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaleSessionTest : public CloseTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleSessionTest, CallTouchesNothingAndAnswersAsForAClosedStream)
{
    wvclientstandin::SetData(wvclientstandin::DataScript{});  // endless streams
    DriveTo(kPlaying);
    WVSession* first = session_;
    // The second stream opens on another thread, as a user's other thread may do.
    std::thread([this] { EXPECT_EQ(api_->OpenURL(session_, kSecondUrl), WV_Status_OK); }).join();
    ASSERT_NE(session_, first);
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([] { return vexapbstandin::Pushed().size() >= 2; }, "a chunk of the second stream");
    size_t mark = CallLog().size();
    std::vector<int> events = Events();

    EXPECT_EQ(GetParam().call(api_, GetParam().none ? nullptr : first), GetParam().answer);
    EXPECT_THAT(ControlCalls(mark), ::testing::IsEmpty());
    EXPECT_EQ(Events(), events);
    EXPECT_EQ(CurrentState(), kPlaying);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u) << "a torn-down session went to the library";
    size_t pushed = vexapbstandin::Pushed().size();
    WaitFor([&] { return vexapbstandin::Pushed().size() > pushed; }, "the second stream to play on");
    EXPECT_THAT(Console(), ::testing::HasSubstr("is not the open stream's, just return"));
}

std::string Status(WVStatus status)
{
    return std::to_string(status);
}

INSTANTIATE_TEST_SUITE_P(Calls, StaleSessionTest,
    ::testing::Values(
        StaleCase{"Close", false, [](WVPlaybackAPI* api, WVSession* s) { return Status(api->Close(s)); }, "200"},
        StaleCase{"Stop", false, [](WVPlaybackAPI* api, WVSession* s) { return Status(api->Stop(s)); }, "200"},
        StaleCase{"Pause", false, [](WVPlaybackAPI* api, WVSession* s) { return Status(api->Pause(s)); }, "200"},
        StaleCase{"Play", false,
            [](WVPlaybackAPI* api, WVSession* s) {
                float actual = 0;
                return Status(api->Play(s, 1.0f, &actual));
            },
            "2008"},
        StaleCase{"GetDuration", false, [](WVPlaybackAPI* api, WVSession* s) { return api->GetDuration(s, "hh"); },
            "00:00:00.000"},
        StaleCase{
            "Close, no session", true, [](WVPlaybackAPI* api, WVSession* s) { return Status(api->Close(s)); }, "200"},
        StaleCase{"Play, no session", true,
            [](WVPlaybackAPI* api, WVSession* s) {
                float actual = 0;
                return Status(api->Play(s, 1.0f, &actual));
            },
            "2008"}));

// A failed reader's callback calls Play or OpenURL once a Close or Terminate on the test's thread
// has begun: the call is refused (2008) and nothing is open once the close has returned.
struct DuringCase {
    const char* name;
    Ending how;
    int event;     // the callback that calls: the error event's, or the reader's stopped event's
    bool openUrl;  // OpenURL, else Play with the stream's session
};

void PrintTo(const DuringCase& c, std::ostream* os)
{
    *os << c.name;
}

class DuringCloseTest : public CloseTest, public ::testing::WithParamInterface<DuringCase> {};

TEST_P(DuringCloseTest, CallFromAnEarlierEventsCallbackIsRefusedAndOpensNothing)
{
    const DuringCase c = GetParam();
    struct Shared {
        std::atomic<bool> waiting{false};
        std::atomic<bool> done{false};
        std::atomic<int> result{0};
    };
    auto shared = std::make_shared<Shared>();
    PlayUntilPending();
    WVSession* const stream = session_;
    OnEventDo([this, shared, c, stream](int event) {
        if (event != c.event || shared->waiting.exchange(true))
            return;
        HoldUntil([this] { return CallCount("WV_Teardown") == 1; }, "the close's teardown");
        float actual = 0;
        WVSession* session = stream;
        shared->result = c.openUrl ? api_->OpenURL(session, kSecondUrl) : api_->Play(session, 1.0f, &actual);
        shared->done = true;
    });
    FailTheReader();
    WaitFor([&] { return shared->waiting.load(); }, "the callback");
    End(c.how);
    WaitFor([&] { return shared->done.load(); }, "the callback's call");
    EXPECT_EQ(shared->result.load(), kPlayerFailure);
    ExpectNothingOpen();
    std::vector<std::string> calls = ControlCalls();
    auto terminated = std::find(calls.begin(), calls.end(), "WV_Terminate");
    ASSERT_NE(terminated, calls.end());
    EXPECT_EQ(std::vector<std::string>(terminated + 1, calls.end()), std::vector<std::string>{})
        << "nothing is called after the library's end";
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Calls, DuringCloseTest,
    ::testing::Values(DuringCase{"Close, error callback plays", Ending::kClose, kError_, false},
        DuringCase{"Close, stopped callback opens", Ending::kClose, kStopped_, true},
        DuringCase{"Terminate, error callback opens", Ending::kTerminate, kError_, true},
        DuringCase{"Terminate, stopped callback plays", Ending::kTerminate, kStopped_, false}));

// Terminate's own stopped event: its callback opens nothing either. Close's own stopped event
// belongs to what comes after the close: its callback may open the next stream.
TEST_F(CloseTest, TerminatesStoppedCallbackOpensNothingButClosesMayOpenTheNextStream)
{
    struct Shared {
        std::atomic<int> calls{0};
        std::atomic<int> result{0};
    };
    auto shared = std::make_shared<Shared>();
    WVSession* next = nullptr;
    OnEventDo([this, shared, &next](int event) {
        if (event != kStopped_ || shared->calls.fetch_add(1) > 0)
            return;
        shared->result = api_->OpenURL(next, kSecondUrl);
    });
    DriveTo(kPlaying);
    WVPlaybackAPI::Terminate();
    EXPECT_EQ(shared->calls.load(), 1);
    EXPECT_EQ(shared->result.load(), kPlayerFailure);
    EXPECT_EQ(next, nullptr);
    ExpectNothingOpen();

    ConfigureEvents();
    shared->calls = 0;
    ASSERT_EQ(Open(), WV_Status_OK);
    ASSERT_EQ(Close(), WV_Status_OK);
    EXPECT_EQ(shared->result.load(), WV_Status_OK);
    EXPECT_NE(next, nullptr);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    OnEventDo(nullptr);
    session_ = next;
}

}  // namespace
}  // namespace wvtest
