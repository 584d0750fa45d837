#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class ControllerKind;

// A command as the wire carried it.
struct ControllerWireCommand {
    int reportId = 0;
    int code = 0;
    int length = 0;                   // the Length field
    std::vector<std::uint8_t> params; // the bytes after the code, up to the frame's end
};

// The frame layout of one controller transport (docs/wire-layout.md): where
// the report id, Length, checksum and command code sit in a command, how far
// the checksum reaches, and how an acknowledgement is laid out.
class ControllerWire {
public:
    enum Transport {
        KezUsb,    // Kez over USB and behind the bridge
        KezI2c,    // Kez over HID over I2C
        VylUsb,    // Vyl over USB: feature reports, Length = end offset
        VylI2c,    // Vyl over HID over I2C
        VylBridge  // Vyl behind the bridge
    };

    using Command = ControllerWireCommand;

    // What an acknowledgement says; the layout decides where it goes.
    struct Ack {
        std::uint16_t status = 0;
        bool dead = false;
        std::vector<std::uint8_t> data;
        int serial = -1;          // the serial-number byte of a pass-through fetch answer
        int reportId = -1;        // -1: the transport's own (Vyl USB: the one asked for)
        bool lengthShort = false; // Length one below the header size
        bool lengthOversized = false; // Length reaching one byte past the report
        std::uint8_t crcXor = 0;  // applied to the checksum byte
    };

    explicit ControllerWire(Transport transport);
    // The transport of a controller kind; nothing for a non-controller.
    static std::optional<Transport> transportOf(ControllerKind kind);

    bool vyl() const { return m_transport == VylUsb || m_transport == VylI2c || m_transport == VylBridge; }
    bool featureReports() const { return m_transport == VylUsb; }
    // Kez-style block writes (0x83, 0x84 with reversed groups, 0x81).
    bool blockInfo() const { return m_transport != VylUsb; }
    // The Mode word's two bytes are swapped on the wire.
    bool swappedMode() const { return m_transport == VylI2c || m_transport == VylBridge; }
    // The plain 0x84 packet carries its payload length in two bytes first.
    bool packetLength2Byte() const { return m_transport == KezI2c || m_transport == VylI2c; }
    // Bytes of the data field of a 0x84 packet (plain form).
    int packetCapacity(int reportId) const;

    // Size of the command report with this id; 0 when the transport takes no
    // command in it.
    int commandReportSize(int reportId) const;
    // Size of the acknowledgement report with this id (0 when none).
    int ackReportSize(int reportId) const;
    int ackReportId() const { return m_transport == VylUsb ? 0x21 : 0x0A; }

    // Checks a command report: its Length field must end the frame inside
    // the report, after the code, and its checksum must hold. Nothing, with
    // the reason, when it does not.
    std::optional<Command> decode(const std::uint8_t* report, int size, std::string* refusal) const;
    // The acknowledgement report (size bytes, zero after the frame).
    std::vector<std::uint8_t> encode(const Ack& ack, int reportId, int size) const;

    // The checksum byte: the low byte of the CRC-16/XMODEM of the bytes.
    static std::uint8_t checksum(const std::uint8_t* data, int length);

private:
    // Vyl USB's feature reports by id; on the other transports the one
    // report plainId of its direction (58 bytes over HID over I2C, else 64).
    int reportSize(int reportId, int plainId) const;

    Transport m_transport;
};

} // namespace platform
