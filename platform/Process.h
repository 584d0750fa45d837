#pragma once

// Starting another program the way the system did it on Windows: a program
// path and ONE command-line string, a wait with a time-out that never stops
// the program, and its exit code.
//
// The command line is split into arguments by the rules of the Windows C
// runtime (splitCommandLine), so a program sees the arguments it would see on
// Windows; they follow the program's path in its argument vector (argv[0] is
// the program path, as Linux programs expect). The program gets the caller's
// environment, current directory and standard streams, and no other open
// file. A relative program path is taken from the current directory; the
// search path is not used.
//
// Exit codes are read as signed 8-bit numbers (exit(-2) reads as -2, exit(200)
// as -56): a Linux exit status has only 8 bits.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Wait results, with the numbers of the Windows wait.
inline constexpr int kWaitEnded = 0;        // the program ended normally
inline constexpr int kWaitTimedOut = 258;   // the time-out passed first; the program goes on
inline constexpr int kWaitFailed = -1;      // the wait failed, or a signal killed the program
// Exit code of a program that has not ended.
inline constexpr int kStillActive = 259;

// The arguments of a Windows-style command line: blanks and TABs separate
// them; double quotes group (and are dropped); inside quotes a doubled quote
// stands for one; 2n backslashes before a quote give n backslashes and the
// quote acts, 2n + 1 give n backslashes and a literal quote; other
// backslashes are plain characters. "" alone is an empty argument.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// `argument` in double quotes, written so that splitCommandLine gives it back
// unchanged, whatever it holds: each quote becomes \", and a run of n
// backslashes before a quote or before the closing quote becomes 2n.
std::string quoteArgument(const std::string& argument);

// A started program. Destroying it closes it without stopping the program; a
// program still running then is reaped once it has ended. Used by one thread.
class Process {
public:
    virtual ~Process();

    // Waits until the program ends, at most timeoutMs milliseconds (below 0:
    // without limit). kWaitEnded, kWaitTimedOut or kWaitFailed.
    virtual int wait(int timeoutMs) = 0;

    // The exit code of a program that has ended; kStillActive while it runs;
    // 128 + the signal number when a signal killed it.
    virtual int exitCode() = 0;
};

// Starts `program` with the arguments of `commandLine`; null when it cannot
// be started (missing, not executable, a folder).
std::unique_ptr<Process> startProcess(const std::string& program, const std::string& commandLine);

// How startProcess starts programs; tests install a scripted one.
using ProcessStarter =
    std::function<std::unique_ptr<Process>(const std::string& program, const std::string& commandLine)>;

// Installs a starter; an empty one restores the real one. Returns the one before.
ProcessStarter setProcessStarter(ProcessStarter starter);

} // namespace platform
