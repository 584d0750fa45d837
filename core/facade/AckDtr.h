#pragma once

#include <memory>

#include "core/facade/AckResult.h"

namespace Qel::Model {

class Component;
class DeviceSession;
class IAckAnalyzer;

// The acknowledgement holder of a core: one analyser per command, chosen
// from the command's "Interface", "DeviceID" and "Successive_Interface".
class AckDtr {
public:
    AckDtr();
    ~AckDtr();
    AckDtr(const AckDtr&) = delete;
    AckDtr& operator=(const AckDtr&) = delete;

    // Replaces the analyser by a fresh one for the command; when none can be
    // made (AckDtrException) the holder is left without one.
    void selectAnalyzer(Component* command);
    // True: submit again. Without an analyser throws AckDtrException.
    bool analyze(int state, Component* ack, DeviceSession* session);
    // The analyser's verdict; ACK_FAIL while there is no analyser.
    _AckResult result() const;
    bool isSuccess() const { return result() == ACK_OK; }

    const IAckAnalyzer* analyzer() const { return m_analyzer.get(); }

private:
    std::unique_ptr<IAckAnalyzer> m_analyzer;
};

} // namespace Qel::Model
