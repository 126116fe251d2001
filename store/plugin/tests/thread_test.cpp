// RKThread: a worker whose owner waits for its end.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CallRecorder.h"
#include "FileText.h"
#include "RKLogStandin.h"
#include "RKThread.h"
#include "RuntimeStandin.h"

namespace {

using Clock = std::chrono::steady_clock;

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { rtstandin::Runtime::Get().Reset(); }
    void TearDown() override
    {
        EXPECT_TRUE(rtstandin::Runtime::Get().Violations().empty());
        rtstandin::Runtime::Get().Reset();
    }
};

// A body that waits until it is let go.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    std::atomic<bool> done{false};
    static void Body(void* arg)
    {
        Gate* g = static_cast<Gate*>(arg);
        g->entered = true;
        while (!g->open)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g->done = true;
    }
};

TEST_F(ThreadTest, RunningFromStartToTheEndOfTheBody)
{
    RKThread* t = RKThread::CreateThread();
    EXPECT_FALSE(t->IsRunning()) << "before Run";
    t->WaitUntilCompletion();  // never run: returns at once
    Gate gate;
    ASSERT_TRUE(t->Run("gate", &Gate::Body, &gate));
    EXPECT_TRUE(t->IsRunning()) << "right after Run, scheduled or not";
    while (!gate.entered)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t->IsRunning()) << "while the body runs";
    gate.open = true;
    t->WaitUntilCompletion();
    EXPECT_TRUE(gate.done) << "the wait outlasts the body";
    EXPECT_FALSE(t->IsRunning());
    RKThread::DestroyThread(t);
    RKThread::DestroyThread(nullptr);
    EXPECT_EQ(rtstandin::Runtime::Get().LiveBlocks(), 0u) << "object and Impl come from the runtime's allocator";
}

TEST_F(ThreadTest, AWaitRightAfterRunWaitsForTheBody)
{
    for (int i = 0; i < 3; ++i) {
        RKThread* t = RKThread::CreateThread();
        std::atomic<bool> done{false};
        ASSERT_TRUE(t->Run(
            "once", [](void* arg) { static_cast<std::atomic<bool>*>(arg)->store(true); }, &done));
        t->WaitUntilCompletion();
        EXPECT_TRUE(done);
        RKThread::DestroyThread(t);
    }
}

// The scheduling state letter of a thread of this process ('S' while it sleeps), or 0.
char ThreadState(pid_t tid)
{
    const std::string text = testkit::ReadFile("/proc/self/task/" + std::to_string(tid) + "/stat");
    const size_t name_end = text.rfind(')');  // the name in parentheses may hold blanks
    return name_end != std::string::npos && name_end + 2 < text.size() ? text[name_end + 2] : 0;
}

// The kernel function a blocked thread of this process waits in ("futex_do_wait",
// "hrtimer_nanosleep", ...); "" when the system does not tell.
std::string WaitChannel(pid_t tid)
{
    std::ifstream wchan("/proc/self/task/" + std::to_string(tid) + "/wchan");
    std::string name;
    wchan >> name;
    return name == "0" ? std::string() : name;
}

// A body held until it is let go; a thread-local object of the worker notes the thread's own end,
// which comes after the body has returned.
struct HeldBody {
    standinkit::CallRecorder* events = nullptr;  // what happened, in order
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;

    struct ThreadEnd {
        standinkit::CallRecorder* events = nullptr;
        ~ThreadEnd()
        {
            if (events != nullptr)
                events->Call("worker thread ended");
        }
    };

    void Release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    static void Body(void* arg)
    {
        HeldBody* self = static_cast<HeldBody*>(arg);
        thread_local ThreadEnd end;
        end.events = self->events;
        std::unique_lock<std::mutex> lock(self->mutex);
        self->changed.wait_for(lock, std::chrono::seconds(20), [self] { return self->released; });
        self->events->Call("body returned");
    }
};

TEST_F(ThreadTest, AWaitBlocksUntilTheWorkerHasEndedInsteadOfPolling)
{
    standinkit::CallRecorder events;
    HeldBody held;
    held.events = &events;
    RKThread* t = RKThread::CreateThread();
    ASSERT_TRUE(t->Run("held", &HeldBody::Body, &held));
    std::atomic<pid_t> waiterId{0};
    std::thread waiter([&] {
        waiterId = static_cast<pid_t>(syscall(SYS_gettid));
        t->WaitUntilCompletion();
        events.Call("wait returned");
    });
    // The waiter blocks in its wait while the body is held; the wait it blocks in tells a sleep
    // between polls from a wait for the worker's end.
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    std::string channel;
    while (Clock::now() < giveUp) {
        const pid_t id = waiterId.load();
        if (id != 0 && ThreadState(id) == 'S' && !(channel = WaitChannel(id)).empty())
            break;
        std::this_thread::yield();
    }
    if (channel.empty()) {
        held.Release();
        waiter.join();
        RKThread::DestroyThread(t);
        GTEST_SKIP() << "the system does not tell what a thread waits in";
    }
    EXPECT_EQ(channel.compare(0, 5, "futex"), 0) << "the waiter waits in " << channel << ", not for the worker";
    held.Release();
    waiter.join();
    EXPECT_EQ(events.Calls(), (std::vector<std::string>{"body returned", "worker thread ended", "wait returned"}));
    EXPECT_FALSE(t->IsRunning());
    RKThread::DestroyThread(t);
}

// A body that first calls its own thread object (its wait or its destruction), then is held like
// HeldBody.
struct SelfCallingBody {
    HeldBody held;
    RKThread* thread = nullptr;
    void (*call)(RKThread*) = nullptr;

    static void Body(void* arg)
    {
        SelfCallingBody* self = static_cast<SelfCallingBody*>(arg);
        self->call(self->thread);
        self->held.events->Call("own call returned");
        HeldBody::Body(&self->held);
    }
};

TEST_F(ThreadTest, AWorkersWaitForItselfIsRefusedAndCountsAsNoJoin)
{
    const char* const kOwnEnd = "RKThread: a thread cannot wait for its own end";
    const struct {
        const char* name;
        void (*call)(RKThread*);
        std::vector<std::string> logged;
    } cases[] = {
        {"WaitUntilCompletion", [](RKThread* t) { t->WaitUntilCompletion(); }, {kOwnEnd}},
        {"DestroyThread", [](RKThread* t) { RKThread::DestroyThread(t); },
            {kOwnEnd, "RKThread::DestroyThread: the thread was not joined; the object stays"}},
    };
    rklogstandin::Reset();
    rklogstandin::ActivateAll(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rklogstandin::ClearLines();
        standinkit::CallRecorder events;
        auto happened = [&](const std::string& event) {
            const std::vector<std::string> calls = events.Calls();
            return std::find(calls.begin(), calls.end(), event) != calls.end();
        };
        SelfCallingBody body;
        body.held.events = &events;
        body.call = c.call;
        RKThread* t = RKThread::CreateThread();
        body.thread = t;
        ASSERT_TRUE(t->Run("self", &SelfCallingBody::Body, &body));
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (!happened("own call returned") && Clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_TRUE(happened("own call returned"));
        EXPECT_TRUE(t->IsRunning()) << "the body is held";

        // The owner's wait still waits for the body. The body is let go once the owner waits (the
        // waiter sleeps) or its wait has returned.
        std::atomic<pid_t> waiterId{0};
        std::thread waiter([&] {
            waiterId = static_cast<pid_t>(syscall(SYS_gettid));
            t->WaitUntilCompletion();
            events.Call("owner's wait returned");
        });
        while (Clock::now() < giveUp && !happened("owner's wait returned") &&
            !(waiterId.load() != 0 && ThreadState(waiterId.load()) == 'S'))
            std::this_thread::yield();
        body.held.Release();
        waiter.join();
        EXPECT_EQ(events.Calls(),
            (std::vector<std::string>{
                "own call returned", "body returned", "worker thread ended", "owner's wait returned"}));
        EXPECT_EQ(rklogstandin::TextsOf("RK_WSAE", 1), c.logged);
        RKThread::DestroyThread(t);
        EXPECT_EQ(rtstandin::Runtime::Get().LiveBlocks(), 0u) << "the owner destroyed the object";
    }
    rklogstandin::Reset();
}

TEST_F(ThreadTest, SleepZeroReturns)
{
    auto slept = std::async(std::launch::async, [] { RKThread::Sleep(0); });
    EXPECT_EQ(slept.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "Sleep(0) hangs";
}

TEST_F(ThreadTest, ASignalDoesNotShortenASleep)
{
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    struct sigaction old = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);  // no SA_RESTART: nanosleep is interrupted
    const pthread_t sleeper = pthread_self();
    const pid_t sleeperId = static_cast<pid_t>(syscall(SYS_gettid));
    std::atomic<bool> sleeping{false};
    std::atomic<bool> poked{false};
    // The signal goes in once the sleeper is asleep in Sleep (a sleeper never seen asleep within the
    // bound is poked anyway, and the test fails on that rather than hanging).
    std::thread poker([&] {
        while (!sleeping.load())
            std::this_thread::yield();
        const auto giveUp = Clock::now() + std::chrono::seconds(10);
        while (ThreadState(sleeperId) != 'S' && Clock::now() < giveUp)
            std::this_thread::yield();
        poked = ThreadState(sleeperId) == 'S';
        pthread_kill(sleeper, SIGUSR1);
    });
    const auto start = Clock::now();
    sleeping = true;
    RKThread::Sleep(1000);
    const auto slept = Clock::now() - start;
    poker.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_TRUE(poked) << "the signal came while the sleeper was asleep";
    EXPECT_GE(slept, std::chrono::milliseconds(1000)) << "the sleep goes on after the signal for the time left";
}

}  // namespace
