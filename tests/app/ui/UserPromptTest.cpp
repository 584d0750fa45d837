/*
 * Calls the prompt from a worker thread while the UI thread runs its event loop, and checks that
 * the right window opens and that the user's answer gets back to the caller. A ModalAnswerer plays
 * the user: it notes what the open window shows and then clicks or types, which closes the window
 * and lets the waiting call return. Message boxes are tested from a table of button sets, keys and
 * answers, and a form by typing a new value into its view.
 */
#include "app/model/dialogs/EditValueForm.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/QtUserPrompt.h"
#include "app/ui/ControlNames.h"
#include "tests/app/ui/QtTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

namespace {

struct Shown {
    QString text;
    QString title;
    QList<QMessageBox::StandardButton> buttons;
    bool onUiThread = false;
};

} // namespace

TEST(QtUserPrompt, AMessageFromAWorkerIsShownOnTheUiThreadAndAnswered)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    struct Case {
        PromptButtons buttons;
        QMessageBox::StandardButton click;   // NoButton: `key` is pressed instead
        PromptAnswer answer;
        QList<QMessageBox::StandardButton> offered;
        // Read only when `click` is NoButton; a row that names no key gets Escape.
        Qt::Key key = Qt::Key_Escape;
    };
    // Escape answers Cancel where there is a Cancel button and No where there are only Yes and No.
    const std::vector<Case> cases = {
        {PromptButtons::Ok, QMessageBox::Ok, PromptAnswer::Ok, {QMessageBox::Ok}},
        {PromptButtons::OkCancel, QMessageBox::Cancel, PromptAnswer::Cancel, {QMessageBox::Ok, QMessageBox::Cancel}},
        {PromptButtons::YesNo, QMessageBox::Yes, PromptAnswer::Yes, {QMessageBox::Yes, QMessageBox::No}},
        {PromptButtons::YesNo, QMessageBox::NoButton, PromptAnswer::No, {QMessageBox::Yes, QMessageBox::No}},
        {PromptButtons::YesNoCancel, QMessageBox::NoButton, PromptAnswer::Cancel,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
        {PromptButtons::YesNoCancel, QMessageBox::No, PromptAnswer::No,
         {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}},
        // Enter presses the default button: the first, or No where Yes loses work.
        {PromptButtons::YesNo, QMessageBox::NoButton, PromptAnswer::Yes, {QMessageBox::Yes, QMessageBox::No},
         Qt::Key_Return},
        {PromptButtons::YesNoDefaultNo, QMessageBox::NoButton, PromptAnswer::No, {QMessageBox::Yes, QMessageBox::No},
         Qt::Key_Return},
        {PromptButtons::YesNoDefaultNo, QMessageBox::Yes, PromptAnswer::Yes, {QMessageBox::Yes, QMessageBox::No}},
        {PromptButtons::YesNoDefaultNo, QMessageBox::NoButton, PromptAnswer::No, {QMessageBox::Yes, QMessageBox::No}},
    };
    for (const Case& c : cases) {
        Shown shown;
        // Made anew for each case, so that it refers to this case's `c` and `shown`. Declared
        // after `shown`, it is destroyed before it.
        ModalAnswerer answerer([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            shown.text = box->text();
            shown.title = box->windowTitle();
            shown.onUiThread = QThread::currentThread() == qApp->thread();
            for (QAbstractButton* b : box->buttons())
                shown.buttons.append(box->standardButton(b));
            if (c.click == QMessageBox::NoButton)
                QTest::keyClick(box, c.key);
            else
                box->button(c.click)->click();
        });
        PromptAnswer answer = PromptAnswer::Ok;
        ASSERT_TRUE(runBesideEventLoop([&] { answer = prompt.ask("Device connection failed", c.buttons, "Lundrax"); }));
        EXPECT_EQ(answer, c.answer);
        EXPECT_EQ(shown.text, "Device connection failed");
        EXPECT_EQ(shown.title, "Lundrax");
        EXPECT_TRUE(shown.onUiThread);
        // Both lists are sorted, so the check is about which buttons are offered and not about
        // their order.
        std::sort(shown.buttons.begin(), shown.buttons.end());
        QList<QMessageBox::StandardButton> offered = c.offered;
        std::sort(offered.begin(), offered.end());
        EXPECT_EQ(shown.buttons, offered);
    }
}

TEST(QtUserPrompt, AFormRunsModallyInTheViewRegisteredForIt)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    EditValueForm form;
    form.setValue(5);
    QString shownValue;
    ModalAnswerer answerer([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Dialog");
        ASSERT_NE(modal->findChild<QLabel*>(), nullptr);
        EXPECT_EQ(modal->findChild<QLabel*>()->text(), "New Value:");
        auto* edit = modal->findChild<QLineEdit*>(controlName(EditValueForm::kValueField));
        ASSERT_NE(edit, nullptr);
        shownValue = edit->text();
        // With the old text selected, the typed keys replace the 5 instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, "-17");
        modal->findChild<QPushButton*>(controlName(EditValueForm::kOkButton))->click();
    });
    // Starts as Cancel, so the Ok expected below can only come from the call.
    PromptAnswer answer = PromptAnswer::Cancel;
    ASSERT_TRUE(runBesideEventLoop([&] { answer = prompt.runModal(form); }));
    EXPECT_EQ(answer, PromptAnswer::Ok);
    EXPECT_EQ(shownValue, "5");
    // The form was given the number 5 but gives its value back as the text that was typed.
    EXPECT_EQ(form.getValue(), "-17");

    // A form no view is registered for is cancelled without a window.
    struct Unknown : ModalForm {
    } unknown;
    // Called on the test's own thread without an event loop beside it, since no window opens that
    // would have to be answered.
    EXPECT_EQ(prompt.runModal(unknown), PromptAnswer::Cancel);
}
