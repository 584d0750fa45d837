// The main dialog's commands that run a dialog: "Edit ID" (one image or all
// of them), "Set Value" (pin order) and "Parm Copy", with the user played on
// each dialog's form.

#include "app/model/dialogs/FwIdEditForm.h"
#include "app/model/dialogs/ParameterCopyForm.h"
#include "app/model/dialogs/PinOrderSetForm.h"
#include "tests/app/model/maindialog/CommandsTestSupport.h"

#include <optional>
#include <tuple>

namespace {

using Typed = std::vector<std::pair<FwIdField, std::string>>;

class DialogCommandsTest : public CommandsTest {
protected:
    // The next firmware-ID dialog: what it opened with is kept, `typed` is
    // entered field by field, then OK (or Cancel).
    void scriptFwId(Typed typed, bool ok = true)
    {
        prompt.scriptModal([this, typed, ok](ModalForm& modal) {
            auto& form = dynamic_cast<FwIdEditForm&>(modal);
            form.initDialog();
            opened = form.getRecord();
            openedBuildCount = form.getBuildCount();
            openedChipModel = form.getChipModel();
            for (const auto& [field, text] : typed) {
                form.setFieldText(field, text);
                form.focusOut(field);
            }
            return ok && form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
    }

    // The next firmware-ID dialog: the focus moves through every editable
    // field without typing, then OK; with `enter` it is pressed as Enter in
    // the last field, which keeps the focus.
    void scriptUntouched(bool enter)
    {
        prompt.scriptModal([this, enter](ModalForm& modal) {
            auto& form = dynamic_cast<FwIdEditForm&>(modal);
            form.initDialog();
            opened = form.getRecord();
            std::optional<FwIdField> focused;
            for (FwIdField field : FwIdEditForm::fields()) {
                if (!FwIdEditForm::isEditable(field))
                    continue;
                if (focused)
                    form.focusOut(*focused);
                focused = field;
            }
            if (!enter)
                form.focusOut(*focused);
            return form.okClicked(enter ? focused : std::nullopt) ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
    }

    // A copy of the example image under `name` whose identity has the ITO
    // size "070", version 5.0, the given task id and a RevID that is not
    // version and minor version combined.
    std::string oddIdentityImage(const std::string& name, int taskId, int revId)
    {
        const std::string file = copyExampleAs("offline_pins.bin", name);
        const std::vector<std::pair<long, int>> bytes = {
            {kIdAddress + 1, '0'},         {kIdAddress + 2, '7'},          {kIdAddress + 3, '0'},
            {kIdAddress + 8, taskId >> 8}, {kIdAddress + 9, taskId & 0xFF}, {kIdAddress + 12, 0x05},
            {kIdAddress + 13, 0x00},       {kVidAddress + 4, revId & 0xFF}, {kVidAddress + 5, revId >> 8},
        };
        for (const auto& [offset, value] : bytes)
            putByte(name, offset, static_cast<unsigned char>(value));
        return file;
    }

    // A copy of the example image under `name` whose ID block holds these
    // bytes as its ITO vendor (4) and ITO size (3).
    std::string identityBytesImage(const std::string& name, const Bytes& vendor, const Bytes& size)
    {
        const std::string file = copyExampleAs("offline_pins.bin", name);
        for (std::size_t i = 0; i < vendor.size(); ++i)
            putByte(name, kIdAddress + 4 + static_cast<long>(i), vendor[i]);
        for (std::size_t i = 0; i < size.size(); ++i)
            putByte(name, kIdAddress + 1 + static_cast<long>(i), size[i]);
        return file;
    }

    // What closing the dialog asks, the user answering No.
    Texts askedOnClose()
    {
        prompt.clear();
        prompt.script({PromptAnswer::No});
        dlg->onCancel();
        return prompt.texts();
    }

    // The example table's VID/PID/RevID block (its chip family's address).
    static constexpr long kVidAddress = 0x5408;

    FwIdRecord opened;
    int openedBuildCount = -1;
    int openedChipModel = -1;
};

TEST_F(DialogCommandsTest, TheDialogCommandsNeedTheTableAndAnImage)
{
    started();
    for (int button : {kEditId, kSetPinOrder}) {
        click(button);
        EXPECT_EQ(prompt.texts(), Texts{"Please load FW Register Table and Bin file first."}) << button;
        prompt.clear();
    }
    loadTable("offline_pins.csv");
    prompt.clear();
    click(kEditId);
    EXPECT_EQ(prompt.texts(), Texts{"Please load FW Register Table and Bin file first."});

    // Set Value takes one image, not all of them.
    loadImages("offline_pins.bin", {"a.bin"});
    prompt.clear();
    click(kSetPinOrder);
    EXPECT_EQ(prompt.texts(), Texts{"Please select a bin file."});
    EXPECT_EQ(prompt.modalRuns(), 0);
}

TEST_F(DialogCommandsTest, EditIdWritesTheEditedIdentityIntoTheChosenImage)
{
    CLundraxDlg& d = started();
    loadChips({kVY200M, kVY200S});
    choose(kImageCombo, 2);
    const FwIdRecord before = d.controller.getFwIdRecord(1);
    const Bytes workingBefore = bytes("tmpBinary_b.bin");

    // Cancel changes nothing, whatever was typed.
    scriptFwId({{FwIdField::TaskId, "BEEF"}}, false);
    click(kEditId);
    EXPECT_EQ(prompt.modalRuns(), 1);
    EXPECT_EQ(bytes("tmpBinary_b.bin"), workingBefore);
    EXPECT_EQ(d.controller.getFwIdRecord(1).taskId, before.taskId);

    scriptFwId({{FwIdField::TaskId, "BEEF"}, {FwIdField::ItoVendor, "QELV"}, {FwIdField::VersionId, "7"}});
    click(kEditId);
    // The dialog opened with the chosen image's identity.
    EXPECT_STREQ(opened.chipId, "VY200S");
    EXPECT_EQ(openedBuildCount, d.controller.getBuildCount(1));
    EXPECT_EQ(openedChipModel, kChipVyl);
    EXPECT_TRUE(prompt.texts().empty());

    EXPECT_EQ(text(kFwFileName), "(FW_M_070_QELV_VY200S_V07_QEL)");
    EXPECT_EQ(text(kFirmwareIdText), idTextOf("tmpBinary_b.bin"));
    click(kSaveImages);
    const FwIdRecord saved = storedIn("b.bin").id;
    EXPECT_EQ(saved.taskId, 0xBEEF);
    EXPECT_STREQ(saved.itoVendor, "QELV");
    EXPECT_EQ(saved.versionId, 7);
    EXPECT_EQ(saved.revId, (7 << 8) | before.minorVersionId);
    // The other image is untouched.
    EXPECT_EQ(d.controller.getFwIdRecord(0).taskId, before.taskId);
}

TEST_F(DialogCommandsTest, EditIdForAllImagesWritesTheCommonFieldsIntoEach)
{
    CLundraxDlg& d = started();
    loadChips({kVY200S, kVY200M});
    const FwIdRecord first = d.controller.getFwIdRecord(0);

    scriptFwId({{FwIdField::TaskId, "1234"}, {FwIdField::MinorVersionId, "9"}, {FwIdField::ItoSize, "5.5"}});
    click(kEditId);
    EXPECT_STREQ(opened.chipId, "VY200S");
    EXPECT_EQ(openedBuildCount, d.controller.getBuildCount(0));
    for (int image : {0, 1}) {
        const FwIdRecord id = d.controller.getFwIdRecord(image);
        EXPECT_EQ(id.taskId, 0x1234) << image;
        EXPECT_EQ(id.minorVersionId, 9) << image;
        EXPECT_STREQ(id.itoSize, " 55") << image;
        EXPECT_EQ(id.revId, (first.versionId << 8) | 9) << image;
    }
    // Each keeps its own chip.
    EXPECT_STREQ(d.controller.getFwIdRecord(0).chipId, "VY200S");
    EXPECT_STREQ(d.controller.getFwIdRecord(1).chipId, "VY200M");
    EXPECT_EQ(text(kChipName), "VY200S");
    click(kSaveImages);
    EXPECT_EQ(storedIn("a.bin").id.taskId, 0x1234);
    EXPECT_EQ(storedIn("b.bin").id.taskId, 0x1234);

    // Images of other chips are not edited together.
    started();
    loadChips({kVY200M, kKZ100M});
    scriptFwId({{FwIdField::TaskId, "1"}});
    click(kEditId);
    EXPECT_EQ(prompt.texts(), Texts{"The chip IDs are different"});
    EXPECT_EQ(prompt.modalRuns(), 0);
}

TEST_F(DialogCommandsTest, EditIdLeftAsItWasChangesNoByte)
{
    struct Case {
        const char* what;
        int entry;   // in the image list: 0 all images, 1 a.bin, 2 b.bin
        bool enter;
    };
    const Case cases[] = {
        {"a.bin chosen, OK clicked", 1, false},
        {"b.bin chosen, Enter in the last field", 2, true},
        {"all images chosen, Enter in the last field", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = started();
        loadTable("offline_pins.csv");
        load(kLoadImages, {oddIdentityImage("a.bin", 0x1234, 0xBEEF), oddIdentityImage("b.bin", 0x4321, 0x2345)});
        ASSERT_NE(bytes("a.bin"), bytes("b.bin"));
        choose(kImageCombo, c.entry);
        const int current = d.controller.getSelectedBin(0);
        ASSERT_STREQ(d.controller.getFwIdRecord(current).itoSize, "070");
        const std::string fileName = text(kFwFileName);
        prompt.clear();

        scriptUntouched(c.enter);
        click(kEditId);
        ASSERT_EQ(prompt.modalRuns(), 1);
        EXPECT_TRUE(prompt.texts().empty());
        EXPECT_EQ(opened.revId, current == 0 ? 0xBEEF : 0x2345);
        EXPECT_STREQ(d.controller.getFwIdRecord(current).itoSize, "070");
        EXPECT_EQ(d.controller.getFwIdRecord(current).revId, opened.revId);
        EXPECT_EQ(text(kFwFileName), fileName);
        EXPECT_NE(fileName.find("_070_"), std::string::npos) << fileName;
        // The image the dialog showed is left byte for byte.
        const std::string shown = current == 0 ? "a.bin" : "b.bin";
        EXPECT_EQ(bytes("tmpBinary_" + shown), bytes(shown));
        if (c.entry != 0) {
            EXPECT_EQ(bytes("tmpBinary_a.bin"), bytes("a.bin"));
            EXPECT_EQ(bytes("tmpBinary_b.bin"), bytes("b.bin"));
            EXPECT_EQ(askedOnClose(), Texts{});
            EXPECT_TRUE(d.window().ended);
        } else {
            // The other image takes the first one's fields, task id and
            // RevID included, which here is all it differed in.
            EXPECT_EQ(bytes("tmpBinary_b.bin"), bytes("a.bin"));
            EXPECT_EQ(askedOnClose(),
                      Texts{"The image b.bin has changes that are not saved. Close anyway?"});
            EXPECT_FALSE(d.window().ended);
        }
    }
}

TEST_F(DialogCommandsTest, EditIdLeftAsItWasKeepsTheBytesTheIdentityDoesNotRead)
{
    // Reading keeps only the printable bytes of the ITO vendor and size, so
    // writing the record back would put 0 in every other place.
    struct Case {
        const char* what;
        Bytes vendor;
        Bytes size;
    };
    const Case cases[] = {
        {"vendor AB padded with FF, size 0 gap 7", {0x41, 0x42, 0xFF, 0xFF}, {'0', 0x00, '7'}},
        {"erased vendor and size", {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
        {"vendor A gap B gap, size 0 gap 7", {'A', 0x00, 'B', 0x00}, {'0', 0x00, '7'}},
        {"vendor AB padded with FF, erased size", {0x41, 0x42, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        // 1: a.bin chosen; 0: all images (two with the same identity).
        for (int entry : {1, 0}) {
            SCOPED_TRACE(std::string(c.what) + (entry == 0 ? ", all images" : ", a.bin chosen"));
            CLundraxDlg& d = started();
            loadTable("offline_pins.csv");
            load(kLoadImages, {identityBytesImage("a.bin", c.vendor, c.size),
                               identityBytesImage("b.bin", c.vendor, c.size)});
            choose(kImageCombo, entry);
            prompt.clear();

            scriptUntouched(true);
            click(kEditId);
            ASSERT_EQ(prompt.modalRuns(), 1);
            EXPECT_TRUE(prompt.texts().empty());
            EXPECT_EQ(bytes("tmpBinary_a.bin"), bytes("a.bin"));
            EXPECT_EQ(bytes("tmpBinary_b.bin"), bytes("b.bin"));
            EXPECT_EQ(askedOnClose(), Texts{});
            EXPECT_TRUE(d.window().ended);
        }
    }

    // A field that was changed writes the record as it is: the vendor as its
    // printable characters, 0 after them.
    started();
    loadTable("offline_pins.csv");
    load(kLoadImages, {identityBytesImage("a.bin", {'A', 0x00, 'B', 0xFF}, {'0', 0x00, '7'})});
    choose(kImageCombo, 1);
    scriptFwId({{FwIdField::TaskId, "BEEF"}});
    click(kEditId);
    const Bytes written = bytes("tmpBinary_a.bin");
    EXPECT_EQ(slice(written, static_cast<std::size_t>(kIdAddress) + 4, 4), (Bytes{'A', 'B', 0x00, 0x00}));
    EXPECT_EQ(slice(written, static_cast<std::size_t>(kIdAddress) + 8, 2), (Bytes{0xBE, 0xEF}));
    EXPECT_EQ(askedOnClose(), Texts{"The image a.bin has changes that are not saved. Close anyway?"});
}

TEST_F(DialogCommandsTest, SetValueTakesBothPinOrderTexts)
{
    CLundraxDlg& d = started();
    loadPinOrderTable({pinImage(0x28, 0x28), pinImage(0x28, 0x28)});
    choose(kImageCombo, 2);

    Texts shown;
    auto script = [&](const char* rx, const char* tx, bool ok) {
        prompt.scriptModal([&shown, rx, tx, ok](ModalForm& modal) {
            auto& form = dynamic_cast<PinOrderSetForm&>(modal);
            form.initDialog();
            shown = {form.fieldText(PinOrderField::RxOrder), form.fieldText(PinOrderField::TxOrder)};
            form.setFieldText(PinOrderField::RxOrder, rx);
            form.setFieldText(PinOrderField::TxOrder, tx);
            return ok && form.okClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
    };
    auto order = [&](const char* prefix, int count, int image) {
        std::vector<int> values;
        for (int k = 0; k < count; ++k)
            values.push_back(value(std::string(prefix) + "[" + std::to_string(k) + "]", image));
        return values;
    };

    // Rows past the panel (height 6) show no pin.
    const std::vector<int> initial{0, 1, 2, 3, 4, 5, -1, -1};
    script("5, 4", "1", false);
    click(kSetPinOrder);
    EXPECT_EQ(order("ItoOrder", 8, 1), initial);

    // A number the image's chip has no pin for would go in as no pin at all.
    for (const auto& [rx, tx, told] :
         {std::tuple{"5, 4, 9", "", "Every number of the Rx pin order must be -1 or a pin of the chip REF of b.bin: 0 to 7."},
          std::tuple{"", "1, 6", "Every number of the Tx pin order must be -1 or a pin of the chip REF of b.bin: 0 to 5."}}) {
        script(rx, tx, true);
        click(kSetPinOrder);
        EXPECT_EQ(prompt.texts(), Texts{told});
        prompt.clear();
    }
    EXPECT_EQ(order("ItoOrder", 8, 1), initial);
    EXPECT_EQ(order("TxOrder", 6, 1), (std::vector<int>{0, 1, 2, 3, -1, -1}));

    script("5, 4, 3, 2, 1, 0", "3, 2", true);
    click(kSetPinOrder);
    // The chosen image's orders as the dialog opened: panel height 6, width 4.
    EXPECT_EQ(shown, (Texts{"0, 1, 2, 3, 4, 5", "0, 1, 2, 3"}));
    EXPECT_EQ(order("ItoOrder", 8, 1), (std::vector<int>{5, 4, 3, 2, 1, 0, -1, -1}));
    EXPECT_EQ(order("TxOrder", 6, 1), (std::vector<int>{3, 2, 2, 2, -1, -1}));
    EXPECT_EQ(order("ItoOrder", 8, 0), initial);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_EQ(d.controller.binSelection, 2);
}

TEST_F(DialogCommandsTest, ParmCopyCopiesTheChosenGroupsIntoTheChosenImages)
{
    CLundraxDlg& d = started();
    loadChips({kVY200M, kVY200S, kVY200S});
    for (int image : {0, 1, 2}) {
        edit("TouchLevel", 10 + image, image);
        edit("HoverLevel", 20 + image, image);
    }

    Texts groupsOffered;
    auto script = [&](int source, bool ok) {
        prompt.scriptModal([&groupsOffered, source, ok](ModalForm& modal) {
            auto& form = dynamic_cast<ParameterCopyForm&>(modal);
            form.initDialog();
            groupsOffered = form.entries(CopyList::AvailableGroups);
            form.selectSource(source);
            form.setSelectedRows(CopyList::AvailableImages, {2});
            form.moveSelected(CopyList::AvailableImages, CopyList::ChosenImages);
            form.setSelectedRows(CopyList::AvailableGroups, {0});
            form.moveSelected(CopyList::AvailableGroups, CopyList::ChosenGroups);
            return ok && form.copyClicked() ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
    };

    script(0, false);
    click(kParmCopy);
    EXPECT_EQ(value("TouchLevel", 2), 12);

    script(0, true);
    click(kParmCopy);
    EXPECT_EQ(groupsOffered, (Texts{"Touch", "Order", "Hover"}));
    EXPECT_EQ(value("TouchLevel", 2), 10);
    EXPECT_EQ(value("HoverLevel", 2), 22);
    EXPECT_EQ(value("TouchLevel", 1), 11);
    EXPECT_EQ(d.controller.selectedBins, (std::vector<int>{0, 1, 2}));
    // The copy went into the image's working copy too.
    click(kSaveImages);
    EXPECT_EQ(storedIn("c.bin").touchLevel, 10);
}

} // namespace
