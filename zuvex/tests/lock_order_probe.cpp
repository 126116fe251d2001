// Lock-order inversions for ThreadSanitizer to see, on threads that DirectFB starts (as DirectFB runs
// the driver's code): for each of several pairs of locks A and B, one thread takes A, then B; once
// it has ended, another takes B, then A. No deadlock can happen, yet the lock order has a cycle.
// ThreadSanitizer misses such a cycle now and then on DirectFB's threads, so there are several
// pairs: a run shows whether the cycles are reported at all. By the argument:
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

constexpr int kPairs = 8;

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

struct Order {
    Lock* first;
    Lock* second;
};

void* TakeInOrder(DirectThread*, void* arg)
{
    const Order* order = static_cast<const Order*>(arg);
    order->first->Take();
    order->second->Take();
    order->second->Drop();
    order->first->Drop();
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
    static Lock a[kPairs], b[kPairs];
    direct_initialize();
    for (int pair = 0; pair < kPairs; ++pair) {
        Init(a[pair], std::strcmp(mode, "directfb") != 0);
        Init(b[pair], std::strcmp(mode, "own") == 0);
        const Order orders[] = {{&a[pair], &b[pair]}, {&b[pair], &a[pair]}};
        for (const Order& order : orders) {
            DirectThread* thread =
                direct_thread_create(DTT_DEFAULT, TakeInOrder, const_cast<Order*>(&order), "lock order");
            direct_thread_join(thread);
            direct_thread_destroy(thread);
        }
    }
    direct_shutdown();
    std::puts("done");
    return 0;
}
