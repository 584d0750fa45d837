/*
 * Starts programs from a command line with Windows quoting and follows them until they end.
 * startProcess() calls the installed starter or else spawn(), which splits the line, launches the
 * child and wraps its pid in a SpawnedProcess. Waiting and asking for the exit code both go
 * through take(), which reaps the child and stores the outcome in the object. Destroying the
 * object does not stop a running program: its pid goes on a shared list that later starts and
 * destructions sweep.
 */
#include "platform/Process.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>

#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

Process::~Process() = default;

std::vector<std::string> splitCommandLine(const std::string& line)
{
    std::vector<std::string> args;
    const size_t n = line.size();
    size_t i = 0;
    for (;;) {
        while (i < n && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        // A quote that is left open runs to the end of the line.
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                size_t slashes = 0;
                while (i < n && line[i] == '\\') {
                    ++slashes;
                    ++i;
                }
                // Backslashes are special only before a quote: each pair yields one, and an odd
                // one makes the quote literal. Three and a quote give a backslash and a quote. Two
                // and a quote give a backslash, and the quote is left for the next round to open
                // or close quoting.
                if (i < n && line[i] == '"') {
                    arg.append(slashes / 2, '\\');
                    if (slashes % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                } else {
                    arg.append(slashes, '\\');
                }
                continue;
            }
            if (c == '"') {
                // A doubled quote inside quotes stands for one, and quoting goes on: "a""b" reads
                // as a"b.
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg.push_back('"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
                continue;
            }
            arg.push_back(c);
            ++i;
        }
        // Added even when empty, so "" on the line yields an empty argument.
        args.push_back(std::move(arg));
    }
    return args;
}

std::string quoteArgument(const std::string& argument)
{
    // Quoting without exception keeps blanks and empty arguments intact when splitCommandLine()
    // reads the result back.
    std::string quoted = "\"";
    size_t slashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++slashes;
        } else {
            // The run was already copied, so this adds to it: one backslash and a quote become
            // three backslashes and a quote.
            if (c == '"')
                quoted.append(slashes + 1, '\\');   // the run doubled, and one for the quote
            slashes = 0;
        }
        quoted.push_back(c);
    }
    quoted.append(slashes, '\\');   // doubles the run before the closing quote
    quoted.push_back('"');
    return quoted;
}

namespace {

// Programs closed while still running; each is reaped once it has ended.
std::mutex orphanMutex;
std::vector<pid_t> orphans;

// Whether the child pid has ended; reaps it then. A pid that is no longer
// our child counts as ended.
bool reaped(pid_t pid)
{
    // With WNOHANG, waitid() also returns 0 while the child runs, but si_pid is then 0, which the
    // comparison below detects.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

void reapOrphans()
{
    std::lock_guard<std::mutex> lock(orphanMutex);
    orphans.erase(std::remove_if(orphans.begin(), orphans.end(), reaped), orphans.end());
}

class SpawnedProcess final : public Process {
public:
    // A child's pid is not reused before it is reaped. If pidfd_open fails, pidfd_ is -1 and
    // wait() falls back on short sleeps.
    explicit SpawnedProcess(pid_t pid)
        : pid_(pid)
        , pidfd_(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)))
    {
    }

    ~SpawnedProcess() override
    {
        if (pidfd_ >= 0)
            ::close(pidfd_);
        if (!ended_ && !failed_ && !take()) {
            std::lock_guard<std::mutex> lock(orphanMutex);
            orphans.push_back(pid_);
        }
        // Locks orphanMutex itself, so the guard above must have gone out of scope; the mutex is
        // not recursive.
        reapOrphans();
    }

    int wait(int timeoutMs) override
    {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
        for (;;) {
            // Looking before waiting lets a timeout of 0 still notice an ended program. A wake-up
            // or an interrupted poll leads back here, and the remaining time is computed afresh.
            if (ended_ || failed_ || take())
                return result();
            int remaining = -1;
            if (timeoutMs >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                remaining = static_cast<int>(std::max<long long>(left.count(), 0));
            }
            if (pidfd_ >= 0) {
                // Readable once the program has ended.
                pollfd p{pidfd_, POLLIN, 0};
                const int r = ::poll(&p, 1, remaining);
                if (r < 0 && errno != EINTR)
                    return kWaitFailed;
                if (r == 0)
                    return kWaitTimedOut;
            } else {
                // No process descriptor (an old kernel): look again in short steps.
                if (remaining == 0)
                    return kWaitTimedOut;
                const int step = remaining < 0 ? 2 : std::min(remaining, 2);
                std::this_thread::sleep_for(std::chrono::milliseconds(step));
            }
        }
    }

    int exitCode() override
    {
        if (!ended_ && !failed_)
            take();
        return ended_ ? code_ : kStillActive;
    }

private:
    // Reaps the program when it has ended; false while it runs.
    bool take()
    {
        // Callers check ended_ and failed_ first: once the child is reaped, its pid could come to
        // name a different child.
        siginfo_t info{};
        int r;
        do {
            r = ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG);
        } while (r != 0 && errno == EINTR);
        if (r != 0) {
            failed_ = true;   // no longer our child: someone else reaped it
            return true;
        }
        if (info.si_pid != pid_)
            return false;
        ended_ = true;
        if (info.si_code == CLD_EXITED) {
            // The status is read as a signed byte, so an exit status of 255 becomes -1.
            code_ = static_cast<signed char>(info.si_status);
        } else {
            signalled_ = true;
            // SIGKILL (9) gives 137; result() still reports such an end as kWaitFailed.
            code_ = 128 + info.si_status;
        }
        return true;
    }

    int result() const { return ended_ && !signalled_ ? kWaitEnded : kWaitFailed; }

    pid_t pid_;
    int pidfd_;
    bool ended_ = false;
    bool signalled_ = false;
    bool failed_ = false;
    int code_ = kStillActive;
};

std::unique_ptr<Process> spawn(const std::string& program, const std::string& commandLine)
{
    reapOrphans();
    if (program.empty())
        return nullptr;
    std::vector<std::string> args = splitCommandLine(commandLine);
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    // The command line holds arguments only, so the program's path becomes argv[0]. These pointers
    // lead into program and args, which must stay unchanged until posix_spawn() returns.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    // No open file but the standard streams; no blocked or ignored signals.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, unlike one with a handler, so these two are
    // reset explicitly.
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags the mask and the default set would have no effect.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The program is taken as a path, with no search through PATH, and an error number is returned
    // directly rather than in errno.
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return nullptr;
    return std::make_unique<SpawnedProcess>(pid);
}

std::mutex starterMutex;
ProcessStarter starter;   // empty: spawn

} // namespace

std::unique_ptr<Process> startProcess(const std::string& program, const std::string& commandLine)
{
    ProcessStarter start;
    {
        std::lock_guard<std::mutex> lock(starterMutex);
        // Calling a copy keeps the lock free meanwhile, so a starter may itself call
        // setProcessStarter().
        start = starter;
    }
    return start ? start(program, commandLine) : spawn(program, commandLine);
}

ProcessStarter setProcessStarter(ProcessStarter s)
{
    std::lock_guard<std::mutex> lock(starterMutex);
    // Returned so that the caller can put it back later; installing an empty starter brings
    // spawn() back.
    ProcessStarter previous = std::move(starter);
    starter = std::move(s);
    return previous;
}

} // namespace platform
