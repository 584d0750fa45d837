#pragma once

#include <cstdint>

#include "core/model/Component.h"
#include "core/model/Method.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

// CRC-16/XMODEM (polynomial 0x1021, start 0, no reflection, no final xor),
// table-driven. `start` null means 0; a length of 0 or less returns the start.
std::uint16_t crc16Xmodem(const unsigned char* data, int length, const std::uint16_t* start);

// Thrown by CRC when the coverage of a checksum lies outside the serial data,
// typically because the Length field holds what a device sent (0xFFFF, say).
// CheckCRC reports it as a mismatch. An acknowledgement template keeps the
// Length it last received, so serialising it again for the next read throws
// this as well; the read overwrites that checksum byte anyway, so a caller that
// serialises a template may carry on when it catches this (nothing of the
// checksum was written, every other field was).
class CrcRangeException : public QelCmdModuleException {
public:
    using QelCmdModuleException::QelCmdModuleException;
    ~CrcRangeException() override;
};

// Fills the command's checksum fields (sub-components named "CRC...") in
// "OccupierLevel" order; each stores the low byte of the CRC-16/XMODEM of the
// bytes it covers. Takes the serial-data component; -1 when the command has
// no field named exactly "CRC".
class CRC : public Method {
public:
    CRC();
    int callInt(ArgRef target, ArgCursor& args) override;

    // End (exclusive) of the checksum coverage of a command.
    static int endPosition(const Component* command);
};

// Re-serialises a received acknowledgement and compares its checksum fields:
// 2 when all match, 3 on the first mismatch (also when the received Length
// puts the coverage outside the acknowledgement).
class CheckCRC : public Method {
public:
    CheckCRC();
    int callInt(ArgRef target, ArgCursor& args) override;
};

} // namespace Qel::Model
