#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/hid/CollectionPort.h"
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

// What waits in the node is dropped without waiting; what comes after the
// discard is read as usual.
TEST_F(HidrawOverFifo, DiscardDropsWhatWaitsOnly)
{
    HidrawPort port;
    port.discardInput(); // not open: nothing to do
    ASSERT_EQ(0, port.open(path.string()));
    const std::uint8_t stale[] = {0x0A, 1, 2, 3};
    ASSERT_TRUE(port.write(stale, 4, 100).ok());
    ASSERT_TRUE(port.write(stale, 4, 100).ok());
    const auto t0 = Clock::now();
    port.discardInput();
    EXPECT_LT(msSince(t0), 1000);
    std::uint8_t in[8] = {};
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 4, 0).status);
    port.discardInput(); // nothing left: returns at once

    const std::uint8_t fresh[] = {0x0A, 7, 8, 9};
    ASSERT_TRUE(port.write(fresh, 4, 100).ok());
    PortResult r = port.read(in, 4, 100);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(4, r.count);
    EXPECT_EQ(7, in[1]);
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

// A discard drops the answers at the head of the queue that have arrived (a
// call met them and their delay has passed); an answer still on its way, a
// step no call has met yet and a failure stay for the calls to come.
TEST(ScriptedHidPort, DiscardDropsOnlyAnswersThatHaveArrived)
{
    struct Case {
        const char* what;
        ScriptStep step;
        bool met;      // a read met the step (and timed out) before the discard
        bool dropped;
    };
    const Case cases[] = {
        {"arrived answer", ScriptStep::ok({1}, 20), true, true},
        {"answer on its way", ScriptStep::ok({1}, 600000), true, false},
        {"answer not met", ScriptStep::ok({1}, 20), false, false},
        {"failure", ScriptStep::fail(EIO, 20), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto script = std::make_shared<PortScript>();
        ScriptedHidPort port(script);
        port.open("p");
        script->pushRead(c.step);
        script->pushRead(ScriptStep::ok({2}));
        std::uint8_t in[2] = {};
        if (c.met) {
            EXPECT_EQ(PortResult::TimedOut, port.read(in, 2, 0).status);
            // Past the short delays: those steps have arrived.
            std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(25));
        }
        port.discardInput();
        EXPECT_EQ(c.dropped ? 1u : 2u, script->queued(PortScript::In));
        EXPECT_EQ(PortCall::DiscardInput, script->calls().back().op);
    }
}

// A get-feature reports the bytes of the report it hands back, as a read
// does; a set-feature moves the whole report.
TEST(ScriptedHidPort, FeatureCallsCountTheBytesMoved)
{
    auto script = std::make_shared<PortScript>();
    ScriptedHidPort port(script);
    port.open("p");
    script->pushRead(ScriptStep::ok({0x21, 7}));
    std::uint8_t feature[4] = {0x21, 0, 0, 0};
    PortResult r = port.getFeature(feature, 4);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(2, r.count);
    EXPECT_EQ(7, feature[1]);
    script->pushRead(ScriptStep::ok({0x21, 1, 2, 3, 4, 5}));
    EXPECT_EQ(4, port.getFeature(feature, 4).count);
    EXPECT_EQ(4, port.setFeature(feature, 4).count);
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

// One collection of a shared node: reads skip the other collections'
// reports, everything else reaches the node unchanged.
TEST(CollectionPort, ReadsOnlyTheCollectionsInputReports)
{
    auto script = std::make_shared<PortScript>();
    ScriptedHidPort node(script);
    CollectionPort port(node, {0x0A, 0x0C});
    ASSERT_EQ(0, port.open("/dev/hidraw3"));
    EXPECT_TRUE(node.isOpen());

    script->pushRead(ScriptStep::ok({0x01, 0xAA}));
    script->pushRead(ScriptStep::ok({0x0C, 0x11}));
    script->pushRead(ScriptStep::ok({0x02, 0xBB}, 20));
    script->pushRead(ScriptStep::ok({0x0A, 0x22, 0x33}, 20));
    std::uint8_t in[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    PortResult r = port.read(in, 4, 500);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(2, r.count);
    EXPECT_EQ((std::vector<std::uint8_t>{0x0C, 0x11, 0xEE, 0xEE}), std::vector<std::uint8_t>(in, in + 4));
    r = port.read(in, 4, -1); // without limit: waits past the other report
    ASSERT_TRUE(r.ok());
    EXPECT_EQ((std::vector<std::uint8_t>{0x0A, 0x22, 0x33, 0xEE}), std::vector<std::uint8_t>(in, in + 4));

    // Only other reports within the time-out: timed out, the buffer untouched;
    // with a time-out of 0 one other report uses it up.
    script->pushRead(ScriptStep::ok({0x01, 0xAA}));
    script->pushRead(ScriptStep::ok({0x01, 0xAB}));
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 4, 0).status);
    EXPECT_EQ(1u, script->queued(PortScript::In));
    auto start = Clock::now();
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 4, 60).status);
    EXPECT_GE(msSince(start), 50);
    EXPECT_EQ(0x0A, in[0]);
    EXPECT_EQ(0x22, in[1]);

    // Failures and the wake-up end the read as they come.
    script->pushRead(ScriptStep::ok({0x01}));
    script->pushRead(ScriptStep::fail(EIO));
    EXPECT_EQ(EIO, port.read(in, 4, 100).error);
    WakeUp wake;
    wake.set();
    script->pushRead(ScriptStep::ok({0x01}));
    EXPECT_EQ(PortResult::Woken, port.read(in, 4, -1, &wake).status);

    // Writes and feature reports pass as they are.
    const std::uint8_t out[] = {0x09, 1, 2};
    EXPECT_EQ(3, port.write(out, 3, 10).count);
    EXPECT_TRUE(port.setFeature(out, 3).ok());
    script->pushRead(ScriptStep::ok({0x21, 7}));
    std::uint8_t feature[2] = {0x21, 0};
    EXPECT_TRUE(port.getFeature(feature, 2).ok());
    EXPECT_EQ(7, feature[1]);
    const auto calls = script->calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(PortCall::Write, calls[calls.size() - 3].op);
    EXPECT_EQ(PortCall::SetFeature, calls[calls.size() - 2].op);
    EXPECT_EQ(PortCall::GetFeature, calls.back().op);

    // A discard drops what waits in the node.
    script->pushRead(ScriptStep::ok({0x0A, 0x44}, 20));
    EXPECT_EQ(PortResult::TimedOut, port.read(in, 4, 0).status);
    std::this_thread::sleep_until(Clock::now() + std::chrono::milliseconds(25));
    port.discardInput();
    EXPECT_EQ(0u, script->queued(PortScript::In));
    EXPECT_EQ(PortCall::DiscardInput, script->calls().back().op);
    port.close();
    EXPECT_FALSE(node.isOpen());
}

} // namespace
