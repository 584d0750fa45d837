#include "app/model/dialogs/DiffParmEditForm.h"

#include "app/model/dialogs/ValueRange.h"

bool DiffParmEditForm::okClicked()
{
    const struct {
        const char* label;
        int value;
        int bits;
    } sides[] = {{"Experiment Value", experimentValue, experimentBits}, {"Control Value", controlValue, controlBits}};
    for (const auto& side : sides) {
        const auto range = imageValueRange(side.bits);
        if (range && !range->contains(side.value)) {
            prompt_.show(range->refusal(side.label));
            return false;
        }
    }
    return true;
}
