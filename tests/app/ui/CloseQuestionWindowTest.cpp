// Closing the real windows offscreen while an image holds changes that are
// not saved: the window's close and Esc go through the question box, No keeps
// the window, Yes closes it; the main window asks about the comparison
// windows' images too.

#include "app/ui/CDiffDlgView.h"
#include "tests/app/model/diff/DiffTestSupport.h"
#include "tests/app/ui/ProgramOnScreen.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <filesystem>

using namespace difftest;

namespace {

const QString kQuestion = "The image left.bin has changes that are not saved. Close anyway?";

// Loads the fixture table and image into a group and changes Alpha.
void loadAndEdit(FwRecordController& group, const TempFiles& files)
{
    const std::string table = files.write("left.csv", byteTable(kLeftRegisters));
    const std::string image = files.write("left.bin", leftImage());
    ASSERT_TRUE(group.loadOfflineTable(table.c_str()));
    group.setBinSelection(1);
    ASSERT_TRUE(group.loadBin(image.c_str()));
    const int alpha = group.getRecordTable()->indexOfName("Alpha");
    FwRecord r = group.getRecord(alpha);
    r.values.at(0) = 99;
    group.getRecordTable()->setRecord(alpha, r, true);
}

// Does `close` with the question box answered by `button` (NoButton: by
// Enter); the box's text back, empty when none was shown.
QString closeAnswering(QMessageBox::StandardButton button, const std::function<void()>& close)
{
    QString text;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        text = box->text();
        if (button == QMessageBox::NoButton)
            QTest::keyClick(box, Qt::Key_Return);
        else
            box->button(button)->click();
    });
    close();
    return text;
}

} // namespace

TEST(CloseQuestionWindow, CloseAndEscOfTheMainWindowAskFirst)
{
    ProgramOnScreen screen;
    ASSERT_TRUE(screen.shown);
    CLundraxDlgView& window = screen.program.window;
    loadAndEdit(screen.program.dlg.controller, screen.files);
    QSignalSpy finished(&window, &QDialog::finished);

    EXPECT_EQ(closeAnswering(QMessageBox::No, [&] { QTest::keyClick(&window, Qt::Key_Escape); }), kQuestion);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closeAnswering(QMessageBox::No, [&] { window.close(); }), kQuestion);
    EXPECT_TRUE(window.isVisible());
    // Enter answers No.
    EXPECT_EQ(closeAnswering(QMessageBox::NoButton, [&] { window.close(); }), kQuestion);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(std::filesystem::exists(screen.files.path("tmpBinary_left.bin")));

    EXPECT_EQ(closeAnswering(QMessageBox::Yes, [&] { window.close(); }), kQuestion);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(finished.count(), 1);
}

TEST(CloseQuestionWindow, CloseAndEscOfAComparisonWindowAskFirst)
{
    ProgramOnScreen screen;
    ASSERT_TRUE(screen.shown);
    ProgramWindow& program = screen.program;
    TempFiles& files = screen.files;
    QTest::mouseClick(qobject_cast<QPushButton*>(program.window.control(kDiff)), Qt::LeftButton);
    const QList<CDiffDlgView*> windows = program.window.findChildren<CDiffDlgView*>();
    ASSERT_EQ(windows.size(), 1);
    QPointer<CDiffDlgView> diff = windows[0];
    diff->raise();
    diff->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return diff->isActiveWindow(); }, 2000));
    loadAndEdit(diff->dlg().experimental, files);

    EXPECT_EQ(closeAnswering(QMessageBox::No, [&] { QTest::keyClick(diff.data(), Qt::Key_Escape); }), kQuestion);
    EXPECT_EQ(closeAnswering(QMessageBox::No, [&] { diff->close(); }), kQuestion);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(diff.isNull());
    EXPECT_TRUE(diff->isVisible());
    EXPECT_TRUE(std::filesystem::exists(files.path("tmpBinary_left.bin")));
    // The main window, whose end takes this one with it, asks about it too.
    EXPECT_EQ(closeAnswering(QMessageBox::No, [&] { program.window.close(); }), kQuestion);
    EXPECT_TRUE(program.window.isVisible());
    ASSERT_FALSE(diff.isNull());

    EXPECT_EQ(closeAnswering(QMessageBox::Yes, [&] { diff->close(); }), kQuestion);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(diff.isNull());
    EXPECT_FALSE(std::filesystem::exists(files.path("tmpBinary_left.bin")));
    EXPECT_TRUE(program.window.isVisible());
}
