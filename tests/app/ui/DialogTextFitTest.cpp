// Every dialog of the program besides the main window, in the program's
// dialog font: each button's, check box's, label's and group frame's caption
// shows whole, and the dialog fits a 1024 x 768 screen.

#include "app/model/dialogs/AboutForm.h"
#include "app/model/diff/CDiffDlg.h"
#include "app/model/dialogs/DiffParmEditForm.h"
#include "app/model/dialogs/EditValueForm.h"
#include "app/model/maindialog/MainDialogResource.h"
#include "app/model/dialogs/ParameterSettingForm.h"
#include "app/ui/CAboutDlg.h"
#include "app/ui/CDiffDlgView.h"
#include "app/ui/CEditValueDlg.h"
#include "app/ui/CParametersSettingDlg.h"
#include "app/ui/CProgressDlg.h"
#include "app/ui/DiffParmEditDlg.h"
#include "app/ui/DlgEditFwId.h"
#include "app/ui/ParameterCopyDlg.h"
#include "app/ui/PinOrderSetDlg.h"
#include "app/ui/QtUiDispatcher.h"
#include "tests/app/model/dialogs/DialogFormsTestSupport.h"
#include "tests/app/ui/QtTestSupport.h"
#include "tests/app/ui/TextFit.h"

namespace {

// The base fixture supplies the prompt, the controller and the sample data; check() shows a
// finished dialog and measures it.
class DialogTextFitTest : public DialogFormsTest {
protected:
    // Shows the dialog on the 1024 x 768 screen and checks it there.
    void check(QWidget& dialog)
    {
        QScreen* small = screenNamed(kSmallScreen);
        ASSERT_NE(small, nullptr);
        // The screen is set before show() so that the window opens on the small screen and is laid
        // out there.
        dialog.setScreen(small);
        dialog.show();
        // Sizes are read only after the window is exposed, when its layout has been applied.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const std::string title = dialog.windowTitle().toStdString();
        // Whether a caption fits depends on the font, so a dialog in another size would make the
        // next check meaningless.
        EXPECT_EQ(dialog.font().pixelSize(), MainDialogResource::kFontPixels) << title;
        const QStringList clippedOnes = clippedCaptions(dialog);
        EXPECT_TRUE(clippedOnes.isEmpty()) << title << ": " << clippedOnes.join(QStringLiteral("; ")).toStdString();
        const QSize room = small->availableGeometry().size();
        // frameGeometry() counts the window frame as well, and the room is what the screen has
        // available, so title bar and borders must fit too.
        EXPECT_LE(dialog.frameGeometry().width(), room.width()) << title;
        EXPECT_LE(dialog.frameGeometry().height(), room.height()) << title;
        // The dialogs live until the end of the test, so each is hidden before the next one is
        // shown.
        dialog.hide();
    }

    QtUiDispatcher ui;
};

} // namespace

TEST_F(DialogTextFitTest, EveryDialogShowsItsCaptionsWholeAndFitsA1024x768Screen)
{
    loadTableAndImages(0);

    AboutForm about;
    CAboutDlg aboutDlg(about);
    check(aboutDlg);

    EditValueForm value;
    value.setValue(1920);
    CEditValueDlg valueDlg(value);
    check(valueDlg);

    ParameterSettingForm setting(prompt);
    // With all three flags on and a long name, the dialog is measured with its fields filled and
    // editable.
    setting.setEditFlags(true, true, true);
    setting.setName("PanelLength[AXIS_NUM][0]");
    CParametersSettingDlg settingDlg(setting);
    check(settingDlg);

    FwIdEditForm id(prompt);
    id.setRecord(sampleRecord());
    DlgEditFwId idDlg(id);
    check(idDlg);

    ParameterCopyForm copy(*controller);
    ParameterCopyDlg copyDlg(copy);
    check(copyDlg);

    PinOrderSetForm pins(*controller);
    PinOrderSetDlg pinsDlg(pins);
    check(pinsDlg);

    DiffParmEditForm values(prompt);
    DiffParmEditDlg valuesDlg(values);
    check(valuesDlg);

    CProgressDlg progress(ui);
    // Puts the window in the middle of a run, at step 24576 of 65535, before its captions are
    // measured.
    progress.start("ReadFirmwareMem...", 0xffff);
    progress.step(0x6000);
    check(progress);

    // The view takes ownership of its logic, which is handed over ready made.
    CDiffDlgView diff(std::make_unique<CDiffDlg>(prompt, ui, path("offlinetool.ini")));
    check(diff);

}
