#pragma once

#include <string>

#include "core/facade/IAckAnalyzer.h"

namespace Qel::Model {

// The frame every analyser runs on one submission:
//  1. a pass-through acknowledgement (the family's "scaffold"/"erratic"
//     receive) is not checked: the result is ACK_OK when the exchange
//     finished, ACK_FAIL when it ended in 14, 15 or 16, and it is never
//     submitted again;
//  2. the acknowledgement's fields are read ("Direct ack fail : ..." when
//     one cannot be);
//  3. an exchange that ended in 14, 15 or 16 is ACK_FAIL; any other state
//     than those and 2 throws "Unknow session result with state idx N";
//  4. a finished exchange is judged by the analyser's checks;
//  5. ACK_FAIL resets the session and is retried (three times at most),
//     except for the commands of the analyser's no-retry list.
class FramedAckAnalyzer : public IAckAnalyzer {
public:
    bool analyze(int state, Component* ack, DeviceSession* session) final;

protected:
    struct Fields {
        unsigned reportId = 0; // "HidReportID", 8 bits
        unsigned status = 0;   // "Status", 16 bits
        unsigned word = 0;     // "ACK", 16 bits
        unsigned length = 0;   // "Length", 16 bits (Vyl over USB)
        bool hasEcho = false;  // a Vyl data packet with an Address to compare
        unsigned address = 0;  // the command's Address, low 16 bits
        unsigned echo = 0;     // the acknowledgement's SerialData[0..1], big-endian
    };

    using IAckAnalyzer::IAckAnalyzer;

    std::string commandId() const;

    // The acknowledgement CommandIDs that pass unchecked; none by default.
    virtual bool isPassThrough(const std::string& ackId) const;
    virtual void readFields(Component* ack, Fields& fields) const;
    virtual _AckResult check(const Fields& fields, Component* ack) const = 0;
    virtual bool isNoRetry(const std::string& commandId) const = 0;
    // False: the session is reset only for a command that is retried.
    virtual bool resetsBeforeNoRetryCheck() const { return true; }
};

// Kez over I2C and over HID over I2C.
class I2cAckAnalyzer : public FramedAckAnalyzer {
public:
    using FramedAckAnalyzer::FramedAckAnalyzer;

protected:
    bool isPassThrough(const std::string& ackId) const override;
    _AckResult check(const Fields& fields, Component* ack) const override;
    bool isNoRetry(const std::string& commandId) const override;
};

// Vyl over HID over I2C: the Kez I2C checks with the Vyl lists.
class I2CAckVylAnalyzer : public I2cAckAnalyzer {
public:
    using I2cAckAnalyzer::I2cAckAnalyzer;

protected:
    bool isPassThrough(const std::string& ackId) const override;
    bool isNoRetry(const std::string& commandId) const override;
};

// Kez over USB HID (and through the Kez bridge).
class UsbAckAnalyzer : public FramedAckAnalyzer {
public:
    using FramedAckAnalyzer::FramedAckAnalyzer;

protected:
    _AckResult check(const Fields& fields, Component* ack) const override;
    bool isNoRetry(const std::string& commandId) const override;
    bool resetsBeforeNoRetryCheck() const override { return false; }
    // The line printed for an unknown acknowledgement word.
    virtual void printUnknownWord(unsigned word) const;
};

// Vyl through the USB-to-I2C bridge: the Kez USB checks with the Vyl lists.
class UsbBI2CAckVylAnalyzer : public UsbAckAnalyzer {
public:
    using UsbAckAnalyzer::UsbAckAnalyzer;

protected:
    bool isPassThrough(const std::string& ackId) const override;
    bool isNoRetry(const std::string& commandId) const override;
    bool resetsBeforeNoRetryCheck() const override { return true; }
    void printUnknownWord(unsigned word) const override;
};

// Vyl over USB HID (feature reports).
class UsbAckVylAnalyzer : public FramedAckAnalyzer {
public:
    using FramedAckAnalyzer::FramedAckAnalyzer;

    // The eight 0x84 data packets, whose acknowledgement echoes the page.
    static bool isDataPacket(const std::string& commandId);

protected:
    bool isPassThrough(const std::string& ackId) const override;
    void readFields(Component* ack, Fields& fields) const override;
    _AckResult check(const Fields& fields, Component* ack) const override;
    bool isNoRetry(const std::string& commandId) const override;
};

} // namespace Qel::Model
