#pragma once

// For tests that start the stand-in update tool (StandInUpdateTool.cpp):
// where it is, how to tell it what to do, what it recorded, and holding it
// running on its standard input.

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// Path of the built stand-in.
inline std::string standInTool()
{
    return LUNDRAX_STANDIN_TOOL;
}

// What one run of the stand-in recorded.
struct StandInRecord {
    bool present = false;            // the record file was written
    std::string program;             // its path as started
    std::string cwd;                 // its current folder
    std::vector<std::string> files;  // entries of that folder, in name order
    std::vector<std::string> args;   // its arguments after the program path

    bool sawFile(const std::string& name) const
    {
        for (const std::string& f : files) {
            if (f == name)
                return true;
        }
        return false;
    }
};

inline StandInRecord readStandInRecord(const std::string& path)
{
    StandInRecord r;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return r;
    r.present = true;
    std::string line;
    while (std::getline(in, line)) {
        const size_t blank = line.find(' ');
        const std::string kind = line.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (kind == "program")
            r.program = value;
        else if (kind == "cwd")
            r.cwd = value;
        else if (kind == "file")
            r.files.push_back(value);
        else if (kind == "arg")
            r.args.push_back(value);
    }
    return r;
}

// Sets what the stand-in started from this process does; clears it again on
// destruction. The record goes to `recordPath`.
class StandInSettings {
public:
    explicit StandInSettings(const std::string& recordPath)
    {
        ::setenv("LUNDRAX_STANDIN_RECORD", recordPath.c_str(), 1);
        exitWith(0);
    }
    ~StandInSettings()
    {
        for (const char* name : {"LUNDRAX_STANDIN_RECORD", "LUNDRAX_STANDIN_EXIT", "LUNDRAX_STANDIN_SIGNAL",
                                 "LUNDRAX_STANDIN_HOLD"})
            ::unsetenv(name);
    }
    StandInSettings(const StandInSettings&) = delete;
    StandInSettings& operator=(const StandInSettings&) = delete;

    void exitWith(int code)
    {
        ::setenv("LUNDRAX_STANDIN_EXIT", std::to_string(code).c_str(), 1);
        ::unsetenv("LUNDRAX_STANDIN_SIGNAL");
    }
    void killBy(int signal) { ::setenv("LUNDRAX_STANDIN_SIGNAL", std::to_string(signal).c_str(), 1); }
    void hold(bool on)
    {
        if (on)
            ::setenv("LUNDRAX_STANDIN_HOLD", "1", 1);
        else
            ::unsetenv("LUNDRAX_STANDIN_HOLD");
    }
};

// Makes a pipe the standard input of this process, so that programs started
// meanwhile inherit it and a holding stand-in waits until release().
class HeldStdin {
public:
    HeldStdin()
    {
        if (::fcntl(0, F_GETFD) < 0 && ::open("/dev/null", O_RDONLY) != 0)
            std::abort();   // standard input must exist to be put back
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            std::abort();
        saved_ = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        writer_ = fds[1];
    }
    ~HeldStdin()
    {
        restore();
        release();
    }
    HeldStdin(const HeldStdin&) = delete;
    HeldStdin& operator=(const HeldStdin&) = delete;

    // Gives this process its own standard input back; from then on only the
    // programs started meanwhile hold the pipe.
    void restore()
    {
        if (saved_ >= 0) {
            ::dup2(saved_, 0);
            ::close(saved_);
            saved_ = -1;
        }
    }

    // Whether a program still holds the pipe open (call after restore()).
    bool held() const
    {
        pollfd p{writer_, POLLOUT, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & POLLERR) == 0;
    }

    // Ends the programs' input: a holding stand-in goes on and exits.
    void release()
    {
        if (writer_ >= 0) {
            ::close(writer_);
            writer_ = -1;
        }
    }

private:
    int saved_ = -1;
    int writer_ = -1;
};
