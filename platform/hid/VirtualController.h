#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/hid/HidEnumerator.h"
#include "platform/hid/HidPort.h"
#include "platform/hid/SparseBytes.h"
#include "platform/hid/WakeUp.h"

namespace platform {

class ControllerWire;
class PseudoTerminal;
struct ControllerWireCommand;

// The controller kinds the device search tells apart, and a non-controller.
enum class ControllerKind {
    VylUsb,    // Vyl over USB: feature reports 0x21/0x25/0x29/0x2D, a serial port beside
    KezUsb,    // Kez over USB: output report 0x09, input report 0x0A, 64 bytes
    KezI2c,    // Kez over HID over I2C: 58-byte reports
    VylI2c,    // Vyl over HID over I2C: 58-byte reports
    KezBridge, // Kez behind the USB-to-I2C bridge: 64-byte reports
    VylBridge, // Vyl behind the bridge
    Other      // no controller: advertises the report items it is given, answers nothing
};

// "vyl-usb", "kez-usb", "kez-i2c", "vyl-i2c", "kez-bridge", "vyl-bridge", "other".
std::string kindName(ControllerKind kind);
std::optional<ControllerKind> kindFromName(const std::string& name);

struct VirtualControllerConfig {
    ControllerKind kind = ControllerKind::KezUsb;
    // Vendor and product id; 0 takes the kind's own (the bridges' product
    // ids are the ones the device search knows).
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    // Location texts of the parent and grandparent. Unset: USB kinds get
    // "Port_#NNNN.Hub_#0001" with a port number of their own, HID over I2C
    // none.
    std::optional<std::string> location1;
    std::optional<std::string> location2;
    // Vyl over USB: whether a serial port (a pseudo-terminal) belongs to the
    // controller, and its number (empty: a number of its own).
    bool comPort = true;
    std::string comNumber;
    // Report items to advertise; unset: the kind's own.
    std::optional<std::vector<ReportItem>> input;
    std::optional<std::vector<ReportItem>> output;
    std::optional<std::vector<ReportItem>> feature;
};

// A fault the controller plays for a command instead of its normal answer.
enum class Fault {
    WriteRefused,          // the port refuses the write (EIO): I/O code 4
    Hang,                  // from this command on, no write is taken until releaseHang():
                           // a call with a time-out times out at once (code 5), a blocking
                           // one waits for the release or its wake-up, then fails (EIO);
                           // a worker-thread device is then "Device busy" (code 3)
    NoAnswer,              // taken, not carried out, never answered: reads time out (code 5)
    WrongReportId,         // answered in the next report id (0x0B, 0x22, ...)
    BadChecksum,           // answered with bit 0 of the checksum byte flipped
    DeadWord,              // not carried out; answered with the dead word
    NotSupported,          // not carried out; status 0x0100 and the dead word
    StatusEEEEBadChecksum, // carried out; status 0xEEEE and a wrong checksum
    WrongPageEcho,         // a Vyl USB data packet's answer echoes the next page
    SerialOutOfOrder,      // a pass-through fetch skips one serial number
    ShortLength,           // the answer's Length is one below its header size
    OversizedLength        // the answer's Length reaches one byte past the report
};

// One port call the controller saw.
struct FrameRecord {
    enum Call { Write, Read, SetFeature, GetFeature };
    Call call = Write;
    // Written: the bytes offered. Read: the bytes handed back (the caller's
    // buffer as it left the controller), empty when nothing was.
    std::vector<std::uint8_t> bytes;
    bool ok = false; // false: refused, timed out or woken
};

// One command the controller decoded.
struct CommandRecord {
    int code = 0;        // 0x81 ... 0x88, 0xDD
    int subCode = -1;    // the 0xDD sub-command, else -1
    int chip = -1;       // chip address of a slave form, else -1
    std::string refusal; // why the frame was answered with the dead word; empty when taken
    std::optional<Fault> fault;
};

// One pass-through command: a write (0xDD 01) or a read (0xDD 02).
struct PassThroughCommand {
    int transitionId = 0;
    std::vector<std::uint8_t> bytes; // written, or the read command's own bytes
    int readLength = -1;             // a read: the bytes asked for; -1 for a write
};

// A controller that answers the commands of docs/wire-layout.md. It keeps
// its own memory for itself and for each slave chip addressed by the "_S"
// commands:
//   - RAM: 32-bit words by word index. A read (0x86) at an address whose top
//     four bits are 5 reads words from index (address & 0x0FFFFFFF), each
//     big-endian; 0x88 writes the word at (address & 0x0FFFFFFF) as
//     (old & mask) | (data & ~mask) and answers the word it then holds.
//   - flash: bytes by address (erased bytes read 0xFF). Any other read
//     address reads flash at (address & 0x0FFFFFFF). Blocks are staged by
//     0x83 + 0x84 (4-byte groups reversed on the wire) or by Vyl USB 0x84
//     pages, and written by 0x81. A Vyl USB read in mode 2 sends its bytes
//     (and 4 more when their count is a multiple of 64) to the serial port
//     and answers without data.
//   - mode words (0x85; the byte-swapped transports decoded), the
//     report-to-OS flag (off after 0x0121 / 0x2101, on after 0x0120 / 0x2001),
//     and the counts of soft resets (0x82), recalibrations (0x87) and
//     flashed blocks (0x81).
// A frame in a wrong report or of a wrong size is refused by the port; one
// with a wrong Length field or checksum is answered with the dead word; an
// unknown command code with "not supported". A Vyl controller answers no
// soft reset (its reset is sent without reading an answer); a soft reset
// drops the answers not yet read. Answers to plain reports wait in a queue
// until read, as in the system's report buffer; a feature report holds only
// the answer to the last command. Reads with nothing to answer time out at
// once. Every method may be called from any thread.
class VirtualController {
public:
    static constexpr int kMaster = -1;

    // Made by VirtualHidRegistry::add.
    VirtualController(const VirtualControllerConfig& config, std::string path, int ordinal);
    ~VirtualController();
    VirtualController(const VirtualController&) = delete;
    VirtualController& operator=(const VirtualController&) = delete;

    ControllerKind kind() const { return m_config.kind; }
    const VirtualControllerConfig& config() const { return m_config; }
    const std::string& path() const { return m_path; }
    // What an enumeration lists for this controller.
    RawHidInterface describe() const;
    // The serial port's number and device path; empty without a port.
    std::string comNumber() const { return m_comNumber; }
    std::string comPortPath() const;

    // Memory of the controller (kMaster) or of a slave chip.
    std::uint32_t ramWord(std::uint32_t index, int chip = kMaster) const;
    void setRamWord(std::uint32_t index, std::uint32_t value, int chip = kMaster);
    std::vector<std::uint8_t> flash(std::uint32_t address, std::size_t length, int chip = kMaster) const;
    void setFlash(std::uint32_t address, const std::vector<std::uint8_t>& bytes, int chip = kMaster);
    // The firmware id lives in flash at 0xC000 (Kez) or 0x4000 (Vyl).
    std::vector<std::uint8_t> firmwareId(std::size_t length) const;
    void setFirmwareId(const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint16_t> modeWords() const;
    bool reportsToOs() const;
    int resetCount() const;
    int recalibrationCount() const;
    int flashCount() const;

    // Pass-through (0xDD): what the I2C device behind answers to reads (each
    // read starts again at its first byte; zeros beyond its end), handed out
    // in fetches (0xDD 03) of at most chunk bytes until the length asked for
    // is out, then empty; the fetches are numbered from the first serial
    // number on (mod 256). And the commands it received.
    void setPassThroughReadData(const std::vector<std::uint8_t>& bytes);
    void setPassThroughChunk(int bytes);
    void setFirstSerialNumber(int serial);
    std::vector<PassThroughCommand> passThroughCommands() const;

    // Plays the fault for the next count commands (of that command code
    // only, when one is given: 0x84, 0xDD, ...).
    void injectFault(Fault fault, int count = 1, int commandCode = -1);
    void clearFaults();
    int pendingFaults() const;
    // Ends a Hang: writes held fail, later ones are taken again.
    void releaseHang();

    std::vector<FrameRecord> frames() const;
    int frameCount(FrameRecord::Call call) const;
    std::vector<CommandRecord> commands() const;
    // Bytes written to the serial port so far.
    std::size_t comBytesWritten() const;
    void clearLog();
    // Off: frames and commands are no longer logged (long runs; controllers
    // from a controller file start with it off).
    void setLogging(bool on);

    // The port side (VirtualHidPort): the calls of HidPort on this controller.
    PortResult write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake);
    PortResult read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake);
    PortResult setFeature(const std::uint8_t* data, int length, const WakeUp* wake);
    PortResult getFeature(std::uint8_t* data, int length, const WakeUp* wake);
    // Drops the answers not yet read.
    void discardInput();

private:
    struct Memory {
        std::map<std::uint32_t, std::uint32_t> ram;
        SparseBytes flash;
        // A block being written: its start, how far its packets reach, and
        // the bytes staged so far (by flash address).
        std::uint32_t blockAddress = 0;
        std::uint32_t blockOffset = 0;
        SparseBytes staged;

        // The RAM word at index; 0 for one never written.
        std::uint32_t ramWord(std::uint32_t index) const
        {
            auto it = ram.find(index);
            return it == ram.end() ? 0 : it->second;
        }
    };
    // What a command is answered with, before the wire format is applied.
    struct Answer {
        std::uint16_t status = 0;
        bool dead = false;
        std::vector<std::uint8_t> data;
        int serial = -1; // pass-through fetch answers
        bool none = false; // the command is not answered
        std::optional<Fault> fault;
    };
    struct PendingFault {
        Fault fault;
        int commandCode;
    };

    // Takes one command frame (the port's write or set-feature).
    PortResult take(FrameRecord::Call call, const std::uint8_t* data, int length, int timeoutMs,
                    const WakeUp* wake);
    // Hands out the oldest answer (the port's read or get-feature).
    PortResult give(FrameRecord::Call call, std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake);
    // Blocks a write while the controller hangs (called without the lock).
    PortResult hang(int timeoutMs, const WakeUp* wake);
    std::optional<Fault> takeFault(int code);
    // Carries out a decoded command: fills in its record and its answer.
    void carryOut(const ControllerWireCommand& command, CommandRecord& record, Answer& answer);
    void carryOutPassThrough(const ControllerWireCommand& command, CommandRecord& record, Answer& answer);
    Memory& memoryOf(int chip);
    const Memory* findMemory(int chip) const;
    std::vector<std::uint8_t> readMemory(const Memory* memory, std::uint32_t address, std::size_t length) const;
    void queueAnswer(Answer answer);
    void record(FrameRecord::Call call, const std::uint8_t* data, int length, bool ok);

    const VirtualControllerConfig m_config;
    const std::string m_path;
    const int m_ordinal;
    std::unique_ptr<ControllerWire> m_wire;
    std::unique_ptr<PseudoTerminal> m_com;
    std::string m_comNumber;

    mutable std::mutex m_mutex;
    std::map<int, Memory> m_memories;
    std::vector<std::uint16_t> m_modeWords;
    bool m_reportsToOs = true;
    int m_resets = 0;
    int m_recalibrations = 0;
    int m_flashes = 0;
    int m_blockChip = -1; // the chip of the block the last 0x83 opened (-1: the controller)
    bool m_hung = false;
    std::vector<std::uint8_t> m_passThroughData;
    std::size_t m_passThroughOffset = 0;
    int m_passThroughChunk = 55;
    int m_nextSerial = 0;
    std::vector<PassThroughCommand> m_passThroughCommands;
    std::size_t m_passThroughLength = 0;
    std::deque<PendingFault> m_faults;
    std::deque<Answer> m_answers;
    std::vector<FrameRecord> m_frames;
    std::vector<CommandRecord> m_commands;
    std::size_t m_comBytes = 0;
    bool m_logging = true;
    WakeUp m_answerReady; // set while an answer waits
    WakeUp m_hangRelease;
};

} // namespace platform
