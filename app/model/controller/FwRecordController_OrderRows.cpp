// Order rows: the records whose image values go through a chip's pin map
// (the Rx and Tx orders), what each image and the default column may hold in
// them, and their defaults in the table's own numbering. The chips are made
// current for a while under the image lock, as the RAM workers' image writes
// do, and the panel caches they keep are read under it.

#include "app/model/controller/FwRecordController.h"

#include "app/model/images/ChipScope.h"
#include "app/model/images/ParamWord.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number k of a name "<prefix>[k]", read as "%d" reads it; 0 when the
// name does not have that form.
int orderIndex(const char* name, const char* prefix)
{
    if (!startsWith(name, prefix))
        return 0;
    const char* digits = name + std::strlen(prefix);
    char* end = nullptr;
    const long k = std::strtol(digits, &end, 10);
    // The value is clamped while still a long, so an oversized number becomes INT_MAX or INT_MIN
    // instead of being cut to some other int. "TxOrder[12]" with prefix "TxOrder[" gives 12, and
    // the closing bracket isn't checked.
    return end == digits ? 0 : static_cast<int>(std::clamp(k, static_cast<long>(INT_MIN), static_cast<long>(INT_MAX)));
}

} // namespace

// k counts from 0: with a height of 30, k = 29 is inside and k = 30 is beyond. An unknown side
// never puts a row beyond, so such rows are mapped as usual.
bool FwRecordController::OrderReading::beyond(std::optional<int> width, std::optional<int> height) const
{
    if (byHeight)
        return height && k >= *height;
    if (byWidth)
        return width && k >= *width;
    return false;
}

// Callers test pins for a record whose image values are mapped, and defaultMapped for one whose
// default column is mapped too. Type 5 tables are told apart by name or correlation, types 2 and 3
// by the record's own flag.
FwRecordController::OrderReading FwRecordController::orderReadingOf(const FwRecord& record) const
{
    OrderReading r;
    if (offlineTableType == 5) {
        r.defaultMapped = true;
        if (startsWith(record.name, "ItoOrder")) {
            r.pins = &rxPins;
            r.byHeight = true;
            r.k = orderIndex(record.name, "ItoOrder[");
        } else if (startsWith(record.name, "TxOrder")) {
            r.pins = &txPins;
            r.byWidth = true;
            r.k = orderIndex(record.name, "TxOrder[");
        } else if (std::strcmp(record.defineCorrelation, "_HV_MODE") == 0) {
            r.pins = &rxPins;
            r.byHeight = true;
            r.k = orderIndex(record.name, "ItoOrder[");
            r.hvMode = true;
        } else {
            r.defaultMapped = false;
        }
    } else if ((offlineTableType == 2 || offlineTableType == 3) && record.isItoOrder) {
        // Only the pin map is set here. No side is chosen and defaultMapped keeps its initial
        // value.
        r.pins = &rxPins;
    }
    return r;
}

bool FwRecordController::ImagePanels::beyond(const OrderReading& order, int image)
{
    if (order.byWidth)
        return order.beyond(side(width_, "PanelLength[0]", c_.panelWidthPerBin, image), std::nullopt);
    if (order.byHeight)
        return order.beyond(std::nullopt, side(height_, "PanelLength[1]", c_.panelHeightPerBin, image));
    return false;
}

// The has argument caches the name lookup: negative means not looked up yet, then 1 or 0. A table
// without the panel record, or an image outside the list, gives no side.
std::optional<int> FwRecordController::ImagePanels::side(int& has, const char* name, const std::vector<int>& sides,
                                                          int image) const
{
    if (has < 0)
        has = c_.table->indexOfName(name) >= 0 ? 1 : 0;
    if (has == 0 || image < 0 || static_cast<std::size_t>(image) >= sides.size())
        return std::nullopt;
    return sides[static_cast<std::size_t>(image)];
}

namespace {

// The shown pins of the current chip that a field of the record's width
// holds, with the chip's name.
OrderPins currentPins(const PinAssignment& pins, int fieldBits)
{
    OrderPins out;
    if (const PinAssignmentChip* chip = pins.currentChip())
        out.chip = chip->name;
    // A field width of 0 or less sets no limit, so the mask has all bits set.
    out.pins = pins.shownPins(fieldBits > 0 ? paramword::mask(fieldBits) : ~0u);
    return out;
}

} // namespace

std::optional<OrderPins> FwRecordController::orderPinsOf(const FwRecord& record, int image)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const OrderReading reading = orderReadingOf(record);
    if (!reading.pins || reading.pins->count() == 0 || image < 0 || image >= imageCount())
        return std::nullopt;
    // The scope has to be open before currentPins runs, because that reads whichever chip is
    // current.
    ChipScope chips(rxPins, txPins, image);
    OrderPins pins = currentPins(*reading.pins, imageFieldBits(record));
    if (static_cast<std::size_t>(image) < binNames.size())
        pins.image = binNames[static_cast<std::size_t>(image)];
    return pins;
}

// The default column is numbered for the chip of defaultsImage, which showDefaultsIn sets, so that
// image picks the pins. A negative value means there is none to go by.
std::optional<OrderPins> FwRecordController::defaultPinsOf(const FwRecord& record)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const OrderReading reading = orderReadingOf(record);
    if (!reading.defaultMapped || !reading.pins || reading.pins->count() == 0 || defaultsImage < 0)
        return std::nullopt;
    ChipScope chips(rxPins, txPins, defaultsImage);
    return currentPins(*reading.pins, imageFieldBits(record));
}

// Goes the opposite way to showDefaultsIn, from the shown number back to the table's. -1 passes
// through unmapped, as it marks a row beyond the panel and is no pin.
int FwRecordController::tableDefaultOf(const FwRecord& record, int shown)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const OrderReading reading = orderReadingOf(record);
    if (shown == -1 || !reading.defaultMapped || !reading.pins || defaultsImage < 0)
        return shown;
    ChipScope chips(rxPins, txPins, defaultsImage);
    return reading.pins->writingMap(true, shown);
}

int FwRecordController::imageDefaultOf(const FwRecord& record, int image, ImagePanels& panels)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const OrderReading reading = orderReadingOf(record);
    if (!reading.pins)
        return record.defaultValue;
    if (panels.beyond(reading, image))
        return -1;
    ChipScope chips(rxPins, txPins, image);
    // The mapping starts from tableDefault, since defaultValue may already be mapped for another
    // image's chip and would be mapped twice.
    return reading.pins->readingMap(true, record.tableDefault);
}

void FwRecordController::showDefaultsIn(int image)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (offlineTableType != 5 || image < 0 || image >= imageCount())
        return;
    ChipScope chips(rxPins, txPins, image);
    // One object serves the whole loop, so each panel name is looked up in the table at most once.
    ImagePanels panels(*this);
    const int count = table->getCount();
    for (int i = 0; i < count; ++i) {
        FwRecord r = table->getRecord(i);
        const OrderReading reading = orderReadingOf(r);
        if (!reading.defaultMapped)
            continue;
        // In a type 5 table defaultMapped implies that pins is set, so no null test is needed.
        r.defaultValue = panels.beyond(reading, image) ? -1 : reading.pins->readingMap(true, r.tableDefault);
        table->storeReadValues(i, r);
    }
    // Recorded once the rows are stored, so tableDefaultOf converts back with the chip they were
    // mapped by. The early return leaves both rows and defaultsImage as they were.
    defaultsImage = image;
}
