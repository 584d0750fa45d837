// Takes the picture of the main window for the README: the program's window
// with the example table and image loaded, drawn offscreen into a PNG.
//
//   lundrax_main_window_shot <examples folder> <settings folder> <picture.png>
//
// The settings folder holds the offlinetool.ini the window starts with; the
// table and image are copied into it and loaded from there, so the examples
// stay as they are. The loads go through the dialog's own Load buttons when
// it has their handlers, with the file dialogs answered here.

#include "app/ui/ProgramWindow.h"
#include "platform/Paths.h"

#include <QApplication>
#include <QPixmap>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <filesystem>

namespace {

// Answers the file dialogs with the files given, in order.
class ChosenFilesPrompt : public QtUserPrompt {
public:
    using QtUserPrompt::QtUserPrompt;
    std::deque<std::vector<std::string>> files;

    std::optional<std::string> openFile(const std::string&, const std::string&) override
    {
        std::vector<std::string> chosen = next();
        return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
    }
    std::vector<std::string> openFiles(const std::string&, const std::string&) override { return next(); }

private:
    std::vector<std::string> next()
    {
        if (files.empty())
            return {};
        std::vector<std::string> chosen = files.front();
        files.pop_front();
        return chosen;
    }
};

// What the Load buttons do, for a dialog that does not handle them yet.
void loadDirectly(CLundraxDlg& dlg, const std::string& table, const std::string& image)
{
    dlg.clearTabsAndTree(true);
    if (!dlg.controller.loadOfflineTable(table.c_str()))
        return;
    dlg.controls().setText(kOfflineTableName, platform::fileNameOfPath(table));
    char address[16];
    std::snprintf(address, sizeof address, "%x", dlg.controller.startAddress);
    dlg.controls().setText(kStartAddress, address);
    dlg.controls().setText(kMainCodeIdText, std::string("MainCodeID : ") + dlg.controller.mainCodeId);
    dlg.controls().setText(kBuildTimeText, std::string("BuildTime : ") + dlg.controller.buildTime);
    for (int id : {kAllMode, kMyFavorites, kStartAddress, kEditRecord, kUndo, kRedo})
        dlg.controls().enable(id, true);
    dlg.buildTabsAndTree();

    dlg.controller.setBinSelection(1);
    if (!dlg.controller.loadBin(image.c_str()))
        return;
    dlg.imagePaths.push_back(image);
    dlg.controls().addItem(kImageCombo, platform::fileNameOfPath(image));
    dlg.controls().enable(kImageCombo, true);
    const BinDisplayText texts = dlg.controller.getBinDisplayText(0);
    dlg.controls().setText(kFirmwareIdText, texts.fwIdText);
    dlg.controls().setText(kChipName, texts.chipText);
    dlg.controls().setText(kFwFileName, texts.fileNameText);
    for (int id : {kCopyDefaultAllToValue, kCopyValueAllToDefault, kEditId, kSetPinOrder, kPinOrderLabel, kParmCopy})
        dlg.controls().enable(id, true);
    dlg.controller.setBinSelection(0);
    dlg.controls().setCurrent(kImageCombo, 0);
    dlg.showCaption();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <examples folder> <settings folder> <picture.png>\n", argv[0]);
        return 2;
    }
    const std::string examples = argv[1];
    const std::string folder = argv[2];
    const std::string picture = argv[3];

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lundrax"));
    settings::setSettingsFolder(folder);
    const std::string table = platform::joinPath(folder, "offline_pins.csv");
    const std::string image = platform::joinPath(folder, "offline_pins.bin");
    namespace fs = std::filesystem;
    fs::copy_file(platform::joinPath(examples, "offline_pins.csv"), table, fs::copy_options::overwrite_existing);
    fs::copy_file(platform::joinPath(examples, "offline_pins.bin"), image, fs::copy_options::overwrite_existing);

    QtUiDispatcher ui;
    ChosenFilesPrompt prompt(ui);
    ProgramWindow program(ui, prompt);
    CLundraxDlg& dlg = program.dlg;
    CLundraxDlgView& window = program.window;
    window.start();

    prompt.files = {{table}, {image}};
    if (!dlg.dispatch(kLoadOfflineTable, ControlEvent::Clicked) || !dlg.dispatch(kLoadImages, ControlEvent::Clicked))
        loadDirectly(dlg, table, image);

    // The tree open, a few rows of the first page selected.
    for (int g = 0; g < CLundraxDlg::kGroupCount; ++g)
        dlg.tree().setExpanded(dlg.groupItem(static_cast<CLundraxDlg::Group>(g)), true);
    if (!dlg.pageArea().shown.empty()) {
        if (RegisterShowPage* page = RegisterShowPageFactory::pageOf(dlg.pageArea().shown.front()))
            page->grid().selectOnly({2});
    }

    int result = 1;
    QTimer::singleShot(0, &window, [&] {
        window.repaint();
        result = window.grab().save(QString::fromStdString(picture)) ? 0 : 1;
        if (result != 0)
            std::fprintf(stderr, "cannot write %s\n", picture.c_str());
        app.quit();
    });
    app.exec();
    dlg.onCancel();
    return result;
}
