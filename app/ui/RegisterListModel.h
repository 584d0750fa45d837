#pragma once

// A Qt table model over a page's report grid: the grid's cells and titles,
// the page's row colour as the background, which the row's Status cell
// decides.

#include "app/model/pages/RegisterShowPage.h"
#include "app/ui/ReportGridModel.h"

class RegisterListModel : public ReportGridModel {
    Q_OBJECT
public:
    explicit RegisterListModel(RegisterShowPage& page, QObject* parent = nullptr);
};
