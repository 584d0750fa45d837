#pragma once

#include "core/facade/chipops/ChipOperation.h"
#include "core/facade/chipops/SlaveWrapper.h"
#include "core/facade/kez/ReportToOS_Kez.h"

namespace Qel::Model {

// Mode, report, reset and recalibration controls of the Vyl family, and the
// slave forms of its mode change and burst transfers. The Vyl family marks a
// slave command by the attribute RelateToSlave: any text but "0" picks the
// "_S" commands, and only "1" writes the ChipAddress attribute into them.

// CTL_CHANGE_MODE(Mode): "Vyl_85" (or "Vyl_85_S") with the Mode word.
// Frees Mode; 1 when acknowledged, else 0.
class ChangeMode_Vyl : public ChipOperation {
public:
    ChangeMode_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// CTL_CHANGE_MODE_S(Mode, ChipAddress).
class ChangeMode_S_Vyl : public SlaveWrapper {
public:
    ChangeMode_S_Vyl();
};

// BURST_READ_S(Address, SuffixLen, ChipAddress, SerialData).
class BurstRead_S_Vyl : public SlaveWrapper {
public:
    BurstRead_S_Vyl();
};

// BURST_WRITE_S(Address, SuffixLen, SerialData, ChipAddress).
class BurstWrite_S_Vyl : public SlaveWrapper {
public:
    BurstWrite_S_Vyl();
};

// CTL_REPORT_TO_OS(IsReport) with the Vyl words (on 0x010F, 0x2001, 0x5009;
// off 0x000F, 0x2101, 0x5109) through "Vyl_85", RetryCount tries,
// DelayInterval and TimeOfWaitSetting pauses. Through the bridge a closing
// w0 that is refused makes the result 0.
class ReportToOS_Vyl : public ReportToOS_Kez {
public:
    ReportToOS_Vyl();
};

// CTL_SOFT_RESET: "Vyl_82", whose answer is not read.
class SoftReset_Vyl : public ChipOperation {
public:
    SoftReset_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// CTL_SOFT_RESET over HID over I2C and through the bridge: the same command.
class SoftReset_HID_I2C_Vyl : public SoftReset_Vyl {
public:
    SoftReset_HID_I2C_Vyl() = default;
};

// CTL_RECALIBRATION: "Vyl_87"; 0 when refused, else CTL_SOFT_RESET and 1
// whatever the reset gives.
class ReCalibration_Vyl : public ChipOperation {
public:
    ReCalibration_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

} // namespace Qel::Model
