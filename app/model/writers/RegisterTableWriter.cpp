#include "app/model/writers/RegisterTableWriter.h"

#include "parser/RegisterTable.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendf(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n > 0) {
        std::size_t old = out.size();
        out.resize(old + static_cast<std::size_t>(n) + 1);
        std::vsnprintf(&out[old], static_cast<std::size_t>(n) + 1, format, args);
        out.resize(old + static_cast<std::size_t>(n));
    }
    va_end(args);
}

// How the pin numbers of a pin section are written.
enum class PinNumbering {
    AsStored,         // plain section: the stored number
    MinusOne,         // Rx/Tx section of an off-line table: stored - 1 (the reader adds 1 again)
    MinusOneOnline,   // Rx/Tx section of an on-line table: as MinusOne, and -1 counts as no pin
};

// Cell 0 of a pin row is not read. A row whose chips all have no pin would be
// a blank row, which the reader skips; this mark keeps it a row.
constexpr const char* kNoPinRowMark = "-";

void appendPinSection(std::string& out, const char* opening, const PinAssignment& pins, PinNumbering numbering)
{
    out += opening;
    out += "chip";
    for (const PinAssignmentChip& chip : pins.entries)
        appendf(out, ",%s", chip.name);
    out += "\nid";
    for (const PinAssignmentChip& chip : pins.entries)
        appendf(out, ",0x%02x", chip.chipId);
    out += "\npins";
    int rows = 0;
    for (const PinAssignmentChip& chip : pins.entries) {
        appendf(out, ",%d", chip.pinCount);
        rows = std::max(rows, chip.pinCount);
    }
    // Every chip's pins are written (the reader reads as many rows as the
    // largest pin count), up to the reader's row limit.
    rows = std::min(rows, kMaxPinRows);
    std::string row;
    for (int p = 0; p < rows; ++p) {
        row.clear();
        bool anyPin = false;
        for (const PinAssignmentChip& chip : pins.entries) {
            int v = p < static_cast<int>(chip.pinOrder.size()) ? chip.pinOrder[static_cast<std::size_t>(p)] : 0;
            bool none = v == 0 || (numbering == PinNumbering::MinusOneOnline && v == -1);
            if (none) {
                row += ',';
            } else {
                appendf(row, ",CIN%d", numbering == PinNumbering::AsStored ? v : v - 1);
                anyPin = true;
            }
        }
        out += '\n';
        if (!anyPin)
            out += kNoPinRowMark;
        out += row;
    }
}

void appendCtrlSection(std::string& out, const CtrlPinTableData& ctrl)
{
    out += "\n\n\nCtrl Pin Table\n";
    out += "chip";
    for (const auto& column : ctrl.columns)
        appendf(out, ",%s", column.name.c_str());
    out += "\nid";
    for (const auto& column : ctrl.columns)
        appendf(out, ",0x%02x", column.id);
    out += "\npins";
    const int rowCount = static_cast<int>(ctrl.rowNames.size());
    for (std::size_t c = 0; c < ctrl.columns.size(); ++c)
        appendf(out, ",%d", rowCount);
    for (int r = 0; r < rowCount; ++r) {
        appendf(out, "\n%s", ctrl.rowNames[static_cast<std::size_t>(r)].c_str());
        for (const auto& column : ctrl.columns) {
            int v = r < static_cast<int>(column.values.size()) ? column.values[static_cast<std::size_t>(r)] : 0;
            appendf(out, ",CIN%d", v);
        }
    }
}

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Writes "////<group>" whenever a record's group differs from the one
// written last (compared in full).
void appendGroupLine(std::string& out, std::string& lastGroup, const FwRecord& record)
{
    if (lastGroup != record.group) {
        lastGroup = record.group;
        appendf(out, "////%s\n", record.group);
    }
}

// The description cell. The reader takes the define correlation only when
// the description cell is filled; loading removes blanks, so a blank stands
// for an empty description there.
const char* descriptionCell(const FwRecord& record)
{
    if (record.description[0] == '\0' && record.defineCorrelation[0] != '\0')
        return " ";
    return record.description;
}

// The name cell. A register row needs its filled cells (the reader counts
// them to find the description and the define correlation, and drops a row
// of too few); the reader takes the first word of the cell, so a blank reads
// back as the empty name, as it does for the description.
const char* nameCell(const FwRecord& record)
{
    return record.name[0] == '\0' ? " " : record.name;
}

void appendAddressRow(std::string& out, const TableHeaderValues& header)
{
    appendf(out, "Start Address,%08x,,ID Address,%08x,%d", header.startAddress,
            static_cast<unsigned int>(header.idAddress), header.idLength);
    // Without a main-code id the cells stay empty: the reader then keeps the
    // ID address and length, takes "None", and the column header decides
    // between bit and byte table.
    if (isMainCodeIdText(header.mainCodeId.c_str()))
        appendf(out, ",MainCodeID,%s,BuildTime,%s", header.mainCodeId.c_str(), header.buildTime.c_str());
    else
        out += ",MainCodeID,,BuildTime,";
    if (header.hasUsbDescId)
        appendf(out, ",,,UsbDescId,%s", encodeUsbDescId(header.usbDescId).c_str());
    out += '\n';
}

void appendColumnHeader(std::string& out, const TableHeaderValues& header)
{
    out += header.byteMode
               ? "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
               : "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
}

// The record rows of an off-line table, in its plain and in its direct .tbl
// form alike. Only records with an off-line address are written: the others
// came from the on-line table alone, and written here they would read back as
// off-line fields of no width, which the table's own check refuses. An order
// row (ItoOrder, TxOrder, or an ITO order by its "_HV_MODE" correlation)
// carries its default in the table's own numbering, which reading an image
// maps through the image's chip; every other row its shown default.
void appendOfflineRecords(std::string& out, const std::vector<FwRecord>& records)
{
    std::string lastGroup;
    for (const FwRecord& record : records) {
        if (record.offlineAddress[0] == '\0')
            continue;
        appendGroupLine(out, lastGroup, record);
        const bool order = startsWith(record.name, "ItoOrder") || startsWith(record.name, "TxOrder")
            || std::strcmp(record.defineCorrelation, "_HV_MODE") == 0;
        const int defaultValue = order ? record.tableDefault : record.defaultValue;
        appendf(out, "%s,%d,%d,%s,%d,%s,%s\n", record.offlineAddress, record.lsb, record.bits, nameCell(record),
                defaultValue, descriptionCell(record), record.defineCorrelation);
    }
}

// The pin sections of an off-line table, in its plain and in its direct .tbl
// form alike: a type-5 table keeps its Rx, Tx and control-pin sections (a
// single plain pin section would lose them on reading), any other table has
// one plain pin section.
void appendOfflinePinSections(std::string& out, const TableHeaderValues& header, const PinAssignment& rxPins,
                              const PinAssignment& txPins, const CtrlPinTableData& ctrlPins)
{
    if (header.tableType != 5) {
        if (rxPins.count() > 0)
            appendPinSection(out, "\n\n\nPin Assignment\n", rxPins, PinNumbering::AsStored);
        return;
    }
    if (rxPins.count() > 0)
        appendPinSection(out, "\n\n\nPin Assignment,Rx\n", rxPins, PinNumbering::MinusOne);
    if (txPins.count() > 0)
        appendPinSection(out, "\n\n\nPin Assignment,Tx\n", txPins, PinNumbering::MinusOne);
    if (ctrlPins.hasChips())
        appendCtrlSection(out, ctrlPins);
}

} // namespace

bool isMainCodeIdText(const char* text)
{
    return mainCodeIdBytes(text).has_value();
}

std::optional<std::array<unsigned char, 4>> mainCodeIdBytes(const char* text)
{
    int n[4];
    if (!text || std::sscanf(text, "%3d %3d %3d %3d", &n[0], &n[1], &n[2], &n[3]) != 4)
        return std::nullopt;
    std::array<unsigned char, 4> bytes{};
    for (int k = 0; k < 4; ++k) {
        if (n[k] < 0 || n[k] > 255)
            return std::nullopt;
        bytes[k] = static_cast<unsigned char>(n[k]);
    }
    // Exactly the text that reading a table gives for these numbers: no
    // third digit where two do ("005"), no single digit, no other blanks.
    char canonical[kMainCodeIdLen];
    std::snprintf(canonical, sizeof canonical, "%02d %02d %02d %02d", n[0], n[1], n[2], n[3]);
    if (std::strcmp(canonical, text) != 0)
        return std::nullopt;
    return bytes;
}

std::string encodeUsbDescId(const std::string& id)
{
    // The reader turns each pair of characters into (v1 * 16 + v2) & 0xFF, where
    // v is 10..15 for A..F and the character code otherwise, so a digit d
    // counts as 48 + d, which is d modulo 16.
    static const char hex[] = "0123456789ABCDEF";
    std::string cell;
    for (std::size_t i = 0; i < 4; ++i) {
        unsigned int b = i < id.size() ? static_cast<unsigned char>(id[i]) : 0u;
        unsigned int high = b >> 4, low = b & 0x0F;
        if (low <= 9)
            high = (high + 16 - 3) & 0x0F;   // the low digit adds 48 = 3 * 16
        cell += hex[high];
        cell += hex[low];
    }
    return cell;
}

std::string buildOfflineTableText(const TableHeaderValues& header, const std::vector<FwRecord>& records,
                                  const PinAssignment& rxPins, const PinAssignment& txPins,
                                  const CtrlPinTableData& ctrlPins)
{
    std::string out = "Lundrax,,,,,\n\n";
    appendAddressRow(out, header);
    appendColumnHeader(out, header);
    appendOfflineRecords(out, records);
    appendOfflinePinSections(out, header, rxPins, txPins, ctrlPins);
    out += '\n';
    return out;
}

std::string buildDirectTblText(const TableHeaderValues& header, const std::vector<FwRecord>& records,
                               const PinAssignment& rxPins, const PinAssignment& txPins,
                               const CtrlPinTableData& ctrlPins)
{
    std::string out = "Lundrax,,,,\n\n";
    appendAddressRow(out, header);
    appendColumnHeader(out, header);
    appendOfflineRecords(out, records);
    appendOfflinePinSections(out, header, rxPins, txPins, ctrlPins);
    return out;
}

std::string buildOnlineTableText(const TableHeaderValues& header, const std::vector<FwRecord>& records,
                                 const PinAssignment& rxPins, const PinAssignment& txPins,
                                 const CtrlPinTableData& ctrlPins)
{
    std::string out;
    const bool type1 = header.tableType == 1;
    if (type1) {
        out += "Online Lundrax,,,,,\n\n";
        std::string usb;
        if (header.hasUsbDescId)
            usb = ",UsbDescId," + encodeUsbDescId(header.usbDescId);
        // The identity row is always written, so the column header row that
        // follows is never taken for it. The reader gives "None" when cell 1
        // or 3 is empty in a row of at least 4 filled cells, and empty texts
        // when the row has fewer: without a main-code id the USB descriptor
        // id goes into cell 7 without its label, keeping the row at 3.
        if (isMainCodeIdText(header.mainCodeId.c_str()))
            appendf(out, "MainCodeID,%s,BuildTime,%s%s%s\n", header.mainCodeId.c_str(), header.buildTime.c_str(),
                    usb.empty() ? "" : ",,", usb.c_str());
        else if (header.mainCodeId.empty() && header.hasUsbDescId)
            appendf(out, "MainCodeID,,BuildTime,,,,,%s\n", encodeUsbDescId(header.usbDescId).c_str());
        else if (header.mainCodeId.empty())
            out += "MainCodeID,,BuildTime,\n";
        else
            appendf(out, "MainCodeID,None,BuildTime,,,%s\n", usb.empty() ? ",UsbDescId" : usb.c_str());
        out += "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n";
    }
    std::string lastGroup;
    bool first = true;
    for (const FwRecord& record : records) {
        if (record.onlineAddress[0] == '\0')
            continue;
        if (first && !type1 && record.group[0] == '\0')
            out += "////\n";   // a section table begins with a section row
        first = false;
        appendGroupLine(out, lastGroup, record);
        // The reader opens a define section for every title that begins
        // "DefineTable" or "DefineData" and reads its rows in layout A.
        if (startsWith(record.group, "DefineData")) {
            appendf(out, "%s,%d,%d,%s,%d,%s\n", record.onlineAddress, record.byteOffset, record.byteLength,
                    nameCell(record), record.defaultValue, record.defineCorrelation);
        } else if (startsWith(record.group, "DefineTable")) {
            appendf(out, "%s,%d,%d,%s,%d\n", record.onlineAddress, record.byteOffset, record.byteLength,
                    nameCell(record), record.defaultValue);
        } else {
            appendf(out, "%s %s,%s,%d,%d,%s", record.type, record.name, record.onlineAddress, record.byteOffset,
                    record.byteLength, descriptionCell(record));
            if (record.defineCorrelation[0] != '\0')
                appendf(out, ",%s", record.defineCorrelation);
            out += '\n';
        }
    }
    if (type1) {
        if (rxPins.count() > 0)
            appendPinSection(out, "\n\n\nPin Assignment,Rx\n", rxPins, PinNumbering::MinusOneOnline);
        if (txPins.count() > 0)
            appendPinSection(out, "\n\n\nPin Assignment,Tx\n", txPins, PinNumbering::MinusOneOnline);
        if (ctrlPins.hasChips())
            appendCtrlSection(out, ctrlPins);
    }
    out += '\n';
    return out;
}
