// Playbacks driven at random: in each, the test's thread, a second thread and the user's event
// callback call OpenURL, Play, Pause, Stop, Close and Terminate in random order while the library
// and the player fail at random. Nothing may hang or abort, and once Terminate has returned nothing
// is left open: no player, no session, no reader thread, no push buffer outside the player's pool.
//
// Reproducible: the seed is printed; WV_RANDOM_SEED sets another one and WV_RANDOM_PLAYBACKS the
// number of playbacks. Bounded: every actor makes a fixed number of calls.
#include <cstdlib>
#include <random>

#include "PlaybackFixture.h"

namespace wvtest {
namespace {

using namespace wvplayback;

constexpr uint32_t kDefaultSeed = 20261215;
constexpr int kDefaultPlaybacks = 100;
constexpr int kCallsPerThread = 8;
constexpr int kCallsPerCallback = 4;  // per playback, over all events

// kRun lets the reader go on: the actor waits until the reader has made a few more calls to the
// library or the player (at most 20 ms: there may be no reader).
enum Op { kOpen, kPlay, kPause, kStop, kClose, kTerminate, kRun, kOps };
const char* const kOpNames[] = {"OpenURL", "Play", "Pause", "Stop", "Close", "Terminate", "run"};

uint32_t EnvNumber(const char* name, uint32_t fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : fallback;
}

// One fault of the library or the player, set for a whole playback.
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
};

void ClearFaults()
{
    for (const char* call : {"IVexaPb_Ctrl_GetBuffer", "IVexaPb_Ctrl_Play", "IVexaPb_Ctrl_Pause", "IVexaPb_Ctrl_Open"})
        vexapbstandin::SetResult(call, IVEXA_PB_CTRL_OK);
    for (const char* call : {"WV_Setup", "WV_Info_GetCopyProtection", "WV_Play", "WV_Pause", "WV_Teardown"})
        wvclientstandin::SetResult(call, WV_Status_OK);
}

class RandomPlaybackTest : public PlaybackTest {
protected:
    std::chrono::seconds TimeLimit() const override { return std::chrono::seconds(240); }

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
            WVPlaybackAPI::Terminate();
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
        if (!self->quiet_ && self->callbackCalls_.fetch_sub(1) > 0) {
            Op op;
            {
                std::lock_guard<std::mutex> lock(self->callbackMutex_);
                op = static_cast<Op>(self->callbackRng_() % kRun);  // the reader may be this thread
            }
            self->fromCallback_.fetch_add(1);
            self->Do(op);
        }
        self->events_[event == WVPlaybackAPI::WV_Event_Error ? 1 : 0].fetch_add(1);
        self->inCallback_.fetch_sub(1);
    }

    std::atomic<WVSession*> shared_{nullptr};
    std::atomic<uint64_t> bufferCalls_{0};
    std::atomic<bool> quiet_{false};
    std::atomic<int> callbackCalls_{0};
    std::atomic<int> inCallback_{0};
    std::atomic<int> fromCallback_{0};
    std::atomic<int> calls_[kOps] = {};
    std::atomic<int> events_[2] = {};  // other events, error events
    std::mutex callbackMutex_;
    std::mt19937 callbackRng_;
};

TEST_F(RandomPlaybackTest, OperationsFromTwoThreadsAndTheCallbackWithFaultsLeaveNothingOpen)
{
    const uint32_t seed = EnvNumber("WV_RANDOM_SEED", kDefaultSeed);
    const int playbacks = static_cast<int>(EnvNumber("WV_RANDOM_PLAYBACKS", kDefaultPlaybacks));
    PrintToTerminal("random playbacks: seed " + std::to_string(seed) + " (WV_RANDOM_SEED), " +
        std::to_string(playbacks) + " playbacks (WV_RANDOM_PLAYBACKS)\n");
    ::testing::Test::RecordProperty("seed", static_cast<int>(seed));
    std::mt19937 rng(seed);
    int faults = 0;
    for (int playback = 0; playback < playbacks; ++playback) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", playback " + std::to_string(playback));
        HangDetector hang(std::chrono::seconds(60));
        ScriptData(rng);
        for (const Fault& f : kFaults) {
            if (rng() % 6 == 0) {
                f.set(rng);
                ++faults;
            }
        }
        {
            std::lock_guard<std::mutex> lock(callbackMutex_);
            callbackRng_.seed(rng());
        }
        vexapbstandin::SetCallObserver([this](const vexapbstandin::Call& call) {
            if (call.name == "IVexaPb_Ctrl_GetBuffer")
                bufferCalls_.fetch_add(1);
        });
        callbackCalls_ = kCallsPerCallback;
        quiet_ = false;
        const uint32_t secondSeed = rng();
        std::thread second([this, secondSeed] {
            std::mt19937 r(secondSeed);
            for (int i = 0; i < kCallsPerThread; ++i)
                Do(static_cast<Op>(r() % kOps));
        });
        Do(kOpen);
        Do(kPlay);
        for (int i = 0; i < kCallsPerThread; ++i)
            Do(static_cast<Op>(rng() % kOps));
        second.join();

        quiet_ = true;
        WaitFor([this] { return inCallback_.load() == 0; }, "the callbacks to return");
        ClearFaults();
        WVPlaybackAPI::Terminate();
        ASSERT_EQ(vexapbstandin::OpenPlayers(), 0);
        ASSERT_EQ(wvclientstandin::OpenSessions(), 0);
        // Failed readers are not waited for: they end on their own.
        WaitFor([] { return vexapbstandin::LiveBufferThreads() == 0; }, "every reader's end");
        ASSERT_EQ(vexapbstandin::LostBuffers(), 0) << "a push buffer never went back to the player";
        ASSERT_EQ(CurrentState(), kIdle);
        ASSERT_EQ(PlayerHandle(), -1);
        vexapbstandin::Reset();
        wvclientstandin::Reset();
        shared_ = nullptr;
    }
    std::string counts;
    for (int op = 0; op < kOps; ++op)
        counts += std::string(" ") + kOpNames[op] + " " + std::to_string(calls_[op].load());
    PrintToTerminal("calls:" + counts + "; " + std::to_string(fromCallback_.load()) + " from the callback; " +
        std::to_string(faults) + " faults; events " + std::to_string(events_[0].load()) + ", error events " +
        std::to_string(events_[1].load()) + "\n");
    EXPECT_GT(fromCallback_.load(), 0);
    EXPECT_GT(events_[1].load(), 0);
    api_ = Api();  // TearDown closes with it
}

}  // namespace
}  // namespace wvtest
