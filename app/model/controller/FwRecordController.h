#pragma once

// Controller (app/model/controller/): the FwRecordController files: table
// loading and bookkeeping, images, the firmware ID, values and copies, pin
// orders, RAM, saving, writers, the matching-table search and burning.
//
// The model and controller of one register table with its loaded firmware
// images: it owns the record table, the parameter pages, the working copies of
// the images and everything loaded from the tables. The main dialog holds
// one, the comparison window two.
//
// Message boxes go through the UserPrompt it is given; pages come from the
// PageFactory it is given. Both must outlive the controller. The controller
// reaches a connected controller device through its OstrelDevice, which it
// closes (reporting to the operating system resumed) when it is destroyed.

#include "app/model/controller/BinDisplayText.h"
#include "app/model/images/ChipModel.h"
#include "app/model/records/Command.h"
#include "app/model/images/FwIdAddressMap.h"
#include "app/model/images/FwIdRecord.h"
#include "app/model/records/FwRecord.h"
#include "app/model/records/FwRecordTable.h"
#include "app/model/settings/FwUpdateSettings.h"
#include "app/model/images/ImageWordWrite.h"
#include "app/model/records/Observer.h"
#include "app/model/device/OstrelDevice.h"
#include "app/model/images/OrderPins.h"
#include "app/model/PageFactory.h"
#include "app/model/ParameterPage.h"
#include "app/model/images/PinAssignment.h"
#include "app/model/device/ProgressReporter.h"
#include "app/model/settings/SettingsPaths.h"
#include "app/model/UserPrompt.h"
#include "app/model/images/WorkingCopy.h"
#include "parser/RegisterTable.h"

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class Process;
}

// One column of the control-pin table: a chip with one value per control row.
struct CtrlPinColumn {
    char name[80] = {};
    int id = 0;
    std::vector<int> values;   // kCtrlPinRows entries, the first ctrlRowCount in use
};

inline constexpr int kCtrlPinRows = 300;

class ImageFile;

class FwRecordController : public Observer {
public:
    FwRecordController(UserPrompt& prompt, PageFactory& pageFactory);
    ~FwRecordController() override;
    FwRecordController(const FwRecordController&) = delete;
    FwRecordController& operator=(const FwRecordController&) = delete;

    // Unloads the tables' records, the pages and the images (working copies
    // deleted). Pin tables, control-pin table, main-code id, address map and
    // limits stay until the next table load; the command history and the
    // per-image chip choices go.
    void reset();

    // Forwarders to the record table.
    FwRecord getRecord(int index) const;
    FwRecord duplicateRecord(int index);
    void newRecord(FwRecord& record);
    FwRecordTable* getRecordTable() const { return table.get(); }

    // Passes the filter text to every page and the favourites page; each reloads.
    void setFilter(const std::string& filter);
    void refreshSelection();

    bool isOfflineTableLoaded() const { return offlineTableLoaded; }
    bool isBinLoaded() const { return binLoaded; }

    // ---- Table loading ----
    // On-line or section table (file types 1 and 0). Replaces the records,
    // or merges into the off-line table's records by name.
    bool loadOnlineTable(const char* path);
    // Off-line table (file types 2, 3 and 5). Replaces the records, or merges
    // into the on-line table's records by name. Loaded images stay loaded and
    // are read again from their working copies under the new table (identity,
    // chips, values), their unsaved changes kept and still unsaved. Over
    // loaded images, a table without registers and a working copy whose size
    // changed are refused before anything changes. Either kind of table taken
    // merged empties the command history, as one that replaces the records
    // does.
    bool loadOfflineTable(const char* path);
    // Before an off-line table is loaded over loaded images: the images the
    // table at `path` would refuse (the checks that loading an image makes:
    // the table's own check, then the image's main-code id), in `refused`.
    // For each one with unsaved changes the user is asked first; a No gives
    // false and an empty list, and nothing may change. The others are named
    // with their check's message. A table that would not be taken refuses
    // nothing and asks nothing (its load says why). A working copy whose size
    // changed since its image was loaded gives false, after the message a
    // save gives. The caller unloads the refused images (unloadImages)
    // before it loads the table.
    bool confirmTableOverImages(const char* path, std::vector<int>& refused);
    // Unloads the given images: their working copies deleted, their values,
    // columns, identity and chip choices gone, the images after them moved
    // down. The command history goes and every image is selected.
    void unloadImages(std::vector<int> images);

    // ---- Command history ----
    // Every change the user or the RAM write worker makes to a record goes
    // through a command on the undo stack. The stacks are locked only while
    // commands move between them; a command runs outside the lock, so its
    // observers may wait for the UI thread. recordRamWrite runs on the RAM
    // write worker while the UI thread undoes or redoes.
    //
    // Empties the redo stack, runs the command and keeps it on the undo stack;
    // the controller owns it. A command whose record is not there is dropped.
    void executeCommand(Command* command);
    // Replaces record `index` through an EditCommand; undoing it restores
    // the record as the table held it, and neither undoing nor redoing it
    // writes to the device.
    void editRecord(int index, const FwRecord& record);
    // The RAM write worker's entry for record `index`, written and read back
    // (the record as the table holds it when the entry is made; nothing is
    // stored): an EditCommand that keeps the state before the write, so
    // undoing it writes the previous RAM value back and redoing it writes
    // the new one again.
    void recordRamWrite(int index);
    // Inserts the record at `index` through an AddCommand (out of range:
    // appended).
    void addRecord(int index, const FwRecord& record);
    // Takes back the newest command and keeps it for redo. For an entry of
    // the RAM write worker (recordRamWrite) whose "Current Value" differs
    // between the two states, the restored value is written into the open
    // device, provided it is a decimal number; every other command changes
    // the table only. A command whose record is no longer there is dropped,
    // the table untouched. Nothing happens on an empty stack.
    void undo();
    // The mirror image of undo.
    void redo();
    void clearUndo();
    void clearRedo();
    void clearHistory();

    // ---- Device ----
    // Open or close the device, then tell the pages whether it is open. The
    // result is the device's.
    bool openDevice();
    bool closeDevice();
    bool isDeviceOpen() const;
    bool disableReportToOs();
    bool enableReportToOs();
    int reinitDevice();
    int setRawMode();
    bool isRecalibrationDone();
    int readFirmwareId(FirmwareIdBuffer& buffer);
    // Where the ROM copy and the device's long reads get their progress
    // window (not owned; none: nothing is shown).
    void setProgressFactory(ProgressFactory* factory);

    // ---- Controller RAM ----
    // A record's place in RAM is its on-line address with its byte offset and
    // byte length in that word; a "DefineTable" record's is the bit position
    // and bit count within the byte at its address. Values travel as decimal
    // texts: read into "Current Value" ("miss" after a failed read), written
    // from "New Value". Messages only when not quiet.
    //
    // Reads the record's field into its "Current Value". 0 and an empty text
    // when the device is closed; negative on failure.
    int readParamFromRam(FwRecord& record, bool quiet);
    // Writes the record's "New Value" into its field, opening the device
    // first when it is closed. Negative on failure, also when the device
    // cannot be opened ("Open Device Fail!").
    int writeParamToRam(FwRecord record, bool quiet);
    // Reads record `index` and stores the value read as its "Current Value"
    // with notification, leaving every other field as the table holds it
    // then; a failed read stores nothing. 0 for an index out of range. Keeps
    // the RAM values of "ItoLines" and the two "PanelLength[AXIS_NUM]"
    // records.
    int readRecordFromRam(int index, bool quiet);
    // After a write: reads the field again and stores, with notification,
    // into the record as the table holds it then: "Past Value" := "Current
    // Value" as it was before the read, "Current Value" := the value read
    // back ("miss" after a failed read), written set. `written` is the "New
    // Value" text the write took: when the record's "New Value" still equals
    // it (or `written` is null) it is emptied and changed cleared; a value
    // given meanwhile stays, changed as it was, for the next write.
    void rereadRecordFromRam(int index, bool quiet, const char* written = nullptr);
    // Writes record `index`'s "New Value"; `written`, when given, receives
    // the text written. 0 for an index out of range.
    int writeRecordToRam(int index, bool quiet, std::string* written = nullptr);
    // Copies every record's RAM value into the current image (records with
    // both addresses, a decimal "Current Value" and a value for that image),
    // which the working copies follow; then reloads the pages. Needs both
    // tables, an image and the open device.
    void copyRomToBin();
    void clearRamValues();
    int indexOfSerialNum(int serial) const;

    // ---- Selected images ----
    // Whether the off-line table is a byte table (types 3 and 5): its fields
    // in the images are byte fields then, bit fields for a bit table,
    // whatever loading an on-line table did to byteMode. byteMode when no
    // off-line table is loaded.
    bool offlineTableInBytes() const;
    // The width in bits of the record's field in the images: its bit count
    // in a bit table and for a define, 8 x its byte count in a byte table;
    // 0 when no off-line table is loaded or the record has no field there.
    int imageFieldBits(const FwRecord& record) const;
    // Number of images loaded.
    int imageCount() const { return static_cast<int>(workBinPaths.size()); }
    void updateSelectedBins();
    void setBinSelection(int selection);
    // An empty list changes nothing.
    void setSelectedBins(const std::vector<int>& bins);
    // Entry i of the selected images; -1 when there is no such entry.
    int getSelectedBin(int i) const;
    // Makes the Rx and Tx chips recorded for `image` current (nothing for an
    // image without a recorded chip).
    void selectChipsOf(int image);

    // ---- Pages ----
    // Creates the page `name` showing `group` (empty: every record) unless a
    // page of that name exists.
    void addGroupPage(const std::string& name, const std::string& group);
    void addFavoritePage();
    // Destroys every page and the favourites page, then detaches every
    // observer (the controller included) from the table.
    void clearPages();
    // Reloads the pages of the page list (not the favourites page).
    void reloadPages();
    // Makes every page anew, with the same names and groups, so that each
    // has a column for every image loaded now.
    void rebuildPages();
    void setPagesBinValuesRead(bool flag);
    void setPagesByteMode(bool flag);
    void copyPagesValueToDefault();
    void copyPagesDefaultToValues();
    void updatePagesOnlineTableLoaded();
    void updatePagesOfflineTableLoaded();
    void updatePagesBinLoaded(bool flag);
    // Tells every page whether the device is open.
    void updatePagesDeviceOpen();
    // A page of the page list has exactly this name (the favourites page is
    // not looked at).
    bool hasPage(const std::string& name) const;

    // ---- Records walked by the RAM operations and the pin-order setters ----
    int getRecordCount() const;
    int getTableIndex(int i) const;

    // ---- Special parameters ----
    // The index stored for name; an unknown name is entered with 0.
    int getSpecialParamIndex(const std::string& name);
    void setSpecialParamIndex(const std::string& name, int index);

    // ---- Per-image texts and records (empty/0 for a bad index) ----
    FwIdRecord getFwIdRecord(int index) const;
    int getBuildCount(int index) const;
    BinDisplayText getBinDisplayText(int index) const;

    // Checks an address typed by the user: at most 10 characters of
    // hexadecimal digits (optional lower-case "0x" prefix), and a multiple of
    // four outside byte mode. Tells the user why it refuses.
    bool checkAddressText(const std::string& text);
    // Why checkAddressText refuses a text (with `inBytes` for the byte mode),
    // or empty.
    static std::string addressTextFailure(const std::string& text, bool inBytes);

    // ---- Plain accessors ----
    int getChipModel() const { return chipModel; }
    PinAssignment* getRxPins() { return &rxPins; }
    PinAssignment* getTxPins() { return &txPins; }
    bool isOnlineTableLoaded() const { return onlineTableLoaded; }
    bool isOfflineTableCsv() const { return offlineTableIsCsv; }
    bool isMainCodeIdKnown() const { return hasMainCodeId; }
    bool isAnyTableLoaded() const { return anyTableLoaded; }
    bool alwaysTrue() const { return true; }

    // Forgets the older single working copy ("tmpBinary.bin" in the image
    // folder) and deletes it.
    void deleteOldWorkingCopy();

    // ---- Observer ----
    // Only updates do any work: they refresh the per-image panel caches and
    // write the record into the selected images (defined with the image
    // access). The other three do nothing.
    void onRecordInserted(FwRecord previous, FwRecord inserted) override;
    void onRecordRemoved(FwRecord record) override;
    void onRecordUpdated(FwRecord record) override;
    void onValuesCleared() override;

    // == firmware images ==
    // Image access: parameter words, working copies, the main-code id check.
    // Working copy of an image named `name`: "tmpBinary_" + name in binFolder;
    // with n > 0 the n-th alternative "tmpBinary_<n>_" + name, taken when
    // another load holds the first.
    std::string workingCopyPath(const std::string& name, int n = 0) const;
    std::string tmpBinaryPath() const;
    // False after a message when the image's MainCodeID does not suit the
    // loaded off-line table.
    bool checkBinMainCodeId(const char* path);
    // The message checkBinMainCodeId would show; empty when it passes.
    std::string binMainCodeIdRefusal(const char* path);
    // Loads one image: working copy, value column on every page, identity and
    // values. The caller selects the image about to be loaded first. False,
    // after a message, when the image or its working copy cannot be opened;
    // nothing of it is then kept.
    bool loadBin(const char* path);
    bool openBin(const char* path);
    // Reads image `image`, the current one, from its working copy: build
    // count, identity (with its texts and chip choices) and every record's
    // value.
    void readImage(int image);
    // Reads every record's value of image `image` from the open file into
    // the table.
    void readValuesFromBin(ImageFile& file, int image);
    // Reads every loaded image again from its working copy: build count,
    // identity, chip choices and values, each image current in turn; the
    // selection is kept, the chosen image's chips made current again, the
    // defaults shown in the numbering they were shown in before (that of the
    // chosen image when their image is gone) and the pages reloaded.
    void readImagesAgain();
    // Why the image's main-code id does not suit a table of that type and
    // main-code id; empty when it does.
    static std::string mainCodeIdRefusal(ImageFile& image, int tableType, const char* tableMainCodeId);
    // The record's word with its field replaced by `value` (mapped to the
    // image's pin numbering first), big-endian. False, and out untouched, for
    // defines and fields outside the word.
    bool composeWord(const unsigned char* current, const FwRecord& record, int value,
                     unsigned char* out) const;
    // Writes the per-image values of every shown record (of one record) into
    // the working copy of every selected image. One record goes in as its
    // word alone, written into the file before the call returns (unless a
    // batch is open on this thread); all records go in with one read and one
    // write of each image.
    void writeAllValuesToBins();
    void writeRecordToBins(int index);
    // The same for the given images, selected or not.
    void writeRecordToImages(int index, const std::vector<int>& images);
    // The per-image panel caches (ItoLines, panel width and height) of the
    // given images follow the record when it is one of those.
    void keepPanelCaches(const FwRecord& record, const std::vector<int>& images);
    // Writes the values of every record the window has written into
    // `image`'s working copy since the image was read (those its copy may
    // have missed) once more; the copy is then in step again and holds the
    // image as read plus those edits, no other byte changed. False when that
    // fails.
    bool writeEditsToBin(int image);
    // Opens the working copy of `image` through the descriptor held for it,
    // after the words a batch has collected are written.
    bool openWorkingCopy(int image, bool writable, ImageFile& file);

    // While a batch is open on a thread, the image writes of that thread's
    // record stores (writeRecordToBins and the observer update) are collected
    // and carried out when the outermost batch closes: each image touched is
    // read once and written once, its words put in the order they were asked
    // for, so its bytes end as they would have written one by one. Bulk
    // operations that store record after record with notification (merging
    // tables, pin orders, group copies, chip choices, the ROM copy) open one;
    // so can any caller that does the same (the RAM read). Every other access
    // to a working copy writes the collected words first; failed writes are
    // told as ever.
    class ImageWriteBatch {
    public:
        explicit ImageWriteBatch(FwRecordController& controller);
        ~ImageWriteBatch();
        ImageWriteBatch(const ImageWriteBatch&) = delete;
        ImageWriteBatch& operator=(const ImageWriteBatch&) = delete;

    private:
        FwRecordController& controller_;
        bool joined_;
    };
    // Every write into a working copy reports here whether it reached the
    // file, whether it changed a byte and whether it skipped bytes beyond the
    // copy's end. Skipped bytes are a failure when the copy no longer has the
    // size its image had when it was loaded. A change, or a failure (which
    // may have lost one), marks the image unsaved until its next save. A
    // failure also marks it out of step and, the first time, tells the user
    // "Can not write the firmware image <path>.", or for a copy of another
    // size the text of checkWorkingCopySize. Returns whether the write
    // counts as done.
    bool checkWorkingCopyWrite(int image, bool written, bool changed = true, bool skipped = false);
    // Whether the working copy of `image` (or the `size` bytes read from it)
    // still has the size its image had when it was loaded. When not, tells
    // the user "The working copy of <path> changed size; nothing was
    // written." each time, and returns false: nothing may be saved from it.
    bool checkWorkingCopySize(int image, long size = -1);
    // Whether every working copy of `images` still has the size its image had
    // when it was loaded; the first one that has not is named as a save names
    // it (checkWorkingCopySize).
    bool copiesKeepSize(const std::vector<int>& images);
    // Brings every working copy of `images` that missed a write back in step
    // (writeEditsToBin), so that it holds what the window shows before it is
    // read again or handed to the update tool. When one cannot be written,
    // says "Can not write the firmware image <path>." and returns false.
    // Burns and table loads over images ask, after copiesKeepSize.
    bool copiesInStep(const std::vector<int>& images);
    // The file names of the loaded images whose working copies hold changes
    // that no save has taken, in load order.
    std::vector<std::string> unsavedImageNames();

    // Firmware-ID block, build time and build count of an image. Nothing is
    // read from a working copy whose size changed since its image was loaded:
    // the identity kept for the image stays.
    void readFwId();
    void readFwIdOfBin(int image);
    void writeFwId(const FwIdRecord& record);
    void writeFwIdBlock(const FwIdRecord& record, int image);
    // Gives the image the fields all images of a cascade share (ITO vendor
    // and size, task id, versions, RevID; the PID for a master) and writes
    // its identity; an image that holds them all already is not written.
    void writeFwIdCommonFields(const FwIdRecord& record, int image);
    // Stamps the local time into the image of entry `selection` of the
    // selected images. False when its working copy could not be written.
    bool stampBuildTime(int selection);
    void readBuildCount();
    bool writeBuildCount(int count, int image);
    bool checkUsbDescId(const char* path);
    // Whether a selected image's working copy holds another firmware-ID block
    // than its own image file.
    bool idBlockChanged();
    // "BuildTime" of the address map for type-5 tables, else 0x8020.
    int buildTimeAddress() const;

    // ---- Order rows ----
    // How an image value of a record reads from its field: through the Rx or
    // Tx chip's pin map or as the field holds it, and, on a type-5 table,
    // which panel side limits the row: an entry k ("ItoOrder[k]",
    // "TxOrder[k]") at or beyond the image's height or width reads -1
    // whatever its field holds.
    struct OrderReading {
        const PinAssignment* pins = nullptr;   // none: not an order row
        bool byHeight = false;                 // ItoOrder and _HV_MODE rows
        bool byWidth = false;                  // TxOrder rows
        int k = 0;
        bool hvMode = false;                   // an ITO-order row by its define correlation
        bool defaultMapped = false;            // the shown default goes through the map too
        // Whether the row lies beyond a panel of that width and height (a
        // side the table has no record for limits nothing).
        bool beyond(std::optional<int> width, std::optional<int> height) const;
    };
    OrderReading orderReadingOf(const FwRecord& record) const;
    // Which order rows of the loaded images lie beyond their panels, from the
    // panel caches as they are when asked (the RAM workers keep them under
    // the image lock, binFileMutex). Whether the table has a record for a
    // panel side is looked up once, when first needed: keep one for a single
    // operation, during which no record is added or removed.
    class ImagePanels {
    public:
        explicit ImagePanels(const FwRecordController& c)
            : c_(c)
        {
        }
        bool beyond(const OrderReading& order, int image);

    private:
        // -1 not looked up yet, 0 no record, 1 a record.
        std::optional<int> side(int& has, const char* name, const std::vector<int>& sides, int image) const;

        const FwRecordController& c_;
        int width_ = -1;
        int height_ = -1;
    };
    // What an order row may hold in image `image`: -1, or a pin of that
    // image's chip whose image number fits the row's field. None for any
    // other row, and for an image whose table has no chips for the row.
    std::optional<OrderPins> orderPinsOf(const FwRecord& record, int image);
    // The same for the record's default as the pages show it, in the
    // numbering of the chip the defaults are shown in (defaultsImage's);
    // none before an image was read, when defaults are the table's numbers.
    std::optional<OrderPins> defaultPinsOf(const FwRecord& record);
    // Shows the order rows' defaults in the numbering of image `image`'s
    // chips, as reading that image last would (type-5 tables); it becomes
    // defaultsImage.
    void showDefaultsIn(int image);
    // A default the window shows for the record, in the off-line table's own
    // numbering, which the table writers write: an order row's through the
    // writing map of the chip the defaults are shown in, -1 as it is; every
    // other default as it is.
    int tableDefaultOf(const FwRecord& record, int shown);
    // The value image `image` reads for the record's table default, as
    // reading the image reads it: an order row's through that image's chip
    // (-1 beyond its panel); every other record's shown default.
    int imageDefaultOf(const FwRecord& record, int image, ImagePanels& panels);

    // Pin order of the current image from the pin-order dialog's text.
    bool setRxPinOrder(const std::string& text);
    bool setTxPinOrder(const std::string& text);
    // The older X/Y/B/D grammar; sets the records' single values.
    bool setRxPinOrderLegacy(const std::string& text);
    bool setTxPinOrderLegacy(const std::string& text);

    // Saving and exports.
    // Suggested file name of the current image (of `image`); empty when the
    // Rx table has no chips. With keepBuildTime clear, a family chip whose
    // firmware-ID block changed gets the local time stamped first.
    std::string makeFwFileName(bool keepBuildTime);
    std::string makeFwFileNameOfBin(bool keepBuildTime, int image);
    // The current Rx chip carries the family mark.
    bool isFamilyChip() const;
    // Build count + 1, build time, then the working copy replaces `path`
    // atomically (a link's target, the link staying). A working copy whose
    // size changed since its image was loaded is refused before anything is
    // written (checkWorkingCopySize). A working copy out of step gets the
    // window's edits written again first (writeEditsToBin). Nonzero on
    // success, and the image counts as saved; on failure `path`, the build
    // count and whether the image counts as saved are as before.
    int saveBin(const char* path, int selection);
    int saveHeader(const char* path);
    int exportHeader(const char* imagePath, const char* headerPath);
    // Rows written, or -1 when the file cannot be written.
    int dumpChangedValues(const char* path);

    // == table writers, search and value copies ==
    // Writes the off-line table to path: the plain form followed by its .tbl
    // twin when the table came from a .csv, else the scrambled form. The file
    // is replaced atomically; false (after "can not open file!!!" on standard
    // output) when it cannot be written.
    bool writeOfflineTable(const char* path);
    // Writes the on-line table to path in the plain form. A table that came
    // from a .tbl is not written (false, nothing reported).
    bool writeOnlineTable(const char* path);
    // Checks every record's address, width, position and default; shows the
    // first failure to the user and returns false, else true.
    bool validateTable();
    // The messages of the first failure of those records (fields in bytes or
    // bits, addresses checked in byte mode or not); none when they pass.
    static std::vector<std::string> tableFailure(const std::vector<FwRecord>& records, bool inBytes,
                                                 bool addressesInBytes);

    // How well the table at tablePath matches the image at binPath: 2 for the
    // same main-code id, +1 for the same build time with a table id not older
    // than the image's and the same last byte. 0 when either cannot be read.
    int scoreTableForBin(const char* tablePath, const char* binPath);
    // The best table of one folder (not its subfolders), in name order; ties
    // go to the table whose "_XX" suffix matches the image's. The best score,
    // or -1 (outPath unchanged) when the folder has no table.
    int findTableInFolder(const char* folder, std::string& outPath, const char* binPath);
    // The best table of the image's folder and the program's folder; the
    // image's folder wins ties.
    int findMatchingTable(std::string& outPath, const char* binPath);
    // Where the scores read an image's build time.
    long scoredBuildTimeAddress() const;

    // The current image's value becomes every shown record's default (defines
    // skipped); the images are not written.
    void copyValueAllToDefault();
    // Every shown record's default becomes its value in each selected image,
    // written into their working copies in one pass.
    void copyDefaultAllToValue();
    // Copies the source image's values of the pages named in groups into the
    // destination images, then rebuilds the selection from binSelection.
    void copyParamGroups(int source, std::vector<int> destinations, std::vector<std::string> groups);
    // Records the chosen Rx (Tx) chip in the selected images and renumbers the
    // ITO-order (TxOrder) rows for its pin count. An invalid entry is ignored.
    void selectRxChip(int entry);
    void selectTxChip(int entry);

    // == burning ==
    // Hands the working copies of the selected images to the console update
    // tool: makes toolFolder the current folder (and leaves it so), deletes
    // the tool's result and log files there, starts the tool named in the
    // update-tool settings, waits on the calling thread at most TimeoutPerChip
    // milliseconds per image and shows what the tool's exit code means. True
    // only when the tool reported success. A working copy whose size changed
    // since its image was loaded is refused as a save refuses it: nothing is
    // deleted or started, and the result is false. Vyl controllers burn
    // through burnCascade. autoBack is not used.
    bool burn(bool autoBack, bool paramOnly);
    // The Vyl variant: the nTool folder and the [nUpdateFw] keys, the images
    // in the order of their cascade index (checked for their size in that
    // order), never " /r", and a pause of 3000 ms before the message. Both
    // arguments are unused.
    bool burnCascade(bool autoBack, bool paramOnly);
    // The message for a wait result and exit code of the tool (the Vyl table
    // for Vyl controllers); true when it reports success.
    bool exitCodeMessage(int waitResult, int exitCode, std::string& text) const;
    // The older burning through "BurnFW.bat" / "BurnPara.bat" (or
    // "BurnPara_all.bat" when an identity block changed) in the program's
    // folder, with "tmpBinary.bin" beside them. Nothing calls them.
    bool burnFirmwareBat(bool saveCopy);
    bool burnParameterBat(bool saveCopy);

    // ---- Data ----
    UserPrompt& prompt;
    PageFactory& pageFactory;
    // Declared first so that it goes last: the device is closed after
    // everything else of the controller is gone.
    OstrelDevice device;
    // Settings file read for warnings: the program's "offlinetool.ini";
    // tests point it elsewhere.
    std::string settingsFile = settings::offlineToolIni();
    // Update-tool settings used by burning; null: FwUpdateSettings::getInstance().
    // Tests point it at their own.
    FwUpdateSettings* updateSettings = nullptr;
    // The update-tool settings in use: updateSettings, else the program's.
    FwUpdateSettings& burnSettings() const;
    // Guards the image working copies against the RAM worker.
    std::recursive_mutex binFileMutex;

    std::deque<Command*> undoStack;       // owned, newest last; historyMutex
    std::deque<Command*> redoStack;       // owned, newest last; historyMutex
    std::mutex historyMutex;
    std::unique_ptr<FwRecordTable> table;
    std::array<int, kMaxRecords> shownIndexMap{};   // table index of each non-reserved record
    std::array<std::vector<int>, 10> rxOrderLists;
    std::array<std::vector<int>, 10> txOrderLists;
    int shownIndexCount = 0;
    int itoOrderCount = 0;
    int itoOrderStart = 0;
    int offlineRegisterCount = 0;
    int onlineRegisterCount = 0;
    int txOrderCount = 0;
    int txOrderStart = 0;
    // The pages' unit (bytes once an on-line table is loaded); the image's
    // fields follow offlineTableInBytes().
    bool byteMode = false;
    bool anyTableLoaded = false;          // never cleared
    bool binLoaded = false;
    bool offlineTableIsCsv = false;
    bool onlineTableIsCsv = false;
    bool hasMainCodeId = false;
    bool tableIsTbl = false;
    bool offlineTableLoaded = false;
    bool onlineTableLoaded = false;
    std::string binFolder;                // folder of the image loaded last
    std::string lastBinPath;              // path of the image loaded last
    std::vector<FwIdRecord> fwIds;        // per image
    std::vector<BinDisplayText> binTexts; // per image
    PinAssignment rxPins;
    PinAssignment txPins;
    std::vector<CtrlPinColumn> ctrlPins;  // ctrlPinCount columns
    int ctrlPinCount = 0;
    int ctrlRowCount = 0;
    std::vector<std::string> ctrlRowNames;   // ctrlRowCount names
    bool ctrlChipFound = false;
    int ctrlChipColumn = -1;
    int chipModel = kChipVyl;
    std::unique_ptr<FwIdAddressMap> fwIdAddressMap;
    int idAddress = 0;
    int idLength = 0;
    std::array<unsigned char, 4> tableMainCodeBytes{};
    std::vector<int> buildCounts;         // per image
    std::string toolFolder;               // folder of the program file
    std::map<std::string, int> specialParamIndex;
    std::vector<std::unique_ptr<ParameterPage>> pages;   // creation order
    std::unique_ptr<ParameterPage> favoritePage;         // not in pages
    unsigned int startAddress = 0;
    std::vector<int> favoriteRecords;     // record indices on the favourites page
    std::vector<std::string> favoriteNames;
    char mainCodeId[kMainCodeIdLen] = {};
    char buildTime[15] = {};
    char usbDescId[5] = {};
    bool hasUsbDescId = false;
    int offlineTableType = 0;
    int onlineTableType = 0;
    std::vector<int> itoLinesPerBin;
    std::vector<int> panelWidthPerBin;
    std::vector<int> panelHeightPerBin;
    // Written by the RAM read worker, read by the UI thread.
    std::atomic<int> ramItoLines{0};
    std::atomic<int> ramPanelWidth{0};
    std::atomic<int> ramPanelHeight{0};
    int maxItoLine;
    int maxWSize;
    int maxHSize;
    int binSelection = 0;                 // 0 all images, n image n - 1
    std::vector<std::string> workBinPaths;   // working copy per image
    std::vector<WorkingCopy> workingCopies;  // held working copy per image
    std::vector<std::string> binNames;       // file name per image
    ProgressFactory* progressFactory = nullptr;          // not owned
    std::unique_ptr<ProgressReporter> romCopyProgress;   // while copyRomToBin runs
    std::vector<int> selectedBins;        // entry 0 the current image
    // The image in whose chips' numbering the order rows' defaults are shown
    // (the image read last, or the one Copy Value All to Default took them
    // from); -1: the table's own numbers.
    int defaultsImage = -1;
    PendingWordWrites pendingWrites;      // binFileMutex; see ImageWriteBatch

private:
    // The image words that record `index` of the table puts into the given
    // images, each mapped through its image's chip; none for defines, records
    // without a value for the image and records with no address at or
    // before them.
    std::vector<ImageWordWrite> wordWritesOf(int index, const std::vector<int>& images);
    // Writes what a batch has collected (binFileMutex held).
    void writePendingWords();
    // Puts the words of `writes` meant for `image` into its working copy,
    // read once and written once; whether the write counts as done
    // (checkWorkingCopyWrite).
    bool writeWordsInto(int image, const std::vector<ImageWordWrite>& writes);
    // Remembers that the record at the table index (at the indices) was
    // written into the images (WorkingCopy::editedSerials).
    void noteWritten(int index, const std::vector<int>& images);
    void noteWritten(const std::vector<int>& indices, const std::vector<int>& images);
    // Pops the newest command of a stack under the history lock; nullptr when
    // it is empty.
    Command* popCommand(std::deque<Command*>& stack);
    void pushCommand(std::deque<Command*>& stack, Command* command);
    // Undo and redo of a command that restores a RAM value: writes the
    // restored record's value into the device when its "Current Value"
    // differs from the other state's.
    void writeRestoredValue(const FwRecord& restored, const FwRecord& other);
    // After undo or redo stored record `index`, whose per-image values were
    // `before`: every image whose value changed and that is not selected
    // (the store wrote those) gets the record written, with its panel
    // caches, so that every image holds what the record shows.
    void writeChangedImages(int index, const std::vector<int>& before);
    // Pages of the page list, then the favourites page.
    std::vector<ParameterPage*> allPages() const;
    void removeWorkingCopies();
    void rebuildFavorites();
    // Gives a new page's window the columns of the images already loaded and
    // the page the controller's state flags.
    void catchUpPage(ParameterPage& page);
    void resetFwIds();
    // Refuses a table (false, with a message where the user gets one) that
    // the records cannot take: too many registers, or, when it is merged into
    // a table of the other kind, another main-code id or too many names.
    bool acceptsTable(const RegisterTable& t, bool merge);
    // The same without telling: false when refused, with the message the
    // user would get (empty for none).
    bool tableFits(const RegisterTable& t, bool merge, std::string& message) const;
    // Whether the off-line table would be taken as the controller stands: an
    // off-line file type, room for its records, the loaded on-line table's
    // main-code id when merged, and over loaded images at least one register.
    // `message`: what the user is told of a refusal (empty for none).
    bool offlineTableTaken(const RegisterTable& t, std::string& message) const;
    // For each loaded image, the message of the first check by which table
    // `t` would refuse it; empty when it would be taken.
    std::vector<std::string> imageRefusals(const RegisterTable& t);
    // 0 to imageCount() - 1.
    std::vector<int> everyImage() const;
    // The records as loading the table would leave them (off-line fields and
    // names only), for the checks made before it is loaded.
    std::vector<FwRecord> recordsAfterLoading(const RegisterTable& t, bool merge) const;
    // Empty records and pages for a table that is not merged.
    void startNewRecords();
    void checkUsbDescId(const RegisterTable& t, const char* format);
    void fillShownIndexMap();
    void takePinTable(PinAssignment& pins, const ChipPin* chips, int chipCount, bool clampNegative);
    void takeCtrlPinTable(const RegisterTable& t);
    // The records would hold the table's new names too.
    bool mergeFits(const RegisterTable& t) const;
    // Merges the registers into the loaded records by name.
    void mergeRegisters(const RegisterTable& t, bool offline);
    void appendRegisters(const RegisterTable& t, bool offline);
    // Burning helpers.
    std::string burnImagePath(int image) const;
    int burnChipType(int image) const;
    bool finishBurn(std::unique_ptr<platform::Process> process, int timeoutMs, int pauseMs);
    bool burnBatch(bool firmware, bool saveCopy);
};

// The message table of the Vyl update tool; true when it reports success.
bool vylExitCodeMessage(int waitResult, int exitCode, std::string& text);

// Code of the running Windows version; every other system is "any other" (8).
int osVersionCode();
