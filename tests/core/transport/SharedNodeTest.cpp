// A HID-over-I2C controller beside its touch digitizer on one hidraw node:
// the device search finds the controller's collection, and a session on it
// completes a read while the digitizer's reports arrive on the same node.

#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/transport/DeviceSearcher.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/HidDevSearcher.h"
#include "platform/LegacyOs.h"
#include "platform/hid/HidrawEnumerator.h"
#include "tests/platform/hid/DescriptorBuilder.h"
#include "tests/platform/hid/FakeSysfs.h"
#include "VirtualTestUtil.h"

using namespace virtual_test;
using platform::PortCall;
using platform::ScriptStep;

namespace {

// A touch report as the digitizer sends it (report 0x01).
Bytes touch(std::uint8_t x)
{
    return {static_cast<std::uint8_t>(hid_test::kTouchReportId), 0x01, 0x00, x, 0x00, 0x20, 0x01, 0x01};
}

struct SharedNodeRead {
    const char* name;
    hid_test::Descriptor controller;
    const char* deviceType;
    const char* inputIds;
    Bytes command; // the 0x86 read of 52 bytes at 0x1000, docs/wire-layout.md
    bool workerThreads;
};

void PrintTo(const SharedNodeRead& c, std::ostream* os)
{
    *os << c.name;
}

class SharedNodeSession : public ::testing::TestWithParam<SharedNodeRead> {
protected:
    void SetUp() override
    {
        const SharedNodeRead& c = GetParam();
        hid_test::Descriptor descriptor = hid_test::digitizerDescriptor();
        descriptor.then(c.controller);
        sys.hidDevice(sys.i2cAdapter() / "i2c-LDRX0001:00" / "0018:4C44:1B02.0001", "hidraw0",
                      "0018:00004C44:00001B02", descriptor.bytes());
        const std::string root = sys.root().string();
        Qel::Model::setDeviceSearcherFactory([root] {
            return new Qel::Model::DeviceSearcher(new Qel::Model::HidDevSearcher(
                std::make_shared<platform::HidrawEnumerator>(root, "/devroot")));
        });
        auto node = script;
        platform::setHidPortFactory([node](const std::string&) -> std::unique_ptr<platform::HidPort> {
            return std::make_unique<platform::ScriptedHidPort>(node);
        });
        // The old systems' rule gives the device the worker-thread handlers.
        platform::setLegacyOs(c.workerThreads);
    }
    void TearDown() override
    {
        platform::setLegacyOs(false);
        platform::setHidPortFactory(nullptr);
        Qel::Model::setDeviceSearcherFactory(nullptr);
    }

    hid_test::FakeSysfs sys;
    std::shared_ptr<platform::PortScript> script = std::make_shared<platform::PortScript>();
    transport_test::LockFolder locks{"lundrax_shared_node"};
};

TEST_P(SharedNodeSession, ReadsTheControllersAnswerAmongTouchReports)
{
    const SharedNodeRead& c = GetParam();
    const Bytes answer = ack(AckLayout::HidI2c, 58, sequence(0x40, 52));
    // Touch reports before the answer, and one the digitizer sends while
    // the read waits.
    script->pushRead(ScriptStep::ok(touch(1)));
    script->pushRead(ScriptStep::ok(touch(2)));
    script->pushRead(ScriptStep::ok(touch(3), 30));
    script->pushRead(ScriptStep::ok(answer, 30));
    script->pushRead(ScriptStep::ok(touch(4)));

    Qel::Model::DeviceSession session(std::map<std::string, std::string>{{"Protocol", "HID_I2C"}});
    EXPECT_EQ(c.deviceType, session.attribute("DeviceType"));
    EXPECT_EQ("/devroot/hidraw0", session.attribute("DevicePath"));
    EXPECT_EQ(c.inputIds, session.attribute("CollectionInputIds"));
    EXPECT_EQ(c.workerThreads ? "WR_SYNCH" : "", session.attribute("WRApi"));

    const Exchange e = submit(session, report(c.command, 58), report({0x0A}, 58));
    EXPECT_EQ(2, e.state);
    EXPECT_EQ(show(answer), show(e.ack));
    EXPECT_EQ(1u, script->queued(platform::PortScript::In)); // the later touch report waits
    std::vector<Bytes> writes;
    for (const PortCall& call : script->calls())
        if (call.op == PortCall::Write)
            writes.push_back(call.data);
    ASSERT_EQ(1u, writes.size());
    EXPECT_EQ(show(report(c.command, 58)), show(writes[0]));

    // A touch report alone is no answer: the read runs into its time-out.
    script->pushRead(ScriptStep::ok(touch(5)));
    const Exchange unanswered = submit(session, report(c.command, 58), report({0x0A}, 58), 100);
    EXPECT_EQ(16, unanswered.state);
    EXPECT_EQ(show(report({0x0A}, 58)), show(unanswered.ack));
}

INSTANTIATE_TEST_SUITE_P(
    DeviceSession, SharedNodeSession,
    ::testing::Values(
        SharedNodeRead{"KezI2c", hid_test::kezDescriptor(57), "Kez", "a", hex("09 09 05 86 00 00 10 00 00 34"), false},
        SharedNodeRead{"VylI2c", hid_test::vylI2cDescriptor(), "Vyl", "a,c", hex("09 00 0A 8A 86 00 00 10 00 00 34"),
                       false},
        SharedNodeRead{"KezI2cWorkerThreads", hid_test::kezDescriptor(57), "Kez", "a",
                       hex("09 09 05 86 00 00 10 00 00 34"), true},
        SharedNodeRead{"VylI2cWorkerThreads", hid_test::vylI2cDescriptor(), "Vyl", "a,c",
                       hex("09 00 0A 8A 86 00 00 10 00 00 34"), true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
