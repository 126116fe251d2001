#include "RKThread.h"

#include <cerrno>
#include <ctime>

#include "AEKernel.h"
#include "RKWSAELog.h"

namespace {

RKLogAreas::Lookup g_logArea(&RKWSAELOG_AREA_NAME);

// The Impl whose body runs on this thread (null on the others).
thread_local const RKThread::Impl* t_runningImpl = nullptr;

}  // namespace

RKThread::RKThread() : m_Impl(AE_NEW Impl) {}

RKThread::~RKThread()
{
    AETypes_ScalarDelete(m_Impl);
}

RKThread* RKThread::CreateThread()
{
    return AE_NEW RKThread;
}

void RKThread::DestroyThread(RKThread* thread)
{
    if (thread == nullptr)
        return;
    // The thread may touch its Impl until it has ended: an object whose thread was not seen to end
    // stays as it is, for its owner to destroy.
    if (!thread->Join()) {
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR,
            "RKThread::DestroyThread: the thread was not joined; the object stays\n");
        return;
    }
    if (thread->m_Impl != nullptr)
        thread->m_Impl->m_Thread = 0;
    AETypes_ScalarDelete(thread);
}

void* RKThread::Impl::EntryPoint(void* impl)
{
    Impl* self = static_cast<Impl*>(impl);
    t_runningImpl = self;
    self->body(self->arg);
    self->running.store(false, std::memory_order_release);
    return nullptr;
}

bool RKThread::Run(const char*, Body body, void* arg)
{
    if (m_Impl == nullptr || body == nullptr)
        return false;
    m_Impl->body = body;
    m_Impl->arg = arg;
    // Marked before the thread exists, so that IsRunning right after Run never misses the body.
    m_Impl->running.store(true, std::memory_order_relaxed);
    const bool created = pthread_create(&m_Impl->m_Thread, nullptr, &Impl::EntryPoint, m_Impl) == 0;
    if (!created) {
        m_Impl->running.store(false, std::memory_order_relaxed);
        m_Impl->m_Thread = 0;
    }
    return created;
}

bool RKThread::IsRunning() const
{
    return m_Impl != nullptr && m_Impl->m_Thread != 0 && m_Impl->running.load(std::memory_order_acquire);
}

void RKThread::WaitUntilCompletion() const
{
    Join();
}

bool RKThread::Join() const
{
    if (m_Impl == nullptr)
        return true;
    // The worker itself would wait for ever (the join answers EDEADLK): refused.
    if (t_runningImpl == m_Impl) {
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR, "RKThread: a thread cannot wait for its own end\n");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Impl->joinMutex);
    if (m_Impl->m_Thread == 0 || m_Impl->joined)
        return true;
    const int error = pthread_join(m_Impl->m_Thread, nullptr);
    if (error != 0) {
        RK_LogOutput(g_logArea.Get(), RK_LOG_LEVEL_ERROR, "RKThread: pthread_join failed (%d)\n", error);
        return false;
    }
    m_Impl->joined = true;
    return true;
}

void RKThread::Sleep(unsigned long milliseconds)
{
    timespec rest;
    rest.tv_sec = static_cast<time_t>(milliseconds / 1000);
    rest.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {}
}
