#include "platform/Process.h"

#include "tests/common/textfile/TempFiles.h"
#include "tests/tools/StandInTool.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules)
{
    struct Case {
        std::string line;
        Args args;
    };
    const Case cases[] = {
        {"", {}},
        {"   \t ", {}},
        {" /C tool/Update \"a b.bin\" /r ", {"/C", "tool/Update", "a b.bin", "/r"}},
        {"a\tb  c", {"a", "b", "c"}},
        {"\"\"", {""}},
        {"x \"\" y", {"x", "", "y"}},
        {"ab\"c d\"e f", {"abc de", "f"}},
        {"\"unterminated quote", {"unterminated quote"}},
        {"\"say \"\"hi\"\"\" next", {"say \"hi\"", "next"}},
        {"a\\\\b c\\", {"a\\\\b", "c\\"}},
        {"\"C:\\dir\\\\\" x", {"C:\\dir\\", "x"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"line\nbreak", {"line\nbreak"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::splitCommandLine(c.line), c.args) << "[" << c.line << "]";
}

// Quoted and joined, any arguments split back into themselves; the quoted
// forms are exactly those the Windows rules need.
TEST(QuoteArgument, TheSplitterGivesEachArgumentBack)
{
    struct Case {
        std::string arg;
        std::string quoted;
    };
    const Case cases[] = {
        {"", "\"\""},
        {"plain", "\"plain\""},
        {"a b\tc", "\"a b\tc\""},
        {"q\"", "\"q\\\"\""},
        {"a\" -r \"b", "\"a\\\" -r \\\"b\""},
        {"\"\"", "\"\\\"\\\"\""},
        {"a\\\"b", "\"a\\\\\\\"b\""},
        {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
        {"end\\", "\"end\\\\\""},
        {"end\\\\", "\"end\\\\\\\\\""},
        {"a\\b\\\\c", "\"a\\b\\\\c\""},
        {"$(x) `y` -r", "\"$(x) `y` -r\""},
    };
    // The cases are also collected into one line, to show that no argument runs into its
    // neighbour.
    Args all;
    std::string line;
    for (const Case& c : cases) {
        const std::string quoted = platform::quoteArgument(c.arg);
        EXPECT_EQ(quoted, c.quoted) << "[" << c.arg << "]";
        EXPECT_EQ(platform::splitCommandLine(quoted), Args{c.arg}) << "[" << c.arg << "]";
        all.push_back(c.arg);
        line += " " + quoted;
    }
    // A trailing backslash does not leave the quote open for the next one.
    EXPECT_EQ(platform::splitCommandLine(line + " /r"), [&] {
        Args withSwitch = all;
        withSwitch.push_back("/r");
        return withSwitch;
    }());
}

// The members are initialised in the order they are declared, and both paths are taken from the
// temporary folder, so that one has to stay first.
class ProcessTest : public ::testing::Test {
protected:
    TempFiles temp;
    const fs::path dir{temp.dir()};
    const std::string record = temp.path("record.txt");
};

TEST_F(ProcessTest, ThePlainArgumentsReachTheProgramAfterItsPath)
{
    StandInSettings standIn(record);
    // A program inherits its standard input at the moment it starts, so the held input has to be
    // in place before the start and is put back right after it.
    HeldStdin input;
    auto process = platform::startProcess(standInTool(), " /C \"" + dir.string() + "/a b.bin\" /r ");
    input.restore();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->wait(10000), platform::kWaitEnded);
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_FALSE(input.held());   // the ended program no longer holds its input

    const StandInRecord r = readStandInRecord(record);
    EXPECT_EQ(r.program, standInTool());
    EXPECT_EQ(r.args, (Args{"/C", dir.string() + "/a b.bin", "/r"}));
    EXPECT_EQ(fs::path(r.cwd), fs::current_path());
}

TEST_F(ProcessTest, ExitCodesReadAsSigned8Bit)
{
    StandInSettings standIn(record);
    // The system keeps only the low eight bits of an exit code, and they are read as a signed
    // number: 200 gives 200 - 256 = -56, -2 comes back through 254, and 256 leaves 0.
    const std::pair<int, int> cases[] = {{0, 0}, {1, 1}, {3, 3}, {-2, -2}, {-7, -7}, {127, 127}, {200, -56}, {256, 0}};
    for (const auto& [code, read] : cases) {
        standIn.exitWith(code);
        auto process = platform::startProcess(standInTool(), "");
        ASSERT_NE(process, nullptr);
        EXPECT_EQ(process->wait(10000), platform::kWaitEnded) << code;
        EXPECT_EQ(process->exitCode(), read) << code;
    }
}

TEST_F(ProcessTest, AProgramKilledByASignalIsAFailedWait)
{
    StandInSettings standIn(record);
    standIn.killBy(SIGKILL);
    auto process = platform::startProcess(standInTool(), "");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->wait(10000), platform::kWaitFailed);
    // 128 plus the signal number, here 137, lies above 127 and so cannot be mistaken for a code
    // the program returned itself.
    EXPECT_EQ(process->exitCode(), 128 + SIGKILL);
}

TEST_F(ProcessTest, WhatCannotRunDoesNotStart)
{
    const std::string notExecutable = (dir / "plain.txt").string();
    std::ofstream(notExecutable) << "text\n";
    // An empty name, a missing file, two folders and a file without execute permission: each has
    // to show as a null result at the start, not as a process that fails later.
    for (const std::string& program : {std::string(), (dir / "missing").string(), dir.string(), notExecutable,
                                       std::string("/")})
        EXPECT_EQ(platform::startProcess(program, " /C x"), nullptr) << program;
}

TEST_F(ProcessTest, ATimedOutWaitLeavesTheProgramRunning)
{
    StandInSettings standIn(record);
    standIn.exitWith(-3);
    standIn.hold(true);
    HeldStdin input;
    auto process = platform::startProcess(standInTool(), "");
    input.restore();
    ASSERT_NE(process, nullptr);

    // A timeout must neither end the program nor use up the process object: the same object is
    // waited on again below and still delivers -3.
    EXPECT_EQ(process->wait(5), platform::kWaitTimedOut);
    EXPECT_EQ(process->exitCode(), platform::kStillActive);
    EXPECT_TRUE(input.held());

    input.release();
    EXPECT_EQ(process->wait(10000), platform::kWaitEnded);
    EXPECT_EQ(process->exitCode(), -3);
}

TEST_F(ProcessTest, ClosingARunningProgramDoesNotStopIt)
{
    StandInSettings standIn(record);
    standIn.hold(true);
    HeldStdin input;
    auto process = platform::startProcess(standInTool(), "");
    input.restore();
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->wait(0), platform::kWaitTimedOut);
    // With the process object gone, the held input is the only way left to see that the program
    // runs on and later ends.
    process.reset();
    EXPECT_TRUE(input.held());
    input.release();
    EXPECT_TRUE(input.waitEnded(10000));
}

TEST_F(ProcessTest, AnInstalledStarterTakesOver)
{
    struct Fixed : platform::Process {
        int wait(int) override { return platform::kWaitFailed; }
        int exitCode() override { return platform::kStillActive; }
    };
    std::vector<std::string> calls;
    // The starter refers to the local list of calls, so it must not stay installed beyond this
    // test.
    platform::ProcessStarter before = platform::setProcessStarter(
        [&](const std::string& program, const std::string& line) -> std::unique_ptr<platform::Process> {
            calls.push_back(program + "|" + line);
            return std::make_unique<Fixed>();
        });
    auto process = platform::startProcess("tool", " /C x");
    // Put back before the first assertion that could leave the test early.
    platform::setProcessStarter(before);

    ASSERT_NE(process, nullptr);
    EXPECT_EQ(process->wait(7), platform::kWaitFailed);
    // The starter receives the line unsplit, with its leading blank.
    EXPECT_EQ(calls, (std::vector<std::string>{"tool| /C x"}));
    EXPECT_EQ(platform::startProcess((dir / "missing").string(), ""), nullptr);
}

} // namespace
