/*
 * Shows a CLundraxDlg as a window. User signals go to the controller, which reports each change by
 * control id to changed(); the sync methods then copy its state into the widgets, with syncing_
 * set so that signals they cause are not taken for the user's. The constructor makes the widgets;
 * start() must follow to initialise, place and show the window. Placement may be finished later,
 * when the window manager's frame appears. The parameter pages are borrowed from the controller
 * and only parented here while shown in tabs.
 */
#include "app/ui/CLundraxDlgView.h"

#include "app/model/window/DialogGeometry.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/AppIcon.h"
#include "app/ui/CProgressDlg.h"
#include "app/ui/ControlNames.h"
#include "app/ui/ControlTexts.h"
#include "app/ui/DialogFont.h"
#include "app/ui/FocusOutChecks.h"
#include "app/ui/RegisterShowPageView.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Built from the corner and the size, since QRect's right() is left + width - 1 and not the outer
// edge.
QRect qrect(const Rect& r)
{
    return QRect(r.left, r.top, r.width(), r.height());
}

// Height of the tab bar's row (and width of its column when vertical).
constexpr int kTabRowSize = 25;

// Gives a page placed in the tab control the controls' font. Its list takes
// the font itself: the list's header does not follow a font that the page
// comes under or is given, only one its list is given.
void giveFont(QWidget& page, const QFont& font)
{
    page.setFont(font);
    for (QAbstractItemView* list : page.findChildren<QAbstractItemView*>())
        list->setFont(font);
}

} // namespace

// The controller and dispatcher are kept by reference and must outlive the view. The controls sit
// in client_, below the menu bar, so the controller's coordinates start under the menu.
CLundraxDlgView::CLundraxDlgView(CLundraxDlg& dlg, UiDispatcher& ui, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint)
    , dlg_(dlg)
    , ui_(ui)
    , menuBar_(new QMenuBar(this))
    , client_(new QWidget(this))
    , checks_(new FocusOutChecks([this](int id) { dlg_.userLeft(id); }, this))
{
    setObjectName(controlName(CLundraxDlg::kDialogId));
    setWindowIcon(lundraxIcon());
    setSizeGripEnabled(false);

    QMenu* help = menuBar_->addMenu(tr("&Help"));
    about_ = help->addAction(QString());
    // Stays hidden until syncWindow gets a text for it from the controller.
    about_->setVisible(false);
    connect(about_, &QAction::triggered, this, [this] { dlg_.onSysCommand(CLundraxDlg::kAboutCommand); });

    client_->setObjectName(QStringLiteral("client"));
    // The filter passes on the client area's size, because the dialog's own height includes the
    // menu bar.
    client_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client_);

    createControls();
    // The menu's height is added so that the client area keeps the height the resource gives.
    resize(MainDialogResource::kClientWidth, MainDialogResource::kClientHeight + menuBar_->sizeHint().height());

    // The window made here is a child of the view and is deleted with it. The controller gets a
    // plain pointer, which the destructor sets back to null.
    dlg_.setProgressWindowMaker([this]() -> ProgressWindow* {
        progress_ = new CProgressDlg(ui_, this);
        return progress_;
    });
    // Set after createControls, so changes are reported only when there are widgets to show them.
    // syncWindow then takes over the window state once, as no report has come for it yet.
    dlg_.setListener([this](int id) { changed(id); });
    syncWindow();
}

CLundraxDlgView::~CLundraxDlgView()
{
    checks_->stop();
    // A RAM worker posts to the progress window, which goes with the view.
    dlg_.waitForWorker();
    // The listener and the maker capture this, and the controller outlives the view. They are
    // cleared only after the worker has finished.
    dlg_.setListener(nullptr);
    dlg_.setProgressWindowMaker(nullptr);
    dlg_.progress = nullptr;
    // The pages belong to the controller: they leave the tab area before it
    // goes, hidden.
    syncing_ = true;
    // Copied because setParent(nullptr) takes each page out of the list that children() refers to.
    // A page left in it would be deleted with tabArea_.
    const QObjectList children = tabArea_->children();
    for (QObject* child : children) {
        if (auto* page = qobject_cast<RegisterShowPageView*>(child)) {
            page->hide();
            page->setParent(nullptr);
        }
    }
}

// Makes one widget for each id the controller lists and enters it in widgets_ before syncControl,
// which finds it there. The ids must include a tree and a tab control, since syncTree, syncTabs
// and others use tree_, tabArea_ and tabBar_ without a null test.
void CLundraxDlgView::createControls()
{
    for (int id : dlg_.controls().ids()) {
        const ControlState& state = dlg_.controls().get(id);
        QWidget* widget = nullptr;
        switch (state.kind) {
        case ControlKind::Edit:
            widget = new QLineEdit(client_);
            break;
        case ControlKind::Button: {
            auto* button = new QPushButton(client_);
            // The window has no OK button: Enter presses nothing, wherever
            // the focus is (Space still presses the focused button).
            button->setAutoDefault(false);
            widget = button;
            break;
        }
        case ControlKind::CheckBox:
            widget = new QCheckBox(client_);
            break;
        case ControlKind::ComboBox:
            widget = new QComboBox(client_);
            break;
        case ControlKind::Label:
            widget = new QLabel(client_);
            break;
        case ControlKind::GroupBox:
            widget = new QGroupBox(client_);
            break;
        case ControlKind::Tree:
            tree_ = new QTreeWidget(client_);
            tree_->setHeaderHidden(true);
            widget = tree_;
            break;
        case ControlKind::TabControl: {
            auto* frame = new QFrame(client_);
            frame->setFrameShape(QFrame::StyledPanel);
            tabArea_ = frame;
            tabBar_ = new QTabBar(frame);
            tabBar_->setObjectName(QStringLiteral("tabs"));
            tabBar_->setExpanding(false);
            tabBar_->setUsesScrollButtons(true);
            tabBar_->hide();
            widget = frame;
            break;
        }
        }
        widget->setObjectName(controlName(id));
        widgets_[id] = widget;
        connectControl(id, widget);
        syncControl(id);
    }
    // Group frames stay behind the controls they hold.
    for (const auto& [id, widget] : widgets_) {
        if (qobject_cast<QGroupBox*>(widget))
            widget->lower();
    }
    syncTree();
    syncTabs();
}

// Chooses by widget type; labels and group boxes match no branch and report nothing. clicked,
// textEdited and activated are not sent when code sets a state, text or index. The signals of the
// tree and the tab bar are, so there syncing_ is what keeps a sync from coming back as user input.
void CLundraxDlgView::connectControl(int id, QWidget* widget)
{
    if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        connect(check, &QCheckBox::clicked, this, [this, id] {
            if (!syncing_)
                dlg_.userClicked(id);
        });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (!syncing_)
                dlg_.userClicked(id);
        });
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        connect(edit, &QLineEdit::textEdited, this, [this, id](const QString& text) {
            if (!syncing_)
                dlg_.userEdited(id, text.toStdString());
        });
        checks_->watch(edit, id);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        connect(combo, &QComboBox::activated, this, [this, id](int index) {
            if (!syncing_)
                dlg_.userSelected(id, index);
        });
    } else if (widget == tree_) {
        // syncTree stores each item's controller handle under Qt::UserRole; a null item gives
        // kNone.
        auto handleOf = [](QTreeWidgetItem* item) {
            return item ? item->data(0, Qt::UserRole).toInt() : TreeState::kNone;
        };
        connect(tree_, &QTreeWidget::itemExpanded, this, [this, handleOf](QTreeWidgetItem* item) {
            if (!syncing_)
                dlg_.userExpanded(handleOf(item), true);
        });
        connect(tree_, &QTreeWidget::itemCollapsed, this, [this, handleOf](QTreeWidgetItem* item) {
            if (!syncing_)
                dlg_.userExpanded(handleOf(item), false);
        });
        connect(tree_, &QTreeWidget::currentItemChanged, this, [this, handleOf](QTreeWidgetItem* item) {
            // Qt sends a null item when nothing is current any more; that is not passed on as a
            // selection.
            if (!syncing_ && item)
                dlg_.userSelectedItem(handleOf(item));
        });
    } else if (widget == tabArea_) {
        connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
            if (!syncing_)
                dlg_.userSelectedTab(index);
        });
    }
}

QWidget* CLundraxDlgView::control(int id) const
{
    auto it = widgets_.find(id);
    return it == widgets_.end() ? nullptr : it->second;
}

// Gives nullptr for a handle without an item. syncTree relies on this twice: a parent not found
// makes a top-level item, and a selection not found leaves no current item.
QTreeWidgetItem* CLundraxDlgView::treeItem(TreeState::Handle handle) const
{
    auto it = treeItems_.find(handle);
    return it == treeItems_.end() ? nullptr : it->second;
}

// Offers the controller a rectangle centred in the work area, then applies the one it holds after
// onInitDialog. A 900 x 640 window in a 1920 x 1040 area starts 510 across and 200 down; one
// larger than the area starts at its corner, as the offsets never go below 0.
void CLundraxDlgView::start()
{
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    const QSize size = frameGeometry().size();
    dlg_.setWindowRect(rectAt(area.x() + std::max(0, (area.width() - size.width()) / 2),
                              area.y() + std::max(0, (area.height() - size.height()) / 2), size.width(),
                              size.height()));
    dlg_.onInitDialog();
    applyPlacement();
    // Set before show(), because the move, resize and paint events that follow it test this flag.
    framePending_ = true;
    show();
    // The frame may already be there when show() returns; otherwise the move, resize or paint
    // handler finishes the placement.
    if (frameGeometry() != geometry())
        finishPlacement(true);
}

// Finishes the placement once: the first caller does the work and later ones return. With framed
// true the window is placed anew with its frame counted in.
void CLundraxDlgView::finishPlacement(bool framed)
{
    // A window manager frames the window once it is shown: the frame goes
    // inside the work area too. Only then is the window maximised, so that
    // restored it comes back framed inside the work area.
    if (!framePending_)
        return;
    // Cleared first, since the move and resize in applyPlacement can lead back here through
    // moveEvent and resizeEvent.
    framePending_ = false;
    if (framed) {
        const QRect frame = frameGeometry();
        // The controller gets the framed rectangle, placeWindow works on it, and applyPlacement
        // reads the result back from window().rect.
        dlg_.setWindowRect(rectAt(frame.x(), frame.y(), frame.width(), frame.height()));
        dlg_.placeWindow();
        applyPlacement();
    }
    if (dlg_.window().maximized)
        showMaximized();
}

// The controller's rectangle includes the frame. move() places the frame's corner, but resize()
// sets the size inside it, so the frame's share is taken off: 816 wide with 8 pixels on each side
// gives 816 - 16 = 800. Where there is no frame yet the share is 0.
void CLundraxDlgView::applyPlacement()
{
    const Rect r = dlg_.window().rect;
    const QRect frame = frameGeometry();
    const QRect inner = geometry();
    const int extraW = frame.width() - inner.width();
    const int extraH = frame.height() - inner.height();
    move(r.left, r.top);
    resize(std::max(1, r.width() - extraW), std::max(1, r.height() - extraH));
}

// The dialog's own id stands for the window state, such as caption, font and ending. The tree
// needs a second step because its items are held apart from its control state.
void CLundraxDlgView::changed(int id)
{
    if (id == CLundraxDlg::kDialogId)
        syncWindow();
    else if (id == kPhaseTree) {
        syncControl(id);
        syncTree();
    } else
        syncControl(id);   // the tab control's takes its tabs and pages along
}

// Copies one control's state into its widget. The geometry comes first, because a label's text is
// cut to its new width. syncing_ goes back to its former value instead of to false, since syncs
// nest: the tab control's branch calls syncTabs, which sets the flag too.
void CLundraxDlgView::syncControl(int id)
{
    QWidget* widget = control(id);
    if (!widget)
        return;
    const ControlState& state = dlg_.controls().get(id);
    const bool wasSyncing = syncing_;
    syncing_ = true;
    widget->setGeometry(qrect(state.rect));
    widget->setEnabled(state.enabled);
    widget->setVisible(state.visible);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        showEditText(*edit, state.text);
        edit->setReadOnly(state.readOnly);
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setText(controlCaption(state.text));
        check->setChecked(state.checked);
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        button->setText(controlCaption(state.text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // A text wider than its label (a long firmware id) ends in "..." and
        // shows whole as the label's tip.
        const QString text = QString::fromStdString(state.text);
        const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, label->width());
        label->setText(shown);
        label->setToolTip(shown == text ? QString() : text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(controlCaption(state.text));
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        QStringList items;
        for (const std::string& item : state.items)
            items.append(QString::fromStdString(item));
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown.append(combo->itemText(i));
        // The list is refilled only when its texts differ. The index is set in either case, since
        // clear() loses the selection; -1 shows no item.
        if (shown != items) {
            combo->clear();
            combo->addItems(items);
        }
        combo->setCurrentIndex(state.current);
    } else if (widget == tabArea_) {
        syncTabs();
    }
    syncing_ = wasSyncing;
}

// Rebuilds the items only when the list of handles has changed; otherwise it just updates texts,
// expansion and selection. items() must list a parent before its children, because the parent's
// item is looked up while the child's is made.
void CLundraxDlgView::syncTree()
{
    const TreeState& tree = dlg_.tree();
    const bool wasSyncing = syncing_;
    syncing_ = true;
    const std::vector<TreeState::Handle> shape = tree.items();
    if (shape != treeShape_) {
        tree_->clear();
        // clear() has deleted the items, so the old pointers must go before treeItem looks up a
        // parent.
        treeItems_.clear();
        for (TreeState::Handle handle : shape) {
            QTreeWidgetItem* parent = treeItem(tree.parent(handle));
            auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
            item->setData(0, Qt::UserRole, handle);
            treeItems_[handle] = item;
        }
        treeShape_ = shape;
    }
    for (TreeState::Handle handle : shape) {
        QTreeWidgetItem* item = treeItems_[handle];
        item->setText(0, QString::fromStdString(tree.text(handle)));
        item->setExpanded(tree.isExpanded(handle));
    }
    tree_->setCurrentItem(treeItem(tree.selected()));
    syncing_ = wasSyncing;
}

// Brings side, texts, current tab and size of the bar in line with the controller, then places the
// pages. The bar is 25 pixels thick for each row of tabs: two rows make it 50 high along the top,
// or 50 wide at the left when vertical.
void CLundraxDlgView::syncTabs()
{
    const TabState& tabs = dlg_.tabs();
    const bool wasSyncing = syncing_;
    syncing_ = true;
    QStringList texts;
    for (const std::string& t : tabs.texts())
        texts.append(QString::fromStdString(t));
    QStringList shown;
    for (int i = 0; i < tabBar_->count(); ++i)
        shown.append(tabBar_->tabText(i));
    tabBar_->setShape(tabs.vertical() ? QTabBar::RoundedWest : QTabBar::RoundedNorth);
    if (shown != texts) {
        // Removing and adding tabs moves the current one, so it is set again below. A negative
        // current leaves the bar's own choice.
        while (tabBar_->count() > 0)
            tabBar_->removeTab(tabBar_->count() - 1);
        for (const QString& t : texts)
            tabBar_->addTab(t);
    }
    if (tabs.current() >= 0)
        tabBar_->setCurrentIndex(tabs.current());
    const QSize area = tabArea_->size();
    const int row = kTabRowSize * tabs.rows();
    tabBar_->setGeometry(tabs.vertical() ? QRect(0, 0, row, area.height()) : QRect(0, 0, area.width(), row));
    tabBar_->setVisible(tabs.count() > 0);
    syncing_ = wasSyncing;
    syncPages();
}

// Places and shows the views of the controller's pages, the favourite page included. A page
// outside the tabs is hidden but keeps its parent. A page listed more than once in area.shown is
// visible if one of its entries is, and the favourite's own two flags add to what the list says.
void CLundraxDlgView::syncPages()
{
    const CLundraxDlg::PageArea& area = dlg_.pageArea();
    const QRect rect = qrect(area.rect);
    std::vector<ParameterPage*> pages;
    for (const auto& page : dlg_.controller.pages)
        pages.push_back(page.get());
    ParameterPage* favorite = dlg_.controller.favoritePage.get();
    if (favorite)
        pages.push_back(favorite);

    for (ParameterPage* page : pages) {
        RegisterShowPage* showPage = RegisterShowPageFactory::pageOf(page);
        RegisterShowPageView* view = showPage ? RegisterShowPageView::of(*showPage) : nullptr;
        // A page with no view to show is passed over.
        if (!view)
            continue;
        bool inTabs = false;
        bool visible = false;
        for (std::size_t i = 0; i < area.shown.size(); ++i) {
            if (area.shown[i] == page) {
                inTabs = true;
                visible = visible || area.visible[i];
            }
        }
        if (page == favorite) {
            inTabs = inTabs || area.favoriteInTabs;
            visible = visible || area.favoriteVisible;
        }
        if (inTabs) {
            // Done only when the parent changes: setParent hides the view, and the setVisible
            // below shows it again where wanted.
            if (view->parentWidget() != tabArea_) {
                view->setParent(tabArea_);
                giveFont(*view, client_->font());
            }
            view->setGeometry(rect);
        }
        view->setVisible(inTabs && visible);
    }
}

// Takes over the caption, the About entry and the font, and closes the dialog once the controller
// has ended. It calls done directly because accept and reject are overridden here to ask the
// controller. The isVisible test keeps a later report from finishing a closed window again.
void CLundraxDlgView::syncWindow()
{
    const CLundraxDlg::WindowState& w = dlg_.window();
    setWindowTitle(QString::fromStdString(w.caption));
    about_->setText(QString::fromStdString(w.aboutMenuText));
    about_->setVisible(!w.aboutMenuText.empty());
    syncFont();
    if (w.ended && isVisible())
        QDialog::done(w.endedWithOk ? QDialog::Accepted : QDialog::Rejected);
}

// Tries the controller's font size first and goes down a pixel at a time until the captions fit or
// the minimum is reached, where they may still be too wide. If 14 is asked for and 12 is the first
// to fit, it tests 14, 13 and 12. Each call starts again from the full size, so the font grows
// back when the window does.
void CLundraxDlgView::syncFont()
{
    int pixels = dlg_.window().fontPixels;
    while (pixels > geometry::kMinFontPixels && !captionsFit(dialogFont(pixels)))
        --pixels;
    // Most of the work ends here when the size is unchanged, as on many resizes.
    if (client_->font().pixelSize() == pixels)
        return;
    client_->setFont(dialogFont(pixels));
    for (QObject* child : tabArea_->children()) {
        if (auto* page = qobject_cast<RegisterShowPageView*>(child))
            giveFont(*page, client_->font());
    }
    // Labels shorten their texts to the new font.
    for (const auto& [id, widget] : widgets_) {
        if (qobject_cast<QLabel*>(widget))
            syncControl(id);
    }
}

// Measures the captions given in the dialog resource, not the controller's current texts, so a
// long text set later does not shrink the font for the whole window. Controls without a widget or
// a caption are left out, and so are widgets whose captionRoom is negative.
bool CLundraxDlgView::captionsFit(const QFont& font) const
{
    const QFontMetrics metrics(font);
    for (const MainDialogResource::Control& c : MainDialogResource::controls()) {
        const QWidget* widget = control(c.id);
        if (!widget || c.state.text.empty())
            continue;
        const int room = captionRoom(*widget);
        if (room >= 0 && metrics.horizontalAdvance(QString::fromStdString(c.state.text)) > room)
            return false;
    }
    return true;
}

// Hands the decision to the controller instead of closing. The id passed is 0 when the focus is on
// no control of widgets_, for example inside a page.
void CLundraxDlgView::accept()
{
    int focused = 0;
    for (const auto& [id, widget] : widgets_) {
        if (widget == focusWidget())
            focused = id;
    }
    dlg_.onOK(focused);
}

// Esc comes here. The window closes only if the controller ends, which syncWindow then carries
// out.
void CLundraxDlgView::reject()
{
    dlg_.onCancel();
}

// Asks the controller only while it has not ended, so a close event after the end is accepted
// without asking again. The base version is not called, as it would go through reject.
void CLundraxDlgView::closeEvent(QCloseEvent* event)
{
    if (!dlg_.window().ended)
        dlg_.onClose();
    // The dialog stays when the user keeps it for changes not saved.
    if (dlg_.window().ended)
        event->accept();
    else
        event->ignore();
}

void CLundraxDlgView::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // Minimised, the client area counts as 0 x 0; restored, as its size.
    if (isMinimized()) {
        // While this is set, eventFilter reports no resizes. It also limits the report below to a
        // return from minimised; maximising is reported by its resize.
        minimized_ = true;
        dlg_.onSize(0, 0);
    } else if (minimized_) {
        minimized_ = false;
        dlg_.onSize(client_->width(), client_->height());
    }
}

// The frame can first show itself in a move or in a resize, so both handlers look for a frame
// geometry that differs from the inner one.
void CLundraxDlgView::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    if (framePending_ && frameGeometry() != geometry())
        finishPlacement(true);
}

void CLundraxDlgView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (framePending_ && frameGeometry() != geometry())
        finishPlacement(true);
}

// Watches client_ and returns false, so the events still reach it. The unframed placement is left
// to a zero timer, which keeps the window from being maximised in the middle of a paint. Several
// paints may each start a timer, but finishPlacement acts only on the first.
bool CLundraxDlgView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_) {
        if (event->type() == QEvent::Resize && !minimized_) {
            dlg_.onSize(client_->width(), client_->height());
            // The controls have moved: the captions may need a smaller font.
            syncFont();
        } else if (event->type() == QEvent::Paint) {
            // Drawn without a frame: none is coming (no window manager).
            if (framePending_)
                QTimer::singleShot(0, this, [this] { finishPlacement(false); });
            dlg_.onPaint();
        }
    }
    return false;
}
