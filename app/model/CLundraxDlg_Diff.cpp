#include "app/model/CDiffDlg.h"
#include "app/model/CLundraxDlg.h"

#include <memory>

void CLundraxDlg::registerDiffHandler()
{
    // Each press makes a window of its own, with two empty groups that read
    // the dialog's settings file; its window owns it from here on.
    setHandler(kDiff, ControlEvent::Clicked, [this] {
        auto diff = std::make_unique<CDiffDlg>(prompt, ui, controller.settingsFile);
        diff->onInitDialog();
        prompt.showModeless(std::move(diff));
    });
}
