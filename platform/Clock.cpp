#include "platform/Clock.h"

#include <atomic>
#include <ctime>

namespace platform {

namespace {
std::atomic<Clock*> g_clock{nullptr};
}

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

} // namespace platform
