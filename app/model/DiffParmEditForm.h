#pragma once

// The logic of the comparison window's value editor (dialog 143, "Parameter
// Editor"): the two values of one row, set before the dialog opens and read
// after OK. The fields take whole numbers only (the full int range); the
// view (app/ui/DiffParmEditDlg) refuses anything else as the user types.

#include "app/model/UserPrompt.h"

class DiffParmEditForm : public ModalForm {
public:
    static constexpr int kDialogId = 143;
    static constexpr const char* kCaption = "Parameter Editor";
    // The two fields (the buttons are the usual OK and Cancel).
    static constexpr int kExperimentField = 1034;
    static constexpr int kControlField = 1035;

    int experimentValue = 0;
    int controlValue = 0;
};
