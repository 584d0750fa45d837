/*
 * Simulates a HID controller in memory: reports sent to it are decoded, carried out on simulated
 * flash and RAM, and answered with encoded reports. write and setFeature meet in take, which
 * applies an injected fault, runs carryOut and queues an Answer; read and getFeature meet in give,
 * which takes the oldest Answer and encodes it, spoiling it where the fault says so. One mutex
 * guards the changing state, and the command helpers expect it to be held. Blocking waits happen
 * with it released, on events that are set when an answer is queued or a hang is released.
 */
#include "platform/hid/VirtualController.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <poll.h>

#include "platform/PseudoTerminal.h"
#include "platform/SerialPort.h"
#include "platform/hid/ControllerWire.h"
#include "platform/hid/VendorId.h"

namespace platform {

namespace {

// The bridges' product ids, as the device search knows them.
constexpr std::uint16_t kKezBridgePid = 0x3A21;
constexpr std::uint16_t kVylBridgePid = 0x3A22;
constexpr std::uint16_t kStatusNotSupported = 0x0100;
constexpr std::uint16_t kStatusEEEE = 0xEEEE;
// Mode words that switch the reports to the operating system on and off.
constexpr std::uint16_t kReportOnWords[] = {0x0120, 0x2001};
constexpr std::uint16_t kReportOffWords[] = {0x0121, 0x2101};
constexpr int kComTailBytes = 4;
constexpr int kFirstComNumber = 200;

const struct {
    ControllerKind kind;
    const char* name;
} kKindNames[] = {
    {ControllerKind::VylUsb, "vyl-usb"},       {ControllerKind::KezUsb, "kez-usb"},
    {ControllerKind::KezI2c, "kez-i2c"},       {ControllerKind::VylI2c, "vyl-i2c"},
    {ControllerKind::KezBridge, "kez-bridge"}, {ControllerKind::VylBridge, "vyl-bridge"},
    {ControllerKind::Other, "other"},
};

// Reads count bytes starting at at, highest first: 12 34 gives 0x1234. Reaching past the end
// throws from vector::at, so the callers check the parameter length before they use it.
std::uint32_t big(const std::vector<std::uint8_t>& bytes, std::size_t at, int count)
{
    std::uint32_t v = 0;
    for (int i = 0; i < count; ++i)
        v = (v << 8) | bytes.at(at + static_cast<std::size_t>(i));
    return v;
}

// The reverse of big. Higher bytes that do not fit into count are cut off: 0x12345 with a count of
// 2 appends 23 45.
void appendBig(std::vector<std::uint8_t>& bytes, std::uint32_t value, int count)
{
    for (int i = count - 1; i >= 0; --i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

bool usbKind(ControllerKind kind)
{
    return kind != ControllerKind::KezI2c && kind != ControllerKind::VylI2c;
}

bool kezFamily(ControllerKind kind)
{
    return kind == ControllerKind::KezUsb || kind == ControllerKind::KezI2c || kind == ControllerKind::KezBridge;
}

std::uint32_t firmwareIdAddress(ControllerKind kind)
{
    return kezFamily(kind) ? 0xC000 : 0x4000;
}

std::uint16_t defaultPid(ControllerKind kind)
{
    switch (kind) {
    case ControllerKind::VylUsb: return 0x0101;
    case ControllerKind::VylI2c: return 0x0102;
    case ControllerKind::KezUsb: return 0x0201;
    case ControllerKind::KezI2c: return 0x0202;
    case ControllerKind::KezBridge: return kKezBridgePid;
    case ControllerKind::VylBridge: return kVylBridgePid;
    case ControllerKind::Other:
    default: return 0x0FFF;
    }
}

// The report items the Windows parser gives for each kind's descriptor (its
// reports are byte arrays on one vendor page, so each item is as long as
// the usage lists of its type can get).
void defaultItems(ControllerKind kind, std::vector<ReportItem>& in, std::vector<ReportItem>& out,
                  std::vector<ReportItem>& feature)
{
    switch (kind) {
    case ControllerKind::VylUsb:
        feature = {{0x2D, 1788}, {0x21, 1788}, {0x25, 1788}, {0x29, 1788}};
        break;
    case ControllerKind::KezUsb:
        in = {{0x0A, 63}};
        out = {{0x09, 63}};
        break;
    case ControllerKind::KezI2c:
        in = {{0x0A, 57}};
        out = {{0x09, 57}};
        break;
    case ControllerKind::VylI2c:
        in = {{0x0A, 114}, {0x0C, 114}};
        out = {{0x09, 57}};
        break;
    case ControllerKind::KezBridge:
    case ControllerKind::VylBridge:
        in = {{0x35, 126}, {0x0A, 126}};
        out = {{0x53, 126}, {0x09, 126}};
        break;
    case ControllerKind::Other:
    default: break;
    }
}

// Waits until event is set (true) or the caller's wake-up is (false).
bool waitFor(const WakeUp& event, const WakeUp* wake)
{
    // poll ignores a negative descriptor, so waiting on such an event might never end; it is
    // treated like a wake-up instead.
    if (event.fd() < 0)
        return false;
    for (;;) {
        pollfd fds[2] = {{event.fd(), POLLIN, 0}, {wake ? wake->fd() : -1, POLLIN, 0}};
        const int n = ::poll(fds, wake && wake->fd() >= 0 ? 2 : 1, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // The wake-up is tested first and wins when both are set, so a caller that is asked to
        // stop does so even with the event ready. Without a wake-up the second entry is not polled
        // and its revents stays 0.
        if (fds[1].revents & POLLIN)
            return false;
        return true;
    }
}

} // namespace

std::string kindName(ControllerKind kind)
{
    for (const auto& k : kKindNames)
        if (k.kind == kind)
            return k.name;
    return "other";
}

std::optional<ControllerKind> kindFromName(const std::string& name)
{
    for (const auto& k : kKindNames)
        if (name == k.name)
            return k.kind;
    return std::nullopt;
}

VirtualController::VirtualController(const VirtualControllerConfig& config, std::string path, int ordinal)
    : m_config(config), m_path(std::move(path)), m_ordinal(ordinal)
{
    // A kind without a transport leaves m_wire empty, and take and give then refuse every call
    // with EINVAL.
    if (const auto transport = ControllerWire::transportOf(m_config.kind))
        m_wire = std::make_unique<ControllerWire>(*transport);
    if (m_config.kind == ControllerKind::VylUsb && m_config.comPort) {
        m_com = std::make_unique<PseudoTerminal>();
        // If the terminal could not be opened, m_comNumber stays empty: describe then reports no
        // number and the destructor has nothing to take back. Without a configured number the
        // ordinal gives one, so ordinal 3 becomes "203".
        if (m_com->isOpen()) {
            m_comNumber = m_config.comNumber.empty() ? std::to_string(kFirstComNumber + m_ordinal)
                                                     : m_config.comNumber;
            setSerialPortPath(m_comNumber, m_com->slavePath());
        }
    }
}

VirtualController::~VirtualController()
{
    // A number is set only once m_com exists, so m_com can be used here. The entry is cleared only
    // while it still holds this controller's path; another controller may have registered the same
    // number since.
    if (!m_comNumber.empty() && serialPortPath(m_comNumber) == m_com->slavePath())
        setSerialPortPath(m_comNumber, "");
}

RawHidInterface VirtualController::describe() const
{
    RawHidInterface hid;
    hid.path = m_path;
    // A configured id of 0 counts as not given and selects the default.
    hid.vid = m_config.vid != 0 ? m_config.vid : kVirtualVendorId;
    hid.pid = m_config.pid != 0 ? m_config.pid : defaultPid(m_config.kind);
    defaultItems(m_config.kind, hid.input, hid.output, hid.feature);
    // A configured list replaces the kind's default items as a whole, so an empty list means no
    // items at all.
    if (m_config.input)
        hid.input = *m_config.input;
    if (m_config.output)
        hid.output = *m_config.output;
    if (m_config.feature)
        hid.feature = *m_config.feature;
    if (m_config.location1) {
        hid.location1 = *m_config.location1;
    } else if (usbKind(m_config.kind)) {
        char text[32];
        // The remainder keeps the number at four digits: ordinal 7 gives Port_#0007, and so does
        // ordinal 10007.
        std::snprintf(text, sizeof text, "Port_#%04d.Hub_#0001", m_ordinal % 10000);
        hid.location1 = text;
    }
    hid.location2 = m_config.location2.value_or(std::string());
    hid.comNumber = m_comNumber;
    return hid;
}

std::string VirtualController::comPortPath() const
{
    return m_com && m_com->isOpen() ? m_com->slavePath() : std::string();
}

// ---------------------------------------------------------------- memory

VirtualController::Memory& VirtualController::memoryOf(int chip)
{
    // Creates an empty memory for a chip that is named for the first time; findMemory is the
    // lookup that leaves the map unchanged.
    return m_memories[chip];
}

const VirtualController::Memory* VirtualController::findMemory(int chip) const
{
    auto it = m_memories.find(chip);
    return it == m_memories.end() ? nullptr : &it->second;
}

// Expects m_mutex to be held. The top four address bits choose between RAM and flash, the other 28
// are the position. A null memory, meaning a chip nothing was written to, reads as zeros in RAM
// and as 0xFF in flash.
std::vector<std::uint8_t> VirtualController::readMemory(const Memory* memory, std::uint32_t address,
                                                        std::size_t length) const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(length);
    const std::uint32_t base = address & 0x0FFFFFFF;
    // RAM addresses count words, not bytes. Reading 6 bytes at 0x50000010 gives the four bytes of
    // word 0x10, highest first, and then the upper two of word 0x11.
    if ((address >> 28) == 5) { // RAM, by 32-bit word
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint32_t word = memory ? memory->ramWord(base + static_cast<std::uint32_t>(i / 4)) : 0;
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * (3 - i % 4))));
        }
        return bytes;
    }
    for (std::size_t i = 0; i < length; ++i)
        bytes.push_back(memory ? memory->flash.get(base + static_cast<std::uint32_t>(i), 0xFF) : 0xFF);
    return bytes;
}

std::uint32_t VirtualController::ramWord(std::uint32_t index, int chip) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Memory* memory = findMemory(chip);
    return memory ? memory->ramWord(index) : 0;
}

void VirtualController::setRamWord(std::uint32_t index, std::uint32_t value, int chip)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    memoryOf(chip).ram[index] = value;
}

std::vector<std::uint8_t> VirtualController::flash(std::uint32_t address, std::size_t length, int chip) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The mask removes the top four bits, so readMemory takes its flash branch even for an address
    // that starts with 5.
    return readMemory(findMemory(chip), address & 0x0FFFFFFF, length);
}

void VirtualController::setFlash(std::uint32_t address, const std::vector<std::uint8_t>& bytes, int chip)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Memory& memory = memoryOf(chip);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        memory.flash.set((address + static_cast<std::uint32_t>(i)) & 0x0FFFFFFF, bytes[i]);
}

std::vector<std::uint8_t> VirtualController::firmwareId(std::size_t length) const
{
    return flash(firmwareIdAddress(m_config.kind), length);
}

void VirtualController::setFirmwareId(const std::vector<std::uint8_t>& bytes)
{
    setFlash(firmwareIdAddress(m_config.kind), bytes);
}

std::vector<std::uint16_t> VirtualController::modeWords() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_modeWords;
}

bool VirtualController::reportsToOs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_reportsToOs;
}

int VirtualController::resetCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_resets;
}

int VirtualController::recalibrationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_recalibrations;
}

int VirtualController::flashCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_flashes;
}

void VirtualController::setPassThroughReadData(const std::vector<std::uint8_t>& bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_passThroughData = bytes;
}

void VirtualController::setPassThroughChunk(int bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A negative value would turn into a huge one when carryOutPassThrough converts it to size_t.
    // With 0 the 0xDD reads succeed but carry no data.
    m_passThroughChunk = std::max(bytes, 0);
}

void VirtualController::setFirstSerialNumber(int serial)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nextSerial = serial & 0xFF;
}

std::vector<PassThroughCommand> VirtualController::passThroughCommands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_passThroughCommands;
}

// ---------------------------------------------------------------- faults, log

void VirtualController::injectFault(Fault fault, int count, int commandCode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int i = 0; i < count; ++i)
        m_faults.push_back({fault, commandCode});
}

void VirtualController::clearFaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

int VirtualController::pendingFaults() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_faults.size());
}

void VirtualController::releaseHang()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Calls that come now go through again, while the ones blocked in hang wake up and fail with
    // EIO. The event is not reset before the next Hang fault, so a call that is only just about to
    // wait still sees the release.
    m_hung = false;
    m_hangRelease.set();
}

// Takes the oldest fault that fits the command; a negative commandCode fits any. With a Hang for
// 0x82 queued ahead of a BadChecksum for any command, an 0x81 takes the BadChecksum and the Hang
// stays queued. Expects m_mutex to be held.
std::optional<Fault> VirtualController::takeFault(int code)
{
    for (auto it = m_faults.begin(); it != m_faults.end(); ++it) {
        if (it->commandCode < 0 || it->commandCode == code) {
            const Fault f = it->fault;
            m_faults.erase(it);
            return f;
        }
    }
    return std::nullopt;
}

void VirtualController::setLogging(bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logging = on;
}

// Takes no lock itself: the callers already hold m_mutex, and locking it again would deadlock.
void VirtualController::record(FrameRecord::Call call, const std::uint8_t* data, int length, bool ok)
{
    if (!m_logging)
        return;
    FrameRecord r;
    r.call = call;
    if (data && length > 0)
        r.bytes.assign(data, data + length);
    r.ok = ok;
    m_frames.push_back(std::move(r));
}

std::vector<FrameRecord> VirtualController::frames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_frames;
}

int VirtualController::frameCount(FrameRecord::Call call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(
        std::count_if(m_frames.begin(), m_frames.end(), [call](const FrameRecord& f) { return f.call == call; }));
}

std::vector<CommandRecord> VirtualController::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

std::size_t VirtualController::comBytesWritten() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_comBytes;
}

void VirtualController::clearLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_frames.clear();
    m_commands.clear();
    m_comBytes = 0;
}

// ---------------------------------------------------------------- port side

PortResult VirtualController::write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    return take(FrameRecord::Write, data, length, timeoutMs, wake);
}

PortResult VirtualController::setFeature(const std::uint8_t* data, int length, const WakeUp* wake)
{
    // A feature request has no time-out of its own: only a worker, which
    // hands in its wake-up, blocks in it.
    return take(FrameRecord::SetFeature, data, length, wake ? -1 : 0, wake);
}

PortResult VirtualController::read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    return give(FrameRecord::Read, data, length, timeoutMs, wake);
}

PortResult VirtualController::getFeature(std::uint8_t* data, int length, const WakeUp* wake)
{
    return give(FrameRecord::GetFeature, data, length, 0, wake);
}

void VirtualController::discardInput()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The queue and its event change together. An event left set over an empty queue would make a
    // blocking read in give loop without ever waiting.
    m_answers.clear();
    m_answerReady.reset();
}

PortResult VirtualController::hang(int timeoutMs, const WakeUp* wake)
{
    // A call with a time-out is told at once that it ran out, without spending the time; only a
    // blocking call really waits for the release.
    if (timeoutMs >= 0)
        return PortResult::timedOut();
    if (!waitFor(m_hangRelease, wake))
        return PortResult::woken();
    return PortResult::failed(EIO);
}

// Checks the form of the report, decodes it, takes a matching fault and then carries the command
// out. The form check comes first, so a report refused with EINVAL uses up no injected fault and
// queues no answer.
PortResult VirtualController::take(FrameRecord::Call call, const std::uint8_t* data, int length, int timeoutMs,
                                   const WakeUp* wake)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const bool feature = call == FrameRecord::SetFeature;
    // The transport decides which call is the right one: a wire with feature reports accepts only
    // setFeature, the others only write. The length must be exactly the size that belongs to the
    // report id in data[0].
    if (!m_wire || !data || length <= 0 || feature != m_wire->featureReports()
        || m_wire->commandReportSize(data[0]) != length) {
        record(call, data, length, false);
        return PortResult::failed(EINVAL);
    }
    std::string refusal;
    const std::optional<ControllerWire::Command> command = m_wire->decode(data, length, &refusal);
    // A report that cannot be decoded gets -1, so only a fault meant for any command can hit it.
    const int code = command ? command->code : -1;
    // While the controller hangs no fault is taken, so the queued ones remain for the commands
    // after the release.
    const std::optional<Fault> fault = m_hung ? std::nullopt : takeFault(code);
    if (fault == Fault::Hang) {
        m_hung = true;
        m_hangRelease.reset();
    }
    if (m_hung) {
        record(call, data, length, false);
        // releaseHang needs this mutex, so waiting with it held would make the hang endless.
        lock.unlock();
        return hang(timeoutMs, wake);
    }
    if (fault == Fault::WriteRefused) {
        record(call, data, length, false);
        return PortResult::failed(EIO);
    }
    record(call, data, length, true);

    CommandRecord rec;
    rec.code = code;
    rec.fault = fault;
    Answer answer;
    answer.fault = fault;
    // The write still succeeds for a command that is not understood or is refused later in
    // carryOut; the caller learns of it only from the dead answer.
    if (!command) {
        rec.refusal = refusal;
        answer.dead = true;
    } else if (fault == Fault::DeadWord || fault == Fault::NotSupported) {
        answer.dead = true;
        answer.status = fault == Fault::NotSupported ? kStatusNotSupported : 0;
    } else if (fault != Fault::NoAnswer) {
        // A fault that spoils only the answer, such as BadChecksum, gets here too: the command
        // takes full effect, and give damages the report when it encodes it. DeadWord,
        // NotSupported and NoAnswer leave the command undone.
        carryOut(*command, rec, answer);
    }
    if (m_logging)
        m_commands.push_back(rec);
    if (fault != Fault::NoAnswer && !answer.none)
        queueAnswer(std::move(answer));
    return PortResult::done(length);
}

void VirtualController::queueAnswer(Answer answer)
{
    if (m_wire->featureReports())
        m_answers.clear(); // the report holds the last answer only
    m_answers.push_back(std::move(answer));
    m_answerReady.set();
}

PortResult VirtualController::give(FrameRecord::Call call, std::uint8_t* data, int length, int timeoutMs,
                                   const WakeUp* wake)
{
    const bool feature = call == FrameRecord::GetFeature;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_wire || !data || length <= 0 || feature != m_wire->featureReports()) {
            record(call, nullptr, 0, false);
            return PortResult::failed(EINVAL);
        }
        // A feature request names the wanted report in data[0], which must therefore be filled in
        // before the call; a plain read gets the wire's own answer report.
        const int id = feature ? data[0] : m_wire->ackReportId();
        const int size = m_wire->ackReportSize(id);
        // A feature request must ask for the exact report size, while a plain read may pass a
        // shorter or longer buffer.
        if (size == 0 || (feature && length != size)) {
            record(call, nullptr, 0, false);
            return PortResult::failed(EINVAL);
        }
        if (!m_answers.empty()) {
            Answer a = std::move(m_answers.front());
            m_answers.pop_front();
            // The event stays set while further answers wait, so that the next blocking read does
            // not sleep past them.
            if (m_answers.empty())
                m_answerReady.reset();
            ControllerWire::Ack ack;
            ack.status = a.status;
            ack.dead = a.dead;
            ack.data = std::move(a.data);
            ack.serial = a.serial;
            // NoAnswer stands for no fault here. take queues no answer under that fault, so the
            // two cannot be confused, and it ends in the default branch.
            switch (a.fault.value_or(Fault::NoAnswer)) {
            case Fault::WrongReportId: ack.reportId = id + 1; break;
            case Fault::BadChecksum: ack.crcXor = 0x01; break;
            case Fault::StatusEEEEBadChecksum:
                ack.status = kStatusEEEE;
                ack.crcXor = 0x01;
                break;
            case Fault::ShortLength: ack.lengthShort = true; break;
            case Fault::OversizedLength: ack.lengthOversized = true; break;
            default: break;
            }
            const std::vector<std::uint8_t> report = m_wire->encode(ack, id, size);
            // An answer is taken from the queue whole; what does not fit into a short read buffer
            // is lost, not kept for the next read.
            const int n = std::min(length, size);
            std::memcpy(data, report.data(), static_cast<std::size_t>(n));
            record(call, data, n, true);
            return PortResult::done(feature ? length : n);
        }
        // Nothing to answer: a feature request or a read with a time-out
        // ends at once; only a blocking read waits for an answer.
        if (feature || timeoutMs >= 0) {
            record(call, nullptr, 0, false);
            return PortResult::timedOut();
        }
        // Released for the wait, since take needs the mutex to queue the answer that ends it.
        lock.unlock();
        // The event only says that an answer was there. Another reader or a discard may have
        // removed it meanwhile, so the loop goes back and looks at the queue again under the lock.
        if (!waitFor(m_answerReady, wake)) {
            std::lock_guard<std::mutex> relock(m_mutex);
            record(call, nullptr, 0, false);
            return PortResult::woken();
        }
    }
}

// ---------------------------------------------------------------- commands

void VirtualController::carryOut(const ControllerWireCommand& command, CommandRecord& rec, Answer& answer)
{
    const std::vector<std::uint8_t>& p = command.params;
    const std::size_t n = p.size();
    const ControllerWire& wire = *m_wire;
    const bool pages = !wire.blockInfo(); // Vyl USB: pages and a read mode
    auto refuse = [&](const std::string& why) {
        rec.refusal = why;
        answer.dead = true;
    };
    // The parameters of a command with plainSize parameter bytes, or of its
    // slave form with the chip address first: the bytes after the chip.
    auto params = [&](std::size_t plainSize) -> std::optional<std::size_t> {
        // For 0x85, with plainSize 2, two bytes are the plain form and start at 0; three bytes are
        // chip plus word and start at 1. Other lengths give no value, and the command is refused.
        if (n == plainSize)
            return 0;
        if (n == plainSize + 1) {
            rec.chip = p[0];
            return 1;
        }
        return std::nullopt;
    };

    // A case returns once its command is done or refused; one that leaves with break ends below
    // the switch in the not-supported answer.
    switch (command.code) {
    case 0x81: {
        const auto at = params(pages ? 6 : 0);
        if (!at)
            return refuse("bad length for 0x81");
        Memory& memory = memoryOf(rec.chip);
        if (pages) {
            // Start and count are in pages of 256 bytes: page 0x10 with a count of 2 commits the
            // addresses 0x1000 to 0x11FF.
            const std::uint32_t first = big(p, *at, 4) << 8;
            const std::uint32_t end = first + (big(p, *at + 4, 2) << 8);
            memory.staged.forEach([&](std::uint32_t address, std::uint8_t byte) {
                if (address >= first && address < end)
                    memory.flash.set(address, byte);
            });
        } else {
            memory.staged.forEach([&](std::uint32_t address, std::uint8_t byte) { memory.flash.set(address, byte); });
        }
        // Staged bytes outside the page range are dropped here as well, so they have to be sent
        // again before a later 0x81 can write them.
        memory.staged.clear();
        memory.blockOffset = 0;
        ++m_flashes;
        return;
    }
    case 0x82:
        if (n != 0)
            return refuse("bad length for 0x82");
        ++m_resets;
        // A reset drops the answers still waiting, and the event goes with them. Flash, RAM and
        // staged bytes stay as they are.
        m_answers.clear();
        m_answerReady.reset();
        // On a Vyl wire the reset itself gets no answer, so take queues nothing and a read
        // afterwards finds the queue empty.
        answer.none = wire.vyl();
        return;
    case 0x83: {
        const auto at = wire.blockInfo() ? params(6) : std::nullopt;
        if (!at)
            return refuse(wire.blockInfo() ? "bad length for 0x83" : "0x83 not supported");
        // Remembered for the 0x84 packets that follow: where their length does not tell the two
        // forms apart, a value of 0 or more means that they start with a chip byte.
        m_blockChip = rec.chip;
        Memory& memory = memoryOf(rec.chip);
        memory.blockAddress = big(p, *at, 4) & 0x0FFFFFFF;
        memory.blockOffset = 0;
        // Opening a block discards what was staged for this chip and not yet committed by 0x81.
        memory.staged.clear();
        return;
    }
    case 0x84: {
        if (pages) {
            // Plain: page, data; slave: chip, page, data. The packets always
            // fill their report, so the slave form is one byte longer than
            // any plain packet.
            const std::size_t plainMax = static_cast<std::size_t>(wire.packetCapacity(command.reportId)) + 4;
            // plainMax is the payload capacity plus the four page bytes. With a capacity of 256 it
            // is 260, so 260 parameter bytes are read as plain and 261 as chip, page and data.
            const std::size_t at = n > plainMax ? 1 : 0;
            if (n < at + 4 || n > plainMax + at)
                return refuse("bad length for 0x84");
            if (at == 1)
                rec.chip = p[0];
            const std::uint32_t page = big(p, at, 4);
            Memory& memory = memoryOf(rec.chip);
            for (std::size_t i = at + 4; i < n; ++i)
                memory.staged.set(((page << 8) + static_cast<std::uint32_t>(i - at - 4)) & 0x0FFFFFFF, p[i]);
            // Only the low 16 bits of the page go back: page 0x12345 is echoed as 23 45, and as 23
            // 46 under the WrongPageEcho fault.
            const std::uint32_t echo = answer.fault == Fault::WrongPageEcho ? page + 1 : page;
            appendBig(answer.data, echo & 0xFFFF, 2);
            return;
        }
        // A packet belongs to the block its 0x83 opened. Where the plain form
        // carries its payload length first, that tells the two forms apart;
        // elsewhere the block's 0x83 does.
        const std::size_t capacity = static_cast<std::size_t>(wire.packetCapacity(command.reportId));
        std::size_t at;
        // The packet is plain only if its first two bytes equal the number of bytes after them: 58
        // bytes that begin with 00 38 carry 56 bytes of payload. Otherwise the first byte is taken
        // as the chip.
        if (wire.packetLength2Byte())
            at = n >= 2 && big(p, 0, 2) == n - 2 && n - 2 <= capacity ? 2 : 1;
        else
            at = m_blockChip >= 0 ? 1 : 0;
        // n < at has to be tested first, because n - at is unsigned and would wrap to a huge
        // value.
        if (n < at || n - at > capacity)
            return refuse("bad length for 0x84");
        if (at == 1)
            rec.chip = p[0];
        Memory& memory = memoryOf(rec.chip);
        // Each 4-byte group of the source travels reversed.
        const std::size_t length = n - at;
        for (std::size_t i = 0; i < length; ++i) {
            // Within each group the offsets run 3, 2, 1, 0 and then 7, 6, 5, 4, so the first byte
            // of a packet lands at the fourth address of its group.
            const std::size_t source = (i / 4) * 4 + 3 - i % 4;
            memory.staged.set((memory.blockAddress + memory.blockOffset + static_cast<std::uint32_t>(source)) & 0x0FFFFFFF,
                              p[at + i]);
        }
        // These packets carry no address of their own. Each one continues where the last ended, so
        // they must arrive in order after their 0x83.
        memory.blockOffset += static_cast<std::uint32_t>(length);
        return;
    }
    case 0x85: {
        const auto at = params(2);
        if (!at)
            return refuse("bad length for 0x85");
        // The byte order depends on the wire: 12 34 is the word 0x3412 where the mode is swapped
        // and 0x1234 elsewhere.
        const std::uint16_t word = wire.swappedMode()
                                       ? static_cast<std::uint16_t>(p[*at] | (p[*at + 1] << 8))
                                       : static_cast<std::uint16_t>((p[*at] << 8) | p[*at + 1]);
        // Each word is kept for modeWords, including those that match neither list and so leave
        // m_reportsToOs unchanged.
        m_modeWords.push_back(word);
        if (std::find(std::begin(kReportOnWords), std::end(kReportOnWords), word) != std::end(kReportOnWords))
            m_reportsToOs = true;
        if (std::find(std::begin(kReportOffWords), std::end(kReportOffWords), word) != std::end(kReportOffWords))
            m_reportsToOs = false;
        return;
    }
    case 0x86: {
        const auto at = params(pages ? 8 : 6);
        if (!at)
            return refuse("bad length for 0x86");
        // The paged form puts a two-byte read mode ahead of the address and the length; the other
        // wires have none and are handled as mode 3.
        const std::size_t from = *at + (pages ? 2 : 0);
        const int mode = pages ? static_cast<int>(big(p, *at, 2)) : 3;
        const std::uint32_t address = big(p, from, 4);
        const std::size_t length = big(p, from + 4, 2);
        // Looked up with findMemory, so reading from an unknown chip returns the empty pattern
        // without creating a memory for it.
        std::vector<std::uint8_t> bytes = readMemory(findMemory(rec.chip), address, length);
        // Mode 3 returns the bytes in the answer report. Mode 2 sends them through the
        // pseudo-terminal and leaves the answer without data; it is refused when the controller
        // was set up without a COM port.
        if (mode == 3) {
            answer.data = std::move(bytes);
        } else if (mode == 2 && m_com) {
            // Four zero bytes are added when the length is a multiple of 64, so the total sent
            // never is one: 128 becomes 132, while 100 stays 100.
            if (length % 64 == 0)
                bytes.insert(bytes.end(), kComTailBytes, 0);
            m_comBytes += m_com->write(bytes.data(), bytes.size());
        } else {
            refuse("read mode " + std::to_string(mode));
        }
        return;
    }
    case 0x87:
        if (n != 0)
            return refuse("bad length for 0x87");
        ++m_recalibrations;
        return;
    case 0x88: {
        if (wire.swappedMode())
            break; // no read-write through the bridge or over HID over I2C for Vyl
        // There is no slave form of this command: one byte more is refused, and the word changed
        // is the master's.
        if (n != 12)
            return refuse("bad length for 0x88");
        const std::uint32_t index = big(p, 0, 4) & 0x0FFFFFFF;
        const std::uint32_t value = big(p, 4, 4);
        const std::uint32_t mask = big(p, 8, 4);
        Memory& memory = memoryOf(kMaster);
        std::uint32_t& word = memory.ram[index];
        // Mask bits that are set keep the old value, clear ones take the new: 0x12345678 with mask
        // 0xFFFF0000 and value 0x0000ABCD becomes 0x1234ABCD.
        word = (word & mask) | (value & ~mask);
        // Only the paged wire sends the resulting word back; on the others the answer carries no
        // data.
        if (pages)
            appendBig(answer.data, word, 4);
        return;
    }
    case 0xDD:
        if (pages)
            return carryOutPassThrough(command, rec, answer);
        break;
    default: break;
    }
    rec.refusal = "not supported";
    answer.dead = true;
    answer.status = kStatusNotSupported;
}

// Handles the 0xDD sub-commands: 0x01 logs a write, 0x02 logs its bytes and sets how much can be
// read, and repeated 0x03 commands fetch that in pieces under a running serial number. The
// parameters begin with the sub-code and the transition id, so fewer than two bytes are refused.
// Expects m_mutex to be held, like carryOut.
void VirtualController::carryOutPassThrough(const ControllerWireCommand& command, CommandRecord& rec, Answer& answer)
{
    const std::vector<std::uint8_t>& p = command.params;
    if (p.size() < 2) {
        rec.refusal = "bad length for 0xDD";
        answer.dead = true;
        return;
    }
    rec.subCode = p[0];
    PassThroughCommand pass;
    pass.transitionId = p[1];
    switch (p[0]) {
    case 0x01:
        pass.bytes.assign(p.begin() + 2, p.end());
        m_passThroughCommands.push_back(std::move(pass));
        return;
    case 0x02:
        if (p.size() < 4)
            break;
        pass.readLength = static_cast<int>(big(p, 2, 2));
        pass.bytes.assign(p.begin() + 4, p.end());
        m_passThroughLength = static_cast<std::size_t>(pass.readLength);
        // A new read request starts from the beginning of the prepared data, even if the one
        // before was not fetched to its end.
        m_passThroughOffset = 0;
        m_passThroughCommands.push_back(std::move(pass));
        return;
    case 0x03: {
        if (p.size() != 2)
            break;
        // Skips one number to leave a gap: with 5 due next, this answer carries 6 and the
        // following one 7. The count wraps from 255 to 0.
        if (answer.fault == Fault::SerialOutOfOrder)
            m_nextSerial = (m_nextSerial + 1) & 0xFF;
        answer.serial = m_nextSerial;
        m_nextSerial = (m_nextSerial + 1) & 0xFF;
        // The offset grows by at most what is left, so this subtraction cannot wrap. With a length
        // of 100 and a chunk of 60, the answers carry 60 bytes, then 40, then none, and the later
        // ones still succeed.
        const std::size_t left = m_passThroughLength - m_passThroughOffset;
        const std::size_t take = std::min(left, static_cast<std::size_t>(m_passThroughChunk));
        for (std::size_t i = 0; i < take; ++i) {
            const std::size_t at = m_passThroughOffset + i;
            // The requested length may exceed the prepared data; the rest is filled with zeros.
            answer.data.push_back(at < m_passThroughData.size() ? m_passThroughData[at] : 0);
        }
        m_passThroughOffset += take;
        return;
    }
    default: break;
    }
    // Unknown sub-codes and those with a wrong length both end here; the cases that succeeded have
    // already returned.
    rec.refusal = "bad 0xDD command";
    answer.dead = true;
}

} // namespace platform
