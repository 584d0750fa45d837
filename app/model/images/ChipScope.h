#pragma once

// Makes the Rx and Tx chips an image recorded current for a while, so that
// pin numbers go through them; the chips current before come back when the
// scope ends.

#include "app/model/images/PinAssignment.h"

class ChipScope {
public:
    // The chips recorded for `image` (an image without one keeps the chip).
    ChipScope(PinAssignment& rx, PinAssignment& tx, int image)
        : rx_(rx), tx_(tx), rxCurrent_(rx.current), rxId_(rx.chipId), txCurrent_(tx.current), txId_(tx.chipId)
    {
        rx_.selectForBin(image);
        tx_.selectForBin(image);
    }
    ~ChipScope()
    {
        rx_.current = rxCurrent_;
        rx_.chipId = rxId_;
        tx_.current = txCurrent_;
        tx_.chipId = txId_;
    }
    ChipScope(const ChipScope&) = delete;
    ChipScope& operator=(const ChipScope&) = delete;

private:
    PinAssignment& rx_;
    PinAssignment& tx_;
    int rxCurrent_, rxId_, txCurrent_, txId_;
};
