/*
 * Judges the acknowledgement of one submitted command and tells the caller whether to submit it
 * again. FramedAckAnalyzer::analyze is the fixed path: it sorts out pass-through replies, reads
 * the fields, lets the subclass check them, stores the verdict in m_result and handles the retry.
 * Subclasses supply the id lists, the checks and the reset order through virtual methods. Only
 * ACK_FAIL can lead to a retry; a dead or unsupported command is final.
 */
#include "core/facade/AckAnalyzers.h"

#include <cstdio>
#include <initializer_list>

#include "core/facade/AckDtrException.h"
#include "core/model/Component.h"
#include "core/model/ComponentMethods.h"
#include "core/model/Method.h"
#include "core/model/QelExceptions.h"
#include "core/transport/DeviceSession.h"

namespace Qel::Model {

namespace {

// The I2C and Kez USB checks accept this report id alone; the Vyl USB check has its own set of
// ids, each with a length limit.
constexpr unsigned kAckReportId = 0x0A;
constexpr unsigned kOkWord = 0xBEEF;
constexpr unsigned kDeadWord = 0xDEAD;
// The Vyl USB controller sends the words low byte first.
constexpr unsigned kVylUsbOkWord = 0xEFBE;
constexpr unsigned kVylUsbDeadWord = 0xADDE;
constexpr unsigned kSkipCrcStatus = 0xEEEE;
constexpr unsigned kNotSupportedStatusHigh = 0x01;

// Compares whole ids, case included, so "Vyl_81" does not cover "Vyl_81_S" and each suffixed form
// must be listed.
bool isOneOf(const std::string& id, std::initializer_list<const char*> ids)
{
    for (const char* candidate : ids)
        if (id == candidate)
            return true;
    return false;
}

bool isVylPassThrough(const std::string& ackId)
{
    return isOneOf(ackId, {"Vyl_scaffold_receive", "Vyl_erratic_receive"});
}

// "Vyl_81", "Vyl_81_S" and the eight data packets.
bool isVylFlashOrPacket(const std::string& commandId)
{
    return isOneOf(commandId, {"Vyl_81", "Vyl_81_S"}) || UsbAckVylAnalyzer::isDataPacket(commandId);
}

// The mask drops sign extension as well as surplus bits: an int of -16657 masked with 0xFFFF is
// 0xBEEF.
unsigned fieldValue(Component* ack, const char* name, unsigned mask)
{
    return static_cast<unsigned>(invokeMethod<int>(ack->subComponent(name), "value")) & mask;
}

void print(const char* line)
{
    std::printf("%s", line);
    std::fflush(stdout);
}

// The dead word: "not supported" when the status high byte is 1.
_AckResult deadResult(unsigned status) { return (status >> 8) == kNotSupportedStatusHigh ? ACK_NOT_SUPPORT : ACK_DEAD; }

} // namespace

// ------------------------------------------------------------------ frame

bool FramedAckAnalyzer::analyze(int state, Component* ack, DeviceSession* session)
{
    if (ack == nullptr)
        throw AckDtrException("Direct ack fail : empty target object in method");
    // Outcome 0 is a finished exchange and 4 an unknown state; every other value is treated as a
    // failed transfer.
    const int outcome = sessionResult(state);
    const auto unknownState = [state] {
        return AckDtrException("Unknow session result with state idx " + std::to_string(state));
    };

    if (isPassThrough(ack->attribute("CommandID"))) {
        // The frame is not checked, but a transfer that failed is never a success.
        if (outcome == 4)
            throw unknownState();
        m_result = outcome == 0 ? ACK_OK : ACK_FAIL;
        return false;
    }

    Fields fields;
    // The fields are read before the outcome is acted on, so an unreadable acknowledgement throws
    // even when the transfer failed, and is reported ahead of an unknown state.
    try {
        readFields(ack, fields);
    } catch (const QelCmdModuleException& e) {
        throw AckDtrException(std::string("Direct ack fail : ") + e.what());
    }

    if (outcome == 4)
        throw unknownState();
    // An exception from check goes straight to the caller and leaves m_result as it was.
    m_result = outcome == 0 ? check(fields, ack) : ACK_FAIL;
    if (m_result != ACK_FAIL)
        return false;

    // Unless m_retries is above 0, retryLeft alone decides. A failed "Kez_81" shows the reset
    // order: I2cAckAnalyzer resets the session and then returns false, while UsbAckAnalyzer
    // returns false with the session untouched.
    if (m_retries > 0) {
        const bool noRetry = isNoRetry(commandId());
        if (resetsBeforeNoRetryCheck() || !noRetry) {
            if (session != nullptr)
                session->resetStatus();
        }
        if (noRetry)
            return false;
    }
    return retryLeft();
}

std::string FramedAckAnalyzer::commandId() const
{
    return m_command != nullptr ? m_command->attribute("CommandID") : std::string();
}

bool FramedAckAnalyzer::isPassThrough(const std::string&) const { return false; }

void FramedAckAnalyzer::readFields(Component* ack, Fields& fields) const
{
    fields.reportId = fieldValue(ack, "HidReportID", 0xFF);
    fields.status = fieldValue(ack, "Status", 0xFFFF);
    fields.word = fieldValue(ack, "ACK", 0xFFFF);
}

// -------------------------------------------------------------------- I2C

bool I2cAckAnalyzer::isPassThrough(const std::string& ackId) const
{
    return isOneOf(ackId, {"Kez_scaffold_receive", "Kez_erratic_receive"});
}

// Report id and CRC are checked before the word is interpreted. An unknown word throws here, so it
// is never retried, whereas the USB checks return ACK_FAIL for it.
_AckResult I2cAckAnalyzer::check(const Fields& fields, Component* ack) const
{
    if (fields.reportId != kAckReportId)
        return ACK_FAIL;
    if (!checkCrc(ack))
        return ACK_FAIL;
    if (fields.word == kOkWord)
        return ACK_OK;
    // Status 0x0102 has high byte 1 and gives ACK_NOT_SUPPORT; 0x0200 gives ACK_DEAD.
    if (fields.word == kDeadWord)
        return deadResult(fields.status);
    throw AckDtrException("Unknow ack format");
}

bool I2cAckAnalyzer::isNoRetry(const std::string& commandId) const
{
    return isOneOf(commandId, {"Kez_81", "Kez_84"});
}

bool I2CAckVylAnalyzer::isPassThrough(const std::string& ackId) const { return isVylPassThrough(ackId); }

bool I2CAckVylAnalyzer::isNoRetry(const std::string& commandId) const { return isVylFlashOrPacket(commandId); }

// -------------------------------------------------------------------- USB

_AckResult UsbAckAnalyzer::check(const Fields& fields, Component* ack) const
{
    if (fields.reportId != kAckReportId) {
        std::printf("HID error with %x\n", fields.reportId);
        std::fflush(stdout);
        return ACK_FAIL;
    }
    // A status of 0xEEEE short-circuits the test, so checkCrc is not called at all.
    if (fields.status != kSkipCrcStatus && !checkCrc(ack)) {
        print("crc error!\n");
        return ACK_FAIL;
    }
    if (fields.word == kOkWord)
        return ACK_OK;
    if (fields.word == kDeadWord) {
        const _AckResult result = deadResult(fields.status);
        if (result == ACK_NOT_SUPPORT)
            print("cmd not support\n");
        print("ACK is dead\n");
        return result;
    }
    printUnknownWord(fields.word);
    return ACK_FAIL;
}

bool UsbAckAnalyzer::isNoRetry(const std::string& commandId) const
{
    return isOneOf(commandId, {"Kez_81", "Kez_84"});
}

void UsbAckAnalyzer::printUnknownWord(unsigned word) const
{
    std::printf("unknow ack error %x\n", word);
    std::fflush(stdout);
}

bool UsbBI2CAckVylAnalyzer::isPassThrough(const std::string& ackId) const { return isVylPassThrough(ackId); }

// Shorter than the list the other two Vyl analysers share: through the bridge, "Vyl_81_S" and the
// seven other data packets may be retried.
bool UsbBI2CAckVylAnalyzer::isNoRetry(const std::string& commandId) const
{
    return isOneOf(commandId, {"Vyl_81", "Vyl_84_64B"});
}

void UsbBI2CAckVylAnalyzer::printUnknownWord(unsigned) const { print("unknow ack error\n"); }

// ---------------------------------------------------------------- Vyl USB

bool UsbAckVylAnalyzer::isDataPacket(const std::string& commandId)
{
    return isOneOf(commandId, {"Vyl_84_64B", "Vyl_84_64B_S", "Vyl_84_320B", "Vyl_84_320B_S", "Vyl_84_576B",
                               "Vyl_84_576B_S", "Vyl_84_832B", "Vyl_84_832B_S"});
}

bool UsbAckVylAnalyzer::isPassThrough(const std::string& ackId) const { return isVylPassThrough(ackId); }

void UsbAckVylAnalyzer::readFields(Component* ack, Fields& fields) const
{
    FramedAckAnalyzer::readFields(ack, fields);
    fields.length = fieldValue(ack, "Length", 0xFFFF);
    // Only a data packet that carries an Address is compared with the echo.
    if (m_command != nullptr && isDataPacket(commandId()) && m_command->hasSubComponent("Address")) {
        // Both sides are compared as 16 bits: SerialData bytes 0x12 and 0x34 give echo 0x1234,
        // which matches an Address of 0x1234 and also 0x11234, since only its low half is kept.
        fields.address = fieldValue(m_command, "Address", 0xFFFF);
        const Component* data = detail::requireSub(ack, "SerialData");
        fields.echo = (static_cast<unsigned>(data->data(0)) << 8) | data->data(1);
        fields.hasEcho = true;
    }
}

_AckResult UsbAckVylAnalyzer::check(const Fields& fields, Component* ack) const
{
    // 0 marks a report id that is not listed. For id 0x25 a Length of 320 passes and 321 fails,
    // before any CRC is checked.
    unsigned limit = 0;
    switch (fields.reportId) {
    case 0x21: limit = 64; break;
    case 0x25: limit = 320; break;
    case 0x29: limit = 576; break;
    case 0x2D: limit = 832; break;
    default: break;
    }
    if (limit == 0 || fields.length > limit) {
        std::printf("HID error! command %s, id = %02X, len is %d\n", commandId().c_str(), fields.reportId,
                    static_cast<int>(fields.length));
        std::fflush(stdout);
        return ACK_FAIL;
    }
    // The id is compared first, so checkCrc is not called for "Vyl_86_S".
    if (commandId() != "Vyl_86_S" && !checkCrc(ack)) {
        print("crc error\n");
        return ACK_FAIL;
    }
    if (fields.word == kVylUsbOkWord) {
        // A wrong address echo is ACK_DEAD rather than ACK_FAIL, which keeps analyze from asking
        // for the packet again.
        if (fields.hasEcho && fields.address != fields.echo) {
            print("0x84 Package address is not match\n");
            return ACK_DEAD;
        }
        return ACK_OK;
    }
    // The status is not consulted, so this analyser never reports ACK_NOT_SUPPORT.
    if (fields.word == kVylUsbDeadWord) {
        print("ACK is dead\n");
        return ACK_DEAD;
    }
    print("unknow ack error\n");
    return ACK_FAIL;
}

bool UsbAckVylAnalyzer::isNoRetry(const std::string& commandId) const { return isVylFlashOrPacket(commandId); }

} // namespace Qel::Model
