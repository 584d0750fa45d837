/*
 * Exercises how a firmware image's identity gets from its bytes into a record and back: chip, ITO
 * size and vendor, task id, versions, VID, PID, build time. The tests write a table and images
 * into the test folder, load them through the controller, change a record or a selection, then
 * compare the working copy, the record in memory and the saved file. The table has to be loaded
 * before the images, and the working copy paths are indexed in load order. A last test checks
 * record equality on its own, without a controller.
 */
#include "tests/app/model/images/ImageTestSupport.h"
#include "platform/hid/VendorId.h"

#include <cstring>

namespace fs = std::filesystem;

namespace {

// Offsets used throughout: the identity block is at 0x9F00 unless a test passes another address,
// the VID, PID and revision at 0x5408, the build count at 0x4010 and the build time at 0x4020.
class FwIdTest : public ImageTest {
protected:
    // Images take their index from their place in the list. The asserts return from this helper
    // alone, so after a failed load the calling test still runs on.
    void loadPins(const std::string& table, const std::vector<std::pair<std::string, Bytes>>& images)
    {
        ASSERT_TRUE(controller->loadOfflineTable(writeFile("pins.csv", table).c_str()));
        for (const auto& [name, bytes] : images) {
            writeBytes(path(name), bytes);
            ASSERT_TRUE(loadImage(path(name)));
        }
    }

    // Reads the working copy from disk, not the record in memory, so it shows what a write really
    // put into the file.
    Bytes working(int b, size_t offset, size_t n)
    {
        return slice(fileBytes(controller->workBinPaths[static_cast<size_t>(b)]), offset, n);
    }
};

// Overwrites just the leading bytes given; the remainder of the block keeps what the image already
// had. The image is taken by value, so the caller's bytes stay as they were.
Bytes withBlock(Bytes image, std::initializer_list<unsigned char> block)
{
    std::copy(block.begin(), block.end(), image.begin() + 0x9F00);
    return image;
}

} // namespace

TEST_F(FwIdTest, VylBlockFieldsRoundTrip)
{
    // Block layout: byte 0 chip, 1 to 3 ITO size, 4 to 7 vendor, 8 and 9 task id with the high
    // byte first, 11 chip type, 12 version, 13 minor version. Byte 10 belongs to none of the
    // checked fields and must come through a write unchanged.
    loadPins(pinTable(), {{"a.bin", withBlock(pinImage(0x28, 0x28),
                                              {0x28, 'S', 'Z', 0x01, 'V', 'N', 'D', 'R', 0xBE, 0xEF, 0x77, 1, 2, 3})}});
    FwIdRecord id = controller->getFwIdRecord(0);
    EXPECT_STREQ(id.itoSize, "SZ");          // the non-printable byte is dropped
    EXPECT_STREQ(id.itoVendor, "VNDR");
    EXPECT_EQ(id.taskId, 0xBEEF);
    EXPECT_EQ(id.chipType, 1);
    EXPECT_EQ(id.versionId, 2);
    EXPECT_EQ(id.minorVersionId, 3);
    EXPECT_EQ(controller->getBinDisplayText(0).fwIdText,
              "Firmware ID: 28 53 5a 01 56 4e 44 52 be ef 77 01 02 03 00 00");

    // A shorter vendor replacing a longer one leaves no stale tail.
    std::strcpy(id.itoVendor, "AB");
    // Puts a character behind the terminator of "AB". The write has to stop at the terminator and
    // pad with zeros, so bytes 4 to 7 become 'A', 'B', 0, 0.
    id.itoVendor[3] = 'D';
    id.vid = platform::kVirtualVendorId;
    id.taskId = 0x0102;
    id.chipType = 4;
    controller->writeFwId(id);
    // Byte 3 held 0x01 and is now 0, because the size is written from the filtered text "SZ". Byte
    // 10 still holds 0x77.
    EXPECT_EQ(working(0, 0x9F00, 16), (Bytes{0x28, 'S', 'Z', 0, 'A', 'B', 0, 0, 0x01, 0x02, 0x77, 4, 2, 3, 0, 0}));
    EXPECT_EQ(working(0, 0x5408, 2), (Bytes{0x44, 0x4C})); // low byte first
    // Read the identity again from the working copy, so that the checks below rest on the file and
    // not on the record just passed in.
    controller->readFwId();
    EXPECT_STREQ(controller->getFwIdRecord(0).itoVendor, "AB");
    // Chip type 4 gives S2 in the name, version 2 gives V02, and minor version 3 adds its own
    // part.
    EXPECT_EQ(controller->getBinDisplayText(0).fileNameText, "(FW_S2_SZ_AB_REF_V02_3_QEL)");
}

TEST_F(FwIdTest, TheUsersChipChoiceSurvivesASave)
{
    loadPins(pinTable(), {{"a.bin", pinImage(0x28, 0x28)}, {"b.bin", pinImage(0x28, 0x28)}});
    controller->setBinSelection(1);
    // The chip operations record the new choice for the current image and
    // read its identity again.
    controller->rxPins.selectById(0x29, 0);
    // The list holds positions among the table's chips, not ids: 0x29 is at position 1, while
    // image 1 still points to position 0.
    EXPECT_EQ(controller->rxPins.perBin, (std::vector<int>{1, 0}));
    ASSERT_EQ(controller->saveBin(path("a.bin").c_str(), 0), 1);
    EXPECT_EQ(fileBytes(path("a.bin"))[0x9F00], 0x29);
    // The name must come from the saved chip byte: 0x29 reads back as ALT.
    controller->readFwIdOfBin(0);
    EXPECT_STREQ(controller->getFwIdRecord(0).chipId, "ALT");
    // Image 1 keeps its own chip.
    controller->setBinSelection(2);
    // Selection 2 means image 1, as selection 1 meant image 0. Its byte must stay 0x28 although
    // the other image was switched.
    ASSERT_EQ(controller->saveBin(path("b.bin").c_str(), 0), 1);
    EXPECT_EQ(fileBytes(path("b.bin"))[0x9F00], 0x28);
}

TEST_F(FwIdTest, ABlockOutsideTheImageIsNeverReadOrWritten)
{
    // One address lies too far out for the block, the other is not a number. Text that fails to
    // parse easily turns into 0, which would send the block to the very start of the image.
    for (const std::string& address : {std::string("0000fff8"), std::string("xyz")}) {
        SCOPED_TRACE(address);
        // Both passes share one controller; the reset makes this pass's image number 0 again.
        controller->reset();
        loadPins(pinTable(address), {{"a.bin", pinImage(0x28, 0x28)}});
        EXPECT_EQ(controller->getBinDisplayText(0).fwIdText, "Firmware ID:");
        const Bytes before = fileBytes(controller->workBinPaths[0]);
        FwIdRecord id = controller->getFwIdRecord(0);
        std::strcpy(id.itoVendor, "ZZZZ");
        controller->writeFwIdBlock(id, 0);
        const Bytes after = fileBytes(controller->workBinPaths[0]);
        // An unchecked write at the high address would make the file longer, and one at a misread
        // address would hit the first 16 bytes. These two checks cover both cases.
        ASSERT_EQ(after.size(), before.size());
        EXPECT_EQ(slice(after, 0, 16), slice(before, 0, 16));
        // The record in memory takes the new identity even though the file could not.
        EXPECT_STREQ(controller->getFwIdRecord(0).itoVendor, "ZZZZ");
    }
}

TEST_F(FwIdTest, WithoutRxChipsNothingIsWritten)
{
    // This table is built without a chip list, so there is no chip for an identity to belong to.
    // The working copy must stay equal byte for byte, the record still takes the VID, and the file
    // name comes out empty.
    const std::string table = offlineHeader("00008000", "01 02 05 01") + offlineRegisters(8);
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("plain.csv", table).c_str()));
    writeBytes(path("a.bin"), pinImage(0x28, 0x28));
    ASSERT_TRUE(loadImage(path("a.bin")));
    const Bytes before = fileBytes(controller->workBinPaths[0]);
    FwIdRecord id = controller->getFwIdRecord(0);
    id.vid = 0x4321;
    controller->writeFwIdBlock(id, 0);
    EXPECT_EQ(fileBytes(controller->workBinPaths[0]), before);
    EXPECT_EQ(controller->getFwIdRecord(0).vid, 0x4321);
    EXPECT_EQ(controller->makeFwFileName(true), "");
}

TEST_F(FwIdTest, CommonFieldsCopyThePidOnlyToAMaster)
{
    // The two blocks differ only in byte 11, the chip type: 1 is the master, 2 a slave.
    loadPins(pinTable(), {{"m.bin", withBlock(pinImage(0x28, 0x28), {0x28, '0', '7', '0', 'A', 0, 0, 0, 0, 1, 0, 1})},
                          {"s.bin", withBlock(pinImage(0x28, 0x28), {0x28, '0', '7', '0', 'A', 0, 0, 0, 0, 1, 0, 2})}});
    FwIdRecord shared;
    shared.pid = 0x2222;
    shared.revId = 0x0303;
    std::strcpy(shared.itoVendor, "NEW");
    shared.versionId = 9;
    // The chip type is not a shared field. The 7 must reach neither image, or the slave would lose
    // the value that marks it as one.
    shared.chipType = 7;
    for (int b = 0; b < 2; ++b)
        controller->writeFwIdCommonFields(shared, b);
    const FwIdRecord master = controller->getFwIdRecord(0);
    const FwIdRecord slave = controller->getFwIdRecord(1);
    EXPECT_EQ(master.pid, 0x2222);
    EXPECT_EQ(slave.pid, 0);
    EXPECT_EQ(master.chipType, 1);
    EXPECT_EQ(slave.chipType, 2);
    EXPECT_EQ(slave.revId, 0x0303);
    EXPECT_STREQ(slave.itoVendor, "NEW");
    // Byte 11 keeps the slave's own type, and byte 12 right after it takes the shared version 9.
    EXPECT_EQ(working(1, 0x9F00 + 11, 2), (Bytes{2, 9}));
    // PID and revision follow the two VID bytes. The slave's PID stays zero while its revision is
    // written like the master's.
    EXPECT_EQ(working(0, 0x5408 + 2, 4), (Bytes{0x22, 0x22, 0x03, 0x03}));
    EXPECT_EQ(working(1, 0x5408 + 2, 4), (Bytes{0x00, 0x00, 0x03, 0x03}));
}

TEST_F(FwIdTest, CommonFieldsAnImageHoldsAlreadyWriteNothing)
{
    // Vendor "AB" and ITO size "07" among bytes reading skips; task id 1.
    loadPins(pinTable(), {{"a.bin", withBlock(pinImage(0x28, 0x28), {0x28, '0', 0, '7', 'A', 0, 'B', 0xFF, 0, 1})}});
    const Bytes before = fileBytes(controller->workBinPaths[0]);
    const FwIdRecord own = controller->getFwIdRecord(0);
    ASSERT_STREQ(own.itoVendor, "AB");
    ASSERT_STREQ(own.itoSize, "07");

    // Writing this record would pack the texts, turning '0', 0, '7' into '0', '7', 0. The file can
    // only stay as it is if the decision compares field values and not raw bytes.
    controller->writeFwIdCommonFields(own, 0);
    EXPECT_EQ(fileBytes(controller->workBinPaths[0]), before);
    EXPECT_EQ(controller->unsavedImageNames(), std::vector<std::string>{});

    // One shared field that differs writes the whole identity.
    FwIdRecord shared = own;
    shared.taskId = 2;
    controller->writeFwIdCommonFields(shared, 0);
    // The full write packs both texts to the front and replaces the 0xFF in the vendor area with
    // zero.
    EXPECT_EQ(working(0, 0x9F00 + 1, 9), (Bytes{'0', '7', 0, 'A', 'B', 0, 0, 0, 2}));
    EXPECT_EQ(controller->getFwIdRecord(0).taskId, 2);
    EXPECT_EQ(controller->unsavedImageNames(), std::vector<std::string>{"a.bin"});
}

TEST_F(FwIdTest, IdBlockChangedComparesEachImageWithItsOwnFile)
{
    // The blocks differ in byte 1, so comparing image 0 with b.bin instead of its own file would
    // report a change.
    loadPins(pinTable("00009f00", 16, "QMNPS7"),
             {{"a.bin", withBlock(pinImage(0x29, 0x28), {0x29, '1'})}, {"b.bin", withBlock(pinImage(0x29, 0x28), {0x29, '2'})}});
    // Image 0 alone, while the image loaded last is b.bin.
    controller->setBinSelection(1);
    EXPECT_FALSE(controller->idBlockChanged());
    controller->setBinSelection(0);
    EXPECT_FALSE(controller->idBlockChanged());
    FwIdRecord id = controller->getFwIdRecord(1);
    id.taskId = 0x5555;
    controller->writeFwIdBlock(id, 1);
    // Selection 0 is still in force here, and it takes in the change made to image 1. With image 0
    // selected the same change does not count.
    EXPECT_TRUE(controller->idBlockChanged());
    controller->setBinSelection(1);
    EXPECT_FALSE(controller->idBlockChanged());

    // A family chip's name stamps the time only when asked for a file name
    // and its block changed.
    controller->setBinSelection(2);
    ASSERT_TRUE(controller->isFamilyChip());
    const Bytes time = working(1, 0x4020, 6);
    clock.set({2031, 12, 24, 23, 59, 0});
    // With true the name is built and the stored time stays. An empty vendor appears as
    // ITOVendor(null).
    EXPECT_EQ(controller->makeFwFileName(true), "FW_S14_2_ITOVendor(null)_QMNPS7_V00_QEL");
    EXPECT_EQ(working(1, 0x4020, 6), time);
    controller->makeFwFileName(false);
    // The time is stored as decimal digits in hex, year first: 2031 becomes 0x20 0x31, and 23:59
    // becomes 0x23 0x59.
    EXPECT_EQ(working(1, 0x4020, 6), (Bytes{0x20, 0x31, 0x12, 0x24, 0x23, 0x59}));
}

TEST_F(FwIdTest, UsbDescriptorIdIsComparedWithTheTable)
{
    ASSERT_TRUE(controller->loadOfflineTable(copyExample("offline_pins.csv").c_str()));
    const std::string image = copyExample("offline_pins.bin");
    EXPECT_TRUE(controller->checkUsbDescId(image.c_str()));
    Bytes other = fileBytes(image);
    // The id is stored one digit per byte as a plain number, not as a character, so changing the
    // fourth byte to 3 changes the last digit.
    other[0x4038 + 3] = 3;     // "1234" in the table, "1233" here
    writeBytes(path("other.bin"), other);
    EXPECT_FALSE(controller->checkUsbDescId(path("other.bin").c_str()));
    EXPECT_TRUE(prompt.texts().empty());
    // The mismatch is reported either way; the setting only decides whether the user sees a
    // message. It takes effect without loading the table again.
    writeFile("offlinetool.ini", "[ShowWarning]\nUSBDescId_Mismatch=1\n");
    EXPECT_FALSE(controller->checkUsbDescId(path("other.bin").c_str()));
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{"USBDescId on bin : 1233 is different from current one : "
                                                       + std::string(controller->usbDescId)});
}

TEST_F(FwIdTest, IdentityItemsBeyondTheImageAreSkippedAndTheSaveGoesOn)
{
    // A small Vyl image: the build count and the build time lie inside it, the
    // VID block (0x5408) does not.
    std::string table = pinTable("00000f00");
    const std::string start = "Start Address,00008000";
    // The start address has to move down as well, since 0x8000 lies beyond an image of 0x5000
    // bytes.
    table.replace(table.find(start), start.size(), "Start Address,00001000");
    Bytes image(0x5000, 0);
    image[0xF00] = 0x28;
    // The build count has its high byte first, so 9 goes into the second byte at 0x4010.
    image[0x4011] = 0x09;
    loadPins(table, {{"small.bin", image}});
    EXPECT_EQ(controller->getFwIdRecord(0).vid, 0);
    EXPECT_EQ(controller->getBuildCount(0), 9);

    // The save must succeed although the VID block cannot be written: the count goes from 9 to 10,
    // the time is stamped and the size stays 0x5000.
    ASSERT_EQ(controller->saveBin(path("small.bin").c_str(), 0), 1);
    const Bytes saved = fileBytes(path("small.bin"));
    ASSERT_EQ(saved.size(), image.size());
    EXPECT_EQ(controller->getBuildCount(0), 10);
    EXPECT_EQ(slice(saved, 0x4010, 2), (Bytes{0x00, 0x0A}));
    EXPECT_EQ(slice(saved, 0x4020, 6), (Bytes{0x20, 0x12, 0x03, 0x15, 0x14, 0x05}));
    EXPECT_EQ(saved[0xF00], 0x28);
}

TEST(FwIdRecordEquality, EveryFieldCountsAndATextEndsAtItsTerminator)
{
    // The texts start out filled so that the cases below can lengthen or shorten them. "VY200S"
    // and "07" catch a comparison that stops at the end of the shorter text.
    FwIdRecord base;
    std::strcpy(base.chipId, "VY200");
    std::strcpy(base.itoVendor, "AB");
    std::strcpy(base.itoSize, "070");
    // A field added to the record needs an entry here, or equality could ignore it without a test
    // failing.
    const struct {
        const char* field;
        void (*change)(FwIdRecord&);
    } changes[] = {
        {"buildYear", [](FwIdRecord& r) { r.buildYear = 0x2012; }},
        {"buildMonth", [](FwIdRecord& r) { r.buildMonth = 3; }},
        {"buildDay", [](FwIdRecord& r) { r.buildDay = 0x15; }},
        {"buildHour", [](FwIdRecord& r) { r.buildHour = 0x14; }},
        {"buildMinute", [](FwIdRecord& r) { r.buildMinute = 5; }},
        {"chipId", [](FwIdRecord& r) { std::strcpy(r.chipId, "VY200S"); }},
        {"itoVendor", [](FwIdRecord& r) { std::strcpy(r.itoVendor, "ABC"); }},
        {"itoSize", [](FwIdRecord& r) { std::strcpy(r.itoSize, "07"); }},
        {"taskId", [](FwIdRecord& r) { r.taskId = 1; }},
        {"chipType", [](FwIdRecord& r) { r.chipType = 2; }},
        {"minorVersionId", [](FwIdRecord& r) { r.minorVersionId = 1; }},
        {"versionId", [](FwIdRecord& r) { r.versionId = 1; }},
        {"attribute", [](FwIdRecord& r) { std::strcpy(r.attribute, "E"); }},
        {"vid", [](FwIdRecord& r) { r.vid = 1; }},
        {"pid", [](FwIdRecord& r) { r.pid = 1; }},
        {"revId", [](FwIdRecord& r) { r.revId = 1; }},
        {"hvddChipId", [](FwIdRecord& r) { r.hvddChipId = 32; }},
        {"fwSettingId", [](FwIdRecord& r) { r.fwSettingId = 1; }},
    };
    // Each change starts from a new copy of the base, so one field alone differs, and both operand
    // orders are tried.
    for (const auto& c : changes) {
        FwIdRecord changed = base;
        c.change(changed);
        EXPECT_FALSE(changed == base) << c.field;
        EXPECT_FALSE(base == changed) << c.field;
    }

    // What follows a text's terminator is no part of it.
    FwIdRecord tail = base;
    tail.itoVendor[5] = 'X';
    tail.itoSize[8] = 'Y';
    tail.attribute[20] = 'Z';
    EXPECT_TRUE(tail == base);
    EXPECT_TRUE(FwIdRecord() == FwIdRecord());
}
