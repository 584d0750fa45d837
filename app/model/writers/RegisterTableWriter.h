#pragma once

// Writers (app/model/writers/): the register tables the program writes back,
// and the texts they and the table loading share.
//
// The text of the register tables the program writes back: the off-line table
// in its plain (.csv) form and in the form that is scrambled directly into a
// .tbl, and the on-line table in its plain form. The builders work on a list
// of records and the table's header values, so they need no controller; the
// controller gathers both and writes the result to a file.

#include "app/model/records/FwRecord.h"
#include "app/model/images/PinAssignment.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

// Header values of a loaded table as the writers put them into the file.
struct TableHeaderValues {
    unsigned int startAddress = 0;
    int idAddress = -1;           // firmware-ID block address, -1 when the table named none
    int idLength = 0;
    std::string mainCodeId;       // as isMainCodeIdText accepts it, "None" or empty
    std::string buildTime;
    std::string usbDescId;        // 4 characters when hasUsbDescId
    bool hasUsbDescId = false;
    bool byteMode = false;        // byte table (offset and byte count) rather than bit table
    int tableType = -1;           // file type of the table written (0, 1, 2, 3 or 5)
};

// The control-pin table: one column per chip, one value per control row.
struct CtrlPinTableData {
    struct Column {
        std::string name;
        int id = 0;
        std::vector<int> values;  // one per control row; missing rows count as 0
    };
    std::vector<Column> columns;
    std::vector<std::string> rowNames;

    bool hasChips() const { return !columns.empty(); }
};

// Whether `text` is a main-code id as tables hold it: four decimal numbers
// from 0 to 255, each written with at least two digits ("%02d"), separated by
// single blanks, such as "01 02 05 01" or "200 02 03 04".
bool isMainCodeIdText(const char* text);

// The four numbers of a main-code id text, as the image holds them at its
// main-code id offset; none when `text` is not a main-code id text.
std::optional<std::array<unsigned char, 4>> mainCodeIdBytes(const char* text);

// The 8-character cell text that the table reader decodes back into the
// 4-character USB descriptor id `id` (missing characters count as NUL).
std::string encodeUsbDescId(const std::string& id);

// The plain off-line table (.csv). Records without an off-line address are
// left out; ItoOrder and TxOrder rows carry their table default.
std::string buildOfflineTableText(const TableHeaderValues& header, const std::vector<FwRecord>& records,
                                  const PinAssignment& rxPins, const PinAssignment& txPins,
                                  const CtrlPinTableData& ctrlPins);

// The off-line table as it is scrambled directly into a .tbl (the text before
// scrambling). The same records as the plain form, always with their shown
// default.
std::string buildDirectTblText(const TableHeaderValues& header, const std::vector<FwRecord>& records,
                               const PinAssignment& rxPins, const PinAssignment& txPins,
                               const CtrlPinTableData& ctrlPins);

// The plain on-line table (.csv) of type 1 (with header rows and pin
// sections) or type 0 (sections only). Records without an on-line address
// are left out.
std::string buildOnlineTableText(const TableHeaderValues& header, const std::vector<FwRecord>& records,
                                 const PinAssignment& rxPins, const PinAssignment& txPins,
                                 const CtrlPinTableData& ctrlPins);
