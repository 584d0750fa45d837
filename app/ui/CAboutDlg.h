#pragma once

// The about box (dialog 100, "About Lundrax"): the program's icon, the
// form's text and OK.

#include "app/model/dialogs/AboutForm.h"

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(AboutForm& form, QWidget* parent = nullptr);
};
