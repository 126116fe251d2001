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

// A call with the session of the first stream after one or two more OpenURLs have ended it, while
// the last stream plays; or with no session at all. The library frees torn-down sessions and hands
// the block freed last to the next set-up, as a device library may: the first stream's session
// stays set up until the caller closes it, so that no later stream gets its address.
struct StaleCase {
    std::string name;
    int opens;  // OpenURLs in all
    bool none;  // no session instead of the first stream's
    std::function<std::string(WVPlaybackAPI*, WVSession*&)> call;
    std::string answer;
    std::vector<std::string> calls;  // the calls it makes to the library and the player
    const char* console;
};

void PrintTo(const StaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class StaleSessionTest : public CloseTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleSessionTest, CallActsOnNoOtherStreamAndNothingStaysSetUpOnceTheCallerHasClosedIt)
{
    const StaleCase& c = GetParam();
    wvclientstandin::FreeSessions(true);
    wvclientstandin::SetData(wvclientstandin::DataScript{});  // endless streams
    DriveTo(kPlaying);
    std::vector<WVSession*> held = {session_};
    for (int open = 1; open < c.opens; ++open) {
        // The next stream opens on another thread, as a user's other thread may do.
        std::thread([this] { EXPECT_EQ(api_->OpenURL(session_, kSecondUrl), WV_Status_OK); }).join();
        held.push_back(session_);
    }
    ASSERT_EQ(Play(), WV_Status_OK);
    WaitFor([] { return vexapbstandin::Pushed().size() >= 2; }, "a chunk of the last stream");
    size_t mark = CallLog().size();
    std::vector<int> events = Events();
    WVSession* none = nullptr;

    EXPECT_EQ(c.call(api_, c.none ? none : held[0]), c.answer);
    EXPECT_EQ(ControlCalls(mark), c.calls);
    EXPECT_EQ(Events(), events);
    EXPECT_EQ(CurrentState(), kPlaying);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
    EXPECT_EQ(wvclientstandin::OpenSessions(), c.opens - static_cast<int>(c.calls.size()));
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u) << "a torn-down session went to the library";
    size_t pushed = vexapbstandin::Pushed().size();
    WaitFor([&] { return vexapbstandin::Pushed().size() > pushed; }, "the last stream to play on");
    EXPECT_THAT(Console(), ::testing::HasSubstr(c.console));

    // The caller closes every session it holds: nothing is set up any more, and the library's
    // start-up ends with the last one.
    for (WVSession*& session : held)
        EXPECT_EQ(api_->Close(session), WV_Status_OK);
    session_ = nullptr;
    EXPECT_EQ(wvclientstandin::OpenSessions(), 0);
    ExpectNothingOpen();
    EXPECT_EQ(CallCount("WV_Terminate"), 1u);
    EXPECT_EQ(ControlCalls().back(), "WV_Terminate");
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u);
}

std::string Status(WVStatus status)
{
    return std::to_string(status);
}

std::vector<StaleCase> StaleCases()
{
    const char* const kRefused = "is not the open stream's, just return";
    const std::vector<std::string> kNone;
    std::vector<StaleCase> cases;
    for (int opens : {2, 3}) {
        auto add = [&](const char* name, bool none, std::function<std::string(WVPlaybackAPI*, WVSession*&)> call,
                       std::string answer, std::vector<std::string> calls, const char* console) {
            cases.push_back(StaleCase{
                std::string(name) + (opens == 2 ? "" : ", third stream"), opens, none, call, answer, calls, console});
        };
        add(
            "Close", false, [](WVPlaybackAPI* api, WVSession*& s) { return Status(api->Close(s)); }, "200",
            {"WV_Teardown"}, "Close replaced session");
        add(
            "Stop", false, [](WVPlaybackAPI* api, WVSession*& s) { return Status(api->Stop(s)); }, "200", kNone,
            kRefused);
        add(
            "Pause", false, [](WVPlaybackAPI* api, WVSession*& s) { return Status(api->Pause(s)); }, "200", kNone,
            kRefused);
        add(
            "Play", false,
            [](WVPlaybackAPI* api, WVSession*& s) {
                float actual = 0;
                return Status(api->Play(s, 1.0f, &actual));
            },
            "2008", kNone, kRefused);
        add(
            "GetDuration", false, [](WVPlaybackAPI* api, WVSession*& s) { return api->GetDuration(s, "hh"); },
            "00:00:00.000", kNone, kRefused);
        add(
            "Close, no session", true, [](WVPlaybackAPI* api, WVSession*& s) { return Status(api->Close(s)); }, "200",
            kNone, kRefused);
        add(
            "Play, no session", true,
            [](WVPlaybackAPI* api, WVSession*& s) {
                float actual = 0;
                return Status(api->Play(s, 1.0f, &actual));
            },
            "2008", kNone, kRefused);
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Calls, StaleSessionTest, ::testing::ValuesIn(StaleCases()));

// Terminate tears down every session still set up, those of the streams that later OpenURLs ended
// too, and only then ends the library's start-up.
TEST_F(CloseTest, TerminateTearsDownTheSessionsOfReplacedStreams)
{
    wvclientstandin::FreeSessions(true);
    DriveTo(kPlaying);
    ASSERT_EQ(Open(kSecondUrl), WV_Status_OK);
    ASSERT_EQ(Open(kSecondUrl), WV_Status_OK);
    ASSERT_EQ(Play(), WV_Status_OK);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 3);
    size_t mark = CallLog().size();
    WVPlaybackAPI::Terminate();
    session_ = nullptr;
    ExpectNothingOpen();
    std::vector<std::string> calls = ControlCalls(mark);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "WV_Teardown"), 3);
    EXPECT_EQ(calls.back(), "WV_Terminate");
    EXPECT_EQ(CallCount("WV_Terminate"), 1u);
    EXPECT_EQ(wvclientstandin::TornDownSessionCalls(), 0u);
    EXPECT_THAT(Events(), ::testing::ElementsAre(kPlaying_, kStopped_, kStopped_, kPlaying_, kStopped_));
}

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

// A failed reader's error callback, an event sent before a Close or Terminate, calls once the test's
// thread has ended the stream and opened and played the next one: the call is refused and changes
// nothing of the next stream, which plays on with its events reaching the user.
struct AfterCase {
    const char* name;
    Ending how;
    std::function<int(WVPlaybackAPI*)> call;  // its answer (0 for Terminate)
    int answer;
};

void PrintTo(const AfterCase& c, std::ostream* os)
{
    *os << c.name;
}

class AfterCloseTest : public CloseTest, public ::testing::WithParamInterface<AfterCase> {};

TEST_P(AfterCloseTest, CallOfAnEarlierEventsCallbackChangesNothingOfTheNextStream)
{
    const AfterCase c = GetParam();
    struct Shared {
        std::atomic<bool> waiting{false};
        std::atomic<bool> next{false};
        std::atomic<bool> done{false};
        std::atomic<int> result{-1};
    };
    auto shared = std::make_shared<Shared>();
    PlayUntilPending();
    OnEventDo([shared, c](int event) {
        if (event != kError_ || shared->waiting.exchange(true))
            return;
        HoldUntil([shared] { return shared->next.load(); }, "the next stream's play");
        shared->result = c.call(WVPlaybackAPI::Instance());
        shared->done = true;
    });
    FailTheReader();
    WaitFor([&] { return shared->waiting.load(); }, "the callback");
    End(c.how);
    if (c.how == Ending::kTerminate)
        ConfigureEvents();
    wvclientstandin::SetData(wvclientstandin::DataScript{});  // an endless stream
    vexapbstandin::SetAutoConsume(true);
    ASSERT_EQ(Open(kSecondUrl), WV_Status_OK);
    ASSERT_EQ(Play(), WV_Status_OK);
    shared->next = true;
    WaitFor([&] { return shared->done.load(); }, "the callback's call");
    EXPECT_EQ(shared->result.load(), c.answer);

    EXPECT_EQ(CurrentState(), kPlaying);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
    EXPECT_EQ(wvclientstandin::OpenSessions(), 1);
    ASSERT_EQ(Pause(), WV_Status_OK);
    WaitFor([this] { return EventsDelivered() && !Events().empty() && Events().back() == kPaused_; },
        "the next stream's paused event");
    EXPECT_EQ(CallCount("WV_Initialize"), 0u);
    ASSERT_EQ(Close(), WV_Status_OK);
    ASSERT_EQ(Open(), WV_Status_OK);
    EXPECT_EQ(wvclientstandin::Setups().back().credentials.deviceID, "") << "the callback's credentials";
}

WVCredentials CallbacksCredentials()
{
    WVCredentials credentials;
    credentials.deviceID = "from an earlier event's callback";
    return credentials;
}

void NoEvents(WVPlaybackAPI::WVEventType, const std::string&, void*) {}

INSTANTIATE_TEST_SUITE_P(Calls, AfterCloseTest, ::testing::ValuesIn([] {
    std::vector<AfterCase> cases;
    for (Ending how : {Ending::kClose, Ending::kTerminate}) {
        auto add = [&](const char* name, std::function<int(WVPlaybackAPI*)> call, int answer) {
            cases.push_back(AfterCase{name, how, call, answer});
        };
        bool close = how == Ending::kClose;
        add(
            close ? "Close, Terminate" : "Terminate, Terminate",
            [](WVPlaybackAPI*) {
                WVPlaybackAPI::Terminate();
                return 0;
            },
            0);
        add(
            close ? "Close, no event callback" : "Terminate, no event callback",
            [](WVPlaybackAPI* api) { return static_cast<int>(api->ConfigureEventCallback(nullptr, nullptr)); },
            kPlayerFailure);
        add(
            close ? "Close, another event callback" : "Terminate, another event callback",
            [](WVPlaybackAPI* api) { return static_cast<int>(api->ConfigureEventCallback(NoEvents, nullptr)); },
            kPlayerFailure);
        add(
            close ? "Close, Initialize" : "Terminate, Initialize",
            [](WVPlaybackAPI* api) { return static_cast<int>(api->Initialize()); }, kPlayerFailure);
        add(
            close ? "Close, credentials" : "Terminate, credentials",
            [](WVPlaybackAPI* api) { return static_cast<int>(api->ConfigureCredentials(CallbacksCredentials())); },
            kPlayerFailure);
    }
    return cases;
}()));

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
