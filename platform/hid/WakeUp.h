#pragma once

namespace platform {

// A level-triggered wake-up signal that a blocked port call watches next to
// its device. Once set it stays set until reset, so a wake-up given before
// the call starts is never missed. Backed by an eventfd.
class WakeUp {
public:
    WakeUp();
    ~WakeUp();
    WakeUp(const WakeUp&) = delete;
    WakeUp& operator=(const WakeUp&) = delete;

    void set();
    void reset();
    bool isSet() const;
    // The descriptor to poll for readability; -1 when it could not be made.
    int fd() const { return m_fd; }

    // Sleeps up to ms milliseconds (ms < 0: without limit) or until the
    // wake-up is set. Returns true when it was set. A null wake-up only sleeps.
    static bool sleepFor(const WakeUp* wake, int ms);

private:
    int m_fd;
};

} // namespace platform
