#pragma once

// The contents of a report-style list: columns with a title and a width, rows
// of cell texts, and which rows are selected. A parameter page keeps its list
// here and reads its own cells back (a row's hidden "SerialNum" and "Status"
// lead to its record); a view only draws it. Inserting a column moves the
// cells to its right one place on.
//
// Not locked: one thread (the UI thread) uses a grid. The listener hears of
// every change just before and after it is made, as a Qt item model needs.

#include <string>
#include <unordered_map>
#include <vector>

class ReportGridListener {
public:
    virtual ~ReportGridListener() = default;

    virtual void columnAboutToBeInserted(int column) = 0;
    virtual void columnInserted(int column) = 0;
    virtual void rowAboutToBeInserted(int row) = 0;
    virtual void rowInserted(int row) = 0;
    virtual void rowAboutToBeRemoved(int row) = 0;
    virtual void rowRemoved(int row) = 0;
    // Many changes at once (all rows deleted, a batch of changes).
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
    virtual void cellChanged(int row, int column) = 0;
    virtual void columnWidthChanged(int column) = 0;
    virtual void selectionChanged() = 0;
};

class ReportGrid {
public:
    struct Column {
        std::string title;
        int width = 0;          // pixels; 0 hides the column
        bool centred = false;   // texts centred, else left-aligned
    };

    // Columns. A position outside 0..columnCount() appends.
    int insertColumn(int position, const std::string& title, int width, bool centred = false);
    void setColumnWidth(int column, int width);
    int columnCount() const { return static_cast<int>(columns_.size()); }
    const Column& column(int column) const { return columns_[static_cast<std::size_t>(column)]; }

    // Rows. A position outside 0..rowCount() appends; the row's index back.
    int insertRow(int position);
    // False for a row that does not exist.
    bool deleteRow(int row);
    void deleteAllRows();
    int rowCount() const { return static_cast<int>(rows_.size()); }

    // Cells outside the grid are not set and read as empty.
    void setCell(int row, int column, const std::string& text);
    const std::string& cell(int row, int column) const;

    // Reads a cell's text as a number (a page reads its hidden SerialNum cell
    // this way).
    using CellKey = int (*)(const std::string& text);
    // The first row whose cell in `column` reads as `wanted`; -1 when none.
    // The grid keeps an index for the column and key asked for last, so a
    // look-up does not walk the rows: rows appended since the last look-up
    // are added to it, and any other change of the rows or of that column's
    // cells has it built again at the next look-up.
    int findFirst(int column, CellKey key, int wanted) const;

    // Selection.
    void setSelected(int row, bool selected);
    bool isSelected(int row) const;
    // The first selected row after `row` (-1: from the top); -1 when none.
    int nextSelected(int row = -1) const;
    int firstSelected() const { return nextSelected(-1); }
    std::vector<int> selectedRows() const;
    // Selects exactly the given rows (the view's selection, taken over).
    void selectOnly(const std::vector<int>& rows);

    // Changes between beginBatch and endBatch reach the listener as one reset.
    // Batches may nest.
    void beginBatch();
    void endBatch();

    // The listener is not owned; nullptr for none.
    void setListener(ReportGridListener* listener) { listener_ = listener; }

private:
    struct Row {
        std::vector<std::string> cells;
        bool selected = false;
    };

    // The index behind findFirst: rows [0, rowsIndexed) are in it, each key
    // with the first of its rows.
    struct KeyIndex {
        int column = -1;
        CellKey key = nullptr;
        int rowsIndexed = 0;
        std::unordered_map<int, int> firstRow;
    };

    bool validRow(int row) const { return row >= 0 && row < rowCount(); }
    void forgetKeys() const;
    // The listener, unless a batch collects the changes.
    ReportGridListener* live() const { return batch_ > 0 ? nullptr : listener_; }

    std::vector<Column> columns_;
    std::vector<Row> rows_;
    ReportGridListener* listener_ = nullptr;
    int batch_ = 0;
    mutable KeyIndex keys_;
};
