/*
 * Checks how a wait result and an exit code together become one message and a success flag,
 * without starting a tool. One controller is switched between the chip families through chipModel,
 * and the Vyl texts are checked again through the free function vylExitCodeMessage, which must
 * agree. A wait result of 258 gives the time-out text, 0 leaves the choice to the family's table,
 * and the others tried give the exception or the unknown-error text.
 */
#include "app/model/controller/FwRecordController.h"
#include "platform/Process.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/model/RecordingPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every row of the two message tables: the other chip family's (Kez) and the
// Vyl tool's, for the wait results the tool can give.
TEST(ExitCodeMessage, EveryRowOfBothTables)
{
    struct Row {
        int wait;
        int exit;
        const char* kez;
        const char* vyl;
        bool success;
    };
    const int failed = platform::kWaitFailed;
    // Exit code 259 gets special treatment only after a wait that went wrong: {128, 259} gives
    // "Exception Occurs !", {0, 259} is reported as an unknown code, and {128, 0} prints both
    // numbers.
    const Row rows[] = {
        {258, 0, "Update Firmware Timeout !", "Update Firmware Timeout !", false},
        {258, 259, "Update Firmware Timeout !", "Update Firmware Timeout !", false},
        {0, 0, "Update Firmware Success !", "Update Firmware Success !", true},
        {0, 1, "Unknown Error. WAIT_OBJECT_0, exitCode = 1", "CT_EXIT_CHIP_COMMUNICATION_ERROR", false},
        {0, 2, "Unknown Error. WAIT_OBJECT_0, exitCode = 2", "CT_EXIT_AP_FLOW_ERROR", false},
        {0, 3, "Unknown Error. WAIT_OBJECT_0, exitCode = 3", "CT_EXIT_FAIL", false},
        {0, -2, "Some bin files with the same chip type!", "Unknown Error. WAIT_OBJECT_0, exitCode = -2", false},
        {0, -3, "Can not Open FW File / FW File Content Error !", "Unknown Error. WAIT_OBJECT_0, exitCode = -3", false},
        {0, -4, "USB IO Command Error !", "Unknown Error. WAIT_OBJECT_0, exitCode = -4", false},
        {0, -5, "Broken FW detected !", "Unknown Error. WAIT_OBJECT_0, exitCode = -5", false},
        {0, -6, "User Stop !", "Unknown Error. WAIT_OBJECT_0, exitCode = -6", false},
        {0, -7, "CRC Error !", "Unknown Error. WAIT_OBJECT_0, exitCode = -7", false},
        {0, -1, "Unknown Error. WAIT_OBJECT_0, exitCode = -1", "Unknown Error. WAIT_OBJECT_0, exitCode = -1", false},
        {0, 4, "Unknown Error. WAIT_OBJECT_0, exitCode = 4", "Unknown Error. WAIT_OBJECT_0, exitCode = 4", false},
        {0, 259, "Unknown Error. WAIT_OBJECT_0, exitCode = 259", "Unknown Error. WAIT_OBJECT_0, exitCode = 259", false},
        {failed, 259, "Exception Occurs !", "Exception Occurs !", false},
        {128, 259, "Exception Occurs !", "Exception Occurs !", false},
        {failed, 137, "Unknown Error. returnCode = -1, exitCode = 137",
         "Unknown Error. returnCode = -1, exitCode = 137", false},
        {128, 0, "Unknown Error. returnCode = 128, exitCode = 0", "Unknown Error. returnCode = 128, exitCode = 0",
         false},
    };
    FakeUserPrompt prompt;
    RecordingPageFactory pages;
    FwRecordController controller(prompt, pages);
    for (const Row& r : rows) {
        // Starts with other text to show that the message is replaced, not appended to or left
        // alone.
        std::string text = "stale";
        controller.chipModel = kChipKez;
        EXPECT_EQ(controller.exitCodeMessage(r.wait, r.exit, text), r.success) << r.wait << " " << r.exit;
        EXPECT_EQ(text, r.kez) << r.wait << " " << r.exit;
        controller.chipModel = kChipVyl;
        EXPECT_EQ(controller.exitCodeMessage(r.wait, r.exit, text), r.success) << r.wait << " " << r.exit;
        EXPECT_EQ(text, r.vyl) << r.wait << " " << r.exit;
        EXPECT_EQ(vylExitCodeMessage(r.wait, r.exit, text), r.success);
        EXPECT_EQ(text, r.vyl);
    }
    // The longest message fits the 127 characters of the message text.
    std::string text;
    // The lowest int is written as a subtraction because 2147483648 does not fit an int. Both
    // numbers take their full 11 characters, which gives 63 in all.
    controller.exitCodeMessage(-2147483647 - 1, -2147483647 - 1, text);
    EXPECT_EQ(text, "Unknown Error. returnCode = -2147483648, exitCode = -2147483648");
    // exitCodeMessage only fills in the text; showing it is left to the caller.
    EXPECT_TRUE(prompt.texts().empty());
}

} // namespace
