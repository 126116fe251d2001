/*
 * Sleeps the calling thread for the given number of whole seconds.
 */
#include <chrono>
#include <thread>

#include "notifier.h"

void UserEventPause(unsigned int seconds)
{
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}
