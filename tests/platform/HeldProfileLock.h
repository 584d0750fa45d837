#pragma once

// Holds the write lock of a settings file as another program would, through
// a descriptor of its own, and makes this process's writers give up at once
// instead of waiting for it.

#include "platform/PrivateProfile.h"

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class HeldProfileLock {
public:
    explicit HeldProfileLock(const std::string& file)
        : previousWait_(platform::setProfileLockWaitMs(0))
    {
        fd_ = ::open(platform::ProfileWriteLock::lockFileOf(file).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
        held_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldProfileLock()
    {
        release();
        platform::setProfileLockWaitMs(previousWait_);
    }
    HeldProfileLock(const HeldProfileLock&) = delete;
    HeldProfileLock& operator=(const HeldProfileLock&) = delete;

    bool held() const { return held_; }
    void release()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
        held_ = false;
    }

private:
    int previousWait_;
    int fd_ = -1;
    bool held_ = false;
};
