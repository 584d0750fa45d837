/*
 * Plays a prepared list of answers in place of a real HID device and records the calls made to it.
 * Reads, writes and feature calls are recorded first, then checked against the port's own open
 * flag, then handed to the script's play, which takes the step at the head of that direction's
 * queue, waits out its delay and turns it into a result. The queues, the idle step, the open error
 * and the call record live in the script under its mutex, so several ports can share them; a port
 * owns only its open flag.
 */
#include "platform/hid/ScriptedHidPort.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

ScriptStep ScriptStep::ok(std::vector<std::uint8_t> data, int delayMs)
{
    ScriptStep s;
    s.data = std::move(data);
    s.delayMs = delayMs;
    return s;
}

ScriptStep ScriptStep::fail(int error, int delayMs)
{
    ScriptStep s;
    s.status = PortResult::Failed;
    s.error = error;
    s.delayMs = delayMs;
    return s;
}

ScriptStep ScriptStep::silence()
{
    ScriptStep s;
    s.status = PortResult::TimedOut;
    return s;
}

void PortScript::push(Side side, ScriptStep step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Ids count up from 1, which leaves 0 free for play to mean a step that is not from the queue.
    m_queues[side].push_back(Entry{std::move(step), m_nextId++});
}

void PortScript::setIdleRead(std::optional<ScriptStep> step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_idleRead = std::move(step);
}

void PortScript::setOpenError(int error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_openError = error;
}

void PortScript::setRecording(bool on)
{
    m_recording.store(on);
}

std::vector<PortCall> PortScript::calls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int PortScript::count(PortCall::Op op) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                          [op](const PortCall& c) { return c.op == op; }));
}

std::size_t PortScript::queued(Side side) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queues[side].size();
}

void PortScript::clearCalls()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void PortScript::record(PortCall::Op op, const std::uint8_t* data, int length, int timeoutMs, const std::string& path)
{
    if (!m_recording.load())
        return;
    PortCall call;
    call.op = op;
    if (data && length > 0)
        call.data.assign(data, data + length);
    call.length = length;
    call.timeoutMs = timeoutMs;
    call.path = path;
    // The record is built before the lock is taken, so copying the bytes does not hold up other
    // users of the script.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.push_back(std::move(call));
}

// Waits for the time-out (or, without one, for the wake-up): Woken or TimedOut.
static PortResult waitOut(int timeoutMs, const WakeUp* wake)
{
    if (timeoutMs < 0 && (!wake || wake->fd() < 0))
        return PortResult::timedOut(); // nothing could ever end this wait
    return WakeUp::sleepFor(wake, timeoutMs) ? PortResult::woken() : PortResult::timedOut();
}

// Copies the step out under the lock and waits without it, so that pushes and calls from other
// threads can go on meanwhile. The step leaves the queue only once its wait has run through; a
// wake-up or a time-out that is too short leaves it for the next call.
PortResult PortScript::play(Side side, std::uint8_t* buffer, int length, int timeoutMs, const WakeUp* wake)
{
    std::optional<ScriptStep> step;
    Clock::time_point readyAt;
    std::uint64_t entryId = 0; // 0: not from the queue
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto& queue = m_queues[side];
        if (!queue.empty()) {
            Entry& head = queue.front();
            // The delay counts from the first call that meets the step, not from each attempt.
            // With a delay of 50 ms, a read with a 20 ms time-out times out, and another one
            // started 40 ms after the first has only 10 ms left to wait.
            if (!head.seen) {
                head.seen = true;
                head.readyAt = Clock::now() + std::chrono::milliseconds(head.step.delayMs);
            }
            step = head.step;
            readyAt = head.readyAt;
            entryId = head.id;
        } else if (side == In && m_idleRead) {
            step = m_idleRead;
            readyAt = Clock::now() + std::chrono::milliseconds(step->delayMs);
        }
    }
    // The step is used up, unless a discard dropped it while this call waited.
    auto popHead = [&] {
        if (entryId == 0)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        // Comparing the id, and not just testing for an empty queue, keeps a different step that
        // has moved up to the head from being lost unplayed.
        if (!m_queues[side].empty() && m_queues[side].front().id == entryId)
            m_queues[side].pop_front();
    };

    if (!step) {
        if (side == Out)
            return PortResult::done(length);
        return waitOut(timeoutMs, wake);
    }
    if (step->status == PortResult::TimedOut || step->status == PortResult::Woken) {
        PortResult r = waitOut(timeoutMs, wake);
        // Silence is used up only when its time-out has run; after a wake-up the next call meets
        // the same silence again.
        if (r.status == PortResult::TimedOut)
            popHead();
        return r;
    }

    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(readyAt - Clock::now()).count();
    if (wait < 0)
        wait = 0;
    // A delay equal to the time-out still counts as in time.
    if (timeoutMs >= 0 && wait > timeoutMs)
        return waitOut(timeoutMs, wake); // the answer is late: it stays queued
    if (wait > 0 && WakeUp::sleepFor(wake, static_cast<int>(wait)))
        return PortResult::woken();
    popHead();

    if (step->status == PortResult::Failed)
        return PortResult::failed(step->error);
    // A count given in the step is passed on as it is, even where it differs from the bytes
    // copied, so a script can report a partial transfer.
    int count = step->count;
    if (side == In) {
        int n = std::min<int>(length, static_cast<int>(step->data.size()));
        if (n > 0 && buffer)
            std::memcpy(buffer, step->data.data(), static_cast<size_t>(n));
        if (count < 0)
            count = n;
    } else if (count < 0) {
        count = length;
    }
    return PortResult::done(count);
}

void PortScript::discardArrived()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto& queue = m_queues[In];
    const Clock::time_point now = Clock::now();
    // Stops at the first step that is unmet, still delayed or not a plain answer, so a failure or
    // a silence at the head also keeps what is queued behind it.
    while (!queue.empty() && queue.front().seen && queue.front().step.status == PortResult::Done
           && queue.front().readyAt <= now)
        queue.pop_front();
}

ScriptedHidPort::ScriptedHidPort(std::shared_ptr<PortScript> script) : m_script(std::move(script))
{
    // With an empty script in place of null, the other methods can use m_script unchecked.
    if (!m_script)
        m_script = std::make_shared<PortScript>();
}

ScriptedHidPort::~ScriptedHidPort() = default;

int ScriptedHidPort::open(const std::string& path)
{
    m_script->record(PortCall::Open, nullptr, 0, 0, path);
    int error;
    {
        std::lock_guard<std::mutex> lock(m_script->m_mutex);
        error = m_script->m_openError;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // A scripted open error also leaves a port closed that was open before.
    m_open = error == 0;
    return error;
}

void ScriptedHidPort::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return;
    m_open = false;
    // The script's mutex is taken here while the port's is held, so the lock order is port first,
    // script second; code that holds the script's mutex must not take a port's.
    m_script->record(PortCall::Close);
}

bool ScriptedHidPort::isOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

PortResult ScriptedHidPort::write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    // Recorded ahead of the open check, so calls on a closed port show up in the record too.
    m_script->record(PortCall::Write, data, length, timeoutMs);
    if (!isOpen())
        return PortResult::failed(EBADF);
    return m_script->play(PortScript::Out, nullptr, length, timeoutMs, wake);
}

PortResult ScriptedHidPort::read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    m_script->record(PortCall::Read, data, length, timeoutMs);
    if (!isOpen())
        return PortResult::failed(EBADF);
    return m_script->play(PortScript::In, data, length, timeoutMs, wake);
}

PortResult ScriptedHidPort::setFeature(const std::uint8_t* data, int length, const WakeUp* wake)
{
    m_script->record(PortCall::SetFeature, data, length, -1);
    if (!isOpen())
        return PortResult::failed(EBADF);
    // The -1 makes a delayed step be waited for in full; silence without a usable wake-up comes
    // back as timed out at once.
    PortResult r = m_script->play(PortScript::Out, nullptr, length, -1, wake);
    if (r.ok())
        r.count = length;
    return r;
}

PortResult ScriptedHidPort::getFeature(std::uint8_t* data, int length, const WakeUp* wake)
{
    m_script->record(PortCall::GetFeature, data, length, -1);
    if (!isOpen())
        return PortResult::failed(EBADF);
    return m_script->play(PortScript::In, data, length, -1, wake);
}

void ScriptedHidPort::discardInput()
{
    m_script->record(PortCall::DiscardInput);
    if (isOpen())
        m_script->discardArrived();
}

} // namespace platform
