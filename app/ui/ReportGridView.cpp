/*
 * Keeps column widths and selected rows in step between the table view and the grid behind its
 * model. Widths flow one way, from the grid to the view; the selection flows both ways. The two
 * selection methods share syncing_, so a change made by one does not come back through the other.
 */
#include "app/ui/ReportGridView.h"

#include "app/ui/ReportGridModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <set>

ReportGridView::ReportGridView(ReportGridModel* model, QWidget* parent)
    : QTableView(parent)
    , model_(model)
{
    // Must come before the connections below: the selection model they use belongs to the model
    // set here.
    setModel(model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    connect(model_, &ReportGridModel::layoutChangedInGrid, this, &ReportGridView::applyWidths);
    connect(model_, &ReportGridModel::columnWidthChangedInGrid, this, &ReportGridView::applyWidth);
    connect(model_, &ReportGridModel::selectionChangedInGrid, this, &ReportGridView::selectionFromGrid);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &ReportGridView::selectionToGrid);
    // The grid may already hold columns and a selection, which no signal will announce.
    applyWidths();
    selectionFromGrid();
}

void ReportGridView::applyWidths()
{
    for (int c = 0; c < model_->grid().columnCount(); ++c)
        applyWidth(c);
}

void ReportGridView::applyWidth(int column)
{
    const ReportGrid& grid = model_->grid();
    if (column < 0 || column >= grid.columnCount())
        return;
    const int width = grid.column(column).width;
    // Also shows a column again once its width turns positive. A width of 40 under a title needing
    // 62 becomes 62.
    setColumnHidden(column, width <= 0);
    // The widths were made for a smaller font: a column is never narrower
    // than its title.
    if (width > 0)
        setColumnWidth(column, std::max(width, horizontalHeader()->sectionSizeHint(column)));
}

void ReportGridView::selectionFromGrid()
{
    if (syncing_)
        return;
    syncing_ = true;
    QItemSelection selection;
    const int last = model_->columnCount() - 1;
    for (int row : model_->grid().selectedRows())
        selection.select(model_->index(row, 0), model_->index(row, last));
    // Emits selectionChanged at once, which selectionToGrid ignores while syncing_ is set. An
    // empty selection clears the view.
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    syncing_ = false;
}

void ReportGridView::selectionToGrid()
{
    if (syncing_)
        return;
    syncing_ = true;
    // The selection lists cells, not rows: rows 3 and 1 across 5 columns give ten indexes, which
    // the set reduces to 1 and 3 in ascending order.
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.insert(index.row());
    model_->grid().selectOnly(std::vector<int>(rows.begin(), rows.end()));
    syncing_ = false;
}
