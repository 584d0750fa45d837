#pragma once

// The main dialog's commands driven as the user drives them: clicks and
// choices by control id, file dialogs answered from a script, on copies of the
// example tables and images in the scratch folder, with a fixed clock.

#include "platform/Clock.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;
using IdSet = std::set<int>;
using Bytes = std::vector<unsigned char>;

// The controls disabled after start-up.
inline const IdSet kDisabledAtStart = {1006, 1008, 1009, 1010, 1011, 1021, 1022, 1023, 1038, 1039, 1040, 1043, 1052, 1059,
                                       1062, 1063, 1064, 1065, 1069, 1071, 1072, 1073, 1075, 1078, 1112};

inline IdSet without(IdSet set, const IdSet& removed)
{
    for (int id : removed)
        set.erase(id);
    return set;
}

inline IdSet with(IdSet set, const IdSet& added)
{
    set.insert(added.begin(), added.end());
    return set;
}

class CommandsTest : public MainDialogTest {
protected:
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

    const std::string& text(int id) const { return dlg->controls().text(id); }

    void click(int id) { dlg->userClicked(id); }
    void choose(int id, int index) { dlg->userSelected(id, index); }

    // Clicks a Load button with the file dialog answered by `chosen`.
    void load(int button, const std::vector<std::string>& chosen)
    {
        prompt.scriptFiles(chosen);
        click(button);
    }
    void loadTable(const std::string& example) { load(kLoadOfflineTable, {copyExample(example)}); }
    void loadOnlineTable(const std::string& example) { load(kLoadOnlineTable, {copyExample(example)}); }

    // Copies of an example image under `names`, loaded in that order.
    void loadImages(const std::string& example, const std::vector<std::string>& names)
    {
        std::vector<std::string> paths;
        for (const std::string& name : names)
            paths.push_back(copyExampleAs(example, name));
        load(kLoadImages, paths);
    }

    std::string copyExampleAs(const std::string& example, const std::string& name) const
    {
        const std::string target = path(name);
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        std::filesystem::copy_file(std::string(LUNDRAX_TEST_SOURCE_DIR) + "/examples/" + example, target,
                                   std::filesystem::copy_options::overwrite_existing);
        return target;
    }

    Bytes bytes(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    void putByte(const std::string& name, long offset, unsigned char value) const
    {
        std::fstream f(path(name), std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(offset);
        f.put(static_cast<char>(value));
    }

    // The names of the files in a folder of the scratch folder, sorted.
    std::set<std::string> filesIn(const std::string& folder = "") const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path(folder)))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Image `image`'s value of the record named `name`.
    int value(const std::string& name, int image) const
    {
        const FwRecord r = dlg->controller.getRecord(dlg->controller.getRecordTable()->indexOfName(name));
        return static_cast<std::size_t>(image) < r.values.size() ? r.values[static_cast<std::size_t>(image)] : -1;
    }

    // Sets image `image`'s value of record `name` as an edit does.
    void edit(const std::string& name, int value, int image)
    {
        FwRecordTable* table = dlg->controller.getRecordTable();
        const int index = table->indexOfName(name);
        FwRecord r = table->getRecord(index);
        r.values.at(static_cast<std::size_t>(image)) = value;
        table->setRecord(index, r, true);
    }

    platform::FixedClock clock{{2026, 5, 4, 13, 7, 0}};
    platform::ScopedClock clockScope{&clock};
};
