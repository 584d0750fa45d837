/*
 * Stands in for the user while the picture tools run: answers the prompts, presses the main
 * window's Load buttons and saves what a widget shows. The file choices are queued in the prompt
 * before a button is pressed, and the dialog opened by that press takes the front entry. Whether a
 * load worked is read from the dialog's state afterwards, and the box texts kept by the prompt
 * explain a failure.
 */
#include "tools/ShotSupport.h"

#include "platform/Paths.h"

#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <filesystem>

PromptAnswer ChosenFilesPrompt::ask(const std::string& text, PromptButtons buttons, const std::string&)
{
    boxes.push_back(text);
    switch (buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::YesNo:
    case PromptButtons::YesNoDefaultNo:
        return PromptAnswer::No;
    default:
        return PromptAnswer::Cancel;
    }
}

std::optional<std::string> ChosenFilesPrompt::openFile(const std::string&, const std::string&)
{
    std::vector<std::string> chosen = next();
    // Only the first name of the entry is used, but next() has already removed the whole entry.
    return chosen.empty() ? std::nullopt : std::optional<std::string>(chosen.front());
}

std::vector<std::string> ChosenFilesPrompt::openFiles(const std::string&, const std::string&)
{
    return next();
}

std::vector<std::string> ChosenFilesPrompt::next()
{
    if (files.empty())
        return {};
    std::vector<std::string> chosen = files.front();
    files.pop_front();
    return chosen;
}

namespace shots {

std::string copyExample(const std::string& examples, const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string path = platform::joinPath(folder, name);
    // Throws std::filesystem::filesystem_error when the copy fails, so a returned path always
    // names a finished copy.
    fs::copy_file(platform::joinPath(examples, name), path, fs::copy_options::overwrite_existing);
    return path;
}

namespace {

// What did not happen, with the boxes that came up meanwhile.
std::string failure(ChosenFilesPrompt& prompt, const std::string& what)
{
    std::string text = what;
    for (const std::string& box : prompt.boxes)
        text += "\n  box: " + box;
    return text;
}

} // namespace

std::string loadTableAndImages(ProgramWindow& program, ChosenFilesPrompt& prompt, const std::string& table,
                               const std::vector<std::string>& images)
{
    CLundraxDlg& dlg = program.dlg;
    // One entry per dialog, in the order of the two presses below; answers left from an earlier
    // load are dropped.
    prompt.files = {{table}, images};
    prompt.boxes.clear();
    if (!dlg.dispatch(kLoadOfflineTable, ControlEvent::Clicked))
        return "the Load Table button has no handler";
    if (!dlg.controller.isOfflineTableLoaded())
        return failure(prompt, "Load Table did not load " + table);
    // Images may be loaded already, so growth is checked: with 1 before and 2 chosen, 3 must be
    // there afterwards.
    const std::size_t before = dlg.imagePaths.size();
    if (!dlg.dispatch(kLoadImages, ControlEvent::Clicked))
        return "the Load Bin button has no handler";
    if (dlg.imagePaths.size() != before + images.size())
        return failure(prompt, "Load Bin did not load every image of " + images.front());
    openTreeAndSelectRow(dlg);
    return {};
}

void openTreeAndSelectRow(CLundraxDlg& dlg, int row)
{
    for (int g = 0; g < CLundraxDlg::kGroupCount; ++g)
        dlg.tree().setExpanded(dlg.groupItem(static_cast<CLundraxDlg::Group>(g)), true);
    if (!dlg.pageArea().shown.empty()) {
        if (RegisterShowPage* page = RegisterShowPageFactory::pageOf(dlg.pageArea().shown.front()))
            page->grid().selectOnly({row});
    }
}

bool savePicture(QWidget& widget, const std::string& path)
{
    widget.repaint();
    // No format is passed, so Qt picks it from the file suffix: the path must end in .png to give
    // a PNG.
    if (widget.grab().save(QString::fromStdString(path)))
        return true;
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
}

} // namespace shots
