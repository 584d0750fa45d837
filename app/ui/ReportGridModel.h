#pragma once

// A Qt table model over a report grid: the grid's cells are the display
// texts, its column titles the header (a centred column centres its texts),
// and the background of a row is what the owner's colour rule gives for it.
// Nothing is copied: the model answers from the grid and passes on the
// grid's changes as they happen. A change to a cell the colour rule reads
// repaints the whole row.

#include "app/model/window/ColorRef.h"
#include "app/model/pages/ReportGrid.h"

#include <QAbstractTableModel>

#include <functional>

class ReportGridModel : public QAbstractTableModel, public ReportGridListener {
    Q_OBJECT
public:
    // The colour of a row, and whether a column's cells decide it.
    using RowColor = std::function<ColorRef(int row)>;
    using DecidesColor = std::function<bool(int column)>;

    // Listens to the grid until it is destroyed; the grid must outlive it.
    ReportGridModel(ReportGrid& grid, RowColor rowColor, DecidesColor decidesColor, QObject* parent = nullptr);
    ~ReportGridModel() override;

    ReportGrid& grid() const { return grid_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The grid's column widths or selection changed; the view follows.
    void columnWidthChangedInGrid(int column);
    void selectionChangedInGrid();
    // The columns were inserted or the whole grid reset: every width again.
    void layoutChangedInGrid();

private:
    // ReportGridListener
    void columnAboutToBeInserted(int column) override;
    void columnInserted(int column) override;
    void rowAboutToBeInserted(int row) override;
    void rowInserted(int row) override;
    void rowAboutToBeRemoved(int row) override;
    void rowRemoved(int row) override;
    void aboutToReset() override;
    void reset() override;
    void cellChanged(int row, int column) override;
    void columnWidthChanged(int column) override;
    void selectionChanged() override;

    ReportGrid& grid_;
    RowColor rowColor_;
    DecidesColor decidesColor_;
};
