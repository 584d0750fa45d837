/*
 * Builds an auto-reset signal from a flag under a mutex, behind a public class that forwards to
 * the platform object it owns.
 */
#include "core/transport/QelBinarySemaphore.h"

namespace Qel {

BinarySemaphore::~BinarySemaphore() = default;

bool BinarySemaphoreLinux::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate lets a post made before this call through at once and sends spurious wake-ups
    // back to waiting.
    m_cv.wait(lock, [this] { return m_signalled; });
    m_signalled = false;
    return true;
}

bool BinarySemaphoreLinux::post()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signalled = true;
    }
    m_cv.notify_one();
    return true;
}

QelBinarySemaphore::QelBinarySemaphore() : m_platform(new BinarySemaphoreLinux()) {}
QelBinarySemaphore::~QelBinarySemaphore() { delete m_platform; }
bool QelBinarySemaphore::wait() { return m_platform->wait(); }
bool QelBinarySemaphore::post() { return m_platform->post(); }
bool QelBinarySemaphore::postAlias() { return m_platform->postAlias(); }

} // namespace Qel
