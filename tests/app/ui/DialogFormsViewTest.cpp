/*
 * Drives the firmware ID, parameter copy and pin order dialogs with key strokes, focus changes and
 * button clicks, then compares the widgets with the form behind the dialog. A form holds the data
 * and the rules; its dialog is built over a reference to it and passes typing, selections and
 * clicks on. Widgets are found by the object name that controlName makes from a control id, so
 * form fields, lists and buttons share one way of lookup. In the firmware ID dialog a changed
 * field is checked when the focus leaves it or Enter is pressed, so these tests need an active
 * window before they type. A result is read from the form once its dialog has closed.
 */
#include "app/ui/ControlNames.h"
#include "app/ui/DialogButtons.h"
#include "app/ui/DlgEditFwId.h"
#include "app/ui/ParameterCopyDlg.h"
#include "app/ui/PinOrderSetDlg.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/QtUserPrompt.h"
#include "tests/app/model/dialogs/DialogFormsTestSupport.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

using F = FwIdField;
using P = PinOrderField;

// Focus moves between fields, and the checks that hang on them, need the window to be the active
// one, so this asks for activation and waits for it. The template keeps the concrete dialog type.
// A failed assertion ends only this helper, and the calling test goes on.
template <class Dialog>
void showActive(Dialog& dialog)
{
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
}

// The label is looked up through the form layouts because it is the layout that pairs a label with
// its field. The first layout that knows the field wins; a field without a label in any of them
// gives an empty string.
QString labelOf(QWidget* dialog, QWidget* field)
{
    for (QFormLayout* layout : dialog->findChildren<QFormLayout*>()) {
        if (auto* label = qobject_cast<QLabel*>(layout->labelForField(field)))
            return label->text();
    }
    return QString();
}

// The entries come in row order and as std::string, so the result compares directly with what a
// form's entries() returns, order included.
std::vector<std::string> itemsOf(QListWidget* list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i)
        items.push_back(list->item(i)->text().toStdString());
    return items;
}

// The members are declared in order of dependence: the form refers to the prompt and the dialog to
// the form. Destruction runs backwards, so the dialog goes first and never outlives the form under
// it.
class FwIdDialogTest : public ::testing::Test {
protected:
    void SetUp() override { openWith(sampleRecord()); }

    // Can be called again inside a test to start over with another record. The old dialog is
    // destroyed before the form is refilled, and the new one is built once the form holds the
    // record, the chip model and the build count.
    void openWith(const FwIdRecord& record)
    {
        dialog.reset();
        form.setRecord(record);
        form.setChipModel(kChipKez);
        form.setBuildCount(7);
        dialog = std::make_unique<DlgEditFwId>(form);
        showActive(*dialog);
    }

    // The field's enum value doubles as its control id. The result is null if the dialog has no
    // line edit of that name, which the first test asserts against for every field.
    QLineEdit* edit(F f) const { return dialog->findChild<QLineEdit*>(controlName(static_cast<int>(f))); }

    // Types into the field that has the focus, replacing its text.
    void typeInto(F f, const QString& text)
    {
        // Taking the focus also makes the previous field lose it, so a changed field left behind
        // is checked before the first key arrives here.
        edit(f)->setFocus();
        edit(f)->selectAll();
        // Keys are sent one at a time through the widget, so its own input handling applies, which
        // setText would bypass.
        QTest::keyClicks(edit(f), text);
    }

    FakeUserPrompt prompt;
    FwIdEditForm form{prompt};
    std::unique_ptr<DlgEditFwId> dialog;
};

} // namespace

TEST_F(FwIdDialogTest, ShowsTheFormsFieldsWithOnlyTheEditableOnesEnabled)
{
    EXPECT_EQ(dialog->windowTitle(), "Firmware ID");
    // Walking the form's own field list means that a field added there without a line edit in the
    // dialog fails here.
    for (F f : FwIdEditForm::fields()) {
        QLineEdit* e = edit(f);
        ASSERT_NE(e, nullptr) << static_cast<int>(f);
        EXPECT_EQ(e->text().toStdString(), form.fieldText(f)) << static_cast<int>(f);
        EXPECT_EQ(e->isEnabled(), FwIdEditForm::isEditable(f)) << static_cast<int>(f);
        // The version and the minor version share the row "Version ID:".
        if (f != F::MinorVersionId && f != F::VersionId)
            EXPECT_EQ(labelOf(dialog.get(), e).toStdString(), FwIdEditForm::labelOf(f));
    }
    EXPECT_EQ(edit(F::ChipType)->text(), "SLV1");
    EXPECT_EQ(edit(F::HvddChipId)->text(), "Nolk");
    EXPECT_EQ(edit(F::Vid)->text(), "4C44");
    // The record stores three characters without a point. \" 55\" is shown with a point before the
    // last one and keeps its leading blank.
    EXPECT_EQ(edit(F::ItoSize)->text(), " 5.5");
    EXPECT_EQ(edit(F::BuildCount)->text(), "7");
    // The minor version's own label is there but hidden.
    bool hiddenMinorLabel = false;
    bool versionLabel = false;
    // The flags are collected over all labels with |=, so one match anywhere is enough. isHidden()
    // asks whether the label itself was hidden, which a label in a visible dialog is only when
    // something hid it.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        hiddenMinorLabel |= label->text() == "Minor Version ID:" && label->isHidden();
        versionLabel |= label->text() == "Version ID:" && label->isVisible();
    }
    EXPECT_TRUE(hiddenMinorLabel);
    EXPECT_TRUE(versionLabel);
    auto* ok = dialog->findChild<QPushButton*>(controlName(kOkButtonId));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), "OK");
    // Being the default button is what lets Enter in a field accept the dialog, as the tests below
    // rely on.
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(dialog->findChild<QPushButton*>(controlName(kCancelButtonId))->text(), "Cancel");
}

TEST_F(FwIdDialogTest, LeavingAFieldRunsItsCheckAndShowsTheOutcome)
{
    // The field is read as hex, so 10000 is 65536, one more than 16 bits hold. Typing it is
    // allowed; the refusal comes when the focus moves on, and the field then falls back to 12AB.
    typeInto(F::TaskId, "10000");
    EXPECT_EQ(form.fieldText(F::TaskId), "10000");   // typing reaches the form
    edit(F::Pid)->setFocus();
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{FwIdEditForm::kTaskIdTooLarge});
    EXPECT_EQ(edit(F::TaskId)->text(), "12AB");

    typeInto(F::VersionId, "2");
    // An accepted version rebuilds the RevID with the version in the high byte and the minor
    // version in the low one: 2 and 3 give 0203.
    edit(F::Attribute)->setFocus();
    EXPECT_EQ(edit(F::RevId)->text(), "0203");
    typeInto(F::MinorVersionId, "10");   // Kez: below 0x10
    edit(F::Attribute)->setFocus();
    EXPECT_EQ(prompt.texts().back(), FwIdEditForm::kMinorTooLargeKez);
    EXPECT_EQ(edit(F::MinorVersionId)->text(), "03");
    EXPECT_EQ(form.getRecord().versionId, 2);
    EXPECT_EQ(form.getRecord().minorVersionId, 3);
    // Two refusals, two messages: the accepted version added none.
    EXPECT_EQ(prompt.texts().size(), 2u);
}

TEST_F(FwIdDialogTest, EnterInAChangedFieldChecksItBeforeClosing)
{
    typeInto(F::Pid, "10000");
    // Enter does not move the focus away, so the check has to run on the key itself. A refusal
    // brings back 5678 and keeps the dialog open for another try.
    QTest::keyClick(edit(F::Pid), Qt::Key_Return);
    EXPECT_EQ(prompt.texts(), std::vector<std::string>{FwIdEditForm::kPidTooLarge});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(edit(F::Pid)->text(), "5678");

    typeInto(F::Pid, "abcd");
    QTest::keyClick(edit(F::Pid), Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(form.getRecord().pid, 0xABCD);
    // Still the one message from the first try: the second value passed its check and closed the
    // dialog with the same key.
    EXPECT_EQ(prompt.texts().size(), 1u);
}

TEST_F(FwIdDialogTest, TabbingThroughEveryFieldThenEnterChangesNothing)
{
    // ITO size "070" (shown "07.0") and a RevID that is not version and minor
    // version combined: checking a field would change the record.
    FwIdRecord odd = sampleRecord();
    put(odd.itoSize, "070");
    odd.revId = 0xBEEF;
    openWith(odd);
    // The texts are noted before any key is sent, to be compared after the dialog has closed.
    std::vector<std::string> texts;
    for (F f : FwIdEditForm::fields())
        texts.push_back(edit(f)->text().toStdString());

    // Disabled fields take no focus, so Tab is expected to stop at just the editable ones, in the
    // order of fields().
    std::vector<F> editable;
    for (F f : FwIdEditForm::fields()) {
        if (FwIdEditForm::isEditable(f))
            editable.push_back(f);
    }
    edit(editable.front())->setFocus();
    for (F f : editable) {
        // Checks the tab order on the way: each Tab must have landed on the next editable field,
        // or the following key would go to the wrong place.
        ASSERT_TRUE(edit(f)->hasFocus()) << static_cast<int>(f);
        QTest::keyClick(edit(f), f == editable.back() ? Qt::Key_Return : Qt::Key_Tab);
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(prompt.texts().empty());
    // Accepting hides the dialog but does not destroy it, so its fields can still be read.
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(edit(FwIdEditForm::fields()[i])->text().toStdString(), texts[i]) << i;
    const FwIdRecord r = form.getRecord();
    EXPECT_STREQ(r.itoSize, "070");
    EXPECT_EQ(r.revId, 0xBEEF);
    EXPECT_STREQ(r.itoVendor, odd.itoVendor);
    EXPECT_EQ(r.taskId, odd.taskId);
    EXPECT_EQ(r.versionId, odd.versionId);
    EXPECT_EQ(r.minorVersionId, odd.minorVersionId);
    EXPECT_EQ(r.pid, odd.pid);
    EXPECT_STREQ(r.attribute, odd.attribute);

    // A field changed on the way is still checked when it is left.
    openWith(odd);
    typeInto(F::ItoSize, "5.5");
    QTest::keyClick(edit(F::ItoSize), Qt::Key_Tab);
    EXPECT_TRUE(edit(F::VersionId)->hasFocus());
    // The accepted 5.5 is stored without its point and padded to three characters, giving \" 55\".
    EXPECT_STREQ(form.getRecord().itoSize, " 55");
    // The focus has only arrived in the version field, whose check has not run, so the odd RevID
    // is not rebuilt.
    EXPECT_EQ(edit(F::RevId)->text(), "BEEF");
}

// Escape rejects the dialog while the typed text is still pending. No check means no message, and
// the record keeps its QXO.
TEST_F(FwIdDialogTest, EscapeClosesWithoutCheckingThePendingField)
{
    typeInto(F::ItoVendor, "TOOLONG");
    QTest::keyClick(edit(F::ItoVendor), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_STREQ(form.getRecord().itoVendor, "QXO");
}

// With real message boxes: the box of a refused value takes the focus from
// the next field, and that runs no second check.
TEST(FwIdDialogWithBoxes, ARefusedValueShowsOneBox)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    FwIdEditForm form(prompt);
    form.setRecord(sampleRecord());
    DlgEditFwId dialog(form);
    showActive(dialog);
    std::vector<std::string> boxes;
    // The answerer must be in place before the focus moves, because the refusal opens a modal box
    // that needs someone to press OK. It notes every box it closes, so a second one would show up
    // in the list.
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxes.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
    });
    auto* size = dialog.findChild<QLineEdit*>(controlName(static_cast<int>(F::ItoSize)));
    auto* vendor = dialog.findChild<QLineEdit*>(controlName(static_cast<int>(F::ItoVendor)));
    size->setFocus();
    size->selectAll();
    QTest::keyClicks(size, "1.23");
    vendor->setFocus();
    // Waits until a box has been seen and none is open any more. Checking only for no open box
    // could succeed before the first one appears.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr && !boxes.empty(); }));
    EXPECT_EQ(boxes, std::vector<std::string>{FwIdEditForm::kSizeTooLong});
    EXPECT_EQ(size->text(), " 5.5");
    EXPECT_STREQ(form.getRecord().itoSize, " 55");
}

namespace {

// Adds lookup by control id to the form fixture, which supplies the controller and the sample
// table and images. Both helpers return null when the dialog has no such widget.
class DialogViewsTest : public DialogFormsTest {
protected:
    QListWidget* list(QWidget& dialog, CopyList l) const
    {
        return dialog.findChild<QListWidget*>(controlName(static_cast<int>(l)));
    }
    QPushButton* button(QWidget& dialog, int id) const
    {
        return dialog.findChild<QPushButton*>(controlName(id));
    }
};

} // namespace

TEST_F(DialogViewsTest, TheCopyDialogShowsTheListsAndForwardsMovesAndTheSource)
{
    loadTableAndImages(1);
    ParameterCopyForm form(*controller);
    ParameterCopyDlg dialog(form);
    showActive(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Select parameter tabs to copy");
    auto* source = dialog.findChild<QComboBox*>(controlName(ParameterCopyForm::kSourceCombo));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->count(), 3);
    EXPECT_EQ(source->currentIndex(), 1);
    EXPECT_EQ(itemsOf(list(dialog, CopyList::AvailableImages)), form.entries(CopyList::AvailableImages));
    EXPECT_EQ(itemsOf(list(dialog, CopyList::AvailableGroups)), form.entries(CopyList::AvailableGroups));
    // Extended selection matters for the moves below: in a single selection list, choosing the
    // second group would drop the first.
    EXPECT_EQ(list(dialog, CopyList::AvailableGroups)->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (int id : ParameterCopyForm::kMoveButtons)
        EXPECT_EQ(button(dialog, id)->text().toStdString(), ParameterCopyForm::captionOf(id)) << id;

    // Selecting in a list and pressing its button moves the entries.
    QListWidget* groups = list(dialog, CopyList::AvailableGroups);
    groups->item(3)->setSelected(true);   // "Touch"
    groups->item(0)->setSelected(true);   // "Panel"
    // Selected in the order 3, 0 but reported as 0, 3: the form goes by row, so the moved groups
    // also arrive as Panel, Touch.
    EXPECT_EQ(form.selectedRows(CopyList::AvailableGroups), (std::vector<int>{0, 3}));
    button(dialog, ParameterCopyForm::kAddGroups)->click();
    EXPECT_EQ(itemsOf(list(dialog, CopyList::ChosenGroups)), (std::vector<std::string>{"Panel", "Touch"}));
    EXPECT_EQ(itemsOf(groups), (std::vector<std::string>{"ITOOrder", "TxOrder", "all"}));
    button(dialog, ParameterCopyForm::kAddAllImages)->click();
    EXPECT_EQ(list(dialog, CopyList::AvailableImages)->count(), 0);

    // The choice reaches the form's sourceSelection() at once, while getSourceIndex() is read as
    // the result after the dialog is accepted. After Cancel it is -1, as the last test checks.
    source->setCurrentIndex(2);
    EXPECT_EQ(form.sourceSelection(), 2);
    button(dialog, kOkButtonId)->click();   // Copy
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form.getSourceIndex(), 2);
    EXPECT_EQ(form.getDestinations(), (std::vector<int>{0, 1, 0, 1, 2}));
    EXPECT_EQ(form.getGroupNames(), (std::vector<std::string>{"Panel", "Touch"}));
}

TEST_F(DialogViewsTest, ThePinOrderDialogShowsTheTextsAndForwardsTypingAndButtons)
{
    loadTableAndImages(0);
    PinOrderSetForm form(*controller);
    PinOrderSetDlg dialog(form);
    showActive(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Set Pin Order");
    EXPECT_EQ(dialog.orderEdit(P::RxOrder)->toPlainText(), "7, 6, 5, 4, 3, 2");
    EXPECT_EQ(dialog.orderEdit(P::TxOrder)->toPlainText(), "0, 1, 2, 3");
    EXPECT_EQ(dialog.numberEdit(P::LastRx)->text(), "255");
    std::vector<std::string> labels;
    // All label texts are gathered first, since the search below asks only that a field's label
    // exists somewhere in the dialog.
    for (QLabel* label : dialog.findChildren<QLabel*>())
        labels.push_back(label->text().toStdString());
    for (P f : PinOrderSetForm::fields())
        EXPECT_NE(std::find(labels.begin(), labels.end(), PinOrderSetForm::labelOf(f)), labels.end())
            << PinOrderSetForm::labelOf(f);

    // The number fields take integers only.
    QLineEdit* first = dialog.numberEdit(P::FirstRx);
    first->setFocus();
    first->selectAll();
    // The letter is refused as it is typed and the digit kept, so a3 leaves 3.
    QTest::keyClicks(first, "a3");
    EXPECT_EQ(first->text(), "3");
    QLineEdit* last = dialog.numberEdit(P::LastRx);
    last->setFocus();
    last->selectAll();
    QTest::keyClicks(last, "5");
    // Auto assign replaces the Rx order with the run from the first to the last number: 3 to 5
    // gives 3, 4, 5, and nothing of the old 7 to 2 remains.
    button(dialog, PinOrderSetForm::kAutoAssignButton)->click();
    EXPECT_EQ(dialog.orderEdit(P::RxOrder)->toPlainText(), "3, 4, 5");

    QPlainTextEdit* tx = dialog.orderEdit(P::TxOrder);
    tx->setFocus();
    tx->selectAll();
    QTest::keyClicks(tx, "9");
    EXPECT_EQ(form.fieldText(P::TxOrder), "9");
    for (auto [field, number] : {std::pair{P::FirstTx, "1"}, std::pair{P::LastTx, "2"}}) {
        dialog.numberEdit(field)->setFocus();
        dialog.numberEdit(field)->selectAll();
        QTest::keyClicks(dialog.numberEdit(field), number);
    }
    // Add, unlike auto assign, appends its run to the text already there: 9 followed by 1 to 2
    // gives 9, 1, 2.
    button(dialog, PinOrderSetForm::kAddButton)->click();
    EXPECT_EQ(tx->toPlainText(), "9, 1, 2");

    button(dialog, kOkButtonId)->click();   // Set Value
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(form.getRxOrderText(), "3, 4, 5");
    EXPECT_EQ(form.getTxOrderText(), tx->toPlainText().toStdString());
}

// Each form runs modally in its own view; Cancel hands nothing back.
TEST_F(DialogViewsTest, EachFormRunsInItsViewAndCancelLeavesItsResultEmpty)
{
    loadTableAndImages(0);
    QtUiDispatcher ui;
    QtUserPrompt qtPrompt(ui);
    QString title;
    // The user changes something, then cancels.
    ModalAnswerer answerer([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* list = modal->findChild<QListWidget*>(controlName(static_cast<int>(CopyList::AvailableGroups))))
            list->item(0)->setSelected(true);
        for (int id : {ParameterCopyForm::kAddGroups, PinOrderSetForm::kAutoAssignButton}) {
            if (auto* b = modal->findChild<QPushButton*>(controlName(id)))
                b->click();
        }
        modal->findChild<QPushButton*>(controlName(kCancelButtonId))->click();
    });

    ParameterCopyForm copy(*controller);
    // Starts as Ok, so the Cancel expected below can only have come from runModal.
    PromptAnswer answer = PromptAnswer::Ok;
    // runModal returns only after the dialog has closed, so it runs beside the event loop in which
    // the answerer presses Cancel.
    ASSERT_TRUE(runBesideEventLoop([&] { answer = qtPrompt.runModal(copy); }));
    EXPECT_EQ(answer, PromptAnswer::Cancel);
    EXPECT_EQ(title, "Select parameter tabs to copy");
    // A group had been added before Cancel, yet the form reports no source (-1) and no groups:
    // moves made in the lists count only once the dialog is accepted.
    EXPECT_EQ(copy.getSourceIndex(), -1);
    EXPECT_TRUE(copy.getGroupNames().empty());

    PinOrderSetForm pins(*controller);
    answer = PromptAnswer::Ok;
    ASSERT_TRUE(runBesideEventLoop([&] { answer = qtPrompt.runModal(pins); }));
    EXPECT_EQ(answer, PromptAnswer::Cancel);
    EXPECT_EQ(title, "Set Pin Order");

    FwIdEditForm id(qtPrompt);
    id.setRecord(sampleRecord());
    answer = PromptAnswer::Ok;
    ASSERT_TRUE(runBesideEventLoop([&] { answer = qtPrompt.runModal(id); }));
    EXPECT_EQ(answer, PromptAnswer::Cancel);
    EXPECT_EQ(title, "Firmware ID");
}
