#include "RKThread.h"

#include <cerrno>
#include <ctime>

#include "AEKernel.h"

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
    // The thread may touch its Impl until it has ended.
    thread->WaitUntilCompletion();
    if (thread->m_Impl != nullptr)
        thread->m_Impl->m_Thread = 0;
    AETypes_ScalarDelete(thread);
}

void* RKThread::Impl::EntryPoint(void* impl)
{
    Impl* self = static_cast<Impl*>(impl);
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
    if (m_Impl == nullptr)
        return;
    std::lock_guard<std::mutex> lock(m_Impl->joinMutex);
    if (m_Impl->m_Thread == 0 || m_Impl->joined)
        return;
    pthread_join(m_Impl->m_Thread, nullptr);
    m_Impl->joined = true;
}

void RKThread::Sleep(unsigned long milliseconds)
{
    timespec rest;
    rest.tv_sec = static_cast<time_t>(milliseconds / 1000);
    rest.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {}
}
