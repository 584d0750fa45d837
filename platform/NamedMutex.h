#pragma once

#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// A mutex shared by every process of the machine that uses the same name,
// with the ownership rules of a Windows mutex: the owning thread may lock it
// again (each lock needs its unlock), other threads and processes wait, and
// only the owner may unlock.
//
// Across processes it is a lock file held with flock() in the lock directory;
// within the process a table keyed by name records the owning thread and the
// recursion count, so two objects of one name share one mutex here too.
class NamedMutex {
public:
    enum class OpenError { None, Create, Open };

    // Opens the lock file of this name, creating it when it does not exist.
    // Throws NamedMutexError on failure.
    explicit NamedMutex(const std::string& name);

    // The mutex of the lock file `lockFile` itself, wherever it lies (not one
    // of the lock directory), created when it does not exist: every process
    // that names the same file shares it. Since such a file may lie in a
    // user's folder, anything but a regular file (or a link to one) there is
    // refused without blocking. Throws NamedMutexError on failure.
    struct AtPath {};
    NamedMutex(AtPath, const std::string& lockFile);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Waits without limit.
    bool lock();
    // Waits at most timeoutMs milliseconds.
    bool tryLock(int timeoutMs);
    // False when the calling thread does not own the mutex.
    bool unlock();

    const std::string& name() const { return m_name; }

    // The folder of the lock files: by default $LUNDRAX_LOCK_DIR, else
    // $XDG_RUNTIME_DIR, else the system's temporary folder. An empty path
    // restores the default.
    static void setLockDirectory(const std::string& dir);
    static std::string lockDirectory();
    // The lock file used for a name.
    static std::string lockFilePath(const std::string& name);

    // The process-wide record of one name (internal).
    struct Shared;

private:
    // Joins or makes the process-wide record of the lock file at `path`;
    // `regularOnly` refuses anything but a regular file.
    void open(const std::string& path, bool regularOnly);
    // lock (timeoutMs < 0) and tryLock.
    bool acquire(int timeoutMs);

    std::string m_name;
    std::shared_ptr<Shared> m_shared;
};

// Thrown when the lock file can neither be opened nor created.
class NamedMutexError : public std::runtime_error {
public:
    NamedMutexError(NamedMutex::OpenError kind, const std::string& what)
        : std::runtime_error(what), m_kind(kind) {}
    NamedMutex::OpenError kind() const { return m_kind; }

private:
    NamedMutex::OpenError m_kind;
};

} // namespace platform
