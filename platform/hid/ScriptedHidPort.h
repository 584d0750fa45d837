#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/HidPort.h"

namespace platform {

// One answer of the scripted device.
struct ScriptStep {
    PortResult::Status status = PortResult::Done;
    int error = 0;
    // The answer becomes available this long after a call first meets it; a
    // call with a shorter time-out times out and leaves it queued (a late
    // answer), a blocking call waits for it.
    int delayMs = 0;
    // Bytes a read or get-feature hands back (copied up to the length).
    std::vector<std::uint8_t> data;
    // Bytes reported as moved; -1: the whole length for writes, the data
    // size (at most the length) for reads and get-feature calls.
    int count = -1;

    static ScriptStep ok(std::vector<std::uint8_t> data = {}, int delayMs = 0);
    static ScriptStep fail(int error, int delayMs = 0);
    // The device never answers this call: it runs into its time-out.
    static ScriptStep silence();
};

// One call the port received.
struct PortCall {
    enum Op { Open, Close, Write, Read, SetFeature, GetFeature, DiscardInput };
    Op op = Open;
    std::vector<std::uint8_t> data; // written bytes, or the buffer handed in
    int length = 0;
    int timeoutMs = 0;
    std::string path;
};

// The script and the call record, shared between a test and the ports it
// hands out. Writes and set-feature calls take the "out" queue, reads and
// get-feature calls the "in" queue. An empty out queue accepts every write;
// an empty in queue answers with the idle read step when one is set and with
// silence otherwise. An answer of the in queue has arrived once a call met
// it and its delay has passed; discarding the input drops the answers at
// the head of the queue that have arrived, and leaves the steps no call has
// met yet for the calls to come.
class PortScript {
public:
    enum Side { Out, In };

    void push(Side side, ScriptStep step);
    void pushWrite(ScriptStep step) { push(Out, std::move(step)); }
    void pushRead(ScriptStep step) { push(In, std::move(step)); }
    void setIdleRead(std::optional<ScriptStep> step);
    void setOpenError(int error);
    // Off: calls are no longer recorded (long benchmark runs).
    void setRecording(bool on);

    std::vector<PortCall> calls() const;
    int count(PortCall::Op op) const;
    std::size_t queued(Side side) const;
    void clearCalls();

private:
    friend class ScriptedHidPort;
    using Clock = std::chrono::steady_clock;
    struct Entry {
        ScriptStep step;
        std::uint64_t id = 0;
        bool seen = false;
        Clock::time_point readyAt{};
    };

    void record(PortCall::Op op, const std::uint8_t* data = nullptr, int length = 0, int timeoutMs = 0,
                const std::string& path = {});
    PortResult play(Side side, std::uint8_t* buffer, int length, int timeoutMs, const WakeUp* wake);
    void discardArrived();

    mutable std::mutex m_mutex;
    std::deque<Entry> m_queues[2];
    std::uint64_t m_nextId = 1;
    std::optional<ScriptStep> m_idleRead;
    int m_openError = 0;
    std::atomic<bool> m_recording{true};
    std::vector<PortCall> m_calls;
};

// A port that plays a PortScript. Several ports may share one script.
class ScriptedHidPort : public HidPort {
public:
    explicit ScriptedHidPort(std::shared_ptr<PortScript> script);
    ~ScriptedHidPort() override;

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override;

    PortResult write(const std::uint8_t* data, int length, int timeoutMs,
                     const WakeUp* wake = nullptr) override;
    PortResult read(std::uint8_t* data, int length, int timeoutMs,
                    const WakeUp* wake = nullptr) override;
    PortResult setFeature(const std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    PortResult getFeature(std::uint8_t* data, int length,
                          const WakeUp* wake = nullptr) override;
    void discardInput() override;

    const std::shared_ptr<PortScript>& script() const { return m_script; }

private:
    std::shared_ptr<PortScript> m_script;
    mutable std::mutex m_mutex;
    bool m_open = false;
};

} // namespace platform
