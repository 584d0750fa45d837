// The main dialog's chip-index step and its Close Device step, against the
// Ostrel stand-in's virtual controller.

#include "platform/ostrel/VirtualController.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

namespace {

using Texts = std::vector<std::string>;

// Runs two dialog steps against a virtual controller and judges them by the calls the controller
// logs, the record texts left behind and the prompts shown. The controller is reached through one
// shared instance, so each test starts from a reset, plugged-in device with call logging on, and
// resets it again after the base teardown. Tests clear the log just before the step they examine,
// so that setup calls don't count.
class DeviceHelpersTest : public MainDialogTest {
protected:
    void SetUp() override
    {
        MainDialogTest::SetUp();
        device().reset();
        device().plugIn();
        device().setCallLog(true);
    }
    void TearDown() override
    {
        MainDialogTest::TearDown();
        device().reset();
    }
    static ostrel::VirtualController& device() { return ostrel::VirtualController::instance(); }
};

TEST_F(DeviceHelpersTest, TheOnlineTableNameSelectsTheChipOrNothing)
{
    struct Case {
        const char* name;
        Texts calls;
    };
    // The text "_S" plus a digit from 0 to 3 selects index digit + 5, so "_S2" gives 7. The match
    // needs the underscore and a capital S; otherwise no call is expected.
    const Case cases[] = {
        {"Panel_S2.csv", {"IO_SetChipIndex(7)"}},
        {"a_b_S0.csv", {"IO_SetChipIndex(5)"}},
        {"Panel_S1b.csv", {"IO_SetChipIndex(6)"}},
        {"Panel_S3", {"IO_SetChipIndex(8)"}},
        {"Panel_S4.csv", {}},
        {"PanelS1.csv", {}},
        {"Panel_s1.csv", {}},
        {"", {}},
    };
    CLundraxDlg& dlg = started();
    for (const Case& c : cases) {
        dlg.setItemText(kOnlineTableName, c.name);
        device().clearCalls();
        dlg.setChipIndexFromTableName();
        EXPECT_EQ(device().callTexts(), c.calls) << c.name;
    }
    // Only the first 255 characters of the field count.
    dlg.setItemText(kOnlineTableName, std::string(250, 'x') + "_S1" + std::string(10, 'y'));
    device().clearCalls();
    dlg.setChipIndexFromTableName();
    EXPECT_EQ(device().callTexts(), Texts{"IO_SetChipIndex(6)"});
    // The underscore is character 255 here, so "S1" is cut off and nothing is selected; above,
    // "_S1" ended at character 253.
    dlg.setItemText(kOnlineTableName, std::string(254, 'x') + "_S1");
    device().clearCalls();
    dlg.setChipIndexFromTableName();
    EXPECT_EQ(device().callTexts(), Texts{});
}

TEST_F(DeviceHelpersTest, CloseDeviceEmptiesTheRamTextsAndTellsAFailedClose)
{
    CLundraxDlg& dlg = started();
    ASSERT_TRUE(dlg.controller.loadOnlineTable(copyExample("online.csv").c_str()));
    auto fillRamTexts = [&] {
        FwRecord r = dlg.controller.getRecord(0);
        std::snprintf(r.newValue, sizeof r.newValue, "5");
        std::snprintf(r.currentValue, sizeof r.currentValue, "6");
        std::snprintf(r.pastValue, sizeof r.pastValue, "7");
        r.changed = true;
        dlg.controller.getRecordTable()->setRecord(0, r, false);
    };
    auto ramTextsEmpty = [&] {
        const FwRecord r = dlg.controller.getRecord(0);
        return r.newValue[0] == 0 && r.currentValue[0] == 0 && r.pastValue[0] == 0 && !r.changed;
    };

    ASSERT_TRUE(dlg.controller.openDevice());
    fillRamTexts();
    device().clearCalls();
    dlg.closeDeviceAndClear();
    EXPECT_TRUE(ramTextsEmpty());
    EXPECT_TRUE(prompt.texts().empty());
    // Reporting must be switched before the handle is closed. The extra parentheses stop the macro
    // from splitting its arguments at the commas inside the braces.
    EXPECT_EQ(device().callTexts(), (Texts{"IO_ReportToOS(1, 1, 0)", "IO_CloseDevice(1)"}));
    EXPECT_EQ(device().openHandleCount(), 0);

    ASSERT_TRUE(dlg.controller.openDevice());
    // The first close emptied the texts, so they are refilled to show that a failed close clears
    // them too.
    fillRamTexts();
    device().failCall(ostrel::Function::CloseDevice, 1, 0);
    dlg.closeDeviceAndClear();
    EXPECT_TRUE(ramTextsEmpty());
    EXPECT_EQ(prompt.texts(), Texts{"Closing device connection and enabling reporting points failed"});
}

} // namespace
