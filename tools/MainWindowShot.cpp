// Takes the picture of the main window for the README: the program's window
// with the example table and image loaded, drawn offscreen into a PNG.
//
//   lundrax_main_window_shot <examples folder> <settings folder> <picture.png>
//
// The settings folder holds the offlinetool.ini the window starts with; the
// table and image are copied into it and loaded from there through the
// dialog's own Load buttons, with the file dialogs answered here, so the
// examples stay as they are. A load that does not happen ends the tool with
// a message and exit code 1.

#include "app/ui/DialogFont.h"
#include "tools/ShotSupport.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <exception>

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
    useDialogFont();
    settings::setSettingsFolder(folder);
    std::string table;
    std::string image;
    try {
        table = shots::copyExample(examples, folder, "offline_pins.csv");
        image = shots::copyExample(examples, folder, "offline_pins.bin");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    QtUiDispatcher ui;
    ChosenFilesPrompt prompt(ui);
    ProgramWindow program(ui, prompt);
    program.window.start();

    const std::string failure = shots::loadTableAndImages(program, prompt, table, {image});
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        program.dlg.onCancel();
        return 1;
    }

    int result = 1;
    QTimer::singleShot(0, &program.window, [&] {
        result = shots::savePicture(program.window, picture) ? 0 : 1;
        app.quit();
    });
    app.exec();
    program.dlg.onCancel();
    return result;
}
