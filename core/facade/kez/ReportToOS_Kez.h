#pragma once

#include <cstdint>

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model {

// CTL_REPORT_TO_OS(IsReport): switches the controller's touch reports to the
// operating system on (IsReport byte 1) or off (0) with three mode words.
// w2 and then w1 are sent up to Counter times, with a pause of DelayRetry ms
// after each failed try; through the USB bridge w0 goes first when
// switching off and last when switching on. After success it pauses
// DelaySetting ms. Frees IsReport; returns 1 or 0. ReportToOS_Vyl runs the
// same steps with its own words, command and settings.
class ReportToOS_Kez : public ChipOperation {
public:
    ReportToOS_Kez();

protected:
    struct Settings {
        std::uint16_t on[3];  // w0, w1, w2
        std::uint16_t off[3];
        const char* command;  // "Kez_85"
        const char* ack;      // "Kez_ACK"
        const char* tries;    // attribute names: "Counter",
        const char* retryPause;  // "DelayRetry",
        const char* settlePause; // "DelaySetting"
        const char* unknown;  // text of the error for another IsReport byte
        // A closing w0 that fails makes the result 0 (else the result of
        // the tries stands).
        bool closingFailureFails;
    };
    explicit ReportToOS_Kez(const Settings& settings);

    int run(QelCore& core, RunArguments& args) override;
    // The mode component's bytes in the command's Mode field, sent.
    bool sendModeWord(QelCore& core, const Component* mode);

private:
    Settings m_settings;
};

} // namespace Qel::Model
