// A lock-order inversion for ThreadSanitizer to see, on two threads that DirectFB starts (as DirectFB
// runs the driver's code): the first takes lock A, then B; once it has ended, the second takes B,
// then A. No deadlock can happen, yet the lock order has a cycle. By the argument:
//   own       A and B are locks of our own (pthread mutexes)
//   directfb  A and B are DirectFB's (taken through direct_mutex_lock)
//   mixed     A is ours, B is DirectFB's
// Prints "done" at its end. tsan_suppressions_test runs it with the suppression file.
#include <pthread.h>

#include <cstdio>
#include <cstring>

extern "C" {
#include <direct/direct.h>
#include <direct/thread.h>
}

namespace {

struct Lock {
    bool own;
    pthread_mutex_t mutex;
    DirectMutex directMutex;

    void Take()
    {
        if (own)
            pthread_mutex_lock(&mutex);
        else
            direct_mutex_lock(&directMutex);
    }
    void Drop()
    {
        if (own)
            pthread_mutex_unlock(&mutex);
        else
            direct_mutex_unlock(&directMutex);
    }
};

Lock g_a, g_b;

// arg: null for A then B, else B then A.
void* TakeInOrder(DirectThread*, void* arg)
{
    Lock* first = arg == nullptr ? &g_a : &g_b;
    Lock* second = arg == nullptr ? &g_b : &g_a;
    first->Take();
    second->Take();
    second->Drop();
    first->Drop();
    return nullptr;
}

void Init(Lock& lock, bool own)
{
    lock.own = own;
    pthread_mutex_init(&lock.mutex, nullptr);
    direct_mutex_init(&lock.directMutex);
}

}  // namespace

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "own") != 0 && std::strcmp(mode, "directfb") != 0 && std::strcmp(mode, "mixed") != 0) {
        std::fprintf(stderr, "usage: lock_order_probe own|directfb|mixed\n");
        return 2;
    }
    Init(g_a, std::strcmp(mode, "directfb") != 0);
    Init(g_b, std::strcmp(mode, "own") == 0);
    direct_initialize();
    static int reverse;
    for (int i = 0; i < 2; ++i) {
        DirectThread* thread =
            direct_thread_create(DTT_DEFAULT, TakeInOrder, i == 0 ? nullptr : &reverse, "lock order");
        direct_thread_join(thread);
        direct_thread_destroy(thread);
    }
    direct_shutdown();
    std::puts("done");
    return 0;
}
