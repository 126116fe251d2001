// A request whose worker cannot be started: the method answers -5 and keeps nothing, and the object
// takes the next request at once. Thread creation is made to fail by a pthread_create of this
// program that the store's code binds to.
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>

#include "StoreTestSupport.h"

namespace {
std::atomic<bool> g_failThreads{false};
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Create next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    if (g_failThreads.load())
        return EAGAIN;
    return next(thread, attr, start, arg);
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
    std::vector<std::string> errors;
    for (const rklogstandin::Line& l : rklogstandin::LinesOf("RK_WSAE"))
        if (l.level == 1)
            errors.push_back(l.text);
    EXPECT_EQ(errors, std::vector<std::string>{"Failed to launch worker thread: init!"});
    EXPECT_EQ(Init(ws_), "onComplete(0,true)") << "the next request starts at once";
}

}  // namespace
