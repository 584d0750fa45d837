#pragma once

// For tests that start the stand-in update tool (StandInUpdateTool.cpp):
// where it is, how to tell it what to do, what it recorded, and holding it
// running on its standard input.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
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

// Settings (offlinetool.ini) that make the stand-in both the plain and the
// cascade update tool, 30 s a chip, with no parameters of their own.
inline std::string standInToolSettings()
{
    const std::string tool = standInTool();
    const std::string folder = tool.substr(0, tool.rfind('/'));
    const std::string program = tool.substr(tool.rfind('/') + 1);
    return "[FwType]\nMTU=0\n[FwConsoleToolPath]\nSTU=" + folder + "\nnTool=" + folder + "\n[UpdateFw]\nCmd="
        + program + "\nUpdateFwCmd=UpdateFwKez\nUpdateFwCmdParam=\nTimeoutPerChip=30000\n[nUpdateFw]\nCmd=" + program
        + "\nUpdateFwCmd=nUpdateFw\nUpdateFwCmdParam=\nTimeoutPerChip=30000\n";
}

// What one run of the stand-in recorded.
struct StandInRecord {
    bool present = false;            // the record file was written
    std::string program;             // its path as started
    std::string cwd;                 // its current folder
    std::vector<std::string> files;  // entries of that folder, in name order
    std::vector<std::string> args;   // its arguments after the program path

    bool sawFile(const std::string& name) const { return std::find(files.begin(), files.end(), name) != files.end(); }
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
                                 "LUNDRAX_STANDIN_HOLD", "LUNDRAX_STANDIN_COPIES"})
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
    // What the stand-in does to the working copies it is given: "empty",
    // "half", "grow", "delete" or "replace" (see StandInUpdateTool.cpp);
    // empty: nothing.
    void treatCopies(const std::string& action)
    {
        if (action.empty())
            ::unsetenv("LUNDRAX_STANDIN_COPIES");
        else
            ::setenv("LUNDRAX_STANDIN_COPIES", action.c_str(), 1);
    }
    void hold(bool on)
    {
        if (on)
            ::setenv("LUNDRAX_STANDIN_HOLD", "1", 1);
        else
            ::unsetenv("LUNDRAX_STANDIN_HOLD");
    }
};

// Makes pipes the standard input and output of this process, so that programs
// started meanwhile inherit them: a holding stand-in waits until release(),
// and the output pipe ends only when every one of them has ended, which
// waitEnded() waits for (the destructor too, so no program outlives the test
// and writes into its scratch folder).
class HeldStdin {
public:
    HeldStdin()
    {
        for (int fd : {0, 1}) {
            if (::fcntl(fd, F_GETFD) < 0 && ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) != fd)
                std::abort();   // the stream must exist to be put back
        }
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
            std::abort();
        std::fflush(stdout);
        savedIn_ = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        savedOut_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
        ::dup2(in[0], 0);
        ::close(in[0]);
        writer_ = in[1];
        ::dup2(out[1], 1);
        ::close(out[1]);
        ended_ = out[0];
    }
    ~HeldStdin()
    {
        restore();
        release();
        waitEnded(10000);
        ::close(ended_);
    }
    HeldStdin(const HeldStdin&) = delete;
    HeldStdin& operator=(const HeldStdin&) = delete;

    // Gives this process its own standard streams back; from then on only the
    // programs started meanwhile hold the pipes.
    void restore()
    {
        if (savedIn_ >= 0) {
            std::fflush(stdout);
            ::dup2(savedIn_, 0);
            ::close(savedIn_);
            savedIn_ = -1;
            ::dup2(savedOut_, 1);
            ::close(savedOut_);
            savedOut_ = -1;
        }
    }

    // Whether a program still holds the input pipe open (call after restore()).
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

    // Waits until every program started meanwhile has ended (call after
    // restore()); false when one still runs after `timeoutMs`.
    bool waitEnded(int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        char buffer[256];
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{ended_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0)
                return false;
            const ssize_t n = ::read(ended_, buffer, sizeof buffer);
            if (n == 0)
                return true;
            if (n < 0 && errno != EINTR)
                return false;
        }
    }

private:
    int savedIn_ = -1;
    int savedOut_ = -1;
    int writer_ = -1;
    int ended_ = -1;
};
