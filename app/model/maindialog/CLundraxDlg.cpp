/*
 * Keeps the main window's state in plain objects and changes it in answer to set-up, resizes, user
 * actions and posted messages. The user calls first update controls_, tree_ or tabs_, then run the
 * handler stored for the control id and event, or the matching tree or tab method. The tabs and
 * the placed pages are rebuilt from controller.pages, which owns the pages; pageArea_ only points
 * to them. Changes reach the view through notify, with a control's id or kDialogId for the window.
 * onInitDialog must run before resizes have an effect, and the worker is waited for before the
 * dialog ends or is destroyed.
 */
#include "app/model/maindialog/CLundraxDlg.h"

#include "app/model/dialogs/CloseQuestion.h"
#include "app/model/window/DialogGeometry.h"
#include "app/model/settings/Favorites.h"
#include "app/model/dialogs/ProgressState.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/model/settings/SettingsKeys.h"
#include "platform/Version.h"

#include <algorithm>
#include <cstdio>

namespace {

// Width of a page's off-line address column for tables from ".csv" files.
constexpr int kAddressColumnWidth = 100;

} // namespace

CLundraxDlg::CLundraxDlg(UserPrompt& prompt, UiDispatcher& ui, PageFactory& pages)
    : prompt(prompt)
    , ui(ui)
    , controller(prompt, pages)
    , onlineSettingsFile_(settings::onlineToolIni())
{
    // notify does nothing until setListener has been called, so the changes createControls makes
    // below reach no view. The view has to read the initial state itself.
    controls_.setListener([this](int id) { notify(id); });
    tree_.setListener([this] { notify(kPhaseTree); });
    tabs_.setListener([this] { notify(kTabControl); });
    createControls();
    registerHandlers();
}

CLundraxDlg::~CLundraxDlg()
{
    // The worker uses the controller, its pages and the progress window.
    waitForWorker();
}

void CLundraxDlg::createControls()
{
    for (const MainDialogResource::Control& c : MainDialogResource::controls())
        controls_.add(c.id, c.state);
}

void CLundraxDlg::registerHandlers()
{
    setHandler(kAllMode, ControlEvent::Clicked, [this] { toggleAllMode(); });
    registerCommandHandlers();
    registerDeviceHandlers();
    registerDiffHandler();
}

// ---------------------------------------------------------------------------
// Set-up, window events and the end

void CLundraxDlg::setWindowRect(const Rect& rect)
{
    // window_ is a plain struct that reports nothing by itself, so code that changes it must call
    // notify(kDialogId) afterwards, as here.
    window_.rect = rect;
    notify(kDialogId);
}

std::string CLundraxDlg::baseCaptionOf(const std::string& caption, const std::string& version)
{
    return caption + " " + version;
}

// Call after setWindowRect and setProgressWindowMaker: the rectangle set there is the one placed
// on the work area, and the maker is called from here.
void CLundraxDlg::onInitDialog()
{
    // The tab control is bound: resizes count from here on.
    tabControlReady_ = true;

    window_.aboutMenuText = kAboutMenuText;

    for (int id : {kEditId, kSetPinOrder, kPinOrderLabel, kRxPinOrder, kTxPinOrder})
        controls_.enable(id, false);

    // The base caption is kept apart from the shown one, so that buildCaption can append a table
    // name afresh each time instead of to a caption that already has one. An empty version leaves
    // a trailing blank.
    baseCaption_ = baseCaptionOf(window_.caption, platform::programFileVersion());
    window_.caption = baseCaption_;

    const settings::OfflineToolKeys offline(offlineSettingsFile());
    displayDirection_ = offline.direction();
    autoBack = offline.autoBack();

    progress = makeProgress_ ? makeProgress_() : nullptr;

    queryRecal_ = settings::OnlineToolKeys(onlineSettingsFile_).queryRecal();

    controller.favoriteNames = favorites::split(offline.myFavorite());

    controls_.setChecked(kAutoBackUp, autoBack != 0);
    controls_.setChecked(kMtu, controller.burnSettings().mtu != 0);

    tabs_.setVertical(displayDirection_ != 0);

    const Rect workArea = prompt.workArea();
    window_.rect = geometry::placeOnWorkArea(window_.rect, workArea);
    window_.maximized = geometry::maximiseOnWorkArea(workArea);

    allMode_ = false;
    favoritesView_ = false;
    controls_.enable(kAllMode, false);
    controls_.enable(kMyFavorites, false);
    busy = 0;

    controls_.setReadOnly(kBackUpPath, true);

    resetImageCombo();
    controller.setBinSelection(0);

    notify(kDialogId);
}

void CLundraxDlg::placeWindow()
{
    window_.rect = geometry::placeOnWorkArea(window_.rect, prompt.workArea());
    notify(kDialogId);
}

bool CLundraxDlg::onSysCommand(int command)
{
    // The mask drops the low four bits, which the system may use for itself in a window menu
    // command: 0x13 & 0xFFF0 is 0x10 and matches, 0x20 does not.
    if ((command & 0xFFF0) != kAboutCommand)
        return false;
    prompt.runModal(about_);
    return true;
}

void CLundraxDlg::onPaint()
{
    // This only hides. With a table from a ".csv" file the two buttons stay as they are, shown or
    // not.
    if (!controller.isOfflineTableCsv()) {
        controls_.show(kDeleteRecord, false);
        controls_.show(kAddRecord, false);
    }
}

void CLundraxDlg::onSize(int width, int height)
{
    if (!tabControlReady_)
        return;
    if (!sizeKnown_) {
        sizeKnown_ = true;
        // A client narrower than the resource's (a small work area) takes
        // the controls across with it, so that none stands outside.
        drawnWidth_ = std::max(width, MainDialogResource::kClientWidth);
        drawnHeight_ = height;
        // With a client at least as wide as the resource's, drawnWidth_ equals width and nothing
        // moves. If the resource were 1000 wide and the client 800, the controls would go across
        // at 800 to 1000. The same height on both sides keeps them unchanged downwards.
        if (width > 0 && height > 0)
            scaleControls(drawnWidth_, height, width, height);
        previousWidth_ = width;
        previousHeight_ = height;
        const Rect client = rectAt(0, 0, width, height);
        // The order counts: the tree's place is worked out from the scaled rectangle of
        // kStartAddress, the tab control's from the tree, and layoutPages reads the tab control's.
        const Rect tree = geometry::firstTreeRect(client, controls_.rect(kStartAddress));
        controls_.setRect(kPhaseTree, tree);
        controls_.setRect(kTabControl, geometry::firstTabRect(client, tree));
        layoutPages();
        scaleFont(width, height);
        return;
    }
    // A minimised window reports 0 x 0, and a ratio to or from zero has no meaning. The controls
    // therefore keep their rectangles, and going from 800 x 600 to 0 x 0 and back leaves them
    // where they were.
    if (previousWidth_ > 0 && previousHeight_ > 0 && width > 0 && height > 0)
        scaleControls(previousWidth_, previousHeight_, width, height);
    previousWidth_ = width;
    previousHeight_ = height;
    layoutPages();
    scaleFont(width, height);
}

void CLundraxDlg::scaleControls(int oldWidth, int oldHeight, int newWidth, int newHeight)
{
    for (int id = kFirstScaledControl; id <= kLastScaledControl; ++id) {
        if (controls_.exists(id))
            controls_.setRect(id, geometry::scaleRect(controls_.rect(id), oldWidth, oldHeight, newWidth, newHeight));
    }
}

void CLundraxDlg::scaleFont(int width, int height)
{
    // Minimised, the font stays as it was.
    if (width <= 0 || height <= 0 || drawnWidth_ <= 0 || drawnHeight_ <= 0)
        return;
    // Worked out from the drawn size and the resource's font, not from the previous size, so
    // rounding does not build up over many resizes.
    const int pixels =
        geometry::scaledFontPixels(MainDialogResource::kFontPixels, width, height, drawnWidth_, drawnHeight_);
    if (pixels == window_.fontPixels)
        return;
    window_.fontPixels = pixels;
    notify(kDialogId);
}

void CLundraxDlg::onClose()
{
    // Asked before the favourites are written, so that No leaves the settings file untouched as
    // well.
    if (!mayDiscardUnsavedImages())
        return;
    settings::OfflineToolKeys(offlineSettingsFile()).setMyFavorite(favorites::join(controller.favoriteNames));
    endDialog(false);
}

void CLundraxDlg::onCancel()
{
    if (mayDiscardUnsavedImages())
        endDialog(false);
}

bool CLundraxDlg::mayDiscardUnsavedImages()
{
    return closequestion::mayClose(prompt, unsavedImageNames());
}

void CLundraxDlg::onOK(int focusedControl)
{
    if (focusedControl == kOkControl)
        endDialog(true);
}

void CLundraxDlg::resetImageCombo()
{
    controls_.resetItems(kImageCombo);
    controls_.addItem(kImageCombo, kAllBinFiles);
    controls_.setCurrent(kImageCombo, 0);
    controls_.enable(kImageCombo, false);
}

void CLundraxDlg::endDialog(bool ok)
{
    // Everything goes once the dialog has ended.
    waitForWorker();
    // Both flags are set before the notification, so a listener that reacts to the end reads the
    // final result.
    window_.ended = true;
    window_.endedWithOk = ok;
    notify(kDialogId);
}

std::string CLundraxDlg::buildCaption() const
{
    const std::string& name = controls_.text(kOfflineTableName);
    return name.empty() ? baseCaption_ : baseCaption_ + " " + name;
}

void CLundraxDlg::showCaption()
{
    const std::string caption = buildCaption();
    if (caption == window_.caption)
        return;
    window_.caption = caption;
    notify(kDialogId);
}

// ---------------------------------------------------------------------------
// Pages, tabs and the phase tree

void CLundraxDlg::setColumn0Width(ParameterPage* page)
{
    if (RegisterShowPage* p = RegisterShowPageFactory::pageOf(page))
        p->setColumnWidth(kColOfflineAddress, controller.isOfflineTableCsv() ? kAddressColumnWidth : 0);
}

void CLundraxDlg::placeShown(ParameterPage* page)
{
    // shown and visible grow together and share their index. A page starts hidden until
    // showShownPage sets its flag.
    pageArea_.shown.push_back(page);
    pageArea_.visible.push_back(false);
    notify(kTabControl);
}

void CLundraxDlg::hideShownPages()
{
    pageArea_.visible.assign(pageArea_.shown.size(), false);
    notify(kTabControl);
}

void CLundraxDlg::showShownPage(int index)
{
    // Callers may pass the current tab's index or 0 without checking that there is a page; an
    // index outside the list changes nothing.
    if (index < 0 || index >= static_cast<int>(pageArea_.shown.size()))
        return;
    pageArea_.visible[static_cast<std::size_t>(index)] = true;
    notify(kTabControl);
}

// Call clearTabsAndTree first when replacing pages, since tabs and placed pages are only appended
// here. In All mode just the first page is placed, without a tab, and the tree is not filled.
void CLundraxDlg::buildTabsAndTree()
{
    if (!allMode_) {
        tree_.clear();
        groupItems_[kGroupAll] = tree_.insert("All");
        for (int n = 1; n <= 3; ++n)
            groupItems_[kGroupPhase1 + n - 1] = tree_.insert("Phase " + std::to_string(n), groupItems_[kGroupAll]);
        groupItems_[kGroupUnknown] = tree_.insert("Unknown", groupItems_[kGroupAll]);
        groupExpanded_.fill(false);
        currentGroupItem_ = TreeState::kNone;
    }

    for (const auto& owned : controller.pages) {
        ParameterPage* page = owned.get();
        placeShown(page);
        if (!allMode_) {
            tabs_.append(page->getName());
            const int tabIndex = tabs_.count() - 1;
            int phase = 0;
            if (RegisterShowPage* p = RegisterShowPageFactory::pageOf(page)) {
                // The phase must be loaded before it is read. addPhaseTabs later relies on the
                // value loaded here and does not load it again.
                p->loadParmPhase();
                phase = p->getPhase();
            }
            // Phase 2 gives kGroupPhase1 + 1, which is kGroupPhase2. This needs the three phase
            // values of Group to stay consecutive. A phase outside 1 to 3, or a page that is no
            // RegisterShowPage, goes under "Unknown".
            const Group group = phase >= 1 && phase <= 3 ? static_cast<Group>(kGroupPhase1 + phase - 1) : kGroupUnknown;
            tree_.insert(std::to_string(tabIndex) + " " + page->getName(), groupItems_[group]);
        }
        setColumn0Width(page);
        if (allMode_)
            break;
    }

    pageArea_.favoriteInTabs = controller.favoritePage != nullptr;
    layoutPages();
    showShownPage(0);
}

void CLundraxDlg::clearTabsAndTree(bool clearTree)
{
    tabs_.clear();
    if (clearTree)
        tree_.clear();
    pageArea_.shown.clear();
    pageArea_.visible.clear();
    notify(kTabControl);
}

void CLundraxDlg::addPhaseTabs(TreeState::Handle groupItem)
{
    // The phase is taken from the last character of the group's text: "Phase 2" gives 2, and
    // "Unknown" ends in no digit and gives 0. Renaming the groups in buildTabsAndTree can
    // therefore change which pages are found. The pages are added to those already placed, so a
    // caller that wants this group alone clears first.
    const std::string text = tree_.text(groupItem);
    const char last = text.empty() ? '\0' : text.back();
    const int phase = last >= '0' && last <= '9' ? last - '0' : 0;
    for (const auto& owned : controller.pages) {
        ParameterPage* page = owned.get();
        RegisterShowPage* p = RegisterShowPageFactory::pageOf(page);
        if (!allMode_ && p && p->getPhase() == phase) {
            placeShown(page);
            tabs_.append(page->getName());
        }
        setColumn0Width(page);
    }
    pageArea_.favoriteInTabs = controller.favoritePage != nullptr;
    layoutPages();
    showShownPage(0);
}

void CLundraxDlg::addAllGroupTabs()
{
    // Each call appends, so the tabs run group by group and not in the controller's order. Each
    // call also shows index 0, which stays the same page once one has been placed.
    for (Group g : {kGroupUnknown, kGroupPhase1, kGroupPhase2, kGroupPhase3})
        addPhaseTabs(groupItems_[g]);
}

void CLundraxDlg::layoutPages()
{
    const Rect tab = controls_.rect(kTabControl);
    // The rectangle starts at 0, 0 because pages are placed relative to the tab control, not the
    // dialog. It depends on the number of tab rows, so it is worked out again after tabs are
    // added.
    const Rect r = geometry::pageRect(rectAt(0, 0, tab.width(), tab.height()), tabs_.vertical(), tabs_.rows());
    if (r == pageArea_.rect)
        return;
    pageArea_.rect = r;
    notify(kTabControl);
}

void CLundraxDlg::toggleAllMode()
{
    controls_.setChecked(kMyFavorites, false);
    pageArea_.favoriteVisible = false;
    favoritesView_ = false;
    // Flipped before the rebuild, because buildTabsAndTree reads it to choose between the single
    // page and the full set of tabs.
    allMode_ = !allMode_;
    clearTabsAndTree(true);
    buildTabsAndTree();
}

CLundraxDlg::Group CLundraxDlg::groupOf(TreeState::Handle item) const
{
    if (item == TreeState::kNone)
        return kGroupCount;
    for (int g = 0; g < kGroupCount; ++g) {
        if (groupItems_[g] == item)
            return static_cast<Group>(g);
    }
    return kGroupCount;
}

void CLundraxDlg::onTreeItemExpanding(TreeState::Handle item)
{
    const Group group = groupOf(item);
    if (group == kGroupCount)
        return;
    // The flag flips at each notification for the group, whether it opens or closes. When it turns
    // true the tabs are rebuilt; when it turns false they stay as they are.
    groupExpanded_[group] = !groupExpanded_[group];
    if (!groupExpanded_[group])
        return;
    clearTabsAndTree(false);
    if (group == kGroupAll)
        addAllGroupTabs();
    else
        addPhaseTabs(item);
    currentGroupItem_ = item;
}

void CLundraxDlg::onTreeSelChanged(TreeState::Handle item)
{
    if (!tree_.exists(item))
        return;
    const Group group = groupOf(item);
    if (group == kGroupAll) {
        clearTabsAndTree(false);
        addAllGroupTabs();
        currentGroupItem_ = item;
        return;
    }
    if (group != kGroupCount) {
        clearTabsAndTree(false);
        addPhaseTabs(item);
        return;
    }
    const TreeState::Handle parent = tree_.parent(item);
    if (parent != currentGroupItem_) {
        clearTabsAndTree(false);
        addPhaseTabs(parent);
        currentGroupItem_ = parent;
    }
    const int index = tree_.position(item);
    tabs_.setCurrent(index);
    hideShownPages();
    showShownPage(index);
}

void CLundraxDlg::onTabSelChange()
{
    // showShownPage only sets one flag, so without hiding all pages first the previous page would
    // stay visible too.
    hideShownPages();
    showShownPage(tabs_.current());
}

// ---------------------------------------------------------------------------
// What the user did

void CLundraxDlg::userClicked(int id)
{
    // The state changes before the handler runs, here and in the other user calls that carry a
    // value, so a handler reads the new value from controls_.
    if (controls_.get(id).kind == ControlKind::CheckBox)
        controls_.setChecked(id, !controls_.isChecked(id));
    dispatch(id, ControlEvent::Clicked);
}

void CLundraxDlg::userEdited(int id, const std::string& text)
{
    controls_.setText(id, text);
    dispatch(id, ControlEvent::TextChanged);
}

void CLundraxDlg::userLeft(int id)
{
    dispatch(id, ControlEvent::FocusLost);
}

void CLundraxDlg::userSelected(int id, int index)
{
    controls_.setCurrent(id, index);
    dispatch(id, ControlEvent::SelectionChanged);
}

void CLundraxDlg::userExpanded(TreeState::Handle item, bool expanded)
{
    tree_.setExpanded(item, expanded);
    onTreeItemExpanding(item);
}

void CLundraxDlg::userSelectedItem(TreeState::Handle item)
{
    tree_.select(item);
    onTreeSelChanged(item);
}

void CLundraxDlg::userSelectedTab(int index)
{
    tabs_.setCurrent(index);
    onTabSelChange();
}

// ---------------------------------------------------------------------------
// Control events

void CLundraxDlg::setHandler(int id, ControlEvent event, Handler handler)
{
    handlers_[{id, event}] = std::move(handler);
}

bool CLundraxDlg::dispatch(int id, ControlEvent event)
{
    auto it = handlers_.find({id, event});
    if (it == handlers_.end() || !it->second)
        return false;
    // A copy: the handler may replace itself.
    const Handler handler = it->second;
    handler();
    return true;
}

void CLundraxDlg::setItemText(int id, const std::string& text)
{
    // controls_.setText alone runs no handler. A TextChanged handler that sets its own edit field
    // through setItemText would be entered again each time; through controls_ it would not.
    controls_.setText(id, text);
    if (controls_.get(id).kind == ControlKind::Edit)
        dispatch(id, ControlEvent::TextChanged);
}

// ---------------------------------------------------------------------------
// Posted messages

void CLundraxDlg::postMessage(int message, long lParam)
{
    // The queued call holds this, which may be gone by the time it runs. The weak pointer does not
    // keep the dialog alive; once alive_ is destroyed, lock gives null and the message is dropped.
    std::weak_ptr<bool> alive = alive_;
    ui.post([this, alive, message, lParam] {
        if (alive.lock())
            handleMessage(message, lParam);
    });
}

int CLundraxDlg::handleMessage(int message, long lParam)
{
    (void)lParam;
    if (message == WM_PROGRESS_DONE)
        return onProgressDone();
    return 0;
}

int CLundraxDlg::onProgressDone()
{
    // Cleared when the message is handled on the UI thread, not by the worker that posted it. The
    // 1 tells the caller of handleMessage that the message was taken, where 0 means it was not.
    busy = 0;
    return 1;
}
