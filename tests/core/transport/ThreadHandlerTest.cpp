#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/transport/DeviceSession.h"
#include "core/transport/HidUnderlyingDevice.h"
#include "core/transport/IOProxy.h"
#include "core/transport/IOThread.h"
#include "core/transport/RQPackage.h"
#include "core/transport/src/QelUnderlyingDevice/QelUnderlyingDevice.h"
#include "log/QelLog/qellog.h"
#include "platform/hid/ScriptedHidPort.h"
#include "TransportTestUtil.h"

using namespace Qel::Model;
using platform::PortCall;
using platform::PortScript;
using platform::ScriptStep;
using transport_test::StdoutCapture;
using Clock = std::chrono::steady_clock;
using transport_test::msSince;

namespace {

// A device with the worker-thread handler pair over a scripted port.
class ThreadedDeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device = std::make_unique<HidUnderlyingDevice>(std::make_unique<platform::ScriptedHidPort>(script));
        ASSERT_TRUE(device->open("/dev/hidraw5", {{"WRApi", "WR_SYNCH"}}).ok());
        ASSERT_NE(nullptr, dynamic_cast<IOThread*>(device->writer()));
    }
    // One device call. A request the worker did not take in time ("OS busy")
    // is withdrawn without touching the port; on a loaded machine it is
    // simply made again, since these tests are about what follows the pickup.
    IOResult write(std::uint8_t* data, int length, int timeout)
    {
        return untilTaken([&] { return device->write(data, length, timeout); });
    }
    IOResult read(std::uint8_t* data, int length, int timeout)
    {
        return untilTaken([&] { return device->read(data, length, timeout); });
    }
    template <typename F>
    static IOResult untilTaken(F call)
    {
        IOResult r = call();
        bool withdrawn = false;
        for (int i = 0; i < 100; ++i) {
            if (r.code() == 2 && r.message() == "OS busy")
                withdrawn = true;
            else if (!(withdrawn && r.code() == 3)) // the worker still letting go of it
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            r = call();
        }
        return r;
    }

    std::shared_ptr<PortScript> script = std::make_shared<PortScript>();
    std::unique_ptr<HidUnderlyingDevice> device;
};

TEST_F(ThreadedDeviceTest, WritesAndReadsThroughTheWorkers)
{
    std::uint8_t cmd[3] = {0x09, 0x81, 0x00};
    IOResult w = write(cmd, 3, 200);
    EXPECT_EQ(6, w.code());
    EXPECT_EQ("write session success", w.message());
    script->pushRead(ScriptStep::ok({0x0A, 0xBE, 0xEF}, 5));
    std::uint8_t ack[3] = {};
    IOResult r = read(ack, 3, 200);
    EXPECT_EQ(6, r.code());
    EXPECT_EQ(0xEF, ack[2]);
    auto calls = script->calls();
    const auto written = std::find_if(calls.begin(), calls.end(),
                                      [](const PortCall& c) { return c.op == PortCall::Write; });
    ASSERT_NE(calls.end(), written);
    EXPECT_EQ((std::vector<std::uint8_t>{0x09, 0x81, 0x00}), written->data);
    EXPECT_EQ(-1, written->timeoutMs); // the worker blocks in the port
}

TEST_F(ThreadedDeviceTest, AWriteWhileTheWorkerIsStillBlockedIsBusy)
{
    script->pushWrite(ScriptStep::silence()); // blocks until the worker is stopped
    std::uint8_t cmd[2] = {1, 2};
    IOResult first = write(cmd, 2, 40);
    EXPECT_EQ(5, first.code());
    EXPECT_EQ("write session fail", first.message());
    IOResult second = device->write(cmd, 2, 40);
    EXPECT_EQ(3, second.code());
    EXPECT_EQ("Device busy", second.message());
    EXPECT_EQ(1, script->count(PortCall::Write)); // nothing posted
}

TEST_F(ThreadedDeviceTest, AWaitShorterThanOneStepReturnsAtOnce)
{
    // The answer comes after 5 s: a wait that ignored the step rule would
    // still be waiting for it.
    script->pushRead(ScriptStep::ok({1}, 5000));
    std::uint8_t ack[1] = {};
    const auto t0 = Clock::now();
    IOResult r = read(ack, 1, 19);
    EXPECT_LT(msSince(t0), 2500);
    EXPECT_EQ(5, r.code());
    EXPECT_EQ("read session fail", r.message());
}

TEST_F(ThreadedDeviceTest, ALateAnswerNeverReachesTheCallersFreedBuffer)
{
    // Late by far more than the wait, however slowly the caller runs.
    script->pushRead(ScriptStep::ok({0x11, 0x11, 0x11, 0x11}, 300));
    auto* ack = new std::uint8_t[4]{};
    IOResult r = read(ack, 4, 20);
    EXPECT_EQ(5, r.code());
    delete[] ack; // the caller gives up on it, as the core does
    // The worker receives the answer later, into its own buffer.
    auto* worker = dynamic_cast<IOThread*>(device->reader());
    const auto t0 = Clock::now();
    while (worker->busy() && msSince(t0) < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_FALSE(worker->busy());
    script->pushRead(ScriptStep::ok({0x22, 0x22}));
    std::uint8_t fresh[2] = {};
    EXPECT_EQ(6, read(fresh, 2, 200).code());
    EXPECT_EQ(0x22, fresh[0]); // not the stale answer
}

// A read that gave up leaves its worker in the port; the next write calls
// it off, so the read of that command is carried out by a request of its
// own instead of finding the device busy.
TEST_F(ThreadedDeviceTest, TheNextWriteCallsOffAReadThatGaveUp)
{
    std::uint8_t ack[2] = {};
    EXPECT_EQ(5, read(ack, 2, 20).code()); // nothing will come: the worker stays in the port
    auto* reader = dynamic_cast<IOThread*>(device->reader());
    ASSERT_TRUE(reader->busy());
    std::uint8_t cmd[2] = {0x09, 0x01};
    EXPECT_EQ(6, write(cmd, 2, 200).code());
    EXPECT_FALSE(reader->busy());
    script->pushRead(ScriptStep::ok({0x0A, 0x22}));
    EXPECT_EQ(6, read(ack, 2, 200).code());
    EXPECT_EQ(0x22, ack[1]);
}

TEST_F(ThreadedDeviceTest, AFailedCallIsRefusedWithTheSystemError)
{
    script->pushWrite(ScriptStep::fail(EPIPE));
    std::uint8_t cmd[1] = {1};
    IOResult r = write(cmd, 1, 100);
    EXPECT_EQ(4, r.code());
    EXPECT_EQ("OS refuse to write", r.message());
    EXPECT_EQ(EPIPE, r.detail());
}

TEST_F(ThreadedDeviceTest, ClosingStopsAWorkerBlockedInTheDevice)
{
    std::uint8_t ack[1] = {};
    EXPECT_EQ(5, read(ack, 1, 20).code()); // nothing will ever come
    ASSERT_TRUE(dynamic_cast<IOThread*>(device->reader())->busy());
    const auto t0 = Clock::now();
    device.reset();
    EXPECT_LT(msSince(t0), 2500); // well inside the 3 s a stuck stop would take
}

// A port whose blocking read, once woken, still takes a while to return, as a
// driver call that ends only on its own time-out.
class SlowToWakePort : public platform::HidPort {
public:
    static constexpr int kLingerMs = 4500; // well past the 3 s stop
    std::atomic<bool> readEnded{false};

    int open(const std::string&) override { return 0; }
    void close() override {}
    bool isOpen() const override { return true; }
    platform::PortResult write(const std::uint8_t*, int length, int, const platform::WakeUp*) override
    {
        return platform::PortResult::done(length);
    }
    platform::PortResult read(std::uint8_t*, int, int, const platform::WakeUp* wake) override
    {
        platform::WakeUp::sleepFor(wake, -1);
        std::this_thread::sleep_for(std::chrono::milliseconds(kLingerMs));
        readEnded = true;
        return platform::PortResult::woken();
    }
    platform::PortResult setFeature(const std::uint8_t*, int length, const platform::WakeUp*) override
    {
        return platform::PortResult::done(length);
    }
    platform::PortResult getFeature(std::uint8_t*, int length, const platform::WakeUp*) override
    {
        return platform::PortResult::done(length);
    }
    void discardInput() override {}
};

TEST(IOThread, AWorkerThatDoesNotStopInTimeIsWaitedForNeverLeftBehind)
{
    SlowToWakePort port;
    auto handler = std::make_unique<IOThread>("read", IOHandler::ReadKind, true);
    ASSERT_TRUE(handler->start());
    std::uint8_t buffer[4] = {};
    int done = -1;
    IOResult taken = handler->submit(&port, buffer, 4, &done);
    for (int i = 0; i < 100 && !taken.ok(); ++i) // a pickup missed on a loaded machine is withdrawn
        taken = handler->submit(&port, buffer, 4, &done);
    ASSERT_TRUE(taken.ok());
    EXPECT_EQ(5, handler->wait(&port, 20, &done).code());
    StdoutCapture out;
    handler.reset();
    EXPECT_EQ("cancel thread fail\n", out.take());
    // The handler went away only after its worker had left the port.
    EXPECT_TRUE(port.readEnded.load());
}

TEST(IOThread, RestartsAfterAStop)
{
    IOThread handler("read", IOHandler::ReadKind, true);
    EXPECT_TRUE(handler.start());
    EXPECT_TRUE(handler.running());
    EXPECT_TRUE(handler.start()); // stops the first worker, starts another
    EXPECT_TRUE(handler.stop());
    EXPECT_FALSE(handler.started());
    EXPECT_TRUE(handler.stop());
}

// Many requests with random time-outs, late answers, failures and sessions
// closed in the middle of it, on two sessions at once. How many of them
// complete depends on the machine's load; what must hold is that each leaves
// the machine ready or latched, and that a new session on the same port then
// carries a request through.
TEST(ThreadedSessionStress, RandomTimeoutsLateAnswersAndStops)
{
    transport_test::LockFolder locks("lundrax_stress");

    auto worker = [](unsigned seed, bool* settled, std::vector<int>* unexpected) {
        std::mt19937 rng(seed);
        auto script = std::make_shared<PortScript>();
        auto openSession = [&] {
            auto* hid = new HidUnderlyingDevice(std::make_unique<platform::ScriptedHidPort>(script));
            auto* device = new QelUnderlyingDevice(hid);
            device->open("/dev/hidraw8", {{"WRApi", "WR_SYNCH"}, {"portId", "0001"}, {"hubId", std::to_string(seed)}});
            return std::make_unique<DeviceSession>(DeviceSession::Adopt, device);
        };
        auto session = openSession();
        for (int i = 0; i < 40; ++i) {
            const int pick = static_cast<int>(rng() % 10);
            if (pick == 0)
                script->pushWrite(ScriptStep::fail(EIO));
            else if (pick == 1)
                script->pushWrite(ScriptStep::ok({}, static_cast<int>(rng() % 50)));
            if (pick < 8)
                script->pushRead(ScriptStep::ok({0x0A, static_cast<std::uint8_t>(i)}, static_cast<int>(rng() % 50)));
            const int timeout = static_cast<int>(rng() % 60);
            std::unique_ptr<RQPackage> package(makePackage({0x09, 0x01}, {0, 0}, true, true, timeout, timeout));
            session->submit(package.get());
            // Every request leaves the machine ready or in a failure latch.
            const int now = session->proxy()->currentStateId();
            if (now != 2 && now != 14 && now != 15 && now != 16)
                unexpected->push_back(now);
            if (now != 2)
                session->resetStatus();
            if (rng() % 13 == 0)
                session = openSession(); // closes the old one, workers and all
        }
        // A reader may still wait for an answer that was never scripted;
        // closing the session stops it. The new one works once the steps
        // left over from the storm (refused writes among them) are used up.
        session = openSession();
        for (int attempt = 0; attempt < 40 && !*settled; ++attempt) {
            script->pushRead(ScriptStep::ok({0x0A, 0x7F}));
            std::unique_ptr<RQPackage> package(makePackage({0x09, 0x01}, {0, 0}, true, true, 3000, 3000));
            *settled = session->submit(package.get()) == 2;
            session->resetStatus();
        }
    };
    // The loggers have no locks: the owner logger is made before the threads
    // share it (they only read it afterwards).
    Qel::QelLog::getOwnerQel();
    bool settledA = false, settledB = false;
    std::vector<int> unexpectedA, unexpectedB;
    {
        StdoutCapture quiet;
        std::thread a(worker, 11u, &settledA, &unexpectedA);
        std::thread b(worker, 29u, &settledB, &unexpectedB);
        a.join();
        b.join();
    }
    EXPECT_TRUE(unexpectedA.empty());
    EXPECT_TRUE(unexpectedB.empty());
    EXPECT_TRUE(settledA);
    EXPECT_TRUE(settledB);
}

} // namespace
