/*
 * Translates pin numbers between a reference chip, the first one added, and the chip currently
 * selected. Both chips' pin orders are matched row by row: a map finds the value in one chip's
 * order and returns the entry of the same row in the other. Orders hold numbers one higher than
 * the values passed in and out. selectById() also remembers the choice per image, and
 * selectForBin() brings it back before that image's values are mapped.
 */
#include "app/model/PinAssignment.h"

#include <algorithm>
#include <cstring>

void PinAssignment::addChip(const char* name, int pinCount, int id, const int* pins, int rows)
{
    PinAssignmentChip chip;
    if (name) {
        std::strncpy(chip.name, name, sizeof(chip.name) - 1);
        // strncpy leaves no terminator when the name fills the buffer.
        chip.name[sizeof(chip.name) - 1] = '\0';
    }
    chip.pinCount = pinCount;
    chip.chipId = id;
    rows = std::max(rows, 0);
    chip.pinOrder.assign(static_cast<size_t>(rows), 0);
    if (pins)
        std::copy(pins, pins + rows, chip.pinOrder.begin());
    entries.push_back(std::move(chip));
}

void PinAssignment::clear()
{
    if (entries.empty())
        return;
    entries.clear();
    current = 0;
    perBin.clear();
}

void PinAssignment::reset()
{
    perBin.clear();
    current = 0;
}

void PinAssignment::selectById(int id, int image)
{
    chipId = id & 0xFF;
    // An id without an entry falls back to the reference chip; of several entries with the same
    // id, the first wins.
    current = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].chipId == chipId) {
            current = static_cast<int>(i);
            break;
        }
    }
    if (image < 0)
        return;
    if (perBin.size() <= static_cast<size_t>(image))
        perBin.resize(static_cast<size_t>(image) + 1, 0);
    perBin[static_cast<size_t>(image)] = current;
}

void PinAssignment::selectForBin(int image)
{
    // An image without a remembered choice leaves the current selection as it is.
    if (image < 0 || static_cast<size_t>(image) >= perBin.size() || entries.empty())
        return;
    const int entry = perBin[static_cast<size_t>(image)];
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
    const int c = (current >= 0 && current < count()) ? current : 0;
    return &entries[static_cast<size_t>(c)];
}

int PinAssignment::currentChipId() const
{
    const PinAssignmentChip* chip = currentChip();
    return chip ? chip->chipId : chipId;
}

// Rows the maps look at: the reference chip's pin count, bounded by the rows
// both pin-order arrays really hold.
int PinAssignment::rowLimit() const
{
    // Needs at least one entry; both maps check that before calling.
    const PinAssignmentChip& ref = entries.front();
    const PinAssignmentChip& cur = *currentChip();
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
    // With reference order {3, 1, 2} and current order {5, 6, 7}, v = 0 looks for 1, finds it in
    // row 1 and returns 6 - 1 = 5. writingMap() turns 5 back into 0.
    for (int i = 0; i < n; ++i)
        if (ref.pinOrder[static_cast<size_t>(i)] == v + 1)
            return cur.pinOrder[static_cast<size_t>(i)] - 1;
    return -1;
}

int PinAssignment::writingMap(bool enabled, int v) const
{
    if (!enabled || entries.empty())
        return v;
    // Answered before the search, because -1 would look for 0, which also fills the rows of a chip
    // added without pins.
    if (v == -1)
        return 0;
    const PinAssignmentChip& ref = entries.front();
    const PinAssignmentChip& cur = *currentChip();
    const int n = rowLimit();
    for (int i = 0; i < n; ++i)
        if (cur.pinOrder[static_cast<size_t>(i)] == v + 1)
            return ref.pinOrder[static_cast<size_t>(i)] - 1;
    return 255;
}
