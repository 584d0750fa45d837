#pragma once

#include <memory>
#include <vector>

class CsvReader;

// One chip of a cascade with its own pin numbering.
struct PinAssignmentChip {
    char name[32] = {};          // at most 31 characters
    int pinCount = 0;            // the chip's number of pins
    int chipId = 0;              // compared with the chip-id byte of an image's firmware-ID block
    std::vector<int> pinOrder;   // 1-based pin number on each row, 0 for none; every chip of a
                                 // table has as many rows as the largest pinCount of the table
};

// The chips of the Rx or the Tx side with their pin orders, and which chip each
// loaded image uses. Entry 0 is the reference chip: images hold pin numbers in
// the reference chip's numbering, the pages show them in the current chip's.
class PinAssignment {
public:
    std::vector<int> perBin;                 // chip entry chosen for each loaded image
    int current = 0;                         // the entry in use
    std::vector<PinAssignmentChip> entries;  // the chips; none when the table has none
    int chipId = 0;                          // the chip id asked for last

    int count() const { return static_cast<int>(entries.size()); }

    // Appends a chip. The name is cut to 31 characters; pins holds rows values
    // and is padded with zeros (or cut) to rows.
    void addChip(const char* name, int pinCount, int chipId, const int* pins, int rows);

    // Drops every chip entry and the per-image choices; current := 0.
    // Without entries nothing changes.
    void clear();

    // Forgets the per-image choices (all images unloaded); the chips stay.
    void reset();
    // Forgets the choice of one image that is unloaded; the images after it
    // move down one place.
    void forgetBin(int image);

    // chipId := id (a byte); current := the first entry with that chip id, or 0.
    // The choice is recorded as image's entry, growing perBin as needed.
    void selectById(int id, int image);

    // Makes image's recorded chip current. Does nothing when image has no
    // recorded entry or the table has no chips.
    void selectForBin(int image);

    // perBin[image], or -1 when image has no entry.
    int entryForBin(int image) const;

    // The current entry's chip id when there are chips, else chipId.
    int currentChipId() const;

    // The current chip, or nullptr when the table has no chips.
    const PinAssignmentChip* currentChip() const;

    // Image pin number -> shown pin number: the first row (below the reference
    // chip's pinCount) where the reference chip has pin v + 1 gives the current
    // chip's pin on that row, minus 1; -1 when the reference chip has no such pin.
    // v unchanged when !enabled or the table has no chips.
    int readingMap(bool enabled, int v) const;
    int readingMapAlways(int v) const { return readingMap(true, v); }

    // The inverse: shown pin number -> image pin number. -1 gives 0; a pin the
    // current chip does not have gives 255.
    int writingMap(bool enabled, int v) const;

    // The image pin numbers that read as a pin of the current chip (the
    // others read as -1), ascending; none without chips. Kept for each chip
    // as the chips are given (addChip, parseChipTable).
    std::shared_ptr<const std::vector<int>> pinFields() const;
    // The shown pin numbers of the current chip that an image can hold: each
    // goes in through the writing map and reads back as itself, and its image
    // number is at most `fieldMax`. Ascending; none without chips.
    std::vector<int> shownPins(unsigned fieldMax = ~0u) const;

    // Reads a chip table from CSV rows: a "chip" row with the names, an "id"
    // row (hexadecimal), a "pins" row, then one row per pin row with a
    // "CIN<n>" cell (or a plain number) per chip. False, and the table cleared,
    // on a row with more cells than chips, or an empty row before 102 pin rows.
    bool parseChipTable(CsvReader& reader);

private:
    int rowLimit() const;
    int rowLimit(const PinAssignmentChip& chip) const;
    bool readChipTable(CsvReader& reader);
    std::vector<int> pinFieldsOf(int entry) const;
    // Computes pinFieldsByEntry_ for every chip.
    void keepPinFields();

    std::vector<std::shared_ptr<const std::vector<int>>> pinFieldsByEntry_;
};
