/*
 * Builds the list view for a register page and binds it to the page's lifetime. The factory wraps
 * each view in a QtPageWindow, and `of` goes back from a page through that window to its view.
 */
#include "app/ui/RegisterShowPageView.h"

#include "app/ui/ControlNames.h"
#include "app/ui/RegisterListModel.h"
#include "app/ui/ReportGridView.h"

#include <QVBoxLayout>

RegisterShowPageView::RegisterShowPageView(RegisterShowPage& page, QWidget* parent)
    : QWidget(parent)
    , page_(page)
    , model_(new RegisterListModel(page, this))
    , list_(new ReportGridView(model_, this))
{
    setObjectName(QString::fromStdString(page.getName()));
    list_->setObjectName(controlName(RegisterShowPage::kListControl));

    auto* layout = new QVBoxLayout(this);
    const int m = RegisterShowPage::kListMargin;
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(list_);

    connect(list_, &QTableView::doubleClicked, this, [this] { page_.onDoubleClick(); });
}

RegisterShowPageView* RegisterShowPageView::of(const RegisterShowPage& page)
{
    // The cast gives nullptr both for a page without a window and for a window of another kind.
    auto* window = dynamic_cast<QtPageWindow*>(page.window());
    return window ? window->view() : nullptr;
}

QtPageWindow::QtPageWindow(RegisterShowPage& page)
    : view_(new RegisterShowPageView(page))
{
}

QtPageWindow::~QtPageWindow()
{
    // The pointer is already null if a parent widget destroyed the view first, which prevents a
    // second delete.
    delete view_.data();
}

std::unique_ptr<PageWindow> RegisterShowPageViewFactory::createWindow(RegisterShowPage& page)
{
    return std::make_unique<QtPageWindow>(page);
}
