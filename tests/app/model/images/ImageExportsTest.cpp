/*
 * Pins down the exact text that the image export helpers produce: suggested firmware file names, a
 * C header holding a block of image bytes, and a dump of changed records under group headings.
 * Expected results are spelled out as literals, so a changed space, tab or hex digit case fails a
 * test. The cascade name and the shortened chip name both become parts of the file name.
 * ChangedValuesDump keeps state between calls, so its text depends on the order in which records
 * are added.
 */
#include "app/model/images/ImageExports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

// Indexes 0 and 1 are special; from 2 on the number is the index minus 2, so 25 gives "S23".
TEST(ImageExports, CascadeNames)
{
    EXPECT_EQ(cascadeName(0), "S14");
    EXPECT_EQ(cascadeName(1), "M");
    EXPECT_EQ(cascadeName(2), "S0");
    EXPECT_EQ(cascadeName(25), "S23");
    EXPECT_EQ(cascadeName(26), "S24");    // no table end to run past
    EXPECT_EQ(cascadeName(255), "S253");
}

TEST(ImageExports, SuggestedFileName)
{
    FwIdRecord id;
    id.chipType = 1;
    std::strcpy(id.itoSize, "070");
    std::strcpy(id.itoVendor, "AB");
    std::strcpy(id.chipId, "QL2512A3");
    id.versionId = 5;
    EXPECT_EQ(fwFileName(id), "FW_M_070_AB_QL2512_V05_QEL");
    id.minorVersionId = 0xA;
    EXPECT_EQ(fwFileName(id), "FW_M_070_AB_QL2512_V05_a_QEL");
    // The record is reused, so minor version 0xA still shows as "_a"; type 3 gives "S1" and the
    // version prints as two lower-case hex digits.
    id.itoSize[0] = '\0';
    id.itoVendor[0] = '\0';
    id.chipType = 3;
    id.versionId = 0x1c;
    EXPECT_EQ(fwFileName(id), "FW_S1_ITOSize(null)_ITOVendor(null)_QL2512_V1c_a_QEL");

    // The order of the searches decides, not the position in the name: "B0" stands earlier here,
    // yet the cut is made at "A3".
    EXPECT_EQ(cutChipName("XB0YA3"), "XB0Y");   // "A3" first
    EXPECT_EQ(cutChipName("XB1YB0"), "XB1Y");   // then "B0"
    EXPECT_EQ(cutChipName("XYB1Z"), "XY");
    EXPECT_EQ(cutChipName("PLAIN"), "PLAIN");
}

// Slashes and backslashes become one underscore each, while dots stay. In the second case two
// replaced characters and three joining underscores make the run of five before "V05".
TEST(ImageExports, SuggestedFileNameHasNoSeparators)
{
    const struct {
        const char* size;
        const char* vendor;
        const char* chip;
        const char* name;
    } cases[] = {
        {"7/0", "A\\B", "Q/25\\12A3", "FW_M_7_0_A_B_Q_25_12_V05_QEL"},
        {"..", "/", "\\", "FW_M_.._____V05_QEL"},
        {"../", "..\\", "/..", "FW_M_..__..___.._V05_QEL"},
    };
    for (const auto& c : cases) {
        FwIdRecord id;
        id.chipType = 1;
        id.versionId = 5;
        std::strcpy(id.itoSize, c.size);
        std::strcpy(id.itoVendor, c.vendor);
        std::strcpy(id.chipId, c.chip);
        EXPECT_EQ(fwFileName(id), c.name) << c.size << " " << c.vendor << " " << c.chip;
    }
}

TEST(ImageExports, HeaderExportFormat)
{
    std::vector<unsigned char> data(kHeaderExportBytes);
    // Wraps at 256, so the last row starts at byte 0x7f0 with 2032 * 7 = 14224, which is 0x90 in
    // the low byte.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 7);
    const std::string h = formatHeaderExport(data.data(), 0xC100);

    const std::string head =
        "#ifndef __QEL_ITO_PARAMETER_H_\n#define __QEL_ITO_PARAMETER_H_\n\n"
        "/* Dynamic Change ITO Parameter */\n#define REGMEM_SIZE\t\t0x800\n#define REGMEM_ADDR\t\t0xa000c100\n\n"
        "#define ROMMEM_ADDR\t\t0xa000c000\n#define ROMBLOCK_SIZE\t4096\n\n"
        "const unsigned char EVK_ITO[REGMEM_SIZE] =\n{\n";
    ASSERT_EQ(h.substr(0, head.size()), head);
    const std::string first =
        "0x00, 0x07, 0x0e, 0x15, 0x1c, 0x23, 0x2a, 0x31, 0x38, 0x3f, 0x46, 0x4d, 0x54, 0x5b, 0x62, 0x69, //0xc100\n";
    EXPECT_EQ(h.substr(head.size(), first.size()), first);
    const std::string tail =
        "0x90, 0x97, 0x9e, 0xa5, 0xac, 0xb3, 0xba, 0xc1, 0xc8, 0xcf, 0xd6, 0xdd, 0xe4, 0xeb, 0xf2, 0xf9  //0xc8f0\n"
        "};\n\n#endif";
    // Without this guard the unsigned subtraction below could wrap and make substr throw.
    ASSERT_GE(h.size(), tail.size());
    EXPECT_EQ(h.substr(h.size() - tail.size()), tail);
    // 12 head lines, 128 data lines, "};" and the empty line end in '\n'
    EXPECT_EQ(std::count(h.begin(), h.end(), '\n'), 12 + 128 + 2);
    // Works because the last row has two spaces in place of its comma and space, keeping the row
    // lengths equal.
    EXPECT_EQ(h.size(), head.size() + 128 * first.size() + std::string("};\n\n#endif").size());
}

TEST(ImageExports, ChangedValuesDumpGroupsByPreviousWrittenRow)
{
    auto rec = [](const char* group, const char* name, bool written) {
        FwRecord r;
        std::strcpy(r.group, group);
        std::strcpy(r.name, name);
        std::strcpy(r.onlineAddress, "0x20001000");
        std::strcpy(r.currentValue, "12");
        std::strcpy(r.description, "desc");
        r.lsb = 1;
        r.bits = 2;
        r.written = written;
        return r;
    };
    // a group name longer than 63 characters is compared in full
    const std::string longGroup(70, 'G');
    ChangedValuesDump dump;
    EXPECT_FALSE(dump.add(rec("A", "skipped", false)));
    dump.add(rec("A", "a1", true));
    dump.add(rec("B", "hidden", false));   // not written: does not start a group
    dump.add(rec("A", "a2", true));
    dump.add(rec(longGroup.c_str(), "l1", true));
    dump.add(rec(longGroup.c_str(), "l2", true));
    // Counts records only, not the two group lines.
    EXPECT_EQ(dump.rows(), 4);
    EXPECT_EQ(dump.text(),
              "////A\n"
              "0x20001000 1,2,a1,12,desc\n"
              "0x20001000 1,2,a2,12,desc\n"
              "////" + longGroup + "\n"
              "0x20001000 1,2,l1,12,desc\n"
              "0x20001000 1,2,l2,12,desc\n");

    ChangedValuesDump ungrouped;           // first row of an empty group: no group line
    ungrouped.add(rec("", "x", true));
    EXPECT_EQ(ungrouped.text(), "0x20001000 1,2,x,12,desc\n");
}
