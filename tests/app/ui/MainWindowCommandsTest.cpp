// The main window's commands offscreen, as a user clicks through them on the
// example files: load the table, load an image, choose it, edit its firmware
// ID in the real dialog, save it; the files on disk and the window follow.

#include "app/model/dialogs/FwIdEditForm.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/CLundraxDlgView.h"
#include "app/ui/ControlNames.h"
#include "app/ui/DlgEditFwId.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterShowPageView.h"
#include "tests/Fixtures.h"
#include "tests/app/ui/QtTestSupport.h"
#include "tests/app/ui/ScriptedFilesPrompt.h"
#include "tests/common/textfile/TempFiles.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using Bytes = std::vector<unsigned char>;

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector, not an error, so callers check the size before they index into the result.
Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the real window and dialog logic on copies of the example files. Each test scripts the file
// answers first, then clicks; the window is already started and active when the test body begins.
class MainWindowCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before the dialog is built, so that settings are looked up in the temporary folder
        // from the start.
        settings::setSettingsFolder(files.dir());
        // Tests save into these files, so they work on copies and leave the fixtures unchanged.
        for (const char* name : {"offline_pins.csv", "offline_pins.bin"})
            std::filesystem::copy_file(fixturePath(name), files.path(name));
        dlg = std::make_unique<CLundraxDlg>(prompt, ui, pages);
        view = std::make_unique<CLundraxDlgView>(*dlg, ui);
        prompt.setParent(view.get());
        view->start();
        // Keyboard focus needs an active window. Without this the key presses and focus checks in
        // the tests would not act as they do for a user.
        QApplication::setActiveWindow(view.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    void TearDown() override
    {
        // The prompt lets go of the window before the window is destroyed, and the window goes
        // before the dialog it was built on.
        prompt.setParent(nullptr);
        view.reset();
        dlg.reset();
    }

    // Gives null when the control is of another class than W, so a wrong type shows up as a crash
    // or failed check at the call.
    template <class W>
    W* widget(int id) const
    {
        return qobject_cast<W*>(view->control(id));
    }

    // The click is delivered before this returns, and so is what it starts: a click that opens a
    // modal dialog comes back after that dialog has closed. Expectations can follow directly.
    void click(int id) { QTest::mouseClick(widget<QPushButton>(id), Qt::LeftButton); }

    // The order matters: the factory takes references to the dispatcher, the prompt and the view
    // factory, so these are declared before it and destroyed after it.
    TempFiles files;
    QtUiDispatcher ui;
    ScriptedFilesPrompt prompt{ui};
    RegisterShowPageViewFactory views;
    RegisterShowPageFactory pages{ui, prompt, &views};
    std::unique_ptr<CLundraxDlg> dlg;
    std::unique_ptr<CLundraxDlgView> view;
};

TEST_F(MainWindowCommandsTest, LoadChooseEditTheFirmwareIdAndSave)
{
    const std::string image = files.path("offline_pins.bin");
    constexpr std::size_t kTaskId = 0x9f08;   // the id block's task id, high byte first

    // The table.
    prompt.files = {{files.path("offline_pins.csv")}, {image}};
    // The scripted lists are used up one per request: this click takes the table, the click on
    // kLoadImages takes the image.
    click(kLoadOfflineTable);
    EXPECT_EQ(widget<QLineEdit>(kOfflineTableName)->text(), "offline_pins.csv");
    EXPECT_EQ(view->windowTitle(), "Lundrax 1.0.0 offline_pins.csv");
    EXPECT_EQ(view->tabBar()->count(), 5);
    EXPECT_TRUE(widget<QPushButton>(kEditRecord)->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(kEditId)->isEnabled());

    // The image.
    click(kLoadImages);
    auto* images = widget<QComboBox>(kImageCombo);
    // Entry 0 is not an image, so one loaded image makes two entries and the image is entry 1.
    // Loading leaves entry 0 chosen.
    ASSERT_EQ(images->count(), 2);
    EXPECT_EQ(images->itemText(1), "offline_pins.bin");
    EXPECT_EQ(images->currentIndex(), 0);
    EXPECT_TRUE(images->isEnabled());
    EXPECT_TRUE(widget<QPushButton>(kEditId)->isEnabled());
    EXPECT_EQ(widget<QLabel>(kChipName)->text(), "VY200");
    // The firmware id is longer than its label: cut there, whole in the tip.
    auto* id = widget<QLabel>(kFirmwareIdText);
    const std::string idText = dlg->controls().text(kFirmwareIdText);
    EXPECT_EQ(id->toolTip().toStdString(), idText);
    EXPECT_TRUE(id->text().endsWith(QChar(0x2026)));
    // Measured in the label's own font, so this also fails if the text was cut for a different
    // font or width.
    EXPECT_LE(id->fontMetrics().horizontalAdvance(id->text()), id->width());
    EXPECT_TRUE(idText.rfind("Firmware ID: 28 30", 0) == 0) << idText;

    // The user picks the image from the list by the keyboard.
    images->setFocus();
    QTest::keyClick(images, Qt::Key_Down);
    EXPECT_EQ(dlg->controller.binSelection, 1);
    EXPECT_EQ(widget<QLineEdit>(kRxPinOrder)->text(), "0");

    // Edit ID: the real dialog; the task id typed, OK.
    FwIdRecord opened;
    // Set up before the click on kEditId, because that click does not return while the dialog is
    // open. An ASSERT in here leaves the lambda, not the test, so the checks after the click still
    // run.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<DlgEditFwId*>(modal);
        ASSERT_NE(dialog, nullptr);
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QLineEdit* task = dialog->edit(FwIdField::TaskId);
        // The field shows hex digits, hence base 16. The value is kept to prove later that the
        // image did not hold 0xBEEF beforehand.
        opened.taskId = task->text().toInt(nullptr, 16);
        task->setFocus();
        // With the old text selected, the typed digits replace it instead of adding to it.
        task->selectAll();
        QTest::keyClicks(task, "beef");
        // Clicking OK takes the focus from the field, which checks it.
        QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(1)), Qt::LeftButton);
    });
    click(kEditId);
    // Image indexes start at 0 while the list has its extra entry in front: list entry 1 is image
    // 0.
    EXPECT_EQ(dlg->controller.getFwIdRecord(0).taskId, 0xBEEF);
    EXPECT_NE(opened.taskId, 0xBEEF);
    EXPECT_NE(dlg->controls().text(kFirmwareIdText).find(" be ef "), std::string::npos);
    EXPECT_EQ(widget<QLabel>(kFirmwareIdText)->toolTip().toStdString(), dlg->controls().text(kFirmwareIdText));

    // Save: the image file gets the new task id and one more build.
    const Bytes before = fileBytes(image);
    ASSERT_GT(before.size(), kTaskId + 1);
    // OK in the dialog has changed the record but not the user's file; the new id gets there with
    // the save below.
    EXPECT_NE(before[kTaskId], 0xBE);
    const int buildCount = dlg->controller.getBuildCount(0);
    click(kSaveImages);
    const Bytes after = fileBytes(image);
    // 0xBEEF is stored high byte first: 0xBE at 0x9f08 and 0xEF at 0x9f09.
    EXPECT_EQ(after[kTaskId], 0xBE);
    EXPECT_EQ(after[kTaskId + 1], 0xEF);
    EXPECT_EQ(dlg->controller.getBuildCount(0), buildCount + 1);
    EXPECT_EQ(after.size(), before.size());
    EXPECT_TRUE(prompt.messages.empty());
}

// Going through the dialog without typing must not rewrite bytes that the fields can't show, or an
// untouched image would change and count as unsaved.
TEST_F(MainWindowCommandsTest, EditIdTabbedThroughAndEnterLeavesImagesWithUnreadIdentityBytesAsTheyWere)
{
    // ITO vendor and size bytes that reading the identity skips: 0xFF as
    // erased flash holds it, a 0 between characters.
    struct Case {
        const char* name;
        Bytes vendor;
        Bytes size;
    };
    const Case cases[] = {
        {"a.bin", {0x41, 0x42, 0xFF, 0xFF}, {'0', 0x00, '7'}},
        {"b.bin", {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {"c.bin", {'A', 0x00, 'B', 0x00}, {0xFF, 0xFF, 0xFF}},
    };
    // The size takes the block's bytes 1 to 3 and the vendor bytes 4 to 7, so the patches end just
    // before the task id at byte 8.
    constexpr std::size_t kIdBlock = 0x9f00;
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        // Read afresh for each case, so that one case's patch does not carry over into the next.
        Bytes bytes = fileBytes(files.path("offline_pins.bin"));
        ASSERT_GT(bytes.size(), kIdBlock + 8);
        std::copy(c.vendor.begin(), c.vendor.end(), bytes.begin() + kIdBlock + 4);
        std::copy(c.size.begin(), c.size.end(), bytes.begin() + kIdBlock + 1);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded.
        std::ofstream(files.path(c.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        paths.push_back(files.path(c.name));
    }
    prompt.files = {{files.path("offline_pins.csv")}, paths};
    click(kLoadOfflineTable);
    click(kLoadImages);
    auto* images = widget<QComboBox>(kImageCombo);
    ASSERT_EQ(images->count(), 4);

    // Each dialog: the focus goes from the first editable field to the last
    // by Tab, and Enter there closes it.
    int dialogs = 0;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* dialog = qobject_cast<DlgEditFwId*>(modal);
        ASSERT_NE(dialog, nullptr);
        ++dialogs;
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        // Taken from the form itself, so the expected Tab order is the form's field order with the
        // read-only fields left out.
        std::vector<FwIdField> editable;
        for (FwIdField f : FwIdEditForm::fields()) {
            if (FwIdEditForm::isEditable(f))
                editable.push_back(f);
        }
        dialog->edit(editable.front())->setFocus();
        for (FwIdField f : editable) {
            // Checked before each key: the previous Tab must have landed exactly here. The last
            // field gets Return instead, which closes the dialog.
            ASSERT_TRUE(dialog->edit(f)->hasFocus()) << static_cast<int>(f);
            QTest::keyClick(dialog->edit(f), f == editable.back() ? Qt::Key_Return : Qt::Key_Tab);
        }
    });
    // Counts list entries, which begin at 1 for images, hence cases[entry - 1].
    for (int entry = 1; entry <= static_cast<int>(std::size(cases)); ++entry) {
        SCOPED_TRACE(cases[entry - 1].name);
        images->setFocus();
        // One step down from the previous choice: 0 to 1, then 2, then 3. The focus is set again
        // because the click on the button and the dialog came in between.
        QTest::keyClick(images, Qt::Key_Down);
        ASSERT_EQ(dlg->controller.binSelection, entry);
        click(kEditId);
        EXPECT_EQ(dialogs, entry);
        // Compares all three working copies with their images each time, so a write to an image
        // other than the chosen one is caught too.
        for (const Case& c : cases)
            EXPECT_EQ(fileBytes(files.path(std::string("tmpBinary_") + c.name)), fileBytes(files.path(c.name)))
                << c.name;
        EXPECT_EQ(dlg->controller.unsavedImageNames(), std::vector<std::string>{});
    }
    EXPECT_TRUE(prompt.messages.empty());
}

TEST_F(MainWindowCommandsTest, ResetEmptiesTheWindow)
{
    prompt.files = {{files.path("offline_pins.csv")}, {files.path("offline_pins.bin")}};
    click(kLoadOfflineTable);
    click(kLoadImages);
    click(kReset);
    EXPECT_EQ(widget<QLineEdit>(kOfflineTableName)->text(), "");
    EXPECT_EQ(view->windowTitle(), "Lundrax 1.0.0");
    EXPECT_EQ(view->tabBar()->count(), 0);
    EXPECT_FALSE(view->tabBar()->isVisible());
    auto* images = widget<QComboBox>(kImageCombo);
    // The entry that is not an image stays in the emptied list.
    EXPECT_EQ(images->count(), 1);
    EXPECT_FALSE(images->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(kEditId)->isEnabled());
    EXPECT_EQ(widget<QLabel>(kFirmwareIdText)->text(), "Firmware ID:");
    EXPECT_TRUE(widget<QLabel>(kFirmwareIdText)->toolTip().isEmpty());
    // Names each page that is left over, where a plain count would not tell which one.
    for (const auto& page : dlg->controller.pages)
        ADD_FAILURE() << "page left: " << page->getName();
}

} // namespace
