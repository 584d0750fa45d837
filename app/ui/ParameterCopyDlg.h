#pragma once

// The dialog "Select parameter tabs to copy" (dialog 141) over a
// ParameterCopyForm: the source combo, the two pairs of lists with their move
// buttons, Copy and Cancel. It forwards the source choice, the lists'
// selections and the buttons, and shows the lists again after each move.

#include "app/model/dialogs/ParameterCopyForm.h"

#include <QDialog>

#include <map>

class QComboBox;
class QListWidget;

class ParameterCopyDlg : public QDialog {
    Q_OBJECT
public:
    // Opens the form (its window creation) and shows its lists.
    explicit ParameterCopyDlg(ParameterCopyForm& form, QWidget* parent = nullptr);

    QListWidget* listWidget(CopyList list) const { return lists_.at(list); }
    QComboBox* sourceCombo() const { return source_; }

private:
    // Every list shows the form's entries and selection again.
    void showLists();
    void onCopy();

    ParameterCopyForm& form_;
    QComboBox* source_;
    std::map<CopyList, QListWidget*> lists_;
};
