/*
 * Drives the parameter form as a user would and checks what one edit leaves in the record, the
 * image's working copy, the virtual device's RAM and the undo stack. A test loads its tables and
 * images first, then calls `edit`, which selects the row, queues a script for the next form and
 * double-clicks. The script runs inside that double click: it notes in `opened` what the form
 * showed, types, and closes the form. Once `edit` returns, the test looks at `opened`, the record
 * and the bytes, and often walks the history with undo and redo.
 */
#include "tests/app/model/pages/PageTestSupport.h"

#include "platform/ostrel/VirtualController.h"

#include <climits>
#include <map>

namespace {

using F = FormField;

// What the form showed when it opened.
struct Opened {
    // Holds the read-only fields' texts too, so a test can check a value the user sees but may not
    // change.
    std::map<F, std::string> texts;
    // Keeps the order of `ParameterSettingForm::fields()`; the tests compare it as a vector, so a
    // change of that order alone makes them fail.
    std::vector<F> editable;
    F focus = F::Type;
    bool reportingToOs = true;
};

class EditParameterTest : public PageTest {
protected:
    void SetUp() override
    {
        PageTest::SetUp();
        // The virtual controller is a single shared instance: a plugged device or RAM words left
        // by one test would still be there for the next. Hence the reset both here and in
        // TearDown.
        ostrel::VirtualController::instance().reset();
    }
    void TearDown() override
    {
        PageTest::TearDown();
        ostrel::VirtualController::instance().reset();
    }

    // The next form opens, takes the typed texts field by field (each field
    // then losing the focus) and is closed with Ok, or with Cancel;
    // `whileOpen` runs once it has opened.
    void scriptEdit(std::map<F, std::string> typed, bool ok = true, std::function<void()> whileOpen = nullptr)
    {
        // Captured by value because the script runs after this method has returned, when the
        // double click opens the form; references to the parameters would dangle by then.
        prompt.scriptModal([this, typed, ok, whileOpen](ModalForm& modal) {
            // A cast to a reference throws std::bad_cast when another kind of form opens, so the
            // script can't go on with the wrong one.
            auto& form = dynamic_cast<ParameterSettingForm&>(modal);
            form.initDialog();
            // Cleared before it is filled, so nothing of an earlier form stays. The snapshot is
            // complete before the first text is typed.
            opened = Opened();
            for (F f : ParameterSettingForm::fields()) {
                opened.texts[f] = form.fieldText(f);
                if (!form.isReadOnly(f))
                    opened.editable.push_back(f);
            }
            opened.focus = form.initialFocus();
            opened.reportingToOs = ostrel::VirtualController::instance().isReportingToOs();
            // Runs after the snapshot and before the typing, so RAM changed here is not in
            // `opened` but is there for OK to read.
            if (whileOpen)
                whileOpen();
            // A map is walked in the order of its keys: the fields are typed in the order of the
            // `FormField` values, not in the order a test lists them.
            for (const auto& [f, text] : typed) {
                form.setFieldText(f, text);
                form.focusOut(f);
            }
            // The typed texts are already in the form here, so a cancelled edit really tests that
            // they are thrown away.
            if (!ok)
                return PromptAnswer::Cancel;
            // A refused OK ends as Cancel, so a value that doesn't fit closes the form without an
            // edit instead of leaving the script waiting.
            return form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
    }

    // Edits the record of that name on the page as a double click does.
    void edit(const std::string& pageName, const std::string& name, std::map<F, std::string> typed, bool ok = true,
              std::function<void()> whileOpen = nullptr)
    {
        RegisterShowPage* p = showPage(pageName);
        // An ASSERT in a helper leaves only the helper; the calling test goes on to its own
        // checks.
        ASSERT_NE(p, nullptr) << pageName;
        const int row = rowNamed(*p, name);
        ASSERT_GE(row, 0) << name;
        p->grid().selectOnly({row});
        // The script has to be queued before the double click, since the form opens and closes
        // within that call.
        scriptEdit(std::move(typed), ok, std::move(whileOpen));
        p->onDoubleClick();
    }

    // The on-line example table with the device plugged in and opened;
    // MaxX's RAM field (the top two bytes of the word at 0) holds `maxX`.
    void openDeviceWithOnlineTable(uint32_t maxX)
    {
        ASSERT_TRUE(controller->loadOnlineTable(copyExample("online.csv").c_str()));
        auto& device = ostrel::VirtualController::instance();
        device.plugIn();
        // Shifted into the top half, with the low half zero: 1234 (0x04D2) makes the word
        // 0x04D20000. The word is in place before the device is opened.
        device.setWord(0, maxX << 16);
        ASSERT_TRUE(controller->openDevice());
    }

    // The cell of image `image` in the row of that name.
    std::string imageCell(const std::string& pageName, const std::string& name, int image) const
    {
        const RegisterShowPage* p = showPage(pageName);
        return p->grid().cell(rowNamed(*p, name), p->binColumn(image));
    }

    // Replaced each time a scripted form opens. When an edit opens no form it still holds what the
    // previous form showed.
    Opened opened;
};

} // namespace

TEST_F(EditParameterTest, WithAnOffLineTableAndAnImageTheImageValueIsEditedAsOneUndoableEdit)
{
    loadPinsWithImages({"a.bin"});
    edit("All", "MaxX", {{F::BinValue, "1500"}});

    // New Value is read-only here, as only an off-line table is loaded; the focus goes to the
    // image value instead.
    EXPECT_EQ(opened.editable, (std::vector<F>{F::Description, F::BinValue, F::DefaultValue}));
    EXPECT_EQ(opened.focus, F::BinValue);
    EXPECT_EQ(opened.texts[F::BinValue], "1280");
    EXPECT_EQ(opened.texts[F::DefaultValue], "1920");
    EXPECT_EQ(opened.texts[F::NewValue], "");

    EXPECT_EQ(record("MaxX").values, (std::vector<int>{1500}));
    EXPECT_EQ(controller->undoStack.size(), 1u);
    // Edited on the All page but read on Touch: the pages show the same record, so the new value
    // must reach both.
    EXPECT_EQ(imageCell("Touch", "MaxX", 0), "1500");
    // The field is two bytes, high byte first: 1500 is 0x05DC and is stored as 05 DC. The undo
    // below has to bring 1280, 05 00, back into the file as well as into the record.
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 2), (Bytes{0x05, 0xDC}));

    controller->undo();
    EXPECT_EQ(record("MaxX").values, (std::vector<int>{1280}));
    EXPECT_EQ(imageCell("All", "MaxX", 0), "1280");
    EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 2), (Bytes{0x05, 0x00}));
}

TEST_F(EditParameterTest, AnEmptiedBinValueStoresTheEmptyMarkerInEverySelectedImage)
{
    loadPinsWithImages({"a.bin", "b.bin"});
    edit("Touch", "TouchLevel", {{F::BinValue, ""}});
    // Clearing the field is not the same as typing 0: INT_MAX stands for "no value", and here both
    // loaded images get it.
    EXPECT_EQ(record("TouchLevel").values, (std::vector<int>{INT_MAX, INT_MAX}));

    // Selection 2 narrows the edit to the second image: `a.bin` keeps its 45 and only `b.bin`
    // takes the 9.
    controller->setBinSelection(2);
    edit("Touch", "LeaveLevel", {{F::BinValue, "9"}});
    EXPECT_EQ(record("LeaveLevel").values, (std::vector<int>{45, 9}));
}

TEST_F(EditParameterTest, WithoutAnOffLineTableTheDefaultStaysEmptyAndBecomesZero)
{
    ASSERT_TRUE(controller->loadOnlineTable(copyExample("online.csv").c_str()));
    FwRecord r = record("MaxX");
    // A default other than zero is planted so that the two effects can be told apart: the form
    // shows an empty text rather than 5, and OK then turns that empty text into 0.
    r.defaultValue = 5;
    controller->table->setRecord(controller->table->indexOfName("MaxX"), r, false);

    edit("All", "MaxX", {{F::NewValue, "42"}});
    EXPECT_EQ(opened.editable, (std::vector<F>{F::NewValue, F::Description}));
    EXPECT_EQ(opened.focus, F::NewValue);
    EXPECT_EQ(opened.texts[F::DefaultValue], "");
    EXPECT_EQ(opened.texts[F::CurrentValue], "");
    EXPECT_EQ(record("MaxX").defaultValue, 0);
    EXPECT_STREQ(record("MaxX").newValue, "42");
    EXPECT_TRUE(record("MaxX").changed);

    // OK with nothing typed is still an edit. New Value opens empty, so the 42 stored before is
    // cleared along with its mark, and the history grows to two entries.
    edit("All", "MaxX", {});
    EXPECT_STREQ(record("MaxX").newValue, "");
    EXPECT_FALSE(record("MaxX").changed);
    EXPECT_EQ(controller->undoStack.size(), 2u);
}

TEST_F(EditParameterTest, DefineRecordsAndAnEmptySelectionOpenNoForm)
{
    ASSERT_TRUE(controller->loadOnlineTable(copyExample("online.csv").c_str()));
    const int count = controller->table->getCount();
    // With no row selected there is neither a form nor a message, unlike the define records below,
    // which are refused with a word.
    showPage("All")->editSelected();
    EXPECT_TRUE(prompt.texts().empty());
    for (const char* name : {"EN_RAW", "MAX_ITO_LINE"}) {
        prompt.clear();
        edit("All", name, {{F::Description, "x"}});
        EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"The Param. is uneditable!!"})) << name;
        EXPECT_EQ(prompt.modalRuns(), 0) << name;
    }
    prompt.clear();
    EXPECT_EQ(controller->table->getCount(), count);
    EXPECT_TRUE(controller->undoStack.empty());
}

TEST_F(EditParameterTest, CancelKeepsTheRecordButTheRefreshFromTheDevice)
{
    openDeviceWithOnlineTable(1234);
    controller->enableReportToOs();
    edit("All", "MaxX", {{F::NewValue, "99"}, {F::Description, "changed"}}, false);

    // The form opened with the device's value and the touches not reported.
    EXPECT_EQ(opened.texts[F::CurrentValue], "");
    EXPECT_FALSE(opened.reportingToOs);
    // Reporting was on before the edit and is on again afterwards: the pause lasts only as long as
    // the form, also when it is cancelled.
    EXPECT_TRUE(ostrel::VirtualController::instance().isReportingToOs());
    EXPECT_STREQ(record("MaxX").currentValue, "1234");
    EXPECT_STREQ(record("MaxX").newValue, "");
    EXPECT_STREQ(record("MaxX").description, "Horizontalresolution");
    EXPECT_TRUE(controller->undoStack.empty());
}

TEST_F(EditParameterTest, OkWithTheDeviceOpenReadsTheFieldAgainAndMarksTheNewValue)
{
    openDeviceWithOnlineTable(1234);
    edit("All", "MaxX", {});   // the first edit brings the device's value into the record
    // RAM moves on between the two edits, which separates the two reads: the second form still
    // shows 1234 from the record, while OK stores the 777 now in RAM.
    ostrel::VirtualController::instance().setWord(0, 777u << 16);
    edit("All", "MaxX", {{F::NewValue, "99"}});

    EXPECT_EQ(opened.texts[F::CurrentValue], "1234");
    EXPECT_EQ(opened.texts[F::NewValue], "");
    const FwRecord r = record("MaxX");
    EXPECT_STREQ(r.newValue, "99");
    EXPECT_TRUE(r.changed);
    EXPECT_STREQ(r.currentValue, "777");
    EXPECT_EQ(cellOf(*showPage("Status"), "MaxX", kColCurrentValue), "777");
    EXPECT_EQ(cellOf(*showPage("Status"), "MaxX", kColNewValue), "99");
}

TEST_F(EditParameterTest, UndoAndRedoOfAnEditAfterARamWriteKeepTheRamTextsAndWriteNothing)
{
    loadPinsWithImages({"a.bin"});
    openDeviceWithOnlineTable(1234);
    auto& device = ostrel::VirtualController::instance();
    // New, current and past value in one text: "/99/1234" means no new value, 99 in RAM now and
    // 1234 there before the write.
    const auto ramTexts = [this] {
        const FwRecord r = record("MaxX");
        return std::string(r.newValue) + "/" + r.currentValue + "/" + r.pastValue;
    };
    // 99 typed on the page and written as the RAM write worker writes it:
    // the Past Value then holds the RAM value before the write.
    edit("All", "MaxX", {{F::NewValue, "99"}});
    const int index = controller->table->indexOfName("MaxX");
    // The three calls keep the worker's order: write, read back, then enter the write in the
    // history. The entry can only hold the texts after the write if the reading back comes first.
    ASSERT_GE(controller->writeRecordToRam(index, false), 0);
    controller->rereadRecordFromRam(index, true);
    controller->recordRamWrite(index);
    ASSERT_EQ(ramTexts(), "/99/1234");
    const uint32_t written = device.word(0);
    ASSERT_EQ(written >> 16, 99u);

    // The edit reads the field again; RAM still holds 99, so the three texts
    // stay as they were whatever is edited.
    const struct {
        const char* what;
        std::map<F, std::string> typed;
    } cases[] = {
        {"image value", {{F::BinValue, "1500"}}},
        {"description", {{F::Description, "changed"}}},
        {"nothing typed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FwRecord before = record("MaxX");
        edit("All", "MaxX", c.typed);
        const FwRecord after = record("MaxX");
        ASSERT_EQ(ramTexts(), "/99/1234");
        // The edit itself talks to the device, so its calls are dropped here; whatever is listed
        // below was caused by the undo or the redo alone.
        device.clearCalls();

        controller->undo();
        EXPECT_EQ(ramTexts(), "/99/1234");
        EXPECT_EQ(record("MaxX").values, before.values);
        EXPECT_STREQ(record("MaxX").description, before.description);
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{});
        controller->redo();
        EXPECT_EQ(ramTexts(), "/99/1234");
        EXPECT_EQ(record("MaxX").values, after.values);
        EXPECT_STREQ(record("MaxX").description, after.description);
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{});
        EXPECT_EQ(device.word(0), written);
        // Takes the case's edit back once more, so the next case starts from the same record and
        // the write's entry is on top of the history when the loop ends.
        controller->undo();
    }

    // Beneath the page's edits the write's own entry still takes the write
    // back: the RAM value before goes into the device, and redo writes 99
    // again.
    controller->undo();
    // Back to the state between typing and writing: 99 waits as the new value, RAM's 1234 is
    // current and there is no past value yet.
    EXPECT_EQ(ramTexts(), "99/1234/");
    EXPECT_EQ(device.word(0) >> 16, 1234u);
    controller->redo();
    EXPECT_EQ(ramTexts(), "/99/1234");
    EXPECT_EQ(device.word(0), written);
}

TEST_F(EditParameterTest, UndoAndRedoOfAPageEditWriteNothingWhateverRamHeldMeanwhile)
{
    loadPinsWithImages({"a.bin"});
    openDeviceWithOnlineTable(25);
    auto& device = ostrel::VirtualController::instance();
    const auto setRam = [&device](uint32_t maxX) { device.setWord(0, maxX << 16); };
    const auto ram = [&device] { return device.word(0) >> 16; };
    const auto current = [this] { return std::string(record("MaxX").currentValue); };

    // Beneath the page's edits: the write worker's entry of 30 written over 25.
    edit("All", "MaxX", {{F::NewValue, "30"}});
    const int index = controller->table->indexOfName("MaxX");
    ASSERT_GE(controller->writeRecordToRam(index, false), 0);
    controller->rereadRecordFromRam(index, true);
    controller->recordRamWrite(index);
    ASSERT_EQ(ram(), 30u);

    const struct {
        const char* what;
        std::map<F, std::string> typed;
    } cases[] = {
        {"description", {{F::Description, "changed"}}},
        {"image value", {{F::BinValue, "1500"}}},
        {"new value", {{F::NewValue, "12"}}},
        {"nothing typed", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left 50 in RAM, so each case puts back the 30 its form is to read.
        setRam(30);
        // The controller changes RAM while the form is open: the form read
        // 30 when it opened, OK reads 77.
        edit("All", "MaxX", c.typed, true, [&] { setRam(77); });
        ASSERT_EQ(current(), "77");
        device.clearCalls();
        controller->undo();
        // Undo restores the text from the form's opening, although RAM holds 77. The table and the
        // device may differ after it; the next read brings them together.
        EXPECT_EQ(current(), "30");
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{});
        EXPECT_EQ(ram(), 77u);
        controller->redo();
        EXPECT_EQ(current(), "77");
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{});
        EXPECT_EQ(ram(), 77u);

        // Between an undo and its redo RAM changes again, and the form opened
        // and cancelled reads it into the table without touching the history.
        controller->undo();
        setRam(50);
        // The cancelled form changes the record's current text to 50 but must leave the redo entry
        // alive, or the redo below would have nothing to bring back.
        edit("All", "MaxX", {{F::Description, "not taken"}}, false);
        ASSERT_EQ(current(), "50");
        device.clearCalls();
        controller->redo();
        // The entry carries its own text from after the edit, so redo gives 77 even though the
        // record said 50 and RAM still holds 50.
        EXPECT_EQ(current(), "77");
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{});
        EXPECT_EQ(ram(), 50u);
        controller->undo();
        EXPECT_EQ(device.callTexts(), std::vector<std::string>{});
        EXPECT_EQ(ram(), 50u);
    }

    // The write worker's entry still writes both ways: 25 back, then 30.
    controller->undo();
    // RAM held 50 just before, so 25 can only come from the entry's stored value and not from
    // anything read now.
    EXPECT_EQ(ram(), 25u);
    controller->redo();
    EXPECT_EQ(ram(), 30u);
}

TEST_F(EditParameterTest, AnAliasedNameGivesItsPartnerTheSameValue)
{
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"WIDTH", "PanelLength[AXIS_NUM][0]"}, {"HEIGHT", "PanelLength[AXIS_NUM][1]"},
        {"USB_PID", "usb_PID"},                {"USB_VID", "usb_VID"},
        {"I2C_SLV_ADDRESS", "I2C_SLV_ADDR"},   {"TARGET_VOLTAGE", "TargetVoltage"},
    };
    std::string rows = "////Ids\n";
    int address = 0;
    for (const auto& [name, alias] : pairs) {
        for (const std::string& n : {name, alias}) {
            char row[128];
            // Each record is two bytes at the start of its own word. The twelve rows get the
            // addresses 0 to 44 in steps of four, so no two share bytes and a partner's value
            // can't come from overlapping fields.
            std::snprintf(row, sizeof row, "0x%08x,0,2,%s,0,,\n", address, n.c_str());
            rows += row;
            address += 4;
        }
    }
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("ids.csv", offlineHeader("00008000", "01 02 05 01") + rows).c_str()));
    writeBytes(path("ids.bin"), Bytes(0xA000, 0));
    ASSERT_TRUE(loadImage(path("ids.bin")));
    controller->setBinSelection(0);

    // Counts up through all twelve edits, 800 to 811, so a partner that was not updated shows an
    // older number and fails.
    int value = 800;
    for (const auto& [name, alias] : pairs) {
        // Each pair is tried both ways, since the link has to work from either name.
        for (const auto& [edited, partner] : {std::pair(name, alias), std::pair(alias, name)}) {
            edit("All", edited, {{F::BinValue, std::to_string(value)}});
            EXPECT_EQ(record(edited).values, (std::vector<int>{value})) << edited;
            // The partner is checked through its single `value`, while the edited record is
            // checked through `values`, its list with one entry per image.
            EXPECT_EQ(record(partner).value, value) << edited;
            ++value;
        }
    }
}

// The word at 0x8000 of a bit table (LSB, bit count) or of a byte table
// (byte offset, byte count), and an image that suits both and holds
// 12 34 56 78 there.
std::string fieldTable(bool bitTable)
{
    // In the word 0x12345678, Gain is bits 4 to 7 and reads 7; Span is the upper 16 bits and reads
    // 0x1234.
    if (bitTable)
        return offlineHeader("00008000", "00 01 02 00", "", false)
            + "////G\n0x00000000,4,4,Gain,3,,\n0x00000000,16,16,Span,0,,\n";
    // Byte offsets count from the word's first byte in the file: Low is the fourth byte, 0x78, and
    // Wide the first two, 0x1234.
    return offlineHeader("00008000", "01 02 05 01") + "////G\n0x00000000,3,1,Low,0,,\n0x00000000,0,2,Wide,0,,\n";
}

TEST_F(EditParameterTest, ABinValueThatDoesNotFitItsFieldKeepsTheFormOpenAndWritesNothing)
{
    // The field is the bit table's bit count, or a byte table's bytes x 8.
    struct Case {
        bool bitTable;
        const char* name;
        const char* tooLarge;
        const char* message;
        const char* fits;
        Bytes word;   // the image's word after the value that fits
    };
    // A field of n bits takes signed and unsigned values alike, from -2^(n-1) to 2^n - 1; for
    // Gain's 4 bits that is -8 to 15. The values tried lie just outside these limits or on them,
    // and the word shows that the neighbouring bits stay: -8 in Gain is the nibble 8, so 78
    // becomes 88.
    const Case cases[] = {
        {true, "Gain", "16", "Bin Value must be between -8 and 15.", "15", {0x12, 0x34, 0x56, 0xF8}},
        {true, "Gain", "-9", "Bin Value must be between -8 and 15.", "-8", {0x12, 0x34, 0x56, 0x88}},
        {true, "Span", "65536", "Bin Value must be between -32768 and 65535.", "65535", {0xFF, 0xFF, 0x56, 0x78}},
        {false, "Low", "300", "Bin Value must be between -128 and 255.", "-1", {0x12, 0x34, 0x56, 0xFF}},
        {false, "Wide", "-32769", "Bin Value must be between -32768 and 65535.", "-32768", {0x80, 0x00, 0x56, 0x78}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.tooLarge);
        // Starts each case with an empty history, so the single undo entry expected at its end
        // belongs to the value that fitted.
        controller->reset();
        prompt.clear();
        ASSERT_TRUE(controller->loadOfflineTable(writeFile("t.csv", fieldTable(c.bitTable)).c_str()));
        writeBytes(path("t.bin"), firstWordImage());
        ASSERT_TRUE(loadImage(path("t.bin")));
        controller->setBinSelection(0);
        const std::vector<int> before = record(c.name).values;
        const Bytes image = fileBytes(controller->workBinPaths[0]);
        // Not done through `scriptEdit`, which closes the form after a refused OK; here the same
        // form must take a second value. Capturing by reference is fine because the script runs
        // inside the double click below.
        prompt.scriptModal([&](ModalForm& modal) {
            auto& form = dynamic_cast<ParameterSettingForm&>(modal);
            form.initDialog();
            form.setFieldText(F::BinValue, c.tooLarge);
            EXPECT_FALSE(form.okClicked());
            // Still open, and nothing written.
            EXPECT_EQ(record(c.name).values, before);
            EXPECT_EQ(fileBytes(controller->workBinPaths[0]), image);
            form.setFieldText(F::BinValue, c.fits);
            return form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        RegisterShowPage* p = showPage("All");
        ASSERT_NE(p, nullptr);
        p->grid().selectOnly({rowNamed(*p, c.name)});
        p->onDoubleClick();
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{c.message});
        EXPECT_EQ(record(c.name).values, std::vector<int>{std::stoi(c.fits)});
        EXPECT_EQ(slice(fileBytes(controller->workBinPaths[0]), 0x8000, 4), c.word);
        EXPECT_EQ(controller->undoStack.size(), 1u);
    }

    // Refused and then cancelled: no edit at all. The New Value must fit
    // the on-line byte length the same way.
    ASSERT_TRUE(controller->loadOnlineTable(
        writeFile("live.csv", onlineHeader("01 02 05 01") + "////Live\nchar Low,0x00000010,0,1,Low\n").c_str()));
    // The byte table of the last case is still loaded, so Low has both an image value and, from
    // the on-line table, a RAM field of one byte.
    const FwRecord before = record("Low");
    const Bytes image = fileBytes(controller->workBinPaths[0]);
    const std::size_t edits = controller->undoStack.size();
    // 256 is one too many for a byte in both fields, but the lower limits differ: the image value
    // may be as low as -128, the New Value of this `char` field not below 0.
    for (const auto& [field, typed] : {std::pair(F::BinValue, "256"), std::pair(F::NewValue, "256")}) {
        prompt.clear();
        edit("All", "Low", {{field, typed}});
        EXPECT_EQ(prompt.texts(), std::vector<std::string>{field == F::BinValue ? "Bin Value must be between -128 and 255."
                                                                                : "New Value must be between 0 and 255."});
        EXPECT_EQ(record("Low").values, before.values);
        EXPECT_STREQ(record("Low").newValue, "");
        EXPECT_EQ(fileBytes(controller->workBinPaths[0]), image);
        EXPECT_EQ(controller->undoStack.size(), edits);
    }
}

TEST_F(EditParameterTest, ChannelOverStdWarnsAboveTheTableLimitsAndKeepsTheValue)
{
    ASSERT_TRUE(controller->loadOfflineTable(writeFile("pins.csv", pinTable()).c_str()));
    writeBytes(path("pins.bin"), pinImage(0x28, 0x28));
    ASSERT_TRUE(loadImage(path("pins.bin")));
    controller->setBinSelection(0);
    // The limits themselves are allowed: 8 passes without a word for ItoLines and for the second
    // panel length, and 9 warns. The warning never blocks the edit, so the value is stored in
    // either case.
    const std::vector<std::tuple<std::string, int, std::vector<std::string>>> cases = {
        {"ItoLines", 9, {"The value > MAX_ITO_LINE"}},
        {"ItoLines", 8, {}},
        {"PanelLength[AXIS_NUM][0]", 4, {"The value > MAX_W_SIZE"}},
        {"PanelLength[AXIS_NUM][1]", 9, {"The value > MAX_H_SIZE"}},
        {"PanelLength[AXIS_NUM][1]", 8, {}},
    };
    // The settings file is rewritten while the table and the image stay loaded, so the switch has
    // to take effect at the next edit.
    for (bool warn : {false, true}) {
        writeFile("offlinetool.ini", warn ? "[ShowWarning]\nChannel_OverStd=1\n" : "[ShowWarning]\nChannel_OverStd=0\n");
        for (const auto& [name, v, messages] : cases) {
            prompt.clear();
            edit("Panel", name, {{F::BinValue, std::to_string(v)}});
            EXPECT_EQ(prompt.texts(), warn ? messages : std::vector<std::string>()) << name << ' ' << v;
            EXPECT_EQ(record(name).values, (std::vector<int>{v})) << name;
        }
    }
}

TEST_F(EditParameterTest, ARecordWithoutImageValuesGetsNoneAndNothingOfThePreviousEdit)
{
    loadPinsWithImages({"a.bin"});
    // Fresh is in the on-line table only, so the image loaded earlier gives it no value.
    ASSERT_TRUE(controller->loadOnlineTable(
        writeFile("live.csv", onlineHeader("01 02 05 01") + "////Live\nchar Fresh,0x00000100,0,1,Newone\n").c_str()));
    edit("All", "MaxX", {{F::BinValue, "1500"}, {F::DefaultValue, "7"}});
    ASSERT_EQ(record("MaxX").values, (std::vector<int>{1500}));

    edit("Live", "Fresh", {});
    // This is INT_MAX, the marker for no value, shown as a number. OK accepts it untouched, and
    // `values` must stay empty rather than gain an entry holding it. A text left from the edit
    // before would show as 1500 here, or as 7 in the default.
    EXPECT_EQ(opened.texts[F::BinValue], "2147483647");
    EXPECT_EQ(opened.texts[F::DefaultValue], "0");
    EXPECT_TRUE(record("Fresh").values.empty());
    EXPECT_EQ(record("Fresh").defaultValue, 0);
    EXPECT_EQ(record("MaxX").values, (std::vector<int>{1500}));
}

TEST_F(EditParameterTest, TheYShiftDescriptionRecordsTheRecordsIndex)
{
    loadPinsWithImages({"a.bin"});
    edit("Touch", "LeaveLevel", {{F::Description, "I2CMultiSlaveYShift"}});
    EXPECT_STREQ(record("LeaveLevel").description, "I2CMultiSlaveYShift");
    // This description is more than text: storing it also makes the controller remember the
    // record's index, which must match the record's place in the table.
    EXPECT_EQ(controller->getSpecialParamIndex("I2CMultiSlaveYShift"), controller->table->indexOfName("LeaveLevel"));
}
