// RKThread: a detached worker that its owner polls for the end.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>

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
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t name_end = text.rfind(')');  // the name in parentheses may hold blanks
    return name_end != std::string::npos && name_end + 2 < text.size() ? text[name_end + 2] : 0;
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
