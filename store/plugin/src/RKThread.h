// RKThread: runs one function once on a POSIX thread of its own. The owner waits for the thread's
// end with WaitUntilCompletion, which joins it (the wait returns as soon as the thread has ended,
// not on a polling step), and then destroys the object.
#ifndef RKTHREAD_H
#define RKTHREAD_H

#include <pthread.h>

#include <atomic>
#include <mutex>

class RKThread {
public:
    typedef void (*Body)(void* arg);

    // A new object with a fresh Impl (not running, no thread), from the runtime's allocator.
    static RKThread* CreateThread();
    // Null does nothing; otherwise waits for the thread's end (at once after WaitUntilCompletion)
    // and deletes the object. When the end cannot be waited for (called on the worker's own
    // thread, or the join failed) it logs the refusal and leaves the object to its owner.
    static void DestroyThread(RKThread* thread);
    // Sleeps milliseconds / 1000 s plus the rest in nanoseconds; a signal does not shorten it.
    static void Sleep(unsigned long milliseconds);

    // Starts body(arg) on a thread of its own; true when the thread was created. The name is not
    // used. An object is run at most once.
    virtual bool Run(const char* name, Body body, void* arg);
    virtual ~RKThread();

    // True while a started body has not returned.
    bool IsRunning() const;
    // Returns once a started thread has ended (its body returned and the thread is gone), blocked
    // in a join meanwhile; at once when none was started or its end was already waited for. Any
    // thread but the worker's own may wait, also several at once. On the worker's own thread, and
    // when the join fails, it logs and returns without counting the thread as joined.
    void WaitUntilCompletion() const;

    struct Impl {
        std::atomic<bool> running{false};  // set before the thread starts, cleared after the body
        pthread_t m_Thread = 0;
        Body body = nullptr;
        void* arg = nullptr;
        std::mutex joinMutex;  // held while the thread is joined
        bool joined = false;   // a join succeeded; guarded by joinMutex

        static void* EntryPoint(void* impl);
    };

private:
    // Whether the thread is known to have ended: never started, or joined now or before.
    bool Join() const;

    RKThread();
    RKThread(const RKThread&) = delete;
    RKThread& operator=(const RKThread&) = delete;

    Impl* m_Impl;
};

#endif  // RKTHREAD_H
