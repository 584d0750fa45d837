/*
 * Checks that a named mutex excludes other threads and other processes while letting its owning
 * thread lock it again. Objects built with the same name stand for one lock, backed by a file in a
 * lock directory that the fixture creates for each test. Helper threads report through captured
 * variables read after the join, or through an atomic where the test looks earlier. The process
 * test forks and uses exit codes and pipes instead.
 */
#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/transport/QelMutex.h"
#include "platform/NamedMutex.h"

using Clock = std::chrono::steady_clock;

namespace {

class NamedMutexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep concurrent runs from sharing lock files, which would
        // make them block one another.
        dir = std::filesystem::path(testing::TempDir())
              / ("lundrax_mutex_" + std::to_string(::getpid()) + "_"
                 + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The setting is static, so it has to be in place before a test constructs its first
        // mutex.
        platform::NamedMutex::setLockDirectory(dir.string());
    }
    void TearDown() override
    {
        platform::NamedMutex::setLockDirectory("");
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
};

TEST_F(NamedMutexTest, TheNameIsThePrefixAndTheLockFileLivesInTheLockDirectory)
{
    Qel::QelLightMutex m("00020003");
    EXPECT_EQ("{79A6AA01-EEED-4ae4-BC37-059DC13ECC01}00020003", m.fullName());
    EXPECT_TRUE(std::filesystem::exists(platform::NamedMutex::lockFilePath(m.fullName())));
    EXPECT_EQ(dir, std::filesystem::path(platform::NamedMutex::lockFilePath(m.fullName())).parent_path());
}

TEST_F(NamedMutexTest, TheOwnerMayLockAgainAndEveryLockNeedsItsUnlock)
{
    Qel::QelLightMutex a("x");
    // The holds are counted across both objects: a.lock makes 1, b.tryLock 2, a.unlock 1 again,
    // and b.unlock frees it.
    Qel::QelLightMutex b("x"); // the same mutex
    ASSERT_TRUE(a.lock());
    EXPECT_TRUE(b.tryLock());
    EXPECT_TRUE(a.unlock());
    // Differs from both answers, so a thread that never reported would fail the check.
    std::atomic<int> other{-1};
    std::thread([&] { other = b.tryLock() ? 1 : 0; }).join();
    EXPECT_EQ(0, other.load()); // still held once
    EXPECT_TRUE(b.unlock());
    std::thread([&] {
        // Ownership belongs to the thread, so the one that takes the lock must also release it
        // before it ends.
        other = b.tryLock() ? 1 : 0;
        if (other == 1)
            b.unlock();
    }).join();
    EXPECT_EQ(1, other.load());
}

TEST_F(NamedMutexTest, AnotherThreadsTryLockFailsAfterAboutTenMilliseconds)
{
    Qel::QelLightMutex a("y");
    ASSERT_TRUE(a.lock());
    long waited = -1;
    // Starts as the wrong answer, so the check below also proves that the thread ran.
    bool got = true;
    std::thread([&] {
        Qel::QelLightMutex b("y");
        auto t0 = Clock::now();
        got = b.tryLock();
        waited = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count());
    }).join();
    EXPECT_FALSE(got);
    // The cast cuts off fractions, so a wait of 9.9 ms counts as 9. There is no upper bound,
    // because a loaded machine may take longer.
    EXPECT_GE(waited, 9);
    a.unlock();
}

TEST_F(NamedMutexTest, UnlockByAThreadThatDoesNotHoldItThrows)
{
    Qel::QelLightMutex a("z");
    try {
        // Nobody holds the mutex yet; unlocking must throw in this case too, not just when another
        // thread is the owner.
        a.unlock();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("release mutex fail\n", e.what());
    }
    ASSERT_TRUE(a.lock());
    std::string error;
    std::thread([&] {
        // Caught inside the thread, since an exception leaving a thread function ends the program.
        // The text is checked after the join.
        try {
            a.unlock();
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
    }).join();
    EXPECT_EQ("release mutex fail\n", error);
    // Succeeds only if the other thread's failed attempt left the owner's hold intact.
    EXPECT_TRUE(a.unlock());
}

TEST_F(NamedMutexTest, ABlockedLockGetsTheMutexWhenTheOwnerReleasesIt)
{
    Qel::QelLightMutex a("w");
    ASSERT_TRUE(a.lock());
    std::atomic<bool> got{false};
    std::thread t([&] {
        Qel::QelLightMutex b("w");
        got = b.lock();
        b.unlock();
    });
    // Gives the thread time to reach its blocking lock. If it starts late the next check still
    // holds, as the mutex is not free yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(got.load());
    // Must come before the join: the thread cannot finish until the mutex is released.
    a.unlock();
    t.join();
    EXPECT_TRUE(got.load());
}

TEST_F(NamedMutexTest, CreationFailsInAMissingDirectory)
{
    platform::NamedMutex::setLockDirectory((dir / "missing" / "deeper").string());
    try {
        Qel::QelLightMutex m("v");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("create mutex fail\n", e.what());
    }
}

// Runs f in a child process and returns its exit code.
template <typename F>
int inChild(F&& f)
{
    // Flushed before the fork, or text still in the buffer could be printed by both processes.
    std::fflush(stdout);
    pid_t pid = ::fork();
    // Ends the child at once, so it neither runs the remaining tests nor the parent's exit
    // handlers.
    if (pid == 0)
        ::_exit(f());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 100 stands for a child that did not exit normally and cannot be confused with the 0 and 1
    // the callers return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(NamedMutexTest, IsSharedBetweenProcesses)
{
    Qel::QelLightMutex a("40964096");
    ASSERT_TRUE(a.lock());
    // Held here: the other process cannot take it, even with the same
    // thread id as the parent's locking thread.
    EXPECT_EQ(0, inChild([] {
        Qel::QelLightMutex b("40964096");
        return b.tryLock() ? 1 : 0;
    }));
    a.unlock();
    EXPECT_EQ(1, inChild([] {
        Qel::QelLightMutex b("40964096");
        bool got = b.tryLock();
        if (got)
            b.unlock();
        return got ? 1 : 0;
    }));
    // And the other way round: while the child holds it, tryLock here fails.
    int pipeFd[2];
    // Two pipes fix the order without sleeping: over the first the child says it has the lock,
    // over the second the parent lets it release.
    ASSERT_EQ(0, ::pipe(pipeFd));
    int goFd[2];
    ASSERT_EQ(0, ::pipe(goFd));
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        Qel::QelLightMutex b("40964096");
        char c = b.lock() ? 'L' : 'F';
        (void)!::write(pipeFd[1], &c, 1);
        (void)!::read(goFd[0], &c, 1);
        b.unlock();
        ::_exit(0);
    }
    char c = 0;
    // Blocks until the child has tried its lock, so the tryLock below really meets a held mutex.
    ASSERT_EQ(1, ::read(pipeFd[0], &c, 1));
    EXPECT_EQ('L', c);
    EXPECT_FALSE(a.tryLock());
    (void)!::write(goFd[1], &c, 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The child has unlocked and exited by now, so this lock does not wait for it.
    EXPECT_TRUE(a.lock());
    a.unlock();
    for (int fd : {pipeFd[0], pipeFd[1], goFd[0], goFd[1]})
        ::close(fd);
}

} // namespace
