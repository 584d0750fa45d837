// Loading off-line and on-line register tables into the record table: the
// first table's registers become the records and the pages; a table of the
// other kind loaded afterwards is merged into them by register name.
//
// Every check that can refuse a table (file type, capacity, main-code id,
// room for the merged names) runs before any member changes, so a refused
// table leaves the controller exactly as it was.

#include "app/model/controller/FwRecordController.h"
#include "app/model/images/ImageFile.h"
#include "app/model/writers/RegisterTableText.h"
#include "app/model/settings/SettingsKeys.h"

#include "parser/CCsvParser.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace {

const char* const kTooManyParameters = "The number of parameters is out of array index!!";

template <std::size_t N>
std::string fieldWithoutBlanks(const char (&field)[N])
{
    return withoutBlanks(field, N);
}

// "csv" when the file name (not its folder) ends in ".csv".
bool hasCsvExtension(const char* path)
{
    const std::string name = platform::fileNameOfPath(path);
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && name.compare(dot + 1, std::string::npos, "csv") == 0;
}

// Parses `path` in full; the parser and its table live on the heap (the
// table is large), and the table's pin arrays stay valid while the parser
// lives. The copy is made straight into its heap place: a temporary handed
// to make_unique would put the whole table on the stack first.
struct ParsedTable {
    std::unique_ptr<CCsvParser> parser;
    std::unique_ptr<RegisterTable> table;

    explicit ParsedTable(const char* path)
        : parser(std::make_unique<CCsvParser>(path))
        , table(new RegisterTable(parser->getTable()))
    {
    }
};

// The fields that a table of one kind gives a record.
void copyOfflineFields(FwRecord& r, const Register& reg)
{
    setText(r.offlineAddress, reg.address);
    r.lsb = reg.lsbOrOffset;
    r.bits = reg.length;
    r.defaultValue = reg.defaultValue;
    r.tableDefault = reg.defaultValue;
}

void copyOnlineFields(FwRecord& r, const Register& reg, bool withDefault)
{
    setText(r.onlineAddress, reg.address);
    setText(r.type, reg.type);
    r.byteOffset = reg.lsbOrOffset;
    r.byteLength = reg.length;
    if (withDefault)
        r.defaultValue = reg.defaultValue;
}

// A fresh record of the register, as the first table of its kind gives it.
FwRecord recordOfRegister(const Register& reg, const std::string& group, bool offline)
{
    FwRecord r = createRecord();
    if (offline)
        copyOfflineFields(r, reg);
    else
        copyOnlineFields(r, reg, true);
    setText(r.name, fieldWithoutBlanks(reg.name).c_str());
    setText(r.description, fieldWithoutBlanks(reg.description).c_str());
    setText(r.defineCorrelation, fieldWithoutBlanks(reg.defineCorrelation).c_str());
    r.isItoOrder = reg.isItoOrder;
    r.isTxOrder = reg.isTxOrder;
    r.isDefine = reg.isDefine;
    r.enabled = reg.enabled;
    setText(r.group, group.c_str());
    return r;
}

int storedRegisterCount(const RegisterTable& t)
{
    return std::clamp(t.registerCount, 0, kMaxRegisters);
}

} // namespace

bool FwRecordController::acceptsTable(const RegisterTable& t, bool merge)
{
    std::string message;
    if (tableFits(t, merge, message))
        return true;
    if (!message.empty())
        prompt.show(message);
    return false;
}

bool FwRecordController::tableFits(const RegisterTable& t, bool merge, std::string& message) const
{
    if (t.registerCount > kMaxRegisters || t.registerCount > kMaxRecords) {
        message = kTooManyParameters;
        return false;
    }
    if (!merge)
        return true;
    // Both kinds of table describe the same firmware.
    if (std::strncmp(t.mainCodeId, mainCodeId, sizeof mainCodeId) != 0)
        return false;
    if (!mergeFits(t)) {
        message = kTooManyParameters;
        return false;
    }
    return true;
}

bool FwRecordController::offlineTableTaken(const RegisterTable& t, std::string& message) const
{
    message.clear();
    if (t.fileType != 2 && t.fileType != 3 && t.fileType != 5)
        return false;
    if (!tableFits(t, onlineTableLoaded, message))
        return false;
    // Loaded images would be left without a record to hold their values.
    return !binLoaded || storedRegisterCount(t) >= 1;
}

std::vector<int> FwRecordController::everyImage() const
{
    std::vector<int> images(static_cast<std::size_t>(imageCount()));
    for (int b = 0; b < imageCount(); ++b)
        images[static_cast<std::size_t>(b)] = b;
    return images;
}

std::vector<FwRecord> FwRecordController::recordsAfterLoading(const RegisterTable& t, bool merge) const
{
    std::vector<FwRecord> records;
    std::unordered_map<std::string, std::size_t> byName;
    if (merge) {
        table->withRecords([&](const FwRecord* loaded, int count) { records.assign(loaded, loaded + count); });
        for (std::size_t i = 0; i < records.size(); ++i)
            byName.emplace(records[i].name, i);
    }
    const int count = storedRegisterCount(t);
    for (int i = 0; i < count; ++i) {
        const Register& reg = t.registers[i];
        const std::string name = fieldWithoutBlanks(reg.name);
        const auto it = merge ? byName.find(name) : byName.end();
        if (it != byName.end()) {
            copyOfflineFields(records[it->second], reg);
            continue;
        }
        FwRecord r;
        copyOfflineFields(r, reg);
        setText(r.name, name.c_str());
        r.isDefine = reg.isDefine;
        if (merge)
            byName.emplace(name, records.size());
        records.push_back(r);
    }
    return records;
}

std::vector<std::string> FwRecordController::imageRefusals(const RegisterTable& t)
{
    std::vector<std::string> refusals(static_cast<std::size_t>(imageCount()));
    // What loading an image checks: the table as a whole, then the image's
    // main-code id against the table.
    const bool inBytes = t.fileType == 3 || t.fileType == 5;
    std::string tableText;
    for (const std::string& line : tableFailure(recordsAfterLoading(t, onlineTableLoaded), inBytes, inBytes))
        tableText += (tableText.empty() ? "" : "\n") + line;
    for (int b = 0; b < imageCount(); ++b) {
        std::string& refusal = refusals[static_cast<std::size_t>(b)];
        ImageFile image;
        if (!tableText.empty())
            refusal = tableText;
        else if (openWorkingCopy(b, false, image))
            refusal = mainCodeIdRefusal(image, t.fileType, t.mainCodeId);
    }
    return refusals;
}

bool FwRecordController::confirmTableOverImages(const char* path, std::vector<int>& refused)
{
    refused.clear();
    if (!path || !binLoaded)
        return true;
    ParsedTable parsed(path);
    const RegisterTable& t = *parsed.table;
    // A table that is not taken leaves the images as they are: nothing is
    // asked, and the load itself says why it refuses.
    std::string ignored;
    if (!offlineTableTaken(t, ignored))
        return true;
    // The images are read again under the table: a working copy whose size
    // changed would be read past its end, and one that missed an edit would
    // lose it. The load is refused as a save is.
    if (!copiesKeepSize(everyImage()) || !copiesInStep(everyImage()))
        return false;
    const std::vector<std::string> refusals = imageRefusals(t);
    for (int b = 0; b < static_cast<int>(refusals.size()); ++b) {
        if (!refusals[static_cast<std::size_t>(b)].empty())
            refused.push_back(b);
    }
    auto unsaved = [this](int b) {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        return static_cast<std::size_t>(b) < workingCopies.size() && workingCopies[static_cast<std::size_t>(b)].unsaved;
    };
    // Every question first: a No leaves everything as it is.
    for (const int b : refused) {
        if (!unsaved(b))
            continue;
        const std::string text = "The image " + binNames[static_cast<std::size_t>(b)] + " would no longer be loaded:\n"
                                 + refusals[static_cast<std::size_t>(b)]
                                 + "\nIt has changes that are not saved. Load the table anyway?";
        if (prompt.ask(text, PromptButtons::YesNoDefaultNo) != PromptAnswer::Yes) {
            refused.clear();
            return false;
        }
    }
    for (const int b : refused) {
        if (!unsaved(b))
            prompt.show("The image " + binNames[static_cast<std::size_t>(b)] + " is no longer loaded:\n"
                        + refusals[static_cast<std::size_t>(b)]);
    }
    return true;
}

void FwRecordController::startNewRecords()
{
    clearPages();
    table->clear();
    clearHistory();
    rxPins.reset();
    txPins.reset();
    // Loaded images keep receiving the edits.
    if (binLoaded)
        table->attach(this);
}

void FwRecordController::checkUsbDescId(const RegisterTable& t, const char* format)
{
    std::string tableText = t.hasUsbDescId ? std::string(t.usbDescId, strnlen(t.usbDescId, 4)) : std::string();
    if (hasUsbDescId) {
        std::string current(usbDescId, strnlen(usbDescId, 4));
        if (current != tableText
            && settings::OfflineToolKeys(settingsFile).usbDescIdMismatchWarning()) {
            char text[160];
            std::snprintf(text, sizeof text, format, tableText.c_str(), current.c_str());
            prompt.show(text);
        }
    } else if (t.hasUsbDescId) {
        std::memcpy(usbDescId, t.usbDescId, 4);
        usbDescId[4] = '\0';
        hasUsbDescId = true;
    }
}

void FwRecordController::takePinTable(PinAssignment& pins, const ChipPin* chips, int chipCount, bool clampNegative)
{
    pins.clear();
    chipCount = std::clamp(chipCount, 0, kMaxChips);
    int rows = 0;
    for (int c = 0; c < chipCount; ++c)
        rows = std::max(rows, chips[c].pins);
    // Every chip gets as many rows as the longest; the parser keeps no more
    // than kMaxPinRows of them.
    rows = std::clamp(rows, 0, kMaxPinRows);
    std::vector<int> values(rows);
    for (int c = 0; c < chipCount; ++c) {
        const ChipPin& chip = chips[c];
        for (int r = 0; r < rows; ++r) {
            int v = chip.pinList ? chip.pinList[r] : 0;
            values[r] = clampNegative && v < 0 ? 0 : v;
        }
        char name[32];
        setText(name, chip.name);
        pins.addChip(withoutBlanks(name, sizeof name).c_str(), chip.pins, chip.id, values.data(), rows);
    }
}

void FwRecordController::takeCtrlPinTable(const RegisterTable& t)
{
    ctrlPins.clear();
    ctrlRowNames.clear();
    ctrlPinCount = std::clamp(t.ctrlPinCount, 0, kMaxChips);
    ctrlRowCount = std::clamp(t.ctrlRowCount, 0, kMaxPinRows);
    for (int c = 0; c < ctrlPinCount; ++c) {
        CtrlPinColumn column;
        setText(column.name, t.ctrlPins[c].name);
        column.id = t.ctrlPins[c].id;
        column.values.assign(kCtrlPinRows, 0);
        if (t.ctrlPins[c].values)
            std::copy(t.ctrlPins[c].values, t.ctrlPins[c].values + ctrlRowCount, column.values.begin());
        ctrlPins.push_back(std::move(column));
    }
    for (int r = 0; r < ctrlRowCount; ++r)
        ctrlRowNames.push_back(t.ctrlRowNames ? t.ctrlRowNames[r] : std::string());
}

void FwRecordController::appendRegisters(const RegisterTable& t, bool offline)
{
    std::string previousTitle;
    int count = storedRegisterCount(t);
    for (int i = 0; i < count; ++i) {
        const Register& reg = t.registers[i];
        std::string title = fieldWithoutBlanks(reg.section);
        if (title != previousTitle)
            addGroupPage(title, title);
        previousTitle = title;
        table->insertRecord(-1, recordOfRegister(reg, title, offline), false);
    }
}

bool FwRecordController::mergeFits(const RegisterTable& t) const
{
    std::unordered_set<std::string> known;
    int records = table->getCount();
    for (int i = 0; i < records; ++i)
        known.insert(table->getRecord(i).name);
    int total = records;
    int count = storedRegisterCount(t);
    for (int i = 0; i < count; ++i) {
        if (known.insert(fieldWithoutBlanks(t.registers[i].name)).second)
            ++total;
    }
    return total <= kMaxRecords;
}

void FwRecordController::mergeRegisters(const RegisterTable& t, bool offline)
{
    // First record of each name; a found record is looked up and stored at
    // the same table index.
    std::unordered_map<std::string, int> byName;
    int records = table->getCount();
    for (int i = 0; i < records; ++i)
        byName.emplace(table->getRecord(i).name, i);

    // Every found record is stored with notification; the images it is
    // written into are each written once, at the end.
    ImageWriteBatch batch(*this);
    int count = storedRegisterCount(t);
    for (int i = 0; i < count; ++i) {
        const Register& reg = t.registers[i];
        std::string name = fieldWithoutBlanks(reg.name);
        auto it = byName.find(name);
        if (it != byName.end()) {
            FwRecord r = table->getRecord(it->second);
            if (offline)
                copyOfflineFields(r, reg);
            else
                copyOnlineFields(r, reg, false);
            table->setRecord(it->second, r, true);
        } else {
            std::string title = fieldWithoutBlanks(reg.section);
            addGroupPage(title, title);
            int at = table->getCount();
            // A record only this table names keeps the default it gives.
            if (table->insertRecord(-1, recordOfRegister(reg, title, offline), false))
                byName.emplace(name, at);
        }
    }
}

void FwRecordController::rebuildFavorites()
{
    favoriteRecords.clear();
    for (const std::string& name : favoriteNames) {
        int index = table->indexOfName(name);
        if (index != -1)
            favoriteRecords.push_back(index);
    }
}

bool FwRecordController::loadOfflineTable(const char* path)
{
    if (!path)
        return false;
    ParsedTable parsed(path);
    const RegisterTable& t = *parsed.table;

    // Refusals first: nothing may change before them.
    std::string refusal;
    if (!offlineTableTaken(t, refusal)) {
        if (!refusal.empty())
            prompt.show(refusal);
        return false;
    }
    // Loaded images are read again under the table; a working copy whose
    // size changed would be read past its end, and one that missed an edit
    // gets it first.
    if (binLoaded && (!copiesKeepSize(everyImage()) || !copiesInStep(everyImage())))
        return false;
    const bool merge = onlineTableLoaded;
    // Temporary files that saves of this table cut short left beside it go.
    platform::removeAbandonedTemporaries(path);

    offlineTableIsCsv = hasCsvExtension(path);
    tableIsTbl = !offlineTableIsCsv;
    itoOrderCount = txOrderCount = itoOrderStart = txOrderStart = offlineRegisterCount = 0;

    if (!merge)
        startNewRecords();

    startAddress = t.startAddr;
    idAddress = t.idAddress;
    idLength = t.idLength;
    chipModel = startAddress == 0xc100u ? kChipKez : kChipVyl;
    fwIdAddressMap = std::make_unique<FwIdAddressMap>(chipModel);
    if (startAddress == 0xa0004100u)
        startAddress = 0x4100;
    if (static_cast<unsigned>(idAddress) == 0xa0004002u)
        idAddress = 0x4002;
    itoOrderCount = t.itoOrderCount;
    itoOrderStart = t.itoOrderStart;
    txOrderCount = t.txOrderCount;
    txOrderStart = t.txOrderStart;

    if (!onlineTableLoaded) {
        setText(mainCodeId, t.mainCodeId);
        setText(buildTime, t.buildTime);
        hasMainCodeId = true;
    }
    checkUsbDescId(t, "USBDescId on offline table : %s is different from current one : %s");

    offlineTableType = t.fileType;
    byteMode = t.fileType == 3 || t.fileType == 5;
    offlineRegisterCount = storedRegisterCount(t);

    if (merge) {
        // Loaded images are read again under the table below; the records'
        // values as they stand (read at the old places) go into none of them.
        if (binLoaded)
            table->detach(this);
        mergeRegisters(t, true);
        if (binLoaded)
            table->attach(this);
    } else {
        addGroupPage("All", std::string());
        addFavoritePage();
        appendRegisters(t, true);
        if (t.fileType == 5) {
            for (int i = 0; i < storedRegisterCount(t); ++i) {
                const Register& reg = t.registers[i];
                std::string name = fieldWithoutBlanks(reg.name);
                if (name == "MAX_ITO_LINE")
                    maxItoLine = reg.defaultValue;
                else if (name == "MAX_W_SIZE")
                    maxWSize = reg.defaultValue;
                else if (name == "MAX_H_SIZE")
                    maxHSize = reg.defaultValue;
            }
            takePinTable(txPins, t.pinAssignTx, t.pinAssignTxCount, true);
            takePinTable(rxPins, t.pinAssignRx, t.pinAssignRxCount, true);
            takeCtrlPinTable(t);
        } else {
            takePinTable(rxPins, t.pinAssign, t.pinAssignCount, false);
        }
    }
    fillShownIndexMap();

    offlineTableLoaded = true;
    updatePagesOfflineTableLoaded();
    if (offlineRegisterCount < 1)
        return false;
    // The history's entries hold the records with the fields of the table
    // loaded before; undone now, they would put those back. A table that
    // replaces the records has emptied it already.
    if (merge)
        clearHistory();
    setPagesByteMode(byteMode);
    resetFwIds();
    // The defaults are the table's own numbers until an image is read;
    // loaded images are read again below, as they were shown before.
    if (!binLoaded)
        defaultsImage = -1;
    anyTableLoaded = true;
    setPagesBinValuesRead(false);
    reloadPages();
    rebuildFavorites();
    // The images stay loaded: what they hold is read again under the new
    // table, so that a save writes back only what was read or edited.
    if (binLoaded)
        readImagesAgain();
    return true;
}

bool FwRecordController::loadOnlineTable(const char* path)
{
    if (!path)
        return false;
    ParsedTable parsed(path);
    const RegisterTable& t = *parsed.table;

    if (t.fileType != 0 && t.fileType != 1)
        return false;
    bool merge = offlineTableLoaded;
    if (!acceptsTable(t, merge))
        return false;
    // Temporary files that saves of this table cut short left beside it go.
    platform::removeAbandonedTemporaries(path);

    onlineRegisterCount = 0;
    if (!merge)
        startNewRecords();
    onlineTableIsCsv = hasCsvExtension(path);
    tableIsTbl = !onlineTableIsCsv;

    if (!offlineTableLoaded) {
        setText(mainCodeId, t.mainCodeId);
        setText(buildTime, t.buildTime);
        hasMainCodeId = true;
    }
    checkUsbDescId(t, "USBDescId on online table : %s is different from current one : %s");

    onlineTableType = t.fileType;
    byteMode = true;
    onlineRegisterCount = storedRegisterCount(t);

    if (merge) {
        // The on-line fields change no value an image holds: nothing is
        // written into the images (an order entry that reads -1 would go in
        // as 0).
        if (binLoaded)
            table->detach(this);
        mergeRegisters(t, false);
        if (binLoaded)
            table->attach(this);
    } else {
        addGroupPage("All", std::string());
        appendRegisters(t, false);
        if (t.fileType == 1) {
            takePinTable(txPins, t.pinAssignTx, t.pinAssignTxCount, false);
            takePinTable(rxPins, t.pinAssignRx, t.pinAssignRxCount, false);
            takeCtrlPinTable(t);
        }
    }
    fillShownIndexMap();

    onlineTableLoaded = true;
    updatePagesOnlineTableLoaded();
    if (onlineRegisterCount < 1)
        return false;
    // As after an off-line table merged in: no entry may put back the fields
    // of the table loaded before.
    if (merge)
        clearHistory();
    setPagesByteMode(byteMode);
    anyTableLoaded = true;
    if (!offlineTableLoaded)
        resetFwIds();
    if (!binLoaded)
        setPagesBinValuesRead(false);
    reloadPages();
    rebuildFavorites();
    return true;
}
