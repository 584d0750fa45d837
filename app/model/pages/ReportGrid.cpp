/*
 * Edits a grid of text cells and tells one listener of it: row and column moves get a call before
 * and one after, while cell, width and selection changes get a single call afterwards. Inside a
 * batch live() returns null, so these calls fall silent and the outermost batch reports one reset
 * instead. findFirst fills its key index lazily, and a method that moves indexed rows or alters
 * indexed cells has to drop it through forgetKeys.
 */
#include "app/model/pages/ReportGrid.h"

#include <algorithm>

namespace {

// Lets cell() return a reference for a position outside the grid, which a local string could not
// outlive.
const std::string kEmpty;

} // namespace

int ReportGrid::insertColumn(int position, const std::string& title, int width, bool centred)
{
    if (position < 0 || position > columnCount())
        position = columnCount();
    if (ReportGridListener* l = live())
        l->columnAboutToBeInserted(position);
    columns_.insert(columns_.begin() + position, Column{title, width, centred});
    // Column numbers from the position on shift, so an index kept for column 3 would describe
    // another column's texts after an insertion at 1.
    forgetKeys();
    // Each row must hold as many cells as there are columns: cell() checks the column against
    // columns_ and then indexes the row without a further check.
    for (Row& r : rows_)
        r.cells.insert(r.cells.begin() + position, std::string());
    if (ReportGridListener* l = live())
        l->columnInserted(position);
    return position;
}

void ReportGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnCount())
        return;
    columns_[static_cast<std::size_t>(column)].width = width;
    if (ReportGridListener* l = live())
        l->columnWidthChanged(column);
}

int ReportGrid::insertRow(int position)
{
    if (position < 0 || position > rowCount())
        position = rowCount();
    if (ReportGridListener* l = live())
        l->rowAboutToBeInserted(position);
    // A row appended is added to the look-up index when next asked for.
    if (position < keys_.rowsIndexed)
        forgetKeys();
    Row row;
    row.cells.resize(columns_.size());
    rows_.insert(rows_.begin() + position, std::move(row));
    if (ReportGridListener* l = live())
        l->rowInserted(position);
    return position;
}

bool ReportGrid::deleteRow(int row)
{
    if (!validRow(row))
        return false;
    if (ReportGridListener* l = live())
        l->rowAboutToBeRemoved(row);
    rows_.erase(rows_.begin() + row);
    // With rows 0 to 4 indexed, deleting row 2 moves rows 3 and 4, so the index goes; a row at or
    // beyond rowsIndexed is not in it and moves no indexed row.
    if (row < keys_.rowsIndexed)
        forgetKeys();
    if (ReportGridListener* l = live())
        l->rowRemoved(row);
    return true;
}

void ReportGrid::deleteAllRows()
{
    if (ReportGridListener* l = live())
        l->aboutToReset();
    rows_.clear();
    forgetKeys();
    if (ReportGridListener* l = live())
        l->reset();
}

void ReportGrid::setCell(int row, int column, const std::string& text)
{
    if (!validRow(row) || column < 0 || column >= columnCount())
        return;
    std::string& cell = rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
    // Equal text ends here, which keeps the index and spares the listener a call.
    if (cell == text)
        return;
    cell = text;
    if (column == keys_.column && row < keys_.rowsIndexed)
        forgetKeys();
    if (ReportGridListener* l = live())
        l->cellChanged(row, column);
}

const std::string& ReportGrid::cell(int row, int column) const
{
    if (!validRow(row) || column < 0 || column >= columnCount())
        return kEmpty;
    return rows_[static_cast<std::size_t>(row)].cells[static_cast<std::size_t>(column)];
}

int ReportGrid::findFirst(int column, CellKey key, int wanted) const
{
    if (column != keys_.column || key != keys_.key) {
        forgetKeys();
        keys_.column = column;
        keys_.key = key;
    }
    // Goes on where the last look-up stopped. emplace leaves an existing key alone, so with keys
    // 7, 9, 7 in rows 0 to 2, key 7 stays at row 0.
    for (; keys_.rowsIndexed < rowCount(); ++keys_.rowsIndexed)
        keys_.firstRow.emplace(key(cell(keys_.rowsIndexed, column)), keys_.rowsIndexed);
    const auto found = keys_.firstRow.find(wanted);
    return found == keys_.firstRow.end() ? -1 : found->second;
}

void ReportGrid::forgetKeys() const
{
    keys_.rowsIndexed = 0;
    keys_.firstRow.clear();
}

void ReportGrid::setSelected(int row, bool selected)
{
    if (!validRow(row) || rows_[static_cast<std::size_t>(row)].selected == selected)
        return;
    rows_[static_cast<std::size_t>(row)].selected = selected;
    if (ReportGridListener* l = live())
        l->selectionChanged();
}

bool ReportGrid::isSelected(int row) const
{
    return validRow(row) && rows_[static_cast<std::size_t>(row)].selected;
}

int ReportGrid::nextSelected(int row) const
{
    for (int i = std::max(row + 1, 0); i < rowCount(); ++i) {
        if (rows_[static_cast<std::size_t>(i)].selected)
            return i;
    }
    return -1;
}

std::vector<int> ReportGrid::selectedRows() const
{
    std::vector<int> out;
    for (int i = firstSelected(); i >= 0; i = nextSelected(i))
        out.push_back(i);
    return out;
}

void ReportGrid::selectOnly(const std::vector<int>& rows)
{
    bool changed = false;
    // Marking flags first makes duplicates and rows outside the grid harmless, and lets one pass
    // both select and deselect.
    std::vector<bool> wanted(rows_.size(), false);
    for (int r : rows) {
        if (validRow(r))
            wanted[static_cast<std::size_t>(r)] = true;
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].selected != wanted[i]) {
            rows_[i].selected = wanted[i];
            changed = true;
        }
    }
    if (changed) {
        if (ReportGridListener* l = live())
            l->selectionChanged();
    }
}

void ReportGrid::beginBatch()
{
    // Uses listener_ directly, because the raised count already makes live() return null.
    if (batch_++ == 0 && listener_)
        listener_->aboutToReset();
}

void ReportGrid::endBatch()
{
    // A surplus call at depth 0 does nothing; going from 2 to 1 stays silent, and only 1 to 0
    // reports the reset.
    if (batch_ > 0 && --batch_ == 0 && listener_)
        listener_->reset();
}
