#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "core/transport/IOHandler.h"
#include "core/transport/QelBinarySemaphore.h"
#include "platform/hid/WakeUp.h"

namespace Qel::Model {

// Hands each request to a worker thread of its own that makes a blocking
// port call. The caller posts the request and polls for its pickup (15 x
// 2 ms) and its completion (20 ms steps up to the time-out).
//
// The worker never touches the caller's memory: it writes from a copy made
// at submit and reads into a buffer of its own, which wait copies out only
// while the caller still waits; a late answer is dropped. A blocked worker
// is stopped through its wake-up, never terminated.
class IOThread : public IOHandler {
public:
    IOThread(std::string name, int kind, bool useFileApi);
    ~IOThread() override;

    // False when the worker cannot be started, or could not be stopped
    // (no wake-up descriptor could be made).
    bool start() override;
    IOResult checkBusy(int timeout) override;
    IOResult submit(platform::HidPort* port, void* data, int length, int* done) override;
    IOResult wait(platform::HidPort* port, int timeout, int* done) override;
    // A worker still in the port for a request that gave up waiting is woken
    // and waited for (up to 3000 ms), so that the request ends without
    // taking what the device sends next.
    void cancel() override;

    // Ends the worker: clears running, wakes it, and waits up to 3000 ms.
    // False when it did not end in time.
    bool stop();

    bool busy() const { return m_busy.load(); }
    bool started() const { return m_started.load(); }
    bool running() const { return m_running.load(); }

private:
    void run();
    // Waits up to ms for the worker to leave its loop.
    bool waitExited(int ms);

    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_posted{false};
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_running{false};
    QelBinarySemaphore* m_semaphore;
    platform::WakeUp m_wake;

    // The request, written by the caller before it sets posted and read by
    // the worker only after it has taken it.
    struct Request {
        platform::HidPort* port = nullptr;
        int kind = 0;
        int length = 0;
        bool useFileApi = true;
        std::vector<std::uint8_t> bytes; // what is written, or the read buffer's first contents
    } m_request;

    // The worker's results, read by the caller once busy is clear.
    std::vector<std::uint8_t> m_incoming;
    int m_resultCount = -1;
    int m_lastError = -1;

    // The caller's buffer of the current request (caller's thread only).
    std::uint8_t* m_callerData = nullptr;
    int m_callerLength = 0;

    std::thread m_thread;
    std::mutex m_exitMutex;
    std::condition_variable m_exitCv;
    bool m_exited = true;
};

} // namespace Qel::Model
