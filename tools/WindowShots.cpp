// Draws every window of the program offscreen into PNGs, filled from the
// examples, so that their layout can be looked at without a display:
//
//   lundrax_window_shots <examples folder> <settings folder> <out folder>
//
// The main window loads the example table and image (then the on-line table
// and a second copy of the image, for the dialogs that show them) through
// its own Load buttons; each dialog is opened the way the user opens it,
// drawn as it stands and closed with Cancel. The comparison window loads the two example
// tables and images and compares them. One line per picture names the
// window's caption and size. Anything that does not open or load ends the
// tool with a message and exit code 1.

#include "app/model/dialogs/EditValueForm.h"
#include "app/ui/CDiffDlgView.h"
#include "platform/Paths.h"
#include "app/ui/DialogFont.h"
#include "tools/ShotSupport.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace {

class WindowShots {
public:
    WindowShots(UiDispatcher& ui, ProgramWindow& program, ChosenFilesPrompt& prompt, std::string examples,
                std::string folder, std::string out)
        : ui_(ui)
        , program_(program)
        , prompt_(prompt)
        , examples_(std::move(examples))
        , folder_(std::move(folder))
        , out_(std::move(out))
    {
    }

    // Every picture; throws std::runtime_error at the first that fails.
    void takeAll();

private:
    void take(QWidget& window, const std::string& name);
    // Runs `open`, which opens a modal dialog; takes its picture as it
    // stands and closes it with Cancel.
    void takeModal(const std::string& name, const std::function<void()>& open);
    void takeComparison();
    void click(int id);
    // Fails when a message box came up during `step`.
    void noBoxes(const std::string& step);

    UiDispatcher& ui_;
    ProgramWindow& program_;
    ChosenFilesPrompt& prompt_;
    const std::string examples_;
    const std::string folder_;
    const std::string out_;
};

void fail(const std::string& what)
{
    throw std::runtime_error(what);
}

void WindowShots::take(QWidget& window, const std::string& name)
{
    QApplication::processEvents();
    if (!shots::savePicture(window, platform::joinPath(out_, name + ".png")))
        fail("cannot write " + name + ".png");
    std::printf("%-26s \"%s\" %dx%d\n", (name + ".png").c_str(), window.windowTitle().toUtf8().constData(),
                window.width(), window.height());
}

void WindowShots::takeModal(const std::string& name, const std::function<void()>& open)
{
    // The dialog goes when `open` returns: only its address is kept.
    const QWidget* shot = nullptr;
    std::string unexpected;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog)
            return;
        if (!shot) {
            shot = dialog;
            take(*dialog, name);
        } else if (dialog != shot && unexpected.empty()) {
            unexpected = dialog->windowTitle().toStdString();
        }
        dialog->reject();
    });
    timer.start();
    open();
    timer.stop();
    if (!shot)
        fail(name + ": no dialog opened");
    if (!unexpected.empty())
        fail(name + ": an unexpected dialog \"" + unexpected + "\" came up");
    noBoxes(name);
}

void WindowShots::noBoxes(const std::string& step)
{
    if (!prompt_.boxes.empty())
        fail(step + ": a box came up: " + prompt_.boxes.front());
}

void WindowShots::click(int id)
{
    if (!program_.dlg.dispatch(id, ControlEvent::Clicked))
        fail("control " + std::to_string(id) + " has no handler");
    noBoxes("control " + std::to_string(id));
}

void WindowShots::takeAll()
{
    CLundraxDlg& dlg = program_.dlg;
    const std::string table = shots::copyExample(examples_, folder_, "offline_pins.csv");
    const std::string image = shots::copyExample(examples_, folder_, "offline_pins.bin");
    const std::string failure = shots::loadTableAndImages(program_, prompt_, table, {image});
    if (!failure.empty())
        fail(failure);
    take(program_.window, "main-window");

    takeModal("about", [&] { program_.window.aboutAction()->trigger(); });

    CProgressDlg progress(ui_, &program_.window);
    progress.start("ReadFirmwareMem...", 0xffff);
    progress.step(0x6000);
    take(progress, "progress");
    progress.done();

    // The selected row's value in the image.
    const std::vector<ParameterPage*>& shown = dlg.pageArea().shown;
    RegisterShowPage* page = shown.empty() ? nullptr : RegisterShowPageFactory::pageOf(shown.front());
    if (!page || page->grid().firstSelected() < 0)
        fail("the first page has no selected row");
    EditValueForm value;
    value.setValue(page->grid().cell(page->grid().firstSelected(), page->binColumn(0)));
    takeModal("edit-value", [&] { program_.prompt.runModal(value); });

    // The on-line table fills the type and address of the record both tables
    // hold (MaxX, the first).
    prompt_.files = {{shots::copyExample(examples_, folder_, "online.csv")}};
    click(kLoadOnlineTable);
    if (!dlg.controller.isOnlineTableLoaded())
        fail("Load on-line table did not load online.csv");
    shots::openTreeAndSelectRow(dlg, 0);
    takeModal("parameter-setting", [&] { click(kEditRecord); });
    takeModal("firmware-id", [&] { click(kEditId); });

    // A second image to copy between; one image chosen for the pin order.
    const std::string second = platform::joinPath(folder_, "offline_pins_B.bin");
    std::filesystem::copy_file(image, second, std::filesystem::copy_options::overwrite_existing);
    prompt_.files = {{second}};
    click(kLoadImages);
    if (dlg.imagePaths.size() != 2)
        fail("Load Bin did not load " + second);
    takeModal("parameter-copy", [&] { click(kParmCopy); });
    dlg.userSelected(kImageCombo, 1);
    takeModal("pin-order", [&] { click(kSetPinOrder); });

    takeComparison();
}

void WindowShots::takeComparison()
{
    click(kDiff);
    CDiffDlgView* view = program_.window.findChild<CDiffDlgView*>();
    if (!view)
        fail("the Diff button opened no window");
    CDiffDlg& diff = view->dlg();
    prompt_.files = {{shots::copyExample(examples_, folder_, "offline_pins.csv")},
                     {shots::copyExample(examples_, folder_, "offline_pins.bin")},
                     {shots::copyExample(examples_, folder_, "offline_bits.csv")},
                     {shots::copyExample(examples_, folder_, "offline_bits.bin")}};
    for (int id : {CDiffDlg::kLoadExperimentalTable, CDiffDlg::kLoadExperimentalImage, CDiffDlg::kLoadControlTable,
                   CDiffDlg::kLoadControlImage})
        diff.userClicked(id);
    noBoxes("the comparison window's loads");
    for (int id : {CDiffDlg::kExperimentalTableName, CDiffDlg::kExperimentalImageName, CDiffDlg::kControlTableName,
                   CDiffDlg::kControlImageName}) {
        if (diff.controls().get(id).text.empty())
            fail("the comparison window did not load all its files");
    }
    diff.userClicked(CDiffDlg::kStartDiff);
    noBoxes("Start Diff");
    const ReportGrid& list = diff.list();
    if (list.rowCount() == 0)
        fail("the comparison shows no rows");
    // A row both sides have, selected for the editor.
    int row = 0;
    for (int r = 0; r < list.rowCount(); ++r) {
        if (!list.cell(r, CDiffDlg::kColExperimentalValue).empty() && !list.cell(r, CDiffDlg::kColControlValue).empty()) {
            row = r;
            break;
        }
    }
    diff.list().selectOnly({row});
    take(*view, "diff");
    takeModal("diff-parameter-editor", [&] { diff.userDoubleClicked(); });
    view->close();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <examples folder> <settings folder> <out folder>\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lundrax"));
    useDialogFont();
    settings::setSettingsFolder(argv[2]);
    std::filesystem::create_directories(argv[3]);

    QtUiDispatcher ui;
    ChosenFilesPrompt prompt(ui);
    ProgramWindow program(ui, prompt);
    program.window.start();
    WindowShots shots(ui, program, prompt, argv[1], argv[2], argv[3]);

    int result = 1;
    QTimer::singleShot(0, &program.window, [&] {
        try {
            shots.takeAll();
            result = 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
        }
        app.quit();
    });
    app.exec();
    program.dlg.onCancel();
    return result;
}
