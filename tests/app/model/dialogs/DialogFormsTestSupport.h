#pragma once

// What the dialogs are opened with: a firmware identity for the firmware-ID
// dialog, and a controller as the copy and pin-order dialogs find it: an
// off-line table whose pages include the order pages "ITOOrder" and
// "TxOrder", the define page and pages of names the copy dialog leaves out,
// and three images, two of them files of the same name in different folders.

#include "app/model/images/FwIdRecord.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "platform/hid/VendorId.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Puts a text into a record's character array, the rest zero.
template <std::size_t N>
void put(char (&chars)[N], const char* text)
{
    std::memset(chars, 0, N);
    std::strncpy(chars, text, N - 1);
}

// The record of an image as the main dialog hands it to the dialog.
inline FwIdRecord sampleRecord()
{
    FwIdRecord r;
    r.buildYear = 0x2026;
    r.buildMonth = 0x11;
    r.buildDay = 0x15;
    r.buildHour = 0x09;
    r.buildMinute = 0x15;
    put(r.chipId, "VY200S");
    put(r.itoVendor, "QXO");
    put(r.itoSize, " 55");
    r.taskId = 0x12ab;
    r.chipType = 3;
    r.versionId = 0x01;
    r.minorVersionId = 0x03;
    put(r.attribute, "D");
    r.vid = platform::kVirtualVendorId;
    r.pid = 0x5678;
    r.revId = 0x0103;
    r.hvddChipId = 48;
    r.fwSettingId = 0xbeef;
    return r;
}

class DialogFormsTest : public ImageTest {
protected:
    // The pin table with its order rows in the pages "ITOOrder" and
    // "TxOrder", a define page and a page "Touch".
    static std::string dialogTable()
    {
        std::string t = pinTable();
        replace(t, "////Order\n", "////ITOOrder\n");
        replace(t, "0x00000010,0,1,TxOrder[0]", "////TxOrder\n0x00000010,0,1,TxOrder[0]");
        replace(t, "\n\n\nPin Assignment,Rx",
                "////Touch\n0x00000018,0,2,MaxX,1920,,\n////DefineTable\n0x0000001c,0,1,EN_HOVER,0,,\n"
                "\n\n\nPin Assignment,Rx");
        return t;
    }

    // The table, then a/pins.bin (panel 4 x 6, Rx chip ALT), b/pins.bin
    // (panel 3 x 5, Rx chip REF) and c.bin (as a/pins.bin); then the pages
    // "ALL", "all" and "DefineData" beside the table's. Ends with image
    // `current` (0 based; -1: all images) selected.
    void loadTableAndImages(int current = -1)
    {
        ASSERT_TRUE(controller->loadOfflineTable(writeFile("dialog.csv", dialogTable()).c_str()));
        Bytes second = pinImage(0x28, 0x28);
        second[0x8000] = 3;
        second[0x8001] = 5;
        for (const auto& [name, bytes] : {std::pair{std::string("a/pins.bin"), pinImage(0x29, 0x28)},
                                          std::pair{std::string("b/pins.bin"), second},
                                          std::pair{std::string("c.bin"), pinImage(0x29, 0x28)}}) {
            std::filesystem::create_directories((dir / name).parent_path());
            writeBytes(path(name), bytes);
            ASSERT_TRUE(loadImage(path(name))) << name;
        }
        for (const char* name : {"ALL", "all", "DefineData"})
            controller->addGroupPage(name, name);
        controller->setBinSelection(current + 1);
    }

private:
    static void replace(std::string& text, const std::string& what, const std::string& with)
    {
        const std::size_t at = text.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        text.replace(at, what.size(), with);
    }
};
