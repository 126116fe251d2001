#include "RKThread.h"

#include <cerrno>
#include <ctime>

#include "AEKernel.h"

namespace {
constexpr unsigned long kWaitStepMs = 200;
}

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
    if (thread->m_Impl != nullptr)
        thread->m_Impl->m_Thread = 0;
    AETypes_ScalarDelete(thread);
}

void* RKThread::Impl::EntryPoint(void* impl)
{
    Impl* self = static_cast<Impl*>(impl);
    self->body(self->arg);
    // The last access to the object: the owner may free it as soon as it sees the flag clear.
    self->running.store(false, std::memory_order_release);
    return nullptr;
}

bool RKThread::Run(const char*, Body body, void* arg)
{
    if (m_Impl == nullptr || body == nullptr)
        return false;
    m_Impl->body = body;
    m_Impl->arg = arg;
    // Marked before the thread exists, so that a wait right after Run never misses the body.
    m_Impl->running.store(true, std::memory_order_relaxed);
    pthread_attr_t attr;
    bool created = false;
    if (pthread_attr_init(&attr) == 0) {
        created = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
            pthread_create(&m_Impl->m_Thread, &attr, &Impl::EntryPoint, m_Impl) == 0;
        pthread_attr_destroy(&attr);
    }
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
    while (IsRunning())
        Sleep(kWaitStepMs);
}

void RKThread::Sleep(unsigned long milliseconds)
{
    timespec rest;
    rest.tv_sec = static_cast<time_t>(milliseconds / 1000);
    rest.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {}
}
