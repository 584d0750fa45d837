// The program lundrax, started from its output folder's build as a user
// starts it: offscreen it opens its main window and keeps running; without a
// display it says so in one line and fails.

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kProgram = std::string(LUNDRAX_TEST_BINARY_DIR) + "/bin/lundrax";

struct Started {
    pid_t pid = -1;
    int err = -1;   // the program's standard error
};

// Starts the program in `folder` with exactly the environment given.
Started start(const std::string& folder, std::vector<std::string> environment)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (::chdir(folder.c_str()) != 0)
            ::_exit(126);
        std::vector<char*> env;
        for (std::string& e : environment)
            env.push_back(e.data());
        env.push_back(nullptr);
        char* argv[] = {const_cast<char*>(kProgram.c_str()), nullptr};
        ::execve(kProgram.c_str(), argv, env.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    return {pid, pipeFds[0]};
}

// Reads standard error until `line` has come or the program closed it; at
// most `limit` long. Everything read so far back.
std::string readUntil(int fd, const std::string& line, std::chrono::seconds limit)
{
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (text.find(line) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

std::vector<std::string> inheritedEnvironment()
{
    std::vector<std::string> env;
    for (const char* keep : {"PATH", "HOME", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"}) {
        if (const char* value = std::getenv(keep))
            env.push_back(std::string(keep) + "=" + value);
    }
    return env;
}

class Program : public ::testing::Test {
protected:
    TempFiles folder;
};

} // namespace

TEST_F(Program, OffscreenItShowsItsMainWindowAndKeepsRunning)
{
    ASSERT_TRUE(std::filesystem::exists(kProgram));
    std::vector<std::string> env = inheritedEnvironment();
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("QT_LOGGING_RULES=lundrax.window.info=true");
    Started p = start(folder.dir(), env);
    ASSERT_GT(p.pid, 0);
    const std::string shown = "lundrax.window: main window shown: Lundrax 1.0.0 visible";
    const std::string err = readUntil(p.err, shown, std::chrono::seconds(60));
    EXPECT_NE(err.find(shown), std::string::npos) << err;

    // Still running: it ends by the signal sent now, not by itself.
    ASSERT_EQ(::kill(p.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(p.pid, &status, 0), p.pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    ::close(p.err);
}

TEST_F(Program, WithoutADisplayItSaysSoInOneLineAndFails)
{
    Started p = start(folder.dir(), inheritedEnvironment());
    ASSERT_GT(p.pid, 0);
    const std::string err = readUntil(p.err, "\n", std::chrono::seconds(60));
    int status = 0;
    ASSERT_EQ(::waitpid(p.pid, &status, 0), p.pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(err, "lundrax: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
    ::close(p.err);
}
