#pragma once

// One parameter of the loaded register tables, as the record table, the
// controller and the pages pass it around (always by value).

#include <climits>
#include <cstring>
#include <vector>

#include "app/model/text/FixedText.h"

// The "no value" marker of a record's single value.
inline constexpr int kEmptyValue = INT_MAX;

struct FwRecord {
    char offlineAddress[11];   // "0x%08x" relative to the image's start address; empty when only on-line
    char onlineAddress[11];    // controller RAM address of the word
    char type[13];             // "char", "short" or "int" (on-line table)
    int lsb;                   // off-line: LSB (bit tables) or byte offset (byte tables)
    int bits;                  // off-line: bit count or byte count
    int byteOffset;            // on-line: byte offset of the field in its RAM word
    int byteLength;            // on-line: byte count of the field
    char name[80];
    char description[256];
    int defaultValue;          // default shown and edited
    int tableDefault;          // the default as the off-line table gave it
    char defineCorrelation[80];
    std::vector<int> values;   // one value per loaded image, in image order
    int value;                 // single value, kEmptyValue when none
    bool isItoOrder;
    bool isTxOrder;
    char group[80];            // section title of the table
    int serialNum;             // key of the record within its table
    bool isDefine;
    bool enabled;
    char newValue[11];         // value text waiting to be written to RAM
    char currentValue[11];     // value text read from RAM
    char pastValue[11];        // value text before the last RAM write
    bool changed;              // newValue waits for the RAM write
    bool written;              // written to RAM and read back

    // Every field defined: texts empty, numbers 0, value empty, enabled.
    // (Zeroing costs nothing next to a table load and keeps copies of a
    // never-filled record deterministic.)
    FwRecord() { clearFields(); }

    void clearFields()
    {
        std::memset(offlineAddress, 0, sizeof offlineAddress);
        std::memset(onlineAddress, 0, sizeof onlineAddress);
        std::memset(type, 0, sizeof type);
        lsb = bits = byteOffset = byteLength = 0;
        std::memset(name, 0, sizeof name);
        std::memset(description, 0, sizeof description);
        defaultValue = tableDefault = 0;
        std::memset(defineCorrelation, 0, sizeof defineCorrelation);
        values.clear();
        value = kEmptyValue;
        isItoOrder = isTxOrder = false;
        std::memset(group, 0, sizeof group);
        serialNum = 0;
        isDefine = false;
        enabled = true;
        std::memset(newValue, 0, sizeof newValue);
        std::memset(currentValue, 0, sizeof currentValue);
        std::memset(pastValue, 0, sizeof pastValue);
        changed = written = false;
    }
};

// A fresh record with the next serial number of the process-wide counter:
// texts empty, numbers 0, no per-image values, value empty, enabled.
FwRecord createRecord();

// A copy of `record` with the next serial number of the process-wide counter.
FwRecord copyRecordWithNewSerial(const FwRecord& record);

// Sets the process-wide counter's next serial number (for tests that need to
// see the counter wrap).
void setNextRecordSerial(int next);
