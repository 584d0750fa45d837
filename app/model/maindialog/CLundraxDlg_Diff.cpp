#include "app/model/diff/CDiffDlg.h"
#include "app/model/maindialog/CLundraxDlg.h"

#include <memory>
#include <string>
#include <vector>

void CLundraxDlg::registerDiffHandler()
{
    // Each press makes a window of its own, with two empty groups that read
    // the dialog's settings file; its window owns it from here on.
    setHandler(kDiff, ControlEvent::Clicked, [this] {
        auto diff = std::make_unique<CDiffDlg>(prompt, ui, controller.settingsFile);
        diff->onInitDialog();
        diffWindows_.push_back(diff->handle());
        prompt.showModeless(std::move(diff));
    });
}

std::vector<std::string> CLundraxDlg::unsavedImageNames()
{
    std::vector<std::string> names = controller.unsavedImageNames();
    // The comparison windows end with the program.
    std::erase_if(diffWindows_, [](const std::weak_ptr<CDiffDlg* const>& w) { return w.expired(); });
    for (const std::weak_ptr<CDiffDlg* const>& window : diffWindows_) {
        if (const std::shared_ptr<CDiffDlg* const> diff = window.lock()) {
            for (std::string& name : (*diff)->unsavedImageNames())
                names.push_back(std::move(name));
        }
    }
    return names;
}
