#pragma once

#include "core/facade/chipops/ChipOperation.h"
#include "core/facade/kez/KezComposites.h"

namespace Qel::Model {

// The reads and writes of the Vyl family, built of the core's other
// operations. As in the Kez family, the inner operations get copies of the
// arguments they free and the composite frees the originals when it returns.

// READ(Address, SuffixLen, SerialData): BURST_READ's result. Frees Address
// and SuffixLen.
class Read_Vyl : public ChipOperation {
public:
    Read_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// READ_S(Address, SuffixLen, ChipAddress, SerialData): BURST_READ_S's
// result. Frees Address, SuffixLen and ChipAddress.
class Read_S_Vyl : public ChipOperation {
public:
    Read_S_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// READ over HID over I2C and through the bridge: the Kez steps (reports to
// the OS off around BURST_READ).
class Read_HID_I2C_Vyl : public Read_Kez {
public:
    Read_HID_I2C_Vyl();
};

// WRITE(Address, SuffixLen, SerialData): CTL_CHANGE_MODE to 0x0108 (on
// failure 0, nothing written), BURST_WRITE, and after a successful write
// CTL_SOFT_RESET, whose result is then the result. Frees all three.
class Write_Vyl : public ChipOperation {
public:
    Write_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// WRITE_S(Address, SuffixLen, SerialData, ChipAddress): CTL_CHANGE_MODE to
// 0x2101, CTL_CHANGE_MODE_S to 0x0108 for the chip, BURST_WRITE_S, and after
// a successful write CTL_SOFT_RESET, whose result is then the result. Frees
// all four.
class Write_S_Vyl : public ChipOperation {
public:
    Write_S_Vyl();

protected:
    int run(QelCore& core, RunArguments& args) override;
};

// WRITE over HID over I2C and through the bridge: the Kez steps.
class Write_HID_I2C_Vyl : public Write_Kez {
public:
    Write_HID_I2C_Vyl() = default;
};

} // namespace Qel::Model
