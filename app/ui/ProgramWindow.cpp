/*
 * Links the prompt and the controller to the main window, and undoes both links in the destructor
 * body, before the members go.
 */
#include "app/ui/ProgramWindow.h"

ProgramWindow::ProgramWindow(QtUiDispatcher& ui, QtUserPrompt& prompt)
    : prompt(prompt)
    , pages(ui, prompt, &views)
    , dlg(prompt, ui, pages)
    , window(dlg, ui)
    , progress(ui, &window)
{
    prompt.setParent(&window);
    dlg.controller.setProgressFactory(&progress);
}

ProgramWindow::~ProgramWindow()
{
    dlg.controller.setProgressFactory(nullptr);
    prompt.setParent(nullptr);
}
