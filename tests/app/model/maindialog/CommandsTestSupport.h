#pragma once

// The main dialog's commands driven as the user drives them: clicks and
// choices by control id, file dialogs answered from a script, on copies of the
// example tables and images in the scratch folder, with a fixed clock.

#include "app/model/dialogs/ParameterSettingForm.h"
#include "platform/Clock.h"
#include "tests/Fixtures.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

using Texts = std::vector<std::string>;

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

// Where the example pin table puts the firmware-ID block.
inline constexpr long kIdAddress = 0x9f00;
inline constexpr int kIdLength = 64;

// The example pin table with four Rx chips: a master and a slave of one
// chip, a master of another, and a chip without the mark.
inline std::string chipTable()
{
    std::string t = TempFiles::read(fixturePath("offline_pins.csv"));
    const std::string rx = "Pin Assignment,Rx\nchip,VY200,VY200S\nid,0x28,0x29\npins,4,3\n,CIN0,CIN7\n,CIN1,CIN8\n"
                           ",CIN2,CIN9\n,CIN3,\n";
    const std::size_t at = t.find(rx);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        t.replace(at, rx.size(),
                  "Pin Assignment,Rx\nchip,VY200M,VY200S,KZ100M,VY200\nid,0x28,0x29,0x2a,0x2b\npins,4,4,4,4\n"
                  ",CIN0,CIN0,CIN0,CIN0\n,CIN1,CIN1,CIN1,CIN1\n,CIN2,CIN2,CIN2,CIN2\n,CIN3,CIN3,CIN3,CIN3\n");
    return t;
}

// The example pin table puts MaxY into these bytes of an image, big-endian.
inline constexpr long kMaxYAt = 0x8002;

inline int maxYIn(const Bytes& image)
{
    return image.at(kMaxYAt) << 8 | image.at(kMaxYAt + 1);
}

// The bytes an image holds for MaxY = value, by offset.
inline std::map<long, unsigned char> maxYBytes(int value)
{
    return {{kMaxYAt, static_cast<unsigned char>(value >> 8)}, {kMaxYAt + 1, static_cast<unsigned char>(value & 0xFF)}};
}

// The chip bytes of chipTable's Rx chips.
enum ChipByte : unsigned char { kVY200M = 0x28, kVY200S = 0x29, kKZ100M = 0x2a, kVY200 = 0x2b };

class CommandsTest : public MainDialogTest {
protected:
    // The chip table and one example image per chip, named a.bin, b.bin, ...,
    // loaded through the Load buttons.
    void loadChips(const std::vector<unsigned char>& chips)
    {
        load(kLoadOfflineTable, {files.write("chips.csv", chipTable())});
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < chips.size(); ++i) {
            const std::string name = std::string(1, static_cast<char>('a' + i)) + ".bin";
            paths.push_back(copyExampleAs("offline_pins.bin", name));
            putByte(name, kIdAddress, chips[i]);
        }
        load(kLoadImages, paths);
        prompt.clear();
    }

    // The pin-order table of the image tests: panel 4 x 6, eight ItoOrder and
    // six TxOrder rows in groups of their own, chips REF and ALT.
    static std::string pinOrderTable()
    {
        std::string table = pinTable();
        // Without the records that are there to be refused.
        for (const char* line : {"0x00000004,3,2,Outside,0,,\n", "0x00002000,0,4,Beyond,0,,\n",
                                 "0xfffffffc,0,4,Wrapped,0,,\n"})
            table.erase(table.find(line), std::strlen(line));
        // The orders in the groups whose pages the pin-order dialog reads.
        table.replace(table.find("////Order\n"), 10, "////ITOOrder\n");
        table.insert(table.find("0x00000010,0,1,TxOrder[0]"), "////TxOrder\n");
        return table;
    }

    // That table (or the one given), as "pins.csv", with the given images,
    // a.bin, ...
    void loadPinOrderTable(const std::vector<Bytes>& images, const std::string& table = pinOrderTable())
    {
        load(kLoadOfflineTable, {files.write("pins.csv", table)});
        std::vector<std::string> paths;
        for (std::size_t i = 0; i < images.size(); ++i) {
            paths.push_back(path(std::string(1, static_cast<char>('a' + i)) + ".bin"));
            writeBytes(paths.back(), images[i]);
        }
        load(kLoadImages, paths);
        prompt.clear();
    }

    // The firmware-ID text of an image file as the dialog shows it.
    std::string idTextOf(const std::string& name) const
    {
        const Bytes b = bytes(name);
        std::string t = "Firmware ID:";
        char hex[8];
        for (int i = 0; i < kIdLength; ++i) {
            std::snprintf(hex, sizeof hex, " %02x", b.at(static_cast<std::size_t>(kIdAddress + i)));
            t += hex;
        }
        return t;
    }

    // What an image file holds, read by a new dialog with the table loaded
    // last.
    struct Stored {
        int touchLevel;
        int buildCount;
        FwIdRecord id;
    };
    Stored storedIn(const std::string& name)
    {
        Stored stored{};
        readStored(name, [&](FwRecordController& c) {
            const FwRecord r = c.getRecord(c.getRecordTable()->indexOfName("TouchLevel"));
            stored = {r.values.empty() ? -1 : r.values[0], c.getBuildCount(0), c.getFwIdRecord(0)};
        });
        return stored;
    }
    // Hands `read` the controller of a new dialog that has loaded the image
    // file under the table loaded last.
    void readStored(const std::string& name, const std::function<void(FwRecordController&)>& read)
    {
        FakeUserPrompt quiet;
        InlineDispatcher inlineUi;
        RegisterShowPageFactory noWindows{inlineUi, quiet};
        CLundraxDlg reader(quiet, inlineUi, noWindows);
        reader.onInitDialog();
        EXPECT_TRUE(reader.controller.loadOfflineTable(dlg->tablePath.c_str()));
        reader.controller.setBinSelection(1);
        EXPECT_TRUE(reader.controller.loadBin(path(name).c_str())) << name;
        read(reader.controller);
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
        std::filesystem::copy_file(fixturePath(example), target,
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

    RegisterShowPage* page(const std::string& name) const
    {
        if (name == kFavoritePageName)
            return RegisterShowPageFactory::pageOf(dlg->controller.favoritePage.get());
        for (const auto& p : dlg->controller.pages) {
            if (p->getName() == name)
                return RegisterShowPageFactory::pageOf(p.get());
        }
        return nullptr;
    }

    // Selects the rows of a page that show the named records.
    void selectRecords(const std::string& pageName, const Texts& names)
    {
        RegisterShowPage* p = page(pageName);
        std::vector<int> rows;
        for (int row = 0; row < p->grid().rowCount(); ++row) {
            for (const std::string& name : names) {
                if (p->grid().cell(row, kColName) == name)
                    rows.push_back(row);
            }
        }
        p->grid().selectOnly(rows);
    }

    // Edits the record on the page "All" through Edit: the form's field
    // takes `value`, then OK. The page "All" is put in view first.
    void editField(const std::string& name, FormField field, int value)
    {
        if (!dlg->controls().isChecked(kAllMode))
            click(kAllMode);
        selectRecords("All", {name});
        prompt.scriptModal([field, value](ModalForm& modal) {
            auto& form = dynamic_cast<ParameterSettingForm&>(modal);
            form.initDialog();
            form.setFieldText(field, std::to_string(value));
            form.focusOut(field);
            return form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        click(kEditRecord);
    }
    void editBinValue(const std::string& name, int binValue) { editField(name, FormField::BinValue, binValue); }

    // The text of image `image`'s cell in the row of `name` on the page "All".
    std::string shownValue(const std::string& name, int image) const
    {
        RegisterShowPage* p = page("All");
        for (int row = 0; p && row < p->grid().rowCount(); ++row) {
            if (p->grid().cell(row, kColName) == name)
                return p->grid().cell(row, p->binColumn(image));
        }
        return "(no row)";
    }

    platform::FixedClock clock{{2026, 5, 4, 13, 7, 0}};
    platform::ScopedClock clockScope{&clock};
};
