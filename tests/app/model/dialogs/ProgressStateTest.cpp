/*
 * Checks the state behind a progress window as messages and setters change it, and how an edit
 * form passes a value to its field and back. Each progress case runs its calls on a new
 * ProgressState, then compares the text, bar position, bar limit, full range and visibility.
 */
#include "app/model/dialogs/EditValueForm.h"
#include "app/model/dialogs/ProgressState.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

TEST(ProgressState, MessagesSetTheTextTheBarAndTheWindowsVisibility)
{
    struct Case {
        const char* what;
        std::function<void(ProgressState&)> run;
        std::string text;
        // rangeMax keeps the full range that the text shows, while barMax is the limit the
        // position is held to. Before a range is set they are 0 and 100.
        int pos, barMax, rangeMax;
        bool visible;
    };
    // With a range of 70000 the bar limit is 70000 - 65536 = 4464. Step 69999 is held to that
    // limit, not cut to 16 bits itself, which would give 4463. The text keeps the full numbers.
    const std::vector<Case> cases = {
        {"new window", [](ProgressState&) {}, "Please wait...", 0, 100, 0, false},
        {"a step within the range",
         [](ProgressState& s) {
             s.setRange(250);
             s.handleMessage(WM_PROGRESS_STEP, 17);
         },
         "Please waiting... 17 / 250", 17, 250, 250, false},
        {"a step past the range keeps its number in the text",
         [](ProgressState& s) {
             s.setRange(250);
             s.handleMessage(WM_PROGRESS_STEP, 300);
         },
         "Please waiting... 300 / 250", 250, 250, 250, false},
        {"a step before any range",
         [](ProgressState& s) { s.handleMessage(WM_PROGRESS_STEP, 5); }, "Please waiting... 5 / 0", 0, 100, 0,
         false},
        {"the bar takes the low 16 bits of the range",
         [](ProgressState& s) {
             s.setRange(70000);
             s.handleMessage(WM_PROGRESS_STEP, 69999);
         },
         "Please waiting... 69999 / 70000", 4464, 4464, 70000, false},
        {"show, then done keeps text and bar",
         [](ProgressState& s) {
             // The next step message replaces this text, and the done message afterwards only
             // hides the window.
             s.setText("Reading parameter values, please waiting...");
             s.setRange(3);
             s.handleMessage(WM_PROGRESS_SHOW, 0);
             s.handleMessage(WM_PROGRESS_STEP, 2);
             s.handleMessage(WM_PROGRESS_DONE, 0);
         },
         "Please waiting... 2 / 3", 2, 3, 3, false},
        {"shown", [](ProgressState& s) { s.handleMessage(WM_PROGRESS_SHOW, 0); }, "Please wait...", 0, 100, 0,
         true},
        {"a position is held within the bar",
         [](ProgressState& s) {
             s.setRange(10);
             s.setPos(-4);
         },
         "Please wait...", 0, 10, 10, false},
    };
    for (const Case& c : cases) {
        ProgressState s;
        c.run(s);
        EXPECT_EQ(s.text(), c.text) << c.what;
        EXPECT_EQ(s.pos(), c.pos) << c.what;
        EXPECT_EQ(s.barMax(), c.barMax) << c.what;
        EXPECT_EQ(s.rangeMax(), c.rangeMax) << c.what;
        EXPECT_EQ(s.visible(), c.visible) << c.what;
    }
}

TEST(ProgressState, HandlersAnswerOneAndOtherMessagesZero)
{
    ProgressState s;
    EXPECT_EQ(s.handleMessage(WM_PROGRESS_SHOW, 0), 1);
    EXPECT_EQ(s.handleMessage(WM_PROGRESS_STEP, 1), 1);
    EXPECT_EQ(s.handleMessage(WM_PROGRESS_DONE, 0), 1);
    // 1024 and 1028 lie directly on either side of the three handled numbers, so a handler that
    // took too wide a range would fail here.
    EXPECT_EQ(s.handleMessage(1024, 0), 0);
    EXPECT_EQ(s.handleMessage(1028, 0), 0);
    EXPECT_EQ(WM_PROGRESS_STEP, 1025);
    EXPECT_EQ(WM_PROGRESS_SHOW, 1026);
    EXPECT_EQ(WM_PROGRESS_DONE, 1027);
}

TEST(EditValueForm, ShowsTheValueAndTakesTheFieldOnOk)
{
    EditValueForm form;
    form.setValue(-42);
    // Copies the value into the field, so the value has to be set first.
    form.initDialog();
    EXPECT_EQ(form.fieldText(), "-42");
    form.setFieldText("17");
    // Typing changes only the field; getValue() keeps the old value until okClicked() takes the
    // field over.
    EXPECT_EQ(form.getValue(), "-42");
    form.okClicked();
    EXPECT_EQ(form.getValue(), "17");
    form.setValue(std::string("text"));
    EXPECT_EQ(form.getValue(), "text");
}
