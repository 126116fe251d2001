/*
 * Keeps the process-wide clock: a wall clock built on time() and sleep_for, plus an atomic pointer
 * to the clock in use.
 */
#include "DIAMOClock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

namespace diamo {

namespace {

class WallClock : public Clock {
public:
    int64_t NowSeconds() override { return static_cast<int64_t>(std::time(nullptr)); }
    void SleepMs(uint32_t milliseconds) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
};

WallClock g_wallClock;
// The pointer is atomic, so GetClock sees either the old clock or the new one.
std::atomic<Clock*> g_clock{&g_wallClock};

}  // namespace

Clock& GetClock()
{
    return *g_clock.load();
}

void SetClock(Clock* clock)
{
    // Null restores the wall clock, so GetClock never dereferences null.
    g_clock.store(clock != nullptr ? clock : &g_wallClock);
}

}  // namespace diamo
