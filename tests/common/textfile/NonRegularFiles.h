#pragma once

// Files that are no regular files (a FIFO, a character device) and a way to
// call something that might block on them: the call runs in a forked child,
// and the parent waits for it only so long.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A FIFO at `path`, which nobody writes: opening it for reading blocks.
inline std::string makeFifo(const std::string& path)
{
    ::mkfifo(path.c_str(), 0666);
    return path;
}

// A character device at `path`: a node of /dev/zero (endless zeros) or
// /dev/null made in the test's own folder, so that a save that wrongly
// replaced it could never touch the real one; where nodes cannot be made, a
// symbolic link to the real device.
inline std::string makeCharDevice(const std::string& path, bool zero)
{
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, zero ? 5 : 3)) != 0)
        ::symlink(zero ? "/dev/zero" : "/dev/null", path.c_str());
    return path;
}

// What lies at `path` without following a link at its end: 'f' FIFO, 'c'
// character device, 'l' link, 'r' regular file, 'd' folder, '-' nothing.
inline char nodeKind(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return '-';
    if (S_ISFIFO(st.st_mode))
        return 'f';
    if (S_ISCHR(st.st_mode))
        return 'c';
    if (S_ISLNK(st.st_mode))
        return 'l';
    if (S_ISDIR(st.st_mode))
        return 'd';
    return S_ISREG(st.st_mode) ? 'r' : '?';
}

// Runs `call` in a forked child and returns the text it returned, or nothing
// when the child did not finish within `limit` (it is then killed) or failed.
// Everything the caller checks goes into the returned text: assertions made
// in the child are not seen by the test.
inline std::optional<std::string> runBounded(const std::function<std::string()>& call,
                                             std::chrono::milliseconds limit = std::chrono::seconds(1))
{
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const std::string out = call();
        std::fflush(stdout);
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::_exit(done == out.size() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    bool finished = false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fds[0], POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            finished = n == 0;   // the child closed its end: it is done
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    if (!finished)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}
