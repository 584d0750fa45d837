#pragma once

#include <condition_variable>
#include <mutex>

namespace Qel {

// An auto-reset signal: posts made while nobody waits leave one signal, and
// each completed wait takes it.
class BinarySemaphore {
public:
    virtual ~BinarySemaphore();
    virtual bool wait() = 0;
    virtual bool post() = 0;
    virtual bool postAlias() = 0;
};

// The platform form: a flag under a mutex and a condition variable.
class BinarySemaphoreLinux : public BinarySemaphore {
public:
    BinarySemaphoreLinux() = default;
    bool wait() override;
    bool post() override;
    bool postAlias() override { return post(); }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

class QelBinarySemaphore : public BinarySemaphore {
public:
    QelBinarySemaphore();
    ~QelBinarySemaphore() override;
    QelBinarySemaphore(const QelBinarySemaphore&) = delete;
    QelBinarySemaphore& operator=(const QelBinarySemaphore&) = delete;

    bool wait() override;
    bool post() override;
    bool postAlias() override;

private:
    BinarySemaphoreLinux* m_platform;
};

} // namespace Qel
