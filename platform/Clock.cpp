/*
 * Serves time and pauses through replaceable hooks, with the real system as fallback. The
 * installed clock is a bare atomic pointer, so it must stay alive while localTime may use it. The
 * sleep function is an object that cannot be swapped atomically, hence the mutex.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

namespace platform {

namespace {
std::atomic<Clock*> g_clock{nullptr};

std::mutex g_sleepMutex;
SleepFunction& sleepSlot()
{
    static SleepFunction f;
    return f;
}
} // namespace

LocalTime SystemClock::now() const
{
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

Clock* setClock(Clock* clock)
{
    return g_clock.exchange(clock);
}

LocalTime localTime()
{
    if (Clock* c = g_clock.load())
        return c->now();
    static const SystemClock system;
    return system.now();
}

void sleepMs(int ms)
{
    if (ms <= 0)
        return;
    // Copied under the lock but called outside it, so that a long pause does not hold up
    // setSleepFunction.
    SleepFunction f;
    {
        std::lock_guard<std::mutex> lock(g_sleepMutex);
        f = sleepSlot();
    }
    if (f)
        f(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SleepFunction setSleepFunction(SleepFunction sleep)
{
    std::lock_guard<std::mutex> lock(g_sleepMutex);
    SleepFunction previous = std::move(sleepSlot());
    sleepSlot() = std::move(sleep);
    return previous;
}

} // namespace platform
