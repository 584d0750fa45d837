#pragma once

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model {

// Single-command operations of the Kez family; each returns 1 when the
// controller acknowledged, else 0.

// READ_WRITE(Address, SerialData, DataMask): "Kez_88" writes the word under
// the mask. Frees Address and DataMask.
class ReadWrite_Kez : public ChipOperation {
public:
    ReadWrite_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// CTL_CHANGE_MODE(Mode): the core's family's 0x85 command ("<DeviceType>_85")
// with the Mode word. Frees Mode.
class ChangeMode_Kez : public ChipOperation {
public:
    ChangeMode_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// CTL_SOFT_RESET: the family's 0x82 command.
class SoftReset_Kez : public ChipOperation {
public:
    SoftReset_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// CTL_RECALIBRATION: "Kez_87".
class ReCalibration_Kez : public ChipOperation {
public:
    ReCalibration_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

} // namespace Qel::Model
