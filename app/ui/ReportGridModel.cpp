/*
 * Answers view queries from the grid and turns the grid's listener calls into Qt model
 * notifications. Inserts, row removals and resets come in pairs: the first call must arrive before
 * the grid changes and the second after it, because Qt expects the old counts at begin and the new
 * ones at end. Signals of the model's own follow the end call, so a view acts on columns it
 * already knows.
 */
#include "app/ui/ReportGridModel.h"

#include "app/ui/Colors.h"

#include <QBrush>

ReportGridModel::ReportGridModel(ReportGrid& grid, RowColor rowColor, DecidesColor decidesColor, QObject* parent)
    : QAbstractTableModel(parent)
    , grid_(grid)
    , rowColor_(std::move(rowColor))
    , decidesColor_(std::move(decidesColor))
{
    grid_.setListener(this);
}

ReportGridModel::~ReportGridModel()
{
    // The grid outlives the model, so it must not keep a pointer to a destroyed listener.
    grid_.setListener(nullptr);
}

int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children in a table, so a valid parent gets 0.
    return parent.isValid() ? 0 : grid_.rowCount();
}

int ReportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : grid_.columnCount();
}

QVariant ReportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(grid_.cell(index.row(), index.column()));
    case Qt::BackgroundRole:
        return QBrush(colorFromColorRef(rowColor_(index.row())));
    case Qt::TextAlignmentRole:
        if (index.column() < grid_.columnCount() && grid_.column(index.column()).centred)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= grid_.columnCount())
        return QVariant();
    return QString::fromStdString(grid_.column(section).title);
}

void ReportGridModel::columnAboutToBeInserted(int column)
{
    beginInsertColumns(QModelIndex(), column, column);
}

void ReportGridModel::columnInserted(int)
{
    endInsertColumns();
    emit layoutChangedInGrid();
}

void ReportGridModel::rowAboutToBeInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void ReportGridModel::rowInserted(int)
{
    endInsertRows();
}

void ReportGridModel::rowAboutToBeRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void ReportGridModel::rowRemoved(int)
{
    endRemoveRows();
}

void ReportGridModel::aboutToReset()
{
    beginResetModel();
}

void ReportGridModel::reset()
{
    endResetModel();
    // Qt views drop their selection on a model reset, so both signals go out after it: widths
    // first, then the selection.
    emit layoutChangedInGrid();
    emit selectionChangedInGrid();
}

void ReportGridModel::cellChanged(int row, int column)
{
    const QModelIndex at = index(row, column);
    // A new colour affects every cell of the row, so the range runs from column 0 to the last and
    // names no roles, which Qt takes as all of them. With 5 columns, a change in a deciding column
    // 2 announces columns 0 to 4; otherwise just that cell's text is announced. An empty rule
    // counts as no.
    if (decidesColor_ && decidesColor_(column))
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    else
        emit dataChanged(at, at, {Qt::DisplayRole});
}

void ReportGridModel::columnWidthChanged(int column)
{
    emit columnWidthChangedInGrid(column);
}

void ReportGridModel::selectionChanged()
{
    emit selectionChangedInGrid();
}
