/*
 * Gives threads and processes one recursive mutex per lock file. A constructor turns its argument
 * into a path and joins or makes the record for it in a process-wide table, so objects of one path
 * share a descriptor, an owner and a count. Acquiring has two stages: a thread first claims the
 * record inside the process, then takes flock() on the file against other processes. One mutex
 * guards the table and the records, and it is dropped while a thread waits for the file. Fork
 * handlers detach a child from its parent's locks.
 */
#include "platform/NamedMutex.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// The process-wide record of one name: the lock file, and which thread of
// this process owns the mutex how many times.
struct NamedMutex::Shared {
    std::string name;
    // A second flock() on this shared descriptor would succeed at once, so the file lock alone
    // cannot keep two threads of the process apart; `owner` does that.
    int fd = -1;
    // The default id means unowned. An owner with recursion 0 has claimed the record but is still
    // waiting for the file.
    std::thread::id owner;
    int recursion = 0;
    std::condition_variable released;
};

namespace {

std::mutex g_tableMutex;
// The pointers are weak, so the objects alone keep a record alive.
std::map<std::string, std::weak_ptr<NamedMutex::Shared>>& table()
{
    static std::map<std::string, std::weak_ptr<NamedMutex::Shared>> t;
    return t;
}
std::string& lockDirSlot()
{
    static std::string dir;
    return dir;
}

// A forked child owns none of its parent's mutexes: it forgets the table and
// the inherited lock files (which would otherwise share the parent's locks).
void atforkPrepare() { g_tableMutex.lock(); }
void atforkParent() { g_tableMutex.unlock(); }
void atforkChild()
{
    for (auto& [name, weak] : table()) {
        if (auto shared = weak.lock()) {
            // Closing drops only the child's copy of the descriptor, whereas LOCK_UN would release
            // the parent's lock too. With fd at -1, flock() fails for inherited objects, so the
            // child needs new ones to lock.
            if (shared->fd >= 0)
                ::close(shared->fd);
            shared->fd = -1;
            shared->owner = std::thread::id();
            shared->recursion = 0;
        }
    }
    table().clear();
    g_tableMutex.unlock();
}
struct AtforkRegistration {
    AtforkRegistration() { ::pthread_atfork(atforkPrepare, atforkParent, atforkChild); }
} g_atfork;

std::string fileNameFor(const std::string& name)
{
    std::string file = name;
    // A '/' would lead into another folder and a NUL would cut the path short. "a/b" and "a_b"
    // both give "a_b.lock" and so share one mutex.
    for (char& c : file)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return file + ".lock";
}

} // namespace

void NamedMutex::setLockDirectory(const std::string& dir)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    lockDirSlot() = dir;
}

std::string NamedMutex::lockDirectory()
{
    {
        // g_tableMutex is not recursive, so callers must not hold it; the constructor computes its
        // path before open() locks.
        std::lock_guard<std::mutex> lock(g_tableMutex);
        if (!lockDirSlot().empty())
            return lockDirSlot();
    }
    if (const char* env = std::getenv("LUNDRAX_LOCK_DIR"); env && *env)
        return env;
    if (const char* env = std::getenv("XDG_RUNTIME_DIR"); env && *env)
        return env;
    std::error_code ec;
    auto tmp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string("/tmp") : tmp.string();
}

std::string NamedMutex::lockFilePath(const std::string& name)
{
    return (std::filesystem::path(lockDirectory()) / fileNameFor(name)).string();
}

NamedMutex::NamedMutex(const std::string& name) : m_name(name)
{
    open(lockFilePath(name), false);
}

NamedMutex::NamedMutex(AtPath, const std::string& lockFile) : m_name(lockFile)
{
    open(lockFile, true);
}

void NamedMutex::open(const std::string& path, bool regularOnly)
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // A new path gets an empty entry here, which is why each failure below erases it before
    // throwing.
    auto& entry = table()[path];
    m_shared = entry.lock();
    if (m_shared)
        return;

    // A FIFO or a device must not block the open.
    const int flags = O_RDONLY | O_CLOEXEC | (regularOnly ? O_NONBLOCK | O_NOCTTY : 0);
    int fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) {
        // Without O_EXCL, a file that another process creates in between is simply opened and
        // shared.
        fd = ::open(path.c_str(), flags | O_CREAT, 0666);
        if (fd < 0) {
            table().erase(path);
            throw NamedMutexError(OpenError::Create, "cannot create lock file " + path + ": " + std::strerror(errno));
        }
    } else if (fd < 0) {
        table().erase(path);
        throw NamedMutexError(OpenError::Open, "cannot open lock file " + path + ": " + std::strerror(errno));
    }
    struct stat st {};
    if (regularOnly && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        table().erase(path);
        throw NamedMutexError(OpenError::Open, "cannot open lock file " + path + ": no regular file");
    }
    m_shared = std::make_shared<Shared>();
    m_shared->name = path;
    m_shared->fd = fd;
    entry = m_shared;
}

NamedMutex::~NamedMutex()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    // An object destroyed while its thread still owns the mutex releases it,
    // as a closed handle would once the process ends.
    if (m_shared.use_count() == 1) {
        // Reached only by the last object of the path; while others remain, the record and any
        // ownership stay.
        if (m_shared->recursion > 0 && m_shared->fd >= 0)
            ::flock(m_shared->fd, LOCK_UN);
        if (m_shared->fd >= 0)
            ::close(m_shared->fd);
        // After a fork has emptied the table, the entry may belong to a newer record of the same
        // path, which must stay.
        auto it = table().find(m_shared->name);
        if (it != table().end() && it->second.lock() == m_shared)
            table().erase(it);
        else if (it != table().end() && it->second.expired())
            table().erase(it);
    }
}

bool NamedMutex::lock()
{
    return acquire(-1);
}

bool NamedMutex::tryLock(int timeoutMs)
{
    return acquire(timeoutMs < 0 ? 0 : timeoutMs);
}

// Takes the lock file; timeoutMs < 0 waits without limit.
static bool lockFile(int fd, int timeoutMs, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // flock() has no timeout, so a limited wait retries every millisecond. Trying before
        // checking the deadline gives a limit of 0 one attempt.
        if (::flock(fd, timeoutMs < 0 ? LOCK_EX : LOCK_EX | LOCK_NB) == 0)
            return true;
        if (timeoutMs < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool NamedMutex::acquire(int timeoutMs)
{
    // One deadline covers both waits: of 100 ms, 60 spent waiting for another thread leave 40 for
    // the file.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(g_tableMutex);
    if (m_shared->owner == me) {
        ++m_shared->recursion;
        return true;
    }
    const auto unowned = [&] { return m_shared->owner == std::thread::id(); };
    if (timeoutMs < 0)
        m_shared->released.wait(lock, unowned);
    else if (!m_shared->released.wait_until(lock, deadline, unowned))
        return false;
    // Claim it in this process, then wait for the other processes.
    m_shared->owner = me;
    const int fd = m_shared->fd;
    // Holding g_tableMutex here would stall the other named mutexes of the process too. The claim
    // above keeps other threads off this record meanwhile.
    lock.unlock();
    const bool got = lockFile(fd, timeoutMs, deadline);
    lock.lock();
    if (!got) {
        m_shared->owner = std::thread::id();
        m_shared->released.notify_one();
        return false;
    }
    m_shared->recursion = 1;
    return true;
}

bool NamedMutex::unlock()
{
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (m_shared->owner != std::this_thread::get_id() || m_shared->recursion <= 0)
        return false;
    // LOCK_UN and clearing the owner happen under one hold of g_tableMutex. Otherwise a woken
    // thread could lock the shared descriptor first and then lose that lock to this LOCK_UN.
    if (--m_shared->recursion == 0) {
        ::flock(m_shared->fd, LOCK_UN);
        m_shared->owner = std::thread::id();
        m_shared->released.notify_one();
    }
    return true;
}

} // namespace platform
