// Programs writing one settings file at the same time: each keeps the keys
// the others wrote.

#include "app/model/settings/FwUpdateSettings.h"
#include "app/model/settings/SettingsKeys.h"
#include "tests/app/model/settings/SettingsTestSupport.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using ConcurrentWritersTest = SettingsTest;

// Writers started held on one pipe, so that they all begin when it closes.
class Writers {
public:
    Writers()
    {
        int fds[2];
        // Close-on-exec keeps the write end out of the writers. A writer that inherited it would
        // hold its own standard input open and never read the end of it. If the pipe cannot be
        // made, gate_ stays -1 and start returns false.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        gate_ = fds[0];
        release_ = fds[1];
    }
    ~Writers()
    {
        // The gate has to open before the wait, because held writers do not exit. This also covers
        // a test that leaves early through a failed ASSERT.
        go();
        waitAll();
        if (gate_ >= 0)
            ::close(gate_);
    }
    Writers(const Writers&) = delete;
    Writers& operator=(const Writers&) = delete;

    bool start(const std::vector<std::string>& args)
    {
        if (gate_ < 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The copy made at descriptor 0 does not carry the close-on-exec flag, so the writer keeps
        // it as its standard input.
        posix_spawn_file_actions_adddup2(&actions, gate_, 0);
        std::vector<char*> argv;
        const std::string program = LUNDRAX_SETTINGS_WRITER;
        // The pointers reach into program and args, which both outlive the posix_spawn call.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // posix_spawn returns the error number itself. No process exists then, so no pid is
        // recorded for waitAll.
        if (started != 0)
            return false;
        pids_.push_back(pid);
        return true;
    }

    // Lets every writer begin.
    void go()
    {
        if (release_ >= 0)
            ::close(release_);
        // With the descriptor forgotten, a second call, such as the destructor's, does nothing
        // instead of closing a number that may have been reused.
        release_ = -1;
    }

    // The exit codes, in the order the writers were started (-1: did not end
    // normally).
    std::vector<int> waitAll()
    {
        std::vector<int> codes;
        for (const pid_t pid : pids_) {
            int status = 0;
            pid_t r;
            do {
                r = ::waitpid(pid, &status, 0);
            } while (r < 0 && errno == EINTR);
            codes.push_back(r == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        }
        // A child can be reaped once, so the destructor's waitAll must find an empty list.
        pids_.clear();
        return codes;
    }

private:
    int gate_ = -1;
    int release_ = -1;
    std::vector<pid_t> pids_;
};

TEST_F(ConcurrentWritersTest, EveryKeyEndsAtItsWritersLastValue)
{
    const int writes = 150;
    write(TempFiles::read(example("offlinetool.ini")));
    Writers writers;
    for (const char* keys : {"autoback", "favorites", "mtu"})
        ASSERT_TRUE(writers.start({file, keys, std::to_string(writes)})) << keys;
    writers.go();
    EXPECT_EQ(writers.waitAll(), (std::vector<int>{0, 0, 0})) << "every write reports success";

    const settings::OfflineToolKeys keys(file);
    // A writer that saved over a stale copy of the file would put another writer's key back to an
    // earlier number, so every key must stand at its last value, 150.
    EXPECT_EQ(keys.autoBack(), writes);
    EXPECT_EQ(keys.parmPhase("PageA"), writes);
    EXPECT_EQ(keys.myFavorite(), "Fav" + std::to_string(writes) + "#");
    EXPECT_EQ(keys.parmPhase("PageB"), writes);
    const FwUpdateSettings update(file);
    EXPECT_EQ(update.mtu, writes);
    // What nobody wrote stays.
    EXPECT_EQ(keys.parmPhase("Palm"), 2);
    EXPECT_EQ(update.stu, "/opt/lundrax/update-tool");
}

} // namespace
