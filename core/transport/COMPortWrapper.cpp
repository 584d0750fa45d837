/*
 * Reads a serial port in exact byte counts by repeating partial reads until the request is filled
 * or an attempt brings nothing. The time-out is one process-wide atomic, while the port belongs to
 * the single wrapper.
 */
#include "core/transport/COMPortWrapper.h"

#include <atomic>
#include <cassert>

namespace {
constexpr int kDefaultReadTimeoutMs = 3000;
std::atomic<int> g_readTimeoutMs{kDefaultReadTimeoutMs};
} // namespace

COMPortWrapper::~COMPortWrapper()
{
    close();
}

void COMPortWrapper::setReadTimeoutMs(int ms)
{
    g_readTimeoutMs.store(ms < 0 ? 0 : ms);
}

int COMPortWrapper::readTimeoutMs()
{
    return g_readTimeoutMs.load();
}

bool COMPortWrapper::open(std::string port)
{
    m_port.close();
    return m_port.open(platform::serialPortPath(port)) == 0;
}

bool COMPortWrapper::close()
{
    return m_port.close();
}

bool COMPortWrapper::read(void* buffer, unsigned length, unsigned* received)
{
    assert(received != nullptr && "COMPortWrapper::read needs a count to fill");
    if (length == 0)
        return true;
    if (!received || !buffer)
        return false;
    *received = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    // With length 8 and a first attempt of 3 bytes, the next asks for 5 at offset 3. The time-out
    // applies per attempt, so a slow sender can stretch the whole read beyond it.
    while (*received < length) {
        const unsigned missing = length - *received;
        const int n = m_port.readSome(bytes + *received, missing > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(missing),
                                      readTimeoutMs());
        if (n <= 0)
            return false;
        *received += static_cast<unsigned>(n);
    }
    return true;
}
