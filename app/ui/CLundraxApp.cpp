/*
 * Starts the program and runs its event loop, returning 0 when the loop ends. The display test
 * comes before QApplication is made, since Qt aborts the process when it can open no platform. The
 * locals are destroyed in reverse order, so the main window goes before the prompt and dispatcher
 * it was given, and QApplication goes last.
 */
#include "app/ui/CLundraxApp.h"

#include "app/ui/DialogFont.h"
#include "app/ui/ProgramWindow.h"
#include "platform/Paths.h"
#include "platform/Version.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

// Off unless asked for (QT_LOGGING_RULES="lundrax.window.info=true"): tells
// when the main window is up and its event loop runs.
Q_LOGGING_CATEGORY(lcWindow, "lundrax.window", QtWarningMsg)

namespace {

// A variable that is set but empty counts as not set: DISPLAY="" gives false.
bool named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

} // namespace

bool CLundraxApp::displayAvailable()
{
    return named("DISPLAY") || named("WAYLAND_DISPLAY") || named("QT_QPA_PLATFORM");
}

int CLundraxApp::run(int argc, char** argv)
{
    if (!displayAvailable()) {
        std::fprintf(stderr, "lundrax: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are not set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lundrax"));
    QApplication::setApplicationVersion(QString::fromStdString(platform::programFileVersion()));
    useDialogFont();

    // The settings files are those of the folder the program starts in.
    settings::setSettingsFolder(platform::currentDir());

    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    ProgramWindow program(ui, prompt);
    CLundraxDlgView& window = program.window;
    QObject::connect(&window, &QDialog::finished, &app, &QCoreApplication::quit);
    window.start();
    // A zero timer fires only when events are handled, so this message is written from the running
    // loop, not before it.
    QTimer::singleShot(0, &window, [&window] {
        qCInfo(lcWindow).noquote() << "main window shown:" << window.windowTitle()
                                   << (window.isVisible() ? "visible" : "hidden");
    });
    app.exec();
    return 0;
}
