/*
 * Checks the QelLog logger by capturing standard output or reading back its log files and
 * comparing the text exactly. A fixture test works on a logger and a scratch directory of its own;
 * the two registry tests at the end go without the fixture and share the process-wide logger named
 * "Qel", which they free again so that the next test starts from a new one. Several tests steer
 * output through the bits of the log type: 1 stops printing, 2 is the console and 4 is the file,
 * so 6 prints to both.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include <sys/syscall.h>
#include <unistd.h>

#include "log/QelLog/qellog.h"

using Qel::QelLog;

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A logger with a name unique to the test, freed afterwards.
class QelLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        name = std::string("t_") + info->name();
        log = QelLog::getInstance(name);
        dir = std::filesystem::temp_directory_path() /
              ("qellog_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        log->releaseLogFile();
        QelLog::freeInstance(log);
        std::filesystem::remove_all(dir);
    }

    // Runs fn and returns what it printed to standard output. GoogleTest allows one capture of
    // that stream at a time, so fn must not start its own.
    std::string captured(const std::function<void()>& fn) {
        ::testing::internal::CaptureStdout();
        fn();
        return ::testing::internal::GetCapturedStdout();
    }

    std::string name;
    QelLog* log = nullptr;
    std::filesystem::path dir;
};

TEST_F(QelLogTest, DefaultLoggerPrintsLevelPromptAndMessage) {
    EXPECT_EQ(log->logType(), 2);
    EXPECT_FALSE(log->isLOG_D());
    EXPECT_TRUE(log->isLOG_I());
    EXPECT_TRUE(log->isLOG_W());
    EXPECT_TRUE(log->isLOG_E());
    EXPECT_FALSE(log->hasLogFile());
    // The line appears although isLOG_D() is false: printLog takes the level as plain text and
    // does not consult the visibility flags. The tag, function, file and line are passed but not
    // shown, as the default layout holds the level alone.
    const std::string out = captured([&] { log->printLog("D", "tag", "fn", "file", 7, "value %d of %s", 5, "x"); });
    EXPECT_EQ(out, "[D]:~$ value 5 of x\n");
}

TEST_F(QelLogTest, AllLabelsAppearInSlotOrder) {
    log->setLogFormat(Qel::FORMAT_ALL);
    const std::string out = captured([&] { log->printLog("W", "Tag1", "Ns::fn", "dir\\src", 42, "msg"); });
    // Groups 1 to 6 are date and time, 7 the milliseconds and 8 the thread id. The logger name
    // goes into the pattern unescaped, which works because a test name holds no regex special
    // characters.
    const std::regex line(R"(^\[(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2}):(\d{2})\.(\d{3})\]\[(\d+)\])"
                          R"(\[W\]\[Tag1\]\[Ns::fn\]\[dir\\src\]\[42\]\[)" +
                          name + R"(\]:~\$ msg\n$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(out, m, line)) << out;
    EXPECT_EQ(std::stol(m[8].str()), static_cast<long>(syscall(SYS_gettid)));
    EXPECT_GE(std::stoi(m[1].str()), 2000);
    EXPECT_LE(std::stoi(m[7].str()), 999);
}

TEST_F(QelLogTest, LabelTextsArePrintedLiterally) {
    log->setLogFormat(Qel::FORMAT_ALL);
    log->setLogFormat(Qel::LABEL_TAG, Qel::LABEL_FUNCTION, Qel::LABEL_FILE, Qel::LABEL_LEVEL, Qel::LABEL_NONE,
                      Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE);
    // Only the message is a format string. Were the labels formatted too, the %n in the tag would
    // read a pointer argument that was not passed, and the doubled percent signs would shrink to
    // one.
    const std::string out =
        captured([&] { log->printLog("%d", "%s%n%s", "fn%%", "C:\\100%\\x", 1, "done %s", "ok"); });
    EXPECT_EQ(out, "[%s%n%s][fn%%][C:\\100%\\x][%d]:~$ done ok\n");
}

TEST_F(QelLogTest, LongLabelsGrowTheLine) {
    log->setLogFormat(Qel::LABEL_TAG, Qel::LABEL_FILE, Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE,
                      Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE);
    // The line comes to 5010 characters: 5000 for the two labels, 4 brackets and 6 for the prompt,
    // message and line end.
    const std::string tag(3000, 't');
    const std::string file(2000, 'f');
    const std::string out = captured([&] { log->printLog("I", tag.c_str(), "", file.c_str(), 0, "m"); });
    EXPECT_EQ(out, "[" + tag + "][" + file + "]:~$ m\n");
}

TEST_F(QelLogTest, SlotsAboveSevenAndUnknownPresetsPrintNothing) {
    // A slot with a value outside the labels is passed over just like LABEL_NONE, leaving no empty
    // brackets between the owner and the line number.
    log->setLogFormat(Qel::LABEL_OWNER, static_cast<Qel::LogLabel>(9), Qel::LABEL_NONE, Qel::LABEL_LINE,
                      Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE);
    log->setLogFormat(static_cast<Qel::LogFormat>(2)); // changes nothing
    const std::string out = captured([&] { log->printLog("I", "t", "f", "x", 12, "m"); });
    EXPECT_EQ(out, "[" + name + "][12]:~$ m\n");
    const std::string layout = captured([&] { log->printLogFormat(); });
    EXPECT_EQ(layout, "[Owner][Line]:~$ Message\n");
}

TEST_F(QelLogTest, PrintLogFormatShowsLabelNames) {
    EXPECT_EQ(captured([&] { log->printLogFormat(); }), "[Level]:~$ Message\n");
    log->setLogFormat(Qel::FORMAT_ALL);
    EXPECT_EQ(captured([&] { log->printLogFormat(); }),
              "[Timestamp][ThreadID][Level][Tag][Function][File][Line][Owner]:~$ Message\n");
    // The off bit stops printLog but not printLogFormat.
    log->setLogType(3);
    EXPECT_EQ(captured([&] { log->printLog("E", "", "", "", 0, "x"); }), "");
    EXPECT_EQ(captured([&] { log->printLogFormat(); }),
              "[Timestamp][ThreadID][Level][Tag][Function][File][Line][Owner]:~$ Message\n");
}

TEST_F(QelLogTest, LabelNames) {
    // Index 8 is one past the last label; it and -1 give the fallback text instead of a null
    // pointer.
    const char* expected[] = {"Timestamp", "ThreadID", "Level", "Tag", "Function", "File", "Line", "Owner", "Unknow"};
    for (int i = 0; i < 9; ++i) EXPECT_STREQ(QelLog::getLogLabelStr(i), expected[i]) << i;
    EXPECT_STREQ(QelLog::getLogLabelStr(-1), "Unknow");
}

TEST_F(QelLogTest, FileOutputFollowsTheFileBit) {
    const auto path = dir / "a.log";
    // Debug output is hidden by default, so opening the file writes no line of its own into it.
    log->setLogFile(path.c_str());
    ASSERT_TRUE(log->hasLogFile());
    log->setLogType(4);
    EXPECT_EQ(captured([&] { log->printLog("I", "", "", "", 0, "to file %d", 1); }), "");
    log->setLogType(6);
    EXPECT_EQ(captured([&] { log->printLog("I", "", "", "", 0, "to both"); }), "[I]:~$ to both\n");
    log->setLogType(2);
    captured([&] { log->printLog("I", "", "", "", 0, "console only"); });
    log->setLogType(7); // off wins over console and file
    EXPECT_EQ(captured([&] { log->printLog("I", "", "", "", 0, "nowhere"); }), "");
    // Written and flushed while the file is still open.
    EXPECT_EQ(readFile(path), "[I]:~$ to file 1\n[I]:~$ to both\n");
}

TEST_F(QelLogTest, SwitchingFilesWritesReleaseLineToOldAndOpenLineToNew) {
    // The open and release lines are debug messages, so they need debug output visible and, with
    // type 4, land in the file that is open at that moment.
    log->setDebugVisible(true);
    log->setLogType(4);
    const auto first = dir / "first.log";
    const auto second = dir / "second.log";
    log->setLogFile(first.c_str());
    // Setting a new file first releases the old one: the release line goes to first.log, then
    // second.log is opened and gets its open line.
    log->setLogFile(second.c_str());
    log->releaseLogFile();
    EXPECT_FALSE(log->hasLogFile());

    const std::string a = readFile(first);
    const std::string b = readFile(second);
    // Each file holds its own open line, then its own release line, both
    // naming the same stream.
    const std::regex lines("\\[D\\]:~\\$ Set/Open log file succeed: \"[^\"]*\" \\(([0-9]+)\\)\n"
                           "\\[D\\]:~\\$ release log file : \\(([0-9]+)\\)\n");
    std::smatch m1, m2;
    ASSERT_TRUE(std::regex_match(a, m1, lines)) << a;
    EXPECT_EQ(m1[1].str(), m1[2].str());
    // The pattern accepts any quoted path, so the right one is looked for separately, which also
    // avoids escaping it for the regex.
    EXPECT_NE(a.find(first.string()), std::string::npos);
    ASSERT_TRUE(std::regex_match(b, m2, lines)) << b;
    EXPECT_EQ(m2[1].str(), m2[2].str());
    EXPECT_NE(b.find(second.string()), std::string::npos);
}

TEST_F(QelLogTest, FileThatCannotBeOpenedIsReported) {
    const auto path = dir / "missing" / "x.log";
    const std::string out = captured([&] { log->setLogFile(path.c_str()); });
    EXPECT_EQ(out, "[E]:~$ Set/Open log file fail: \"" + path.string() + "\"\n");
    EXPECT_FALSE(log->hasLogFile());
    log->setErrorVisible(false);
    EXPECT_EQ(captured([&] { log->setLogFile(path.c_str()); }), "");
}

TEST_F(QelLogTest, ReopeningEmptiesTheFile) {
    const auto path = dir / "w.log";
    log->setLogType(4);
    log->setLogFile(path.c_str());
    log->printLog("I", "", "", "", 0, "old");
    log->setLogFile(path.c_str());
    log->printLog("I", "", "", "", 0, "new");
    log->releaseLogFile();
    EXPECT_EQ(readFile(path), "[I]:~$ new\n");
}

TEST_F(QelLogTest, AssignmentCopiesEverySettingAndSharesTheFile) {
    const auto path = dir / "shared.log";
    log->setLogType(4);
    log->setLogFile(path.c_str());
    // Debug output comes on only after the file was opened, so no open line is written.
    log->setDebugVisible(true);
    log->setErrorVisible(false);
    log->setLogFormat(Qel::LABEL_OWNER, Qel::LABEL_LEVEL, Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE,
                      Qel::LABEL_NONE, Qel::LABEL_NONE, Qel::LABEL_NONE);

    QelLog* copy = QelLog::getInstance(name + "_copy");
    *copy = *log;
    // The name is copied too: the logger was requested as name + "_copy" but now prints the
    // original's name as its owner label.
    EXPECT_EQ(copy->name(), name);
    EXPECT_EQ(copy->logType(), 4);
    EXPECT_TRUE(copy->isLOG_D());
    EXPECT_FALSE(copy->isLOG_E());
    ASSERT_TRUE(copy->hasLogFile());
    copy->printLog("I", "", "", "", 0, "through the copy");

    // Closing through the original leaves the copy without a file.
    log->setDebugVisible(false);
    log->releaseLogFile();
    EXPECT_FALSE(copy->hasLogFile());
    copy->printLog("I", "", "", "", 0, "nowhere");
    QelLog::freeInstance(copy);
    EXPECT_EQ(readFile(path), "[" + name + "][I]:~$ through the copy\n")
        << "the open line is missing or a line went to the closed file";
}

TEST(QelLogRegistry, OwnerIsTheLoggerNamedQel) {
    QelLog* a = QelLog::getInstance("Qel");
    EXPECT_EQ(QelLog::getInstance("Qel"), a);
    EXPECT_EQ(QelLog::getOwnerQel(), a);
    EXPECT_EQ(a->name(), "Qel");
    // Marks this instance. A new logger may get the same address after the free, so comparing
    // pointers could not show that it is new, while its debug flag back at the default does.
    a->setDebugVisible(true);

    QelLog::freeInstance(a);
    QelLog* b = QelLog::getOwnerQel(); // makes a new owner
    EXPECT_EQ(b->name(), "Qel");
    EXPECT_FALSE(b->isLOG_D());
    EXPECT_EQ(QelLog::getInstance("Qel"), b);

    QelLog* other = QelLog::getInstance("other");
    EXPECT_NE(other, b);
    EXPECT_EQ(QelLog::getInstance("other"), other);
    EXPECT_EQ(QelLog::getOwnerQel(), b);
    QelLog::freeInstance(other);
    QelLog::freeInstance(b);
    QelLog::freeInstance(nullptr); // ignored
}

} // namespace

namespace {

TEST(QelLogRegistry, OwnerMadeOnceWhenThreadsAskForItTogether) {
    // The device layer's write and read threads may both dump a buffer first.
    for (int round = 0; round < 20; ++round) {
        // Leaves no owner at the start of a round: getOwnerQel() makes one if none exists, and
        // that one is freed.
        QelLog::freeInstance(QelLog::getOwnerQel());
        constexpr int kThreads = 4;
        std::atomic<int> ready{0};
        QelLog* seen[kThreads] = {};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                // Spins until all four threads are running, so that their calls to getOwnerQel()
                // overlap as far as possible.
                while (ready.load() < kThreads) {
                }
                seen[i] = QelLog::getOwnerQel();
            });
        for (auto& t : threads) t.join();
        for (int i = 1; i < kThreads; ++i) ASSERT_EQ(seen[i], seen[0]) << "round " << round;
        ASSERT_EQ(QelLog::getInstance("Qel"), seen[0]);
    }
    QelLog::freeInstance(QelLog::getOwnerQel());
}

} // namespace
