#include "app/ui/RegisterListModel.h"

#include "app/ui/Colors.h"

#include <QBrush>

RegisterListModel::RegisterListModel(RegisterShowPage& page, QObject* parent)
    : QAbstractTableModel(parent)
    , page_(page)
{
    page_.grid().setListener(this);
}

RegisterListModel::~RegisterListModel()
{
    page_.grid().setListener(nullptr);
}

int RegisterListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : page_.grid().rowCount();
}

int RegisterListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : page_.grid().columnCount();
}

QVariant RegisterListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(page_.grid().cell(index.row(), index.column()));
    case Qt::BackgroundRole:
        return QBrush(colorFromColorRef(page_.rowBackground(index.row())));
    default:
        return QVariant();
    }
}

QVariant RegisterListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section < 0 || section >= page_.grid().columnCount())
        return QVariant();
    return QString::fromStdString(page_.grid().column(section).title);
}

void RegisterListModel::columnAboutToBeInserted(int column)
{
    beginInsertColumns(QModelIndex(), column, column);
}

void RegisterListModel::columnInserted(int)
{
    endInsertColumns();
    emit layoutChangedInGrid();
}

void RegisterListModel::rowAboutToBeInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void RegisterListModel::rowInserted(int)
{
    endInsertRows();
}

void RegisterListModel::rowAboutToBeRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void RegisterListModel::rowRemoved(int)
{
    endRemoveRows();
}

void RegisterListModel::aboutToReset()
{
    beginResetModel();
}

void RegisterListModel::reset()
{
    endResetModel();
    emit layoutChangedInGrid();
    emit selectionChangedInGrid();
}

void RegisterListModel::cellChanged(int row, int column)
{
    const QModelIndex at = index(row, column);
    // The Status cell decides the whole row's background.
    if (column == page_.getColumnIndex(kColStatus))
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    else
        emit dataChanged(at, at, {Qt::DisplayRole});
}

void RegisterListModel::columnWidthChanged(int column)
{
    emit columnWidthChangedInGrid(column);
}

void RegisterListModel::selectionChanged()
{
    emit selectionChangedInGrid();
}
