// QelCore on scripted devices: boot on each device configuration with a small
// database the test writes, commands and operations with exact frames, retries
// and stale failure states counted on the port's call log, settings and every
// boot error.

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade/CptFactoryFacade.h"
#include "core/facade/QelCore.h"
#include "core/model/Operation.h"
#include "core/model/OperationFormatReader.h"
#include "platform/Clock.h"
#include "tests/core/facade/CoreTestSupport.h"
#include "tests/core/facade/TestFamily.h"
#include "tests/core/transport/TransportTestUtil.h"

using namespace Qel::Model;
using facade_test::Bytes;
using facade_test::Configuration;
using facade_test::configuration;
using facade_test::coreErrorOf;
using facade_test::frameBytes;
using facade_test::quietly;
using platform::PortCall;
using platform::ScriptStep;

namespace {

// The plain success acknowledgement of each configuration, as the controller sends it.
Bytes okAck(const Configuration& c)
{
    // The two Vyl configurations with interface HID_USB must be told apart by name before the last
    // line, which serves Kez USB and the Kez bridge. The I2C answer is the same for both device
    // types and is 58 bytes long instead of 64.
    if (c.name == "Vyl USB")
        return frameBytes("21 00 08 99 00 00 EF BE", 64);
    if (c.name == "Vyl bridge")
        return frameBytes("0A 00 07 C3 00 00 BE EF", 64);
    if (c.interface == "HID_I2C")
        return frameBytes("0A AD 00 00 BE EF", 58);
    return frameBytes("0A 06 C3 00 00 BE EF", 64);
}

// The frames the core writes for a read of 0x1000 (52 bytes, or mode 2 and 128 bytes on Vyl USB).
Bytes readFrame(const Configuration& c)
{
    // The address 0x1000 appears as 00 00 10 00 and the length as the last byte before the
    // padding: 0x34 is 52 and 0x80 is 128. Only the Vyl USB frame has the mode byte 02. Kez USB
    // and the Kez bridge share the final frame.
    if (c.name == "Vyl USB")
        return frameBytes("21 00 0D F6 86 00 02 00 00 10 00 00 80", 64);
    if (c.name == "Vyl I2C")
        return frameBytes("09 00 0A 8A 86 00 00 10 00 00 34", 58);
    if (c.name == "Vyl bridge")
        return frameBytes("09 00 0A AC 86 00 00 10 00 00 34", 64);
    if (c.name == "Kez I2C")
        return frameBytes("09 09 05 86 00 00 10 00 00 34", 58);
    return frameBytes("09 09 AC 86 00 00 10 00 00 34", 64);
}

// A device may be written with output or with feature reports, so both calls count; the same goes
// for the two kinds of read below.
bool isWrite(const PortCall& call) { return call.op == PortCall::Write || call.op == PortCall::SetFeature; }
bool isRead(const PortCall& call) { return call.op == PortCall::Read || call.op == PortCall::GetFeature; }

// Boots a real core on scripted ports. A test queues the answers first, runs an operation and then
// looks at the port's call log. The core is a local of the test, so it is destroyed before the
// members here.
class CoreTest : public ::testing::Test {
protected:
    // Every test gets its own database file. A fatal failure while writing it makes gtest skip the
    // test body.
    void SetUp() override { facade_test::writeTestDatabase(database()); }

    std::string database() const { return (folder.path() / "Command.db").string(); }

    // Installs scripted devices for the configurations and boots the core
    // through a reader on the test database.
    void boot(QelCore& core, const std::vector<Configuration>& present,
              const std::map<std::string, std::string>* settings = nullptr)
    {
        std::vector<DeviceAttributes> devices;
        for (const Configuration& c : present)
            devices.push_back(c.device);
        // Assigning the new bench directly would construct it before the old one is destroyed, and
        // the old destructor would then remove the device search just installed.
        bench.reset(); // its destructor removes the device search
        bench = std::make_unique<transport_test::ScriptedBench>(devices);
        // The reader lives only until this function returns, so the core has to take all it needs
        // from it during the boot.
        OperationFormatReader reader(database());
        ASSERT_TRUE(reader.init());
        if (settings)
            core.boot(*settings, &reader);
        else
            core.boot(&reader);
    }
    void boot(QelCore& core, const Configuration& c) { boot(core, std::vector<Configuration>{c}); }

    // The controller refuses every read of the next exchange (state 16).
    void refuseReads(const Configuration& c)
    {
        // The failures go to the end of the queue. Call this before the operation that should
        // fail, and push the answer for the following command afterwards.
        for (int i = 0; i < 3; ++i)
            script(c).pushRead(ScriptStep::fail(EIO));
    }

    // Throws if the configuration was not among the devices of the latest boot, because only those
    // have a script.
    platform::PortScript& script(const Configuration& c) { return *bench->scripts.at(c.device.at("DevicePath")); }

    std::vector<PortCall> writes(const Configuration& c)
    {
        // Returns copies, so the result stays usable after clearCalls or further operations.
        std::vector<PortCall> out;
        for (const PortCall& call : script(c).calls())
            if (isWrite(call))
                out.push_back(call);
        return out;
    }
    int count(const Configuration& c, bool (*which)(const PortCall&))
    {
        int n = 0;
        for (const PortCall& call : script(c).calls())
            n += which(call) ? 1 : 0;
        return n;
    }

    facade_test::LockFolder locks;
    facade_test::TestFamilies families;
    facade_test::TempFolder folder;
    std::unique_ptr<transport_test::ScriptedBench> bench;
};

TEST_F(CoreTest, BootsOnEachConfigurationAndReadsWithItsFrames)
{
    for (const Configuration& c : facade_test::configurations()) {
        SCOPED_TRACE(c.name);
        QelCore core;
        boot(core, c);
        EXPECT_EQ("0", core.attribute("IOInterval"));
        EXPECT_EQ(c.deviceType, core.attribute("DeviceType"));
        // Kez has one read for all buses. Vyl has V_READ_USB on plain USB only; I2C and the bridge
        // both use V_READ_I2C.
        EXPECT_EQ(c.deviceType == "Kez" ? "K_READ" : c.interface == "HID_USB" && c.successive == "NONE" ? "V_READ_USB"
                                                                                                     : "V_READ_I2C",
                  core.operationAttr("READ", "UnderlyingOpID"));
        ASSERT_NE(nullptr, core.componentProvider());
        EXPECT_NE(nullptr, core.log());

        script(c).pushRead(ScriptStep::ok(okAck(c)));
        const CptFactoryFacade* provider = core.componentProvider();
        std::unique_ptr<Component> address(provider->address(0x1000));
        std::unique_ptr<Component> data(CptFactoryFacade::serialData(52, 0));
        int result = -1;
        // The arguments follow the operation's own list, inputs before outputs. V_READ_USB starts
        // with Mode and so takes four arguments, the other reads three.
        if (c.name == "Vyl USB") {
            std::unique_ptr<Component> mode(provider->mode(&core, 2));
            std::unique_ptr<Component> length(provider->readLength(128));
            result = doOperation(&core, "READ", mode.get(), address.get(), length.get(), data.get());
        } else {
            std::unique_ptr<Component> length(provider->readLength(52));
            result = doOperation(&core, "READ", address.get(), length.get(), data.get());
        }
        EXPECT_EQ(ACK_OK, result);
        const std::vector<PortCall> written = writes(c);
        // Exactly one write and one read show that the first answer was accepted and nothing was
        // sent again.
        ASSERT_EQ(1u, written.size());
        EXPECT_EQ(readFrame(c), written[0].data);
        EXPECT_EQ(1, count(c, isRead));
    }
}

TEST_F(CoreTest, TheAnswerIsReadIntoTheAcknowledgement)
{
    const Configuration& c = configuration("Kez USB");
    QelCore core;
    boot(core, c);
    // The second byte is 0x3A, or 58: the 6 of a plain acknowledgement plus 52 data bytes. The
    // data 00 to 33 begins at byte 7, and the frame is padded from 59 to 64 bytes.
    std::string answer = "0A 3A DA 00 00 BE EF";
    for (int i = 0; i < 52; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", i);
        answer += byte;
    }
    // Each data byte equals its index, so a shifted or partly filled result would fail the
    // comparison below.
    script(c).pushRead(ScriptStep::ok(frameBytes(answer, 64)));
    std::unique_ptr<Component> data(CptFactoryFacade::serialData(52, 0));
    std::unique_ptr<Component> address(core.componentProvider()->address(0x1000));
    std::unique_ptr<Component> length(core.componentProvider()->readLength(52));
    EXPECT_EQ(ACK_OK, doOperation(&core, "READ", address.get(), length.get(), data.get()));
    ASSERT_EQ(52u, data->size());
    for (unsigned i = 0; i < 52; ++i)
        EXPECT_EQ(i, data->data(i));
}

TEST_F(CoreTest, AFailedTransferIsSubmittedFourTimesAtMost)
{
    const Configuration& c = configuration("Kez USB");
    QelCore core;
    boot(core, c);
    Bytes badCrc = okAck(c);
    // Byte 2 is the checksum of a Kez USB acknowledgement; C3 becomes C2 and the answer is
    // rejected although its status and ACK are good.
    badCrc[2] ^= 0x01;
    // Six bad answers are more than the four submissions can use, so the limit ends the exchange
    // and not an empty queue. Two stay queued for the second part.
    for (int i = 0; i < 6; ++i)
        script(c).pushRead(ScriptStep::ok(badCrc));
    EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "PING"); }));
    EXPECT_EQ(4u, writes(c).size());
    EXPECT_EQ(4, count(c, isRead));
    EXPECT_EQ(frameBytes("09 03 6F 87", 64), writes(c)[3].data);

    // A bad checksum and then a good answer: two submissions, success.
    script(c).clearCalls();
    script(c).pushRead(ScriptStep::ok(okAck(c))); // after the two bad ones still queued
    EXPECT_EQ(ACK_OK, quietly([&] { return doOperation(&core, "PING"); }));
    EXPECT_EQ(3u, writes(c).size());
}

TEST_F(CoreTest, AResubmissionAsksWithTheTemplateAgain)
{
    // A Vyl USB answer with the wrong report id must not change the report the
    // next GET_FEATURE asks for.
    const Configuration& c = configuration("Vyl USB");
    QelCore core;
    boot(core, c);
    Bytes wrongId = okAck(c);
    // Only the report id differs from a good answer (0x22 for 0x21), so the first submission fails
    // and the second takes the correct answer.
    wrongId[0] = 0x22;
    script(c).pushRead(ScriptStep::ok(wrongId));
    script(c).pushRead(ScriptStep::ok(okAck(c)));
    EXPECT_EQ(ACK_OK, quietly([&] { return doOperation(&core, "PING"); }));
    std::vector<PortCall> reads;
    for (const PortCall& call : script(c).calls())
        if (call.op == PortCall::GetFeature)
            reads.push_back(call);
    ASSERT_EQ(2u, reads.size());
    // The first byte of a GET_FEATURE call is the report id being asked for. It has to be 0x21
    // both times; reading into the same buffer again without restoring it would ask for 0x22.
    EXPECT_EQ(0x21, reads[0].data.at(0));
    EXPECT_EQ(0x21, reads[1].data.at(0));
}

TEST_F(CoreTest, StaleFailureStates)
{
    // Kez over USB: a failed flash command (no retry) leaves the session in
    // its failure state, so the next command's first submission fails
    // without any I/O and is retried after a reset.
    {
        const Configuration& c = configuration("Kez USB");
        QelCore core;
        boot(core, c);
        refuseReads(c);
        EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "FLASH"); }));
        EXPECT_EQ(1u, writes(c).size());
        script(c).pushRead(ScriptStep::ok(okAck(c)));
        EXPECT_EQ(ACK_OK, quietly([&] { return doOperation(&core, "PING"); }));
        // The total is two: one write for FLASH and one for PING, whose first submission failed
        // before reaching the port.
        EXPECT_EQ(2u, writes(c).size());

        // "IOStatusReset" clears the stale state: the next command goes out at once.
        refuseReads(c);
        EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "FLASH"); }));
        // The name alone triggers the reset; the value is empty.
        core.setAttribute("IOStatusReset", "");
        script(c).pushRead(ScriptStep::ok(okAck(c)));
        script(c).clearCalls();
        EXPECT_EQ(ACK_OK, doOperation(&core, "PING"));
        // The log was cleared just before, so this counts PING alone.
        EXPECT_EQ(1u, writes(c).size());
    }
    // Kez over HID over I2C resets before the no-retry check: no stale state.
    {
        const Configuration& c = configuration("Kez I2C");
        QelCore core;
        boot(core, c);
        // The same steps as over USB, but here PING must succeed at its first submission without
        // any reset from the test.
        refuseReads(c);
        EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "FLASH"); }));
        script(c).pushRead(ScriptStep::ok(okAck(c)));
        script(c).clearCalls();
        EXPECT_EQ(ACK_OK, doOperation(&core, "PING"));
        EXPECT_EQ(1u, writes(c).size());
    }
}

TEST_F(CoreTest, ACommandThatThrowsResetsTheSession)
{
    const Configuration& c = configuration("Kez USB");
    QelCore core;
    boot(core, c);
    refuseReads(c);
    // A failed flash command leaves the session in its failure state.
    EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "FLASH"); }));
    Component command("Bad", 0, true);
    // An interface the core cannot handle makes doCommand throw.
    command.addAttribute("Interface", "SPI");
    Component ack("Ack", 0, true);
    EXPECT_EQ("Execute command fail : Unknow ack type SPI", coreErrorOf([&] { core.doCommand(&command, &ack); }));
    script(c).pushRead(ScriptStep::ok(okAck(c)));
    script(c).clearCalls();
    EXPECT_EQ(ACK_OK, doOperation(&core, "PING"));
    // The one write at once shows that the exception path also cleared the failure left by FLASH;
    // otherwise the first submission would have failed without I/O.
    EXPECT_EQ(1u, writes(c).size());

    // Missing arguments are refused with a text of their own, without the "Execute command fail"
    // prefix that errors during execution get.
    EXPECT_EQ("empty command for core", coreErrorOf([&] { core.doCommand(nullptr, &ack); }));
    EXPECT_EQ("empty command for core", coreErrorOf([&] { core.doCommand(&command, nullptr); }));
    QelCore unbooted;
    EXPECT_EQ("Execute command fail : no device in Qel Core", coreErrorOf([&] { unbooted.doCommand(&command, &ack); }));
}

TEST_F(CoreTest, ACommandThatOnlyReadsIsNotWritten)
{
    const Configuration& c = configuration("Kez USB");
    QelCore core;
    boot(core, c);
    // A read-only exchange: no write, the acknowledgement from the read.
    Component command("Kez_87", 0, true);
    // DoWrite 0 is what suppresses the write; the command has no fields at all.
    for (const auto& [key, value] : std::map<std::string, std::string>{
             {"CommandID", "Kez_87"}, {"Interface", "HID_USB"}, {"DeviceID", "Kez"}, {"DoWrite", "0"}, {"ABSLength", "64"}})
        command.addAttribute(key, value);
    // The acknowledgement is built by hand with the layout of a Kez USB answer: one byte each for
    // report id, length and checksum, then two for Status and two for ACK.
    std::unique_ptr<Component> ack(facade_test::frame(
        "Kez_ACK",
        {{"DeviceID", "Kez"}, {"OS", "Windows"}, {"Interface", "HID_USB"}, {"Successive_Interface", "NONE"},
         {"ABSLength", "64"}, {"DoRead", "1"}, {"Timeout", "1000"}},
        {{"HidReportID", 0, 1}, {"Length", 1, 1}, {"CRC", 2, 1}, {"Status", 3, 2}, {"ACK", 5, 2}}));
    script(c).pushRead(ScriptStep::ok(frameBytes("0A 06 6F 00 00 DE AD", 64)));
    // The transfer itself succeeds. The result is ACK_DEAD because bytes 5 and 6 are DE AD, which
    // the field then returns as 0xDEAD.
    EXPECT_EQ(ACK_DEAD, quietly([&] { return core.doCommand(&command, ack.get()); }));
    EXPECT_EQ(0u, writes(c).size());
    EXPECT_EQ(0xDEAD, invokeMethod<int>(ack->subComponent("ACK"), "value"));
}

TEST_F(CoreTest, APassThroughCommandIsNotChecked)
{
    const Configuration& c = configuration("Vyl USB");
    QelCore core;
    boot(core, c);
    // RESET is bound to Vyl_scaffold_receive as its acknowledgement. No answer is queued and none
    // is read, so success rests on the write alone.
    EXPECT_EQ(ACK_OK, doOperation(&core, "RESET"));
    ASSERT_EQ(1u, writes(c).size());
    EXPECT_EQ(frameBytes("21 00 05 CA 82", 64), writes(c)[0].data);
    EXPECT_EQ(0, count(c, isRead));

    // A write refused for good is a failure, not a success.
    for (int i = 0; i < 3; ++i)
        script(c).pushWrite(ScriptStep::fail(EPIPE));
    EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "RESET"); }));
}

TEST_F(CoreTest, ADataPacketEchoingAnotherPageIsDead)
{
    const Configuration& c = configuration("Vyl USB");
    QelCore core;
    boot(core, c);
    Bytes data(256);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    Component serial("SerialData", data.data(), 256);
    std::unique_ptr<Component> page(core.componentProvider()->address(0x7F));
    // The acknowledgement bytes EF BE are those of a plain success, but the answer ends in page 00
    // 40 while 7F was sent, and this mismatch alone makes the result ACK_DEAD.
    script(c).pushRead(ScriptStep::ok(frameBytes("25 00 0A 3E 00 00 EF BE 00 40", 320)));
    std::string printed;
    int result = -1;
    {
        transport_test::StdoutCapture out;
        result = doOperation(&core, "PACKET", page.get(), &serial);
        // Taken while the capture still exists, so that the exact message can be compared after
        // the block.
        printed = out.take();
    }
    EXPECT_EQ(ACK_DEAD, result);
    EXPECT_EQ("0x84 Package address is not match\n", printed);
    // A dead answer is final and is not submitted again, unlike a failed transfer.
    ASSERT_EQ(1u, writes(c).size());
    // Size 9 adds no padding, so the data starts right behind the header. 9 and 256 bytes make
    // 265, and the resize adds 55 zeros to reach 320.
    Bytes expected = frameBytes("25 01 09 13 84 00 00 00 7F", 9);
    expected.insert(expected.end(), data.begin(), data.end());
    expected.resize(320, 0);
    EXPECT_EQ(expected, writes(c)[0].data);
}

TEST_F(CoreTest, OperationsAreCalledByNameWithTheirArguments)
{
    const Configuration& c = configuration("Kez USB");
    QelCore core;
    boot(core, c);
    EXPECT_EQ("No such operation(WRITE) in Qel Core", coreErrorOf([&] { doOperation(&core, "WRITE"); }));
    std::unique_ptr<Component> address(core.componentProvider()->address(1));
    // Caught here by its own type, since coreErrorOf expects a QelCoreException. READ on Kez takes
    // Address, SuffixLen and SerialData, and only two are passed.
    try {
        doOperation(&core, "READ", address.get(), address.get());
        ADD_FAILURE() << "no error";
    } catch (const QelCmdModuleException& e) {
        EXPECT_STREQ("operation(READ) takes 3 arguments, 2 given", e.what());
    }
    EXPECT_THROW(doOperation(&core, "PING", address.get()), QelCmdModuleException);
    // All these mistakes are found before anything reaches the device.
    EXPECT_EQ(0u, writes(c).size());
    EXPECT_EQ("empty core in doOperation", coreErrorOf([&] { doOperation(nullptr, "PING"); }));
}

TEST_F(CoreTest, Settings)
{
    QelCore core;
    // Without a device the call throws, yet the value is stored, as the next line shows. Other
    // settings are accepted quietly.
    EXPECT_EQ("No specify device when setting IO interval", coreErrorOf([&] { core.setAttribute("IOInterval", "5"); }));
    EXPECT_EQ("5", core.attribute("IOInterval"));
    core.setAttribute("ReadTimeout", "250");
    EXPECT_EQ("250", core.attribute("ReadTimeout"));
    EXPECT_EQ("", core.attribute(""));
    EXPECT_EQ("", core.attribute("DeviceType"));

    const Configuration& c = configuration("Kez USB");
    boot(core, c);
    // The boot resets IOInterval from 5 to 0 but keeps ReadTimeout. Attributes never set on the
    // core, such as pid, come from the device map.
    EXPECT_EQ("0", core.attribute("IOInterval"));
    EXPECT_EQ("250", core.attribute("ReadTimeout"));
    EXPECT_EQ("0101", core.attribute("pid"));
    // Changes only what the core reports; the PINGs below still succeed with Kez answers.
    core.setAttribute("DeviceType", "Vyl"); // the core's own setting comes first
    EXPECT_EQ("Vyl", core.attribute("DeviceType"));

    std::vector<int> pauses;
    // Replaces the real sleep with a recorder for this scope, so the pauses can be checked without
    // waiting.
    platform::ScopedSleep sleep([&pauses](int ms) { pauses.push_back(ms); });
    core.setAttribute("IOInterval", "");
    EXPECT_EQ("", core.attribute("IOInterval"));
    script(c).pushRead(ScriptStep::ok(okAck(c)));
    EXPECT_EQ(ACK_OK, doOperation(&core, "PING"));
    EXPECT_TRUE(pauses.empty());
    core.setAttribute("IOInterval", "7");
    script(c).pushRead(ScriptStep::ok(okAck(c)));
    EXPECT_EQ(ACK_OK, doOperation(&core, "PING"));
    // One exchange makes one pause of 7 ms; the PING with an empty interval before it made none.
    EXPECT_EQ(std::vector<int>{7}, pauses);

    // The log container is made anew for a new location or name.
    qel::utility::log::Log* first = core.log();
    core.setAttribute("LogFileLocation", folder.path().string());
    qel::utility::log::Log* second = core.log();
    EXPECT_NE(first, second);
    EXPECT_NE(nullptr, second);
    // An empty name changes nothing here, so the log container must stay the same object.
    core.setAttribute("LogFileName", "");
    EXPECT_EQ(second, core.log());
    core.setAttribute("LogFileName", "run");
    EXPECT_NE(second, core.log());
}

TEST_F(CoreTest, OperationSettings)
{
    const Configuration& c = configuration("Kez USB");
    QelCore core;
    boot(core, c);
    // An empty operation name addresses all operations at once.
    EXPECT_TRUE(core.setOperationAttr("DeviceID", "X", ""));
    for (const char* op : {"PING", "READ", "FLASH"})
        EXPECT_EQ("X", core.operationAttr(op, "DeviceID"));
    EXPECT_TRUE(core.setOperationAttr("DeviceID", "Y", "READ"));
    EXPECT_EQ("Y", core.operationAttr("READ", "DeviceID"));
    // Only an attribute that already exists can be changed. An unknown key or an unknown operation
    // returns false and creates nothing.
    EXPECT_FALSE(core.setOperationAttr("Missing", "1", "READ"));
    EXPECT_FALSE(core.setOperationAttr("DeviceID", "1", "WRITE"));

    // One operation without the key: false, but the others still change.
    auto* bare = new Operation("BARE");
    ASSERT_TRUE(core.addOperation("BARE", bare));
    Operation refused("BARE");
    EXPECT_FALSE(core.addOperation("BARE", &refused));
    EXPECT_FALSE(core.addOperation("NULL", nullptr));
    EXPECT_FALSE(core.setOperationAttr("DeviceID", "Z", ""));
    for (const char* op : {"PING", "READ", "FLASH"})
        EXPECT_EQ("Z", core.operationAttr(op, "DeviceID"));
    EXPECT_EQ("", core.operationAttr("BARE", "DeviceID"));
}

TEST_F(CoreTest, BootTwiceReleasesTheFirstDevice)
{
    const Configuration& kez = configuration("Kez USB");
    QelCore core;
    boot(core, kez);
    core.setAttribute("user", "kept");
    auto* first = bench.release(); // keep the first device's script
    // The shared pointer keeps the call log alive after the bench is deleted, so the close during
    // the second boot can still be counted.
    const std::shared_ptr<platform::PortScript> firstScript = first->scripts.at(kez.device.at("DevicePath"));
    delete first;

    const Configuration& vyl = configuration("Vyl USB");
    boot(core, vyl);
    // Booting again closes the old device exactly once.
    EXPECT_EQ(1, firstScript->count(PortCall::Close));
    EXPECT_EQ("Vyl", core.attribute("DeviceType"));
    EXPECT_EQ("V_PING", core.operationAttr("PING", "UnderlyingOpID"));
    EXPECT_EQ("kept", core.attribute("user"));

    // The second call must do no harm. After it everything taken from the device or the boot is
    // gone, while the attribute set by the user remains.
    core.shutdown();
    core.shutdown();
    EXPECT_EQ("", core.operationAttr("PING", "UnderlyingOpID"));
    EXPECT_EQ(nullptr, core.componentProvider());
    EXPECT_EQ(nullptr, core.log());
    EXPECT_EQ("", core.attribute("DeviceType"));
    EXPECT_EQ("kept", core.attribute("user"));
}

TEST_F(CoreTest, BootErrors)
{
    const Configuration& kez = configuration("Kez USB");
    const Configuration& vyl = configuration("Vyl USB");
    {
        QelCore core;
        // With no device present the boot fails at the search, before the reader matters.
        EXPECT_EQ("Initial qel device fail : create underlying device fail\n",
                  coreErrorOf([&] { boot(core, std::vector<Configuration>{}); }));
    }
    {
        QelCore core;
        // Both devices present are on USB, so no device matches. The hubId used next is the same
        // in every device map and matches both.
        const std::map<std::string, std::string> settings{{"Protocol", "HID_I2C"}};
        EXPECT_EQ("Initial qel device fail : no device match setting\n",
                  coreErrorOf([&] { boot(core, {kez, vyl}, &settings); }));
        const std::map<std::string, std::string> either{{"hubId", "0003"}};
        EXPECT_EQ("Initial qel device fail : more than 1 device match setting\n",
                  coreErrorOf([&] { boot(core, {kez, vyl}, &either); }));
        const std::map<std::string, std::string> vylOnly{{"DeviceType", "Vyl"}};
        // The same core boots after two failed attempts, so a failure must leave it usable.
        EXPECT_EQ("(no error)", coreErrorOf([&] { boot(core, {kez, vyl}, &vylOnly); }));
        EXPECT_EQ("Vyl", core.attribute("DeviceType"));
    }
    {
        // A null reader: the session is made before the error.
        QelCore core;
        // Set up by hand because the boot helper always passes a reader.
        bench.reset();
        bench = std::make_unique<transport_test::ScriptedBench>(std::vector<DeviceAttributes>{kez.device});
        EXPECT_EQ("empty format reader in QelCore ctor", coreErrorOf([&] { core.boot(nullptr); }));
        EXPECT_EQ("Kez", core.attribute("DeviceType"));
        EXPECT_EQ("0", core.attribute("IOInterval"));
    }
    {
        // The database has nothing for this device.
        Configuration other = kez;
        // Works on a copy, since the shared table must not change.
        other.device["DeviceType"] = "Xyz";
        QelCore core;
        try {
            boot(core, other);
            ADD_FAILURE() << "no error";
        } catch (const QelCmdModuleException& e) {
            // Checks only that the message starts with this text; the rest of it is left open.
            EXPECT_EQ(0, std::string(e.what()).rfind("Query fail on \n", 0)) << e.what();
        }
    }
    {
        // A family the registry does not know.
        facade_test::TempFolder other;
        const std::string path = (other.path() / "Command.db").string();
        facade_test::writeTestDatabase(path);
        QelCore core;
        // The core's own setting outranks the Kez of the device when the family is chosen. The
        // database has no Selm rows, so reaching the factory's error and not a query error shows
        // that the operations were looked up for the device.
        core.setAttribute("DeviceType", "Selm");
        bench.reset();
        bench = std::make_unique<transport_test::ScriptedBench>(std::vector<DeviceAttributes>{kez.device});
        OperationFormatReader reader(path);
        ASSERT_TRUE(reader.init());
        try {
            core.boot(&reader);
            ADD_FAILURE() << "no error";
        } catch (const QelCmdModuleException& e) {
            EXPECT_STREQ("Unknow device type when try to cretae operation factory", e.what());
        }
    }
}

TEST_F(CoreTest, TwoOperationsOfOneNameFailTheBoot)
{
    // The writer cannot add to the existing file, so a second one is written beside it and renamed
    // over the first. The extra row binds another operation named PING to Kez USB.
    facade_test::writeTestDatabase(database() + ".dup", {"Kez|HID_USB|NONE|K_PING2|PING|Again_Ping_Test|VOID|VOID|Kez_87,Kez_ACK"});
    std::filesystem::rename(database() + ".dup", database());
    QelCore core;
    std::string printed;
    try {
        transport_test::StdoutCapture out;
        try {
            boot(core, configuration("Kez USB"));
        } catch (...) {
            // Unwinding destroys the capture before the outer handler runs, so the text is taken
            // here and the exception passed on. Without an exception printed stays empty and the
            // last check fails.
            printed = out.take();
            throw;
        }
    } catch (const QelCoreException& e) {
        EXPECT_STREQ("initial format reader fail", e.what());
    }
    EXPECT_EQ("add fail\n", printed);
}

TEST_F(CoreTest, BootWithoutAReaderOpensTheDatabaseInTheWorkingDirectory)
{
    const Configuration& c = configuration("Vyl I2C");
    facade_test::TempFolder work;
    // Declared after the folder, so the old working directory is back before the folder is
    // removed.
    facade_test::WorkingDirectory cwd(work.path());
    bench = std::make_unique<transport_test::ScriptedBench>(std::vector<DeviceAttributes>{c.device});
    {
        QelCore core;
        // The folder is still empty, so the default database cannot be opened, and trying must not
        // create it.
        EXPECT_EQ("initial format reader fail", coreErrorOf([&] { core.boot(); }));
        EXPECT_FALSE(std::filesystem::exists(work.path() / "res" / "Command.db")); // opened read-only
    }
    std::filesystem::create_directories(work.path() / "res");
    std::filesystem::copy_file(database(), work.path() / "res" / "Command.db");
    QelCore core;
    core.boot();
    EXPECT_EQ("V_READ_I2C", core.operationAttr("READ", "UnderlyingOpID"));
    QelCore matched;
    // The form with settings but no reader opens the same default database.
    matched.boot({{"DeviceType", "Vyl"}});
    EXPECT_EQ("V_PING", matched.operationAttr("PING", "UnderlyingOpID"));
}

} // namespace
