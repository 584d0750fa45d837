#pragma once

// Comparison (app/model/diff/): the logic of the comparison window.
//
// The logic of the comparison window (dialog 136, "Diff Dialog"): two
// table-and-image pairs side by side, the experimental group (left) and the
// control group (right), each a complete controller of its own with hidden
// pages and its own working copies. Parameters are paired by register name;
// the list shows one row per pair and one per parameter found on one side
// only, coloured by how the two values compare. Values are edited on either
// side or copied across, and each side's image can be saved.
//
// The window is modeless: the main dialog's Diff button makes a new one each
// time and hands it to the prompt, whose window owns it and destroys it when
// it is closed; the controllers then delete their working copies. Its view
// (app/ui/CDiffDlgView) mirrors the controls and the list and reports clicks,
// typing and double clicks by control id. Everything here runs on the UI
// thread.

#include "app/model/window/ColorRef.h"
#include "app/model/window/ControlStates.h"
#include "app/model/controller/FwRecordController.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/model/pages/ReportGrid.h"
#include "app/model/UiDispatcher.h"
#include "app/model/UserPrompt.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDiffDlg : public ModelessForm {
public:
    static constexpr int kDialogId = 136;
    static constexpr const char* kCaption = "Diff Dialog";

    // The controls, by id.
    enum Control : int {
        kExperimentalTableName = 1034,
        kLoadExperimentalTable = 1005,
        kExperimentalImageName = 1035,
        kLoadExperimentalImage = 1073,
        kSaveExperimentalImage = 1074,
        kControlTableName = 1037,
        kLoadControlTable = 1009,
        kControlImageName = 1038,
        kLoadControlImage = 1010,
        kSaveControlImage = 1075,
        kFilter = 1011,
        kOnlyDiff = 1049,
        kStartDiff = 1071,
        kCopyToControl = 1124,
        kCopyToExperimental = 1125,
        kList = 1086,
    };

    // The list's columns.
    enum Column : int {
        kColIndex = 0,
        kColExperimentalValue = 1,
        kColName = 2,
        kColControlValue = 3,
        kColExperimentalSerial = 4,   // hidden
        kColControlSerial = 5,        // hidden
        kColumnCount = 6,
    };

    // A side is named by the column of its values.
    enum Side : int {
        kExperimentalSide = kColExperimentalValue,
        kControlSide = kColControlValue,
    };

    // Row backgrounds (0x00BBGGRR).
    static constexpr ColorRef kEqualColor = 0xFFFFFF;            // white
    static constexpr ColorRef kExperimentalOnlyColor = 0x2FFFAD; // light green
    static constexpr ColorRef kControlOnlyColor = 0xFFCB97;      // light blue
    static constexpr ColorRef kDifferentColor = 0xFF00FF;        // magenta

    // The prompt and the dispatcher must outlive the window. Both
    // controllers read their warnings from `settingsFile`.
    CDiffDlg(UserPrompt& prompt, UiDispatcher& ui, const std::string& settingsFile);
    ~CDiffDlg() override;
    CDiffDlg(const CDiffDlg&) = delete;
    CDiffDlg& operator=(const CDiffDlg&) = delete;

    // Set-up: the favourites pages and the list's columns.
    void onInitDialog();
    // The user closes the window. When a group's image holds changes that
    // are not saved, the user is asked first; No keeps the window as it is
    // (false). True when it closes: the match flags go.
    bool onClose();
    // The file names of both groups' images with changes not saved.
    std::vector<std::string> unsavedImageNames();
    // Points at the window for as long as it exists (its owner, the view,
    // destroys it when it closes).
    std::weak_ptr<CDiffDlg* const> handle() const { return self_; }

    // ---- What the user did (from the view) ----
    // A button clicked; the Only Diff check box toggles its check first.
    void userClicked(int id);
    // Text typed into an edit field.
    void userEdited(int id, const std::string& text);
    // A double click on the list: edits the first selected row.
    void userDoubleClicked();

    // ---- Commands ----
    void loadTable(int side);
    void loadImage(int side);
    // Start Diff: checks both groups, then fills the list.
    void runDiff();
    void editSelectedRow();
    // Copies the selected rows' values from `from` to the other side; a
    // define, a value no image holds and a number the target's field cannot
    // hold are not copied, and the user is told once.
    void copyAcross(int from);
    void saveImage(FwRecordController& controller);

    // Sets the value of the row's record on `side` in that side's shown
    // image, stores it with notification (the working copy follows) and shows
    // it in every row that shows that record. The row's record is the side's
    // record of the row's name as the side holds it now (the same occurrence
    // of the name as when Start Diff made the row), so a table loaded on the
    // side since is reached too. Nothing happens for a side without a record
    // in the row or a record without a value for that image.
    void setDiffValue(int row, int side, int value);
    // The SerialNum of the row's record on `side`; -1 for none (also for a
    // row that does not exist and any other side).
    int serialOfRow(int row, int side) const;
    // The controller of a side; nullptr for any other number.
    FwRecordController* controllerOfSide(int side);

    // ---- State ----
    // A row's background, from the texts of its two value columns.
    ColorRef rowBackground(int row) const;
    ReportGrid& list() { return list_; }
    const ReportGrid& list() const { return list_; }
    ControlStates& controls() { return controls_; }
    const ControlStates& controls() const { return controls_; }
    // The filter as runDiff uses it (lower-cased).
    const std::string& filter() const { return filter_; }
    bool onlyDiff() const { return onlyDiff_; }
    // The paths last chosen for a side's table and image.
    const std::string& tablePath(int side) const { return pathsOf(side).table; }
    const std::string& imagePath(int side) const { return pathsOf(side).image; }

private:
    // What a row shows of one record, with the key back to it.
    struct Entry {
        std::string name;
        int occurrence = 0;       // records of the same name before it
        bool passes = true;       // the name contains the filter
        int value = 0;            // shown value
        int serial = 0;
    };

    // What leads a row back to its records whatever a side loads after
    // Start Diff: the name, and on each side which record of that name the
    // row showed (-1: none).
    struct RowKey {
        std::string name;
        int experimental = -1;
        int control = -1;

        int occurrence(int side) const
        {
            return side == kExperimentalSide ? experimental : side == kControlSide ? control : -1;
        }
    };

    // A side's records by name, in table order.
    class RecordsByName {
    public:
        explicit RecordsByName(const FwRecordController& controller);
        // The index of the `occurrence`-th record named `name`; -1 for none.
        int find(const std::string& name, int occurrence) const;

    private:
        std::unordered_map<std::string, std::vector<int>> byName_;
    };

    // What recordOfRow finds besides an index.
    static constexpr int kNoRecord = -1;   // the row has no record on that side
    static constexpr int kGone = -2;       // the side no longer has the row's record

    void createControls();
    // Loading an image file into a group once it is chosen: the main-code id
    // check, then the image as the group's newest, shown one. False when it
    // was not loaded (the controller said why).
    bool loadImageFile(FwRecordController& controller, const std::string& path);
    // Offers the table that best matches an image loaded into a group
    // without one; taken, the group holds the table and every image it held,
    // loaded again after it.
    void offerMatchingTable(int side, const std::string& image);
    // Loads the side's images again, in the order they were first loaded;
    // those that do not come back (the controller said why) are forgotten.
    void reloadImages(int side);
    // The side's records as the list shows them, filter applied.
    std::vector<Entry> entriesOf(FwRecordController& controller) const;
    // The first failing check's message; empty when both groups can be
    // compared.
    std::string diffRefusal() const;
    int addRow(const Entry* experimental, const Entry* control);
    // The side's record of the row as the side holds it now (index into its
    // table), kNoRecord or kGone.
    int recordOfRow(int row, int side);
    int recordOfRow(int row, int side, const RecordsByName& records) const;
    // The side's record `index` (from recordOfRow) has a value for the
    // side's shown image: true for kNoRecord, false for kGone.
    bool valueEditable(int side, int index);
    // The width in bits of the side's record `index` in its image; 0 for no
    // record or no limit.
    int fieldBits(int side, int index);
    // What the side's record `index`, an order row, may hold in the side's
    // shown image; none for no record or any other row.
    std::optional<OrderPins> pinsOf(int side, int index);
    // Whether the side's record `index` can hold `value` in its image (its
    // field and, on an order row, its image's chip), as the editor allows it
    // (true for no record).
    bool fitsField(int side, int index, int value);
    // The value the side's record `index` holds for the shown image (0 for no
    // record), as its rows show it.
    int recordValue(int side, int index);
    // setDiffValue with the side's record already found (recordOfRow); every
    // row that shows the record shows the value.
    void storeValue(int row, int side, int index, int value);
    // After a load on a side: it shows, takes copies into and saves the image
    // it loaded last that is still loaded, and its image field names that
    // image (empty when none is left).
    void showLastImage(int side);
    // After a load on a side: the rows show that side's records as it holds
    // them now (value and SerialNum); a record it no longer has leaves its
    // cells empty and "-1".
    void refreshRows(int side);
    int otherSide(int side) const { return side == kExperimentalSide ? kControlSide : kExperimentalSide; }

    // The paths last chosen for one side, and its two name fields.
    struct SidePaths {
        std::string table;
        std::string image;
        std::vector<std::string> loaded;   // the group's images, in load order
    };
    SidePaths& pathsOf(int side) { return side == kExperimentalSide ? experimentalPaths_ : controlPaths_; }
    const SidePaths& pathsOf(int side) const
    {
        return side == kExperimentalSide ? experimentalPaths_ : controlPaths_;
    }
    int tableNameField(int side) const
    {
        return side == kExperimentalSide ? kExperimentalTableName : kControlTableName;
    }
    int imageNameField(int side) const
    {
        return side == kExperimentalSide ? kExperimentalImageName : kControlImageName;
    }

    UserPrompt& prompt_;
    // Made before the controllers, which make their pages with it: pages
    // without windows.
    RegisterShowPageFactory pages_;

public:
    // The two groups.
    FwRecordController experimental;
    FwRecordController control;

private:
    ControlStates controls_;
    ReportGrid list_;
    std::vector<unsigned char> controlMatched_;
    std::vector<unsigned char> experimentalMatched_;
    std::vector<RowKey> rowKeys_;   // one per row of the list
    // The rows of each name; those with the same occurrence on a side show
    // one record of that side.
    std::unordered_map<std::string, std::vector<int>> rowsOfName_;
    int rowCount_ = 0;
    std::string filter_;
    bool onlyDiff_ = false;
    SidePaths experimentalPaths_;
    SidePaths controlPaths_;
    std::shared_ptr<CDiffDlg* const> self_ = std::make_shared<CDiffDlg* const>(this);
};
