#pragma once

// The logic of the comparison window's value editor (dialog 143, "Parameter
// Editor"): the two values of one row, set before the dialog opens and read
// after OK. The fields take whole numbers only (the full int range); the
// view (app/ui/DiffParmEditDlg) refuses anything else as the user types. On
// OK each value must also fit its side's field in the image, and on an order
// row be -1 or a pin of its side's image's chip, as a Bin Value must in
// "Parameter Setting"; otherwise the dialog stays open.

#include "app/model/UserPrompt.h"
#include "app/model/images/OrderPins.h"

#include <optional>

class DiffParmEditForm : public ModalForm {
public:
    static constexpr int kDialogId = 143;
    static constexpr const char* kCaption = "Parameter Editor";
    // The two fields (the buttons are the usual OK and Cancel).
    static constexpr int kExperimentField = 1034;
    static constexpr int kControlField = 1035;

    explicit DiffParmEditForm(UserPrompt& prompt)
        : prompt_(prompt)
    {
    }

    // The OK button, after the view has put the fields into the values: true
    // when both fit their fields and pins; otherwise a message ("Experiment
    // Value must be between <min> and <max>.", "Control Value must be -1 or
    // a pin of the chip ...") and false.
    bool okClicked();

    int experimentValue = 0;
    int controlValue = 0;
    // The width in bits of each side's field in its image; 0: no limit.
    int experimentBits = 0;
    int controlBits = 0;
    // On an order row, what each side's image may hold; none: no such limit.
    std::optional<OrderPins> experimentPins;
    std::optional<OrderPins> controlPins;

private:
    UserPrompt& prompt_;
};
