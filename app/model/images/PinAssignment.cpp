/*
 * Translates pin numbers between the reference chip, entry 0, and the current chip by matching
 * rows of their pin orders. Chips come from addChip() or parseChipTable(), and both then rebuild
 * the lists that pinFields() hands out. selectById() picks the current chip and records it for an
 * image, and selectForBin() brings that choice back later; the maps work with whichever entry is
 * current at the time of the call.
 */
#include "app/model/images/PinAssignment.h"

#include "common/textfile/CsvReader.h"
#include "parser/RegisterTable.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <strings.h>

void PinAssignment::addChip(const char* name, int pinCount, int id, const int* pins, int rows)
{
    PinAssignmentChip chip;
    if (name) {
        // strncpy does not terminate a name that fills the buffer, hence the explicit zero. A null
        // name leaves the name empty.
        std::strncpy(chip.name, name, sizeof(chip.name) - 1);
        chip.name[sizeof(chip.name) - 1] = '\0';
    }
    chip.pinCount = pinCount;
    chip.chipId = id;
    rows = std::max(rows, 0);
    chip.pinOrder.assign(static_cast<size_t>(rows), 0);
    // pins must hold at least rows values; a null pointer leaves the rows at 0, meaning no pin.
    if (pins)
        std::copy(pins, pins + rows, chip.pinOrder.begin());
    entries.push_back(std::move(chip));
    keepPinFields();
}

void PinAssignment::clear()
{
    // With no entries the per-image choices and current stay as they are.
    if (entries.empty())
        return;
    entries.clear();
    pinFieldsByEntry_.clear();
    current = 0;
    perBin.clear();
}

void PinAssignment::reset()
{
    perBin.clear();
    current = 0;
}

void PinAssignment::forgetBin(int image)
{
    // Erasing shifts the later choices down: 0, 2, 1 without image 1 becomes 0, 1. An image with
    // no recorded choice is ignored.
    if (image >= 0 && static_cast<size_t>(image) < perBin.size())
        perBin.erase(perBin.begin() + image);
}

void PinAssignment::selectById(int id, int image)
{
    // Only the low byte is looked up, so 0x1A2 searches for 0xA2. Without a match the reference
    // chip becomes current, while chipId keeps the id asked for.
    chipId = id & 0xFF;
    current = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].chipId == chipId) {
            current = static_cast<int>(i);
            break;
        }
    }
    if (image < 0)
        return;
    // Images skipped over get entry 0: a first choice for image 2 also records the reference chip
    // for images 0 and 1.
    if (perBin.size() <= static_cast<size_t>(image))
        perBin.resize(static_cast<size_t>(image) + 1, 0);
    perBin[static_cast<size_t>(image)] = current;
}

void PinAssignment::selectForBin(int image)
{
    if (image < 0 || static_cast<size_t>(image) >= perBin.size() || entries.empty())
        return;
    const int entry = perBin[static_cast<size_t>(image)];
    // A recorded entry outside the table leaves the current chip and chipId unchanged.
    if (entry < 0 || entry >= count())
        return;
    current = entry;
    chipId = entries[static_cast<size_t>(entry)].chipId;
}

int PinAssignment::entryForBin(int image) const
{
    if (image < 0 || static_cast<size_t>(image) >= perBin.size())
        return -1;
    return perBin[static_cast<size_t>(image)];
}

const PinAssignmentChip* PinAssignment::currentChip() const
{
    if (entries.empty())
        return nullptr;
    // current is a public member, so a value outside the table falls back to the reference chip
    // instead of indexing past the end.
    const int c = (current >= 0 && current < count()) ? current : 0;
    return &entries[static_cast<size_t>(c)];
}

int PinAssignment::currentChipId() const
{
    const PinAssignmentChip* chip = currentChip();
    return chip ? chip->chipId : chipId;
}

// Rows the maps look at: the reference chip's pin count, bounded by the rows
// both pin-order arrays (the reference chip's and the current or given one's)
// really hold.
int PinAssignment::rowLimit() const
{
    return rowLimit(*currentChip());
}

int PinAssignment::rowLimit(const PinAssignmentChip& cur) const
{
    // Needs at least one entry; the callers check that first. The limit keeps the row loops inside
    // both arrays even when the chips were given different numbers of rows.
    const PinAssignmentChip& ref = entries.front();
    size_t n = static_cast<size_t>(std::max(ref.pinCount, 0));
    n = std::min({n, ref.pinOrder.size(), cur.pinOrder.size()});
    return static_cast<int>(n);
}

int PinAssignment::readingMap(bool enabled, int v) const
{
    if (!enabled || entries.empty())
        return v;
    const PinAssignmentChip& ref = entries.front();
    const PinAssignmentChip& cur = *currentChip();
    const int n = rowLimit();
    // Pin orders are 1-based and the numbers passed in are 0-based. With reference 1, 2, 3 and
    // current 3, 1, 2, v = 0 matches row 0 and gives 3 - 1 = 2. A current pin of 0 on the matching
    // row gives -1.
    for (int i = 0; i < n; ++i)
        if (ref.pinOrder[static_cast<size_t>(i)] == v + 1)
            return cur.pinOrder[static_cast<size_t>(i)] - 1;
    return -1;
}

int PinAssignment::writingMap(bool enabled, int v) const
{
    if (!enabled || entries.empty())
        return v;
    // No pin is answered before the search, since v + 1 would be 0 and could match a row without a
    // pin.
    if (v == -1)
        return 0;
    const PinAssignmentChip& ref = entries.front();
    const PinAssignmentChip& cur = *currentChip();
    const int n = rowLimit();
    // The same rows searched the other way: with reference 1, 2, 3 and current 3, 1, 2, v = 2
    // matches row 0 and gives 1 - 1 = 0.
    for (int i = 0; i < n; ++i)
        if (cur.pinOrder[static_cast<size_t>(i)] == v + 1)
            return ref.pinOrder[static_cast<size_t>(i)] - 1;
    return 255;
}

namespace {

// For each of the first n rows, whether it is the first row with its pin.
std::vector<char> firstRowsOfTheirPins(const std::vector<int>& pins, int n)
{
    // n must not exceed the size of pins; the callers take it from rowLimit().
    std::vector<int> rows(static_cast<size_t>(n));
    std::iota(rows.begin(), rows.end(), 0);
    // Sorting row numbers by pin groups equal pins, and the stable sort keeps each group in row
    // order, so its head is the lowest row. Pins 4, 2, 4 sort to rows 1, 0, 2 and mark rows 0 and
    // 1.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](int a, int b) { return pins[static_cast<size_t>(a)] < pins[static_cast<size_t>(b)]; });
    std::vector<char> first(static_cast<size_t>(n), 0);
    for (size_t k = 0; k < rows.size(); ++k) {
        if (k == 0 || pins[static_cast<size_t>(rows[k])] != pins[static_cast<size_t>(rows[k - 1])])
            first[static_cast<size_t>(rows[k])] = 1;
    }
    return first;
}

} // namespace

std::vector<int> PinAssignment::pinFieldsOf(int entry) const
{
    std::vector<int> fields;
    if (entry < 0 || entry >= count())
        return fields;
    const std::vector<int>& ref = entries.front().pinOrder;
    const std::vector<int>& cur = entries[static_cast<size_t>(entry)].pinOrder;
    const int n = rowLimit(entries[static_cast<size_t>(entry)]);
    // The reading map takes the first row of a reference pin.
    const std::vector<char> firstRef = firstRowsOfTheirPins(ref, n);
    for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
        // A row counts when both chips have a pin there and no earlier row holds the same
        // reference pin. Being first on each reference pin also keeps the list free of duplicates.
        if (ref[r] > 0 && firstRef[r] && cur[r] > 0)
            fields.push_back(ref[r] - 1);
    }
    std::sort(fields.begin(), fields.end());
    return fields;
}

void PinAssignment::keepPinFields()
{
    // Rebuilt from the start so that index e matches entries[e]. Lists handed out before stay
    // alive through their shared pointers.
    pinFieldsByEntry_.clear();
    for (int e = 0; e < count(); ++e)
        pinFieldsByEntry_.push_back(std::make_shared<const std::vector<int>>(pinFieldsOf(e)));
}

std::shared_ptr<const std::vector<int>> PinAssignment::pinFields() const
{
    if (entries.empty())
        return std::make_shared<const std::vector<int>>();
    const int c = (current >= 0 && current < count()) ? current : 0;
    // Chips given otherwise than through addChip or parseChipTable.
    if (pinFieldsByEntry_.size() != entries.size())
        return std::make_shared<const std::vector<int>>(pinFieldsOf(c));
    return pinFieldsByEntry_[static_cast<size_t>(c)];
}

std::vector<int> PinAssignment::shownPins(unsigned fieldMax) const
{
    std::vector<int> shown;
    if (entries.empty())
        return shown;
    const std::vector<int>& ref = entries.front().pinOrder;
    const std::vector<int>& cur = currentChip()->pinOrder;
    const int n = rowLimit();
    // The writing map takes the first row of a pin of the current chip, the
    // reading map the first row of the reference pin found there: both must
    // be that row.
    const std::vector<char> firstRef = firstRowsOfTheirPins(ref, n);
    const std::vector<char> firstCur = firstRowsOfTheirPins(cur, n);
    for (int i = 0; i < n; ++i) {
        const size_t r = static_cast<size_t>(i);
        // With reference 1, 2, 2 and current 5, 6, 7, row 2 is left out: shown pin 6 would be
        // stored as 1 and read back as 5. The result is 4, 5. The test for ref[r] > 0 comes before
        // the unsigned cast, which would turn -1 into a huge number.
        if (cur[r] > 0 && ref[r] > 0 && firstRef[r] && firstCur[r] && static_cast<unsigned>(ref[r] - 1) <= fieldMax)
            shown.push_back(cur[r] - 1);
    }
    std::sort(shown.begin(), shown.end());
    return shown;
}

namespace {

bool firstCellIs(const std::vector<std::string>& row, const char* word)
{
    return !row.empty() && strcasecmp(row[0].c_str(), word) == 0;
}

// A pin cell: split at the letters C, I and N, the first piece read as a
// decimal number ("CIN12" and "12" both give 12).
int pinCell(const std::string& cell)
{
    // Leading letters are skipped and the number ends at the next one, so "C3I4" gives 3. A cell
    // with nothing but these letters, or an empty one, gives 0.
    size_t i = cell.find_first_not_of("CIN");
    if (i == std::string::npos)
        return 0;
    const size_t end = cell.find_first_of("CIN", i);
    return std::atoi(cell.substr(i, end == std::string::npos ? std::string::npos : end - i).c_str());
}

} // namespace

bool PinAssignment::parseChipTable(CsvReader& reader)
{
    const bool parsed = readChipTable(reader);
    // The reader fills the entries after addChip() has run, so the lists made there are out of
    // date. After a failed read this also brings them in line with whatever entries remain.
    keepPinFields();
    return parsed;
}

bool PinAssignment::readChipTable(CsvReader& reader)
{
    std::vector<std::string> row;
    reader.getRow(row);
    // A wrong first row is refused before clear(), so the previous table survives it.
    if (!firstCellIs(row, "chip") || row.size() < 2)
        return false;
    clear();
    const size_t chips = row.size() - 1;
    // The chips are created empty, in column order; the rows below fill in ids, pin counts and
    // pins by the same column index.
    for (size_t j = 0; j < chips; ++j)
        addChip(row[j + 1].c_str(), 0, 0, nullptr, 0);

    reader.getRow(row);
    if (!firstCellIs(row, "id")) {
        clear();
        return false;
    }
    // Ten characters hold "0x" and eight digits. Chips without a cell in this row keep id 0.
    for (size_t j = 0; j < chips && j + 1 < row.size(); ++j)
        entries[j].chipId = static_cast<int>(std::strtoul(row[j + 1].substr(0, 10).c_str(), nullptr, 16));

    reader.getRow(row);
    if (!firstCellIs(row, "pins")) {
        clear();
        return false;
    }
    int rows = 0;
    for (size_t j = 0; j < chips && j + 1 < row.size(); ++j) {
        entries[j].pinCount = std::atoi(row[j + 1].c_str());
        // The largest count sets the number of rows for all chips: counts of 48 and 100 give both
        // chips 100 rows.
        rows = std::max(rows, entries[j].pinCount);
    }
    // A pin count beyond what a pin section can hold is refused before any
    // pin-order array is made for it.
    if (rows > kMaxPinRows) {
        clear();
        return false;
    }
    for (PinAssignmentChip& chip : entries)
        chip.pinOrder.assign(static_cast<size_t>(rows), 0);
    // A table without pins is complete here, and no further rows are read.
    if (rows <= 0)
        return true;

    int r = 0;
    while (reader.hasMoreRows()) {
        reader.getRow(row);
        if (row.size() > chips + 1) {
            clear();
            return false;
        }
        // A row without pin cells ends the table as invalid while r is below 102; from then on it
        // is skipped without advancing r.
        if (row.size() < 2) {
            if (r < 102) {
                clear();
                return false;
            }
            continue;
        }
        // r stays below rows because the loop returns on reaching it. Missing and empty cells are
        // stored as 0, no pin.
        for (size_t j = 0; j < chips; ++j)
            entries[j].pinOrder[static_cast<size_t>(r)] = j + 1 < row.size() && !row[j + 1].empty() ? pinCell(row[j + 1]) : 0;
        if (++r == rows)
            return true;
    }
    // Input that ends early is still accepted; the rows not reached keep the zeros assigned above.
    return true;
}
