#pragma once

// The main dialog's logic in a scratch folder that holds its settings files,
// with a fake prompt and pages without windows. MainDialogTest makes every
// call on the test's thread; MainDialogThreadTest has the test's thread for
// the UI thread, where the calls other threads post wait until the test runs
// them (a RAM worker's page updates, messages and done message).

#include "app/model/maindialog/CLundraxDlg.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "tests/Fixtures.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/model/pages/QueueDispatcher.h"
#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

using IdSet = std::set<int>;

// The controls disabled after start-up.
inline const IdSet kDisabledAtStart = {1006, 1008, 1009, 1010, 1011, 1021, 1022, 1023, 1038, 1039, 1040, 1043, 1052, 1059,
                                       1062, 1063, 1064, 1065, 1069, 1071, 1072, 1073, 1075, 1078, 1112};

template <class Dispatcher>
class MainDialogFixture : public ::testing::Test {
protected:
    void SetUp() override { settings::setSettingsFolder(files.dir()); }
    void TearDown() override { dlg.reset(); }

    std::string path(const std::string& name) const { return files.path(name); }
    void writeFile(const std::string& name, const std::string& text) const { files.write(name, text); }
    std::string readFile(const std::string& name) const { return TempFiles::read(path(name)); }
    bool exists(const std::string& name) const { return TempFiles::exists(path(name)); }

    // A new dialog, not set up, with the update-tool settings of the
    // scratch folder's offlinetool.ini as it is now.
    CLundraxDlg& make()
    {
        dlg.reset();
        updates = std::make_unique<FwUpdateSettings>(path("offlinetool.ini"));
        dlg = std::make_unique<CLundraxDlg>(prompt, ui, pages);
        dlg->controller.updateSettings = updates.get();
        return *dlg;
    }

    // A new dialog, set up.
    CLundraxDlg& started()
    {
        make();
        dlg->onInitDialog();
        return *dlg;
    }

    // Copies an example file into the scratch folder; its path back.
    std::string copyExample(const std::string& name) const
    {
        std::filesystem::copy_file(fixturePath(name), path(name),
                                   std::filesystem::copy_options::overwrite_existing);
        return path(name);
    }

    // The controls disabled now.
    IdSet disabled() const
    {
        IdSet out;
        for (int id : dlg->controls().ids()) {
            if (!dlg->controls().isEnabled(id))
                out.insert(id);
        }
        return out;
    }

    // The tree as indented lines: two blanks per level.
    static std::vector<std::string> treeLines(const TreeState& tree)
    {
        std::vector<std::string> lines;
        for (TreeState::Handle item : tree.items()) {
            int depth = 0;
            for (TreeState::Handle p = tree.parent(item); p != TreeState::kNone; p = tree.parent(p))
                ++depth;
            lines.push_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + tree.text(item));
        }
        return lines;
    }

    // The tree item of that text; kNone when there is none.
    static TreeState::Handle itemNamed(const TreeState& tree, const std::string& text)
    {
        for (TreeState::Handle item : tree.items()) {
            if (tree.text(item) == text)
                return item;
        }
        return TreeState::kNone;
    }

    // The names of the pages in the tab control, and of those shown.
    std::vector<std::string> shownNames() const
    {
        std::vector<std::string> out;
        for (ParameterPage* p : dlg->pageArea().shown)
            out.push_back(p->getName());
        return out;
    }
    std::vector<std::string> visibleNames() const
    {
        std::vector<std::string> out;
        const auto& area = dlg->pageArea();
        for (std::size_t i = 0; i < area.shown.size(); ++i) {
            if (area.visible[i])
                out.push_back(area.shown[i]->getName());
        }
        return out;
    }

    TempFiles files;
    FakeUserPrompt prompt;
    Dispatcher ui;
    RegisterShowPageFactory pages{ui, prompt};
    std::unique_ptr<FwUpdateSettings> updates;
    std::unique_ptr<CLundraxDlg> dlg;
};

using MainDialogTest = MainDialogFixture<InlineDispatcher>;
using MainDialogThreadTest = MainDialogFixture<QueueDispatcher>;
