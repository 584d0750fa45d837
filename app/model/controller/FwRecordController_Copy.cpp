// Operations that change many records at once: copies between the default
// column and the image values, the parameter-group copy between images, and
// the Rx and Tx chip choices with the renumbering of the pin-order rows.

#include "app/model/controller/FwRecordController.h"
#include "app/model/images/ImageFile.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

bool validIndex(const std::vector<int>& values, int index)
{
    return index >= 0 && index < static_cast<int>(values.size());
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Writes one byte into the working copy of every selected image, when the
// byte lies inside the file. An image that cannot be opened or written is
// reported; the others are still written.
void writeByteToSelectedBins(FwRecordController& c, long offset, long blockLength, unsigned char byte)
{
    if (offset < 0 || blockLength <= 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(c.binFileMutex);
    for (int b : std::vector<int>(c.selectedBins)) {
        if (b < 0 || b >= static_cast<int>(c.workBinPaths.size()))
            continue;
        ImageFile image;
        if (!c.openWorkingCopy(b, true, image)) {
            c.checkWorkingCopyWrite(b, false);
            continue;
        }
        const bool inside = image.contains(offset, static_cast<std::size_t>(blockLength));
        if (inside)
            image.writeAt(offset, &byte, 1);
        const bool written = image.close();
        c.checkWorkingCopyWrite(b, written, image.changed(), !inside);
    }
}

// Reads the identity of every selected image again, the current one last, so
// that each image records the chip now written into it (saving an image
// writes its recorded chip back) and the current image's chip is current.
void rereadSelectedFwIds(FwRecordController& c)
{
    for (std::size_t i = 1; i < c.selectedBins.size(); ++i)
        c.readFwIdOfBin(c.selectedBins[i]);
    c.readFwId();
}

// Gives the rows picked by isOrderRow the single values 1..pinCount of the
// current chip, then 0, each stored with notification.
template <typename IsOrderRow>
void renumberOrderRows(FwRecordController& c, const PinAssignment& pins, IsOrderRow isOrderRow,
                       bool ctrlRowsToo)
{
    const PinAssignmentChip* chip = pins.currentChip();
    FwRecordController::ImageWriteBatch batch(c);
    int k = 1;
    const int count = c.getRecordCount();
    for (int i = 0; i < count; ++i) {
        const int t = c.getTableIndex(i);
        FwRecord record = c.table->getRecord(t);
        if (isOrderRow(record) && chip) {
            record.value = k <= chip->pinCount ? k++ : 0;
            c.table->setRecord(t, record, true);
            continue;
        }
        if (!ctrlRowsToo || !c.ctrlChipFound)
            continue;
        // A control row named like the record (stored with or without a
        // leading blank) gives it the value of the current chip's column.
        if (c.ctrlChipColumn < 0 || c.ctrlChipColumn >= static_cast<int>(c.ctrlPins.size()))
            continue;
        const std::vector<int>& column = c.ctrlPins[static_cast<std::size_t>(c.ctrlChipColumn)].values;
        const int rows = std::min(c.ctrlRowCount, static_cast<int>(c.ctrlRowNames.size()));
        for (int r = 0; r < rows; ++r) {
            const std::string& n = c.ctrlRowNames[static_cast<std::size_t>(r)];
            if ((" " + n) == record.name || n == record.name) {
                if (validIndex(column, r)) {
                    record.value = column[static_cast<std::size_t>(r)];
                    c.table->setRecord(t, record, true);
                }
                break;
            }
        }
    }
}

// The values a copy left out, by image and the pins its rows take, each
// value named once: "Some Params were not copied: ..." and a line for each.
std::string notCopiedText(const std::vector<ValueNotCopied>& notCopied)
{
    struct Line {
        std::string head;
        std::vector<std::string> values;
    };
    std::vector<Line> lines;
    for (const ValueNotCopied& v : notCopied) {
        const std::string head = v.takes.image + ", chip " + v.takes.chip + " (takes " + v.takes.allowedText() + ")";
        auto line = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return l.head == head; });
        if (line == lines.end())
            line = lines.insert(lines.end(), Line{head, {}});
        const std::string value = v.name + " = " + std::to_string(v.value);
        if (std::find(line->values.begin(), line->values.end(), value) == line->values.end())
            line->values.push_back(value);
    }
    std::string text = "Some Params were not copied: the image's chip has no such pin.";
    for (const Line& line : lines) {
        text += "\n" + line.head + ":";
        for (std::size_t i = 0; i < line.values.size(); ++i)
            text += (i == 0 ? " " : ", ") + line.values[i];
    }
    return text;
}

} // namespace

void FwRecordController::copyValueAllToDefault()
{
    const int current = getSelectedBin(0);
    if (current < 0)
        return;
    // The order rows' defaults are shown in the current image's numbering
    // from now on; each one's default in the table's numbering follows.
    bool chipsChange = false;
    if (offlineTableType == 5) {
        chipsChange = defaultsImage < 0 || rxPins.entryForBin(current) != rxPins.entryForBin(defaultsImage)
            || txPins.entryForBin(current) != txPins.entryForBin(defaultsImage);
        defaultsImage = current;
    }
    const int count = getRecordCount();
    for (int i = 0; i < count; ++i) {
        const int t = getTableIndex(i);
        FwRecord record = table->getRecord(t);
        if (record.isDefine || !validIndex(record.values, current))
            continue;
        const int value = record.values[static_cast<std::size_t>(current)];
        if (value != record.defaultValue || (chipsChange && orderReadingOf(record).defaultMapped))
            record.tableDefault = tableDefaultOf(record, value);
        record.defaultValue = value;
        table->setRecord(t, record, false);
    }
    copyPagesValueToDefault();
}

void FwRecordController::copyDefaultAllToValue()
{
    // Every record but the order rows first, so that the panel each image has
    // then decides which of its order rows lie beyond it; each image then
    // reads an order row's table default through its own chip.
    ImagePanels panels(*this);
    auto copy = [&](bool orderRows) {
        const int count = getRecordCount();
        for (int i = 0; i < count; ++i) {
            const int t = getTableIndex(i);
            FwRecord record = table->getRecord(t);
            if (record.isDefine || (orderReadingOf(record).pins != nullptr) != orderRows)
                continue;
            bool changed = false;
            for (const int b : selectedBins) {
                if (!validIndex(record.values, b))
                    continue;
                record.values[static_cast<std::size_t>(b)] =
                    orderRows ? imageDefaultOf(record, b, panels) : record.defaultValue;
                changed = true;
            }
            if (!changed)
                continue;
            table->setRecord(t, record, false);
            // Stored without notification: the panel caches follow here.
            keepPanelCaches(record, selectedBins);
        }
    };
    std::unique_lock<std::recursive_mutex> lock(binFileMutex);
    copy(false);
    copy(true);
    lock.unlock();
    writeAllValuesToBins();
    copyPagesDefaultToValues();
}

void FwRecordController::copyParamGroups(int source, std::vector<int> destinations, std::vector<std::string> groups)
{
    // Only loaded images take part; an empty list keeps the selection.
    const int images = static_cast<int>(workBinPaths.size());
    std::vector<int> valid;
    for (int d : destinations) {
        if (d >= 0 && d < images)
            valid.push_back(d);
    }
    setSelectedBins(valid);
    std::vector<ValueNotCopied> notCopied;
    if (source >= 0 && source < images && !valid.empty()) {
        ImageWriteBatch batch(*this);
        for (const auto& page : pages) {
            for (const std::string& group : groups) {
                if (page->getName() == group) {
                    const std::vector<ValueNotCopied> left = page->copyBinValues(source, valid);
                    notCopied.insert(notCopied.end(), left.begin(), left.end());
                }
            }
        }
    }
    refreshSelection();
    if (!notCopied.empty())
        prompt.show(notCopiedText(notCopied));
}

void FwRecordController::selectRxChip(int entry)
{
    if (entry < 0 || entry >= rxPins.count())
        return;
    rxPins.current = entry;
    const unsigned char id = static_cast<unsigned char>(rxPins.entries[static_cast<std::size_t>(entry)].chipId);
    if (idLength > 0)
        writeByteToSelectedBins(*this, idAddress, idLength, id);
    rereadSelectedFwIds(*this);
    renumberOrderRows(*this, rxPins, [](const FwRecord& r) { return r.isItoOrder; }, true);
}

void FwRecordController::selectTxChip(int entry)
{
    if (entry < 0 || entry >= txPins.count())
        return;
    txPins.current = entry;
    const unsigned char id = static_cast<unsigned char>(txPins.entries[static_cast<std::size_t>(entry)].chipId);
    if (idLength > 0 && fwIdAddressMap && fwIdAddressMap->indexOf("HVDD_CHIPID") >= 0)
        writeByteToSelectedBins(*this, fwIdAddressMap->getAddress("HVDD_CHIPID"), 1, id);
    rereadSelectedFwIds(*this);
    renumberOrderRows(
        *this, txPins,
        [](const FwRecord& r) { return startsWith(r.name, " TxOrder") || startsWith(r.name, "TxOrder"); },
        false);
}
