// Writing the loaded register tables back to files, and the check of the
// record table that must pass before the off-line table is saved.

#include "app/model/controller/FwRecordController.h"
#include "app/model/writers/RegisterTableText.h"
#include "app/model/writers/RegisterTableWriter.h"
#include "platform/Files.h"
#include "platform/StagedFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The main code id with its build time, and the USB descriptor id, are copied only when their
// flags are set; otherwise those fields keep the values a new TableHeaderValues starts with. The
// caller supplies the table type and byte mode because the off-line and on-line tables differ in
// both.
TableHeaderValues headerValues(const FwRecordController& c, int tableType, bool inBytes)
{
    TableHeaderValues h;
    h.startAddress = c.startAddress;
    h.idAddress = c.idAddress;
    h.idLength = c.idLength;
    if (c.hasMainCodeId) {
        h.mainCodeId = c.mainCodeId;
        h.buildTime = c.buildTime;
    }
    h.hasUsbDescId = c.hasUsbDescId;
    if (c.hasUsbDescId)
        h.usbDescId = textOf(c.usbDescId);
    h.byteMode = inBytes;
    h.tableType = tableType;
    return h;
}

// Copies the whole table under its lock, so the count and the records belong together. The writers
// and the check then work on this copy and do not hold the lock while they build text, write files
// or show prompts.
std::vector<FwRecord> allRecords(const FwRecordController& c)
{
    std::lock_guard<std::recursive_mutex> lock(c.table->mutex());
    std::vector<FwRecord> records;
    const int count = c.table->getCount();
    records.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        records.push_back(c.table->getRecord(i));
    return records;
}

// Both counts are cut down to what the containers really hold, so a count larger than its
// container does not read past the end.
CtrlPinTableData ctrlPinTable(const FwRecordController& c)
{
    CtrlPinTableData data;
    const int columns = std::min(c.ctrlPinCount, static_cast<int>(c.ctrlPins.size()));
    const int rows = std::min(c.ctrlRowCount, static_cast<int>(c.ctrlRowNames.size()));
    for (int k = 0; k < columns; ++k) {
        const CtrlPinColumn& src = c.ctrlPins[static_cast<std::size_t>(k)];
        CtrlPinTableData::Column column;
        column.name = src.name;
        column.id = src.id;
        // A column with fewer values than there are rows is copied short, not padded: with 10 rows
        // and 7 values, 7 are copied.
        column.values.assign(src.values.begin(),
                             src.values.begin() + std::min<std::ptrdiff_t>(rows, static_cast<std::ptrdiff_t>(src.values.size())));
        data.columns.push_back(std::move(column));
    }
    // Without columns the row names are left out too, and the writers get a completely empty
    // control table.
    if (!data.columns.empty())
        data.rowNames.assign(c.ctrlRowNames.begin(), c.ctrlRowNames.begin() + rows);
    return data;
}

// The writers' line for a file they cannot write; false.
bool cannotOpen()
{
    std::printf("can not open file!!!\n");
    // Flushed so that the line appears at once even when the output goes to a pipe or file and is
    // buffered.
    std::fflush(stdout);
    return false;
}

// A null or empty path is caught before the write is tried and is reported like a failed write.
bool writeTableFile(const char* path, const std::string& bytes)
{
    if (!path || !*path || !platform::writeFileAtomic(path, bytes))
        return cannotOpen();
    return true;
}

// Writes the plain table to `path` and its scrambled twin beside it. Both
// are written out in full before either replaces its file, so that a save cut
// short leaves the old pair, or (but for the moment between the two renames)
// the new one. The twin reports nothing itself, as the conversion does.
bool writeTablePair(const char* path, const std::string& csv)
{
    platform::StagedFile table;
    platform::StagedFile twin;
    if (!path || !*path || !table.stage(path, csv))
        return cannotOpen();
    // Leaving here drops the staged table uncommitted, so the old table file stays in place.
    if (!twin.stage(tblTwinPath(path), tblTwinText(csv)))
        return false;
    // The twin is committed only after the table, so a table that cannot be replaced leaves the
    // old twin as well.
    if (!table.commit())
        return cannotOpen();
    return twin.commit();
}

// `fmt` must hold exactly one conversion, a %s for `text`. A result longer than 511 characters is
// cut off but still terminated.
std::string format(const char* fmt, const char* text)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, fmt, text);
    return buffer;
}

} // namespace

// A CSV table is saved as the plain file with its twin; any other is built as one text, scrambled
// in memory and saved alone. The table is not checked here: callers run validateTable first.
bool FwRecordController::writeOfflineTable(const char* path)
{
    const std::vector<FwRecord> records = allRecords(*this);
    const TableHeaderValues header = headerValues(*this, offlineTableType, offlineTableInBytes());
    const CtrlPinTableData ctrl = ctrlPinTable(*this);
    if (offlineTableIsCsv)
        return writeTablePair(path, buildOfflineTableText(header, records, rxPins, txPins, ctrl));
    std::string text = buildDirectTblText(header, records, rxPins, txPins, ctrl);
    scrambleText(text);
    return writeTableFile(path, text);
}

bool FwRecordController::writeOnlineTable(const char* path)
{
    // An on-line table that came from a .tbl file is not written back.
    if (!onlineTableIsCsv)
        return false;
    const std::vector<FwRecord> records = allRecords(*this);
    // The on-line header is written in byte mode whatever the off-line table uses.
    const TableHeaderValues header = headerValues(*this, onlineTableType, true);
    return writeTableFile(path, buildOnlineTableText(header, records, rxPins, txPins, ctrlPinTable(*this)));
}

// Shows the texts in the order tableFailure gives them: two prompts for a bad address, one for any
// other failure. The check works on a copy of the table, so no table lock is held while a prompt
// is up.
bool FwRecordController::validateTable()
{
    const std::vector<std::string> failure = tableFailure(allRecords(*this), offlineTableInBytes(), byteMode);
    for (const std::string& text : failure)
        prompt.show(text);
    return failure.empty();
}

// Goes through the records in table order and stops at the first failure; an empty result means
// the table passed. Rows of one address must stand together, because the running totals start
// again whenever the address text changes. For example, LSB 0 with 8 bits and then LSB 8 with 24
// bits fills a word exactly and passes, while LSB 4 in the second row would overlap and fail.
std::vector<std::string> FwRecordController::tableFailure(const std::vector<FwRecord>& records, bool inBytes,
                                                          bool addressesInBytes)
{
    auto fail = [](const std::string& text) { return std::vector<std::string>{text}; };

    // The 32-bit word being filled: bits used so far and the lowest free bit.
    int total = 0;
    int next = 0;
    std::string address;
    for (const FwRecord& r : records) {
        // A row without an off-line address is not checked and leaves the running word as it was.
        if (r.offlineAddress[0] == '\0')
            continue;
        if (!r.isDefine) {
            const std::string bad = addressTextFailure(r.offlineAddress, addressesInBytes);
            if (!bad.empty())
                return {bad, format("The address value of RegisterName=%s is incorrect.", r.name)};
        }
        // A leading tab means the row continues the word above, as does a repeat of the same
        // address text. Only the last address is remembered, so one that returns further down
        // starts again from bit 0.
        if (r.offlineAddress[0] != '\t' && address != r.offlineAddress) {
            address = r.offlineAddress;
            total = 0;
            next = 0;
        }
        // Work in 64 bits: the counts come from the table and may be anything.
        std::int64_t w, p;
        // Define rows count in bits in either mode. Other rows of a byte table are converted: a
        // length of 2 at LSB 1 becomes 16 bits from bit 8.
        if (r.isDefine || !inBytes) {
            w = r.bits;
            p = r.lsb;
        } else {
            w = 8 * static_cast<std::int64_t>(r.bits);
            p = 8 * static_cast<std::int64_t>(r.lsb);
        }
        const int limit = r.isDefine ? 8 : 32;
        if (w < 1 || w > limit)
            return fail(format(r.isDefine ? "The bits value of RegisterName=%s is incorrect.\n"
                                            "The value need to less than 8 bits and larger than 0"
                                          : "The bits value of RegisterName=%s is incorrect.\n"
                                            "The value need to less than 32 bits and larger than 0",
                               r.name));
        // The range check above must come first: it keeps each addition to 32 at most, so the int
        // total cannot overflow.
        total += static_cast<int>(w);
        if (total > limit)
            return fail(format(r.isDefine ? "The total bits value of Address offset=%s is overload.\n"
                                            "The total bits must be less than 8 bits."
                                          : "The total bits value of Address offset=%s is overload.\n"
                                            "The total bits must be less than 32 bits.",
                               r.offlineAddress));
        // Define rows are not compared with `next`, so they need not be in ascending order. An LSB
        // equal to the limit passes here but fails the sum below, since the width is at least 1.
        if (r.isDefine ? p > 8 : (p < next || p > 32)) {
            if (r.isDefine)
                return fail(format("The LSB value of RegisterName=%s is incorrect.\n"
                                   "The value need to larger than 0 and less than 8 bits.",
                                   r.name));
            char text[512];
            std::snprintf(text, sizeof text,
                          "The LSB value of RegisterName=%s is incorrect.\n"
                          "The value need to larger than %d and less than 32 bits.",
                          r.name, next);
            return fail(text);
        }
        const std::int64_t end = p + w;
        if (end > limit)
            return fail(format(r.isDefine ? "The (LSB+Bits) value of RegisterName=%s must be less than 8."
                                          : "The (LSB+Bits) value of RegisterName=%s must be less than 32.",
                               r.name));
        next = static_cast<int>(end);
        // A default of -1 means none is given and is not checked. Otherwise the largest value that
        // fits is allowed: 255 for 8 bits. The shift is done in 64 bits because a width of 32
        // needs 4294967295.
        if (r.defaultValue != -1) {
            const std::int64_t max = (std::int64_t{1} << w) - 1;
            if (r.defaultValue < 0 || r.defaultValue > max) {
                char text[512];
                std::snprintf(text, sizeof text,
                              "The default value of RegisterName=%s is incorrect.\n"
                              " The value must less than %u and larger than 0.",
                              r.name, static_cast<unsigned int>(max));
                return fail(text);
            }
        }
    }
    return {};
}
