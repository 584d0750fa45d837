#pragma once

// The comparison window: shows a CDiffDlg's controls and list and tells it
// what the user does. Each control is a widget named after its id
// ("ctrl_1071"); the list (1086) draws the logic's report grid with each
// row's colour, the two SerialNum columns hidden. The window owns the logic
// and is destroyed when it is closed (Esc closes it too; Enter does
// nothing), the logic with it, unless the logic keeps it open for changes
// not saved.

#include "app/model/diff/CDiffDlg.h"

#include <QDialog>

#include <map>
#include <memory>

class ReportGridModel;
class ReportGridView;

class CDiffDlgView : public QDialog {
    Q_OBJECT
public:
    CDiffDlgView(std::unique_ptr<CDiffDlg> dlg, QWidget* parent = nullptr);
    ~CDiffDlgView() override;

    CDiffDlg& dlg() const { return *dlg_; }
    // The widget of a control id; nullptr for none.
    QWidget* control(int id) const;
    ReportGridView* list() const { return list_; }

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* makeControl(int id);
    void syncControl(int id);

    std::unique_ptr<CDiffDlg> dlg_;
    ReportGridModel* model_ = nullptr;
    ReportGridView* list_ = nullptr;
    std::map<int, QWidget*> widgets_;
    // Set while the view follows the logic: the widgets' signals are then
    // not the user's.
    bool syncing_ = false;
};
