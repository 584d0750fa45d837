/*
 * Builds text from an image's identity, its raw bytes and its records, and writes no file itself.
 * The file name is joined from identity parts that are bounded, cut and cleaned first; the header
 * export formats a fixed block of bytes. The dump is the one piece with state: it grows with each
 * add call and remembers the last group, so records must arrive in the order wanted in the text.
 */
#include "app/model/images/ImageExports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

std::string cascadeName(int chipType)
{
    if (chipType == 0)
        return "S14";
    if (chipType == 1)
        return "M";
    char buf[16];
    // Slaves count from 0: chip type 2 gives "S0" and 5 gives "S3".
    std::snprintf(buf, sizeof buf, "S%d", chipType - 2);
    return buf;
}

std::string cutChipName(const char* chipId)
{
    std::string s(chipId, strnlen(chipId, sizeof(FwIdRecord::chipId)));
    // The order of the marks decides, not their place in the name: "XB0A3" is cut at "A3" and
    // gives "XB0".
    for (const char* mark : {"A3", "B0", "B1"}) {
        const size_t at = s.find(mark);
        if (at != std::string::npos)
            return s.substr(0, at);
    }
    return s;
}

namespace {

// Stops at the terminator or at cap, whichever comes first, so a text that fills its whole array
// is not read past the end.
std::string field(const char* text, size_t cap)
{
    return std::string(text, strnlen(text, cap));
}

// A part of the name taken from the identity block, which may hold any
// printable character: a '/' would lead the name out of the folder it is
// saved in. A '\\' reads '_' as well, so that a name suggested for an image
// is the same whichever system its identity is read on.
std::string withoutSeparators(std::string part)
{
    std::replace(part.begin(), part.end(), '/', '_');
    std::replace(part.begin(), part.end(), '\\', '_');
    return part;
}

} // namespace

std::string fwFileName(const FwIdRecord& id)
{
    std::string name = "FW_" + cascadeName(id.chipType) + "_";
    const std::string size = withoutSeparators(field(id.itoSize, sizeof id.itoSize));
    const std::string vendor = withoutSeparators(field(id.itoVendor, sizeof id.itoVendor));
    name += size.empty() ? std::string("ITOSize(null)_") : size + "_";
    name += vendor.empty() ? std::string("ITOVendor(null)_") : vendor + "_";
    name += withoutSeparators(cutChipName(id.chipId)) + "_";
    char buf[32];
    std::snprintf(buf, sizeof buf, "V%02x_", static_cast<unsigned>(id.versionId));
    name += buf;
    // Version 5 with minor version 0x1a gives "V05_1a_"; a minor version of 0 leaves its part out.
    if (id.minorVersionId != 0) {
        std::snprintf(buf, sizeof buf, "%x_", static_cast<unsigned>(id.minorVersionId));
        name += buf;
    }
    name += "QEL";
    if (name.size() > 255)
        name.resize(255);
    return name;
}

std::string formatHeaderExport(const unsigned char* data, unsigned startAddress)
{
    std::string out =
        "#ifndef __QEL_ITO_PARAMETER_H_\n"
        "#define __QEL_ITO_PARAMETER_H_\n"
        "\n"
        "/* Dynamic Change ITO Parameter */\n"
        "#define REGMEM_SIZE\t\t0x800\n"
        "#define REGMEM_ADDR\t\t0xa000c100\n"
        "\n"
        "#define ROMMEM_ADDR\t\t0xa000c000\n"
        "#define ROMBLOCK_SIZE\t4096\n"
        "\n"
        "const unsigned char EVK_ITO[REGMEM_SIZE] =\n"
        "{\n";
    out.reserve(out.size() + 128 * 104 + 32);
    char buf[32];
    // Writes 128 lines of 16 bytes, so data must hold all 0x800 bytes. With startAddress 0xC100
    // the second line ends in "//0xc110". The very last byte has no comma, and two spaces take its
    // place to keep the addresses aligned.
    for (size_t line = 0; line < kHeaderExportBytes / 16; ++line) {
        const bool last = line + 1 == kHeaderExportBytes / 16;
        for (size_t i = 0; i < 16; ++i) {
            const bool lastByte = last && i == 15;
            std::snprintf(buf, sizeof buf, lastByte ? "0x%02x" : "0x%02x, ", data[line * 16 + i]);
            out += buf;
        }
        std::snprintf(buf, sizeof buf, last ? "  //0x%04x\n" : "//0x%04x\n",
                      static_cast<unsigned>(startAddress + line * 16));
        out += buf;
    }
    out += "};\n\n#endif";
    return out;
}

bool ChangedValuesDump::add(const FwRecord& r)
{
    // Leaves before lastGroup_ is touched, so a group without written rows gets no heading and
    // does not split the rows around it.
    if (!r.written)
        return false;
    const std::string group = field(r.group, sizeof r.group);
    if (group != lastGroup_) {
        text_ += "////" + group + "\n";
        lastGroup_ = group;
    }
    text_ += field(r.onlineAddress, sizeof r.onlineAddress);
    char buf[32];
    std::snprintf(buf, sizeof buf, " %d,%d,", r.lsb, r.bits);
    text_ += buf;
    text_ += field(r.name, sizeof r.name) + "," + field(r.currentValue, sizeof r.currentValue) + ","
        + field(r.description, sizeof r.description) + "\n";
    ++rows_;
    return true;
}
