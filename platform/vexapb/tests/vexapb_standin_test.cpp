// The stand-in media player control: call records and the common call log, scripted results,
// deep copies of the records it is given, events on the player thread, no callback after Close,
// push buffers and the simulated stream.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "FileText.h"
#include "TempFiles.h"
#include "VexaPbStandin.h"

namespace {

using ::testing::ElementsAre;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// One callback invocation as the test saw it: the event, its data word, the tag it was handed and
// the thread it ran on, so a test can check both order and thread.
struct Received {
    IVEXA_PB_CTRL_EVENT_T event;
    uintptr_t data;
    void* tag;
    std::thread::id thread;
    // For event 16 the data is the address of an HLS record, so its text is read while the
    // callback runs; only the raw address is kept for later.
    std::string detail;  // read from the HLS record during the call
};

// g_m guards g_received, which the player thread appends to while the test thread reads it.
// g_during is set only in SetUp, TearDown and test bodies, and Reset has waited for the player
// threads before TearDown clears it.
std::mutex g_m;
std::vector<Received> g_received;
std::function<void(IVEXA_PB_CTRL_EVENT_T)> g_during;  // runs inside the callback

// The callback OpenWithCallback registers. It runs on the player thread, records the event under
// g_m, then runs the test's hook outside the lock, so a hook that blocks or calls into the player
// does not hold g_m.
int Callback(IVEXA_PB_CTRL_EVENT_T event, void* tag, uintptr_t data)
{
    std::string detail;
    if (event == IVEXA_PB_CTRL_EVENT_HLS_NFY) {
        // A bit-rate record with two variants gives "kind 0 n=2"; a content record gives "kind 4 "
        // followed by its date-time; other kinds show only their number.
        const auto* r = reinterpret_cast<const IVEXA_PB_CTRL_HLS_NFY_T*>(data);
        detail = "kind " + std::to_string(r->eType);
        if (r->eType == IVEXA_PB_CTRL_HLS_CB_CONTENT_INFO)
            detail += " " + std::string(r->u.tContent.szDateTime);
        if (r->eType == IVEXA_PB_CTRL_HLS_CB_BR_INFO)
            detail += " n=" + std::to_string(r->u.tBrInfo.u4Num);
    }
    {
        std::lock_guard<std::mutex> lock(g_m);
        g_received.push_back({event, data, tag, std::this_thread::get_id(), detail});
    }
    if (g_during)
        g_during(event);
    // Always answers 0; the player's reaction to other results is not tested here.
    return 0;
}

// Returns a copy taken under the lock, so the caller can walk it while the player thread keeps
// appending.
std::vector<Received> ReceivedEvents()
{
    std::lock_guard<std::mutex> lock(g_m);
    return g_received;
}

// One text per event, with a space before any detail: BUFF_READY gives "12", a content record
// gives "16 kind 4 2012-05-01T19:05:30Z".
std::vector<std::string> Details()
{
    std::vector<std::string> out;
    for (const Received& r : ReceivedEvents())
        out.push_back(std::to_string(r.event) + (r.detail.empty() ? "" : " " + r.detail));
    return out;
}

class VexaPbStandinTest : public ::testing::Test {
protected:
    // Reset comes first: it closes every player and waits for its thread, so no leftover callback
    // can append after g_received is cleared.
    void SetUp() override
    {
        vexapbstandin::Reset();
        std::lock_guard<std::mutex> lock(g_m);
        g_received.clear();
        g_during = nullptr;
    }
    void TearDown() override
    {
        // Reset again before g_during is cleared, because a hook can capture the finished test's
        // locals by reference and must not run once they are gone.
        vexapbstandin::Reset();
        g_during = nullptr;
    }

    // Opens a player with the given source and registers Callback with &tag_. It uses EXPECT
    // rather than ASSERT because gtest's ASSERT macros need a void function; on failure the
    // returned handle may be -1.
    int OpenWithCallback(uint32_t source = IVEXA_PB_CTRL_SRC_URL)
    {
        int handle = -1;
        EXPECT_EQ(IVexaPb_Ctrl_Open(&handle, source, 2, 0), 0);
        EXPECT_EQ(IVexaPb_Ctrl_RegCallback(handle, &tag_, Callback), 0);
        return handle;
    }

    // Its address is the tag every delivered event should carry.
    int tag_ = 0;
};

// The log must list every call with its arguments, yet the query and fingerprint handed to
// SetFeatureParam must never appear in it.
TEST_F(VexaPbStandinTest, CallsAreRecordedAndLoggedWithoutTheQueryOrFingerprint)
{
    const testkit::TempFolder folder("vexapb_log");
    const fs::path log = folder.Path("calls.log");
    // Set before the first call and cleared after Close, so the file holds exactly these five
    // calls.
    setenv("STANDIN_CALL_LOG", log.c_str(), 1);
    int handle = 10;
    ASSERT_EQ(IVexaPb_Ctrl_Init(), 0);
    ASSERT_EQ(IVexaPb_Ctrl_Open(&handle, 1, 2, 0), 0);
    // The handle starts at 10, so this proves Open wrote its out-parameter.
    EXPECT_NE(handle, 10);
    char url[] = "http://127.0.0.1/live.m3u8";
    // The marker "secret" is searched for in the log at the end; the fingerprint is not logged
    // either, only url=.
    char query[] = "token=secret";
    uint8_t fp[17] = {1, 2, 3};
    IVEXA_PB_CTRL_FEATURE_PARAM_T param{};
    param.u4Type = 1;
    param.pszUrl = url;
    param.pszQuery = query;
    param.pu1FingerPrint = fp;
    param.u4FingerPrintLen = 17;
    EXPECT_EQ(IVexaPb_Ctrl_SetFeatureParam(handle, &param), 0);
    EXPECT_EQ(IVexaPb_Ctrl_TimeSeek(handle, 70), 0);
    EXPECT_EQ(IVexaPb_Ctrl_Close(handle), 0);
    unsetenv("STANDIN_CALL_LOG");

    const std::string text = testkit::ReadFile(log);
    std::string h = std::to_string(handle);
    // Init logs no arguments, Open logs its three value arguments but not the out-handle, and each
    // later call starts with the handle.
    EXPECT_EQ(text,
        "IVexaPb_Ctrl_Init\nIVexaPb_Ctrl_Open 1 2 0\nIVexaPb_Ctrl_SetFeatureParam " + h +
            " url=http://127.0.0.1/live.m3u8\nIVexaPb_Ctrl_TimeSeek " + h + " 70\nIVexaPb_Ctrl_Close " + h + "\n");
    EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST_F(VexaPbStandinTest, ScriptedFailureHasNoEffect)
{
    int handle = OpenWithCallback();
    // Play is scripted to fail with -3: it answers -3 and the state stays OPENED instead of
    // becoming PLAYING.
    vexapbstandin::SetResult("IVexaPb_Ctrl_Play", -3);
    EXPECT_EQ(IVexaPb_Ctrl_Play(handle, 0), -3);
    IVEXA_PB_CTRL_STATE_T state{};
    ASSERT_EQ(IVexaPb_Ctrl_GetState(handle, &state), 0);
    EXPECT_EQ(state, IVEXA_PB_CTRL_STATE_OPENED);

    // A failing Open leaves the out-parameter at 10 and opens no second player, so only the first
    // one counts.
    vexapbstandin::SetResult("IVexaPb_Ctrl_Open", -1);
    int other = 10;
    EXPECT_EQ(IVexaPb_Ctrl_Open(&other, 1, 2, 0), -1);
    EXPECT_EQ(other, 10);
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 1);
}

TEST_F(VexaPbStandinTest, StateFollowsTheCallsUnlessSet)
{
    int handle = OpenWithCallback();
    struct Step {
        std::function<int()> call;
        IVEXA_PB_CTRL_STATE_T state;
    };
    IVEXA_PB_CTRL_MEDIA_INFO_T media{};
    // Each step is checked right after its call, so the order matters: each state comes from the
    // latest call, not from a history.
    const Step steps[] = {
        {[&] { return IVexaPb_Ctrl_SetMediaInfo(handle, &media); }, IVEXA_PB_CTRL_STATE_READY},
        {[&] { return IVexaPb_Ctrl_Play(handle, 0); }, IVEXA_PB_CTRL_STATE_PLAYING},
        {[&] { return IVexaPb_Ctrl_Pause(handle); }, IVEXA_PB_CTRL_STATE_PAUSED},
        {[&] { return IVexaPb_Ctrl_Stop(handle); }, IVEXA_PB_CTRL_STATE_STOPPED},
    };
    for (const Step& step : steps) {
        ASSERT_EQ(step.call(), 0);
        IVEXA_PB_CTRL_STATE_T state{};
        ASSERT_EQ(IVexaPb_Ctrl_GetState(handle, &state), 0);
        EXPECT_EQ(state, step.state);
    }
    // A state set here overrides the call-driven state from now on.
    vexapbstandin::SetState(IVEXA_PB_CTRL_STATE_PAUSED);
    IVEXA_PB_CTRL_STATE_T state{};
    ASSERT_EQ(IVexaPb_Ctrl_GetState(handle, &state), 0);
    EXPECT_EQ(state, IVEXA_PB_CTRL_STATE_PAUSED);
    // handle + 100 belongs to no open player, since only one is open, so GetState answers
    // IVEXA_PB_CTRL_FAIL.
    EXPECT_EQ(IVexaPb_Ctrl_GetState(handle + 100, &state), IVEXA_PB_CTRL_FAIL);
}

TEST_F(VexaPbStandinTest, FeatureRecordIsCopiedDeeply)
{
    int handle = OpenWithCallback();
    {
        // The texts live in an inner scope and are overwritten before it ends, so what Features()
        // shows must be the copies taken during the call.
        std::string url = "http://127.0.0.1/a.m3u8", agent = "TOVAN_BDP", query = "a=1";
        std::vector<uint8_t> fp(17, 0xAB);
        // The fingerprint ends in one zero byte: all 17 expected bytes prove the copy goes by
        // fingerPrintLength, while a string copy would stop at 16.
        fp[16] = 0;
        IVEXA_PB_CTRL_FEATURE_PARAM_T param{};
        param.u4Type = 1;
        param.pszUrl = url.data();
        param.u4UrlLen = static_cast<uint32_t>(url.size());
        param.pszUserAgent = agent.data();
        param.pszQuery = query.data();
        param.pu1FingerPrint = fp.data();
        param.u4FingerPrintLen = 17;
        param.u4BufferSize1 = 1;
        param.u4BufferSize2 = 2;
        param.u4BufferSize3 = 3;
        ASSERT_EQ(IVexaPb_Ctrl_SetFeatureParam(handle, &param), 0);
        url.assign(url.size(), 'x');  // the caller reuses its texts at once
        std::fill(fp.begin(), fp.end(), 0);
    }
    auto features = vexapbstandin::Features();
    ASSERT_EQ(features.size(), 1u);
    const vexapbstandin::Feature& f = features[0];
    EXPECT_EQ(f.handle, handle);
    EXPECT_EQ(f.type, 1u);
    EXPECT_EQ(f.url, "http://127.0.0.1/a.m3u8");
    EXPECT_EQ(f.urlLength, 23u);
    EXPECT_EQ(f.userAgent, "TOVAN_BDP");
    EXPECT_EQ(f.query, "a=1");
    ASSERT_TRUE(f.fingerPrint.has_value());
    std::vector<uint8_t> expected(17, 0xAB);
    expected[16] = 0;
    EXPECT_EQ(*f.fingerPrint, expected);
    EXPECT_THAT(f.bufferSizes, ElementsAre(1u, 2u, 3u));
    EXPECT_TRUE(f.reservedZero);
    EXPECT_EQ(f.raw.size(), sizeof(IVEXA_PB_CTRL_FEATURE_PARAM_T));

    // A zeroed record with one reserved word set: its null pointers come back as nullopt and
    // reservedZero turns false.
    IVEXA_PB_CTRL_FEATURE_PARAM_T empty{};
    empty.au4Reserved2[1] = 5;
    ASSERT_EQ(IVexaPb_Ctrl_SetFeatureParam(handle, &empty), 0);
    const vexapbstandin::Feature last = vexapbstandin::Features().back();
    EXPECT_FALSE(last.url.has_value());
    EXPECT_FALSE(last.query.has_value());
    EXPECT_FALSE(last.fingerPrint.has_value());
    EXPECT_FALSE(last.reservedZero);
}

TEST_F(VexaPbStandinTest, EventsRunInOrderOnThePlayerThreadWithTheTag)
{
    int handle = OpenWithCallback();
    ASSERT_TRUE(vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_BUFF_READY, 7));
    ASSERT_TRUE(vexapbstandin::FireHls(vexapbstandin::HlsContent("2012-05-01T19:05:30Z")));
    ASSERT_TRUE(vexapbstandin::FireHls(vexapbstandin::HlsBitrates({{800000, "a"}, {1500000, "b"}})));
    ASSERT_TRUE(vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_EOS));
    vexapbstandin::WaitIdle();
    // Queue order is kept: BUFF_READY (12), the content record (16 kind 4), the bit-rate list (16
    // kind 0, two entries), then EOS (7).
    EXPECT_THAT(Details(), ElementsAre("12", "16 kind 4 2012-05-01T19:05:30Z", "16 kind 0 n=2", "7"));
    // The player thread must be a real thread and not the test thread, and every callback must
    // have run on it.
    std::thread::id player = vexapbstandin::PlayerThread();
    EXPECT_NE(player, std::thread::id());
    EXPECT_NE(player, std::this_thread::get_id());
    for (const Received& r : ReceivedEvents()) {
        EXPECT_EQ(r.thread, player);
        EXPECT_EQ(r.tag, &tag_);
    }
    EXPECT_EQ(ReceivedEvents()[0].data, 7u);
    // The test side's delivery list matches the callbacks one for one; hlsKind is filled only for
    // event 16.
    EXPECT_EQ(vexapbstandin::Deliveries().size(), 4u);
    EXPECT_EQ(vexapbstandin::Deliveries()[1].hlsKind, static_cast<uint32_t>(IVEXA_PB_CTRL_HLS_CB_CONTENT_INFO));
    EXPECT_EQ(IVexaPb_Ctrl_Close(handle), 0);
    // With the only player closed there is no open player, so Fire answers false.
    EXPECT_FALSE(vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_EOS));
}

TEST_F(VexaPbStandinTest, NoCallbackRunsOnceCloseHasReturned)
{
    int handle = OpenWithCallback();
    // Atomics, because the hook on the player thread and the test thread both touch these flags.
    std::atomic<bool> closed{false};
    std::atomic<int> afterClose{0};
    std::atomic<bool> closeSeen{false};
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    // The first callback runs on until Close has taken the player out of the table (and dropped
    // its queued events): Close arrives while it runs and then waits for it.
    g_during = [&](IVEXA_PB_CTRL_EVENT_T) {
        if (closed.load())
            afterClose.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(m);
            inside = true;
        }
        cv.notify_all();
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (vexapbstandin::OpenPlayers() != 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        closeSeen = vexapbstandin::OpenPlayers() == 0;
    };
    // Five events are queued, but only the first is delivered; Close drops the other four.
    for (int i = 0; i < 5; ++i)
        vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_BUFF_READY);
    {
        std::unique_lock<std::mutex> lock(m);
        // Waits until the first callback is running, so Close is sure to arrive in the middle of
        // it.
        ASSERT_TRUE(cv.wait_for(lock, 5s, [&] { return inside; }));
    }
    // closeSeen is set only at the very end of the hook, so it is still false here unless Close
    // waited for the hook to return.
    EXPECT_EQ(IVexaPb_Ctrl_Close(handle), 0);
    // Set after Close returns: any callback run later would raise afterClose.
    closed.store(true);
    EXPECT_TRUE(closeSeen.load()) << "Close returned before the running callback";
    // Close has waited for the player's thread: no callback can follow, and none did.
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
    EXPECT_EQ(ReceivedEvents().size(), 1u);  // the queued ones were dropped
    EXPECT_EQ(afterClose.load(), 0);
}

TEST_F(VexaPbStandinTest, CallbackMayCallThePlayerAndCloseIt)
{
    int handle = OpenWithCallback();
    std::atomic<int> stopResult{-1};
    std::atomic<int> closeResult{-1};
    g_during = [&](IVEXA_PB_CTRL_EVENT_T event) {
        if (event == IVEXA_PB_CTRL_EVENT_EOS) {
            // On EOS the callback stops and closes its own player from the player thread; Close
            // must not wait for the very callback that calls it.
            stopResult = IVexaPb_Ctrl_Stop(handle);
            closeResult = IVexaPb_Ctrl_Close(handle);
        }
    };
    vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_EOS);
    // Queued behind EOS, so the Close inside the EOS callback drops it and only "7" is delivered.
    vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_BUFF_READY);
    // WaitIdle must still return once the player has closed itself.
    vexapbstandin::WaitIdle();
    EXPECT_EQ(stopResult.load(), 0);
    EXPECT_EQ(closeResult.load(), 0);
    EXPECT_THAT(Details(), ElementsAre("7"));
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
}

TEST_F(VexaPbStandinTest, PushBuffersRunOutAndPendingRequestsAreAnsweredWhenThePlayerPlays)
{
    // Two buffers, so the third request below finds none free.
    vexapbstandin::SetBufferCount(2);
    int handle = OpenWithCallback(IVEXA_PB_CTRL_SRC_PUSH);
    void* buffers[2] = {nullptr, nullptr};
    for (void*& b : buffers) {
        // The first GetBuffer makes the pool with the size it asks for; each call hands out a
        // different free buffer.
        ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, &b), 0);
        ASSERT_NE(b, nullptr);
    }
    EXPECT_NE(buffers[0], buffers[1]);
    std::memset(buffers[0], 'a', IVEXA_PB_CTRL_PUSH_BUFFER_SIZE);
    std::memset(buffers[1], 'b', IVEXA_PB_CTRL_PUSH_BUFFER_SIZE);
    ASSERT_EQ(IVexaPb_Ctrl_SendData(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, buffers[0]), 0);
    ASSERT_EQ(IVexaPb_Ctrl_SendData(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, buffers[1]), 0);
    // buffers[1] is queued in the player, not handed out, so sending it again fails.
    EXPECT_EQ(IVexaPb_Ctrl_SendData(handle, 16, buffers[1]), IVEXA_PB_CTRL_FAIL);  // already queued

    void* more = nullptr;
    // Both buffers are queued, so the request waits and counts as pending.
    EXPECT_EQ(IVexaPb_Ctrl_GetBuffer(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, &more), IVEXA_PB_CTRL_BUFFER_PENDING);
    EXPECT_EQ(vexapbstandin::PendingRequests(), 1);
    vexapbstandin::WaitIdle();
    // Nothing plays before Play, so no buffer is freed and no BUFF_READY goes out.
    EXPECT_TRUE(ReceivedEvents().empty());  // nothing plays before Play

    // Play plays both queued buffers; the first one freed answers the single pending request, and
    // the second just goes back to the pool.
    ASSERT_EQ(IVexaPb_Ctrl_Play(handle, 0), 0);
    vexapbstandin::WaitIdle();
    EXPECT_THAT(Details(), ElementsAre("12"));  // one answer per pending request
    EXPECT_EQ(vexapbstandin::PendingRequests(), 0);
    // A buffer is free again, so a fresh request is served at once.
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, &more), 0);

    // Pushed() holds copies of each send's data, in send order.
    auto pushed = vexapbstandin::Pushed();
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0], std::vector<uint8_t>(IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, 'a'));
    EXPECT_EQ(pushed[1], std::vector<uint8_t>(IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, 'b'));
}

TEST_F(VexaPbStandinTest, BuffersNotSentBackShowAsHandedOutAndAsLostWhenThePlayerCloses)
{
    vexapbstandin::SetBufferCount(3);
    int handle = OpenWithCallback(IVEXA_PB_CTRL_SRC_PUSH);
    void* kept = nullptr;
    void* empty = nullptr;
    // A thread that asks for a buffer counts until it ends (this one may have asked before).
    const int before = vexapbstandin::LiveBufferThreads();
    // The asking thread counts while it lives and stops counting once it has been joined.
    std::thread asker([&] {
        ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, &kept), 0);
        EXPECT_EQ(vexapbstandin::LiveBufferThreads(), before + 1);
    });
    asker.join();
    EXPECT_EQ(vexapbstandin::LiveBufferThreads(), before);
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, IVEXA_PB_CTRL_PUSH_BUFFER_SIZE, &empty), 0);
    // Both kept and empty are handed out.
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 2);
    ASSERT_EQ(IVexaPb_Ctrl_SendData(handle, 0, empty), 0);  // handed back with no data
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 1);
    ASSERT_EQ(IVexaPb_Ctrl_Stop(handle), 0);  // drops the queued one, not the one still out
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 1);
    EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
    // Close counts the one still handed out as lost and clears the handed-out count.
    ASSERT_EQ(IVexaPb_Ctrl_Close(handle), 0);
    EXPECT_EQ(vexapbstandin::HandedOutBuffers(), 0);
    EXPECT_EQ(vexapbstandin::LostBuffers(), 1);
    // Reset also forgets the lost count.
    vexapbstandin::Reset();
    EXPECT_EQ(vexapbstandin::LostBuffers(), 0);
}

TEST_F(VexaPbStandinTest, WithoutAutomaticPlayingBuffersAreFreedOnRequestAndStopDropsQueued)
{
    vexapbstandin::SetBufferCount(1);
    // With automatic playing off, a playing player leaves sent buffers queued until
    // ConsumeBuffers.
    vexapbstandin::SetAutoConsume(false);
    int handle = OpenWithCallback(IVEXA_PB_CTRL_SRC_PUSH);
    ASSERT_EQ(IVexaPb_Ctrl_Play(handle, 0), 0);
    void* b = nullptr;
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &b), 0);
    ASSERT_EQ(IVexaPb_Ctrl_SendData(handle, 1024, b), 0);
    void* none = nullptr;
    // The only buffer is queued and none is free, so the request is pending.
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &none), IVEXA_PB_CTRL_BUFFER_PENDING);
    vexapbstandin::WaitIdle();
    EXPECT_TRUE(ReceivedEvents().empty());
    // Plays one queued buffer on the player thread; freeing it answers the pending request with
    // BUFF_READY.
    ASSERT_TRUE(vexapbstandin::ConsumeBuffers(1));
    vexapbstandin::WaitIdle();
    EXPECT_THAT(Details(), ElementsAre("12"));

    // Answering a pending request does not hand the buffer out, so it must be asked for again.
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &b), 0);
    ASSERT_EQ(IVexaPb_Ctrl_SendData(handle, 1024, b), 0);
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &none), IVEXA_PB_CTRL_BUFFER_PENDING);
    // Stop drops the queued buffer and the pending request, so that request never gets a
    // BUFF_READY.
    ASSERT_EQ(IVexaPb_Ctrl_Stop(handle), 0);
    EXPECT_EQ(vexapbstandin::PendingRequests(), 0);
    EXPECT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &b), 0);  // the queued one was dropped
    vexapbstandin::WaitIdle();
    // Still only the one BUFF_READY from ConsumeBuffers.
    EXPECT_EQ(ReceivedEvents().size(), 1u);
}

TEST_F(VexaPbStandinTest, MediaInformationIsCopiedWholeAndNullIsKept)
{
    int handle = OpenWithCallback(IVEXA_PB_CTRL_SRC_PUSH);
    IVEXA_PB_CTRL_MEDIA_INFO_T info{};
    info.u4MediaType = 2;
    // Setting the last byte checks that the whole record, to its end, was copied.
    info.au1Reserved5[89] = 0x5A;  // the last byte
    ASSERT_EQ(IVexaPb_Ctrl_SetMediaInfo(handle, &info), 0);
    // Changed after the call, so the first copy must still show 2.
    info.u4MediaType = 9;  // the copy was taken during the call
    // A null record is kept as an entry with no bytes.
    ASSERT_EQ(IVexaPb_Ctrl_SetMediaInfo(handle, nullptr), 0);
    vexapbstandin::SetResult("IVexaPb_Ctrl_SetMediaInfo", -1);
    EXPECT_EQ(IVexaPb_Ctrl_SetMediaInfo(handle, &info), -1);  // no effect, no copy

    auto infos = vexapbstandin::MediaInfos();
    ASSERT_EQ(infos.size(), 2u);
    EXPECT_EQ(infos[0].handle, handle);
    ASSERT_TRUE(infos[0].raw.has_value());
    ASSERT_EQ(infos[0].raw->size(), sizeof(IVEXA_PB_CTRL_MEDIA_INFO_T));
    EXPECT_EQ((*infos[0].raw)[0], 2);
    EXPECT_EQ(infos[0].raw->back(), 0x5A);
    EXPECT_FALSE(infos[1].raw.has_value());
}

TEST_F(VexaPbStandinTest, CallObserverRunsDuringTheCallBeforeItsEffect)
{
    vexapbstandin::SetBufferCount(1);
    int handle = OpenWithCallback(IVEXA_PB_CTRL_SRC_PUSH);
    std::vector<std::string> seen;
    int pendingDuring = -1;
    vexapbstandin::SetCallObserver([&](const vexapbstandin::Call& call) {
        seen.push_back(call.Line());
        // seen already includes the current call, so this matches the second GetBuffer. The
        // observer sees no pending request yet and gets its event delivered before the call
        // answers.
        if (call.name == "IVexaPb_Ctrl_GetBuffer" && seen.size() == 2) {
            pendingDuring = vexapbstandin::PendingRequests();
            vexapbstandin::Fire(IVEXA_PB_CTRL_EVENT_BUFF_READY);  // delivered before the call answers
            vexapbstandin::WaitIdle();
        }
    });
    void* b = nullptr;
    ASSERT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &b), 0);
    EXPECT_EQ(IVexaPb_Ctrl_GetBuffer(handle, 1024, &b), IVEXA_PB_CTRL_BUFFER_PENDING);
    EXPECT_EQ(pendingDuring, 0);
    EXPECT_THAT(Details(), ElementsAre("12"));
    // Only after the observer does the call take effect: the single buffer is out, so the request
    // counts as pending.
    EXPECT_EQ(vexapbstandin::PendingRequests(), 1);
    std::string h = std::to_string(handle);
    EXPECT_THAT(seen, ElementsAre("IVexaPb_Ctrl_GetBuffer " + h + " 1024", "IVexaPb_Ctrl_GetBuffer " + h + " 1024"));
    // Removed because it captures this test's locals by reference.
    vexapbstandin::SetCallObserver(nullptr);
}

TEST_F(VexaPbStandinTest, SimulatedStreamAnswersPlaySeekAndVariantCommand)
{
    vexapbstandin::Simulation sim;
    sim.variants = {{800000, "low"}, {3000000, "high"}};
    sim.totalDuration = 3600;
    sim.dateTime = "2012-05-01T19:00:00Z";
    // A zero fetch delay keeps the test fast.
    sim.fetchDelay = 0ms;
    vexapbstandin::SetSimulation(sim);
    int handle = OpenWithCallback();
    // Play on a new player delivers the bit-rate list (kind 0), the playlist information (kind 5),
    // the content information (kind 4), then BUFF_READY (12).
    ASSERT_EQ(IVexaPb_Ctrl_Play(handle, 0), 0);
    vexapbstandin::WaitIdle();
    // A time seek delivers the start-of-seek notification (kind 1), then PLAY_DONE (9).
    ASSERT_EQ(IVexaPb_Ctrl_TimeSeek(handle, 60), 0);
    vexapbstandin::WaitIdle();
    IVEXA_PB_CTRL_FEATURE_CMD_T cmd{1, 1, 800000, "low"};
    // The variant command delivers the change-done notification (kind 2) and is copied for
    // Commands().
    ASSERT_EQ(IVexaPb_Ctrl_SendFeatureCmd(handle, &cmd), 0);
    vexapbstandin::WaitIdle();
    ASSERT_EQ(IVexaPb_Ctrl_Play(handle, 0), 0);  // playing already: no new stream notifications
    vexapbstandin::WaitIdle();
    EXPECT_THAT(Details(),
        ElementsAre(
            "16 kind 0 n=2", "16 kind 5", "16 kind 4 2012-05-01T19:00:00Z", "12", "16 kind 1", "9", "16 kind 2"));
    ASSERT_EQ(vexapbstandin::Commands().size(), 1u);
    EXPECT_STREQ(vexapbstandin::Commands()[0].szProgramId, "low");
}

TEST_F(VexaPbStandinTest, ProcessLevelScripting)
{
    setenv("VEXAPB_RESULT", "IVexaPb_Ctrl_Pause=-9", 1);
    setenv("VEXAPB_SPEED", "250000", 1);
    setenv("VEXAPB_POSITION_MS", "5400", 1);
    // The simulation's duration may be fractional; the date-time ends up in the content
    // notification.
    setenv("VEXAPB_SIMULATE", "800000,1500000;3599.5;2012-05-01T19:05:30Z", 1);
    int handle = -1;
    ASSERT_EQ(IVexaPb_Ctrl_Open(&handle, 1, 2, 0), 0);
    EXPECT_EQ(IVexaPb_Ctrl_Pause(handle), -9);
    IVEXA_PB_CTRL_FEATURE_INFO_T info{1, 1, 0, {0, 0}};
    // GetFeatureInfo answers with the download speed in u4Result: 250000 from the environment
    // here.
    ASSERT_EQ(IVexaPb_Ctrl_GetFeatureInfo(handle, &info), 0);
    EXPECT_EQ(info.u4Result, 250000u);
    uint32_t ms = 0;
    uint64_t bytes = 1;
    ASSERT_EQ(IVexaPb_Ctrl_GetCurrentPos(handle, &ms, &bytes), 0);
    EXPECT_EQ(ms, 5400u);
    EXPECT_EQ(IVexaPb_Ctrl_Close(handle), 0);
    // A speed set in-process overrides VEXAPB_SPEED for the player opened next.
    vexapbstandin::SetDownloadSpeed(1);  // in-process wins
    ASSERT_EQ(IVexaPb_Ctrl_Open(&handle, 1, 2, 0), 0);
    ASSERT_EQ(IVexaPb_Ctrl_GetFeatureInfo(handle, &info), 0);
    EXPECT_EQ(info.u4Result, 1u);
    // Registered with a null tag; only the events themselves are checked.
    ASSERT_EQ(IVexaPb_Ctrl_RegCallback(handle, nullptr, Callback), 0);
    // A new player playing with VEXAPB_SIMULATE set gets the same stream notifications as the
    // in-process simulation.
    ASSERT_EQ(IVexaPb_Ctrl_Play(handle, 0), 0);
    vexapbstandin::WaitIdle();
    // Terminate closes every open player, so OpenPlayers ends at 0.
    EXPECT_EQ(IVexaPb_Ctrl_Terminate(), 0);
    // Cleared so the environment does not leak into later tests in the process.
    for (const char* name : {"VEXAPB_RESULT", "VEXAPB_SPEED", "VEXAPB_POSITION_MS", "VEXAPB_SIMULATE"})
        unsetenv(name);
    EXPECT_THAT(Details(), ElementsAre("16 kind 0 n=2", "16 kind 5", "16 kind 4 2012-05-01T19:05:30Z", "12"));
    EXPECT_EQ(vexapbstandin::OpenPlayers(), 0);
}

}  // namespace
