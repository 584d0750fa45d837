#pragma once

// A Qt table model over a page's report grid: the grid's cells are the
// display texts, its column titles the header, the page's row colour the
// background. Nothing is copied: the model answers from the grid and passes
// on the grid's changes as they happen.

#include "app/model/RegisterShowPage.h"
#include "app/model/ReportGrid.h"

#include <QAbstractTableModel>

class RegisterListModel : public QAbstractTableModel, public ReportGridListener {
    Q_OBJECT
public:
    // Listens to the page's grid until it is destroyed.
    explicit RegisterListModel(RegisterShowPage& page, QObject* parent = nullptr);
    ~RegisterListModel() override;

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

    RegisterShowPage& page_;
};
