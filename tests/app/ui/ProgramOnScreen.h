#pragma once

// The program's main window as the program starts it, shown, with its
// settings files in a scratch folder of its own.

#include "app/model/settings/SettingsPaths.h"
#include "app/ui/ProgramWindow.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/QtUserPrompt.h"
#include "tests/common/textfile/TempFiles.h"

#include <QTest>

// The settings folder is fixed before anything of the program is made.
struct ScratchSettingsFolder {
    ScratchSettingsFolder() { settings::setSettingsFolder(files.dir()); }
    TempFiles files;
};

struct ProgramOnScreen : ScratchSettingsFolder {
    ProgramOnScreen()
    {
        program.window.start();
        shown = QTest::qWaitForWindowExposed(&program.window);
    }

    QtUiDispatcher ui;
    QtUserPrompt prompt{ui};
    ProgramWindow program{ui, prompt};
    bool shown = false;
};
