#pragma once

// Main dialog (app/model/maindialog/): the logic of the main window, its
// resource (control ids, texts, layout), its tabs and phase tree.
//
// The logic of the main dialog (dialog 102, "Lundrax"): it holds the
// controller, the state of every control (by control id), the phase tree,
// the tabs and where the parameter pages stand, and decides what is shown
// where and when. The model work is the controller's.
//
// The window toolkit only mirrors this state and reports what the user did:
// a click, a typed text, a field left, a list entry chosen, a tree item
// expanded or selected, a tab chosen, a resize, closing. Each control event
// goes to the handler registered for its control id and event, so a test
// drives the dialog by the ids the dialog's resource gives its controls,
// without a display. Messages, questions, file choices, modal dialogs and
// the desktop's work area come from the UserPrompt.
//
// Threads: everything here runs on the UI thread, except postMessage and
// postProgressMessage, which the RAM workers call to reach the dialog and the
// progress window. At most one RAM worker runs at a time; the dialog waits
// for it before anything it uses goes (see waitForWorker).

#include "app/model/dialogs/AboutForm.h"
#include "app/model/window/ControlStates.h"
#include "app/model/controller/FwRecordController.h"
#include "app/model/maindialog/MainDialogResource.h"
#include "app/model/dialogs/ProgressWindow.h"
#include "app/model/maindialog/TabState.h"
#include "app/model/maindialog/TreeState.h"
#include "app/model/UiDispatcher.h"
#include "app/model/UserPrompt.h"
#include "app/model/device/WorkerThread.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CDiffDlg;
class RegisterShowPage;

// What the user did to a control.
enum class ControlEvent {
    Clicked,            // a button pressed, a check box toggled
    TextChanged,        // an edit field's text changed
    FocusLost,          // an edit field lost the focus
    SelectionChanged,   // a combo box entry chosen
};

class CLundraxDlg {
public:
    static constexpr int kDialogId = MainDialogResource::kDialogId;
    // The about box's command of the window menu.
    static constexpr int kAboutCommand = 0x10;
    static constexpr const char* kAboutMenuText = "About Lundrax(&A)...";
    // The control that ends a dialog with OK; the main dialog has none.
    static constexpr int kOkControl = 1;
    // The first image combo entry: every image.
    static constexpr const char* kAllBinFiles = "All bin files";

    // The five group items of the phase tree, in the order of their flags.
    enum Group : int { kGroupAll, kGroupPhase1, kGroupPhase2, kGroupPhase3, kGroupUnknown, kGroupCount };

    // The window as a whole: caption, frame rectangle on the screen, shown
    // maximised, the pixel size of its controls' font, the window menu's
    // about entry, and how the dialog ended.
    struct WindowState {
        std::string caption = MainDialogResource::kCaption;
        Rect rect = rectAt(0, 0, MainDialogResource::kClientWidth, MainDialogResource::kClientHeight);
        bool maximized = false;
        int fontPixels = MainDialogResource::kFontPixels;
        std::string aboutMenuText;   // empty: no about entry
        bool ended = false;
        bool endedWithOk = false;
    };

    // Where the parameter pages stand: the pages placed in the tab control
    // (in tab order) with which of them is shown, the favourites page, and
    // the rectangle every page takes in the tab control. The pages are the
    // controller's.
    struct PageArea {
        std::vector<ParameterPage*> shown;
        std::vector<bool> visible;   // per page of `shown`
        bool favoriteInTabs = false;
        bool favoriteVisible = false;
        Rect rect;
    };

    // The prompt, the dispatcher and the page factory must outlive the
    // dialog.
    CLundraxDlg(UserPrompt& prompt, UiDispatcher& ui, PageFactory& pages);
    ~CLundraxDlg();
    CLundraxDlg(const CLundraxDlg&) = delete;
    CLundraxDlg& operator=(const CLundraxDlg&) = delete;

    // ---- Set-up, window events and the end ----
    // Makes the progress window when the dialog is set up (none: no window).
    void setProgressWindowMaker(std::function<ProgressWindow*()> maker) { makeProgress_ = std::move(maker); }
    // The window's frame rectangle before set-up (where the toolkit put it).
    void setWindowRect(const Rect& rect);
    void onInitDialog();
    // Places the window's frame rectangle on the work area as set-up does
    // (not maximising it): for the window once its frame is known, which a
    // window manager adds only when the window is shown.
    void placeWindow();
    // True when the command was the about box's (0x10..0x1F), which then ran.
    bool onSysCommand(int command);
    // After painting: hides "Delete" and "Add" unless the off-line table came
    // from a ".csv" file.
    void onPaint();
    // The client area's new size (0 x 0 while minimised). The first size
    // that counts keeps the controls where the resource has them, scaled
    // across only when the client is narrower than the resource's; later
    // sizes scale them from the size before. The font follows the controls.
    void onSize(int width, int height);
    // Closing the window: writes the favourites, then ends the dialog.
    // Both this and Esc first ask whether to close when a loaded image (also
    // one of an open comparison window) holds changes that are not saved; No
    // leaves everything as it is.
    void onClose();
    // Esc: ends the dialog without writing anything.
    void onCancel();
    // Enter, with the focus on `focusedControl`: ends the dialog with OK only
    // on the OK control.
    void onOK(int focusedControl);

    // The base caption, and the table's file name after a blank when field
    // 1001 holds one.
    std::string buildCaption() const;
    // Sets the window's caption to buildCaption().
    void showCaption();
    // The resource caption, a blank and the version (empty when unknown).
    static std::string baseCaptionOf(const std::string& caption, const std::string& version);

    // ---- Pages, tabs and the phase tree ----
    void buildTabsAndTree();
    void clearTabsAndTree(bool clearTree);
    void addPhaseTabs(TreeState::Handle groupItem);
    void layoutPages();
    void toggleAllMode();
    // Tree and tab notifications.
    void onTreeItemExpanding(TreeState::Handle item);
    void onTreeSelChanged(TreeState::Handle item);
    void onTabSelChange();

    // ---- What the user did (from the view) ----
    // A button or check box clicked; a check box toggles its check first.
    void userClicked(int id);
    // Text typed into an edit field.
    void userEdited(int id, const std::string& text);
    // An edit field left.
    void userLeft(int id);
    // A combo box entry chosen.
    void userSelected(int id, int index);
    // A tree item expanded or collapsed (expansion is always allowed).
    void userExpanded(TreeState::Handle item, bool expanded);
    // A tree item selected.
    void userSelectedItem(TreeState::Handle item);
    // A tab chosen.
    void userSelectedTab(int index);

    // ---- Control events ----
    using Handler = std::function<void()>;
    // The handler of a control's event (replacing the one before).
    void setHandler(int id, ControlEvent event, Handler handler);
    // Runs the handler of the control's event; false when it has none.
    bool dispatch(int id, ControlEvent event);
    // Sets a control's text as the program does; an edit field then reports
    // its change as typing does.
    void setItemText(int id, const std::string& text);

    // ---- Commands ----
    // Load a table and refresh the dialog from it: the table's fields, the
    // tabs and the tree, the filter, the controls it enables and disables.
    // When the controller refuses the table, the table part of the dialog is
    // reset and "Not a valid FW Register Table" shown; false then.
    bool loadOfflineTableAndRefresh(const std::string& path);
    bool loadOnlineTableAndRefresh(const std::string& path);
    // Fields 1032, 1037 and 1041 := the firmware-id, chip and file-name
    // texts of the current image.
    void showImageTexts();
    // Whether every loaded image's chip id agrees with the first image's:
    // equal, or, when the first ends in "M" or "S", equal but for that last
    // character. Used before an identity goes into every image.
    bool chipIdsAgree() const;

    // ---- Device ----
    // Passes the chip index that the on-line table's name selects (control
    // 1013, "_S0" to "_S3") to the USB I/O library; other names pass nothing
    // and the chip chosen before stays. Before every connect and edit.
    void setChipIndexFromTableName();
    // Closes the device (reporting to the operating system back on) and
    // empties every record's RAM value texts; says so when closing fails.
    void closeDeviceAndClear();
    // Connect (1062): closes, selects the chip, opens the device, asks about
    // the recalibration when QueryRecal says so and shows the firmware id.
    // Then, however that went, with an on-line table loaded and the device
    // open: starts the read worker and warns about the table limits below
    // the values last read from RAM ([ShowWarning] Channel_OverStd).
    void connectDevice();
    // Reinitial (1063): reinitialises the device, closes it, pauses 2000 ms
    // (platform::sleepMs), connects again and resumes reporting.
    void reinitialDevice();
    // Starts the read worker when the device is open, the table has records
    // and no worker is busy: the command history is emptied and the progress
    // window set for one step per record.
    void startReadValues();
    // Write New Value to Ram (1064): starts the write worker for the records
    // marked changed, unless there are none or a worker is busy.
    void OnBnClickedWriteNewValue();
    // Returns once no RAM worker runs. The UI thread's calls and events are
    // handled meanwhile, so the window stays responsive and the worker's
    // page updates and messages get through. Call it before anything the
    // worker uses is replaced or deleted (Reset, a table load, closing).
    void waitForWorker();
    // A RAM worker is running (busy is cleared a little before it ends).
    bool workerRunning() const { return worker_.running(); }

    // ---- Posted messages ----
    // Any thread: queues the message for the UI thread, in order.
    void postMessage(int message, long lParam = 0);
    // Handles a message now (UI thread); its handler's result, 0 for a
    // message the dialog does not take.
    int handleMessage(int message, long lParam);
    // A RAM worker finished: the dialog is no longer busy.
    int onProgressDone();
    // Any thread while a worker runs: queues the message for the progress
    // window, in order with the dialog's own messages (none: dropped).
    void postProgressMessage(int message, long lParam = 0);

    // ---- State ----
    ControlStates& controls() { return controls_; }
    const ControlStates& controls() const { return controls_; }
    TreeState& tree() { return tree_; }
    const TreeState& tree() const { return tree_; }
    TabState& tabs() { return tabs_; }
    const TabState& tabs() const { return tabs_; }
    const PageArea& pageArea() const { return pageArea_; }
    const WindowState& window() const { return window_; }
    // Hears the id of every control whose state changed: the tab control's
    // (1048) also for the pages, the dialog's (102) for the window.
    void setListener(std::function<void(int id)> listener) { listener_ = std::move(listener); }

    const std::string& baseCaption() const { return baseCaption_; }
    int displayDirection() const { return displayDirection_; }
    bool allMode() const { return allMode_; }
    bool favoritesView() const { return favoritesView_; }
    bool groupExpanded(Group group) const { return groupExpanded_[group]; }
    TreeState::Handle groupItem(Group group) const { return groupItems_[group]; }
    TreeState::Handle currentGroupItem() const { return currentGroupItem_; }
    const std::string& queryRecal() const { return queryRecal_; }

    // ---- Data ----
    UserPrompt& prompt;
    UiDispatcher& ui;
    FwRecordController controller;
    // "Auto Back Up" as checked; passed to burning.
    int autoBack = 0;
    // The progress window (not owned: the view owns it); none before set-up.
    ProgressWindow* progress = nullptr;
    // 1 while a RAM worker runs.
    int busy = 0;
    // Full path of every image loaded, in load order.
    std::vector<std::string> imagePaths;
    // Path of the table being loaded.
    std::string tablePath;

private:
    void notify(int id) const
    {
        if (listener_)
            listener_(id);
    }
    void createControls();
    void registerHandlers();
    void registerDeviceHandlers();
    // Connect's warning about the off-line table's limits (MAX_ITO_LINE,
    // MAX_W_SIZE, MAX_H_SIZE) below the values last read from RAM.
    void warnChannelOverStd();
    // Sets the progress window for a run: text, position 0, range.
    void prepareProgress(const std::string& text, int range);
    // Diff (1080): a new comparison window beside the dialog.
    void registerDiffHandler();
    // The main dialog's commands (CLundraxDlg_Commands.cpp).
    void registerCommandHandlers();
    // The table dialog, then the load; false when the user cancelled.
    bool askAndLoadTable(bool online);
    bool loadTableAndRefresh(const std::string& path, bool online);
    // Unloads the images an off-line table refuses, from the controller, the
    // image list and the combo box (the pages must be out of the tabs).
    void unloadRefusedImages(const std::vector<int>& refused);
    void loadImages();
    // The image controls as they stand with images loaded: the chip lists,
    // the image commands, the texts of the current image.
    void showImageControls();
    void saveTable(bool online);
    void saveImagesInPlace();
    void saveImagesAs();
    void saveOneImageAs();
    void saveAllImagesAs();
    // Where saving all images as `base` puts each image, in load order; none,
    // after a message, when a name is empty or two images would share a file.
    std::optional<std::vector<std::string>> saveAllTargets(const std::string& base);
    void dumpChangedValue();
    void selectImage(int selection);
    void setImageColumnWidths(int selection);
    void fillChipCombos();
    void burnImages(bool paramOnly);
    void editFwId();
    void setPinOrder();
    void copyParameters();
    void toggleFavoritesView();
    void removeFromFavorites();
    void resetDialog();
    // Checks that show a message and return false when they fail: the
    // off-line table and an image loaded; one image (not "All bin files")
    // selected.
    bool tableAndImageLoaded();
    bool oneImageSelected();
    // The page the editing commands act on: the first shown page in All mode,
    // else the selected tab's; nullptr when no tab is selected.
    RegisterShowPage* commandPage() const;
    // The settings files.
    std::string offlineSettingsFile() const { return controller.settingsFile; }
    // The group that owns a tree item; kGroupCount for none.
    Group groupOf(TreeState::Handle item) const;
    // Pages of the page area.
    void placeShown(ParameterPage* page);
    void hideShownPages();
    void showShownPage(int index);
    void setColumn0Width(ParameterPage* page);
    // The tabs of the groups "Unknown", Phase 1, Phase 2 and Phase 3.
    void addAllGroupTabs();
    // The image combo as it stands without images: "All bin files" only,
    // chosen, disabled.
    void resetImageCombo();
    // The file names of the images with changes not saved: the dialog's, then
    // those of the comparison windows still open, which end with it.
    std::vector<std::string> unsavedImageNames();
    // True when nothing unsaved would go with the working copies, or the
    // user agrees to close without it.
    bool mayDiscardUnsavedImages();
    void endDialog(bool ok);
    // Every control of the re-scaled range from one client size to another.
    void scaleControls(int oldWidth, int oldHeight, int newWidth, int newHeight);
    // The font's size for the client size the controls now stand at.
    void scaleFont(int width, int height);

    ControlStates controls_;
    TreeState tree_;
    TabState tabs_;
    PageArea pageArea_;
    WindowState window_;
    std::function<void(int)> listener_;
    std::map<std::pair<int, ControlEvent>, Handler> handlers_;
    std::function<ProgressWindow*()> makeProgress_;
    AboutForm about_;

    std::string baseCaption_;
    int displayDirection_ = 0;
    bool allMode_ = false;
    bool favoritesView_ = false;
    std::array<bool, kGroupCount> groupExpanded_{};
    std::array<TreeState::Handle, kGroupCount> groupItems_{};
    TreeState::Handle currentGroupItem_ = TreeState::kNone;
    std::string queryRecal_;
    std::string onlineSettingsFile_;
    // Set-up has bound the tab control: resizes count from then on.
    bool tabControlReady_ = false;
    // The client size of the previous resize; none before the first.
    bool sizeKnown_ = false;
    int previousWidth_ = 0;
    int previousHeight_ = 0;
    // The client size the controls would stand at their resource places at.
    int drawnWidth_ = MainDialogResource::kClientWidth;
    int drawnHeight_ = MainDialogResource::kClientHeight;
    // Posted calls check it, so none runs after the dialog has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The comparison windows the Diff button opened (their views own them).
    std::vector<std::weak_ptr<CDiffDlg* const>> diffWindows_;
    // The RAM worker; declared last, so it is gone before anything it uses.
    WorkerThread worker_{ui};
};

// The RAM workers' procedures: run on the worker thread with the dialog; both
// return 0. The read worker reads every record from RAM and stores it; the
// write worker writes the changed records and keeps each write as an undoable
// edit. Each posts the progress messages and, at its end, the done message to
// the dialog.
int ReadValuesThreadProc(CLundraxDlg* dlg);
int WriteValuesThreadProc(CLundraxDlg* dlg);
