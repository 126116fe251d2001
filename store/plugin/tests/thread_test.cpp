// RKThread: a detached worker that its owner polls for the end.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "RKThread.h"
#include "RuntimeStub.h"

namespace {

using Clock = std::chrono::steady_clock;

class ThreadTest : public ::testing::Test {
protected:
    void SetUp() override { rtstub::Runtime::Get().Reset(); }
    void TearDown() override
    {
        EXPECT_TRUE(rtstub::Runtime::Get().Violations().empty());
        rtstub::Runtime::Get().Reset();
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
    EXPECT_EQ(rtstub::Runtime::Get().LiveBlocks(), 0u) << "object and Impl come from the runtime's allocator";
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

TEST_F(ThreadTest, SleepZeroReturnsAtOnceAndASignalDoesNotShortenASleep)
{
    auto start = Clock::now();
    RKThread::Sleep(0);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(50));

    struct sigaction action = {};
    action.sa_handler = [](int) {};
    struct sigaction old = {};
    ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);  // no SA_RESTART: nanosleep is interrupted
    pthread_t sleeper = pthread_self();
    std::thread poker([sleeper] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pthread_kill(sleeper, SIGUSR1);
    });
    start = Clock::now();
    RKThread::Sleep(120);
    const auto slept = Clock::now() - start;
    poker.join();
    sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(slept, std::chrono::milliseconds(120));
}

}  // namespace
