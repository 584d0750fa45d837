#include "app/ui/RegisterShowPageView.h"

#include "app/ui/ControlNames.h"
#include "app/ui/RegisterListModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>

#include <set>

RegisterShowPageView::RegisterShowPageView(RegisterShowPage& page, QWidget* parent)
    : QWidget(parent)
    , page_(page)
    , model_(new RegisterListModel(page, this))
    , list_(new QTableView(this))
{
    setObjectName(QString::fromStdString(page.getName()));
    list_->setObjectName(controlName(RegisterShowPage::kListControl));
    list_->setModel(model_);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(true);
    list_->setWordWrap(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* layout = new QVBoxLayout(this);
    const int m = RegisterShowPage::kListMargin;
    layout->setContentsMargins(m, m, m, m);
    layout->addWidget(list_);

    connect(model_, &RegisterListModel::layoutChangedInGrid, this, &RegisterShowPageView::applyWidths);
    connect(model_, &RegisterListModel::columnWidthChangedInGrid, this, &RegisterShowPageView::applyWidth);
    connect(model_, &RegisterListModel::selectionChangedInGrid, this, &RegisterShowPageView::selectionFromGrid);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RegisterShowPageView::selectionToGrid);
    connect(list_, &QTableView::doubleClicked, this, [this] { page_.onDoubleClick(); });
    applyWidths();
    selectionFromGrid();
}

RegisterShowPageView* RegisterShowPageView::of(const RegisterShowPage& page)
{
    auto* window = dynamic_cast<QtPageWindow*>(page.window());
    return window ? window->view() : nullptr;
}

void RegisterShowPageView::applyWidths()
{
    for (int c = 0; c < page_.grid().columnCount(); ++c)
        applyWidth(c);
}

void RegisterShowPageView::applyWidth(int column)
{
    if (column < 0 || column >= page_.grid().columnCount())
        return;
    const int width = page_.grid().column(column).width;
    list_->setColumnHidden(column, width <= 0);
    if (width > 0)
        list_->setColumnWidth(column, width);
}

void RegisterShowPageView::selectionFromGrid()
{
    if (syncing_)
        return;
    syncing_ = true;
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    for (int row : page_.grid().selectedRows())
        selection.select(model_->index(row, 0), model_->index(row, last));
    list_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void RegisterShowPageView::selectionToGrid()
{
    if (syncing_)
        return;
    syncing_ = true;
    std::set<int> rows;
    for (const QModelIndex& index : list_->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    page_.grid().selectOnly(std::vector<int>(rows.begin(), rows.end()));
    syncing_ = false;
}

QtPageWindow::QtPageWindow(RegisterShowPage& page)
    : view_(new RegisterShowPageView(page))
{
}

QtPageWindow::~QtPageWindow()
{
    delete view_.data();
}

std::unique_ptr<PageWindow> RegisterShowPageViewFactory::createWindow(RegisterShowPage& page)
{
    return std::make_unique<QtPageWindow>(page);
}
