// The time source of the playback controller's waits: the workers' sleeps, the seek's waits for a
// variant change and the slow-network window. The process uses the wall clock; tests install a
// virtual clock so that these waits run in virtual time.
#ifndef DIAMO_CLOCK_H
#define DIAMO_CLOCK_H

#include <cstdint>

namespace diamo {

class Clock {
public:
    virtual ~Clock() {}
    // Seconds since the epoch, as time() answers them.
    virtual int64_t NowSeconds() = 0;
    virtual void SleepMs(uint32_t milliseconds) = 0;
    // A worker thread is about to be created (called by its creator) and a worker ends (called
    // by the worker, also when its creation failed: by the creator).
    virtual void ThreadStart() {}
    virtual void ThreadExit() {}
    // The workers are told to end: their sleeps may end early (the wall clock lets them run out).
    virtual void Interrupt() {}
};

// The clock in use (the wall clock unless one was installed).
Clock& GetClock();
// For tests: installs a clock (null: the wall clock again), so that the workers run in virtual
// time. Only while no controller is started.
void SetClock(Clock* clock);

}  // namespace diamo

#endif  // DIAMO_CLOCK_H
