#pragma once

// What the picture tools share: a prompt whose file dialogs answer with the
// files chosen beforehand, the main window's example content loaded through
// its own Load buttons, and a widget's picture saved as PNG.

#include "app/ui/ProgramWindow.h"

#include <deque>
#include <string>
#include <vector>

class QWidget;

// Answers the file dialogs with the files given, in order; a dialog past the
// last answer is cancelled. Message boxes are not shown (nobody would close
// them): their texts are kept and they are answered as Esc would.
class ChosenFilesPrompt : public QtUserPrompt {
public:
    using QtUserPrompt::QtUserPrompt;
    std::deque<std::vector<std::string>> files;
    std::vector<std::string> boxes;

    PromptAnswer ask(const std::string& text, PromptButtons buttons, const std::string& caption) override;
    std::optional<std::string> openFile(const std::string& title, const std::string& filter) override;
    std::vector<std::string> openFiles(const std::string& title, const std::string& filter) override;

private:
    std::vector<std::string> next();
};

namespace shots {

// Copies an example file into `folder` (replacing one there); its new path.
std::string copyExample(const std::string& examples, const std::string& folder, const std::string& name);

// Presses Load Table with `table`, then Load Bin with `images`, then opens
// the tree and selects a row as below. Empty when the window holds the table
// and every image; else what did not load, with the texts of the boxes that
// came up.
std::string loadTableAndImages(ProgramWindow& program, ChosenFilesPrompt& prompt, const std::string& table,
                               const std::vector<std::string>& images);

// Opens every branch of the phase tree and selects one row (the third
// unless told) of the first page shown.
void openTreeAndSelectRow(CLundraxDlg& dlg, int row = 2);

// Draws the widget as it stands into a PNG; false, with a message on
// standard error, when the file cannot be written.
bool savePicture(QWidget& widget, const std::string& path);

} // namespace shots
