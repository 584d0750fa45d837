#include "core/transport/IOThread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/Clock.h"
#include "platform/hid/HidPort.h"

namespace Qel::Model {

namespace {
constexpr int kPickupChecks = 15;
constexpr int kPickupSleepMs = 2;
constexpr int kWaitStepMs = 20;
constexpr int kStopSettleMs = 10;
constexpr int kStopWaitMs = 3000;
constexpr int kStopGraceMs = 100;

// The pickup and completion polls are waits for the worker, measured in real
// time whatever sleep function is installed; only the pause before a stop is
// a fixed pause (platform::sleepMs).
void pollStep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
} // namespace

IOThread::IOThread(std::string name, int kind, bool useFileApi)
    : IOHandler(std::move(name), kind, useFileApi), m_semaphore(new QelBinarySemaphore())
{
}

IOThread::~IOThread()
{
    if (m_started.load() && !stop()) {
        std::printf("cancel thread fail\n");
        std::fflush(stdout);
        if (!waitExited(kStopGraceMs)) {
            // The port calls always end on the wake-up; wait for it rather
            // than leave a thread behind that still uses this object.
            waitExited(-1);
        }
        if (m_thread.joinable())
            m_thread.join();
        m_started.store(false);
    }
    delete m_semaphore;
}

bool IOThread::waitExited(int ms)
{
    std::unique_lock<std::mutex> lock(m_exitMutex);
    if (ms < 0) {
        m_exitCv.wait(lock, [this] { return m_exited; });
        return true;
    }
    return m_exitCv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_exited; });
}

bool IOThread::stop()
{
    if (!m_started.load())
        return true;
    m_running.store(false);
    m_wake.set();
    m_semaphore->post();
    platform::sleepMs(kStopSettleMs);
    if (!waitExited(kStopWaitMs))
        return false;
    if (m_thread.joinable())
        m_thread.join();
    m_started.store(false);
    return true;
}

bool IOThread::start()
{
    if (m_started.load() && (!stop() || m_running.load()))
        return false;
    // The worker blocks in the port until its call ends or the wake-up is
    // set; without a wake-up it could never be stopped, so it does not start.
    if (m_wake.fd() < 0)
        return false;
    m_wake.reset();
    m_busy.store(false);
    m_posted.store(false);
    m_running.store(true);
    {
        std::lock_guard<std::mutex> lock(m_exitMutex);
        m_exited = false;
    }
    try {
        m_thread = std::thread(&IOThread::run, this);
    } catch (const std::system_error&) {
        m_running.store(false);
        std::lock_guard<std::mutex> lock(m_exitMutex);
        m_exited = true;
        return false;
    }
    m_started.store(true);
    return true;
}

void IOThread::run()
{
    while (m_running.load()) {
        m_semaphore->wait();
        if (!m_running.load())
            break;
        if (!m_posted.load())
            continue;
        // Busy before posted clears, so a caller that sees posted clear
        // already sees the request in progress.
        m_busy.store(true);
        if (!m_posted.exchange(false)) {
            m_busy.store(false); // the caller withdrew it
            continue;
        }
        Request& rq = m_request;
        platform::PortResult r = platform::PortResult::failed(EINVAL);
        if (rq.port) {
            std::uint8_t* buffer = rq.bytes.data();
            if (rq.kind == ReadKind) {
                m_incoming = rq.bytes; // a feature read needs its report id in byte 0
                m_incoming.resize(static_cast<size_t>(std::max(rq.length, 0)));
                buffer = m_incoming.data();
            }
            r = portCall(*rq.port, rq.kind, rq.useFileApi, buffer, rq.length, -1, &m_wake);
        }
        if (r.status == platform::PortResult::Done) {
            m_resultCount = r.count;
            m_lastError = 0;
        } else {
            m_resultCount = -1;
            m_lastError = r.status == platform::PortResult::Failed ? r.error : ECANCELED;
        }
        m_busy.store(false);
    }
    m_running.store(false);
    {
        std::lock_guard<std::mutex> lock(m_exitMutex);
        m_exited = true;
    }
    m_exitCv.notify_all();
}

IOResult IOThread::checkBusy(int)
{
    if (m_busy.load())
        return IOResult(false, "Device busy", 3, 0);
    return IOResult::success();
}

IOResult IOThread::submit(platform::HidPort* port, void* data, int length, int*)
{
    // The worker has no request in hand here (checkBusy came first, and a
    // request it has not taken is withdrawn below), so the record is ours.
    m_request.port = port;
    m_request.kind = m_kind;
    m_request.length = length;
    m_request.useFileApi = m_useFileApi;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (bytes && length > 0)
        m_request.bytes.assign(bytes, bytes + length);
    else
        m_request.bytes.clear();
    m_callerData = static_cast<std::uint8_t*>(data);
    m_callerLength = length;

    m_posted.store(true);
    m_semaphore->post();
    for (int i = 0; i < kPickupChecks; ++i) {
        if (!m_posted.load())
            return IOResult::success();
        pollStep(kPickupSleepMs);
    }
    bool expected = true;
    if (m_posted.compare_exchange_strong(expected, false))
        return IOResult(false, "OS busy", 2, EBUSY);
    return IOResult::success(); // taken at the last moment
}

void IOThread::cancel()
{
    if (!m_started.load() || !m_busy.load())
        return;
    // The caller is the only one who posts, so once busy clears the worker
    // waits for the next request and the wake-up can be taken back. A port
    // call that does not end on the wake-up in time is left as it was.
    m_wake.set();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStopWaitMs);
    while (m_busy.load() && std::chrono::steady_clock::now() < deadline)
        pollStep(kPickupSleepMs);
    m_wake.reset();
}

IOResult IOThread::wait(platform::HidPort*, int timeout, int* done)
{
    const int steps = timeout / kWaitStepMs;
    for (int i = 0; i < steps && m_busy.load(); ++i)
        pollStep(kWaitStepMs);
    if (m_busy.load()) {
        // Whatever the worker still brings in stays in its own buffer.
        m_callerData = nullptr;
        return IOResult(false, m_name + " session fail", 5, 0);
    }
    if (m_resultCount < 0) {
        m_callerData = nullptr;
        return IOResult(false, "OS refuse to " + m_name, 4, m_lastError);
    }
    if (done)
        *done = m_resultCount;
    if (m_kind == ReadKind && m_callerData) {
        const int n = std::min<int>({m_resultCount, m_callerLength, static_cast<int>(m_incoming.size())});
        if (n > 0)
            std::memcpy(m_callerData, m_incoming.data(), static_cast<size_t>(n));
    }
    m_callerData = nullptr;
    return IOResult::success();
}

} // namespace Qel::Model
