// Holds a runtime-kernel mutex for the life of a scope (a null mutex is not locked).
#ifndef KERNEL_LOCK_H
#define KERNEL_LOCK_H

#include "AEKernel.h"

class KernelLock {
public:
    explicit KernelLock(IAEKernel::Mutex* mutex) : m_Mutex(mutex)
    {
        if (m_Mutex != nullptr)
            m_Mutex->Lock();
    }
    ~KernelLock()
    {
        if (m_Mutex != nullptr)
            m_Mutex->Unlock();
    }
    KernelLock(const KernelLock&) = delete;
    KernelLock& operator=(const KernelLock&) = delete;

private:
    IAEKernel::Mutex* m_Mutex;
};

#endif  // KERNEL_LOCK_H
