/*
 * Wraps a named platform mutex in two layers. The outer one adds the prefix to the name and owns
 * the inner one, which turns a failed creation or unlock into std::runtime_error.
 */
#include "core/transport/QelMutex.h"

#include <stdexcept>

#include "platform/NamedMutex.h"

namespace Qel {

IMutex::~IMutex() = default;

MutexLinux::MutexLinux(const std::string& name) : m_mutex(nullptr)
{
    try {
        m_mutex = new platform::NamedMutex(name);
    } catch (const platform::NamedMutexError& e) {
        if (e.kind() == platform::NamedMutex::OpenError::Create)
            throw std::runtime_error("create mutex fail\n");
        throw std::runtime_error("open existed mutex fail\n");
    }
}

MutexLinux::~MutexLinux()
{
    delete m_mutex;
}

bool MutexLinux::lock()
{
    return m_mutex->lock();
}

bool MutexLinux::tryLock()
{
    return m_mutex->tryLock(10);
}

bool MutexLinux::unlock()
{
    // A failed unlock throws, whereas lock and tryLock report failure through their result, so
    // callers must check those two themselves.
    if (!m_mutex->unlock())
        throw std::runtime_error("release mutex fail\n");
    return true;
}

QelLightMutex::QelLightMutex(const std::string& name) : m_name(name), m_platform(nullptr)
{
    m_platform = new MutexLinux(kPrefix + name);
}

QelLightMutex::~QelLightMutex()
{
    delete m_platform;
}

bool QelLightMutex::lock() { return m_platform->lock(); }
bool QelLightMutex::tryLock() { return m_platform->tryLock(); }
bool QelLightMutex::unlock() { return m_platform->unlock(); }

} // namespace Qel
