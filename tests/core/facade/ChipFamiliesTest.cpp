// The two chip families: their factories map every class name of the
// command database to an operation of the right name, and each kind of
// virtual controller boots with the shipped database and holds exactly the
// operations of its family and interface.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade/kez/OrvikOpInstanceFactory.h"
#include "core/facade/vyl/SelmOpInstanceFactory.h"
#include "core/model/Operation.h"
#include "core/model/QelExceptions.h"
#include "tests/core/facade/ChipOpsTestSupport.h"

using namespace Qel::Model;
using chipops_test::ControllerKind;

namespace {

// Hands back the text of the QelCmdModuleException that create throws, so that a refusal can be
// compared as a plain string. Another exception type is not caught here and fails the test that
// called it.
std::string createError(AbstractOpInstanceFactory& factory, const std::string& className)
{
    try {
        // The unique_ptr deletes an operation that is made after all; the call then yields "(no
        // error)", which matches no expected text.
        std::unique_ptr<Operation> op(factory.create(className));
    } catch (const QelCmdModuleException& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(ChipFamilyFactories, MakeEachClassUnderItsOperationName)
{
    // Class name to operation name. The keys of this map and the next must stay disjoint, because
    // each map also serves as the list of names that the other factory has to refuse.
    const std::map<std::string, std::string> kez = {
        {"Read_Kez", "READ"},
        {"Read_S_Kez", "READ_S"},
        {"Write_Kez", "WRITE"},
        {"Write_S_Kez", "WRITE_S"},
        {"BurstRead_Kez", "BURST_READ"},
        {"BurstRead_S_Kez", "BURST_READ_S"},
        {"BurstWrite_Kez", "BURST_WRITE"},
        {"BurstWrite_S_Kez", "BURST_WRITE_S"},
        {"ReadWrite_Kez", "READ_WRITE"},
        {"ChangeMode_Kez", "CTL_CHANGE_MODE"},
        {"ReportToOS_Kez", "CTL_REPORT_TO_OS"},
        {"SoftReset_Kez", "CTL_SOFT_RESET"},
        {"ReCalibration_Kez", "CTL_RECALIBRATION"},
    };
    // Several classes may share one operation name: Read_Vyl and Read_HID_I2C_Vyl both make READ.
    // The check therefore runs from class to operation and cannot be turned round.
    const std::map<std::string, std::string> vyl = {
        {"Read_Vyl", "READ"},
        {"Read_S_Vyl", "READ_S"},
        {"Write_Vyl", "WRITE"},
        {"Write_S_Vyl", "WRITE_S"},
        {"Read_HID_I2C_Vyl", "READ"},
        {"Write_HID_I2C_Vyl", "WRITE"},
        {"ChangeMode_Vyl", "CTL_CHANGE_MODE"},
        {"ChangeMode_S_Vyl", "CTL_CHANGE_MODE_S"},
        {"ReportToOS_Vyl", "CTL_REPORT_TO_OS"},
        {"SoftReset_Vyl", "CTL_SOFT_RESET"},
        {"SoftReset_HID_I2C_Vyl", "CTL_SOFT_RESET"},
        {"ReCalibration_Vyl", "CTL_RECALIBRATION"},
        {"SendCmd_Vyl", "SEND_CMD"},
        {"ReceiveCmd_Vyl", "RECEIVE_CMD"},
        {"BurstRead_S_Vyl", "BURST_READ_S"},
        {"BurstWrite_S_Vyl", "BURST_WRITE_S"},
        {"BurstRead_Vyl", "BURST_READ"},
        {"BurstWrite_Vyl", "BURST_WRITE"},
        {"BurstRead_HID_I2C_Vyl", "BURST_READ"},
        {"BurstWrite_HID_I2C_Vyl", "BURST_WRITE"},
        {"ReadWrite_Vyl", "READ_WRITE"},
        {"SendNoneQelCmd_Vyl", "SEND_NONE_QEL_CMD"},
        {"ReceiveNoneQelCmd_Vyl", "RECEIVE_NONE_QEL_CMD"},
    };
    OrvikOpInstanceFactory orvik;
    SelmOpInstanceFactory selm;
    // Holds references only, so copying a Family into the loop's list copies neither factory nor
    // maps; the locals above outlive the loop.
    struct Family {
        AbstractOpInstanceFactory& factory;
        const std::map<std::string, std::string>& classes;
        const std::map<std::string, std::string>& others;
    };
    // The second entry swaps the two maps, so both factories go through the same checks with the
    // roles of own and foreign classes exchanged.
    for (const Family& f : {Family{orvik, kez, vyl}, Family{selm, vyl, kez}}) {
        for (const auto& [className, operation] : f.classes) {
            std::unique_ptr<Operation> op(f.factory.create(className));
            // An assertion that ends the test, since the next line dereferences op.
            ASSERT_NE(nullptr, op) << className;
            EXPECT_EQ(operation, op->name()) << className;
        }
        // The other family's classes are unknown here.
        for (const auto& entry : f.others)
            EXPECT_EQ("unknow name in mapping operation name( " + entry.first + " ) to operation object",
                      createError(f.factory, entry.first));
        EXPECT_EQ(nullptr, f.factory.create(""));
    }
}

TEST(ChipFamilyFactories, AreRegisteredForTheirDeviceTypes)
{
    for (const char* type : {"Kez", "Vyl"}) {
        QelCore core;
        // The device type is set before the factory receives the core, and each round has a fresh
        // core, so nothing carries over from the other type.
        core.setAttribute("DeviceType", type);
        OpInstanceFactory factory(&core);
        // The class name follows the type, for example "Read_" and "Kez" give "Read_Kez". A
        // factory of the other family would refuse it, so success shows that the device type led
        // to the right one.
        std::unique_ptr<Operation> op(factory.create(std::string("Read_") + type));
        ASSERT_NE(nullptr, op);
        EXPECT_EQ("READ", op->name());
    }
}

// Adds a probe to the boot fixture that reads an operation's argument count out of the error text
// for a call with too many arguments.
class ChipFamiliesTest : public chipops_test::ChipOpsTest {
protected:
    // For each operation name: the number of arguments the core's operation
    // takes, or "-" when the core has no such operation.
    std::map<std::string, std::string> held()
    {
        std::map<std::string, std::string> out;
        // The result has one entry for each name listed here and is compared as a whole map, so a
        // name added here must be added to all three expected tables as well.
        for (const char* name : {"READ", "READ_S", "WRITE", "WRITE_S", "BURST_READ", "BURST_READ_S", "BURST_WRITE",
                                 "BURST_WRITE_S", "READ_WRITE", "CTL_CHANGE_MODE", "CTL_CHANGE_MODE_S",
                                 "CTL_REPORT_TO_OS", "CTL_SOFT_RESET", "CTL_RECALIBRATION", "SEND_CMD", "RECEIVE_CMD",
                                 "SEND_NONE_QEL_CMD", "RECEIVE_NONE_QEL_CMD"}) {
            try {
                // More arguments than any operation takes: nothing runs.
                doOperation(&core, name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
                // Reached only if the core accepts six arguments. "ran" matches no table entry, so
                // such an operation shows up as a failure.
                out[name] = "ran";
            } catch (const QelCoreException& e) {
                // Only the exact text for this name counts as a missing operation. Other texts are
                // kept whole, so the failed map comparison prints them.
                out[name] = e.what() == "No such operation(" + std::string(name) + ") in Qel Core" ? "-" : e.what();
            } catch (const QelCmdModuleException& e) {
                const std::string prefix = "operation(" + std::string(name) + ") takes ";
                const std::string text = e.what();
                // rfind with position 0 tests whether the text starts with the prefix. The one
                // character after it is the count: for READ, "3" follows "operation(READ) takes ".
                // One digit is enough as long as the counts stay below the six arguments passed.
                out[name] = text.rfind(prefix, 0) == 0 ? text.substr(prefix.size(), 1) : text;
            }
        }
        return out;
    }
};

TEST_F(ChipFamiliesTest, EachKindHoldsItsFamilysOperations)
{
    // One table serves all three Kez kinds, so their interface must not change the set of
    // operations. In these tables an _S form takes one argument more than its plain form.
    const std::map<std::string, std::string> kez = {
        {"READ", "3"},           {"READ_S", "4"},           {"WRITE", "3"},
        {"WRITE_S", "4"},        {"BURST_READ", "3"},       {"BURST_READ_S", "4"},
        {"BURST_WRITE", "3"},    {"BURST_WRITE_S", "4"},    {"READ_WRITE", "3"},
        {"CTL_CHANGE_MODE", "1"}, {"CTL_CHANGE_MODE_S", "-"}, {"CTL_REPORT_TO_OS", "1"},
        {"CTL_SOFT_RESET", "0"}, {"CTL_RECALIBRATION", "0"}, {"SEND_CMD", "-"},
        {"RECEIVE_CMD", "-"},    {"SEND_NONE_QEL_CMD", "-"}, {"RECEIVE_NONE_QEL_CMD", "-"},
    };
    // The only table without a "-". READ_WRITE takes four arguments here but three in the Kez
    // table.
    const std::map<std::string, std::string> vylUsb = {
        {"READ", "3"},           {"READ_S", "4"},           {"WRITE", "3"},
        {"WRITE_S", "4"},        {"BURST_READ", "3"},       {"BURST_READ_S", "4"},
        {"BURST_WRITE", "3"},    {"BURST_WRITE_S", "4"},    {"READ_WRITE", "4"},
        {"CTL_CHANGE_MODE", "1"}, {"CTL_CHANGE_MODE_S", "2"}, {"CTL_REPORT_TO_OS", "1"},
        {"CTL_SOFT_RESET", "0"}, {"CTL_RECALIBRATION", "0"}, {"SEND_CMD", "1"},
        {"RECEIVE_CMD", "1"},    {"SEND_NONE_QEL_CMD", "2"}, {"RECEIVE_NONE_QEL_CMD", "4"},
    };
    // Used for both I2C and bridge. The _S forms, READ_WRITE and the four send and receive
    // commands are absent, while the operations that remain take as many arguments as over USB.
    const std::map<std::string, std::string> vylI2c = {
        {"READ", "3"},           {"READ_S", "-"},           {"WRITE", "3"},
        {"WRITE_S", "-"},        {"BURST_READ", "3"},       {"BURST_READ_S", "-"},
        {"BURST_WRITE", "3"},    {"BURST_WRITE_S", "-"},    {"READ_WRITE", "-"},
        {"CTL_CHANGE_MODE", "1"}, {"CTL_CHANGE_MODE_S", "-"}, {"CTL_REPORT_TO_OS", "1"},
        {"CTL_SOFT_RESET", "0"}, {"CTL_RECALIBRATION", "0"}, {"SEND_CMD", "-"},
        {"RECEIVE_CMD", "-"},    {"SEND_NONE_QEL_CMD", "-"}, {"RECEIVE_NONE_QEL_CMD", "-"},
    };
    // Pairs each kind with a pointer to its table, so shared tables are not copied; the tables
    // must outlive this vector.
    const std::vector<std::pair<ControllerKind, const std::map<std::string, std::string>*>> kinds = {
        {ControllerKind::KezUsb, &kez},    {ControllerKind::KezI2c, &kez},  {ControllerKind::KezBridge, &kez},
        {ControllerKind::VylUsb, &vylUsb}, {ControllerKind::VylI2c, &vylI2c}, {ControllerKind::VylBridge, &vylI2c},
    };
    for (const auto& [kind, expected] : kinds) {
        SCOPED_TRACE(platform::kindName(kind));
        // The fixture does not boot by itself, so the first round calls shutdown on a core that
        // was never booted, and shutdown has to bear that. Each round also replaces vc with a new
        // controller.
        reboot(kind);
        EXPECT_EQ(*expected, held());
        // boot clears the log at its end, so an empty log here shows that none of the probes in
        // held() sent a frame.
        EXPECT_TRUE(vc->frames().empty());
    }
}

} // namespace
