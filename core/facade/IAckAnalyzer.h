#pragma once

#include "core/facade/AckResult.h"

namespace Qel::Model {

class Component;
class DeviceSession;

// Judges the submissions of one command: the state the exchange ended in and
// the fields of the deserialised acknowledgement set the result; the answer
// of analyze says whether to submit again. A fresh analyser serves each
// command (AckDtr::selectAnalyzer), so its result and retry count start anew.
class IAckAnalyzer {
public:
    // The command being analysed; not owned, may be null.
    explicit IAckAnalyzer(Component* command);
    virtual ~IAckAnalyzer();
    IAckAnalyzer(const IAckAnalyzer&) = delete;
    IAckAnalyzer& operator=(const IAckAnalyzer&) = delete;

    // True: submit the command again. This base answers true.
    virtual bool analyze(int state, Component* ack, DeviceSession* session);
    // Counts one retry down; true while at least one was left (three times).
    virtual bool retryLeft();

    // The final state of an exchange as 0 (2, finished), 1 (14), 2 (15),
    // 3 (16), or 4 for any other state.
    static int sessionResult(int state);
    // The acknowledgement's "checkCrc" method: true on a match; otherwise
    // prints "check crc!" and answers false.
    static bool checkCrc(Component* ack);

    _AckResult result() const { return m_result; }
    int retries() const { return m_retries; }
    Component* command() const { return m_command; }

protected:
    _AckResult m_result = ACK_OK;
    int m_retries = 3;
    Component* m_command;
};

} // namespace Qel::Model
