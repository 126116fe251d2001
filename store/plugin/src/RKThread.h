// RKThread: runs one function once on a detached POSIX thread and lets its owner poll for the end.
// The owner never joins: it waits with WaitUntilCompletion and then destroys the object.
#ifndef RKTHREAD_H
#define RKTHREAD_H

#include <pthread.h>

#include <atomic>

class RKThread {
public:
    typedef void (*Body)(void* arg);

    // A new object with a fresh Impl (not running, no thread), from the runtime's allocator.
    static RKThread* CreateThread();
    // Null does nothing; otherwise forgets the thread (neither joined nor cancelled) and deletes the
    // object. Call it only after WaitUntilCompletion has returned.
    static void DestroyThread(RKThread* thread);
    // Sleeps milliseconds / 1000 s plus the rest in nanoseconds; a signal does not shorten it.
    static void Sleep(unsigned long milliseconds);

    // Starts body(arg) on a detached thread; true when the thread was created. The name is not
    // used. An object is run at most once.
    virtual bool Run(const char* name, Body body, void* arg);
    virtual ~RKThread();

    // True while a started body has not returned.
    bool IsRunning() const;
    // Returns once a started body has returned, polling every 200 ms; at once when none was started.
    void WaitUntilCompletion() const;

    struct Impl {
        std::atomic<bool> running{false};  // set before the thread starts, cleared after the body
        pthread_t m_Thread = 0;
        Body body = nullptr;
        void* arg = nullptr;

        static void* EntryPoint(void* impl);
    };

private:
    RKThread();
    RKThread(const RKThread&) = delete;
    RKThread& operator=(const RKThread&) = delete;

    Impl* m_Impl;
};

#endif  // RKTHREAD_H
