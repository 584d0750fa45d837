/*
 * Checks the experiment side and then the control side, field width before chip pins, and stops at
 * the first refusal, so one message shows at a time.
 */
#include "app/model/dialogs/DiffParmEditForm.h"

#include "app/model/dialogs/ValueRange.h"

bool DiffParmEditForm::okClicked()
{
    const struct {
        const char* label;
        int value;
        int bits;
        const std::optional<OrderPins>& pins;
    } sides[] = {{"Experiment Value", experimentValue, experimentBits, experimentPins},
                 {"Control Value", controlValue, controlBits, controlPins}};
    for (const auto& side : sides) {
        // An empty range sets no limit, so such a side goes straight to its pins.
        const auto range = imageValueRange(side.bits);
        if (range && !range->contains(side.value)) {
            prompt_.show(range->refusal(side.label));
            return false;
        }
        if (side.pins && !side.pins->allows(side.value)) {
            prompt_.show(side.pins->refusal(side.label));
            return false;
        }
    }
    return true;
}
