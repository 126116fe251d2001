// Thread calls that fail. A request whose worker cannot be started: the method answers -5 and keeps
// nothing, and the object takes the next request at once. A join that fails is no join. Thread
// creation and joins are made to fail by a pthread_create and a pthread_join of this program that
// the store's code binds to.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>

#include "RKThread.h"
#include "StoreTestSupport.h"

namespace {
std::atomic<bool> g_failThreads{false};
thread_local int t_failJoins = 0;  // joins asked on this thread that fail with EINVAL
thread_local int t_joins = 0;      // joins asked on this thread that succeeded
}  // namespace

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_failThreads.load())
        return EAGAIN;
    return next(thread, attr, start, arg);
}

extern "C" int pthread_join(pthread_t thread, void** result)
{
    using Join = int (*)(pthread_t, void**);
    static const Join next = reinterpret_cast<Join>(dlsym(RTLD_NEXT, "pthread_join"));
    if (t_failJoins > 0) {
        --t_failJoins;
        return EINVAL;
    }
    const int error = next(thread, result);
    t_joins += error == 0 ? 1 : 0;
    return error;
}

namespace {

using namespace storetest;

const ::testing::Environment* const kPeer = ::testing::AddGlobalTestEnvironment(ServicePeer());

TEST_F(StoreTest, AWorkerThatCannotStartAnswersMinusFiveAndKeepsNothing)
{
    Runtime& rt = Runtime::Get();
    rklogstandin::ActivateAll(true);
    const size_t blocks = rt.LiveBlocks();
    ASObject* callback = rt.NewCallback();
    g_failThreads = true;
    const std::string answer =
        Call(ws_, "init", {Args(callback, rt.NewObject(InitProperties({{"CacheType", rt.Int(2)}})))});
    g_failThreads = false;
    EXPECT_EQ(answer, "-5");
    EXPECT_EQ(rt.RefCount(callback), 0) << "the callback is not kept";
    EXPECT_EQ(rt.LiveBlocks(), blocks) << "the request record is gone";
    EXPECT_FALSE(rt.UpdatesStarted(ws_));
    EXPECT_EQ(rklogstandin::TextsOf("RK_WSAE", 1), std::vector<std::string>{"Failed to launch worker thread: init!"});
    EXPECT_EQ(Init(ws_), "onComplete(0,true)") << "the next request starts at once";
}

class ThreadJoinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runtime::Get().Reset();
        rklogstandin::Reset();
        rklogstandin::ActivateAll(true);
        t_joins = 0;
    }
    void TearDown() override
    {
        t_failJoins = 0;
        EXPECT_EQ(Runtime::Get().Violations(), std::vector<std::string>{});
        Runtime::Get().Reset();
        rklogstandin::Reset();
    }
};

TEST_F(ThreadJoinTest, AJoinThatFailsIsNotCountedAsAJoin)
{
    RKThread* t = RKThread::CreateThread();
    ASSERT_TRUE(t->Run(
        "quick", [](void*) {}, nullptr));
    t_failJoins = 1;
    t->WaitUntilCompletion();
    EXPECT_EQ(t_joins, 0);
    t_failJoins = 1;
    RKThread::DestroyThread(t);
    EXPECT_EQ(t_joins, 0);
    EXPECT_GT(Runtime::Get().LiveBlocks(), 0u) << "an object whose thread was not joined stays";
    RKThread::DestroyThread(t);
    EXPECT_EQ(t_joins, 1) << "the thread is joined once its join succeeds";
    EXPECT_EQ(Runtime::Get().LiveBlocks(), 0u);
    EXPECT_EQ(rklogstandin::TextsOf("RK_WSAE", 1),
        (std::vector<std::string>{"RKThread: pthread_join failed (22)", "RKThread: pthread_join failed (22)",
            "RKThread::DestroyThread: the thread was not joined; the object stays"}));
}

}  // namespace
