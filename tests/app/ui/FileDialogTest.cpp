// The prompt's file dialogs, the work area and the about box, offscreen.

#include "app/model/dialogs/AboutForm.h"
#include "app/ui/FileDialogFilter.h"
#include "app/ui/QtUiDispatcher.h"
#include "app/ui/QtUserPrompt.h"
#include "platform/Paths.h"
#include "tests/app/ui/QtTestSupport.h"
#include "tests/common/textfile/TempFiles.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include <filesystem>
#include <set>
#include <fstream>

#include <unistd.h>

TEST(FileDialogFilter, ClassicFiltersBecomeQtNameFilters)
{
    struct Case {
        std::string filter;
        QStringList qt;
    };
    const std::vector<Case> cases = {
        {" FW table(*.csv; *.tbl)|*.csv; *.tbl||", {"FW table (*.csv *.tbl)"}},
        {" FW Bin File(*.bin)|*.bin||", {"FW Bin File (*.bin)"}},
        {" FW Bin File(*.bin)|*.bin| FW Header File(*.h)|*.h||", {"FW Bin File (*.bin)", "FW Header File (*.h)"}},
        {" FW Register Table(*.csv)|*.csv||", {"FW Register Table (*.csv)"}},
        {"All files|*.*||", {"All files (*.*)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qtNameFilters(c.filter), c.qt) << c.filter;
}

namespace {

// Settings copied from a file dialog while it is open. The prompt's calls hand back only the
// chosen paths, so the tests read the rest from here after the call.
struct FileDialogSeen {
    QString title;
    QStringList filters;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode accept = QFileDialog::AcceptOpen;
    QString suffix;
    QString folder;   // the folder the dialog opened in
    bool onUiThread = false;
};

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The open dialogs accept only files that exist, so the names the tests choose are created
        // first.
        for (const char* name : {"a.bin", "b.bin"})
            files.write(name, "x");
    }

    // Answers the next file dialog by choosing `files` (none: Cancel).
    std::unique_ptr<ModalAnswerer> answer(QStringList chosen)
    {
        // The list is captured by value because the lambda runs after answer() has returned. The
        // caller must keep the returned object alive until the prompt's call is over.
        return std::make_unique<ModalAnswerer>([this, chosen](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            seen.title = dialog->windowTitle();
            seen.filters = dialog->nameFilters();
            seen.mode = dialog->fileMode();
            seen.accept = dialog->acceptMode();
            seen.suffix = dialog->defaultSuffix();
            seen.folder = dialog->directory().absolutePath();
            seen.onUiThread = QThread::currentThread() == qApp->thread();
            if (chosen.isEmpty()) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            // The folder is set before the selection, since the chosen names carry no path and are
            // looked up in the dialog's current folder.
            dialog->setDirectory(QString::fromStdString(files.dir()));
            QStringList quoted;
            // Several names are passed as one text, each in quotes so that they can be told apart:
            // b.bin and a.bin become "b.bin" "a.bin". A single name is passed bare.
            for (const QString& f : chosen)
                quoted.append(chosen.size() > 1 ? "\"" + f + "\"" : f);
            dialog->selectFile(quoted.join(' '));
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }

    std::string file(const char* name) const { return files.path(name); }

    TempFiles files;
    FileDialogSeen seen;
    QtUiDispatcher ui;
    // Declared after ui, which it is built on, so that it is destroyed first.
    QtUserPrompt prompt{ui};
};

} // namespace

TEST_F(FileDialogs, OpenOneFileFromAWorker)
{
    std::optional<std::string> chosen;
    auto answerer = answer({"a.bin"});
    // The prompt is called off the UI thread while the event loop runs here; the dialog itself
    // must still appear on the UI thread, which onUiThread confirms below.
    ASSERT_TRUE(runBesideEventLoop([&] { chosen = prompt.openFile("Load FW Binary File", " FW Bin File(*.bin)|*.bin||"); }));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, file("a.bin"));
    EXPECT_EQ(seen.title, "Load FW Binary File");
    EXPECT_EQ(seen.filters, QStringList{"FW Bin File (*.bin)"});
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFile);
    EXPECT_EQ(seen.accept, QFileDialog::AcceptOpen);
    EXPECT_TRUE(seen.onUiThread);

    // An empty list makes the answerer cancel. `chosen` still holds a.bin from the first call, so
    // the check below also shows that cancelling returns an empty optional rather than leaving the
    // old path.
    answerer = answer({});
    ASSERT_TRUE(runBesideEventLoop([&] { chosen = prompt.openFile("Load FW Register Table", ""); }));
    EXPECT_FALSE(chosen.has_value());
}

TEST_F(FileDialogs, OpenSeveralFiles)
{
    std::vector<std::string> chosen;
    auto answerer = answer({"b.bin", "a.bin"});
    ASSERT_TRUE(runBesideEventLoop([&] { chosen = prompt.openFiles("Load FW Binary File", " FW Bin File(*.bin)|*.bin||"); }));
    EXPECT_EQ(seen.mode, QFileDialog::ExistingFiles);
    ASSERT_EQ(chosen.size(), 2u);
    // Compared as sets because the order of the paths does not matter here. The size check before
    // it catches a duplicate, which a set would hide.
    EXPECT_EQ(std::set<std::string>(chosen.begin(), chosen.end()), (std::set<std::string>{file("a.bin"), file("b.bin")}));
}

TEST_F(FileDialogs, SaveAddsTheDefaultExtension)
{
    std::optional<std::string> chosen;
    // The name has no extension and no such file exists. The default suffix "csv" turns it into
    // new_table.csv, and saving does not need the file to be there.
    auto answerer = answer({"new_table"});
    ASSERT_TRUE(runBesideEventLoop([&] {
        chosen = prompt.saveFile("Save FW Register Table", " FW Register Table(*.csv)|*.csv||", "csv", "*.csv");
    }));
    EXPECT_EQ(seen.accept, QFileDialog::AcceptSave);
    EXPECT_EQ(seen.suffix, "csv");
    EXPECT_EQ(seen.filters, QStringList{"FW Register Table (*.csv)"});
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, file("new_table.csv"));
}

// Dialogs open in the folder the program started in, whatever the current
// folder is later (burning changes it), then where the user last chose a file.
TEST(FileDialogFolder, FirstTheStartFolderThenTheLastOneAnswered)
{
    TempFiles start;
    TempFiles elsewhere;
    const std::string before = platform::currentDir();
    ASSERT_EQ(::chdir(start.dir().c_str()), 0);
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    // The prompt was built while `start` was the current folder. Changing it now tells the two
    // apart: a prompt that looked up the current folder only on opening a dialog would begin in
    // `elsewhere`.
    ASSERT_EQ(::chdir(elsewhere.dir().c_str()), 0);
    elsewhere.write("c.bin", "x");

    std::vector<QString> opened;
    auto chooseIn = [&](const TempFiles& folder) {
        // Both captures are references, so the folder passed in and `opened` must outlive the
        // answerer.
        return std::make_unique<ModalAnswerer>([&opened, &folder](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            // Recorded before setDirectory() below replaces the folder the dialog opened in.
            opened.push_back(dialog->directory().absolutePath());
            dialog->setDirectory(QString::fromStdString(folder.dir()));
            dialog->selectFile("c.bin");
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    auto answerer = chooseIn(elsewhere);
    ASSERT_TRUE(runBesideEventLoop([&] { prompt.openFile("Load FW Binary File", ""); }));
    // The second dialog is answered in the same way; what counts is where it opens, which must now
    // be the folder of the first answer.
    answerer = chooseIn(elsewhere);
    ASSERT_TRUE(runBesideEventLoop([&] { prompt.openFile("Load FW Binary File", ""); }));
    // The current folder belongs to the whole process, so it is put back before the checks below,
    // where a failing ASSERT would leave the test.
    ASSERT_EQ(::chdir(before.c_str()), 0);

    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QDir(QString::fromStdString(start.dir())).absolutePath());
    EXPECT_EQ(opened[1], QDir(QString::fromStdString(elsewhere.dir())).absolutePath());
}

TEST(QtUserPromptScreen, TheWorkAreaIsThePrimaryScreensAvailableGeometry)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    // Read on the UI thread, while the prompt is asked from the worker below; both must give the
    // same position and size.
    const QRect expected = QGuiApplication::primaryScreen()->availableGeometry();
    Rect area;
    ASSERT_TRUE(runBesideEventLoop([&] { area = prompt.workArea(); }));
    EXPECT_EQ(area, rectAt(expected.x(), expected.y(), expected.width(), expected.height()));
}

TEST(CAboutDlg, ShowsTheIconTheTextAndOk)
{
    QtUiDispatcher ui;
    QtUserPrompt prompt(ui);
    AboutForm form;
    QStringList texts;
    QString title;
    bool icon = false;
    ModalAnswerer answerer([&](QWidget* modal) {
        title = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>()) {
            // A label with a pixmap counts as the icon and the text of any other label is
            // collected, so an extra text label would also fail the comparison below.
            if (!label->pixmap().isNull())
                icon = true;
            else
                texts.append(label->text());
        }
        auto* buttons = modal->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ASSERT_EQ(buttons->buttons().size(), 1);
        buttons->button(QDialogButtonBox::Ok)->click();
    });
    // Starts as Cancel so that the Ok expected below can only come from runModal().
    PromptAnswer answer = PromptAnswer::Cancel;
    ASSERT_TRUE(runBesideEventLoop([&] { answer = prompt.runModal(form); }));
    EXPECT_EQ(answer, PromptAnswer::Ok);
    EXPECT_EQ(title, "About Lundrax");
    EXPECT_EQ(texts, QStringList{"Lundrax, 1.0 version"});
    EXPECT_TRUE(icon);
}
