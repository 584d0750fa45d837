#pragma once

#include <functional>

// Local date and time for the stamps written into images. The program asks
// platform::localTime(); tests install their own Clock to get exact bytes.
// Fixed pauses go through platform::sleepMs, which tests replace so that they
// run at once and can see the pauses asked for.

namespace platform {

struct LocalTime {
    int year;     // e.g. 2012
    int month;    // 1..12
    int day;      // 1..31
    int hour;     // 0..23
    int minute;   // 0..59
    int second;   // 0..60
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalTime now() const = 0;
};

// The machine's local time.
class SystemClock : public Clock {
public:
    LocalTime now() const override;
};

// A clock that always tells the time it was given.
class FixedClock : public Clock {
public:
    explicit FixedClock(const LocalTime& t) : time_(t) {}
    void set(const LocalTime& t) { time_ = t; }
    LocalTime now() const override { return time_; }

private:
    LocalTime time_;
};

// Installs the clock localTime() asks (not owned); nullptr restores the system
// clock. Returns the clock installed before.
Clock* setClock(Clock* clock);

// The local time from the installed clock.
LocalTime localTime();

// Installs a clock for the lifetime of the guard, then restores the one before.
class ScopedClock {
public:
    explicit ScopedClock(Clock* clock) : previous_(setClock(clock)) {}
    ~ScopedClock() { setClock(previous_); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* previous_;
};

// Pauses the calling thread for ms milliseconds (nothing for ms <= 0) through
// the installed sleep function. Every fixed pause of the program and the
// libraries goes through here; waits for an event or a time-out do not.
void sleepMs(int ms);

using SleepFunction = std::function<void(int ms)>;
// Installs the function sleepMs calls; an empty one restores the real pause.
// Returns the function installed before. Safe to call from any thread.
SleepFunction setSleepFunction(SleepFunction sleep);

// Installs a sleep function for the lifetime of the guard, then restores the
// one before.
class ScopedSleep {
public:
    explicit ScopedSleep(SleepFunction sleep) : previous_(setSleepFunction(std::move(sleep))) {}
    ~ScopedSleep() { setSleepFunction(std::move(previous_)); }
    ScopedSleep(const ScopedSleep&) = delete;
    ScopedSleep& operator=(const ScopedSleep&) = delete;

private:
    SleepFunction previous_;
};

} // namespace platform
