#pragma once

// Inputs of the bulk-path tests, and the texts their results are compared by.
//
// The off-line table is a type-5 byte table that touches every special case
// of reading and writing image words: panel sizes, defines whose bytes differ
// between the images, "reserved" rows, fields of one, two and four bytes, a
// field outside its word and one beyond the end of the image, "_HV_MODE" rows,
// and ItoOrder and TxOrder blocks read and written through Rx and Tx chips
// that lack some of the reference chip's pins. The on-line table overlaps it,
// adds names of its own and names one register twice. The images each have
// their own chips, panel, define byte and order rows.
//
// The result texts leave out what differs from run to run (serial numbers,
// the scratch folder).

#include "tests/app/model/images/ImageTestSupport.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace bulk {

constexpr int kImageSize = 0xA000;
constexpr int kDefines = 8;
constexpr int kParams = 40;
constexpr int kItoRows = 12;
constexpr int kTxRows = 10;

inline std::string hexAddress(unsigned a)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", a);
    return text;
}

// Parameter i of the "Touch" group: its address, byte offset and byte count.
struct ParamPlace {
    unsigned address;
    int offset;
    int bytes;
};

inline ParamPlace paramPlace(int i, bool moved)
{
    const unsigned word = 0x108 + static_cast<unsigned>(i / 4) * 4;
    if (i % 10 == 3)
        return {word, 1, 2};   // two bytes in the middle of the word
    if (i % 10 == 7)
        return {word, 0, 4};   // the whole word
    if (moved && i % 9 == 2)
        return {word + 0x40, i % 4, 1};   // the second table moves some rows
    return {word, i % 4, 1};
}

inline std::string paramName(int i)
{
    return i % 13 == 5 ? "reserved" : "P" + std::to_string(i);
}

// The off-line table; `moved` gives the variant merged a second time: a few
// rows at other addresses and P3 twice.
inline std::string offlineTable(bool moved = false)
{
    std::string t =
        "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,16,MainCodeID,01 02 05 01,"
        "BuildTime,202611150915\n"
        "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
        "////Panel\n"
        "0x00000100,0,1,PanelLength[AXIS_NUM][0],6,Panel width,\n"
        "0x00000100,1,1,PanelLength[AXIS_NUM][1],8,Panel height,\n"
        "0x00000100,2,1,ItoLines,8,ITO lines,\n"
        "0x00000100,3,1,MAX_ITO_LINE,9,,\n"
        "////DefineTable\n";
    for (int k = 0; k < kDefines; ++k)
        t += "0x00000104," + std::to_string(k) + ",1,DEF_" + std::to_string(k) + "," + std::to_string(k % 2)
            + ",Define " + std::to_string(k) + ",\n";
    t += "////Touch\n";
    for (int i = 0; i < kParams; ++i) {
        const ParamPlace p = paramPlace(i, moved);
        std::string define;
        if (i % 3 == 0)
            define = "DEF_" + std::to_string(i % kDefines);
        else if (i % 11 == 1)
            define = "_HV_MODE";
        else if (i % 17 == 4)
            define = "DEF_UNKNOWN";
        t += hexAddress(p.address) + "," + std::to_string(p.offset) + "," + std::to_string(p.bytes) + ","
            + paramName(i) + "," + std::to_string((i * 37) % 256) + ",Touch value " + std::to_string(i) + ","
            + define + "\n";
    }
    if (moved)
        t += "0x00000150,2,1,P3,7,Again,\n";
    t += "////Order\n";
    for (int k = 0; k < kItoRows; ++k)
        t += hexAddress(0x180 + static_cast<unsigned>(k / 4) * 4) + "," + std::to_string(k % 4) + ",1,ItoOrder["
            + std::to_string(k) + "]," + std::to_string(k) + ",,\n";
    for (int k = 0; k < kTxRows; ++k)
        t += hexAddress(0x190 + static_cast<unsigned>(k / 4) * 4) + "," + std::to_string(k % 4) + ",1,TxOrder["
            + std::to_string(k) + "]," + std::to_string(k) + ",,\n";
    t += "////Tail\n"
         "0x000001a0,3,2,Outside,0,,\n"
         "0x00002000,0,4,Beyond,0,,\n"
         "0x000001a4,0,4,Last,5,,\n";

    // Rx: ALT numbers the pins backwards, SHORT lacks the last two.
    t += "\n\n\nPin Assignment,Rx\nchip,REF,ALT,SHORT\nid,0x28,0x29,0x2A\npins,12,12,10\n";
    for (int i = 0; i < kItoRows; ++i)
        t += ",CIN" + std::to_string(i) + ",CIN" + std::to_string(kItoRows - 1 - i) + ","
            + (i < 10 ? "CIN" + std::to_string(i) : std::string()) + "\n";
    t += "\n\n\nPin Assignment,Tx\nchip,REF,ALT,SHORT\nid,0x28,0x29,0x2A\npins,10,10,8\n";
    for (int i = 0; i < kTxRows; ++i)
        t += ",CIN" + std::to_string(i) + ",CIN" + std::to_string(kTxRows - 1 - i) + ","
            + (i < 8 ? "CIN" + std::to_string((i + 3) % 8) : std::string()) + "\n";
    t += "\n\n\nCtrl Pin Table\nchip,REF,ALT,SHORT\nid,0x28,0x29,0x2A\npins,1,1,1\nINT,CIN1,CIN2,CIN3\n";
    return t;
}

// The on-line table: most off-line names, P5 twice, and names of its own
// between them.
inline std::string onlineTable()
{
    std::string t = "Online Lundrax,,,,,\n\nMainCodeID,01 02 05 01,BuildTime,202611150915\n"
                    "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n"
                    "////Live\n"
                    "char PanelLength[AXIS_NUM][0],0x20000100,0,1,Live width\n"
                    "char PanelLength[AXIS_NUM][1],0x20000100,1,1,Live height\n"
                    "char LiveOnly0,0x20000104,0,1,Only on line\n";
    for (int i = 0; i < kParams; ++i) {
        if (i % 5 == 4)
            continue;   // known only to the off-line table
        const char* type = i % 10 == 7 ? "int" : i % 10 == 3 ? "short" : "char";
        t += std::string(type) + " " + paramName(i) + "," + hexAddress(0x20000200 + static_cast<unsigned>(i) * 4)
            + "," + std::to_string(i % 4) + ",1,Live " + std::to_string(i) + "\n";
        if (i % 8 == 6)
            t += "char LiveOnly" + std::to_string(i) + "," + hexAddress(0x20000400 + static_cast<unsigned>(i) * 4)
                + ",0,1,Only on line\n";
    }
    t += "char P5,0x20000300,2,1,Again\n";
    for (int k = 0; k < kItoRows; k += 2)
        t += "char ItoOrder[" + std::to_string(k) + "]," + hexAddress(0x20000500 + static_cast<unsigned>(k))
            + ",0,1,Rx pin\n";
    return t;
}

// Image b (0 to 2): chips REF, ALT and SHORT in turn; its own panel, define
// byte and order rows; every other byte from a generator of its own.
inline Bytes imageBytes(int b)
{
    Bytes bytes(kImageSize);
    unsigned state = 0x12345u + static_cast<unsigned>(b) * 977u;
    for (unsigned char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<unsigned char>(state >> 16);
    }
    const unsigned char panel[3][3] = {{6, 8, 8}, {4, 12, 11}, {10, 5, 5}};
    for (int i = 0; i < 3; ++i)
        bytes[static_cast<size_t>(0x8100 + i)] = panel[b][i];
    const unsigned char defines[3] = {0x55, 0xAA, 0x0F};
    bytes[0x8104] = defines[b];
    for (int k = 0; k < kItoRows; ++k)
        bytes[static_cast<size_t>(0x8180 + k)] = static_cast<unsigned char>(k == 9 ? 200 : (k * (b + 5)) % 12);
    for (int k = 0; k < kTxRows; ++k)
        bytes[static_cast<size_t>(0x8190 + k)] = static_cast<unsigned char>((k * (b + 3) + 1) % 11);
    bytes[0x9F00] = static_cast<unsigned char>(0x28 + b);   // Rx chip
    bytes[0x4034] = static_cast<unsigned char>(0x28 + b);   // Tx chip
    return bytes;
}

// ---- Result texts ----

inline std::string valuesText(const std::vector<int>& values)
{
    std::string t = "[";
    for (size_t i = 0; i < values.size(); ++i)
        t += (i ? "," : "") + std::to_string(values[i]);
    return t + "]";
}

// Every field a page shows or an image write uses, serial number left out.
inline std::string recordText(const FwRecord& r)
{
    std::ostringstream out;
    out << r.name << " off=" << r.offlineAddress << " on=" << r.onlineAddress << " type=" << r.type
        << " lsb=" << r.lsb << " bits=" << r.bits << " bo=" << r.byteOffset << " bl=" << r.byteLength
        << " def=" << r.defaultValue << "/" << r.tableDefault << " corr=" << r.defineCorrelation << " group="
        << r.group << " ito=" << r.isItoOrder << " tx=" << r.isTxOrder << " isDef=" << r.isDefine
        << " en=" << r.enabled << " values=" << valuesText(r.values) << " value=" << r.value;
    return out.str();
}

// Runs of bytes that differ between two images of one size.
inline std::string byteChanges(const std::string& label, const Bytes& before, const Bytes& after)
{
    std::ostringstream out;
    if (before.size() != after.size()) {
        out << label << " size " << before.size() << " -> " << after.size() << "\n";
        return out.str();
    }
    char hex[4];
    for (size_t i = 0; i < after.size();) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < after.size() && before[end] != after[end])
            ++end;
        std::string from;
        std::string to;
        for (size_t k = i; k < end; ++k) {
            std::snprintf(hex, sizeof hex, "%02x", before[k]);
            from += hex;
            std::snprintf(hex, sizeof hex, "%02x", after[k]);
            to += hex;
        }
        char at[16];
        std::snprintf(at, sizeof at, "0x%04zx", i);
        out << label << " " << at << " " << from << " -> " << to << "\n";
        i = end;
    }
    return out.str();
}

// Compares `actual` with the fixture file `name` of this folder, line by line.
// With LUNDRAX_WRITE_FIXTURES set in the environment, writes the file instead
// (and the test is skipped), so that fixtures come from a known program.
inline void expectFixture(const std::string& name, const std::string& actual)
{
    const std::string file = std::string(LUNDRAX_TEST_SOURCE_DIR) + "/tests/app/model/bulk/fixtures/" + name;
    if (std::getenv("LUNDRAX_WRITE_FIXTURES")) {
        std::ofstream(file, std::ios::binary) << actual;
        GTEST_SKIP() << "fixture written: " << file;
    }
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << "no fixture " << file;
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected == actual)
        return;
    std::istringstream e(expected);
    std::istringstream a(actual);
    std::string el;
    std::string al;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, el));
        const bool ha = static_cast<bool>(std::getline(a, al));
        if (!he && !ha)
            break;
        if (!he || !ha || el != al) {
            ADD_FAILURE() << name << " line " << line << "\n  expected: " << (he ? el : "<end>")
                          << "\n  actual:   " << (ha ? al : "<end>");
            return;
        }
    }
    ADD_FAILURE() << name << " differs";
}

} // namespace bulk
