#pragma once

// The register table as the parser hands it to the program. The layout of these
// types is shared by Ambrel and Lundrax: keep field order, widths and
// capacities as they are.

#include <string>

// Capacities of one table.
inline constexpr int kMaxRegisters = 1600;   // registers per table
inline constexpr int kMaxChips = 50;         // chip columns per pin table
inline constexpr int kMaxPinRows = 300;      // data rows per chip / control rows

// Text field widths (bytes, terminating NUL included).
inline constexpr int kTypeLen = 13;
inline constexpr int kNameLen = 80;
inline constexpr int kAddressLen = 11;
inline constexpr int kDescriptionLen = 255;
inline constexpr int kMainCodeIdLen = 16;   // four numbers of up to three digits, three blanks
inline constexpr int kBuildTimeLen = 15;
inline constexpr int kUsbDescIdLen = 5;

// One table row.
struct Register {
    char type[kTypeLen];                 // "char", "short", "int" (layout B only)
    char name[kNameLen];                 // register name
    char address[kAddressLen];           // address relative to startAddr, "0x%08x"
    int lsbOrOffset;                     // LSB (bit tables) or byte offset (byte tables)
    int length;                          // bit count or byte count
    char description[kDescriptionLen];
    int defaultValue;
    char defineCorrelation[kNameLen];    // name of the define that enables the register
    bool isItoOrder;                     // an ITO (Rx) order row
    bool isTxOrder;                      // a Tx order row
    bool enabled;                        // enabled by its define; fresh registers are enabled
    bool isDefine;                       // from a "DefineTable" section
    char section[kNameLen];              // title of its section (the register's group)
};

// One chip column of a pin-assignment section. pinList points at kMaxPinRows
// ints owned by the parser that filled the table.
class ChipPin {
public:
    char name[kNameLen];
    int pins;        // the chip's pin count
    int id;          // chip id
    int* pinList;    // kMaxPinRows pin values, one per data row
};

// One chip column of the control-pin table. values points at kMaxPinRows ints
// owned by the parser that filled the table.
struct CtrlPin {
    char name[kNameLen];
    int id;
    int* values;     // kMaxPinRows values, one per control row
};

// A whole register table (about 870 KB: keep it on the heap). The arrays behind
// pinList, values and ctrlRowNames belong to the parser; a copy taken with
// CCsvParser::getTable refers to them and is valid while that parser lives.
class RegisterTable {
public:
    int fileType;                        // -1 before parsing, negative on failure
    int registerCount;                   // register rows read; only the first kMaxRegisters are stored,
                                         // so a count above kMaxRegisters means the table overflowed
    unsigned int startAddr;              // start address of the parameter area
    int idAddress;                       // address of the firmware-ID block, -1 when absent
    int idLength;                        // length of the firmware-ID block
    char mainCodeId[kMainCodeIdLen];     // "%02d %02d %02d %02d" (numbers 0 to 255) or "None"
    char buildTime[kBuildTimeLen];       // build time or "None"
    char usbDescId[kUsbDescIdLen];       // 4 characters
    bool hasUsbDescId;
    Register registers[kMaxRegisters];   // in file order
    ChipPin pinAssign[kMaxChips];        // plain pin-assignment section
    int pinAssignCount;
    int pinAssignRxCount;
    int pinAssignTxCount;
    ChipPin pinAssignRx[kMaxChips];
    ChipPin pinAssignTx[kMaxChips];
    CtrlPin ctrlPins[kMaxChips];         // control-pin table columns
    int ctrlPinCount;
    int ctrlRowCount;
    std::string* ctrlRowNames;           // kMaxPinRows control row names
    int itoOrderCount;                   // registers whose name begins with "ItoOrder"
    int txOrderCount;                    // registers whose name begins with "TxOrder"
    int itoOrderStart;                   // index of the first ITO order register
    int txOrderStart;                    // index of the first Tx order register
    int nonReservedCount;                // scrambled tables: registers not named "reserved"
};
