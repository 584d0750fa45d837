#pragma once

// Controller tests whose pages have their Qt windows, with the Qt dispatcher.

#include "app/ui/QtUiDispatcher.h"
#include "app/ui/RegisterListModel.h"
#include "app/ui/RegisterShowPageView.h"
#include "tests/app/model/pages/PageTestSupport.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QColor>
#include <QTableView>

class QtPageTest : public PageTest {
protected:
    UiDispatcher& uiDispatcher() override { return qtUi; }
    PageWindowFactory* windowFactory() override { return &views; }

    RegisterShowPageView* viewOf(const std::string& name) const
    {
        RegisterShowPage* p = showPage(name);
        return p ? RegisterShowPageView::of(*p) : nullptr;
    }

    // What the view shows in a cell, and a row's background.
    static QString shown(const RegisterShowPageView& view, int row, int column)
    {
        return view.model()->index(row, column).data(Qt::DisplayRole).toString();
    }
    static QColor background(const RegisterShowPageView& view, int row)
    {
        return view.model()->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    }

    static inline const QColor kWhite{255, 255, 255};
    static inline const QColor kGrey{100, 100, 100};

    QtUiDispatcher qtUi;
    RegisterShowPageViewFactory views;
};
