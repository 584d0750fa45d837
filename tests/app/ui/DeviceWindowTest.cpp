// The main window on line, offscreen, against the Ostrel stand-in: Connect
// reads every parameter into the pages while the progress window shows, a
// double click edits one, and Write New Value to Ram puts it into the
// controller's RAM.

#include "app/model/dialogs/ParameterSettingForm.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/CLundraxDlgView.h"
#include "app/ui/CProgressDlg.h"
#include "app/ui/ControlNames.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterListModel.h"
#include "app/ui/RegisterShowPageView.h"
#include "platform/ostrel/VirtualController.h"
#include "tests/Fixtures.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/ui/QtTestSupport.h"
#include "tests/common/textfile/TempFiles.h"

#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <filesystem>
#include <map>

namespace {

using Texts = std::vector<std::string>;

class DeviceWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::setSettingsFolder(files.dir());
        files.write("onlinetool.ini", "[BootFlow]\nQueryRecal=True\n");
        prompt.setWorkArea(rectAt(0, 0, 1600, 1000));
        device().reset();
        std::string error;
        ASSERT_TRUE(device().loadRamImage(fixturePath("virtual_ostrel.ram"), error))
            << error;
    }

    void TearDown() override
    {
        view.reset();
        dlg.reset();
        device().reset();
    }

    static ostrel::VirtualController& device() { return ostrel::VirtualController::instance(); }

    // The window up with the example on-line table loaded and its pages
    // arranged, the device buttons enabled as the on-line loader leaves them.
    void start()
    {
        dlg = std::make_unique<CLundraxDlg>(prompt, ui, pages);
        view = std::make_unique<CLundraxDlgView>(*dlg, ui);
        view->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        const std::string table = files.path("online.csv");
        std::filesystem::copy_file(fixturePath("online.csv"), table);
        ASSERT_TRUE(dlg->controller.loadOnlineTable(table.c_str()));
        dlg->setItemText(kOnlineTableName, "online.csv");
        dlg->buildTabsAndTree();
        for (int id : {kConnect, kCloseDevice, kReinitial, kWriteNewValue, kDumpChangedValue})
            dlg->controls().enable(id, true);
        // Each progress message as the window handled it, and whether the
        // window was visible then.
        QObject::connect(view->progressWindow(), &CProgressDlg::messageHandled, [this](int message, qlonglong step) {
            progressSeen.push_back(std::to_string(message) + " " + std::to_string(step)
                                   + (view->progressWindow()->isVisible() ? " shown" : " hidden"));
        });
    }

    // Clicks the button and waits until its worker has ended and the dialog
    // has heard so.
    void click(int id)
    {
        auto* button = qobject_cast<QPushButton*>(view->control(id));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
        dlg->waitForWorker();
        ASSERT_TRUE(QTest::qWaitFor([this] { return dlg->busy == 0; }, 30000));
    }

    RegisterShowPageView* allPage() const
    {
        return RegisterShowPageView::of(*RegisterShowPageFactory::pageOf(dlg->controller.pages.front().get()));
    }

    // Column `logical` of every row of the "All" page as the view shows it,
    // by the row's name.
    std::map<std::string, std::string> shownColumn(int logical) const
    {
        RegisterShowPageView* all = allPage();
        const int column = all->page().getColumnIndex(logical);
        std::map<std::string, std::string> out;
        for (int row = 0; row < all->model()->rowCount(); ++row)
            out[cell(row, kColName)] = cell(row, column);
        return out;
    }

    std::string cell(int row, int column) const
    {
        return allPage()->model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
    }

    int rowNamed(const std::string& name) const
    {
        for (int row = 0; row < allPage()->model()->rowCount(); ++row) {
            if (cell(row, kColName) == name)
                return row;
        }
        return -1;
    }

    TempFiles files;
    FakeUserPrompt prompt;
    QtUiDispatcher ui;
    RegisterShowPageViewFactory views;
    RegisterShowPageFactory pages{ui, prompt, &views};
    std::unique_ptr<CLundraxDlg> dlg;
    std::unique_ptr<CLundraxDlgView> view;
    Texts progressSeen;
};

} // namespace

TEST_F(DeviceWindowTest, ConnectReadsEditWritesAndTheValueIsInRam)
{
    start();
    click(kConnect);

    EXPECT_EQ(qobject_cast<QLabel*>(view->control(kFirmwareIdText))->text(),
              "Firmware ID: 01 02 05 01 26 11 15 09 15 00 01 07");
    const std::map<std::string, std::string> ram = {
        {"MaxX", "1024"},    {"MaxY", "600"},    {"TouchCount", "2"},   {"FrameCounter", "123456"},
        {"RawBase", "3000"}, {"RawNoise", "25"}, {"EN_RAW", "1"},       {"MAX_ITO_LINE", "32"},
        {"MAX_W_SIZE", "1920"}, {"MAX_H_SIZE", "1080"},
    };
    EXPECT_EQ(shownColumn(kColCurrentValue), ram);
    Texts expected = {"1026 0 shown"};
    for (int i = 0; i < 10; ++i)
        expected.push_back("1025 " + std::to_string(i) + " shown");
    expected.push_back("1027 0 hidden");
    EXPECT_EQ(progressSeen, expected);
    EXPECT_EQ(view->progressWindow()->state().text(), "Please waiting... 9 / 10");

    // A double click on MaxX opens its edit form; the user types the new
    // value and presses OK.
    prompt.scriptModal([](ModalForm& modal) {
        auto& form = dynamic_cast<ParameterSettingForm&>(modal);
        form.initDialog();
        form.setFieldText(FormField::NewValue, "800");
        form.focusOut(FormField::NewValue);
        return form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
    });
    const int row = rowNamed("MaxX");
    ASSERT_GE(row, 0);
    const QPoint at = allPage()->list()->visualRect(allPage()->model()->index(row, kColName)).center();
    QTest::mouseClick(allPage()->list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(allPage()->list()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_EQ(prompt.modalRuns(), 1);
    EXPECT_EQ(shownColumn(kColNewValue).at("MaxX"), "800");

    progressSeen.clear();
    click(kWriteNewValue);
    // MaxX is the top two bytes of the word at 0; MaxY below it stays.
    EXPECT_EQ(device().word(0), (800u << 16) | 600u);
    EXPECT_EQ(shownColumn(kColNewValue).at("MaxX"), "");
    EXPECT_EQ(shownColumn(kColCurrentValue).at("MaxX"), "800");
    EXPECT_EQ(shownColumn(kColPastValue).at("MaxX"), "1024");
    EXPECT_EQ(progressSeen, (Texts{"1026 0 shown", "1025 0 shown", "1027 0 hidden"}));
    // The user's edit and the write, each undoable.
    EXPECT_EQ(dlg->controller.undoStack.size(), 2u);
    EXPECT_TRUE(prompt.texts().empty());

    // Close Device: reporting back on, the handle closed, the RAM texts gone.
    QTest::mouseClick(qobject_cast<QPushButton*>(view->control(kCloseDevice)), Qt::LeftButton);
    EXPECT_EQ(device().openHandleCount(), 0);
    EXPECT_TRUE(device().isReportingToOs());
    EXPECT_EQ(shownColumn(kColCurrentValue).at("MaxX"), "");
}

TEST_F(DeviceWindowTest, ClosingTheWindowDuringAReadWaitsForTheWorker)
{
    start();
    QTest::mouseClick(qobject_cast<QPushButton*>(view->control(kConnect)), Qt::LeftButton);
    // The worker waits for the UI thread to reload the pages at its end.
    ASSERT_TRUE(dlg->workerRunning());
    view->close();
    EXPECT_TRUE(dlg->window().ended);
    EXPECT_FALSE(dlg->workerRunning());
    EXPECT_EQ(shownColumn(kColCurrentValue).at("MAX_H_SIZE"), "1080");
    EXPECT_EQ(device().callTexts().back(), "IO_ReportToOS(1, 1, 0)");
    view.reset();
    dlg.reset();
    EXPECT_EQ(device().openHandleCount(), 0);
}
