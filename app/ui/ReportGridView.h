#pragma once

// A report-style list over a ReportGridModel: full-row selection of several
// rows, grid lines, no editing in place, a hidden column for every width of
// 0. The user's selection goes into the grid and the grid's into the view.

#include <QTableView>

class ReportGridModel;

class ReportGridView : public QTableView {
    Q_OBJECT
public:
    // The model must outlive the view.
    explicit ReportGridView(ReportGridModel* model, QWidget* parent = nullptr);

    ReportGridModel* gridModel() const { return model_; }

private:
    void applyWidths();
    void applyWidth(int column);
    void selectionFromGrid();
    void selectionToGrid();

    ReportGridModel* model_;
    bool syncing_ = false;
};
