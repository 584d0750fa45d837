#pragma once

#include <cstring>

// The firmware identity of one image: the firmware-ID block, the build time,
// the VID/PID/RevID block and the ids kept beside them. A plain record that is
// copied by value; the firmware-ID dialog edits a copy and hands it back.
struct FwIdRecord {
    int buildYear;          // BCD, 0x2012 for 2012
    int buildMonth;         // BCD
    int buildDay;           // BCD
    int buildHour;          // BCD
    int buildMinute;        // BCD
    char chipId[10];        // name of the image's Rx chip, at most 9 characters
    char itoVendor[10];     // at most 4 printable characters
    char itoSize[12];       // at most 3 printable characters
    int taskId;             // 16 bits
    int chipType;           // cascade index: 1 master, n >= 2 slave n - 2
    int minorVersionId;
    int versionId;
    char attribute[50];     // "D" in a new record; not stored in the image
    int vid;                // 16 bits
    int pid;                // 16 bits
    int revId;              // 16 bits
    int hvddChipId;         // 8 bits
    int fwSettingId;        // 16 bits

    FwIdRecord() { clear(); }

    // All numbers 0, all texts empty, attribute "D".
    void clear()
    {
        std::memset(this, 0, sizeof(*this));
        attribute[0] = 'D';
    }
};

static_assert(sizeof(FwIdRecord) == 140, "FwIdRecord keeps its 140-byte layout");
