// A virtual clock for the controller's waits. The thread that makes it (the test's runtime thread)
// drives the time: Advance, and its own sleeps (the seek's waits), move the time on from one
// sleeper's deadline to the next, each time only once every worker is asleep again, so that the
// workers see every step in order. Workers sleep until the time reaches their deadline; after
// Interrupt (the workers are told to end) their sleeps return at once until all have ended.
#ifndef DIAMO_VIRTUAL_CLOCK_H
#define DIAMO_VIRTUAL_CLOCK_H

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <thread>

#include "DIAMOClock.h"

class VirtualClock : public diamo::Clock {
public:
    static constexpr int64_t kEpoch = 1336000000;

    int64_t NowSeconds() override
    {
        std::lock_guard<std::mutex> lock(m_);
        return kEpoch + nowMs_ / 1000;
    }

    void SleepMs(uint32_t milliseconds) override
    {
        std::unique_lock<std::mutex> lock(m_);
        if (std::this_thread::get_id() == driver_) {
            AdvanceLocked(lock, milliseconds);
            return;
        }
        if (interrupted_)
            return;
        Sleeper me{nowMs_ + milliseconds, false};
        sleepers_.push_back(&me);
        --running_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return me.woken; });
    }

    void ThreadStart() override
    {
        std::lock_guard<std::mutex> lock(m_);
        ++running_;
    }

    void ThreadExit() override
    {
        std::lock_guard<std::mutex> lock(m_);
        if (--running_ == 0)
            interrupted_ = false;
        changed_.notify_all();
    }

    void Interrupt() override
    {
        std::lock_guard<std::mutex> lock(m_);
        interrupted_ = true;
        WakeLocked([](const Sleeper*) { return true; });
    }

    // Moves the time on by milliseconds, step by step.
    void Advance(int64_t milliseconds)
    {
        std::unique_lock<std::mutex> lock(m_);
        AdvanceLocked(lock, milliseconds);
    }

    // Waits until every worker is asleep (or none runs).
    void Settle()
    {
        std::unique_lock<std::mutex> lock(m_);
        changed_.wait(lock, [&] { return running_ == 0; });
    }

    int64_t NowMs()
    {
        std::lock_guard<std::mutex> lock(m_);
        return nowMs_;
    }

    int Workers()  // started and not yet ended
    {
        std::lock_guard<std::mutex> lock(m_);
        return running_ + static_cast<int>(sleepers_.size());
    }

private:
    struct Sleeper {
        int64_t deadline;
        bool woken;
    };

    template <class Pred> void WakeLocked(Pred pred)
    {
        for (auto it = sleepers_.begin(); it != sleepers_.end();) {
            if (pred(*it)) {
                (*it)->woken = true;
                ++running_;
                it = sleepers_.erase(it);
            } else {
                ++it;
            }
        }
        changed_.notify_all();
    }

    void AdvanceLocked(std::unique_lock<std::mutex>& lock, int64_t milliseconds)
    {
        int64_t target = nowMs_ + milliseconds;
        for (;;) {
            changed_.wait(lock, [&] { return running_ == 0; });
            if (sleepers_.empty())
                break;
            int64_t next =
                (*std::min_element(sleepers_.begin(), sleepers_.end(), [](const Sleeper* a, const Sleeper* b) {
                    return a->deadline < b->deadline;
                }))->deadline;
            if (next > target)
                break;
            nowMs_ = std::max(nowMs_, next);
            WakeLocked([&](const Sleeper* s) { return s->deadline <= nowMs_; });
        }
        nowMs_ = target;
    }

    std::mutex m_;
    std::condition_variable changed_;
    std::thread::id driver_ = std::this_thread::get_id();
    std::list<Sleeper*> sleepers_;
    int running_ = 0;  // workers started and not asleep
    bool interrupted_ = false;
    int64_t nowMs_ = 0;
};

#endif  // DIAMO_VIRTUAL_CLOCK_H
