#include <cerrno>
#include <chrono>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/transport/HidUnderlyingDevice.h"
#include "core/transport/IOAsych.h"
#include "core/transport/IOThread.h"
#include "core/transport/src/QelUnderlyingDevice/QelUnderlyingDevice.h"
#include "log/QelLog/qellog.h"
#include "platform/LegacyOs.h"
#include "platform/hid/ScriptedHidPort.h"
#include "TransportTestUtil.h"

using namespace Qel::Model;
using platform::PortCall;
using platform::PortScript;
using platform::ScriptStep;
using transport_test::StdoutCapture;

namespace {

std::vector<std::uint8_t> iota(int n)
{
    std::vector<std::uint8_t> v(static_cast<size_t>(n));
    std::iota(v.begin(), v.end(), std::uint8_t(0));
    return v;
}

TEST(DeviceDump, SixteenBytesGiveFourteenThenTwo)
{
    auto bytes = iota(16);
    const std::string text = QelUnderlyingDevice::formatBuf(bytes.data(), 16, "Write");
    EXPECT_EQ("Write(16) : \n00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d \n0e 0f \n", text);
}

TEST(DeviceDump, StopsAtNineHundredBytes)
{
    std::vector<std::uint8_t> bytes(1000, 0xAB);
    const std::string text = QelUnderlyingDevice::formatBuf(bytes.data(), 1000, "Read");
    EXPECT_EQ(0u, text.rfind("Read(1000) : \n", 0));
    size_t count = 0;
    for (size_t pos = text.find("ab "); pos != std::string::npos; pos = text.find("ab ", pos + 1))
        ++count;
    EXPECT_EQ(900u, count);
    // 14 on the first line, 15 on each of the next 59, 1 on the last.
    EXPECT_EQ(1u + 60u + 1u, static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
}

// A platform device that records what reaches it.
struct RecordingPlatform : transport_test::ScriptedDevice {
    std::vector<std::uint8_t> lastWrite;
    IOResult write(std::uint8_t* data, int length, int timeout) override
    {
        lastWrite.assign(data, data + length);
        return ScriptedDevice::write(data, length, timeout);
    }
};

class QelDeviceTest : public ::testing::Test {
protected:
    void TearDown() override { Qel::QelLog::getOwnerQel()->setDebugVisible(false); }
};

TEST_F(QelDeviceTest, NullArgumentsAreRefusedBeforeThePlatform)
{
    auto* platformDevice = new RecordingPlatform();
    QelUnderlyingDevice device(platformDevice);
    IOResult r = device.open(nullptr, {});
    EXPECT_EQ(1, r.code());
    EXPECT_EQ("Empty device path", r.message());
    r = device.write(nullptr, 4, 10);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(0, r.code());
    EXPECT_EQ("invlid writer buffer pointer", r.message());
    r = device.read(nullptr, 4, 10);
    EXPECT_EQ("invlid read buffer pointer", r.message());
    EXPECT_EQ(0, platformDevice->writeCalls + platformDevice->readCalls);
    EXPECT_FALSE(device.setLog(nullptr));
}

TEST_F(QelDeviceTest, DumpsOnlyWhenTheOwnerShowsDebug)
{
    auto* platformDevice = new RecordingPlatform();
    QelUnderlyingDevice device(platformDevice);
    std::uint8_t cmd[3] = {0x81, 0x02, 0xff};
    {
        StdoutCapture out;
        EXPECT_EQ(6, device.write(cmd, 3, 10).code());
        EXPECT_EQ("", out.take());
    }
    Qel::QelLog::getOwnerQel()->setDebugVisible(true);
    {
        StdoutCapture out;
        device.write(cmd, 3, 10);
        platformDevice->pushReads({6});
        std::uint8_t ack[2] = {0, 0};
        device.read(ack, 2, 10);
        const std::string text = out.take();
        EXPECT_NE(std::string::npos, text.find("Write(3) : \n81 02 ff \n")) << text;
        // The read dump shows what was read.
        EXPECT_NE(std::string::npos, text.find("Read(2) : \na5 00 \n")) << text;
        EXPECT_LT(text.find("Write(3)"), text.find("Read(2)"));
    }
    EXPECT_EQ((std::vector<std::uint8_t>{0x81, 0x02, 0xff}), platformDevice->lastWrite);
}

// The platform device over a scripted port.
class HidDeviceTest : public ::testing::Test {
protected:
    void TearDown() override { platform::setLegacyOs(false); }

    std::unique_ptr<HidUnderlyingDevice> makeDevice()
    {
        return std::make_unique<HidUnderlyingDevice>(std::make_unique<platform::ScriptedHidPort>(script));
    }
    std::shared_ptr<PortScript> script = std::make_shared<PortScript>();
};

struct HandlerChoice {
    const char* wrapi; // null: no attribute
    bool legacy;
    bool threaded;
    bool fileApi;
    const char* wrapiAfter;
};

TEST_F(HidDeviceTest, OpenChoosesTheHandlerPairByWRApiAndTheLegacyRule)
{
    const HandlerChoice cases[] = {
        {nullptr, false, false, true, ""},
        {"WR_SYNCH", false, true, true, "WR_SYNCH"},
        {"WR_SYNCH_HID_CONTROL", false, false, false, "WR_SYNCH_HID_CONTROL"},
        {"OTHER", false, false, true, "OTHER"},
        {nullptr, true, true, true, "WR_SYNCH"},
        {"WR_SYNCH_HID_CONTROL", true, false, false, "WR_SYNCH_HID_CONTROL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wrapi ? c.wrapi : "(none)") + (c.legacy ? " legacy" : ""));
        platform::setLegacyOs(c.legacy);
        auto device = makeDevice();
        std::map<std::string, std::string> attrs{{"DevicePath", "/dev/hidraw3"}};
        if (c.wrapi)
            attrs["WRApi"] = c.wrapi;
        ASSERT_TRUE(device->open("/dev/hidraw3", attrs).ok());
        EXPECT_EQ(c.wrapiAfter, device->attribute("WRApi"));
        EXPECT_EQ(c.threaded, dynamic_cast<IOThread*>(device->writer()) != nullptr);
        EXPECT_EQ(c.threaded, dynamic_cast<IOThread*>(device->reader()) != nullptr);
        EXPECT_EQ(c.fileApi, device->writer()->useFileApi());
        EXPECT_EQ("write", device->writer()->name());
        EXPECT_EQ(2, device->reader()->kind());
    }
}

TEST_F(HidDeviceTest, FeatureReportControlUsesFeatureCallsBothWays)
{
    auto device = makeDevice();
    ASSERT_TRUE(device->open("/dev/hidraw1", {{"WRApi", "WR_SYNCH_HID_CONTROL"}}).ok());
    script->pushRead(ScriptStep::ok({0x21, 0xEF, 0xBE}));
    std::uint8_t cmd[4] = {0x21, 1, 2, 3};
    IOResult w = device->write(cmd, 4, 100);
    EXPECT_EQ(6, w.code());
    EXPECT_EQ("write session success", w.message());
    std::uint8_t ack[3] = {0x21, 0, 0};
    IOResult r = device->read(ack, 3, 100);
    EXPECT_EQ(6, r.code());
    EXPECT_EQ("read session success", r.message());
    EXPECT_EQ(0xBE, ack[2]);
    EXPECT_EQ(1, script->count(PortCall::SetFeature));
    EXPECT_EQ(1, script->count(PortCall::GetFeature));
    EXPECT_EQ(0, script->count(PortCall::Write) + script->count(PortCall::Read));
    // The get-feature call is handed the report id in byte 0.
    auto calls = script->calls();
    EXPECT_EQ(0x21, calls.back().data.at(0));
}

// "CollectionInputIds" makes the device one collection of a shared node: its
// reads skip the other collections' reports. A text that is not such a list,
// or names id 0 (reports without ids), leaves every report to the device.
TEST_F(HidDeviceTest, CollectionInputIdsChooseTheReportsAReadTakes)
{
    const struct {
        const char* ids; // null: no attribute
        bool filtered;
    } cases[] = {{nullptr, false}, {"a,c", true}, {"C", true}, {"", false},   {"0,a", false},
                 {"a,,c", false},  {"x", false},  {"100", false}, {"0xa", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids ? c.ids : "(none)");
        script = std::make_shared<PortScript>();
        auto device = makeDevice();
        std::map<std::string, std::string> attrs;
        if (c.ids)
            attrs["CollectionInputIds"] = c.ids;
        ASSERT_TRUE(device->open("/dev/hidraw4", attrs).ok());
        EXPECT_EQ(c.filtered, device->transferPort() != device->port());
        script->pushRead(ScriptStep::ok({0x01, 0x77}));
        script->pushRead(ScriptStep::ok({0x0C, 0x55}));
        std::uint8_t ack[2] = {0x0A, 0};
        EXPECT_EQ(6, device->read(ack, 2, 200).code());
        EXPECT_EQ(c.filtered ? 0x0C : 0x01, ack[0]);
        EXPECT_EQ(c.filtered ? 0u : 1u, script->queued(PortScript::In));
    }
}

// The ways a device moves its reports: the three handler pairs, and one
// collection of a shared node.
struct IoMode {
    const char* name;
    std::map<std::string, std::string> attributes;
    bool features;      // feature reports (set and get) in place of writes and reads
    bool callerThread;  // no worker threads
};

const std::vector<IoMode>& ioModes()
{
    static const std::vector<IoMode> modes = {
        {"file reads", {}, false, true},
        {"worker threads", {{"WRApi", "WR_SYNCH"}}, false, false},
        {"feature reports", {{"WRApi", "WR_SYNCH_HID_CONTROL"}}, true, true},
        {"one collection", {{"CollectionInputIds", "a"}}, false, true},
    };
    return modes;
}

// Before each command the reports already waiting are dropped; between the
// command and its read nothing is, so an answer that is there at once is
// taken.
TEST_F(HidDeviceTest, EachWriteFirstDropsTheWaitingReportsAndTheQuickAnswerIsTaken)
{
    for (const IoMode& mode : ioModes()) {
        SCOPED_TRACE(mode.name);
        script = std::make_shared<PortScript>();
        auto device = makeDevice();
        ASSERT_TRUE(device->open("/dev/hidraw5", mode.attributes).ok());
        script->clearCalls();
        script->pushRead(ScriptStep::ok({0x0A, 0x55}));
        std::uint8_t cmd[2] = {0x09, 0x01};
        EXPECT_EQ(6, device->write(cmd, 2, 200).code());
        std::uint8_t ack[2] = {0x0A, 0};
        EXPECT_EQ(6, device->read(ack, 2, 200).code());
        EXPECT_EQ(0x55, ack[1]);
        std::vector<PortCall::Op> ops;
        for (const PortCall& call : script->calls())
            ops.push_back(call.op);
        EXPECT_EQ((std::vector<PortCall::Op>{PortCall::DiscardInput,
                                             mode.features ? PortCall::SetFeature : PortCall::Write,
                                             mode.features ? PortCall::GetFeature : PortCall::Read}),
                  ops);
    }
}

// An answer that came after its read gave up is not the next command's.
TEST_F(HidDeviceTest, ALateAnswerIsDroppedByTheNextCommand)
{
    for (const IoMode& mode : ioModes()) {
        if (mode.features || !mode.callerThread)
            continue; // no read of these gives up before its answer comes
        SCOPED_TRACE(mode.name);
        script = std::make_shared<PortScript>();
        auto device = makeDevice();
        ASSERT_TRUE(device->open("/dev/hidraw5", mode.attributes).ok());
        std::uint8_t cmd[2] = {0x09, 0x01};
        std::uint8_t ack[2] = {0x0A, 0};
        script->pushRead(ScriptStep::ok({0x0A, 0x01}, 20));
        ASSERT_EQ(6, device->write(cmd, 2, 200).code());
        EXPECT_EQ(5, device->read(ack, 2, 0).code());
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(25)); // it came
        script->pushRead(ScriptStep::ok({0x0A, 0x02}));
        cmd[1] = 0x02;
        ASSERT_EQ(6, device->write(cmd, 2, 200).code());
        EXPECT_EQ(6, device->read(ack, 2, 200).code());
        EXPECT_EQ(0x02, ack[1]);
    }
}

// A read that brings fewer bytes than asked for fails as a read that timed
// out does, in every way of reading.
TEST_F(HidDeviceTest, AReadShorterThanAskedForFails)
{
    for (const IoMode& mode : ioModes()) {
        for (int size : {0, 1, 3, 4}) {
            SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(size) + " of 4 bytes");
            script = std::make_shared<PortScript>();
            auto device = makeDevice();
            ASSERT_TRUE(device->open("/dev/hidraw5", mode.attributes).ok());
            const std::vector<std::uint8_t> full{0x0A, 0x11, 0x22, 0x33};
            script->pushRead(ScriptStep::ok(std::vector<std::uint8_t>(full.begin(), full.begin() + size)));
            std::uint8_t ack[4] = {0x0A, 0, 0, 0};
            const IOResult r = device->read(ack, 4, 100);
            if (size == 4) {
                EXPECT_EQ(6, r.code());
                EXPECT_EQ(0x33, ack[3]);
            } else {
                EXPECT_FALSE(r.ok());
                EXPECT_EQ(5, r.code());
                EXPECT_EQ("read session fail", r.message());
            }
        }
    }
}

TEST_F(HidDeviceTest, FailedOpenGivesCodeOneAndLeavesTheDeviceUnusable)
{
    script->setOpenError(ENOENT);
    auto device = makeDevice();
    IOResult r = device->open("/dev/hidraw9", {});
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(1, r.code());
    EXPECT_EQ("Open /dev/hidraw9 fail", r.message());
    EXPECT_EQ(ENOENT, r.detail());
    // Transfers on it are refused, as on an invalid handle, and retried by
    // the state machine like any refused transfer.
    std::uint8_t b[1] = {0};
    IOResult w = device->write(b, 1, 10);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(4, w.code());
    EXPECT_EQ("OS refuse to write", w.message());
    EXPECT_EQ(0, script->count(PortCall::Write));
    IOResult never = makeDevice()->read(b, 1, 10); // never opened
    EXPECT_EQ(4, never.code());
    EXPECT_EQ("OS refuse to read", never.message());
}

TEST_F(HidDeviceTest, AsynchReadTimesOutThenDropsTheOldRequest)
{
    auto device = makeDevice();
    ASSERT_TRUE(device->open("/dev/hidraw2", {}).ok());
    std::uint8_t ack[2] = {0, 0};
    IOResult r = device->read(ack, 2, 20);
    EXPECT_EQ(5, r.code());
    EXPECT_EQ("read session fail", r.message());
    auto* reader = dynamic_cast<IOAsych*>(device->reader());
    ASSERT_NE(nullptr, reader);
    EXPECT_TRUE(reader->pending());
    script->pushRead(ScriptStep::ok({0x0A, 0x55}));
    r = device->read(ack, 2, 20);
    EXPECT_EQ(6, r.code());
    EXPECT_FALSE(reader->pending());
    EXPECT_EQ(0x55, ack[1]);
}

TEST_F(HidDeviceTest, AsynchFailuresMapToRefusedAndSessionError)
{
    auto device = makeDevice();
    ASSERT_TRUE(device->open("/dev/hidraw2", {}).ok());
    std::uint8_t b[2] = {9, 9};
    script->pushWrite(ScriptStep::fail(EPIPE));
    IOResult w = device->write(b, 2, 50);
    EXPECT_EQ(4, w.code());
    EXPECT_EQ("OS refuse to write", w.message());
    EXPECT_EQ(EPIPE, w.detail());
    // A read that fails after it was started is a session failure.
    script->pushRead(ScriptStep::fail(EIO, 200));
    IOResult r = device->read(b, 2, 500);
    EXPECT_EQ(5, r.code());
    EXPECT_EQ("readsession fail and system error", r.message());
    EXPECT_EQ(EIO, r.detail());
}

// A worker blocks in the port until its wake-up ends the call. When no
// descriptor is left for the wake-up, the handler must not start a worker it
// could never stop; its requests are then not taken ("OS busy").
TEST(IOThreadWithoutWakeUp, DoesNotStartAndItsRequestsAreNotTaken)
{
    std::fflush(stdout);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        {
            // The same calls once with descriptors to spare, so that the
            // sanitizers' type checks (which need a descriptor the first
            // time) have seen these types before the table is full.
            IOThread warm("read", IOHandler::ReadKind, true);
            std::uint8_t b[1] = {0};
            int done = -1;
            warm.submit(nullptr, b, 1, &done);
        }
        rlimit lim{};
        ::getrlimit(RLIMIT_NOFILE, &lim);
        lim.rlim_cur = 64;
        if (::setrlimit(RLIMIT_NOFILE, &lim) != 0)
            ::_exit(10);
        std::vector<int> fds;
        for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;)
            fds.push_back(fd);
        int code = 0;
        {
            IOThread handler("read", IOHandler::ReadKind, true);
            if (handler.start()) {
                code = 1;
            } else {
                std::uint8_t b[1] = {0};
                int done = -1;
                IOResult r = handler.submit(nullptr, b, 1, &done);
                if (r.code() != 2 || r.message() != "OS busy")
                    code = 2;
            }
        }
        for (int fd : fds)
            ::close(fd);
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: started without a wake-up, 2: request taken";
}

TEST_F(HidDeviceTest, ReopeningClosesTheEarlierPort)
{
    auto device = makeDevice();
    ASSERT_TRUE(device->open("/dev/hidraw1", {{"WRApi", "WR_SYNCH"}}).ok());
    ASSERT_TRUE(device->open("/dev/hidraw2", {}).ok());
    EXPECT_EQ(2, script->count(PortCall::Open));
    EXPECT_EQ(1, script->count(PortCall::Close));
    EXPECT_NE(nullptr, dynamic_cast<IOAsych*>(device->writer()));
    EXPECT_EQ("", device->attribute("WRApi"));
}

} // namespace
