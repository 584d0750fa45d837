// Order rows through the main window's controls, over images of two chips: a
// number an image's chip has no pin for is refused where it is typed and left
// out of a copy, -1 goes in as a byte that reads -1, Copy Default All to Value
// gives each image the table's default as its own chip reads it, and every
// image saved reads back as the window shows it.

#include "app/model/dialogs/ParameterCopyForm.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"

#include <algorithm>
#include <functional>

namespace {

using Values = std::map<std::string, std::string>;
using Order = std::vector<int>;

// Copies of the example pin image: a as it is (chip VY200: ItoOrder 2, 0, 3,
// 1 and TxOrder 12, 10, 11), b with TxOrder2 on a byte no Tx pin has (-1),
// c on chip VY200S (ItoOrder 9, 7, -1, 8: its byte 03 names no pin of it).
const std::map<std::string, std::map<long, unsigned char>> kImageBytes = {
    {"a.bin", {}}, {"b.bin", {{0x800E, 0x30}}}, {"c.bin", {{0x9F00, 0x29}}}};

const char* const kNotCopied = "Some Params were not copied: the image's chip has no such pin.";

class OrderRowsTest : public CommandsTest {
protected:
    // The pin table with the Tx defaults 10, 11 and 12 (pins of both Tx
    // chips), then a and b together, then c; with `cFirst` c comes first, so
    // that a and b are read last.
    void loadThree(bool cFirst = false)
    {
        started();
        std::string table = TempFiles::read(fixturePath("offline_pins.csv"));
        for (const char* name : {"TxOrder0,", "TxOrder1,", "TxOrder2,"}) {
            const std::size_t at = table.find(name) + std::strlen(name);
            table.replace(at, 1, std::to_string(10 + table[at] - '0'));
        }
        load(kLoadOfflineTable, {files.write("offline_pins.csv", table)});
        for (const auto& [name, changes] : kImageBytes) {
            copyExampleAs("offline_pins.bin", name);
            for (const auto& [at, byte] : changes)
                putByte(name, at, byte);
        }
        if (cFirst) {
            load(kLoadImages, {path("c.bin")});
            load(kLoadImages, {path("a.bin"), path("b.bin")});
        } else {
            load(kLoadImages, {path("a.bin"), path("b.bin")});
            load(kLoadImages, {path("c.bin")});
        }
        ASSERT_EQ(dlg->controller.imageCount(), 3);
        prompt.clear();
    }

    int imageOf(const std::string& name) const
    {
        const auto& names = dlg->controller.binNames;
        return static_cast<int>(std::find(names.begin(), names.end(), name) - names.begin());
    }

    // The Rx then the Tx order of an image as the page "All" shows it.
    Order shownOrder(const std::string& image) const
    {
        Order out;
        for (const char* name : {"ItoOrder0", "ItoOrder1", "ItoOrder2", "ItoOrder3", "TxOrder0", "TxOrder1", "TxOrder2"})
            out.push_back(std::stoi(shownValue(name, imageOf(image))));
        return out;
    }

    // Every record's value in image `image` as the page "All" shows it.
    Values shownIn(int image) const
    {
        Values out;
        RegisterShowPage* p = page("All");
        for (int row = 0; row < p->grid().rowCount(); ++row)
            out[p->grid().cell(row, kColName)] = p->grid().cell(row, p->binColumn(image));
        return out;
    }

    // The values of those names that a new window reads from the image file.
    Values readBack(const std::string& file, const Values& names)
    {
        Values out;
        readStored(file, [&](FwRecordController& c) {
            for (const auto& [name, shown] : names) {
                const FwRecord r = c.getRecord(c.getRecordTable()->indexOfName(name));
                out[name] = r.values.empty() ? "(none)" : std::to_string(r.values[0]);
            }
        });
        return out;
    }

    // Saves every image; each reads back as the window shows it.
    void expectSavesReadAsShown()
    {
        choose(kImageCombo, 0);
        prompt.clear();
        click(kSaveImages);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        for (int b = 0; b < dlg->controller.imageCount(); ++b) {
            const std::string& name = dlg->controller.binNames.at(static_cast<std::size_t>(b));
            const Values shown = shownIn(b);
            EXPECT_EQ(readBack(name, shown), shown) << name;
        }
    }

    // Parm Copy of the group "Order" from image `source` into `destination`.
    void parmCopy(const std::string& source, const std::string& destination)
    {
        const int from = imageOf(source);
        const int to = imageOf(destination);
        prompt.scriptModal([from, to](ModalForm& modal) {
            auto& form = dynamic_cast<ParameterCopyForm&>(modal);
            form.initDialog();
            form.selectSource(from);
            form.setSelectedRows(CopyList::AvailableImages, {to});
            form.moveSelected(CopyList::AvailableImages, CopyList::ChosenImages);
            const std::vector<std::string> groups = form.entries(CopyList::AvailableGroups);
            std::vector<int> rows;
            rows.push_back(static_cast<int>(std::find(groups.begin(), groups.end(), "Order") - groups.begin()));
            form.setSelectedRows(CopyList::AvailableGroups, rows);
            form.moveSelected(CopyList::AvailableGroups, CopyList::ChosenGroups);
            return form.copyClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        click(kParmCopy);
    }

    // Chooses image `name` in the image combo (its entry follows "All").
    void chooseImage(const std::string& name) { choose(kImageCombo, imageOf(name) + 1); }

    // The Default cells of the page "All", by record name.
    Values defaultsShown() const
    {
        Values out;
        RegisterShowPage* p = page("All");
        for (int row = 0; row < p->grid().rowCount(); ++row)
            out[p->grid().cell(row, kColName)] = p->grid().cell(row, p->getColumnIndex(kColDefault));
        return out;
    }

    // Every row of every page, the favourites too, shows its record: its
    // value in each image and its default.
    void expectCellsShowRecords() const
    {
        std::vector<std::string> names;
        for (const auto& p : dlg->controller.pages)
            names.push_back(p->getName());
        names.push_back(kFavoritePageName);
        for (const std::string& name : names) {
            RegisterShowPage* p = page(name);
            for (int row = 0; row < p->grid().rowCount(); ++row) {
                const int serial = std::stoi(p->grid().cell(row, p->getColumnIndex(kColSerialNum)));
                const FwRecord r = dlg->controller.getRecord(dlg->controller.indexOfSerialNum(serial));
                for (std::size_t b = 0; b < r.values.size(); ++b)
                    EXPECT_EQ(p->grid().cell(row, p->binColumn(static_cast<int>(b))), std::to_string(r.values[b]))
                        << name << ": " << r.name << " in image " << b;
                EXPECT_EQ(p->grid().cell(row, p->getColumnIndex(kColDefault)), std::to_string(r.defaultValue))
                    << name << ": " << r.name;
            }
        }
    }
};

TEST_F(OrderRowsTest, AnImageTakesOnlyMinusOneOrAPinOfItsChipAndSavesWhatTheWindowShows)
{
    const Order a = {2, 0, 3, 1, 12, 10, 11};
    const Order b = {2, 0, 3, 1, 12, 10, -1};
    const Order c = {9, 7, -1, 8, 12, 10, 11};
    const Order loaded[] = {a, b, c};
    const struct Case {
        const char* what;
        bool cFirst;
        std::function<void()> act;
        std::vector<std::string> told;
        Order a, b, c;
    } cases[] = {
        {"the form, a chosen: a pin of c's chip only", false,
         [this] {
             chooseImage("a.bin");
             editBinValue("ItoOrder0", 8);
         },
         {"Bin Value must be -1 or a pin of the chip VY200 of a.bin: 0 to 3."}, a, b, c},
        {"the form, c chosen: a pin of its own chip", false,
         [this] {
             chooseImage("c.bin");
             editBinValue("ItoOrder0", 8);
         },
         {}, a, b, {8, 7, -1, 8, 12, 10, 11}},
        {"the form, a chosen: -1", false,
         [this] {
             chooseImage("a.bin");
             editBinValue("ItoOrder2", -1);
         },
         {}, {2, 0, -1, 1, 12, 10, 11}, b, c},
        {"the form, all chosen: a Tx pin of every image's chip", false,
         [this] { editBinValue("TxOrder1", 12); }, {}, {2, 0, 3, 1, 12, 12, 11},
         {2, 0, 3, 1, 12, 12, -1}, {9, 7, -1, 8, 12, 12, 11}},
        {"the form, all chosen: a pin of a's chip, not of c's", false,
         [this] { editBinValue("ItoOrder0", 1); },
         {"Bin Value must be -1 or a pin of the chip VY200S of c.bin: 7 to 9."}, a, b, c},
        {"Parm Copy from c into a", false, [this] { parmCopy("c.bin", "a.bin"); },
         {std::string(kNotCopied) + "\na.bin, chip VY200 (takes -1, 0 to 3): ItoOrder0 = 9, ItoOrder1 = 7, ItoOrder3 = 8"},
         {2, 0, -1, 1, 12, 10, 11}, b, c},
        {"Parm Copy from a into c", false, [this] { parmCopy("a.bin", "c.bin"); },
         {std::string(kNotCopied)
          + "\nc.bin, chip VY200S (takes -1, 7 to 9): ItoOrder0 = 2, ItoOrder1 = 0, ItoOrder2 = 3, ItoOrder3 = 1"},
         a, b, c},
        {"Parm Copy from a into b, one chip", false, [this] { parmCopy("a.bin", "b.bin"); }, {}, a,
         a, c},
        {"Copy Default All to Value, c read last", false, [this] { click(kCopyDefaultAllToValue); },
         {}, {0, 1, 2, 3, 10, 11, 12}, {0, 1, 2, 3, 10, 11, 12}, {7, 8, 9, -1, 10, 11, 12}},
        {"Copy Default All to Value, a and b read last", true,
         [this] { click(kCopyDefaultAllToValue); }, {}, {0, 1, 2, 3, 10, 11, 12},
         {0, 1, 2, 3, 10, 11, 12}, {7, 8, 9, -1, 10, 11, 12}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        loadThree(k.cFirst);
        ASSERT_EQ(shownOrder("a.bin"), loaded[0]);
        ASSERT_EQ(shownOrder("b.bin"), loaded[1]);
        ASSERT_EQ(shownOrder("c.bin"), loaded[2]);
        k.act();
        EXPECT_EQ(prompt.texts(), k.told);
        EXPECT_EQ(shownOrder("a.bin"), k.a);
        EXPECT_EQ(shownOrder("b.bin"), k.b);
        EXPECT_EQ(shownOrder("c.bin"), k.c);
        expectSavesReadAsShown();
    }
}

// Copy Default All to Value changes no define (defines are never written
// into an image): every page's cells show what the records hold, a define's
// its image's value, and so they do after an Undo.
TEST_F(OrderRowsTest, AfterCopyDefaultAllToValueEveryCellShowsItsRecord)
{
    const struct {
        const char* what;
        std::vector<std::string> images;
        int entry;   // of the image combo
    } cases[] = {{"one image", {"a.bin"}, 0}, {"two images", {"a.bin", "b.bin"}, 0}, {"the first of two chosen", {"a.bin", "b.bin"}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        started();
        loadTable("offline_pins.csv");
        loadImages("offline_pins.bin", c.images);
        ASSERT_EQ(shownValue("EN_HOVER", 0), "1");
        editBinValue("TouchLevel", 61);
        choose(kImageCombo, c.entry);
        prompt.clear();
        click(kCopyDefaultAllToValue);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(shownValue("TouchLevel", 0), "60");
        for (std::size_t b = 0; b < c.images.size(); ++b)
            EXPECT_EQ(shownValue("EN_HOVER", static_cast<int>(b)), "1");
        expectCellsShowRecords();
        click(kUndo);
        expectCellsShowRecords();
        expectSavesReadAsShown();
    }
}

// A table saved and loaded again over its images shows the defaults the
// window showed before: an order row's default is saved in the table's own
// numbering, whichever chip the window shows it in.
TEST_F(OrderRowsTest, ASavedTableHoldsTheDefaultsTheWindowShows)
{
    const struct {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> told;
        const char* savedRow;   // a row the saved table holds
    } cases[] = {
        {"Copy Value All to Default, a of the reference chip chosen",
         [this] {
             chooseImage("a.bin");
             click(kCopyValueAllToDefault);
         },
         {}, "0x00000008,0,1,ItoOrder0,2,"},
        {"Copy Value All to Default, c chosen",
         [this] {
             chooseImage("c.bin");
             click(kCopyValueAllToDefault);
         },
         {}, "0x00000008,0,1,ItoOrder0,2,"},
        // c, read last, shows the defaults in its chip's numbering.
        {"a Default Value typed on an order row",
         [this] {
             chooseImage("c.bin");
             editField("ItoOrder1", FormField::DefaultValue, 9);
         },
         {}, "0x00000008,1,1,ItoOrder1,2,"},
        {"a Default Value that is no pin of the chip the defaults are shown in",
         [this] {
             chooseImage("c.bin");
             editField("ItoOrder1", FormField::DefaultValue, 3);
         },
         {"Default Value must be -1 or a pin of the chip VY200S: 7 to 9."}, "0x00000008,1,1,ItoOrder1,1,"},
        {"a Default Value typed on a plain row", [this] { editField("TouchLevel", FormField::DefaultValue, 77); }, {},
         "0x00000004,0,1,TouchLevel,77,"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadThree();
        c.act();
        EXPECT_EQ(prompt.texts(), c.told);
        const Values before = defaultsShown();
        prompt.clear();
        prompt.scriptFiles({path("saved.csv")});
        click(kSaveOfflineTable);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_NE(readFile("saved.csv").find(c.savedRow), std::string::npos) << readFile("saved.csv");
        load(kLoadOfflineTable, {path("saved.csv")});
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        EXPECT_EQ(defaultsShown(), before);
    }
}

// An on-line table saved and loaded again has the defaults its records had:
// a record only the on-line table names keeps its default when it is merged
// into the off-line records.
TEST_F(OrderRowsTest, ASavedOnLineTableHoldsItsDefaults)
{
    const std::vector<std::string> limits = {"MAX_ITO_LINE", "MAX_W_SIZE", "MAX_H_SIZE"};
    auto defaults = [&] {
        std::vector<int> out;
        for (const std::string& name : limits)
            out.push_back(dlg->controller.getRecord(dlg->controller.getRecordTable()->indexOfName(name)).defaultValue);
        return out;
    };
    for (const char* order : {"after the off-line table", "before it", "alone"}) {
        SCOPED_TRACE(order);
        started();
        const std::string what = order;
        if (what == "after the off-line table")
            loadTable("offline_pins.csv");
        loadOnlineTable("online.csv");
        if (what == "before it")
            loadTable("offline_pins.csv");
        EXPECT_EQ(defaults(), (std::vector<int>{32, 1920, 1080}));
        prompt.clear();
        prompt.scriptFiles({path("saved_online.csv")});
        click(kSaveOnlineTable);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();

        started();
        load(kLoadOnlineTable, {path("saved_online.csv")});
        EXPECT_EQ(defaults(), (std::vector<int>{32, 1920, 1080}));
    }
}

} // namespace
