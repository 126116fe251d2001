// The plane notifier in-process: output-plane updates, the user-event queue and its dispatcher
// thread, whose pauses the test ends itself, and windows that the test frees (a use of a freed
// window is a use after free that AddressSanitizer reports).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "HestoStandin.h"
#include "notifier.h"

using ae::stagecraft::Rect;
using ae::stagecraft::StageWindow;
using ae::stagecraft::StageWindowNotifier;
using ::testing::ElementsAre;

namespace {

// The dispatcher thread's pauses: recorded, and held until the test opens the gate. The thread's
// end is seen through a thread-local object that it creates in its first pause.
struct Pauses {
    // Guards every field below; the test thread, the dispatcher thread inside UserEventPause and
    // the ThreadEnd destructor all take it.
    std::mutex m;
    // Notified when a pause is recorded, when the gate opens and when a thread ends; each waiter
    // rechecks its own predicate under m.
    std::condition_variable cv;
    // The argument of each pause in call order, so one dispatcher that paused once for 3 s leaves
    // {3u}.
    std::vector<unsigned int> seconds;
    // Once true, the current pause and every later one return at once, until Reset closes the gate
    // again.
    bool open = false;
    // One increment per thread that paused at least once and has since exited.
    int threadsEnded = 0;

    // Called from SetUp, because this state is global and would otherwise carry one test's pauses,
    // gate and ended threads into the next.
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m);
        seconds.clear();
        open = false;
        threadsEnded = 0;
    }
    void Open()
    {
        std::lock_guard<std::mutex> lock(m);
        open = true;
        cv.notify_all();
    }
    // Returns false if pred is still false after 20 s, so a dispatcher that never pauses or never
    // ends fails an assertion instead of blocking the test; pred is evaluated with m held.
    template <class Pred> bool WaitFor(Pred pred)
    {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(20), pred);
    }
};
// Global because UserEventPause takes only the seconds and has no other way to reach the test's
// state.
Pauses g_pauses;

// Its destructor runs when the pausing thread's thread-local storage is destroyed at thread exit,
// which is how the test sees the dispatcher end.
struct ThreadEnd {
    ~ThreadEnd()
    {
        std::lock_guard<std::mutex> lock(g_pauses.m);
        ++g_pauses.threadsEnded;
        g_pauses.cv.notify_all();
    }
};

// A window that records the events dispatched to it.
class TestWindow : public StageWindow {
public:
    bool RegisterExtensionClass(const ae::stagecraft::ASExtensionClassInfo&) override { return true; }
    // Called from the dispatcher thread while the test may be reading Events, hence the lock;
    // records "class value", for example "TovanTVAppsEvent one".
    bool DispatchEvent(const char* eventClass, const char* value) override
    {
        std::lock_guard<std::mutex> lock(m_);
        events_.push_back(std::string(eventClass) + " " + value);
        return true;
    }
    void DispatchKeyDown(uint32_t, bool) override {}
    void DispatchKeyUp(uint32_t) override {}
    void Terminate() override {}
    void GetSWFStageDims(int32_t& width, int32_t& height) override { width = height = 0; }
    ~TestWindow() override = default;

    // Returns a copy taken under the lock, so the caller can inspect it without racing further
    // dispatches.
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_);
        return events_;
    }

private:
    std::mutex m_;
    std::vector<std::string> events_;
};

}  // namespace

// The dispatcher's pause for these tests: it records the seconds, wakes WaitForPause and blocks
// until the test opens the gate.
void UserEventPause(unsigned int seconds)
{
    // Constructed on this thread's first pause only; its destruction at thread exit counts the
    // thread as ended.
    thread_local ThreadEnd end;
    (void)end;
    std::unique_lock<std::mutex> lock(g_pauses.m);
    g_pauses.seconds.push_back(seconds);
    g_pauses.cv.notify_all();
    // The predicate keeps the pause closed through spurious wakeups and through notifications sent
    // for other reasons.
    g_pauses.cv.wait(lock, [] { return g_pauses.open; });
}

namespace {

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears the host calls recorded by the previous test, so HostCalls shows only this test's
        // calls.
        hestostandin::Reset();
        g_pauses.Reset();
    }

    // The int parameter lets tests pass raw event values, such as 12 and 1, which are cast to
    // Event unchanged.
    void Update(Notifier& n, StageWindow* w, int event = StageWindowNotifier::kOnOutputPlaneUpdate)
    {
        n.OnStageWindowPlaneEvent(w, static_cast<StageWindowNotifier::Event>(event), nullptr, Rect{0, 0, 1280, 720});
    }
    void UserEvent(Notifier& n, const char* text)
    {
        // DispatchUserEvent is called with the notifier's Lock held for the duration of the call.
        Notifier::Lock lock(n);
        n.DispatchUserEvent(text);
    }
    std::vector<std::string> HostCalls()
    {
        std::vector<std::string> lines;
        for (const hestostandin::Call& c : hestostandin::Calls())
            lines.push_back(c.Line());
        return lines;
    }
    // Ends the dispatcher's pause and waits until its thread has ended.
    void FinishDispatcher()
    {
        g_pauses.Open();
        // Expects exactly one dispatcher thread to have ended within 20 s of opening the gate.
        ASSERT_TRUE(g_pauses.WaitFor([] { return g_pauses.threadsEnded == 1; }));
    }
    bool WaitForPause(size_t n)
    {
        return g_pauses.WaitFor([n] { return g_pauses.seconds.size() >= n; });
    }
};

TEST_F(NotifierTest, AppstoreUpdatesStartOneDispatcherAndTurnTheIconOffOnTheFourth)
{
    Notifier notifier(true);
    TestWindow window;
    Update(notifier, &window, StageWindowNotifier::kOnRunStart);
    EXPECT_THAT(HostCalls(), ElementsAre());
    Update(notifier, &window);
    EXPECT_THAT(HostCalls(), ElementsAre("HOA_CTRL_SwitchToOSD 0 0"));
    ASSERT_TRUE(WaitForPause(1));
    // Raw event values mixed in between output-plane updates; after them SendMessage 164 appears
    // exactly once.
    for (int event : {12, 12, 1, 12})
        Update(notifier, &window, event);
    EXPECT_THAT(HostCalls(), ElementsAre("HOA_CTRL_SwitchToOSD 0 0", "HOA_CTRL_SendMessage 164 0"));
    Update(notifier, &window);
    EXPECT_THAT(HostCalls(), ElementsAre("HOA_CTRL_SwitchToOSD 0 0", "HOA_CTRL_SendMessage 164 0"));
    FinishDispatcher();
    // The single dispatcher paused once, for 3 s.
    EXPECT_THAT(g_pauses.seconds, ElementsAre(3u));
}

TEST_F(NotifierTest, GenericUpdatesTurnTheIconOffOnTheFirstAndStartNoThread)
{
    Notifier notifier(false);
    TestWindow window;
    Update(notifier, &window, StageWindowNotifier::kOnRunEnd);
    EXPECT_THAT(HostCalls(), ElementsAre());
    for (int i = 0; i < 4; ++i)
        Update(notifier, &window);
    EXPECT_THAT(HostCalls(), ElementsAre("HOA_CTRL_SwitchToOSD 0 0", "HOA_CTRL_SendMessage 164 0"));
    // No pause was recorded, so no dispatcher thread ran.
    EXPECT_THAT(g_pauses.seconds, ElementsAre());
}

TEST_F(NotifierTest, QueuedEventsFollowThePauseInOrderThenEventsGoToTheLatestWindowAtOnce)
{
    Notifier notifier(true);
    TestWindow first, second;
    UserEvent(notifier, "one");
    UserEvent(notifier, "two");
    Update(notifier, &first);
    ASSERT_TRUE(WaitForPause(1));
    UserEvent(notifier, "three");  // during the pause: queued behind the others
    Update(notifier, &second);     // the latest update's window receives them
    // Nothing is delivered while the dispatcher is still paused.
    EXPECT_THAT(second.Events(), ElementsAre());
    FinishDispatcher();
    EXPECT_THAT(second.Events(), ElementsAre("TovanTVAppsEvent one", "TovanTVAppsEvent two", "TovanTVAppsEvent three"));
    UserEvent(notifier, "four");
    EXPECT_THAT(second.Events(),
        ElementsAre("TovanTVAppsEvent one", "TovanTVAppsEvent two", "TovanTVAppsEvent three", "TovanTVAppsEvent four"));
    // The first window receives nothing, because the second replaced it before delivery.
    EXPECT_THAT(first.Events(), ElementsAre());
    EXPECT_THAT(g_pauses.seconds, ElementsAre(3u));
}

TEST_F(NotifierTest, EventsQueuedWhenTheWindowsCloseAreDroppedAndTheFreedWindowIsNotTouched)
{
    Notifier notifier(true);
    auto window = std::make_unique<TestWindow>();
    UserEvent(notifier, "early");
    Update(notifier, window.get());
    ASSERT_TRUE(WaitForPause(1));
    // Closing happens while the dispatcher is still paused, so "early" and "late" must be dropped
    // rather than dispatched to the window.
    notifier.WindowsClosing();
    window.reset();  // destroyed by the runtime
    UserEvent(notifier, "late");
    FinishDispatcher();
    // Events after the dispatcher has ended are dropped too; under AddressSanitizer any dispatch
    // to the freed window would be reported.
    UserEvent(notifier, "later");
    EXPECT_THAT(g_pauses.seconds, ElementsAre(3u));
}

TEST_F(NotifierTest, EventsAfterDeliveryAndClosingAreDroppedAndTheFreedWindowIsNotTouched)
{
    Notifier notifier(true);
    auto window = std::make_unique<TestWindow>();
    TestWindow* seen = window.get();
    UserEvent(notifier, "early");
    Update(notifier, window.get());
    FinishDispatcher();
    EXPECT_THAT(seen->Events(), ElementsAre("TovanTVAppsEvent early"));
    notifier.WindowsClosing();
    window.reset();
    UserEvent(notifier, "late");
    // A run-end event with a null window after closing must touch neither window.
    Update(notifier, nullptr, StageWindowNotifier::kOnRunEnd);
}

}  // namespace
