// The README's first walk-through, offscreen, from start to end and in its
// order, on a scratch copy of examples/ as `make run` makes one: the user's
// clicks on the real main window, double clicks on its pages, typing into
// the real dialogs and the comparison window, against the virtual controller
// holding the copied RAM image. After every step the controls are checked;
// the expected values come from the copied files (a user may change
// examples/), and examples/ itself is left as it was.

#include "app/model/images/FwIdAddressMap.h"
#include "app/model/images/FwIdRecord.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CDiffDlgView.h"
#include "app/ui/CParametersSettingDlg.h"
#include "app/ui/ControlNames.h"
#include "app/ui/DialogButtons.h"
#include "app/ui/DlgEditFwId.h"
#include "app/ui/ParameterCopyDlg.h"
#include "app/ui/PinOrderSetDlg.h"
#include "app/ui/ProgramWindow.h"
#include "app/ui/RegisterListModel.h"
#include "app/ui/ReportGridView.h"
#include "platform/Clock.h"
#include "platform/ostrel/VirtualController.h"
#include "tests/Fixtures.h"
#include "tests/app/ui/QtTestSupport.h"
#include "tests/app/ui/ScriptedFilesPrompt.h"
#include "tests/common/textfile/TempFiles.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

using Bytes = std::string;

// ---- What the copied example files hold ----

std::vector<std::string> splitFields(const std::string& line)
{
    // Cuts at each comma, without any quoting, and trims blanks, tabs and the carriage return of a
    // Windows line end. A field of blanks stays as an empty string, so later fields keep their
    // positions. An empty line gives no fields, and a comma at the very end adds none: "a, b,"
    // gives "a" and "b".
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        const auto first = field.find_first_not_of(" \t\r");
        const auto last = field.find_last_not_of(" \t\r");
        fields.push_back(first == std::string::npos ? std::string() : field.substr(first, last - first + 1));
    }
    return fields;
}

std::uint32_t hexNumber(const std::string& text)
{
    // Base 16 accepts the digits with or without a leading 0x. Text that does not begin with a
    // number makes stoul throw, which ends the test as failed.
    return static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
}

// A byte field of a table row: `bytes` bytes from byte `offset` of the word
// at `address`, byte 0 the most significant.
struct TableRow {
    std::string group;
    std::string name;
    // Counted from the table's start address in an off-line table; in an on-line table it is the
    // address in the device's RAM.
    std::uint32_t address = 0;
    int offset = 0;
    int bytes = 0;
    std::string defaultText;   // off-line tables only
};

struct TableText {
    std::uint32_t startAddress = 0;   // off-line tables only
    std::vector<TableRow> rows;

    // Gives the first row of that name as a reference into `rows`, so the table must outlive it
    // and must not grow meanwhile. A missing name throws with that name in the text, which tells
    // the reader at once which parameter the example table lacks.
    const TableRow& row(const std::string& name) const
    {
        for (const TableRow& r : rows) {
            if (r.name == name)
                return r;
        }
        throw std::runtime_error("no row " + name);
    }
};

// The parameter rows of an off-line byte table ("address, offset, bytes,
// name, default, ...") or of an on-line table ("type name, address, offset,
// bytes, ..."), with the group each stands in.
TableText readTable(const std::string& path, bool online)
{
    // Each line is judged by how its fields begin: "////" opens a group that holds for the rows
    // after it, "Start Address" sets the base, and a parameter row needs an address starting with
    // 0x in the place its kind of table has it. Other lines, such as headings, are passed over.
    TableText table;
    std::stringstream in(TempFiles::read(path));
    std::string line;
    std::string group;
    while (std::getline(in, line)) {
        const std::vector<std::string> f = splitFields(line);
        if (f.empty())
            continue;
        // rfind from position 0 can match only at the start, so this is a prefix test. The group's
        // name is what follows the four slashes, up to the first comma.
        if (f[0].rfind("////", 0) == 0) {
            group = f[0].substr(4);
        } else if (f[0] == "Start Address" && f.size() > 1) {
            table.startAddress = hexNumber(f[1]);
        } else if (!online && f.size() >= 5 && f[0].rfind("0x", 0) == 0) {
            // "0x10, 2, 1, Gain, 75" becomes address 0x10, offset 2, one byte, name "Gain" and
            // default "75". The default stays text, to be compared as the page displays it.
            table.rows.push_back({group, f[3], hexNumber(f[0]), std::stoi(f[1]), std::stoi(f[2]), f[4]});
        } else if (online && f.size() >= 4 && f[0].find(' ') != std::string::npos && f[1].rfind("0x", 0) == 0) {
            // Type and name share the first field and the name is what follows its last blank:
            // "unsigned char Gain" gives "Gain". The blank is required above, so a first field of
            // a single word is no row here.
            table.rows.push_back(
                {group, f[0].substr(f[0].rfind(' ') + 1), hexNumber(f[1]), std::stoi(f[2]), std::stoi(f[3]), {}});
        }
    }
    return table;
}

// Byte 0 is the most significant, so the shift is the number of bits to the right of the field.
// For 0x11223344, offset 1 and 2 bytes, the shift is 8 * (4 - 1 - 2) = 8 and the mask 0xFFFF
// leaves 0x2233. The field must lie within the word: offset plus bytes above 4 would make the
// shift negative.
std::uint32_t fieldOfWord(std::uint32_t word, int offset, int bytes)
{
    const int shift = 8 * (4 - offset - bytes);
    // Four bytes get their mask as a constant, because shifting a 32-bit value by 32 is undefined.
    const std::uint32_t mask = bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    return (word >> shift) & mask;
}

// Where the row's word begins in the image file: a start address of 0x1000 and a row address of
// 0x24 give 0x1024. The row's byte offset is not included; callers add it or pass it to
// fieldOfWord.
std::size_t wordOffset(const TableText& table, const TableRow& row)
{
    return static_cast<std::size_t>(table.startAddress) + row.address;
}

// Joins four bytes with the first as the most significant: 12 34 56 78 gives 0x12345678. The cast
// to unsigned char keeps a byte of 0x80 or more from spreading its sign over the bytes already
// joined, and at() throws when the word runs past the end of the image.
std::uint32_t wordAt(const Bytes& image, std::size_t at)
{
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i)
        word = (word << 8) | static_cast<unsigned char>(image.at(at + i));
    return word;
}

// The row's value as the image holds it.
int imageValue(const Bytes& image, const TableText& table, const TableRow& row)
{
    // Fields shorter than a word come out unsigned: a single byte FF is 255, not -1.
    return static_cast<int>(fieldOfWord(wordAt(image, wordOffset(table, row)), row.offset, row.bytes));
}

// The image with the row's field set to `value`.
Bytes withImageValue(Bytes image, const TableText& table, const TableRow& row, int value)
{
    // Writes the most significant byte first, the order in which imageValue reads: 0x1234 in two
    // bytes puts 12 at the row's offset and 34 after it. The image is taken by value, so the
    // caller's bytes stay as they were.
    for (int i = 0; i < row.bytes; ++i) {
        const int shift = 8 * (row.bytes - 1 - i);
        image.at(wordOffset(table, row) + row.offset + i) = static_cast<char>((value >> shift) & 0xFF);
    }
    return image;
}

Bytes withBytes(Bytes image, std::size_t at, const std::vector<unsigned char>& bytes)
{
    // Overwrites in place and keeps the length; at() throws if the bytes would run past the end.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        image.at(at + i) = static_cast<char>(bytes[i]);
    return image;
}

// The firmware-id line of a RAM image file as the main window shows it.
std::string firmwareIdOfRamFile(const std::string& path)
{
    // Takes the first line whose first word is firmware-id and up to twelve hex bytes after it,
    // each written as a blank and two lower-case digits: "firmware-id 0A 1b" gives "Firmware ID:
    // 0a 1b". A file without such a line gives an empty text, which cannot match the window's.
    std::stringstream in(TempFiles::read(path));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream words(line);
        std::string key;
        words >> key;
        if (key != "firmware-id")
            continue;
        std::string text = "Firmware ID:";
        std::string byte;
        for (int i = 0; i < 12 && words >> byte; ++i) {
            char hex[8];
            std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned>(hexNumber(byte)));
            text += hex;
        }
        return text;
    }
    return {};
}

// The firmware-id text of an image: "Firmware ID:" and the id block's bytes.
std::string firmwareIdOfImage(const Bytes& image, std::size_t idAddress, std::size_t bytes)
{
    std::string text = "Firmware ID:";
    for (std::size_t i = 0; i < bytes; ++i) {
        char hex[8];
        // Without the cast a byte of 0x80 or more could be passed on as a negative number and
        // print with more than two digits.
        std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(image.at(idAddress + i)));
        text += hex;
    }
    return text;
}

// What `git status --porcelain examples/` prints in the source folder;
// nothing when the folder is no git checkout.
std::optional<std::string> examplesStatus()
{
    const std::string dir = LUNDRAX_TEST_SOURCE_DIR;
    // Runs a shell command and collects what it prints until it ends. If the pipe cannot be opened
    // the result is empty, which the check below takes as no checkout.
    auto run = [](const std::string& command) {
        std::string out;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe))
                out += buffer;
            ::pclose(pipe);
        }
        return out;
    };
    // git prints "true" and a line end inside a work tree. A missing git or a plain folder gives
    // something else, and the comparison at the end of the walk is then left out.
    if (run("git -C '" + dir + "' rev-parse --is-inside-work-tree 2>/dev/null") != "true\n")
        return std::nullopt;
    // Error output is included, so a complaint from git counts as part of the status that is
    // compared.
    return run("git -C '" + dir + "' status --porcelain examples/ 2>&1");
}

// ---- The walk ----

class WalkThroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before anything else happens, so that whatever the walk might do to examples/
        // shows up as a difference at the end.
        statusBefore = examplesStatus();
        // Copying a folder onto an existing one puts its contents directly inside, so files.path
        // finds each example by its plain name.
        std::filesystem::copy(examplePath(""), files.dir(), std::filesystem::copy_options::recursive);
        // Must come before the window is made, so the program starts with the scratch folder as
        // its settings folder.
        settings::setSettingsFolder(files.dir());
        // The device is a shared instance that outlives the fixture, so it is reset before the RAM
        // image is loaded and again in TearDown.
        device().reset();
        std::string error;
        ASSERT_TRUE(device().loadRamImage(files.path("virtual_ostrel.ram"), error)) << error;

        program = std::make_unique<ProgramWindow>(ui, prompt);
        program->window.start();
        // The steps set the keyboard focus and type, which needs an active window, so the test
        // waits until this one is.
        QApplication::setActiveWindow(&program->window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&program->window));
    }

    void TearDown() override
    {
        // The program goes first, so it no longer exists when its device is reset. After a
        // complete walk `program` is already empty and this line does nothing.
        program.reset();
        device().reset();
    }

    static ostrel::VirtualController& device() { return ostrel::VirtualController::instance(); }
    CLundraxDlg& dlg() const { return program->dlg; }

    template <class W>
    W* widget(int id) const
    {
        // Gives nullptr when the control is not a W, so a wrong type shows up as a null pointer
        // and not as a bad cast.
        return qobject_cast<W*>(program->window.control(id));
    }

    void click(int id)
    {
        // Checks first that the button can take the click: Qt ignores a click on a disabled
        // widget, and the step would then fail further on for no clear reason. A failed ASSERT
        // leaves only this method, and the calling step goes on.
        auto* button = widget<QAbstractButton>(id);
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The enabled state of each control, by id.
    void expectEnabled(std::initializer_list<int> ids, bool enabled) const
    {
        // The state is checked with EXPECT, so one run names each control that is wrong; a missing
        // control ends the loop, as there is nothing to ask it.
        for (int id : ids) {
            QWidget* w = program->window.control(id);
            ASSERT_NE(w, nullptr) << id;
            EXPECT_EQ(w->isEnabled(), enabled) << "control " << id;
        }
    }

    // The page of the tab shown.
    RegisterShowPageView* shownPage() const
    {
        // The page in front is the one whose view is visible; pages without a view are passed
        // over. Gives nullptr when no view is visible.
        for (const auto& page : dlg().controller.pages) {
            RegisterShowPageView* view = RegisterShowPageView::of(*RegisterShowPageFactory::pageOf(page.get()));
            if (view && view->isVisible())
                return view;
        }
        return nullptr;
    }

    // The "All" page, which holds every parameter.
    RegisterShowPageView* allPage() const
    {
        // Relies on "All" being the first page in the controller's list, and on the list not being
        // empty.
        return RegisterShowPageView::of(*RegisterShowPageFactory::pageOf(dlg().controller.pages.front().get()));
    }

    static int rowNamed(const RegisterShowPageView& page, const std::string& name)
    {
        // Compares with the text the Name column displays and gives the first match, or -1, which
        // callers must check before using it as a row.
        for (int row = 0; row < page.model()->rowCount(); ++row) {
            if (cell(page, row, kColName) == name)
                return row;
        }
        return -1;
    }

    static std::string cell(const RegisterShowPageView& page, int row, int column)
    {
        // Goes through the model's display role, so the checks compare the text a user would read.
        return page.model()->index(row, column).data(Qt::DisplayRole).toString().toStdString();
    }

    // A parameter's text in a logical column of the "All" page.
    std::string shown(const std::string& name, int logical) const
    {
        // getColumnIndex turns the logical column into the page's own column. A missing row comes
        // back as "(no row ...)", so a comparison fails with the parameter's name in the message
        // instead of reading at row -1.
        const RegisterShowPageView& all = *allPage();
        const int row = rowNamed(all, name);
        return row < 0 ? "(no row " + name + ")" : cell(all, row, all.page().getColumnIndex(logical));
    }

    // A parameter's value in image `image`'s column of the "All" page.
    std::string shownInImage(const std::string& name, int image) const
    {
        // Images count from 0 here, while the image list has "All bin files" as entry 0: image 0
        // is entry 1 of the list, image 1 is entry 2.
        const RegisterShowPageView& all = *allPage();
        const int row = rowNamed(all, name);
        return row < 0 ? "(no row " + name + ")" : cell(all, row, all.page().binColumn(image));
    }

    // A double click on the parameter's row of the page shown; the Parameter
    // Setting dialog gets `binValue` typed into "Bin Value" and Ok. Returns
    // the Bin Value the dialog opened with.
    std::string editBinValue(const std::string& name, int binValue)
    {
        RegisterShowPageView* page = shownPage();
        // An EXPECT and a separate return, because ASSERT can be used only in functions that
        // return void.
        EXPECT_NE(page, nullptr);
        if (!page)
            return {};
        const int row = rowNamed(*page, name);
        EXPECT_GE(row, 0) << name << " on page " << page->page().getName();
        if (row < 0)
            return {};
        std::string opened;
        // Has to exist before the double click, which returns only after the dialog it opens has
        // been closed. By then `opened` is filled.
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<CParametersSettingDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Parameter Setting");
            EXPECT_EQ(dialog->edit(FormField::Name)->text().toStdString(), name);
            QLineEdit* bin = dialog->edit(FormField::BinValue);
            opened = bin->text().toStdString();
            bin->setFocus();
            // The selection makes the typed digits replace the old value; otherwise they would be
            // added to it.
            bin->selectAll();
            QTest::keyClicks(bin, QString::number(binValue));
            QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(kFormOkButton)), Qt::LeftButton);
        });
        QTableView* list = page->list();
        // visualRect is in the viewport's coordinates, so the mouse events below go to the
        // viewport and not to the list itself.
        const QPoint at = list->visualRect(page->model()->index(row, kColName)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        return opened;
    }

    // Chooses entry `entry` of the "FW Bin File" list by the keyboard.
    void chooseImage(int entry)
    {
        // Arrow keys move the choice one entry at a time, as a user would, instead of setting the
        // index in code. `entry` must be one the list has, because the loops end only when it is
        // reached.
        auto* images = widget<QComboBox>(kImageCombo);
        images->setFocus();
        while (images->currentIndex() < entry)
            QTest::keyClick(images, Qt::Key_Down);
        while (images->currentIndex() > entry)
            QTest::keyClick(images, Qt::Key_Up);
    }

    // Selects the list's entry of that text by a click.
    static void clickEntry(QListWidget* list, const QString& text)
    {
        // Exactly one entry may have the text, so the click cannot land on another of the same
        // name.
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualItemRect(found.front()).center());
    }

    TempFiles files;
    // Has no value when the source folder is no git checkout.
    std::optional<std::string> statusBefore;
    QtUiDispatcher ui;
    ScriptedFilesPrompt prompt{ui};
    // Last, because the window refers to `ui` and `prompt`: members are destroyed in reverse
    // order, so it goes before them.
    std::unique_ptr<ProgramWindow> program;
};

// One long test, because each step starts from what the earlier ones left. The bytes saved in step
// 6 are the reference in steps 7, 8, 9 and 11, and the file made in step 9 is the second image of
// steps 10 and 11, so steps cannot be reordered or dropped on their own. SCOPED_TRACE puts the
// step's name into each failure message.
TEST_F(WalkThroughTest, TheReadmeWalkThroughWorksOnTheExamples)
{
    // Saves stamp this time, so their bytes are known.
    platform::FixedClock clock({2031, 4, 5, 6, 7, 8});
    platform::ScopedClock useClock(&clock);
    FwIdRecord stamp;
    stamp.setBuildTime(clock.now());
    // Computed by FwIdRecord itself, so the check in step 6 shows that this clock's time lands at
    // the right address, not how the six bytes encode it.
    const std::array<unsigned char, 6> stampBytes = stamp.buildTimeBytes();

    const std::string tablePath = files.path("offline_pins.csv");
    const std::string imagePath = files.path("offline_pins.bin");
    const TableText table = readTable(tablePath, false);
    const TableText online = readTable(files.path("online.csv"), true);
    // Read before the program has opened the file; the values expected in steps 3 to 6 are worked
    // out from these bytes.
    const Bytes original = TempFiles::read(imagePath);
    ASSERT_FALSE(original.empty());
    const TableRow& touchLevel = table.row("TouchLevel");
    const TableRow& leaveLevel = table.row("LeaveLevel");

    // 1. The off-line table: a tab per group, each parameter with its default.
    {
        SCOPED_TRACE("1. off-line table");
        // The script must be filled before the click, since the file dialog asks for its answer
        // during it. Each inner list serves one dialog.
        prompt.files = {{tablePath}};
        click(kLoadOfflineTable);
        EXPECT_EQ(widget<QLineEdit>(kOfflineTableName)->text(), "offline_pins.csv");
        QStringList tabs;
        for (int i = 0; i < program->window.tabBar()->count(); ++i)
            tabs << program->window.tabBar()->tabText(i);
        for (const TableRow& row : table.rows) {
            EXPECT_TRUE(tabs.contains(QString::fromStdString(row.group))) << row.group;
            // Each group needs its tab, but the defaults are compared for TouchLevel's group only.
            if (row.group == touchLevel.group)
                EXPECT_EQ(shown(row.name, kColDefault), row.defaultText) << row.name;
        }
        expectEnabled({kEditRecord, kUndo, kRedo, kAllMode, kMyFavorites, kLoadImages, kLoadOnlineTable, kDiff},
                      true);
        // These depend on an on-line table, an image or a device, and none of them is there yet.
        expectEnabled({kImageCombo, kEditId, kSetPinOrder, kParmCopy, kCopyValueAllToDefault,
                       kCopyDefaultAllToValue, kConnect, kWriteNewValue, kCopyRomToBin},
                      false);
    }

    // 2. The on-line table: names of both tables meet in one row with the
    // RAM address; the on-line table's own parameters join.
    {
        SCOPED_TRACE("2. on-line table");
        prompt.files = {{files.path("online.csv")}};
        click(kLoadOnlineTable);
        EXPECT_EQ(widget<QLineEdit>(kOnlineTableName)->text(), "online.csv");
        EXPECT_EQ(widget<QLineEdit>(kOfflineTableName)->text(), "offline_pins.csv");
        // Counts the names that stand in both tables. It must end above 0, or the check for a
        // single row would never have met a parameter that needs merging.
        int shared = 0;
        for (const TableRow& row : online.rows) {
            // A missing row would pass here, as its "(no row ...)" text is not empty; the count of
            // rows below is what catches it.
            EXPECT_NE(shown(row.name, kColOnlineAddress), "") << row.name;
            int rows = 0;
            for (int r = 0; r < allPage()->model()->rowCount(); ++r)
                rows += cell(*allPage(), r, kColName) == row.name;
            EXPECT_EQ(rows, 1) << row.name;
            for (const TableRow& offline : table.rows)
                shared += offline.name == row.name;
        }
        EXPECT_GT(shared, 0) << "the example tables share no parameter";
        EXPECT_EQ(shown(touchLevel.name, kColDefault), touchLevel.defaultText);
        expectEnabled({kConnect, kCloseDevice, kReinitial, kWriteNewValue, kDumpChangedValue, kEditRecord}, true);
        // No image yet: its commands wait for it.
        expectEnabled({kImageCombo, kEditId, kSetPinOrder, kParmCopy, kCopyValueAllToDefault,
                       kCopyDefaultAllToValue},
                      false);
    }

    // 3. The image: its own column with its values, and its identity.
    const int touchBefore = imageValue(original, table, touchLevel);
    const int leaveBefore = imageValue(original, table, leaveLevel);
    // Asked of the controller, so the test needs no fixed address for the id block.
    const std::size_t idAddress = static_cast<std::size_t>(dlg().controller.idAddress);
    std::size_t idBytes = 0;
    {
        SCOPED_TRACE("3. image");
        prompt.files = {{imagePath}};
        click(kLoadImages);
        auto* images = widget<QComboBox>(kImageCombo);
        // One image makes two entries, because entry 0 stands for all bin files. Loading leaves
        // that entry chosen.
        ASSERT_EQ(images->count(), 2);
        EXPECT_EQ(images->itemText(1), "offline_pins.bin");
        EXPECT_EQ(images->currentIndex(), 0);
        EXPECT_EQ(allPage()->model()->headerData(allPage()->page().binColumn(0), Qt::Horizontal).toString(),
                  "offline_pins.bin");
        for (const TableRow& row : table.rows) {
            if (row.group == touchLevel.group)
                EXPECT_EQ(shownInImage(row.name, 0), std::to_string(imageValue(original, table, row))) << row.name;
        }
        const std::string idText = dlg().controls().text(kFirmwareIdText);
        // Makes sure that at least twelve bytes are shown; it also keeps the subtraction below
        // from wrapping round on a short text.
        ASSERT_GE(idText.size(), std::string("Firmware ID:").size() + 3 * 12);
        // Each byte takes three characters, a blank and two digits, so 36 characters after the
        // colon mean 12 bytes. The later checks of the id line use the same count.
        idBytes = (idText.size() - std::string("Firmware ID:").size()) / 3;
        EXPECT_EQ(idText, firmwareIdOfImage(original, idAddress, idBytes));
        EXPECT_FALSE(widget<QLabel>(kChipName)->text().isEmpty());
        // All of these stay on from here to the end of the walk.
        expectEnabled({kImageCombo, kEditId, kSetPinOrder, kParmCopy, kCopyValueAllToDefault,
                       kCopyDefaultAllToValue, kSaveImages, kSaveImagesAs, kConnect},
                      true);
        // Message boxes are noted by the prompt instead of shown, so an empty list means the
        // program had nothing to report. front() is evaluated only when the check fails, and then
        // there is a message to read.
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 4. Connect: the RAM values fill "Current Value" on a worker thread,
    // with the progress window; the device commands come on.
    {
        SCOPED_TRACE("4. connect");
        click(kConnect);
        // The click returns while the worker still runs. Both the end of the worker and `busy`
        // back at 0 are awaited, since the checks below read what connecting leaves behind.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg().workerRunning() && dlg().busy == 0; }, 30000));
        EXPECT_FALSE(program->window.progressWindow()->isVisible());
        for (const TableRow& row : online.rows) {
            // fieldOfWord works within one word. Offset 2 with 4 bytes would need a shift of 8 *
            // (4 - 2 - 4) = -16, so such a row is passed over.
            if (row.offset + row.bytes > 4)
                continue;
            EXPECT_EQ(shown(row.name, kColCurrentValue),
                      std::to_string(fieldOfWord(device().word(row.address), row.offset, row.bytes)))
                << row.name;
        }
        // Once connected, the line shows the device's identity in place of the image's.
        EXPECT_EQ(dlg().controls().text(kFirmwareIdText), firmwareIdOfRamFile(files.path("virtual_ostrel.ram")));
        expectEnabled({kConnect, kCloseDevice, kReinitial, kWriteNewValue, kDumpChangedValue, kCopyRomToBin,
                       kImageCombo, kEditId, kSetPinOrder, kParmCopy, kCopyValueAllToDefault,
                       kCopyDefaultAllToValue, kEditRecord},
                      true);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 5. TouchLevel edited in "Parameter Setting"; Undo and Redo take it
    // back and forth.
    const int newTouch = touchBefore == 75 ? 74 : 75;
    {
        SCOPED_TRACE("5. edit");
        // The new value is 75, or 74 if the image already holds 75, so the edit is a real change
        // whatever the example contains and Undo has something to take back.
        EXPECT_EQ(editBinValue("TouchLevel", newTouch), std::to_string(touchBefore));
        EXPECT_EQ(shownInImage("TouchLevel", 0), std::to_string(newTouch));
        click(kUndo);
        EXPECT_EQ(shownInImage("TouchLevel", 0), std::to_string(touchBefore));
        click(kRedo);
        EXPECT_EQ(shownInImage("TouchLevel", 0), std::to_string(newTouch));
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 6. Save with "All bin files": the image file gets the edit, one more
    // build and the build time, nothing else.
    const FwIdAddressMap& addresses = *dlg().controller.fwIdAddressMap;
    // Both addresses come from the program's own address map, by field name.
    const std::size_t countAddress = static_cast<std::size_t>(addresses.getAddress("BuildCount"));
    const std::size_t timeAddress = static_cast<std::size_t>(addresses.getAddress("BuildTime"));
    const int countBefore = dlg().controller.getBuildCount(0);
    // The count has 16 bits and wraps: 0xFFFF is followed by 0.
    const int countAfter = (countBefore + 1) & 0xFFFF;
    Bytes saved;
    {
        SCOPED_TRACE("6. save");
        EXPECT_EQ(widget<QComboBox>(kImageCombo)->currentIndex(), 0);
        // Stored with the high byte first: 01 02 reads as 1 * 256 + 2 = 258.
        EXPECT_EQ(countBefore, static_cast<unsigned char>(original.at(countAddress)) * 256
                                   + static_cast<unsigned char>(original.at(countAddress + 1)));
        click(kSaveImages);
        saved = TempFiles::read(imagePath);
        // Built from the original with exactly three changes: the edited field, the raised count
        // and the time stamp. Since whole files are compared, a stray byte anywhere else fails the
        // check too.
        Bytes expected = withImageValue(original, table, touchLevel, newTouch);
        expected = withBytes(expected, countAddress,
                             {static_cast<unsigned char>(countAfter >> 8), static_cast<unsigned char>(countAfter)});
        expected = withBytes(expected, timeAddress, {stampBytes.begin(), stampBytes.end()});
        // Compared inside EXPECT_TRUE, so that a failure prints the sentence and not two binary
        // files.
        EXPECT_TRUE(saved == expected) << "the saved image differs from the copy beyond the edit and the stamps";
        EXPECT_EQ(dlg().controller.getBuildCount(0), countAfter);
        // The window shows the image's identity again.
        EXPECT_EQ(dlg().controls().text(kFirmwareIdText), firmwareIdOfImage(saved, idAddress, idBytes));
        EXPECT_TRUE(dlg().controller.unsavedImageNames().empty());
        expectEnabled({kSaveImages, kSaveImagesAs, kEditId, kSetPinOrder, kParmCopy}, true);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 7. Edit ID: "Task ID" 1235, OK. The dialog shows the new build count.
    {
        SCOPED_TRACE("7. edit id");
        std::string openedTask;
        std::string openedCount;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<DlgEditFwId*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Firmware ID");
            QApplication::setActiveWindow(dialog);
            // Waiting runs the event loop inside the answerer. The dialog is already marked as
            // answered, so it is not handed to the lambda a second time.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            openedCount = dialog->edit(FwIdField::BuildCount)->text().toStdString();
            QLineEdit* task = dialog->edit(FwIdField::TaskId);
            openedTask = task->text().toStdString();
            task->setFocus();
            task->selectAll();
            QTest::keyClicks(task, "1235");
            QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(kOkButtonId)), Qt::LeftButton);
        });
        click(kEditId);
        EXPECT_EQ(openedCount, std::to_string(countAfter));
        char task[8];
        // The task id is bytes 8 and 9 of the id block, high byte first, and the dialog shows it
        // as four upper-case hex digits.
        std::snprintf(task, sizeof task, "%02X%02X", static_cast<unsigned char>(saved.at(idAddress + 8)),
                      static_cast<unsigned char>(saved.at(idAddress + 9)));
        EXPECT_EQ(openedTask, task);
        // The typed "1235" is read as hexadecimal.
        EXPECT_EQ(dlg().controller.getFwIdRecord(0).taskId, 0x1235);
        const std::string idText = dlg().controls().text(kFirmwareIdText);
        // Twelve characters of "Firmware ID:" and three for each of the eight bytes before the
        // task id: it starts at 36 and takes six characters.
        EXPECT_EQ(idText.substr(12 + 3 * 8, 6), " 12 35") << idText;
        // Into the working copy only: the image file waits for a save.
        EXPECT_TRUE(TempFiles::read(imagePath) == saved);
        expectEnabled({kEditId, kSetPinOrder, kParmCopy, kSaveImages}, true);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 8. offline_pins.bin chosen, then "Set Value": "3~0" as the Rx order.
    {
        SCOPED_TRACE("8. set value");
        // Entry 1 is the first image, so what follows concerns that image alone.
        chooseImage(1);
        EXPECT_EQ(dlg().controller.binSelection, 1);
        const TableRow& panelHeight = table.row("PanelLength[AXIS_NUM][1]");
        // Read from the file of step 6. It still serves, because step 7 changed the task id in the
        // working copy only.
        const int rxCount = imageValue(saved, table, panelHeight);
        EXPECT_EQ(widget<QLineEdit>(kRxPinOrder)->text(), QString::number(rxCount));
        // What the dialog should open with: the values on the page joined by a comma and a blank,
        // so that 5, 6 and 7 give "5, 6, 7".
        std::string shownOrder;
        for (int k = 0; k < rxCount; ++k)
            shownOrder += (k ? ", " : "") + shownInImage("ItoOrder" + std::to_string(k), 0);
        std::string openedOrder;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<PinOrderSetDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Set Pin Order");
            QPlainTextEdit* rx = dialog->orderEdit(PinOrderField::RxOrder);
            openedOrder = rx->toPlainText().toStdString();
            rx->setFocus();
            rx->selectAll();
            QTest::keyClicks(rx, "3~0");
            QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(kOkButtonId)), Qt::LeftButton);
        });
        click(kSetPinOrder);
        EXPECT_EQ(openedOrder, shownOrder);
        // "3~0" is a falling range and stands for 3, 2, 1, 0: ItoOrder0 gets 3 and ItoOrder3 gets
        // 0.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(shownInImage("ItoOrder" + std::to_string(k), 0), std::to_string(3 - k)) << k;
        expectEnabled({kEditId, kSetPinOrder, kParmCopy, kSaveImages, kSaveImagesAs}, true);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 9. "Save as" offers the firmware name; saved, it loads as a second
    // image.
    std::string secondName;
    {
        SCOPED_TRACE("9. save as, second image");
        const QString fileNameText = widget<QLabel>(kFwFileName)->text();
        ASSERT_TRUE(fileNameText.startsWith('(') && fileNameText.endsWith(')')) << fileNameText.toStdString();
        // Drops the parentheses around the label's text: "(ABC)" gives "ABC.bin".
        secondName = fileNameText.mid(1, fileNameText.size() - 2).toStdString() + ".bin";
        // A folder makes the scripted prompt save under the name it was offered, so the file found
        // below proves that name as well.
        prompt.files = {{files.dir()}};
        click(kSaveImagesAs);
        ASSERT_EQ(prompt.offeredNames, std::vector<std::string>{secondName});
        ASSERT_TRUE(TempFiles::exists(files.path(secondName)));
        // The changes since step 6 went to the new file only; the first still has the bytes of
        // that save.
        EXPECT_TRUE(TempFiles::read(imagePath) == saved);

        prompt.files = {{files.path(secondName)}};
        click(kLoadImages);
        auto* images = widget<QComboBox>(kImageCombo);
        ASSERT_EQ(images->count(), 3);
        EXPECT_EQ(images->itemText(2).toStdString(), secondName);
        // Loading puts the choice back to "All bin files", although step 8 had left it on entry 1.
        EXPECT_EQ(images->currentIndex(), 0);
        EXPECT_EQ(allPage()->model()->headerData(allPage()->page().binColumn(1), Qt::Horizontal).toString()
                      .toStdString(),
                  secondName);
        // The second image holds what the first held when it was saved.
        EXPECT_EQ(shownInImage("TouchLevel", 1), std::to_string(newTouch));
        EXPECT_EQ(shownInImage("LeaveLevel", 1), std::to_string(leaveBefore));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(shownInImage("ItoOrder" + std::to_string(k), 1), std::to_string(3 - k)) << k;
        EXPECT_EQ(dlg().controller.getFwIdRecord(1).taskId, 0x1235);
        expectEnabled({kImageCombo, kEditId, kSetPinOrder, kParmCopy, kCopyValueAllToDefault,
                       kCopyDefaultAllToValue},
                      true);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 10. The second image chosen, so that its LeaveLevel changes alone,
    // then "Parm Copy" of "Touch" from it to offline_pins.bin.
    const int newLeave = leaveBefore == 30 ? 31 : 30;
    {
        SCOPED_TRACE("10. parm copy");
        chooseImage(2);
        EXPECT_EQ(dlg().controller.binSelection, 2);
        // The chosen entry decides which image an edit reaches. The two checks after it show both
        // sides: the new value in image 1, the old one still in image 0.
        EXPECT_EQ(editBinValue("LeaveLevel", newLeave), std::to_string(leaveBefore));
        EXPECT_EQ(shownInImage("LeaveLevel", 1), std::to_string(newLeave));
        EXPECT_EQ(shownInImage("LeaveLevel", 0), std::to_string(leaveBefore));

        QStringList groups;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<ParameterCopyDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Select parameter tabs to copy");
            QComboBox* source = dialog->sourceCombo();
            source->setFocus();
            // Found by its text, so the test does not depend on the order of the sources.
            source->setCurrentIndex(source->findText(QString::fromStdString(secondName)));
            QListWidget* available = dialog->listWidget(CopyList::AvailableGroups);
            // Collected before either add button is pressed, so this is the list as the dialog
            // offers it.
            for (int i = 0; i < available->count(); ++i)
                groups << available->item(i)->text();
            clickEntry(dialog->listWidget(CopyList::AvailableImages), "offline_pins.bin");
            QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(ParameterCopyForm::kAddImages)),
                              Qt::LeftButton);
            clickEntry(available, QString::fromStdString(touchLevel.group));
            QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(ParameterCopyForm::kAddGroups)),
                              Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>(controlName(kOkButtonId)), Qt::LeftButton);
        });
        click(kParmCopy);
        EXPECT_TRUE(groups.contains(QString::fromStdString(touchLevel.group)));
        // "All" is the page that holds every parameter and not a group of the table, so it cannot
        // be chosen for copying.
        EXPECT_FALSE(groups.contains("All"));
        for (const TableRow& row : table.rows) {
            if (row.group == touchLevel.group)
                EXPECT_EQ(shownInImage(row.name, 0), shownInImage(row.name, 1)) << row.name;
        }
        // Holds only if LeaveLevel stands in the same group as TouchLevel, so the example table
        // must keep them together.
        EXPECT_EQ(shownInImage("LeaveLevel", 0), std::to_string(newLeave));
        // The first image's working copy holds it.
        EXPECT_EQ(imageValue(TempFiles::read(dlg().controller.workBinPaths.at(0)), table, leaveLevel), newLeave);
        expectEnabled({kParmCopy, kEditId, kSetPinOrder, kSaveImages}, true);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    }

    // 11. Diff: the table and offline_pins.bin on the left; on the right the
    // second image alone, then the table it is offered.
    {
        SCOPED_TRACE("11. diff");
        click(kDiff);
        // The comparison is no modal dialog: the click returns with it open, and it is found among
        // the main window's children.
        const QList<CDiffDlgView*> windows = program->window.findChildren<CDiffDlgView*>();
        ASSERT_EQ(windows.size(), 1);
        CDiffDlgView& diff = *windows.front();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&diff));
        // Puts the file into the script before pressing the button whose dialog will ask for it.
        auto diffClick = [&](int id, const std::string& file) {
            prompt.files = {{file}};
            QTest::mouseClick(qobject_cast<QPushButton*>(diff.control(id)), Qt::LeftButton);
        };
        diffClick(CDiffDlg::kLoadExperimentalTable, tablePath);
        diffClick(CDiffDlg::kLoadExperimentalImage, imagePath);
        diffClick(CDiffDlg::kLoadControlImage, files.path(secondName));
        // The right side gets an image without a table, so the program offers one and the prompt
        // answers Yes. The list covers the whole walk, so this also shows that no earlier step
        // asked a question.
        ASSERT_EQ(prompt.questions.size(), 1u);
        EXPECT_NE(prompt.questions.front().find(files.dir()), std::string::npos) << prompt.questions.front();
        EXPECT_TRUE(diff.dlg().control.isOfflineTableLoaded());
        EXPECT_TRUE(diff.dlg().control.isBinLoaded());
        EXPECT_FALSE(qobject_cast<QLineEdit*>(diff.control(CDiffDlg::kControlTableName))->text().isEmpty());
        QTest::mouseClick(qobject_cast<QPushButton*>(diff.control(CDiffDlg::kStartDiff)), Qt::LeftButton);
        EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();

        // Each side shows its image file's values.
        const Bytes second = TempFiles::read(files.path(secondName));
        QAbstractItemModel* rows = diff.list()->model();
        // Rows are looked up by name, so the order of the comparison list does not matter.
        std::map<std::string, int> rowOf;
        for (int r = 0; r < rows->rowCount(); ++r)
            rowOf[rows->index(r, CDiffDlg::kColName).data().toString().toStdString()] = r;
        // As on the pages, a missing row gives a readable text that fails the comparison.
        auto value = [&](const std::string& name, int column) {
            return rowOf.count(name) ? rows->index(rowOf[name], column).data().toString().toStdString()
                                     : "(no row " + name + ")";
        };
        for (const TableRow& row : table.rows) {
            if (row.group != touchLevel.group)
                continue;
            // The left side reads the file, which still has the bytes of step 6; the pin order of
            // step 8 and the copy of step 10 are in the working copy only. The right side reads
            // the file of step 9, before LeaveLevel was changed in step 10, so it is compared with
            // its own bytes and not with the page.
            EXPECT_EQ(value(row.name, CDiffDlg::kColExperimentalValue), std::to_string(imageValue(saved, table, row)))
                << row.name;
            EXPECT_EQ(value(row.name, CDiffDlg::kColControlValue), std::to_string(imageValue(second, table, row)))
                << row.name;
        }
        EXPECT_EQ(value("TouchLevel", CDiffDlg::kColControlValue), std::to_string(newTouch));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(value("ItoOrder" + std::to_string(k), CDiffDlg::kColControlValue), std::to_string(3 - k));
        // Rows that differ are magenta, the others white.
        for (int r = 0; r < rows->rowCount(); ++r) {
            // Taken from the two displayed values, so the colour rule is checked on each row of
            // the list, including groups whose values are not compared above.
            const bool differ = rows->index(r, CDiffDlg::kColExperimentalValue).data()
                                != rows->index(r, CDiffDlg::kColControlValue).data();
            EXPECT_EQ(rows->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
                      differ ? QColor(0xFF, 0x00, 0xFF) : QColor(0xFF, 0xFF, 0xFF))
                << r;
        }
        diff.close();
        expectEnabled({kDiff, kImageCombo, kEditId, kSetPinOrder, kParmCopy, kSaveImages, kConnect}, true);
    }

    // 12. Help > "About Lundrax(A)..." shows the version.
    {
        SCOPED_TRACE("12. about");
        QAction* about = nullptr;
        // Searched by the visible texts, with "&" marking the mnemonic, so a renamed menu or item
        // leaves `about` null and stops the step at the assert below.
        for (QAction* menu : program->window.findChild<QMenuBar*>()->actions()) {
            if (menu->text() == "&Help" && menu->menu()) {
                for (QAction* item : menu->menu()->actions()) {
                    if (item->text() == "About Lundrax(&A)...")
                        about = item;
                }
            }
        }
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        QStringList texts;
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* dialog = qobject_cast<CAboutDlg*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "About Lundrax");
            for (QLabel* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            // Enter closes the dialog, which lets trigger() return; the label texts have been
            // collected by then.
            QTest::keyClick(dialog, Qt::Key_Return);
        });
        about->trigger();
        EXPECT_TRUE(texts.contains("Lundrax, 1.0 version")) << texts.join('|').toStdString();
        expectEnabled({kDiff, kImageCombo, kEditId, kSetPinOrder, kParmCopy, kSaveImages, kConnect}, true);
    }

    EXPECT_TRUE(prompt.messages.empty()) << prompt.messages.front();
    // Ended here and not in TearDown, so that anything the program writes while closing is covered
    // by the status check too.
    program.reset();
    // The walk worked on the copies alone: git sees examples/ as before the
    // walk (nothing in a clean checkout; a user's own changes as they were).
    const std::optional<std::string> statusAfter = examplesStatus();
    // Compared only when git could answer both times; otherwise there is nothing to hold the
    // folder against.
    if (statusBefore && statusAfter)
        EXPECT_EQ(*statusAfter, *statusBefore);
}

} // namespace
