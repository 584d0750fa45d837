/*
 * Drives a DeviceSession from device search to finished request. The usual path is to put a
 * ScriptedBench of devices under the search, queue the port's answers, submit a package, then
 * compare the returned state, the port call counts and the printed lines. Two tests hand the
 * session a ScriptedDevice instead, which scripts whole device results rather than port calls.
 * State carries over between submits: 2 takes the next request, while 14, 15 and 16 mark a refused
 * write, a timed-out write and an unfinished read. The bench must exist before the session,
 * because constructing the session runs the search.
 */
#include <cerrno>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/model/QelExceptions.h"
#include "core/transport/DeviceMatcher.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/IOProxy.h"
#include "core/transport/QelMutex.h"
#include "core/transport/RQPackage.h"
#include "platform/Clock.h"
#include "TransportTestUtil.h"

using namespace Qel::Model;
using platform::PortCall;
using platform::ScriptStep;
using transport_test::controller;
using transport_test::ScriptedBench;
using transport_test::ScriptedDevice;
using transport_test::StdoutCapture;

namespace {

// Submits with the diagnostics kept off the test output.
int quietSubmit(DeviceSession& session, RQPackage* package)
{
    StdoutCapture out;
    return session.submit(package);
}

using Settings = std::map<std::string, std::string>;

class SessionTest : public ::testing::Test {
protected:
    // Runs f and returns the exception text, so a test can compare it with one EXPECT_EQ. Another
    // exception type passes through and fails the test; "(no error)" keeps a call that did not
    // throw apart from one with an empty message.
    template <typename F>
    static std::string errorOf(F&& f)
    {
        try {
            f();
        } catch (const QelDeviceException& e) {
            return e.what();
        }
        return "(no error)";
    }

    transport_test::LockFolder locks;
    // The two USB devices share 0003 as their last value, the hubId, so a setting of hubId 0003
    // matches both. The I2C device is the odd one out by protocol.
    const DeviceAttributes kezUsb = controller("/dev/hidraw1", "Kez", "HID_USB", "0002", "0003");
    const DeviceAttributes vylI2c = controller("/dev/hidraw2", "Vyl", "HID_I2C", "4096", "4096");
    const DeviceAttributes vylUsb = controller("/dev/hidraw3", "Vyl", "HID_USB", "0001", "0003");
};

TEST_F(SessionTest, SettingsChooseTheOneMatchingDevice)
{
    ScriptedBench bench({kezUsb, vylI2c});
    DeviceSession session(Settings{{"Protocol", "HID_I2C"}});
    EXPECT_EQ("Vyl", session.attribute("DeviceType"));
    EXPECT_EQ("", session.attribute(""));
    // The USB device is not opened at all here: a Protocol setting narrows the search before any
    // port is touched.
    EXPECT_EQ(1, bench.scripts["/dev/hidraw2"]->count(PortCall::Open));
    EXPECT_EQ(0, bench.scripts["/dev/hidraw1"]->count(PortCall::Open));
    auto* mutex = dynamic_cast<Qel::QelLightMutex*>(session.mutex());
    ASSERT_NE(nullptr, mutex);
    // The name is the chosen device's two ids joined, 4096 and 4096, so it differs between devices
    // with different ids. The full name puts a fixed prefix in front.
    EXPECT_EQ("40964096", mutex->name());
    EXPECT_EQ("{79A6AA01-EEED-4ae4-BC37-059DC13ECC01}40964096", mutex->fullName());
    EXPECT_EQ(0, session.ioInterval());
}

TEST_F(SessionTest, ConstructionErrors)
{
    ScriptedBench bench({kezUsb, vylUsb});
    EXPECT_EQ("no device match setting\n", errorOf([] { DeviceSession s(Settings{{"DeviceType", "Orv"}}); }));
    // An empty Protocol searches everything but then matches nothing.
    EXPECT_EQ("no device match setting\n", errorOf([] { DeviceSession s(Settings{{"Protocol", ""}}); }));
    // Both devices carry hubId 0003. The session refuses to pick one of several matches and throws
    // instead.
    EXPECT_EQ("more than 1 device match setting\n", errorOf([] { DeviceSession s(Settings{{"hubId", "0003"}}); }));
    // Both devices were opened and closed again.
    for (const char* path : {"/dev/hidraw1", "/dev/hidraw3"}) {
        // Equal open and close counts show that a constructor that throws leaves no port open
        // behind it.
        EXPECT_EQ(1, bench.scripts[path]->count(PortCall::Open)) << path;
        EXPECT_EQ(1, bench.scripts[path]->count(PortCall::Close)) << path;
    }
}

// Without settings several matches are no error: the order of the bench decides. Vyl is listed
// first, so hidraw3 stays open and hidraw1 is closed during construction. Closing the session also
// drops the device's attributes, which then read as empty.
TEST_F(SessionTest, DefaultSessionTakesTheFirstDeviceAndClosesTheOthers)
{
    ScriptedBench bench({vylUsb, kezUsb});
    {
        DeviceSession session;
        EXPECT_EQ("Vyl", session.attribute("DeviceType"));
        EXPECT_EQ(1, bench.scripts["/dev/hidraw1"]->count(PortCall::Close));
        EXPECT_EQ(0, bench.scripts["/dev/hidraw3"]->count(PortCall::Close));
        session.close();
        session.close(); // a second close does nothing
        EXPECT_EQ(1, bench.scripts["/dev/hidraw3"]->count(PortCall::Close));
        EXPECT_EQ("", session.attribute("DeviceType"));
    }
    // The empty bench takes over from the one above, so the search finds no device. The default
    // constructor reports this with a text of its own, not the one for settings that match
    // nothing.
    ScriptedBench none({});
    EXPECT_EQ("create underlying device fail\n", errorOf([] { DeviceSession s; }));
}

TEST_F(SessionTest, DevicesThatFailToOpenAreReportedAndSkipped)
{
    ScriptedBench bench({kezUsb, vylI2c});
    // One port that cannot be opened must not end the search: the I2C device is still returned.
    // The single failure prints two lines, the second without a newline at its end.
    bench.scripts["/dev/hidraw1"]->setOpenError(EACCES);
    StdoutCapture out;
    auto devices = findDevices({});
    const std::string text = out.take();
    ASSERT_EQ(1u, devices.size());
    EXPECT_EQ("Vyl", devices[0]->attribute("DeviceType"));
    // findDevices returns plain pointers that the caller has to delete.
    delete devices[0];
    EXPECT_EQ("initial qel device fail at device path /dev/hidraw1 : Open /dev/hidraw1 fail\n"
              "initial qel device fail at device path /dev/hidraw1 for Open /dev/hidraw1 fail(d)",
              text);
}

// doWrite/doRead combinations against the scripted port.
struct SubmitCase {
    const char* name;
    bool doWrite, doRead;
    bool writeFails;
    // What submit must return, which is the state the request ended in: 2 for success, 14 once the
    // write retries are used up.
    int returns;
    // Expected port calls. A refused write is tried three times in all, so the failing case counts
    // 3 writes.
    int writes, reads;
};
// Named in test listings by its case name alone.
void PrintTo(const SubmitCase& c, std::ostream* os) { *os << c.name; }

class SessionSubmit : public SessionTest, public ::testing::WithParamInterface<SubmitCase> {};

TEST_P(SessionSubmit, FollowsTheFlags)
{
    const SubmitCase& c = GetParam();
    ScriptedBench bench({kezUsb});
    auto script = bench.scripts["/dev/hidraw1"];
    DeviceSession session;
    // Three failures are needed to get past the first try and both retries. With fewer, a later
    // try would succeed and the request would end in 2.
    if (c.writeFails)
        for (int i = 0; i < 3; ++i)
            script->pushWrite(ScriptStep::fail(EPIPE));
    // Queued for each case, even those that never read; there the step stays unused and the read
    // count of 0 proves it.
    script->pushRead(ScriptStep::ok({0x0A, 0xEF, 0xBE}));
    std::unique_ptr<RQPackage> package(makePackage({0x09, 0x81}, {0, 0, 0}, c.doWrite, c.doRead, 50, 50));
    EXPECT_EQ(c.returns, quietSubmit(session, package.get()));
    EXPECT_EQ(c.writes, script->count(PortCall::Write));
    EXPECT_EQ(c.reads, script->count(PortCall::Read));
    // Buffer 2 is the read buffer. The scripted answer is 0A EF BE, so index 2 holds BE only if
    // all three bytes were copied into the package.
    if (c.reads > 0)
        EXPECT_EQ(0xBE, package->buffer(2)->data[2]);
    // The machine is ready for the next request unless the write failed.
    EXPECT_EQ(c.writeFails ? 14 : 2, session.proxy()->currentStateId());
}

// Both flags off still counts as success: submit returns 2 without a port call. A failed write
// leaves the machine in 14, so the read half is not run even though doRead is set.
const SubmitCase kSubmitCases[] = {
    {"WriteAndRead", true, true, false, 2, 1, 1},
    {"FailedWriteSkipsTheRead", true, true, true, 14, 3, 0},
    {"ReadOnly", false, true, false, 2, 0, 1},
    {"WriteOnly", true, false, false, 2, 1, 0},
    {"Neither", false, false, false, 2, 0, 0},
};
// The generator uses the case name as the test name, so names must be unique and contain only
// letters, digits or underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(DeviceSession, SessionSubmit, ::testing::ValuesIn(kSubmitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SessionTest, ReadOnlyStillSleepsTheInterval)
{
    ScriptedBench bench({kezUsb});
    DeviceSession session;
    session.setIOInterval(50);
    bench.scripts["/dev/hidraw1"]->pushRead(ScriptStep::ok({1}));
    std::unique_ptr<RQPackage> package(makePackage({1}, {0}, false, true, 50, 50));
    // Declared before the sleep hook, which holds a reference to it, so that it outlives the hook.
    std::vector<int> pauses;
    platform::ScopedSleep sleep([&pauses](int ms) { pauses.push_back(ms); });
    EXPECT_EQ(2, session.submit(package.get()));
    // Exactly one pause, of the interval set above, although no write takes place.
    EXPECT_EQ(std::vector<int>{50}, pauses);
    EXPECT_EQ(1, bench.scripts["/dev/hidraw1"]->count(PortCall::Read));
}

// Walks through the latch. The first submit writes once and ends in 16; the second returns 16
// without touching the port, so the counts stay at 6 reads and 1 write. After resetStatus the
// third submit writes again and succeeds. The fourth finds no scripted answer and latches once
// more, and the read-only submit then gets through without a reset.
TEST_F(SessionTest, AnUnfinishedReadLatchesUntilReset)
{
    ScriptedBench bench({kezUsb});
    auto script = bench.scripts["/dev/hidraw1"];
    DeviceSession session;
    std::unique_ptr<RQPackage> package(makePackage({1}, {0}, true, true, 50, 20));
    EXPECT_EQ(16, quietSubmit(session, package.get()));
    // Three device reads, each a first try and a wait on the port.
    EXPECT_EQ(6, script->count(PortCall::Read));
    EXPECT_EQ(16, quietSubmit(session, package.get()));
    EXPECT_EQ(6, script->count(PortCall::Read));
    EXPECT_EQ(1, script->count(PortCall::Write));
    EXPECT_TRUE(session.resetStatus());
    script->pushRead(ScriptStep::ok({7}));
    EXPECT_EQ(2, quietSubmit(session, package.get()));
    EXPECT_EQ(2, script->count(PortCall::Write));
    // A read-only package starts from "Ready to read" whatever came before.
    EXPECT_EQ(16, quietSubmit(session, package.get()));
    package->setDoWrite(false);
    script->pushRead(ScriptStep::ok({7}));
    EXPECT_EQ(2, quietSubmit(session, package.get()));
}

// Result 2 has no rule of its own in the machine, so submit returns the state it was in, 3 on the
// write side and 9 on the read side. The machine itself goes back to 2, unlike after 14 or 16, and
// no reset is needed.
TEST_F(SessionTest, AResultNoRuleHandlesDoesNotWedgeTheSession)
{
    auto* device = new ScriptedDevice();
    // The test does not delete the device it hands over, and it reads the pointer only while the
    // session is alive.
    DeviceSession session(DeviceSession::Adopt, device);
    std::unique_ptr<RQPackage> package(makePackage({1}, {0}, true, true, 50, 50));
    device->pushWrites({2}); // e.g. the worker did not take the request
    EXPECT_EQ(3, quietSubmit(session, package.get()));
    EXPECT_EQ(2, session.proxy()->currentStateId());
    EXPECT_EQ(2, quietSubmit(session, package.get()));
    device->pushReads({2, 2, 2});
    EXPECT_EQ(9, quietSubmit(session, package.get()));
    EXPECT_EQ(2, quietSubmit(session, package.get()));
    // Four submits gave four write calls, so none of them was answered from a latch.
    EXPECT_EQ(4, device->writeCalls);
}

TEST_F(SessionTest, PackageErrors)
{
    auto* device = new ScriptedDevice();
    DeviceSession session(DeviceSession::Adopt, device);
    EXPECT_EQ("empty package in submit\n", errorOf([&] { session.submit(nullptr); }));
    const std::uint8_t b[1] = {0};
    // A new package has both halves switched on. Buffer 1 is for writing and buffer 2 for reading,
    // so leaving one out makes that half fail with its own message.
    RQPackage noWrite;
    noWrite.addBuffer(2, b, 1, 10);
    EXPECT_EQ("cast to write package fail\n", errorOf([&] { session.submit(&noWrite); }));
    RQPackage noRead;
    noRead.addBuffer(1, b, 1, 10);
    StdoutCapture out;
    EXPECT_EQ("cast to read package fail\n", errorOf([&] { session.submit(&noRead); }));
    // The one call belongs to the last package. The null package and the one without a write
    // buffer were refused before the device was reached.
    EXPECT_EQ(1, device->writeCalls); // the write half ran first
}

} // namespace

namespace {

// Whole requests through the session, the device and its handlers against
// the scripted port: the state they end in and the lines they print.
struct PortCase {
    const char* name;
    // Steps queued on the port. With no step left a write succeeds at once, while a read hears
    // nothing and times out.
    std::vector<ScriptStep> writes, reads;
    // In milliseconds, used for both the write and the read half of the package.
    int timeout;
    int returns;
    // The exact standard output of submit, so changing a message or its line breaks means changing
    // this table.
    const char* printed;
};
// Named in test listings by its case name alone.
void PrintTo(const PortCase& c, std::ostream* os) { *os << c.name; }

std::vector<PortCase> portCases()
{
    // The printed lines hold the error number itself. 32 is EPIPE and 110 is ETIMEDOUT on Linux,
    // so the expected text is tied to that platform.
    const auto epipe = ScriptStep::fail(EPIPE);
    const auto eio = ScriptStep::fail(EIO);
    const auto ack = ScriptStep::ok({0x0A, 0xEF, 0xBE});
    // A refused write is retried twice and ends in 14, but a timed-out write gives up at once in
    // 15, after a single line. Reads are retried twice for either cause and end in 16. The retry
    // counter is printed after it was lowered, hence 1, then 0, then the out-of-retry line.
    return {
        {"Complete", {}, {ack}, 50, 2, ""},
        {"WriteRefusedThenAccepted", {epipe}, {ack}, 50, 2,
         "write error OS refuse to write - 32\nretry write!, there is still 1\n"},
        {"WriteRefusedForGood", {epipe, epipe, epipe}, {ack}, 50, 14,
         "write error OS refuse to write - 32\nretry write!, there is still 1\n"
         "write error OS refuse to write - 32\nretry write!, there is still 0\n"
         "write error OS refuse to write - 32\nOut of retry write!\n"},
        {"WriteTimesOut", {ScriptStep::ok({}, 500)}, {ack}, 20, 15, "write error write session fail - 110\n"},
        {"ReadSilent", {}, {}, 20, 16,
         "read error read session fail\n===retry read!, there is still 1===\n"
         "read error read session fail\n===retry read!, there is still 0===\n"
         "read error read session fail\n===Out of read retry!===\n"},
        {"ReadRefused", {}, {eio, eio, eio}, 20, 16,
         "read error OS refuse to read\n===retry read!, there is still 1===\n"
         "read error OS refuse to read\n===retry read!, there is still 0===\n"
         "read error OS refuse to read\n===Out of read retry!===\n"},
        // Due 300 ms after the first try: past the first wait of 200 ms, inside the second.
        {"ReadLateThenInTime", {}, {ScriptStep::ok({0x0A, 1, 2}, 300)}, 200, 2,
         "read error read session fail\n===retry read!, there is still 1===\n"},
    };
}

class SessionOverPort : public SessionTest, public ::testing::WithParamInterface<PortCase> {};

TEST_P(SessionOverPort, EndsInTheExpectedStateWithItsLines)
{
    const PortCase& c = GetParam();
    ScriptedBench bench({kezUsb});
    auto script = bench.scripts["/dev/hidraw1"];
    DeviceSession session;
    for (const auto& s : c.writes)
        script->pushWrite(s);
    for (const auto& s : c.reads)
        script->pushRead(s);
    std::unique_ptr<RQPackage> package(makePackage({0x09, 0x81}, {0, 0, 0}, true, true, c.timeout, c.timeout));
    // Capturing starts once the session is built, so the comparison covers only the lines that
    // submit prints.
    StdoutCapture out;
    const int got = session.submit(package.get());
    const std::string printed = out.take();
    EXPECT_EQ(c.returns, got);
    EXPECT_EQ(c.printed, printed);
}

INSTANTIATE_TEST_SUITE_P(DeviceSession, SessionOverPort, ::testing::ValuesIn(portCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
