#pragma once

// The main dialog with everything it needs besides the dispatcher and the
// prompt: the page windows and pages, the dialog's logic with its controller,
// its window, and the controller's progress windows. Made in this order and
// gone in the reverse, so the controller and its pages go on the UI thread
// before the prompt and the dispatcher, which must outlive this.

#include "app/model/maindialog/CLundraxDlg.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/CLundraxDlgView.h"
#include "app/ui/CProgressDlg.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/QtUserPrompt.h"
#include "app/ui/RegisterShowPageView.h"

class ProgramWindow {
public:
    // Boxes and dialogs of the prompt are owned by the window from now on.
    ProgramWindow(QtUiDispatcher& ui, QtUserPrompt& prompt);
    ~ProgramWindow();
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    QtUserPrompt& prompt;
    RegisterShowPageViewFactory views;
    RegisterShowPageFactory pages;
    CLundraxDlg dlg;
    CLundraxDlgView window;
    QtProgressFactory progress;
};
