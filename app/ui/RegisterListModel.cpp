/*
 * Gives ReportGridModel the page's grid and two callbacks holding the page by reference, so the
 * page must outlive their use.
 */
#include "app/ui/RegisterListModel.h"

RegisterListModel::RegisterListModel(RegisterShowPage& page, QObject* parent)
    : ReportGridModel(
        page.grid(), [&page](int row) { return page.rowBackground(row); },
        [&page](int column) { return column == page.getColumnIndex(kColStatus); }, parent)
{
}
