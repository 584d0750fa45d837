/*
 * Compares the register tables of two sides, experimental and control, and lets values be edited,
 * copied across and saved. Each side has its own controller, filled by loadTable and loadImage;
 * runDiff reads both into entries, pairs them by name and rebuilds the list. A row remembers a
 * name and an occurrence number, not a record index, so that refreshRows and the edits can find
 * its record again after another table was loaded. Row numbers address list_ and rowKeys_ alike,
 * so the two are rebuilt together. Edits go through storeValue, which changes the record and the
 * cells that show it.
 */
#include "app/model/diff/CDiffDlg.h"

#include "app/model/dialogs/CloseQuestion.h"
#include "app/model/dialogs/DiffParmEditForm.h"
#include "app/model/dialogs/ValueRange.h"
#include "app/model/text/NumberText.h"
#include "platform/Paths.h"

#include <cctype>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

constexpr const char* kTableFilter = " FW table(*.csv; *.tbl)|*.csv; *.tbl||";
constexpr const char* kTableTitle = "Load FW Register Table";
constexpr const char* kImageFilter = " FW Bin File(*.bin)|*.bin||";
constexpr const char* kImageTitle = "Load FW Binary File";
constexpr const char* kSaveTitle = "Save Bin File";

// The offer of a matching table, by its score.
constexpr const char* kMatchTexts[] = {
    "Found file",
    "Found buildTime matching file",
    "Found mainCode id matching file ",
    "Found mainCode id and buildTime matching file ",
};

struct ColumnSpec {
    const char* title;
    int width;
    bool centred;
};

// The two serial columns take no width, yet their cells are filled: serialOfRow reads them back.
constexpr ColumnSpec kColumns[CDiffDlg::kColumnCount] = {
    {"Index", 40, true},
    {"Experimental value", 130, false},
    {"Register name", 260, false},
    {"Control value", 130, false},
    {"Experimental SerialNum", 0, false},
    {"Control SerialNum", 0, false},
};

std::string lowerCase(std::string text)
{
    // std::tolower is undefined for a negative char other than EOF, so the bytes go in as
    // unsigned.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isDefineGroup(const FwRecord& record)
{
    return std::strcmp(record.group, "DefineTable") == 0 || std::strcmp(record.group, "DefineData") == 0;
}

// The side's value of a record: that of the image the side shows (the one
// loaded last), or the default when the record holds none for it.
bool hasShownValue(const FwRecord& record, int image)
{
    // With two values held, images 0 and 1 have one of their own; for image -1 or image 2
    // shownValue falls back to the default.
    return image >= 0 && static_cast<std::size_t>(image) < record.values.size();
}

int shownValue(const FwRecord& record, int image)
{
    return hasShownValue(record, image) ? record.values[static_cast<std::size_t>(image)] : record.defaultValue;
}

// Printed as unsigned, a serial never starts with a minus sign, so it cannot be confused with the
// "-1" that marks a side without a record.
std::string serialText(int serial)
{
    return std::to_string(static_cast<unsigned>(serial));
}

} // namespace

CDiffDlg::CDiffDlg(UserPrompt& prompt, UiDispatcher& ui, const std::string& settingsFile)
    : prompt_(prompt)
    , pages_(ui, prompt)
    , experimental(prompt, pages_)
    , control(prompt, pages_)
{
    experimental.settingsFile = settingsFile;
    control.settingsFile = settingsFile;
    createControls();
}

CDiffDlg::~CDiffDlg() = default;

void CDiffDlg::createControls()
{
    const auto add = [this](int id, ControlKind kind, const char* text) {
        ControlState state;
        state.kind = kind;
        state.text = text;
        controls_.add(id, state);
    };
    add(kExperimentalTableName, ControlKind::Edit, "");
    add(kLoadExperimentalTable, ControlKind::Button, "Load");
    add(kExperimentalImageName, ControlKind::Edit, "");
    add(kLoadExperimentalImage, ControlKind::Button, "Load");
    add(kSaveExperimentalImage, ControlKind::Button, "Save");
    add(kControlTableName, ControlKind::Edit, "");
    add(kLoadControlTable, ControlKind::Button, "Load");
    add(kControlImageName, ControlKind::Edit, "");
    add(kLoadControlImage, ControlKind::Button, "Load");
    add(kSaveControlImage, ControlKind::Button, "Save");
    add(kFilter, ControlKind::Edit, "");
    add(kOnlyDiff, ControlKind::CheckBox, "Only Diff");
    add(kStartDiff, ControlKind::Button, "Start Diff");
    add(kCopyToControl, ControlKind::Button, "Copy  -->");
    add(kCopyToExperimental, ControlKind::Button, "<-- Copy ");
}

void CDiffDlg::onInitDialog()
{
    experimentalMatched_.clear();
    controlMatched_.clear();
    rowCount_ = 0;
    experimental.addFavoritePage();
    control.addFavoritePage();
    for (int c = 0; c < kColumnCount; ++c)
        list_.insertColumn(c, kColumns[c].title, kColumns[c].width, kColumns[c].centred);
}

std::vector<std::string> CDiffDlg::unsavedImageNames()
{
    std::vector<std::string> names = experimental.unsavedImageNames();
    for (std::string& name : control.unsavedImageNames())
        names.push_back(std::move(name));
    return names;
}

bool CDiffDlg::onClose()
{
    if (!closequestion::mayClose(prompt_, unsavedImageNames()))
        return false;
    experimentalMatched_.clear();
    controlMatched_.clear();
    return true;
}

// ---------------------------------------------------------------------------
// What the user did

void CDiffDlg::userClicked(int id)
{
    switch (id) {
    case kLoadExperimentalTable:
        loadTable(kExperimentalSide);
        break;
    case kLoadControlTable:
        loadTable(kControlSide);
        break;
    case kLoadExperimentalImage:
        loadImage(kExperimentalSide);
        break;
    case kLoadControlImage:
        loadImage(kControlSide);
        break;
    case kSaveExperimentalImage:
        saveImage(experimental);
        break;
    case kSaveControlImage:
        saveImage(control);
        break;
    case kStartDiff:
        runDiff();
        break;
    case kOnlyDiff:
        // The box and onlyDiff_ flip together and must stay equal, since runDiff reads only
        // onlyDiff_. The flip stays even when the diff is refused.
        controls_.setChecked(kOnlyDiff, !controls_.isChecked(kOnlyDiff));
        onlyDiff_ = !onlyDiff_;
        runDiff();
        break;
    case kCopyToControl:
        copyAcross(kExperimentalSide);
        break;
    case kCopyToExperimental:
        copyAcross(kControlSide);
        break;
    default:
        break;
    }
}

void CDiffDlg::userEdited(int id, const std::string& text)
{
    controls_.setText(id, text);
    // An edit of the filter compares again at once. runDiff lowers the case of filter_ alone, so
    // the field keeps the text as typed.
    if (id == kFilter) {
        filter_ = text;
        runDiff();
    }
}

void CDiffDlg::userDoubleClicked()
{
    editSelectedRow();
}

// ---------------------------------------------------------------------------
// Loading

void CDiffDlg::loadTable(int side)
{
    FwRecordController* controller = controllerOfSide(side);
    if (!controller)
        return;
    const std::optional<std::string> path = prompt_.openFile(kTableTitle, kTableFilter);
    if (!path)
        return;
    // The group's images stay and are read again under the table; those it
    // refuses go, the user asked first about unsaved changes (No keeps
    // everything as it is).
    std::vector<int> refused;
    if (controller->isBinLoaded() && !controller->confirmTableOverImages(path->c_str(), refused))
        return;
    if (!refused.empty()) {
        controller->unloadImages(refused);
        // The path list runs parallel to the controller's images, so the same indexes leave both.
        std::vector<std::string>& loaded = pathsOf(side).loaded;
        // Erased from the back, so that the remaining indexes stay right: with 0 and 2 refused, 2
        // goes first and 0 still means the first path. This needs refused in ascending order.
        for (auto it = refused.rbegin(); it != refused.rend(); ++it) {
            if (static_cast<std::size_t>(*it) < loaded.size())
                loaded.erase(loaded.begin() + *it);
        }
    }
    pathsOf(side).table = *path;
    controls_.setText(tableNameField(side), platform::fileNameOfPath(*path));
    // The controller tells the user what it refuses.
    controller->loadOfflineTable(path->c_str());
    // The image must be chosen before the rows are read, as refreshRows shows the values of the
    // selected image.
    showLastImage(side);
    refreshRows(side);
}

void CDiffDlg::loadImage(int side)
{
    FwRecordController* controller = controllerOfSide(side);
    if (!controller)
        return;
    if (controller->isOfflineTableLoaded() && !controller->validateTable())
        return;
    const std::optional<std::string> path = prompt_.openFile(kImageTitle, kImageFilter);
    if (!path)
        return;
    pathsOf(side).image = *path;
    // An image that did not load is not matched with a table.
    if (loadImageFile(*controller, *path)) {
        // The path joins the list before the offer, because offerMatchingTable resets the
        // controller and loads the images again from this list.
        pathsOf(side).loaded.push_back(*path);
        if (!controller->isOfflineTableLoaded())
            offerMatchingTable(side, *path);
    }
    // Taken or refused, the side goes on with the image it loaded last.
    showLastImage(side);
    refreshRows(side);
}

// With no image left the selection becomes 0, the chip selection gets -1 and the name field is
// emptied; binNames.back() is reached only when there is an image. The rows, the edits and the
// copy then take getSelectedBin(0) as the side's image.
void CDiffDlg::showLastImage(int side)
{
    FwRecordController& controller = *controllerOfSide(side);
    const int images = controller.imageCount();
    controller.setBinSelection(images);
    controller.selectChipsOf(images - 1);
    controls_.setText(imageNameField(side), images > 0 ? controller.binNames.back() : std::string());
}

bool CDiffDlg::loadImageFile(FwRecordController& controller, const std::string& path)
{
    if (!controller.checkBinMainCodeId(path.c_str()))
        return false;
    // The selection moves one past the images held before the file is read: with 2 images it
    // becomes 3. After a failed load showLastImage, which loadImage calls either way, sets it back
    // to the images that exist.
    controller.setBinSelection(controller.imageCount() + 1);
    return controller.loadBin(path.c_str());
}

void CDiffDlg::offerMatchingTable(int side, const std::string& image)
{
    FwRecordController& controller = *controllerOfSide(side);
    std::string found;
    const int score = controller.findMatchingTable(found, image.c_str());
    // The score is the index into kMatchTexts, so 0 to 3 make an offer; a negative or larger one
    // ends here without a message.
    if (score < 0 || score >= static_cast<int>(std::size(kMatchTexts)))
        return;
    if (!prompt_.question(kMatchTexts[score] + found + ", read or not?"))
        return;
    pathsOf(side).table = found;
    controls_.setText(tableNameField(side), platform::fileNameOfPath(found));
    // Images loaded without a table read no values, and the table's records
    // would hold none of theirs: the group's images go (the group has nothing
    // but them, and no edit could reach them), the table comes, and the
    // images are loaded again as into a group with a table.
    controller.reset();
    // The group is set up as in onInitDialog before the table is read into it.
    controller.addFavoritePage();
    if (!controller.loadOfflineTable(found.c_str())) {
        // Refused (the controller said why): the images come back without one.
        reloadImages(side);
        return;
    }
    // A table that does not validate takes no image (it said why).
    if (!controller.validateTable()) {
        // The reset has already emptied the controller, so the path list is emptied to match it.
        pathsOf(side).loaded.clear();
        return;
    }
    reloadImages(side);
}

// Loads the images of the path list anew into a controller that was just reset. The paths that
// loaded are collected apart and replace the list at the end, so it matches the controller's
// images again, in the same order. With three paths of which the second is refused, the first and
// third become images 0 and 1.
void CDiffDlg::reloadImages(int side)
{
    FwRecordController& controller = *controllerOfSide(side);
    std::vector<std::string> back;
    for (const std::string& image : pathsOf(side).loaded) {
        // Each was loaded before: a refusal names the image it drops.
        if (const std::string refusal = controller.binMainCodeIdRefusal(image.c_str()); !refusal.empty()) {
            prompt_.show("The image " + platform::fileNameOfPath(image) + " is no longer loaded:\n" + refusal);
            continue;
        }
        controller.setBinSelection(controller.imageCount() + 1);
        if (controller.loadBin(image.c_str()))
            back.push_back(image);
    }
    pathsOf(side).loaded = std::move(back);
}

// ---------------------------------------------------------------------------
// The list

std::string CDiffDlg::diffRefusal() const
{
    // The first missing piece is named, tables before images. Images must be loaded on both sides
    // or on neither.
    if (!experimental.isOfflineTableLoaded())
        return "Please load experimental table!";
    if (!control.isOfflineTableLoaded())
        return "Please load control table!";
    if (control.isBinLoaded() && !experimental.isBinLoaded())
        return "Please load experimental bin!";
    if (experimental.isBinLoaded() && !control.isBinLoaded())
        return "Please load control bin!";
    return std::string();
}

// Makes one entry per record in table order, so an entry's position is its record index. The
// occurrence counts earlier records of the same name: A, B, A get 0, 0, 1. Records that fail the
// filter are kept and marked, which leaves the positions intact. The filter is searched for in the
// lowered name and must be lower case itself, which runDiff sees to before it calls.
std::vector<CDiffDlg::Entry> CDiffDlg::entriesOf(FwRecordController& controller) const
{
    const int image = controller.getSelectedBin(0);
    std::vector<Entry> entries;
    std::unordered_map<std::string, int> seen;
    controller.getRecordTable()->withRecords([&](const FwRecord* records, int count) {
        entries.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const FwRecord& r = records[i];
            Entry e;
            e.name = textOf(r.name);
            e.occurrence = seen[e.name]++;
            e.passes = filter_.empty() || lowerCase(e.name).find(filter_) != std::string::npos;
            e.value = shownValue(r, image);
            e.serial = r.serialNum;
            entries.push_back(std::move(e));
        }
    });
    return entries;
}

// At least one entry must be given, as the name comes from control when experimental is null. A
// missing side shows -1 as serial and gets occurrence -1 in the key, which recordOfRow answers
// with kNoRecord. The row number must equal the position of the key in rowKeys_.
int CDiffDlg::addRow(const Entry* experimentalEntry, const Entry* controlEntry)
{
    const int row = list_.insertRow(rowCount_);
    list_.setCell(row, kColIndex, std::to_string(static_cast<unsigned>(row)));
    list_.setCell(row, kColName, experimentalEntry ? experimentalEntry->name : controlEntry->name);
    if (experimentalEntry) {
        list_.setCell(row, kColExperimentalValue, std::to_string(experimentalEntry->value));
        list_.setCell(row, kColExperimentalSerial, serialText(experimentalEntry->serial));
    } else {
        list_.setCell(row, kColExperimentalSerial, "-1");
    }
    if (controlEntry) {
        list_.setCell(row, kColControlValue, std::to_string(controlEntry->value));
        list_.setCell(row, kColControlSerial, serialText(controlEntry->serial));
    } else {
        list_.setCell(row, kColControlSerial, "-1");
    }
    RowKey key;
    key.name = experimentalEntry ? experimentalEntry->name : controlEntry->name;
    key.experimental = experimentalEntry ? experimentalEntry->occurrence : -1;
    key.control = controlEntry ? controlEntry->occurrence : -1;
    rowsOfName_[key.name].push_back(row);
    rowKeys_.push_back(std::move(key));   // rows are only ever appended
    ++rowCount_;
    return row;
}

void CDiffDlg::runDiff()
{
    // A refusal returns before the list is touched, so the last comparison stays visible.
    if (const std::string refusal = diffRefusal(); !refusal.empty()) {
        prompt_.show(refusal);
        return;
    }
    filter_ = lowerCase(filter_);
    const std::vector<Entry> left = entriesOf(experimental);
    const std::vector<Entry> right = entriesOf(control);
    experimentalMatched_.assign(left.size(), 0);
    controlMatched_.assign(right.size(), 0);

    // The control records of each name, in table order: walking them is
    // walking the whole control table for that name.
    std::unordered_map<std::string_view, std::vector<std::size_t>> byName;
    // The keys are views into the names held by right, which is const and outlives the map.
    for (std::size_t c = 0; c < right.size(); ++c)
        byName[right[c].name].push_back(c);
    // Without images on both sides Only Diff has no effect and equal values are listed too.
    const bool skipEqual = onlyDiff_ && experimental.isBinLoaded() && control.isBinLoaded();

    // No return may be added between beginBatch and endBatch, or the batch would stay open.
    list_.beginBatch();
    list_.deleteAllRows();
    // The keys, the name index and the counter go with the rows, because they refer to row
    // numbers.
    rowKeys_.clear();
    rowsOfName_.clear();
    rowCount_ = 0;
    // Pairs: the first control record of the same name, or with Only Diff
    // the first whose value differs; every record passed on the way counts
    // as matched.
    for (std::size_t e = 0; e < left.size(); ++e) {
        // A control record of the same name fails the filter as well, so skipping the experimental
        // one does not turn it into a control-only row.
        if (!left[e].passes)
            continue;
        const auto same = byName.find(left[e].name);
        if (same == byName.end())
            continue;
        // Experimental A=5 against control A=5 and A=7 gives one row, 5 against 7, when skipEqual
        // is set; otherwise it gives 5 against 5 and a control-only 7. If control holds just the
        // equal A, skipEqual leaves no row, as both are flagged. Two experimental records of one
        // name can pair with the same control record.
        for (const std::size_t c : same->second) {
            experimentalMatched_[e] = 1;
            controlMatched_[c] = 1;
            if (skipEqual && left[e].value == right[c].value)
                continue;
            addRow(&left[e], &right[c]);
            break;
        }
    }
    for (std::size_t e = 0; e < left.size(); ++e) {
        if (!experimentalMatched_[e] && left[e].passes)
            addRow(&left[e], nullptr);
    }
    for (std::size_t c = 0; c < right.size(); ++c) {
        if (!controlMatched_[c] && right[c].passes)
            addRow(nullptr, &right[c]);
    }
    list_.endBatch();
}

ColorRef CDiffDlg::rowBackground(int row) const
{
    // The cells are compared as text, where a blank stands for a side without a record: 5 against
    // a blank is experimental only, 5 against 7 is a difference.
    const std::string& left = list_.cell(row, kColExperimentalValue);
    const std::string& right = list_.cell(row, kColControlValue);
    if (left == right)
        return kEqualColor;
    if (right.empty())
        return kExperimentalOnlyColor;
    if (left.empty())
        return kControlOnlyColor;
    return kDifferentColor;
}

int CDiffDlg::serialOfRow(int row, int side) const
{
    if (row < 0 || row >= list_.rowCount())
        return -1;
    if (side == kExperimentalSide)
        return numbertext::leadingDecimal(list_.cell(row, kColExperimentalSerial));
    if (side == kControlSide)
        return numbertext::leadingDecimal(list_.cell(row, kColControlSerial));
    return -1;
}

// An unknown side gives null. loadTable, loadImage, copyAcross and the two-argument recordOfRow
// test for it; the helpers that dereference the result directly need one of the two side numbers.
FwRecordController* CDiffDlg::controllerOfSide(int side)
{
    if (side == kExperimentalSide)
        return &experimental;
    if (side == kControlSide)
        return &control;
    return nullptr;
}

// Collects the record indexes of each name in table order, the order in which entriesOf counts
// occurrences. For A, B, A the list of A is 0, 2, so occurrence 1 of A is record 2. It is a
// snapshot: after another table is loaded a new one must be built.
CDiffDlg::RecordsByName::RecordsByName(const FwRecordController& controller)
{
    controller.getRecordTable()->withRecords([this](const FwRecord* records, int count) {
        for (int i = 0; i < count; ++i)
            byName_[textOf(records[i].name)].push_back(i);
    });
}

int CDiffDlg::RecordsByName::find(const std::string& name, int occurrence) const
{
    const auto it = byName_.find(name);
    if (it == byName_.end() || occurrence < 0 || static_cast<std::size_t>(occurrence) >= it->second.size())
        return -1;
    return it->second[static_cast<std::size_t>(occurrence)];
}

int CDiffDlg::recordOfRow(int row, int side)
{
    FwRecordController* controller = controllerOfSide(side);
    if (!controller)
        return kNoRecord;
    // This builds the whole index for one lookup; refreshRows and copyAcross build it once before
    // their loops and call the other overload.
    return recordOfRow(row, side, RecordsByName(*controller));
}

// kNoRecord means that the row had no record on this side when it was made, or that there is no
// such row; kGone means it had one that the present table lacks. Both marks are negative, so
// callers that test for a negative index stop at either.
int CDiffDlg::recordOfRow(int row, int side, const RecordsByName& records) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= rowKeys_.size())
        return kNoRecord;
    const RowKey& key = rowKeys_[static_cast<std::size_t>(row)];
    const int occurrence = key.occurrence(side);
    if (occurrence < 0)
        return kNoRecord;
    const int index = records.find(key.name, occurrence);
    return index < 0 ? kGone : index;
}

// A side without a record does not stand in the way of editing the other one, hence true for
// kNoRecord; kGone gives false.
bool CDiffDlg::valueEditable(int side, int index)
{
    if (index == kNoRecord)
        return true;
    if (index < 0)
        return false;
    FwRecordController& controller = *controllerOfSide(side);
    return hasShownValue(controller.getRecord(index), controller.getSelectedBin(0));
}

// Gives 0 for a side without a record, which imageValueRange turns into no range and so no limit.
int CDiffDlg::fieldBits(int side, int index)
{
    if (index < 0)
        return 0;
    FwRecordController& controller = *controllerOfSide(side);
    return controller.imageFieldBits(controller.getRecord(index));
}

// A value must pass the range of the field and, where there are pins, the pin test. An 8-bit field
// refuses 300, as its range is -128 to 255. A negative index has neither limit, so anything fits,
// and storeValue then ignores it.
bool CDiffDlg::fitsField(int side, int index, int value)
{
    const auto range = imageValueRange(fieldBits(side, index));
    if (range && !range->contains(value))
        return false;
    const std::optional<OrderPins> pins = pinsOf(side, index);
    return !pins || pins->allows(value);
}

std::optional<OrderPins> CDiffDlg::pinsOf(int side, int index)
{
    if (index < 0)
        return std::nullopt;
    FwRecordController& controller = *controllerOfSide(side);
    return controller.orderPinsOf(controller.getRecord(index), controller.getSelectedBin(0));
}

// Brings one side's cells up to date without pairing again: rows are neither added nor removed. A
// row keeps its key, so a record shown as gone reappears when a later table has it again.
void CDiffDlg::refreshRows(int side)
{
    FwRecordController& controller = *controllerOfSide(side);
    if (rowKeys_.empty())
        return;
    const RecordsByName records(controller);
    const int image = controller.getSelectedBin(0);
    const int serialColumn = side == kExperimentalSide ? kColExperimentalSerial : kColControlSerial;
    list_.beginBatch();
    for (int row = 0; row < static_cast<int>(rowKeys_.size()); ++row) {
        const int index = recordOfRow(row, side, records);
        if (index == kNoRecord)
            continue;
        if (index == kGone) {
            // The side number doubles as the column of its value.
            list_.setCell(row, side, std::string());
            list_.setCell(row, serialColumn, "-1");
            continue;
        }
        const FwRecord record = controller.getRecord(index);
        list_.setCell(row, side, std::to_string(shownValue(record, image)));
        list_.setCell(row, serialColumn, serialText(record.serialNum));
    }
    list_.endBatch();
}

// ---------------------------------------------------------------------------
// Editing and copying

void CDiffDlg::setDiffValue(int row, int side, int value)
{
    storeValue(row, side, recordOfRow(row, side), value);
}

// The index must come from recordOfRow for the same row and side; 0 or more then guarantees that
// rowKeys_ has the row. A negative one is ignored, so callers may pass kNoRecord and kGone on.
void CDiffDlg::storeValue(int row, int side, int index, int value)
{
    if (index < 0)
        return;
    FwRecordController& controller = *controllerOfSide(side);
    // This is a copy, so the new value counts only once setRecord has put it back under the same
    // index.
    FwRecord record = controller.getRecord(index);
    // The value of the image the row shows and a save writes.
    const int image = controller.getSelectedBin(0);
    if (!hasShownValue(record, image))
        return;
    record.values[static_cast<std::size_t>(image)] = value;
    controller.getRecordTable()->setRecord(index, record, true);
    // Every row that shows this record shows its new value: a name the other
    // side holds twice pairs both of its records with this one.
    const RowKey& key = rowKeys_[static_cast<std::size_t>(row)];
    const int occurrence = key.occurrence(side);
    for (const int shown : rowsOfName_[key.name]) {
        if (rowKeys_[static_cast<std::size_t>(shown)].occurrence(side) == occurrence)
            list_.setCell(shown, side, std::to_string(value));
    }
}

int CDiffDlg::recordValue(int side, int index)
{
    if (index < 0)
        return 0;
    FwRecordController& controller = *controllerOfSide(side);
    return shownValue(controller.getRecord(index), controller.getSelectedBin(0));
}

void CDiffDlg::editSelectedRow()
{
    const int row = list_.firstSelected();
    if (row < 0)
        return;
    const int left = recordOfRow(row, kExperimentalSide);
    const int right = recordOfRow(row, kControlSide);
    // A side whose table no longer holds the row's parameter takes no value.
    for (const auto [gone, name] : {std::pair{left, "experimental"}, std::pair{right, "control"}}) {
        if (gone == kGone) {
            prompt_.show(std::string("The ") + name + " group no longer has the Param. " + list_.cell(row, kColName)
                         + "; Start Diff compares the groups as they are now.");
            return;
        }
    }
    // The experimental record stands for the row in the define test when there is one, the control
    // record otherwise.
    const int side = left >= 0 ? kExperimentalSide : kControlSide;
    const int index = left >= 0 ? left : right;
    if (index < 0)
        return;
    // Neither a define nor a value that no image holds can be edited.
    if (isDefineGroup(controllerOfSide(side)->getRecord(index)) || !valueEditable(kExperimentalSide, left)
        || !valueEditable(kControlSide, right)) {
        prompt_.show("The Param. is uneditable!!");
        return;
    }
    DiffParmEditForm form(prompt_);
    // A side without a record starts from 0, and what the form returns for it is dropped by
    // storeValue.
    form.experimentValue = recordValue(kExperimentalSide, left);
    form.controlValue = recordValue(kControlSide, right);
    // Each value must fit its side's field in the image (none: no record).
    form.experimentBits = fieldBits(kExperimentalSide, left);
    form.controlBits = fieldBits(kControlSide, right);
    // On an order row, each must be -1 or a pin of its side's image's chip.
    form.experimentPins = pinsOf(kExperimentalSide, left);
    form.controlPins = pinsOf(kControlSide, right);
    if (prompt_.runModal(form) != PromptAnswer::Ok)
        return;
    storeValue(row, kExperimentalSide, left, form.experimentValue);
    storeValue(row, kControlSide, right, form.controlValue);
}

void CDiffDlg::copyAcross(int from)
{
    FwRecordController* source = controllerOfSide(from);
    if (!source)
        return;
    if (!experimental.isBinLoaded() || !control.isBinLoaded()) {
        prompt_.show("Please load bin!");
        return;
    }
    const int to = otherSide(from);
    // Both indexes are built once before the loop and stay right during it, because storeValue
    // changes values but neither names nor record order.
    const RecordsByName sourceRecords(*source);
    const RecordsByName targetRecords(*controllerOfSide(to));
    bool refused = false;
    // A refused row does not hold up the others, and one message at the end speaks for the refused
    // ones. A copyable row without a target record passes the tests and is dropped by storeValue,
    // so it causes no message. When selected rows share a target, the one handled later wins.
    for (const int row : list_.selectedRows()) {
        const int index = recordOfRow(row, from, sourceRecords);
        if (index == kNoRecord)
            continue;
        // Defines are not copied, nor values that no image holds, nor a
        // parameter a side's table no longer has.
        const int target = recordOfRow(row, to, targetRecords);
        if (index == kGone || isDefineGroup(source->getRecord(index)) || !valueEditable(from, index)
            || !valueEditable(to, target)) {
            refused = true;
            continue;
        }
        // Nor a number the target's field (or, on an order row, its image's
        // chip) cannot hold, as the editor refuses it.
        const int value = recordValue(from, index);
        if (!fitsField(to, target, value)) {
            refused = true;
            continue;
        }
        storeValue(row, to, target, value);
    }
    if (refused)
        prompt_.show("Some Params are uncopyable!!");
}

// ---------------------------------------------------------------------------
// Saving

void CDiffDlg::saveImage(FwRecordController& controller)
{
    if (!controller.isBinLoaded()) {
        prompt_.show("Please load the FW Bin file first.");
        return;
    }
    // A cancelled file choice ends quietly; a failed save is reported.
    const std::optional<std::string> path = prompt_.saveFile(kSaveTitle, kImageFilter, "bin", ".bin");
    if (!path)
        return;
    if (!controller.saveBin(path->c_str(), 0))
        prompt_.show("Save Bin file failed!");
}
