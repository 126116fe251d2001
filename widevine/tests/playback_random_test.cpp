// Playbacks driven at random: in each, several application threads and the user's event callback
// call OpenURL, Play, Pause, Stop, Close and Terminate in random order while the library and the
// player fail at random, and in half of them the library frees torn-down sessions and hands their
// addresses out again. The threads call in rounds, one call each per round; a callback may first
// wait for a Close or Terminate to begin and act during it. After every round, the state events the
// user has received end in the adapter's state; nothing may hang or abort, no session the adapter
// has torn down reaches the library, and once the last Terminate (with the callbacks still acting)
// has returned nothing is left open: no player, no session, no reader thread, no push buffer
// outside the player's pool.
//
// Reproducible as far as threads allow: the seed is printed; WV_RANDOM_SEED sets another one and
// WV_RANDOM_PLAYBACKS the number of playbacks. Bounded: every actor makes a fixed number of calls.
#include <cstdlib>
#include <map>
#include <random>
#include <system_error>

#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using namespace wvplayback;

constexpr uint32_t kDefaultSeed = 20261215;
constexpr int kDefaultPlaybacks = 60;
constexpr int kThreads = 3;           // application threads
constexpr int kRounds = 4;            // per playback; each thread makes one call per round
constexpr int kCallsPerCallback = 4;  // per playback, over all events
constexpr int kNoEvent = -1;
constexpr int kUnknown = -2;  // the record began in a state no event announces

// kRun lets the reader go on: the actor waits until the reader has made a few more calls to the
// library or the player (at most 20 ms: there may be no reader).
enum Op { kOpen, kPlay, kPause, kStop, kClose, kTerminate, kRun, kOps };
const char* const kOpNames[] = {"OpenURL", "Play", "Pause", "Stop", "Close", "Terminate", "run"};

// The state event the user has received last, in each state that an event announces (none: no
// event at all yet). A failed play, pause or teardown leaves states 1, 3 and 5 without an event.
const std::map<int, std::vector<int>> kLastStateEvent = {
    {kIdle, {kNoEvent, kStopped_}},
    {kPlaying, {kPlaying_}},
    {kPaused, {kPaused_}},
    {kStopped, {kStopped_}},
};

uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

void NoThread()
{
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

// One fault of the library, the player or the system, set for a whole playback.
struct Fault {
    const char* what;
    std::function<void(std::mt19937&)> set;
};

void ScriptData(std::mt19937& rng)
{
    const size_t pieces[] = {4096, 50000, kChunk};
    wvclientstandin::DataScript data;
    data.pieceSize = pieces[rng() % 3];
    data.length = (rng() % 5) * kChunk + rng() % kChunk;
    for (int i = 0, n = static_cast<int>(rng() % 4); i < n; ++i)
        data.statuses.push_back(rng() % 3 == 0 ? WV_Status_Data_Warning : WV_Status_Data_2000);
    if (rng() % 2 == 0)
        data.statuses.push_back(static_cast<WVStatus>(2010));  // a read error early on
    data.end = rng() % 2 == 0 ? WV_Status_OK : static_cast<WVStatus>(2010);
    if (rng() % 5 == 0)
        data.overstated = {static_cast<size_t>(rng() % 40)};
    wvclientstandin::SetData(data);
}

const Fault kFaults[] = {
    {"no push buffer", [](std::mt19937&) { vexapbstandin::SetResult("IVexaPb_Ctrl_GetBuffer", -7); }},
    {"no push buffer", [](std::mt19937&) { vexapbstandin::SetResult("IVexaPb_Ctrl_GetBuffer", -7); }},
    {"player play fails", [](std::mt19937&) { vexapbstandin::SetResult("IVexaPb_Ctrl_Play", -2); }},
    {"player pause fails", [](std::mt19937&) { vexapbstandin::SetResult("IVexaPb_Ctrl_Pause", -4); }},
    {"player opens no player", [](std::mt19937&) { vexapbstandin::SetResult("IVexaPb_Ctrl_Open", -3); }},
    {"WV_Setup fails", [](std::mt19937&) { wvclientstandin::SetResult("WV_Setup", static_cast<WVStatus>(2005)); }},
    {"no copy protection",
        [](std::mt19937&) { wvclientstandin::SetResult("WV_Info_GetCopyProtection", static_cast<WVStatus>(2005)); }},
    {"WV_Play fails", [](std::mt19937&) { wvclientstandin::SetResult("WV_Play", static_cast<WVStatus>(2004)); }},
    {"WV_Pause fails", [](std::mt19937&) { wvclientstandin::SetResult("WV_Pause", static_cast<WVStatus>(2009)); }},
    {"WV_Teardown fails",
        [](std::mt19937&) { wvclientstandin::SetResult("WV_Teardown", static_cast<WVStatus>(2006)); }},
    {"one push buffer", [](std::mt19937&) { vexapbstandin::SetBufferCount(1); }},
    {"the player plays nothing", [](std::mt19937&) { vexapbstandin::SetAutoConsume(false); }},
    {"no reader thread", [](std::mt19937&) { SetThreadStartHook(NoThread); }},
};

void ClearFaults()
{
    for (const char* call : {"IVexaPb_Ctrl_GetBuffer", "IVexaPb_Ctrl_Play", "IVexaPb_Ctrl_Pause", "IVexaPb_Ctrl_Open"})
        vexapbstandin::SetResult(call, IVEXA_PB_CTRL_OK);
    for (const char* call : {"WV_Setup", "WV_Info_GetCopyProtection", "WV_Play", "WV_Pause", "WV_Teardown"})
        wvclientstandin::SetResult(call, WV_Status_OK);
    SetThreadStartHook(nullptr);
}

class RandomPlaybackTest : public PlaybackTest {
protected:
    std::chrono::seconds TimeLimit() const override { return std::chrono::seconds(300); }

    // The one instance as a user gets it: after a Terminate a new one, which needs the callback.
    WVPlaybackAPI* Api()
    {
        WVPlaybackAPI* api = WVPlaybackAPI::Instance();
        api->ConfigureEventCallback(OnRandomEvent, this);
        return api;
    }

    void Do(Op op)
    {
        WVSession* session = shared_.load();
        float actual = 0;
        switch (op) {
        case kOpen:
            session = nullptr;
            Api()->OpenURL(session, "http://127.0.0.1/random.wvm");
            if (session != nullptr)
                shared_ = session;
            break;
        case kPlay:
            Api()->Play(session, 1.0f, &actual);
            break;
        case kPause:
            Api()->Pause(session);
            break;
        case kStop:
            Api()->Stop(session);
            break;
        case kClose:
            Api()->Close(session);
            break;
        case kTerminate:
            terminatesBegun_.fetch_add(1);
            WVPlaybackAPI::Terminate();
            terminatesEnded_.fetch_add(1);
            break;
        case kRun: {
            uint64_t until = Progress() + 4;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
            while (Progress() < until && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            break;
        }
        case kOps:
            break;
        }
        calls_[op].fetch_add(1);
    }

    // Calls the readers have made to the library and the player.
    uint64_t Progress() { return wvclientstandin::DataCalls() + bufferCalls_.load(); }

    static void OnRandomEvent(WVPlaybackAPI::WVEventType event, const std::string&, void* userData)
    {
        auto* self = static_cast<RandomPlaybackTest*>(userData);
        self->inCallback_.fetch_add(1);
        Op op = kOps;
        bool duringClose = false;
        {
            std::lock_guard<std::mutex> lock(self->callbackMutex_);
            self->received_.push_back(event);
            if (!self->quiet_ && self->callbackCalls_ > 0) {
                --self->callbackCalls_;
                op = static_cast<Op>(self->callbackRng_() % kRun);  // the reader may be this thread
                duringClose = self->callbackRng_() % 2 == 0;
            }
        }
        if (op != kOps) {
            if (duringClose) {
                // Until a Close or Terminate tears a stream down, or no application thread has a
                // call left to make.
                uint64_t seen = self->teardowns_.load();
                HoldUntil([self, seen] { return self->teardowns_.load() != seen || self->callsLeft_.load() == 0; },
                    "a close to act in");
                self->duringClose_.fetch_add(1);
            }
            self->fromCallback_.fetch_add(1);
            self->Do(op);
        }
        self->events_[event == WVPlaybackAPI::WV_Event_Error ? 1 : 0].fetch_add(1);
        self->inCallback_.fetch_sub(1);
    }

    // The state events received up to the state's moment end in the state. Events still on their
    // way (from a callback that holds, or from a reader's thread) are waited for.
    void CheckLastStateEvent(const char* when)
    {
        StateAndEvents now = CurrentStateAndEvents();
        const size_t upTo = static_cast<size_t>(now.eventsSent - eventsBefore_);
        std::vector<int> received;
        WaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(callbackMutex_);
                received = received_;
                return received.size() >= upTo;
            },
            "the events sent");
        received.assign(
            received.begin() + static_cast<long>(recordBegins_), received.begin() + static_cast<long>(upTo));
        int last = knownBefore_;
        for (int event : received)
            if (event != kError_)
                last = event;
        auto expected = kLastStateEvent.find(now.state);
        if (expected == kLastStateEvent.end())
            return;
        ASSERT_THAT(expected->second, ::testing::Contains(last))
            << "state " << now.state << " " << when << ", events " << ::testing::PrintToString(received);
        ++checks_;
    }

    // The number of Terminates begun, once none is under way.
    uint64_t QuietTerminates()
    {
        uint64_t begun = 0;
        WaitFor(
            [&] {
                begun = terminatesBegun_.load();
                return begun == terminatesEnded_.load();
            },
            "a Terminate to end");
        return begun;
    }

    // Begins the user's record of state events anew, from what the state announces now (the
    // callback configured), once no Terminate is under way.
    void Resync()
    {
        recordTerminates_ = QuietTerminates();
        Api();
        StateAndEvents now = CurrentStateAndEvents();
        static const std::map<int, int> kAnnounced = {
            {kIdle, kNoEvent}, {kPlaying, kPlaying_}, {kPaused, kPaused_}, {kStopped, kStopped_}};
        auto announced = kAnnounced.find(now.state);
        knownBefore_ = announced != kAnnounced.end() ? announced->second : kUnknown;
        recordBegins_ = static_cast<size_t>(now.eventsSent - eventsBefore_);
        ++resyncs_;
    }

    void ExpectNothingOpen(const char* when)
    {
        EXPECT_EQ(vexapbstandin::OpenPlayers(), 0) << when;
        EXPECT_EQ(wvclientstandin::OpenSessions(), 0) << when;
        EXPECT_EQ(CurrentState(), kIdle) << when;
        EXPECT_EQ(PlayerHandle(), -1) << when;
    }

    std::atomic<WVSession*> shared_{nullptr};
    std::atomic<uint64_t> bufferCalls_{0};
    std::atomic<uint64_t> teardowns_{0};
    std::atomic<uint64_t> terminatesBegun_{0};
    std::atomic<uint64_t> terminatesEnded_{0};
    std::atomic<int> callsLeft_{0};  // calls of the round's application threads not yet begun
    std::atomic<bool> quiet_{false};
    std::atomic<int> inCallback_{0};
    std::atomic<int> fromCallback_{0};
    std::atomic<int> duringClose_{0};
    std::atomic<int> calls_[kOps] = {};
    std::atomic<int> events_[2] = {};  // other events, error events
    int checks_ = 0;
    int resyncs_ = 0;
    // The events received in a playback are those sent from eventsBefore_ on, in order; the record of
    // state events begins at recordBegins_ of them, after the state event knownBefore_.
    uint64_t eventsBefore_ = 0;
    uint64_t recordTerminates_ = 0;  // Terminates begun before the record began
    size_t recordBegins_ = 0;
    int knownBefore_ = kNoEvent;
    std::mutex callbackMutex_;  // guards the members below
    std::mt19937 callbackRng_;
    int callbackCalls_ = 0;
    std::vector<int> received_;
};

TEST_F(RandomPlaybackTest, OperationsFromSeveralThreadsAndTheCallbackWithFaultsKeepTheEventsInOrderAndLeaveNothingOpen)
{
    const uint32_t seed = EnvNumber("WV_RANDOM_SEED", kDefaultSeed);
    const int playbacks = static_cast<int>(EnvNumber("WV_RANDOM_PLAYBACKS", kDefaultPlaybacks));
    PrintToTerminal("random playbacks: seed " + std::to_string(seed) + " (WV_RANDOM_SEED), " +
        std::to_string(playbacks) + " playbacks (WV_RANDOM_PLAYBACKS)\n");
    ::testing::Test::RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 rng(seed);
    int faults = 0;
    int freeing = 0;
    for (int playback = 0; playback < playbacks; ++playback) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", playback " + std::to_string(playback));
        HangDetector hang(std::chrono::seconds(60));
        ScriptData(rng);
        if (rng() % 2 == 0) {
            wvclientstandin::FreeSessions(true);
            ++freeing;
        }
        for (const Fault& f : kFaults) {
            if (rng() % 6 == 0) {
                f.set(rng);
                ++faults;
            }
        }
        {
            std::lock_guard<std::mutex> lock(callbackMutex_);
            callbackRng_.seed(rng());
            callbackCalls_ = kCallsPerCallback;
        }
        vexapbstandin::SetCallObserver([this](const vexapbstandin::Call& call) {
            if (call.name == "IVexaPb_Ctrl_GetBuffer")
                bufferCalls_.fetch_add(1);
        });
        wvclientstandin::Recorder().SetObserver([this](const std::string& line) {
            if (line.rfind("WV_Teardown", 0) == 0)
                teardowns_.fetch_add(1);
        });
        {
            std::lock_guard<std::mutex> lock(callbackMutex_);
            received_.clear();
        }
        eventsBefore_ = CurrentStateAndEvents().eventsSent;
        recordTerminates_ = QuietTerminates();
        recordBegins_ = 0;
        knownBefore_ = kNoEvent;
        quiet_ = false;
        for (int round = 0; round <= kRounds; ++round) {
            // Round 0: the test's thread opens and plays; then each thread makes one call.
            uint64_t terminates = QuietTerminates();
            if (terminates != recordTerminates_) {
                // A callback's Terminate came between two rounds: events of the old stream may
                // have gone out before the next configuration of the callback, and none was sent.
                Resync();
                terminates = recordTerminates_;
            }
            Api();
            std::vector<Op> ops;
            if (round == 0)
                ops = {kOpen, kPlay};
            else
                for (int t = 0; t < kThreads; ++t)
                    ops.push_back(static_cast<Op>(rng() % kOps));
            callsLeft_ = static_cast<int>(round == 0 ? 0 : ops.size());
            std::vector<std::thread> threads;
            if (round == 0) {
                for (Op op : ops)
                    Do(op);
            } else {
                for (Op op : ops) {
                    threads.emplace_back([this, op] {
                        --callsLeft_;
                        Do(op);
                    });
                }
            }
            for (std::thread& t : threads)
                t.join();
            if (terminatesBegun_.load() == terminates) {
                ASSERT_NO_FATAL_FAILURE(CheckLastStateEvent("after a round"));
            } else {
                // A Terminate took the instance back while other actors called: a call between the
                // next Instance() and the configuration of its callback sends no event.
                Resync();
            }
        }
        // The last Terminate, while the callbacks still act: once it has returned, nothing is open,
        // whatever the callbacks still running call.
        ClearFaults();
        uint64_t terminates = QuietTerminates();
        Api();
        WVPlaybackAPI::Terminate();
        ExpectNothingOpen("once Terminate has returned");
        quiet_ = true;
        WaitFor(
            [this] { return inCallback_.load() == 0 && EventsDelivered() && vexapbstandin::LiveBufferThreads() == 0; },
            "the callbacks and the readers to end");
        ExpectNothingOpen("once the callbacks have returned");
        if (terminatesBegun_.load() == terminates && terminates == recordTerminates_) {
            ASSERT_NO_FATAL_FAILURE(CheckLastStateEvent("after the last Terminate"));
        }
        ASSERT_EQ(vexapbstandin::LostBuffers(), 0) << "a push buffer never went back to the player";
        ASSERT_EQ(wvclientstandin::TornDownSessionCalls(), 0u) << "a torn-down session went to the library";
        ASSERT_FALSE(HasFailure());
        vexapbstandin::Reset();
        wvclientstandin::Reset();
        shared_ = nullptr;
    }
    std::string counts;
    for (int op = 0; op < kOps; ++op)
        counts += std::string(" ") + kOpNames[op] + " " + std::to_string(calls_[op].load());
    PrintToTerminal("calls:" + counts + "; " + std::to_string(fromCallback_.load()) + " from the callback, " +
        std::to_string(duringClose_.load()) + " of them after waiting for a close; " + std::to_string(faults) +
        " faults; " + std::to_string(freeing) + " playbacks on a library that frees sessions; events " +
        std::to_string(events_[0].load()) + ", error events " + std::to_string(events_[1].load()) + "; " +
        std::to_string(checks_) + " checks of the last state event, " + std::to_string(resyncs_) +
        " records begun anew after a Terminate among other calls\n");
    EXPECT_GT(fromCallback_.load(), 0);
    EXPECT_GT(duringClose_.load(), 0);
    EXPECT_GT(events_[1].load(), 0);
    api_ = Api();  // TearDown closes with it
}

}  // namespace
}  // namespace wvtest
