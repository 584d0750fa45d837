#pragma once

#include <cstdint>

#include "core/transport/IOHandler.h"
#include "platform/hid/HidPort.h"

namespace Qel::Model {

// Runs each request on the caller's thread: submit starts it without
// waiting, wait polls the port for the rest of it up to the time-out. A
// request that timed out stays pending until the next submit, which drops
// it; nothing is left in flight in between, so the caller's buffer is never
// touched after wait returns.
class IOAsych : public IOHandler {
public:
    IOAsych(std::string name, int kind, bool useFileApi);
    ~IOAsych() override;

    bool start() override;
    IOResult checkBusy(int timeout) override;
    IOResult submit(platform::HidPort* port, void* data, int length, int* done) override;
    IOResult wait(platform::HidPort* port, int timeout, int* done) override;
    // Drops a request left pending; nothing of it is in flight.
    void cancel() override;

    bool pending() const { return m_pending; }

private:
    bool m_pending = false;
    std::uint8_t* m_data = nullptr;
    int m_length = 0;
    // What the first attempt in submit gave.
    platform::PortResult m_first;
};

} // namespace Qel::Model
