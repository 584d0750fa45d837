/*
 * Translates between raw controller reports and the Command and Ack structures, for several
 * transports. Each transport has a row of byte offsets for commands and one for acknowledgements;
 * decode and encode take the row for m_transport and run the same steps for all of them. Fields of
 * two bytes are stored high byte first. The checksum leaves out the bytes before the command code
 * or the status, so Length is not covered by it.
 */
#include "platform/hid/ControllerWire.h"

#include <algorithm>

#include "common/textfile/Crc16.h"
#include "platform/hid/VirtualController.h"

namespace platform {

namespace {

// Where the fields of an acknowledgement sit.
struct AckLayout {
    int lengthAt;       // -1: no Length field
    int lengthBytes;
    bool lengthIsEnd;   // Length holds the end offset (else the last index)
    int crcAt;
    int statusAt;
    int ackAt;
    int dataAt;
    int dataCapacity;   // -1: up to the end of the report
    bool crcToReportEnd; // the checksum covers up to the end of the report
};

AckLayout ackLayout(ControllerWire::Transport t)
{
    switch (t) {
    // With 3 data bytes and no serial, KezUsb data fills bytes 7 to 9, so Length is 9, the last
    // index. VylUsb data fills bytes 8 to 10 and Length is 11, the end offset.
    case ControllerWire::KezUsb: return {1, 1, false, 2, 3, 5, 7, 52, false};
    case ControllerWire::KezI2c:
    // Without a Length field the end of the data is not marked, so the checksum runs over the zero
    // padding too.
    case ControllerWire::VylI2c: return {-1, 0, false, 1, 2, 4, 6, 52, true};
    case ControllerWire::VylBridge: return {1, 2, false, 3, 4, 6, 8, 56, false};
    case ControllerWire::VylUsb:
    default: return {1, 2, true, 3, 4, 6, 8, -1, false};
    }
}

// Where the fields of a command sit.
struct CommandLayout {
    int lengthBytes;
    bool lengthIsEnd;
    int crcAt;
    int codeAt;
    bool crcToReportEnd;
};

CommandLayout commandLayout(ControllerWire::Transport t)
{
    switch (t) {
    case ControllerWire::KezUsb: return {1, false, 2, 3, false};
    case ControllerWire::KezI2c: return {1, false, 2, 3, true};
    case ControllerWire::VylUsb: return {2, true, 3, 4, false};
    case ControllerWire::VylI2c: return {2, false, 3, 4, true};
    case ControllerWire::VylBridge:
    default: return {2, false, 3, 4, false};
    }
}

int vylReportSize(int reportId)
{
    // The id alone fixes the size on VylUsb; 0 marks an id that has no report.
    switch (reportId) {
    case 0x21: return 64;
    case 0x25: return 320;
    case 0x29: return 576;
    case 0x2D: return 832;
    default: return 0;
    }
}

void putBig(std::vector<std::uint8_t>& report, int at, int bytes, unsigned value)
{
    // Two bytes of 0xBEEF are stored as BE, EF. Bits above the given width are cut off.
    for (int i = 0; i < bytes; ++i)
        report[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

} // namespace

ControllerWire::ControllerWire(Transport transport) : m_transport(transport) {}

std::optional<ControllerWire::Transport> ControllerWire::transportOf(ControllerKind kind)
{
    switch (kind) {
    case ControllerKind::KezUsb:
    case ControllerKind::KezBridge: return KezUsb;
    case ControllerKind::KezI2c: return KezI2c;
    case ControllerKind::VylUsb: return VylUsb;
    case ControllerKind::VylI2c: return VylI2c;
    case ControllerKind::VylBridge: return VylBridge;
    case ControllerKind::Other:
    default: return std::nullopt;
    }
}

int ControllerWire::reportSize(int reportId, int plainId) const
{
    // VylUsb has several report sizes, so plainId plays no part here; the other transports accept
    // that single id only.
    if (m_transport == VylUsb)
        return vylReportSize(reportId);
    if (reportId != plainId)
        return 0;
    return m_transport == KezI2c || m_transport == VylI2c ? 58 : 64;
}

int ControllerWire::commandReportSize(int reportId) const
{
    return reportSize(reportId, 0x09);
}

int ControllerWire::ackReportSize(int reportId) const
{
    return reportSize(reportId, ackReportId());
}

int ControllerWire::packetCapacity(int reportId) const
{
    switch (m_transport) {
    case KezUsb: return 56;
    case KezI2c:
    case VylI2c:
    case VylBridge: return 48;
    case VylUsb:
    default:
        switch (reportId) {
        case 0x21: return 48;
        case 0x25: return 256;
        case 0x29: return 512;
        case 0x2D: return 768;
        default: return 0;
        }
    }
}

std::uint8_t ControllerWire::checksum(const std::uint8_t* data, int length)
{
    return static_cast<std::uint8_t>(crc16(reinterpret_cast<const char*>(data), length, nullptr) & 0xFF);
}

std::optional<ControllerWire::Command> ControllerWire::decode(const std::uint8_t* report, int size,
                                                             std::string* refusal) const
{
    const CommandLayout l = commandLayout(m_transport);
    auto refuse = [refusal](const std::string& why) -> std::optional<Command> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    // Length and checksum lie before the code in every layout, so this check makes them readable
    // as well.
    if (!report || size <= l.codeAt)
        return refuse("frame too short");
    int length = 0;
    for (int i = 0; i < l.lengthBytes; ++i)
        length = (length << 8) | report[1 + i];
    // A KezUsb Length of 5 gives end 6: the code is byte 3 and the parameters are bytes 4 and 5.
    // On VylUsb the Length is already the end.
    const int end = l.lengthIsEnd ? length : length + 1;
    // Keeps the checksum and the parameter copy inside the report, and ensures that at least the
    // code is present.
    if (end <= l.codeAt || end > size)
        return refuse("Length " + std::to_string(length) + " outside the report");
    const int crcEnd = l.crcToReportEnd ? size : end;
    if (checksum(report + l.codeAt, crcEnd - l.codeAt) != report[l.crcAt])
        return refuse("checksum");
    Command c;
    c.reportId = report[0];
    c.code = report[l.codeAt];
    c.length = length;
    c.params.assign(report + l.codeAt + 1, report + end);
    return c;
}

std::vector<std::uint8_t> ControllerWire::encode(const Ack& ack, int reportId, int size) const
{
    const AckLayout l = ackLayout(m_transport);
    std::vector<std::uint8_t> report(static_cast<std::size_t>(std::max(size, 0)), 0);
    // A serial takes the first data byte and moves the data back by one.
    const int dataAt = l.dataAt + (ack.serial >= 0 ? 1 : 0);
    if (size < dataAt)
        return report;
    // Data that does not fit is cut off. A 64-byte KezUsb report has 57 bytes from offset 7, but
    // the layout allows 52; a VylUsb report of that size takes 56, or 55 after a serial.
    const int capacity = l.dataCapacity < 0 ? size - dataAt : std::min(l.dataCapacity, size - dataAt);
    const int n = std::min<int>(static_cast<int>(ack.data.size()), capacity);
    // An id set in the Ack wins; otherwise VylUsb uses the caller's reportId and the other
    // transports 0x0A.
    const int id = ack.reportId >= 0 ? ack.reportId : (m_transport == VylUsb ? reportId : 0x0A);
    report[0] = static_cast<std::uint8_t>(id);
    putBig(report, l.statusAt, 2, ack.status);
    const bool usbWord = m_transport == VylUsb;
    // VylUsb carries the two bytes of this word in swapped order: EF BE where the others send BE
    // EF.
    putBig(report, l.ackAt, 2, ack.dead ? (usbWord ? 0xADDE : 0xDEAD) : (usbWord ? 0xEFBE : 0xBEEF));
    if (ack.serial >= 0)
        report[static_cast<std::size_t>(l.dataAt)] = static_cast<std::uint8_t>(ack.serial);
    std::copy(ack.data.begin(), ack.data.begin() + n, report.begin() + dataAt);

    const int end = dataAt + n;
    const int crcEnd = l.crcToReportEnd ? size : end;
    // Computed after status, acknowledgement word and data are in place, since it covers them. A
    // crcXor other than 0 yields a checksum that does not match.
    report[static_cast<std::size_t>(l.crcAt)] =
        checksum(report.data() + l.statusAt, crcEnd - l.statusAt) ^ ack.crcXor;
    if (l.lengthAt >= 0) {
        const int toLength = l.lengthIsEnd ? 0 : -1; // Length = end offset or last index
        int length = end + toLength;
        // Both cases change only the Length field; the checksum still covers the real data. For
        // 64-byte KezUsb without a serial, the short Length is 5, one below that of an empty
        // acknowledgement, and the oversized one is 64, one past the last index. The short form
        // wins if both are set.
        if (ack.lengthShort)
            length = dataAt + toLength - 1;
        else if (ack.lengthOversized)
            length = size + 1 + toLength;
        putBig(report, l.lengthAt, l.lengthBytes, static_cast<unsigned>(length));
    }
    return report;
}

} // namespace platform
