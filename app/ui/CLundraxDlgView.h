#pragma once

// The main window: shows a CLundraxDlg's state and tells it what the user
// does. Every control of the dialog's resource is a widget named after its
// id ("ctrl_1002") at the absolute place the logic gives it; the tab control
// (1048) is a frame holding a tab bar and the parameter pages, which the
// logic places, shows and hides; the phase tree (1095) mirrors the logic's
// tree. A small Help menu carries the about command, as the window menu's
// entry.
//
// Closing the window ends the dialog with the favourites written, Esc ends
// it without, Enter ends it only on an OK control (the dialog has none).
// Closing and Esc end nothing when the user keeps the dialog for changes
// not saved.

#include "app/model/maindialog/CLundraxDlg.h"
#include "app/model/UiDispatcher.h"

#include <QDialog>

#include <map>
#include <vector>

class CProgressDlg;
class FocusOutChecks;
class QAction;
class QMenuBar;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

class CLundraxDlgView : public QDialog {
    Q_OBJECT
public:
    // `dlg` must outlive the view; the view owns the progress window it
    // makes for the dialog.
    CLundraxDlgView(CLundraxDlg& dlg, UiDispatcher& ui, QWidget* parent = nullptr);
    ~CLundraxDlgView() override;

    // Sets the dialog up and shows it where the logic placed it; once the
    // window is framed, places it again with its frame and maximises it
    // when the logic says so. The dialog's end hides the window and emits
    // finished().
    void start();

    // The widget of a control id; nullptr for none.
    QWidget* control(int id) const;
    // The area the controls stand in (the window less its menu bar).
    QWidget* clientArea() const { return client_; }
    QTabBar* tabBar() const { return tabBar_; }
    QTreeWidget* phaseTree() const { return tree_; }
    QAction* aboutAction() const { return about_; }
    CProgressDlg* progressWindow() const { return progress_; }
    // The tree item showing a handle of the logic's tree; nullptr for none.
    QTreeWidgetItem* treeItem(TreeState::Handle handle) const;

public slots:
    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void connectControl(int id, QWidget* widget);
    void changed(int id);
    void syncControl(int id);
    void syncTree();
    void syncTabs();
    void syncPages();
    void syncWindow();
    void syncFont();
    // True when every caption of the dialog's resource fits its control in
    // the font.
    bool captionsFit(const QFont& font) const;
    // Moves the window to the frame rectangle the logic holds.
    void applyPlacement();
    // Once, when the window has been framed (or drawn without a frame):
    // places it again with its frame, and maximises it when the logic says so.
    void finishPlacement(bool framed);

    CLundraxDlg& dlg_;
    UiDispatcher& ui_;
    QMenuBar* menuBar_;
    QAction* about_;
    QWidget* client_;
    // Leaving an edit field tells the logic.
    FocusOutChecks* checks_;
    QWidget* tabArea_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    CProgressDlg* progress_ = nullptr;
    std::map<int, QWidget*> widgets_;
    std::map<TreeState::Handle, QTreeWidgetItem*> treeItems_;
    std::vector<TreeState::Handle> treeShape_;
    // Set while the view follows the logic: the widgets' signals are then
    // not the user's.
    bool syncing_ = false;
    bool minimized_ = false;
    // Shown, but not framed or drawn yet.
    bool framePending_ = false;
};
