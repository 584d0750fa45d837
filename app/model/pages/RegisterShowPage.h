#pragma once

// Pages (app/model/pages/): the parameter pages, their report grid and the
// factory that makes them.
//
// One parameter page: the records of one group (every record for an empty
// group) as rows of a report list, with one value column per loaded image. It
// observes the record table and inserts, removes and rewrites its own rows as
// the table reports changes; its commands (delete, copy, favourites, phases)
// and its edit form are what change the table.
//
// The list lives in a ReportGrid, which is the page's state: the page reads a
// row's hidden "SerialNum" and "Status" cells back to find its record, and a
// row keeps its texts until something rewrites or removes it. The page's
// window (app/ui) only draws the grid.
//
// Threads: the grid belongs to the UI thread. The operations the controller
// calls (ParameterPage) and the table's notifications may come from any
// thread (the RAM workers store records with notification); the page carries
// them to the UI thread through its dispatcher and waits there, except for a
// record update, which is queued there without waiting, in order with what
// the same thread queues before and after it. Every other operation is for
// the UI thread only, and the page is destroyed on the UI thread or while no
// other thread uses it.

#include "app/model/window/ColorRef.h"
#include "app/model/dialogs/EditValueForm.h"
#include "app/model/PageWindow.h"
#include "app/model/ParameterPage.h"
#include "app/model/dialogs/ParameterSettingForm.h"
#include "app/model/pages/ReportGrid.h"
#include "app/model/UiDispatcher.h"
#include "app/model/UserPrompt.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

class FwRecordController;
class FwRecordTable;

// The page's logical columns. 0 to 2 always stand at list columns 0 to 2;
// 3 to 11 stand right of the image columns (getColumnIndex).
enum PageColumn : int {
    kColOfflineAddress = 0,
    kColOnlineAddress = 1,
    kColName = 2,
    kColValue = 3,
    kColNewValue = 4,
    kColCurrentValue = 5,
    kColPastValue = 6,
    kColDefault = 7,
    kColDescription = 8,
    kColDefineCorrelation = 9,
    kColStatus = 10,
    kColSerialNum = 11,
    kLogicalColumnCount = 12,
};

inline constexpr ColorRef kEnabledRowColor = 0xFFFFFF;    // white
inline constexpr ColorRef kDisabledRowColor = 0x646464;   // grey, 100 each

class RegisterShowPage : public ParameterPage {
public:
    // The list control and its margin inside the page.
    static constexpr int kListControl = 1047;
    static constexpr int kListMargin = 5;
    // Width of an image's value column.
    static constexpr int kBinColumnWidth = 70;

    // `windows` makes the page's window when createWindow runs; nullptr for a
    // page without one. The dispatcher, the prompt and the factory must
    // outlive the page.
    RegisterShowPage(UiDispatcher& ui, UserPrompt& prompt, PageWindowFactory* windows = nullptr);
    ~RegisterShowPage() override;
    RegisterShowPage(const RegisterShowPage&) = delete;
    RegisterShowPage& operator=(const RegisterShowPage&) = delete;

    // ---- ParameterPage ----
    void setName(const std::string& name) override;
    std::string getName() const override { return name_; }
    void setGroup(const std::string& group, bool reloadNow) override;
    std::string getGroup() const override { return group_; }
    void setFilter(const std::string& filter, bool reloadNow) override;
    void setTable(FwRecordTable* table) override;
    void setController(FwRecordController* controller) override;
    void createWindow() override;
    void setBinValuesRead(bool flag) override { binValuesRead_ = flag; }
    void setByteMode(bool flag) override { byteMode_ = flag; }
    void setDeviceOpen(bool flag) override { deviceOpen_ = flag; }
    void setOnlineTableLoaded(bool flag) override { onlineTableLoaded_ = flag; }
    void setOfflineTableLoaded(bool flag) override { offlineTableLoaded_ = flag; }
    void setBinLoaded(bool flag) override { binLoaded_ = flag; }
    void addBinColumn(const std::string& title) override;
    void reload() override;
    void copyValueToDefaultColumn() override;
    void copyDefaultToValueColumns() override;
    std::vector<ValueNotCopied> copyBinValues(int source, const std::vector<int>& destinations) override;
    std::vector<int> valuesOfBin(int image) const override;

    // ---- Observer ----
    void onRecordInserted(FwRecord previous, FwRecord inserted) override;
    void onRecordRemoved(FwRecord record) override;
    void onRecordUpdated(FwRecord record) override;
    void onValuesCleared() override;

    // ---- Columns ----
    // The list column of a logical column: logical columns 3 to 11 move right
    // by the number of image columns the page has.
    int getColumnIndex(int logical) const;
    // The list column of image `image`'s values; -1 when the page has none.
    int binColumn(int image) const;
    int binColumnCount() const { return static_cast<int>(binColumns_.size()); }
    const std::vector<std::string>& columnTitles() const { return columnTitles_; }
    // The main dialog sizes the off-line address and image columns.
    void setColumnWidth(int listColumn, int width);

    // ---- Rows ----
    // Adds a row for the record at `position` (-1 or past the end: appended)
    // when the record belongs on the page.
    void addRow(int position, const FwRecord& record);
    // The row showing the record; -1 when it has none or does not belong.
    int findRow(const FwRecord& record) const;
    // Rewrites the row's texts from the record (the addresses and the name
    // excepted) when the record belongs on the page.
    void updateRow(int row, const FwRecord& record);
    // Deletes the row and selects the row that takes its place; -1 does
    // nothing.
    void deleteRow(int row);
    bool matchesGroup(const FwRecord& record) const;
    bool matchesFilter(const FwRecord& record) const;
    static bool isHexNumber(const std::string& text);
    // The first selected row; with none, "No items were selected!" and the
    // row count.
    int selectedRowOrWarn();
    // The background of a row: white when its record is enabled, else grey.
    ColorRef rowBackground(int row) const;

    // ---- Commands (UI thread) ----
    void deleteSelected();
    void addCopyOfSelected();
    void addToFavorites();
    void removeFromFavorites();
    // Reads the page's phase ([ParmPhase] under the page's name, default 0)
    // from the settings file and writes it back, so that every page read has
    // its key. A key that already holds the value in the writer's form leaves
    // the file untouched.
    void loadParmPhase();
    int getPhase() const { return phase_; }

    // ---- Editing (UI thread) ----
    // The double click and the main dialog's "Edit": edits the first selected
    // row's record, with the device's touch reporting off meanwhile when an
    // on-line table is loaded.
    void editSelected();
    void editParameter();
    void fillEditForm(const FwRecord& record);
    void applyDialog(FwRecord& record);
    void onDoubleClick() { editSelected(); }

    // ---- State, for the view and for tests ----
    ReportGrid& grid() { return grid_; }
    const ReportGrid& grid() const { return grid_; }
    bool windowExists() const { return windowCreated_; }
    PageWindow* window() const { return window_.get(); }
    ParameterSettingForm& editForm() { return settingDlg_; }
    EditValueForm& editValueForm() { return editValueDlg_; }
    FwRecordTable* table() const { return table_; }
    FwRecordController* controller() const { return controller_; }
    bool binValuesRead() const { return binValuesRead_; }
    bool byteMode() const { return byteMode_; }
    bool deviceOpen() const { return deviceOpen_; }
    bool onlineTableLoaded() const { return onlineTableLoaded_; }
    bool offlineTableLoaded() const { return offlineTableLoaded_; }
    bool binLoaded() const { return binLoaded_; }

private:
    // Runs `call` on the UI thread and waits for it.
    void onUi(const std::function<void()>& call) const { ui_.invokeAndWait(call); }
    // Window creation: the twelve columns and the initial flags.
    void initDialog();
    void reloadNow();
    void setLogicalCell(int row, int logical, const std::string& text);
    // The row's texts from "New Value" on, "Default" only `withDefault`.
    void setRecordCells(int row, const FwRecord& record, bool withDefault);
    // The hidden cells of a row, read back.
    int statusOf(int row) const;
    int serialOf(int row) const;
    // Table index of a row's record; -1 when the table does not hold it.
    int indexOfRow(int row) const;
    // The table index of the first selected row's record when that record is
    // enabled; -1 otherwise ("No items were selected!" when no row is).
    int selectedEnabledIndex();
    // Calls `visit` with the table index and the shown name of every selected
    // row's record, in row order; rows whose record is gone are skipped.
    void forEachSelectedRecord(const std::function<void(int index, const std::string& name)>& visit);
    // The settings file of the page's profile reads and writes.
    std::string settingsFile() const;
    // Some row may show the record of this serial number (any thread; true
    // now and then for a record the page does not show).
    bool mayShow(int serial) const;
    static std::size_t shownBucket(int serial);
    // A row for the serial number came or went (UI thread).
    void noteShown(int serial);
    void noteGone(int serial);
    void forgetShown();
    // Rewrites the record's row, if it has one (UI thread).
    void showUpdate(const FwRecord& record);

    UiDispatcher& ui_;
    UserPrompt& prompt_;
    PageWindowFactory* windowFactory_;
    std::string name_;
    std::string group_;
    std::string filter_;
    EditValueForm editValueDlg_;
    FwRecordTable* table_ = nullptr;
    std::atomic<bool> binValuesRead_{false};
    std::atomic<bool> byteMode_{false};
    std::atomic<bool> deviceOpen_{false};
    std::atomic<bool> onlineTableLoaded_{false};
    std::atomic<bool> offlineTableLoaded_{false};
    std::atomic<bool> binLoaded_{false};
    ParameterSettingForm settingDlg_;
    FwRecordController* controller_ = nullptr;
    ReportGrid grid_;
    int phase_ = 0;
    std::vector<std::string> columnTitles_;
    std::vector<int> binColumns_;
    int nextBinColumn_ = 3;
    bool windowCreated_ = false;
    // The serial numbers the rows show, kept with the rows (UI thread), and
    // for the threads that store records how many of them fall into each
    // bucket: they ask it, without a lock, whether an update can concern
    // the page. The table's lock orders the two: a reload reads the records
    // and counts its rows under it, and a worker stores its record under it
    // before it asks.
    static constexpr int kShownBucketBits = 10;
    std::unordered_multiset<int> shownSerials_;
    std::array<std::atomic<int>, std::size_t{1} << kShownBucketBits> shownCounts_{};
    std::unique_ptr<PageWindow> window_;   // after grid_: it draws the grid
    // Held by the page while it lives; an update queued for the page runs
    // only while it can lock it (on the UI thread, where the page goes).
    std::shared_ptr<void> alive_ = std::make_shared<bool>(true);
};
