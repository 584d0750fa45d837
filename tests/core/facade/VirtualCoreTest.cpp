// QelCore end to end on the virtual controller of each kind, booted on a
// small database the test writes: operations, boot errors, and retries and
// stale failure states counted on the controller's frame log.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade/CptFactoryFacade.h"
#include "core/facade/QelCore.h"
#include "core/model/OperationFormatReader.h"
#include "core/transport/VirtualDeviceSearch.h"
#include "platform/hid/VirtualHidRegistry.h"
#include "tests/core/facade/CoreTestSupport.h"
#include "tests/core/facade/TestFamily.h"
#include "tests/core/transport/TransportTestUtil.h"

using namespace Qel::Model;
using platform::ControllerKind;
using platform::Fault;
using platform::FrameRecord;
using platform::VirtualController;
using facade_test::coreErrorOf;
using facade_test::quietly;

namespace {

// RunsItsOperationsOnEachKind takes these in turn, with just one of them registered at a time, so
// a boot without settings has a single controller to pick.
const std::vector<ControllerKind> kKinds = {ControllerKind::KezUsb,    ControllerKind::KezI2c,
                                            ControllerKind::KezBridge, ControllerKind::VylUsb,
                                            ControllerKind::VylI2c,    ControllerKind::VylBridge};

// Each test gets its own lock folder, database folder and device search, and the test family is
// registered before any core boots. A core is a local of the test body, so it is destroyed before
// these members are.
class VirtualCoreTest : public ::testing::Test {
protected:
    void SetUp() override { facade_test::writeTestDatabase(database()); }

    std::string database() const { return (folder.path() / "Command.db").string(); }

    // The reader lives only for this call, so operations run later work on what the core took from
    // it during boot. ASSERT_TRUE leaves boot alone, not the test: if init fails, the caller goes
    // on with a core that was not booted by this call.
    void boot(QelCore& core, const std::map<std::string, std::string>* settings = nullptr)
    {
        OperationFormatReader reader(database());
        ASSERT_TRUE(reader.init());
        if (settings)
            core.boot(*settings, &reader);
        else
            core.boot(&reader);
    }

    // Counts submissions since the log was last cleared. Both record types are added because a
    // command may leave as a plain write or as a feature report, depending on the kind; a retry
    // shows up as one more frame.
    static int writes(const VirtualController& vc)
    {
        return vc.frameCount(FrameRecord::Write) + vc.frameCount(FrameRecord::SetFeature);
    }

    facade_test::LockFolder locks;
    facade_test::TestFamilies families;
    facade_test::TempFolder folder;
    VirtualDeviceSearch devices;
};

TEST_F(VirtualCoreTest, RunsItsOperationsOnEachKind)
{
    for (ControllerKind kind : kKinds) {
        SCOPED_TRACE(platform::kindName(kind));
        auto vc = devices.add(kind);
        // 52 bytes, A0 up to D3, so that a shifted or repeated byte shows in the comparison below.
        std::vector<std::uint8_t> flash(52);
        for (std::size_t i = 0; i < flash.size(); ++i)
            flash[i] = static_cast<std::uint8_t>(0xA0 + i);
        vc->setFlash(0x1000, flash);

        QelCore core;
        boot(core);
        EXPECT_EQ(kind == ControllerKind::KezUsb || kind == ControllerKind::KezI2c || kind == ControllerKind::KezBridge
                      ? "Kez"
                      : "Vyl",
                  core.attribute("DeviceType"));
        EXPECT_EQ(ACK_OK, doOperation(&core, "PING"));
        EXPECT_EQ(1, vc->recalibrationCount());

        const CptFactoryFacade* provider = core.componentProvider();
        // These components stay owned by the test: ExchangeOp copies values from and to its
        // arguments and deletes none of them.
        std::unique_ptr<Component> address(provider->address(0x1000));
        std::unique_ptr<Component> length(provider->readLength(52));
        std::unique_ptr<Component> data(CptFactoryFacade::serialData(52, 0));
        int result = -1;
        // READ on Vyl over USB takes a mode component in front of the address. The arguments are
        // matched by position, so leaving it out, or passing it to another kind, would shift the
        // rest.
        if (kind == ControllerKind::VylUsb) {
            std::unique_ptr<Component> mode(provider->mode(&core, 3));
            result = doOperation(&core, "READ", mode.get(), address.get(), length.get(), data.get());
        } else {
            result = doOperation(&core, "READ", address.get(), length.get(), data.get());
        }
        EXPECT_EQ(ACK_OK, result);
        // Guards the iterator range on the next line, which would run past the end of a shorter
        // buffer.
        ASSERT_LE(52u, data->size());
        EXPECT_EQ(flash, std::vector<std::uint8_t>(data->data().begin(), data->data().begin() + 52));
        // One frame for PING and one for READ: neither was retried, and boot itself logged no
        // write.
        EXPECT_EQ(2, writes(*vc));
        // The core lets go of its controller before the registry is emptied, and the registry is
        // emptied so that the next round's boot finds only its own kind.
        core.shutdown();
        platform::VirtualHidRegistry::instance().clear();
    }
}

// The steps build on each other: controllers added early stay registered, and the later part boots
// the same core again and again, ending in a boot that succeeds.
TEST_F(VirtualCoreTest, BootErrors)
{
    {
        QelCore core;
        EXPECT_EQ("Initial qel device fail : create underlying device fail\n", coreErrorOf([&] { boot(core); }));
    }
    // A controller of kind Other does not count as usable, so the message is the same as with no
    // controller at all.
    devices.add(ControllerKind::Other);
    {
        QelCore core;
        EXPECT_EQ("Initial qel device fail : create underlying device fail\n", coreErrorOf([&] { boot(core); }));
    }
    devices.add(ControllerKind::KezUsb);
    devices.add(ControllerKind::VylUsb);
    QelCore core;
    // With only USB controllers of the two families present, HID_I2C matches none of them and
    // HID_USB matches both, which gives the two different messages.
    const std::map<std::string, std::string> none{{"Protocol", "HID_I2C"}};
    EXPECT_EQ("Initial qel device fail : no device match setting\n", coreErrorOf([&] { boot(core, &none); }));
    const std::map<std::string, std::string> both{{"Protocol", "HID_USB"}};
    EXPECT_EQ("Initial qel device fail : more than 1 device match setting\n", coreErrorOf([&] { boot(core, &both); }));
    EXPECT_EQ("empty format reader in QelCore ctor", coreErrorOf([&] { core.boot(nullptr); }));
    EXPECT_EQ("Vyl", core.attribute("DeviceType")); // the first controller, Vyl sorted before Kez
    {
        // Booting without a reader makes the core find a database by itself, which fails from an
        // empty working directory.
        facade_test::TempFolder empty;
        facade_test::WorkingDirectory cwd(empty.path());
        EXPECT_EQ("initial format reader fail", coreErrorOf([&] { core.boot(); }));
    }
    // The extra row gives Vyl over USB a second class for PING. Reader init still passes, as boot
    // asserts it; the core refuses the duplicate when it loads Vyl, while a boot restricted to Kez
    // is not affected by the row.
    facade_test::writeTestDatabase(database() + ".dup",
                                   {"Vyl|HID_USB|NONE|V_PING2|PING|Again_Ping_Test|VOID|VOID|Kez_87,Kez_ACK"});
    std::filesystem::rename(database() + ".dup", database());
    EXPECT_EQ("initial format reader fail", coreErrorOf([&] { boot(core); }));
    const std::map<std::string, std::string> kez{{"DeviceType", "Kez"}};
    EXPECT_EQ("(no error)", coreErrorOf([&] { boot(core, &kez); }));
}

TEST_F(VirtualCoreTest, FailedTransfersAreRetriedThreeTimes)
{
    // count is how many times in a row the fault strikes; writes is the number of frames PING then
    // takes in all, the first submission included.
    struct Row {
        ControllerKind kind;
        Fault fault;
        int count;
        _AckResult result;
        int writes;
    };
    // A command has one submission and three retries. Two bad checksums therefore end in ACK_OK on
    // the third write, while four use up all four writes and give ACK_FAIL. A dead or unsupported
    // answer is final after one write. StatusEEEEBadChecksum is accepted at once by Kez over USB
    // but retried over I2C.
    const std::vector<Row> rows = {
        {ControllerKind::KezUsb, Fault::BadChecksum, 2, ACK_OK, 3},
        {ControllerKind::KezUsb, Fault::BadChecksum, 4, ACK_FAIL, 4},
        {ControllerKind::KezUsb, Fault::WrongReportId, 1, ACK_OK, 2},
        {ControllerKind::KezUsb, Fault::DeadWord, 1, ACK_DEAD, 1},
        {ControllerKind::KezUsb, Fault::NotSupported, 1, ACK_NOT_SUPPORT, 1},
        {ControllerKind::KezUsb, Fault::StatusEEEEBadChecksum, 1, ACK_OK, 1},
        {ControllerKind::KezI2c, Fault::StatusEEEEBadChecksum, 1, ACK_OK, 2},
        {ControllerKind::KezI2c, Fault::NotSupported, 1, ACK_NOT_SUPPORT, 1},
        {ControllerKind::VylUsb, Fault::WrongReportId, 1, ACK_OK, 2},
        {ControllerKind::VylUsb, Fault::OversizedLength, 4, ACK_FAIL, 4},
        {ControllerKind::VylUsb, Fault::ShortLength, 1, ACK_OK, 2},
        {ControllerKind::VylBridge, Fault::StatusEEEEBadChecksum, 1, ACK_OK, 1},
        {ControllerKind::VylI2c, Fault::BadChecksum, 3, ACK_OK, 4},
        {ControllerKind::VylI2c, Fault::NoAnswer, 1, ACK_OK, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(platform::kindName(r.kind) + " fault " + std::to_string(static_cast<int>(r.fault)));
        auto vc = devices.add(r.kind);
        QelCore core;
        boot(core);
        // Injected after boot, so that the faults are there for PING alone.
        vc->injectFault(r.fault, r.count);
        EXPECT_EQ(r.result, quietly([&] { return doOperation(&core, "PING"); }));
        EXPECT_EQ(r.writes, writes(*vc));
        // The next command is not troubled by what the faults left behind.
        vc->clearFaults();
        // The frame counts are cumulative, so the log must be emptied for the single write
        // expected next.
        vc->clearLog();
        EXPECT_EQ(ACK_OK, quietly([&] { return doOperation(&core, "PING"); }));
        EXPECT_EQ(1, writes(*vc));
        core.shutdown();
        platform::VirtualHidRegistry::instance().clear();
    }
}

TEST_F(VirtualCoreTest, ADataPacketEchoingAnotherPageIsNotRetried)
{
    auto vc = devices.add(ControllerKind::VylUsb);
    QelCore core;
    boot(core);
    std::unique_ptr<Component> page(core.componentProvider()->address(0x40));
    std::unique_ptr<Component> data(CptFactoryFacade::serialData(256, 0x5A));
    EXPECT_EQ(ACK_OK, doOperation(&core, "PACKET", page.get(), data.get()));
    // The wrong echo strikes once, so a retry would have succeeded. ACK_DEAD and a total of two
    // writes, one for each call, show that none was made.
    vc->injectFault(Fault::WrongPageEcho, 1);
    EXPECT_EQ(ACK_DEAD, quietly([&] { return doOperation(&core, "PACKET", page.get(), data.get()); }));
    EXPECT_EQ(2, writes(*vc));
}

TEST_F(VirtualCoreTest, AStaleFailureStateCostsTheNextCommandOneSubmission)
{
    // A flash command that gets no answer is not retried. Kez over USB
    // leaves the session in its failure state, so the next command's first
    // submission fails without I/O and uses up one retry; Kez over HID over
    // I2C resets the session at once.
    struct Row {
        ControllerKind kind;
        _AckResult result;
        int pingWrites;
    };
    for (const Row& r : {Row{ControllerKind::KezUsb, ACK_FAIL, 3}, Row{ControllerKind::KezI2c, ACK_OK, 4}}) {
        SCOPED_TRACE(platform::kindName(r.kind));
        auto vc = devices.add(r.kind);
        QelCore core;
        boot(core);
        vc->injectFault(Fault::NoAnswer, 1);
        EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "FLASH"); }));
        EXPECT_EQ(1, writes(*vc));
        vc->clearLog();
        // Three bad checksums leave one good submission out of four. Kez over USB has already lost
        // one to the stale state, so it fails after 3 writes; over I2C the fourth write gets
        // through.
        vc->injectFault(Fault::BadChecksum, 3);
        EXPECT_EQ(r.result, quietly([&] { return doOperation(&core, "PING"); }));
        EXPECT_EQ(r.pingWrites, writes(*vc));
        core.shutdown();
        platform::VirtualHidRegistry::instance().clear();
    }
}

TEST_F(VirtualCoreTest, APassThroughResetThatIsRefusedFails)
{
    auto vc = devices.add(ControllerKind::VylUsb);
    QelCore core;
    boot(core);
    EXPECT_EQ(ACK_OK, doOperation(&core, "RESET"));
    EXPECT_EQ(1, vc->resetCount());
    // The reset count is the controller's own, so its staying at 1 shows that no refused
    // submission took effect.
    vc->injectFault(Fault::WriteRefused, 3);
    EXPECT_EQ(ACK_FAIL, quietly([&] { return doOperation(&core, "RESET"); }));
    EXPECT_EQ(1, vc->resetCount());
}

} // namespace
