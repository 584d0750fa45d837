#pragma once

#include "core/facade/chipops/ChipOperation.h"

namespace Qel::Model {

// The reads and writes of the Kez family, built of the core's other
// operations: the controller's reports to the operating system are switched
// off around the transfer. The inner operations get copies of the arguments
// they free, so a failure in a later step leaves the caller's arguments
// whole; the composite frees the originals when it returns.

// READ(Address, SuffixLen, SerialData): CTL_REPORT_TO_OS off, BURST_READ,
// CTL_REPORT_TO_OS on; BURST_READ's result. Frees Address and SuffixLen.
// Read_HID_I2C_Vyl runs the same steps.
class Read_Kez : public ChipOperation {
public:
    Read_Kez();

protected:
    explicit Read_Kez(bool withRetryCount);
    int run(QelCore& core, RunArguments& args) override;
};

// READ_S(Address, SuffixLen, ChipAddress, SerialData): as READ with
// BURST_READ_S. Frees Address, SuffixLen and ChipAddress.
class Read_S_Kez : public ChipOperation {
public:
    Read_S_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// WRITE(Address, SuffixLen, SerialData): CTL_REPORT_TO_OS off, BURST_WRITE,
// and CTL_SOFT_RESET after a successful write; BURST_WRITE's result. Frees
// all three. Write_HID_I2C_Vyl runs the same steps.
class Write_Kez : public ChipOperation {
public:
    Write_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// WRITE_S(Address, SuffixLen, SerialData, ChipAddress): as WRITE with
// BURST_WRITE_S, and CTL_SOFT_RESET whatever it gave. Frees all four.
class Write_S_Kez : public ChipOperation {
public:
    Write_S_Kez();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

} // namespace Qel::Model
