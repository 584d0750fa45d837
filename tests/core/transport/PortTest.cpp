#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hid/HidrawPort.h"
#include "platform/hid/ScriptedHidPort.h"
#include "platform/hid/WakeUp.h"
#include "TransportTestUtil.h"

using namespace platform;
using Clock = std::chrono::steady_clock;
using transport_test::msSince;

namespace {

// The hidraw port's waiting and error paths, over a FIFO in place of a
// device node (a FIFO opened read-write reads back what was written).
class HidrawOverFifo : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = std::filesystem::path(testing::TempDir())
               / ("lundrax_fifo_" + std::to_string(::getpid()) + "_"
                  + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove(path);
        ASSERT_EQ(0, ::mkfifo(path.c_str(), 0600));
    }
    void TearDown() override { std::filesystem::remove(path); }
    std::filesystem::path path;
};

TEST_F(HidrawOverFifo, WritesAndReadsBack)
{
    HidrawPort port;
    ASSERT_EQ(0, port.open(path.string()));
    ASSERT_TRUE(port.isOpen());
    const std::uint8_t out[] = {0x0A, 1, 2, 3};
    PortResult w = port.write(out, 4, 100);
    ASSERT_EQ(PortResult::Done, w.status);
    EXPECT_EQ(4, w.count);
    std::uint8_t in[8] = {};
    PortResult r = port.read(in, 4, 100);
    ASSERT_EQ(PortResult::Done, r.status);
    EXPECT_EQ(4, r.count);
    EXPECT_EQ(0x0A, in[0]);
    EXPECT_EQ(3, in[3]);
    // A negative length is refused before it reaches the system.
    ASSERT_TRUE(port.write(out, 4, 100).ok());
    PortResult bad = port.read(in, -1, 100);
    EXPECT_EQ(PortResult::Failed, bad.status);
    EXPECT_EQ(EINVAL, bad.error);
    EXPECT_EQ(EINVAL, port.write(out, -1, 100).error);
}

TEST_F(HidrawOverFifo, ReadTimesOutOrEndsOnTheWakeUp)
{
    HidrawPort port;
    ASSERT_EQ(0, port.open(path.string()));
    std::uint8_t in[4];
    auto t0 = Clock::now();
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 4, 0).status);
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 4, 30).status);
    EXPECT_GE(msSince(t0), 25);

    WakeUp wake;
    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        wake.set();
    });
    t0 = Clock::now();
    EXPECT_EQ(PortResult::Woken, port.read(in, 4, -1, &wake).status);
    waker.join();
    EXPECT_LT(msSince(t0), 2000);
    // Still set: the next blocking call returns at once.
    EXPECT_EQ(PortResult::Woken, port.read(in, 4, -1, &wake).status);
    wake.reset();
    EXPECT_FALSE(wake.isSet());
}

TEST_F(HidrawOverFifo, FeatureReportsOnANonHidNodeFail)
{
    HidrawPort port;
    ASSERT_EQ(0, port.open(path.string()));
    std::uint8_t report[4] = {0x21};
    PortResult r = port.setFeature(report, 4);
    EXPECT_EQ(PortResult::Failed, r.status);
    EXPECT_NE(0, r.error);
    EXPECT_EQ(PortResult::Failed, port.getFeature(report, 4).status);
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(EBADF, port.read(report, 4, 0).error);
}

TEST(HidrawPort, OpenOfAMissingNodeGivesTheSystemError)
{
    HidrawPort port;
    EXPECT_EQ(ENOENT, port.open("/nonexistent/lundrax/hidraw99"));
    EXPECT_FALSE(port.isOpen());
}

TEST(ScriptedHidPort, PlaysStepsInOrderAndRecordsCalls)
{
    auto script = std::make_shared<PortScript>();
    script->pushWrite(ScriptStep::fail(EPIPE));
    script->pushRead(ScriptStep::ok({9, 8, 7}));
    ScriptedHidPort port(script);
    ASSERT_EQ(0, port.open("/dev/hidraw7"));
    const std::uint8_t out[] = {1, 2};
    EXPECT_EQ(EPIPE, port.write(out, 2, 10).error);
    EXPECT_EQ(2, port.write(out, 2, 10).count); // empty queue: accepted
    std::uint8_t in[2] = {};
    PortResult r = port.read(in, 2, 10);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(2, r.count); // capped at the length
    EXPECT_EQ(9, in[0]);
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 2, 5).status); // nothing more to say
    auto calls = script->calls();
    ASSERT_EQ(5u, calls.size());
    EXPECT_EQ(PortCall::Open, calls[0].op);
    EXPECT_EQ("/dev/hidraw7", calls[0].path);
    EXPECT_EQ(PortCall::Write, calls[1].op);
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2}), calls[1].data);
    EXPECT_EQ(10, calls[1].timeoutMs);
    EXPECT_EQ(2, script->count(PortCall::Read));
}

TEST(ScriptedHidPort, ALateAnswerStaysQueuedForTheNextCall)
{
    auto script = std::make_shared<PortScript>();
    script->pushRead(ScriptStep::ok({5}, 60));
    ScriptedHidPort port(script);
    port.open("p");
    std::uint8_t in[1] = {};
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 1, 10).status);
    EXPECT_EQ(1u, script->queued(PortScript::In));
    EXPECT_TRUE(port.read(in, 1, 500).ok());
    EXPECT_EQ(5, in[0]);
    EXPECT_EQ(0u, script->queued(PortScript::In));
}

TEST(ScriptedHidPort, OpenErrorAndClosedPort)
{
    auto script = std::make_shared<PortScript>();
    script->setOpenError(EACCES);
    ScriptedHidPort port(script);
    EXPECT_EQ(EACCES, port.open("x"));
    EXPECT_FALSE(port.isOpen());
    std::uint8_t b[1] = {};
    EXPECT_EQ(EBADF, port.write(b, 1, 0).error);
}

} // namespace
