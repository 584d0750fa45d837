#pragma once

#include <string>

namespace platform {
class NamedMutex;
}

namespace Qel {

class IMutex {
public:
    virtual ~IMutex();
    virtual bool lock() = 0;
    virtual bool tryLock() = 0;
    virtual bool unlock() = 0;
};

// The platform mutex: a named mutex shared by all processes of the machine.
// The owning thread may take it again; tryLock waits at most 10 ms; unlock
// by a thread that does not hold it throws std::runtime_error
// ("release mutex fail\n"). Creation errors are std::runtime_error
// ("create mutex fail\n" or "open existed mutex fail\n").
class MutexLinux : public IMutex {
public:
    explicit MutexLinux(const std::string& name);
    ~MutexLinux() override;
    bool lock() override;
    bool tryLock() override;
    bool unlock() override;

private:
    platform::NamedMutex* m_mutex;
};

// The library's named mutex: the name is the library's fixed prefix followed
// by the given name.
class QelLightMutex : public IMutex {
public:
    static constexpr const char* kPrefix = "{79A6AA01-EEED-4ae4-BC37-059DC13ECC01}";

    explicit QelLightMutex(const std::string& name);
    ~QelLightMutex() override;
    QelLightMutex(const QelLightMutex&) = delete;
    QelLightMutex& operator=(const QelLightMutex&) = delete;

    bool lock() override;
    bool tryLock() override;
    bool unlock() override;

    std::string name() const { return m_name; }
    // The system-wide name: the prefix followed by name().
    std::string fullName() const { return kPrefix + m_name; }

private:
    std::string m_name;
    IMutex* m_platform;
};

} // namespace Qel
