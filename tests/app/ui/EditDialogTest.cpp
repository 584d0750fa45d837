/*
 * Puts the parameter edit dialog on top of a real form and checks both what the dialog shows and
 * what ends up in the form. The fixture fills the form first; open() then builds the dialog from
 * it and waits for an active window, because the field checks run on focus changes. The fixture's
 * tests read the messages from a fake prompt, while the last test lets real message boxes open and
 * answers them as they appear.
 */
#include "app/ui/CParametersSettingDlg.h"
#include "app/ui/ControlNames.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/QtUserPrompt.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <climits>

namespace {

using F = FormField;

class EditDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.setType("int");
        form.setName("MaxX");
        form.setAddress("0x20000000");
        form.setByteOffset("0");
        // A length of 2 conflicts with the type int. The focus test depends on this pair to get a
        // message and a correction to 4.
        form.setByteLength("2");
        form.setDescription("Width");
        form.setBinValue(1280);
        form.setDefaultValue(1920);
        // An off-line table and an image: Bin Value and Default Value editable.
        form.setEditFlags(false, true, true);
    }

    // The edits are found by object name, built from the field's number; the result is null if the
    // dialog has no such edit.
    QLineEdit* edit(F f) const { return dialog->findChild<QLineEdit*>(controlName(static_cast<int>(f))); }

    QString labelOf(QLineEdit* e) const
    {
        // A layout that does not hold the edit gives no label, the cast then yields null, and the
        // search moves on to the next layout.
        for (QFormLayout* layout : dialog->findChildren<QFormLayout*>()) {
            if (auto* label = qobject_cast<QLabel*>(layout->labelForField(e)))
                return label->text();
        }
        return QString();
    }

    // Values the dialog should start with must be set on the form before this call.
    void open()
    {
        dialog = std::make_unique<CParametersSettingDlg>(form);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        // Without an active window no widget has the application's focus, so focus checks made
        // earlier would be unreliable.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }

    // The order matters: members are destroyed in reverse, so the dialog goes before the form it
    // was built on, and the form before its prompt.
    FakeUserPrompt prompt;
    ParameterSettingForm form{prompt};
    std::unique_ptr<CParametersSettingDlg> dialog;
};

} // namespace

TEST_F(EditDialogTest, TheDialogShowsTheFormsFieldsAndStartsInBinValue)
{
    open();
    EXPECT_EQ(dialog->windowTitle(), "Parameter Setting");
    for (F f : ParameterSettingForm::fields()) {
        QLineEdit* e = edit(f);
        ASSERT_NE(e, nullptr) << static_cast<int>(f);
        EXPECT_EQ(e->text().toStdString(), form.fieldText(f)) << static_cast<int>(f);
        EXPECT_EQ(e->isReadOnly(), form.isReadOnly(f)) << static_cast<int>(f);
        EXPECT_EQ(labelOf(e).toStdString(), ParameterSettingForm::labelOf(f));
    }
    EXPECT_EQ(edit(F::BinValue)->text(), "1280");
    EXPECT_FALSE(edit(F::BinValue)->isReadOnly());
    EXPECT_TRUE(edit(F::NewValue)->isReadOnly());
    EXPECT_EQ(QApplication::focusWidget(), edit(F::BinValue));
    EXPECT_EQ(edit(F::BinValue)->selectedText(), "1280");
    EXPECT_EQ(dialog->findChild<QPushButton*>(controlName(kFormOkButton))->text(), "Ok");
    EXPECT_EQ(dialog->findChild<QPushButton*>(controlName(kFormCancelButton))->text(), "Cancel");
}

TEST_F(EditDialogTest, TheFieldsInAndAboveTheGroupBoxFormOneColumnWideEnoughForADescription)
{
    form.setDescription("Release threshold of a touch");
    open();
    // Mapping to the dialog gives all edits the same coordinates, whichever parent widget they sit
    // in.
    const QRect first(edit(F::Type)->mapTo(dialog.get(), QPoint(0, 0)), edit(F::Type)->size());
    for (F f : ParameterSettingForm::fields()) {
        const QRect field(edit(f)->mapTo(dialog.get(), QPoint(0, 0)), edit(f)->size());
        EXPECT_EQ(field.left(), first.left()) << static_cast<int>(f);
        EXPECT_EQ(field.right(), first.right()) << static_cast<int>(f);
    }
    QLineEdit* description = edit(F::Description);
    EXPECT_GE(description->contentsRect().width(), description->fontMetrics().horizontalAdvance(description->text()));
}

TEST_F(EditDialogTest, LeavingAFieldRunsItsCheckAndShowsTheCorrection)
{
    open();
    // The type field (read-only) checks against the length when the focus
    // passes through it.
    edit(F::Type)->setFocus();
    edit(F::Description)->setFocus();
    EXPECT_EQ(prompt.texts(), (std::vector<std::string>{"Parameter Type int and \n Byte Length 2 conflict"}));
    // The check of one field corrects another: leaving Type changes the length from 2 to 4, and
    // that edit must show it too.
    EXPECT_EQ(edit(F::ByteLength)->text(), "4");

    // Typing reaches the form; leaving Description cuts it to 250.
    QTest::keyClicks(edit(F::Description), QString(260, 'x'));
    // setFocus() does not select the old text, so the 260 typed characters join the 5 of "Width".
    // The 265 shows that nothing is cut while the edit still has the focus.
    EXPECT_EQ(form.fieldText(F::Description).size(), 265u);
    edit(F::DefaultValue)->setFocus();
    EXPECT_EQ(prompt.texts().back(), "Description length exceed limit\nAuto truncate");
    EXPECT_EQ(edit(F::Description)->text().size(), 250);
    EXPECT_EQ(prompt.texts().size(), 2u);
}

TEST_F(EditDialogTest, OkKeepsTheDialogOpenForAValueThatIsNotANumber)
{
    open();
    QLineEdit* bin = edit(F::BinValue);
    bin->selectAll();
    QTest::keyClicks(bin, "12abc");
    auto* ok = dialog->findChild<QPushButton*>(controlName(kFormOkButton));
    ok->click();
    EXPECT_EQ(prompt.texts().back(), "Bin Value is not a decimal number");
    EXPECT_TRUE(dialog->isVisible());
    // 0 is also the value of QDialog::Rejected, so only together with the visibility check does it
    // show that the dialog is still open.
    EXPECT_EQ(dialog->result(), 0);

    bin->selectAll();
    QTest::keyClick(bin, Qt::Key_Delete);
    ok->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // An emptied Bin Value is accepted, unlike "12abc", and the form then holds INT_MAX for it.
    // The untouched Default Value keeps its 1920.
    EXPECT_EQ(form.getBinValue(), INT_MAX);
    EXPECT_EQ(form.getDefaultValue(), 1920);
}

// With real message boxes: the box a check opens takes the focus from the
// field that was about to get it, and that runs no second check.
TEST(EditDialogWithBoxes, ACheckShowsOneBoxAndTheFieldTakesTheCorrection)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    ParameterSettingForm form(prompt);
    form.setType("long");
    form.setByteLength("2");
    form.setByteOffset("9");   // its own check would complain too
    form.setEditFlags(false, true, true);
    CParametersSettingDlg dialog(form);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    std::vector<std::string> boxes;
    ModalAnswerer answerer([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        boxes.push_back(box->text().toStdString());
        // The wait below ends only when no modal widget is left, so each box has to be closed
        // here.
        box->button(QMessageBox::Ok)->click();
    });
    auto* type = dialog.findChild<QLineEdit*>(controlName(static_cast<int>(F::Type)));
    auto* offset = dialog.findChild<QLineEdit*>(controlName(static_cast<int>(F::ByteOffset)));
    type->setFocus();
    offset->setFocus();
    // There is no modal widget before the first box opens either, so the wait also asks for a
    // recorded box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr && !boxes.empty(); }));
    EXPECT_EQ(boxes, (std::vector<std::string>{"Warning :Unknown Parameter Type : long"}));
    EXPECT_EQ(type->text(), "short");
    EXPECT_EQ(form.getType(), "short");
}
