/*
 * Runs the controller's image work from end to end on two example tables, one with pins and one
 * with bit fields, and on small variations of them. A test loads a table, then an image, which
 * gets a working copy; edits go into that copy, and a save counts the build, stamps the time and
 * writes the target file. The byte checks pin down where each value lands and that its neighbours
 * stay. Other tests cover the header export, the value dump, saves and loads that fail, and the
 * check of the image's main-code id against the table.
 */
#include "app/model/images/ImageExports.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "platform/hid/VendorId.h"

#include <cstdio>
#include <cstring>

namespace fs = std::filesystem;

namespace {

// One parameter by name and the number it must read as when the example image is loaded.
struct Expected {
    const char* name;
    int value;
};

// Every parameter of the example images, as make_images.py writes them.
const Expected kPinsValues[] = {
    {"MaxX", 1280}, {"MaxY", 800}, {"TouchLevel", 70}, {"LeaveLevel", 45}, {"reserved", 0},
    {"ItoOrder0", 2}, {"ItoOrder1", 0}, {"ItoOrder2", 3}, {"ItoOrder3", 1},
    {"TxOrder0", 12}, {"TxOrder1", 10}, {"TxOrder2", 11},
    {"EN_HOVER", 1}, {"HoverLevel", 30}, {"HoverDebounce", 5},
};

// Several of these share a 32-bit word stored high byte first. ScanRate 100, FilterLevel 5 and
// GestureMode 2 make the bytes 00 00 25 64: the rate fills the last byte, and the other two take
// the low and high half of the byte before it.
const Expected kBitsValues[] = {
    {"ScanRate", 100}, {"FilterLevel", 5}, {"GestureMode", 2}, {"reserved", 0},
    {"PalmThreshold", 900}, {"PalmDebounce", 6}, {"EN_GESTURE", 1}, {"EN_PALM", 1},
};

} // namespace

TEST_F(ImageTest, PinsExampleReadsEditsSavesAndReadsBack)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const std::string image = copyExample("offline_pins.bin");
    // Kept to prove later that edits leave the image file alone and that a save changes only the
    // expected bytes.
    const Bytes original = fileBytes(image);
    ASSERT_TRUE(loadImage(image));
    EXPECT_TRUE(prompt.texts().empty());

    EXPECT_TRUE(fs::exists(dir / "tmpBinary_offline_pins.bin"));
    EXPECT_EQ(controller->binNames, std::vector<std::string>{"offline_pins.bin"});
    // The pages must gain a column for the image, since they show one value per loaded image.
    for (const auto& p : controller->pages)
        EXPECT_EQ(static_cast<RecordingPage*>(p.get())->binColumns, std::vector<std::string>{"offline_pins.bin"});
    // The table may hold no record beyond those listed, so the loop below covers all of them.
    EXPECT_EQ(controller->table->getCount(), static_cast<int>(std::size(kPinsValues)));
    for (const Expected& e : kPinsValues) {
        EXPECT_EQ(value(e.name), e.value) << e.name;
        EXPECT_EQ(record(e.name).value, e.value) << e.name;
    }

    const FwIdRecord id = controller->getFwIdRecord(0);
    EXPECT_STREQ(id.chipId, "VY200");
    EXPECT_STREQ(id.itoSize, "070");
    EXPECT_STREQ(id.itoVendor, "AB");
    EXPECT_EQ(id.taskId, 0x1234);
    EXPECT_EQ(id.chipType, 1);
    EXPECT_EQ(id.versionId, 5);
    EXPECT_EQ(id.minorVersionId, 0);
    // Build time fields hold decimal digits in hex: the year 2026 is 0x2026 and minute 15 is 0x15.
    EXPECT_EQ(id.buildYear, 0x2026);
    EXPECT_EQ(id.buildMonth, 0x11);
    EXPECT_EQ(id.buildMinute, 0x15);
    EXPECT_EQ(id.vid, platform::kVirtualVendorId);
    EXPECT_EQ(id.pid, 0x5678);
    EXPECT_EQ(id.revId, 0x0100);
    EXPECT_EQ(id.hvddChipId, 0x28);
    EXPECT_EQ(id.fwSettingId, 0xABCD);
    EXPECT_EQ(controller->getBuildCount(0), 7);
    const BinDisplayText text = controller->getBinDisplayText(0);
    std::string fwId = "Firmware ID: 28 30 37 30 41 42 00 00 12 34 00 01 05 00";
    // The block in this table is 64 bytes long. The fields fill the first 14, and the other 50
    // hold the filler 0xEE, which the display prints too.
    for (int i = 14; i < 64; ++i)
        fwId += " ee";
    EXPECT_EQ(text.fwIdText, fwId);
    EXPECT_EQ(text.chipText, "VY200");
    // Chip type 1 gives M in the name. The minor version is 0 and is left out, unlike in the bits
    // example, where a 3 is added after the version.
    EXPECT_EQ(text.fileNameText, "(FW_M_070_AB_VY200_V05_QEL)");
    EXPECT_TRUE(controller->checkUsbDescId(image.c_str()));

    // Edits reach the working copy, never the image itself.
    edit("MaxX", 1920);
    edit("LeaveLevel", 0x1FF);     // cut to its byte
    edit("ItoOrder1", 3);
    edit("TxOrder2", 12);
    edit("HoverDebounce", 9);
    edit("EN_HOVER", 0);           // defines are never written
    EXPECT_EQ(fileBytes(image), original);

    // Saving under a new name leaves the loaded image as it was and makes the new path the last
    // one used.
    const std::string saved = path("saved.bin");
    ASSERT_EQ(controller->saveBin(saved.c_str(), 0), 1);
    EXPECT_EQ(controller->lastBinPath, saved);
    EXPECT_EQ(controller->getBuildCount(0), 8);
    const Bytes out = fileBytes(saved);
    ASSERT_EQ(out.size(), original.size());
    // MaxX 1920 is 0x0780, stored high byte first as 07 80. LeaveLevel 0x1FF was cut to 0xFF. The
    // 0x01 at byte 16 is the EN_HOVER flag, still set although it was edited to 0.
    EXPECT_EQ(slice(out, 0x8000, 24), (Bytes{0x07, 0x80, 0x03, 0x20, 70, 0xFF, 0, 0, 2, 3, 3, 1, 12, 10, 12, 0,
                                             0x01, 0, 0, 0, 0, 30, 9, 0}));
    EXPECT_EQ(slice(out, 0x4010, 2), (Bytes{0x00, 0x08}));
    EXPECT_EQ(slice(out, 0x4020, 6), (Bytes{0x20, 0x12, 0x03, 0x15, 0x14, 0x05}));
    // Nothing else of the image changed.
    size_t differing = 0;
    // The sizes were asserted equal above, so the same index is valid in both images.
    for (size_t i = 0; i < out.size(); ++i)
        differing += out[i] != original[i];
    // MaxX 2, LeaveLevel, ItoOrder1, TxOrder2, HoverDebounce, the count's low
    // byte, and 4 of the 6 time bytes (0x20 and day 0x15 stay).
    EXPECT_EQ(differing, 11u);

    // A fresh controller reads back what was saved.
    FakeUserPrompt prompt2;
    RecordingPageFactory pages2;
    FwRecordController again(prompt2, pages2);
    again.settingsFile = controller->settingsFile;
    ASSERT_TRUE(again.loadOfflineTable(path("offline_pins.csv").c_str()));
    again.setBinSelection(1);
    ASSERT_TRUE(again.loadBin(saved.c_str()));
    // This controller has loaded one image, so its value is at position 0 of the record's values.
    const auto read = [&](const char* name) { return again.getRecord(again.table->indexOfName(name)).values.at(0); };
    EXPECT_EQ(read("MaxX"), 1920);
    EXPECT_EQ(read("LeaveLevel"), 0xFF);
    EXPECT_EQ(read("ItoOrder1"), 3);
    EXPECT_EQ(read("TxOrder2"), 12);
    EXPECT_EQ(read("HoverDebounce"), 9);
    // The edit to 0 did not reach the file, so the flag reads as 1 again.
    EXPECT_EQ(read("EN_HOVER"), 1);
    EXPECT_EQ(read("MaxY"), 800);
    const FwIdRecord back = again.getFwIdRecord(0);
    EXPECT_EQ(back.buildYear, 0x2012);
    EXPECT_EQ(back.buildMonth, 0x03);
    EXPECT_EQ(back.buildDay, 0x15);
    EXPECT_EQ(back.buildHour, 0x14);
    EXPECT_EQ(back.buildMinute, 0x05);
    EXPECT_EQ(again.getBuildCount(0), 8);
    EXPECT_STREQ(back.itoVendor, "AB");
    EXPECT_EQ(back.vid, platform::kVirtualVendorId);
    EXPECT_EQ(back.taskId, 0x1234);
    EXPECT_TRUE(fs::exists(dir / "tmpBinary_saved.bin"));
}

TEST_F(ImageTest, BitsExampleKeepsNeighbourBitsAndWrapsTheBuildCount)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_bits.csv").c_str()));
    const std::string image = copyExample("offline_bits.bin");
    const Bytes original = fileBytes(image);
    ASSERT_TRUE(loadImage(image));
    // Reading these proves that the bit positions are right before any edit is made, including the
    // two flags that share one byte.
    for (const Expected& e : kBitsValues)
        EXPECT_EQ(value(e.name), e.value) << e.name;
    const FwIdRecord id = controller->getFwIdRecord(0);
    EXPECT_STREQ(id.chipId, "KZ100");
    EXPECT_STREQ(id.itoVendor, "QELV");
    EXPECT_STREQ(id.itoSize, "101");
    EXPECT_EQ(id.chipType, 2);          // Kez: high nibble of byte 10
    EXPECT_EQ(id.minorVersionId, 3);
    EXPECT_EQ(id.versionId, 5);
    EXPECT_EQ(id.taskId, 0x42);
    EXPECT_EQ(id.buildYear, 0x2026);    // a bit table keeps its build time at 0x8020
    EXPECT_EQ(id.buildDay, 0x01);
    EXPECT_EQ(id.vid, platform::kVirtualVendorId);
    EXPECT_EQ(id.hvddChipId, 0x20);
    // Chip type 2 gives S0, and the minor version 3 follows V05 as a part of its own.
    EXPECT_EQ(controller->getBinDisplayText(0).fileNameText, "(FW_S0_101_QELV_KZ100_V05_3_QEL)");
    EXPECT_EQ(controller->getBuildCount(0), 0xFFFE);

    edit("FilterLevel", 0xA);
    edit("PalmDebounce", 0x12345);      // cut to 16 bits
    edit("EN_PALM", 0);
    // A name stored without its record must not send record 0's value into
    // the image.
    controller->getSpecialParamIndex("I2CMultiSlaveYShift");

    // The target is the loaded image itself, so this save replaces the file that was read.
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    Bytes out = fileBytes(image);
    // FilterLevel 0xA changes 0x25 to 0x2A, so GestureMode keeps its 2 in the upper half.
    // PalmDebounce 0x12345 is cut to 0x2345, and PalmThreshold 0x0384 beside it stays. The flags
    // byte stays 0x03 although EN_PALM was edited to 0.
    EXPECT_EQ(slice(out, 0xC100, 12), (Bytes{0x00, 0x00, 0x2A, 0x64, 0x23, 0x45, 0x03, 0x84, 0x03, 0, 0, 0}));
    // The count of a bit table is at 0xC010, not at 0x4010 as with pins. It goes from 0xFFFE to
    // 0xFFFF here.
    EXPECT_EQ(slice(out, 0xC010, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(slice(out, 0x8020, 6), (Bytes{0x20, 0x12, 0x03, 0x15, 0x14, 0x05}));
    // This is the byte that takes the Y shift when the table has such a record. With only the name
    // stored it must keep its old value.
    EXPECT_EQ(out[0x8029], original[0x8029]);
    // The identity block is written back as it was read.
    EXPECT_EQ(slice(out, 0xFF00, 32), slice(original, 0xFF00, 32));

    // The count has 16 bits, so one more save takes 0xFFFF round to 0, both in memory and in the
    // file.
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    EXPECT_EQ(controller->getBuildCount(0), 0);
    EXPECT_EQ(slice(fileBytes(image), 0xC010, 2), (Bytes{0x00, 0x00}));
}

TEST_F(ImageTest, HeaderExportAndDumpMatchTheirFormats)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_bits.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_bits.bin")));
    // Taken before the export, because the export is followed by a time stamp in the working copy.
    const Bytes before = fileBytes(controller->workBinPaths[0]);

    const std::string header = path("param.h");
    ASSERT_EQ(controller->saveHeader(header.c_str()), 1);
    std::string expected =
        "#ifndef __QEL_ITO_PARAMETER_H_\n#define __QEL_ITO_PARAMETER_H_\n\n/* Dynamic Change ITO Parameter */\n"
        "#define REGMEM_SIZE\t\t0x800\n#define REGMEM_ADDR\t\t0xa000c100\n\n#define ROMMEM_ADDR\t\t0xa000c000\n"
        "#define ROMBLOCK_SIZE\t4096\n\nconst unsigned char EVK_ITO[REGMEM_SIZE] =\n{\n";
    // The array covers 0x800 bytes from 0xC100 up to 0xC8FF in 128 rows of 16, each ending in a
    // comment with the offset of its first byte.
    for (unsigned o = 0xC100; o < 0xC900; o += 16) {
        for (unsigned i = 0; i < 16; ++i) {
            char cell[8];
            std::snprintf(cell, sizeof cell, "0x%02x", before[o + i]);
            expected += cell;
            // The very last value has two spaces in place of the comma and space, which keeps its
            // comment in line with the rows above.
            expected += (o + i == 0xC8FF) ? "  " : ", ";
        }
        char tail[16];
        std::snprintf(tail, sizeof tail, "//0x%04x\n", o);
        expected += tail;
    }
    expected += "};\n\n#endif";
    const Bytes h = fileBytes(header);
    EXPECT_EQ(std::string(h.begin(), h.end()), expected);
    // The expected text is built from the image itself, so this ties it to known parameter bytes.
    // Otherwise a working copy with wrong content could still match.
    EXPECT_NE(expected.find("{\n0x00, 0x00, 0x25, 0x64, 0x00, 0x06, 0x03, 0x84, 0x03, 0x00, 0x00, 0x00, "),
              std::string::npos);
    // The stamp comes after the export.
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8020, 6), (Bytes{0x20, 0x12, 0x03, 0x15, 0x14, 0x05}));

    // An image that ends inside the parameter area is refused; nothing is written.
    Bytes shortImage(before.begin(), before.begin() + 0xC800);
    writeBytes(path("short.bin"), shortImage);
    EXPECT_EQ(controller->exportHeader(path("short.bin").c_str(), path("short.h").c_str()), 0);
    EXPECT_FALSE(fs::exists(path("short.h")));

    // Dump: nothing written to RAM gives an empty file.
    EXPECT_EQ(controller->dumpChangedValues(path("none.txt").c_str()), 0);
    EXPECT_TRUE(fs::exists(path("none.txt")));
    EXPECT_EQ(fs::file_size(path("none.txt")), 0u);

    for (const char* name : {"ScanRate", "PalmDebounce", "EN_PALM"}) {
        const int index = controller->table->indexOfName(name);
        FwRecord r = controller->getRecord(index);
        // Only records marked as written are dumped, with the online address and the current value
        // text set here rather than the image's value.
        r.written = true;
        std::strcpy(r.onlineAddress, "0x20000010");
        std::strcpy(r.currentValue, "77");
        controller->table->setRecord(index, r, false);
    }
    EXPECT_EQ(controller->dumpChangedValues(path("dump.txt").c_str()), 3);
    const Bytes d = fileBytes(path("dump.txt"));
    // A section line comes before its records. Then follow address, lowest bit, width, name,
    // current value and description; spaces are taken out of the description, so "Scan rate in Hz"
    // becomes ScanrateinHz.
    EXPECT_EQ(std::string(d.begin(), d.end()),
              "////General\n0x20000010 0,8,ScanRate,77,ScanrateinHz\n"
              "////Palm\n0x20000010 16,16,PalmDebounce,77,"
              "PalmdebounceframesFramesbeforeapalmisreported.Zeroturnsdebouncingoff.\n"
              "////DefineTable\n0x20000010 1,1,EN_PALM,77,Palmrejection\n");
    // A file that cannot be created gives -1, which keeps it apart from a dump with no records.
    EXPECT_EQ(controller->dumpChangedValues(path("no/such/folder/dump.txt").c_str()), -1);
}

TEST_F(ImageTest, ASaveThatFailsHalfWayLeavesTheImageAndTheCountAsTheyWere)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const std::string image = copyExample("offline_pins.bin");
    const Bytes original = fileBytes(image);
    ASSERT_TRUE(loadImage(image));
    edit("MaxX", 1111);

    // The new image is cut off 128 bytes before its end: the file-size limit
    // stops the write even for root, while the working copy (written below
    // that limit) takes its build count and build time.
    FileSizeLimit limit(0x9F80);
    // Without the limit in force the save would succeed and the test would prove nothing.
    ASSERT_TRUE(limit.held());
    const int result = controller->saveBin(image.c_str(), 0);
    // Lifted before the checks, since the later saves write whole images that are longer than the
    // limit.
    limit.lift();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(fileBytes(image), original);
    // The count is raised before the image is written, so a failure has to take it back in two
    // places: in memory and in the working copy. Otherwise a retry would count one build twice.
    EXPECT_EQ(controller->getBuildCount(0), 7);
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x4010, 2), (Bytes{0x00, 0x07}));
    // The new image is first written under a temporary name in the target's folder, and a failed
    // save has to remove it.
    for (const auto& entry : fs::directory_iterator(dir))       // no temporary file left behind
        EXPECT_EQ(entry.path().filename().string().find(".offline_pins.bin."), std::string::npos)
            << entry.path();

    // A target that cannot be replaced (a folder of that name) fails after the
    // whole new image was written.
    fs::create_directory(dir / "taken.bin");
    // The folder is given content so that it cannot be removed like an empty one to make room for
    // the file.
    fs::create_directory(dir / "taken.bin" / "inside");
    EXPECT_EQ(controller->saveBin(path("taken.bin").c_str(), 0), 0);
    EXPECT_EQ(controller->getBuildCount(0), 7);

    // The retry counts once.
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    const Bytes saved = fileBytes(image);
    EXPECT_EQ(slice(saved, 0x4010, 2), (Bytes{0x00, 0x08}));
    // The edit outlived both failed saves in the working copy: MaxX 1111 is 0x0457.
    EXPECT_EQ(slice(saved, 0x8000, 2), (Bytes{0x04, 0x57}));
}

TEST_F(ImageTest, ImagesThatCannotBeOpenedAreRefusedAndNothingOfThemIsKept)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    ASSERT_TRUE(loadImage(copyExample("offline_pins.bin")));
    // A record holds one value per image, so this number must not grow when the second load fails.
    const size_t values = record("MaxX").values.size();

    // Selects the place of a second image, the one that the failing load would have filled.
    controller->setBinSelection(2);
    EXPECT_FALSE(controller->loadBin(path("missing.bin").c_str()));
    ASSERT_EQ(prompt.texts().size(), 1u);
    EXPECT_NE(prompt.texts()[0].find("missing.bin"), std::string::npos);
    // These lists are indexed by image and must stay the same length. An entry left by the failed
    // load would shift every image loaded after it.
    EXPECT_EQ(controller->workBinPaths.size(), 1u);
    EXPECT_EQ(controller->binNames.size(), 1u);
    EXPECT_EQ(controller->fwIds.size(), 1u);
    EXPECT_EQ(controller->buildCounts.size(), 1u);
    EXPECT_EQ(record("MaxX").values.size(), values);
    for (const auto& p : controller->pages)
        EXPECT_EQ(static_cast<RecordingPage*>(p.get())->binColumns.size(), 1u);
    // The last path still names the image that did load, not the missing one.
    EXPECT_EQ(controller->lastBinPath, path("offline_pins.bin"));
}

TEST_F(ImageTest, MainCodeIdIsCheckedAgainstABitTable)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_bits.csv").c_str()));
    Bytes image = fileBytes(example("offline_bits.bin"));
    // The table's id is 01 02. The image's first two bytes are compared with it as one number,
    // high part first: 00 05 is older although 5 is more than 2, while 02 00 is newer. The third
    // byte must be 1.
    struct Case {
        unsigned char b1, b2, b3;
        const char* message;
    } cases[] = {
        {0x01, 0x02, 1, nullptr},
        {0x00, 0x05, 1, nullptr},
        {0x01, 0x02, 0, "The last byte of MainCodeID in Bin is not equal to 1!"},
        {0x01, 0x03, 1, "The table ID in Bin is newer than one in csv table!"},
        {0x02, 0x00, 1, "The table ID in Bin is newer than one in csv table!"},
    };
    for (const Case& c : cases) {
        prompt.clear();
        image[0x8041] = c.b1;
        image[0x8042] = c.b2;
        image[0x8043] = c.b3;
        // The file is written again for each case, because the check reads the image by path and
        // needs no loaded image.
        writeBytes(path("check.bin"), image);
        EXPECT_EQ(controller->checkBinMainCodeId(path("check.bin").c_str()), c.message == nullptr);
        EXPECT_EQ(prompt.texts(), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
}

TEST_F(ImageTest, ATableIdOfThreeDigitsIsComparedWhole)
{
    // A bit table whose main-code id has a number above 99 in its table id.
    const std::string table = writeFile(
        "wide.csv", offlineHeader("00008000", "00 200 03 00", std::string(), false) + "////G\n0x00000000,0,4,P,1,,\n");
    ASSERT_TRUE(controller->loadOfflineTable(table.c_str()));
    // Makes sure the short table was taken as a bit table with its id intact; otherwise the cases
    // below would test something else.
    ASSERT_EQ(controller->offlineTableType, 2);
    ASSERT_STREQ(controller->mainCodeId, "00 200 03 00");
    Bytes image(0x8100, 0);
    struct Case {
        unsigned char b1, b2;
        bool accepted;
    } cases[] = {{200, 3, true}, {199, 255, true}, {200, 4, false}, {201, 0, false}};
    for (const Case& c : cases) {
        prompt.clear();
        image[0x8041] = c.b1;
        image[0x8042] = c.b2;
        image[0x8043] = 1;
        writeBytes(path("check.bin"), image);
        EXPECT_EQ(controller->checkBinMainCodeId(path("check.bin").c_str()), c.accepted) << int(c.b1) << " " << int(c.b2);
        EXPECT_EQ(prompt.texts(), c.accepted ? std::vector<std::string>{}
                                             : std::vector<std::string>{"The table ID in Bin is newer than one in csv table!"});
    }
}

TEST_F(ImageTest, KezSlaveYShiftByteFollowsItsRecord)
{
    // The bits example with one more register, I2CMultiSlaveYShift.
    Bytes table = fileBytes(example("offline_bits.csv"));
    std::string text(table.begin(), table.end());
    const std::string anchor = "0x00000000,0,8,ScanRate";
    // The new register is inserted before ScanRate's line. If the example table lost that line,
    // the find would fail and the insert would throw instead of passing unnoticed.
    text.insert(text.find(anchor), "0x0000000c,0,8,I2CMultiSlaveYShift,3,Y shift,\n");
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("kez.csv", text).c_str()));
    const std::string image = copyExample("offline_bits.bin");
    ASSERT_TRUE(loadImage(image));
    const int index = controller->table->indexOfName("I2CMultiSlaveYShift");
    ASSERT_GE(index, 0);
    edit("I2CMultiSlaveYShift", 0x5C);
    // Links the name to its record. The save copies the value to the extra place only through this
    // index.
    controller->setSpecialParamIndex("I2CMultiSlaveYShift", index);
    ASSERT_EQ(controller->saveBin(image.c_str(), 0), 1);
    // build time at 0x8020 (bit table), the shift nine bytes on
    EXPECT_EQ(fileBytes(image)[0x8029], 0x5C);
    // The record's own place: 0xC100 plus offset 0x0C, and bits 0 to 7 are in the last byte of the
    // word, which gives 0xC10F. The save must write both places.
    EXPECT_EQ(fileBytes(image)[0xC10F], 0x5C);
}
