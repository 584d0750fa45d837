#pragma once

// The window of a parameter page: one list view (control 1047) that fills the
// page less 5 pixels on each side and draws the page's report grid through a
// RegisterListModel: full-row selection of several rows, grid lines, a
// hidden column for every width of 0, each row's background from its status.
// The user's selection goes into the grid, the grid's into the view; a
// double click edits the selected record.

#include "app/model/PageWindow.h"
#include "app/model/pages/RegisterShowPage.h"
#include "app/ui/ReportGridView.h"

#include <QPointer>
#include <QWidget>

class RegisterListModel;

class RegisterShowPageView : public QWidget {
    Q_OBJECT
public:
    explicit RegisterShowPageView(RegisterShowPage& page, QWidget* parent = nullptr);

    QTableView* list() const { return list_; }
    RegisterListModel* model() const { return model_; }
    RegisterShowPage& page() const { return page_; }

    // The view of a page whose window the Qt factory made; nullptr otherwise.
    static RegisterShowPageView* of(const RegisterShowPage& page);

private:
    RegisterShowPage& page_;
    RegisterListModel* model_;
    ReportGridView* list_;
};

// The page's window as the page owns it. The view may be placed into another
// widget (the main window's tab area); whichever of the two goes first takes
// the view with it.
class QtPageWindow : public PageWindow {
public:
    explicit QtPageWindow(RegisterShowPage& page);
    ~QtPageWindow() override;
    RegisterShowPageView* view() const { return view_.data(); }

private:
    QPointer<RegisterShowPageView> view_;
};

class RegisterShowPageViewFactory : public PageWindowFactory {
public:
    std::unique_ptr<PageWindow> createWindow(RegisterShowPage& page) override;
};
