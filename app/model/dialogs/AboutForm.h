#pragma once

// The about box (dialog 100): the program's icon, one line of text and OK.
// It has nothing to check; the view shows the texts.

#include "app/model/UserPrompt.h"

class AboutForm : public ModalForm {
public:
    static constexpr int kDialogId = 100;
    static constexpr const char* kCaption = "About Lundrax";
    static constexpr const char* kText = "Lundrax, 1.0 version";
};
