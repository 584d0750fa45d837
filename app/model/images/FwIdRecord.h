#pragma once

#include "platform/Clock.h"

#include <array>
#include <cstdio>
#include <cstdlib>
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

    // The build time of local time t, each field's decimal digits read as
    // hexadecimal (2012 -> 0x2012).
    void setBuildTime(const platform::LocalTime& t)
    {
        buildYear = toBcd(t.year, 4);
        buildMonth = toBcd(t.month, 2);
        buildDay = toBcd(t.day, 2);
        buildHour = toBcd(t.hour, 2);
        buildMinute = toBcd(t.minute, 2);
    }

    // The build time as an image holds it: year (high byte first), month,
    // day, hour, minute.
    std::array<unsigned char, 6> buildTimeBytes() const
    {
        return {static_cast<unsigned char>(buildYear >> 8), static_cast<unsigned char>(buildYear & 0xFF),
                static_cast<unsigned char>(buildMonth),     static_cast<unsigned char>(buildDay),
                static_cast<unsigned char>(buildHour),      static_cast<unsigned char>(buildMinute)};
    }

    // Equal when every field is: the numbers, and the texts as texts (what
    // follows a text's end is no part of it).
    friend bool operator==(const FwIdRecord& a, const FwIdRecord& b)
    {
        return a.buildYear == b.buildYear && a.buildMonth == b.buildMonth && a.buildDay == b.buildDay
            && a.buildHour == b.buildHour && a.buildMinute == b.buildMinute && sameText(a.chipId, b.chipId)
            && sameText(a.itoVendor, b.itoVendor) && sameText(a.itoSize, b.itoSize) && a.taskId == b.taskId
            && a.chipType == b.chipType && a.minorVersionId == b.minorVersionId && a.versionId == b.versionId
            && sameText(a.attribute, b.attribute) && a.vid == b.vid && a.pid == b.pid && a.revId == b.revId
            && a.hvddChipId == b.hvddChipId && a.fwSettingId == b.fwSettingId;
    }

private:
    template <std::size_t N>
    static bool sameText(const char (&a)[N], const char (&b)[N])
    {
        return std::strncmp(a, b, N) == 0;
    }

    static int toBcd(int n, int digits)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%0*d", digits, n);
        return static_cast<int>(std::strtol(text, nullptr, 16));
    }
};

static_assert(sizeof(FwIdRecord) == 140, "FwIdRecord keeps its 140-byte layout");
