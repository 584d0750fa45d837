// The main dialog's device commands and RAM workers against the Ostrel
// stand-in: Connect, Reinitial, Write New Value to Ram and Close Device, the
// messages the workers post and what they leave in the records, edits the
// user stores while a worker is inside a device call, the busy flag, and the
// waits for a running worker. The test's thread is the UI thread: a worker's
// page updates and messages wait until the test runs them.

#include "app/model/dialogs/ParameterSettingForm.h"
#include "app/model/dialogs/ProgressState.h"
#include "platform/Clock.h"
#include "platform/ostrel/VirtualController.h"
#include "tests/Fixtures.h"
#include "tests/app/model/SavedImage.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/app/model/maindialog/MainDialogTestSupport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

namespace {

using Texts = std::vector<std::string>;
using ostrel::Function;

constexpr const char* kFirmwareId = "Firmware ID: 01 02 05 01 26 11 15 09 15 00 01 07";
constexpr const char* kReadingText = "Reading parameter values, please waiting...";
constexpr const char* kWritingText = "Writing parameter values, please waiting...";

// The RAM values of the example on-line table's records in
// the tests' copy of the example RAM image.
const std::map<std::string, std::string> kExampleRam = {
    {"MaxX", "1024"},    {"MaxY", "600"},      {"TouchCount", "2"},    {"FrameCounter", "123456"},
    {"RawBase", "3000"}, {"RawNoise", "25"},   {"EN_RAW", "1"},        {"MAX_ITO_LINE", "32"},
    {"MAX_W_SIZE", "1920"}, {"MAX_H_SIZE", "1080"},
};

std::string rw(uint32_t address, uint32_t value = 0, uint32_t mask = 0, int handle = 1)
{
    char text[96];
    std::snprintf(text, sizeof text, "IO_ReadWriteMemData(%d, 0x%08x, 0x%08x, 0x%08x)", handle, address, value, mask);
    return text;
}

std::string report(int handle, int enable)
{
    return "IO_ReportToOS(" + std::to_string(handle) + ", " + std::to_string(enable) + ", 0)";
}

// What the read worker asks the device for the example table on handle 1.
Texts readWorkerCalls()
{
    return {report(1, 0), rw(0x00), rw(0x00), rw(0x04), rw(0x08), rw(0x10), rw(0x10),
            rw(0x20), rw(0x24), rw(0x24), rw(0x24), rw(0x25), report(1, 1)};
}

Texts joined(Texts a, const Texts& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The progress window: what the UI thread sets directly and, as the window
// handles them on the UI thread, the messages posted to it.
class RecordingProgressWindow : public ProgressWindow {
public:
    RecordingProgressWindow(UiDispatcher& ui, Texts& log)
        : ui_(ui)
        , log_(log)
    {
    }
    void setText(const std::string& text) override { log_.push_back("text " + text); }
    void setPos(int pos) override { log_.push_back("pos " + std::to_string(pos)); }
    void setRange(int max) override { log_.push_back("range " + std::to_string(max)); }
    void postMessage(int message, long lParam) override
    {
        ui_.post([this, message, lParam] {
            switch (message) {
            case WM_PROGRESS_SHOW: log_.push_back("show"); break;
            case WM_PROGRESS_STEP: log_.push_back("step " + std::to_string(lParam)); break;
            case WM_PROGRESS_DONE: log_.push_back("done"); break;
            default: log_.push_back("message " + std::to_string(message));
            }
        });
    }

private:
    UiDispatcher& ui_;
    Texts& log_;
};

class DeviceCommandsTest : public MainDialogThreadTest {
protected:
    void SetUp() override
    {
        MainDialogThreadTest::SetUp();
        freshDevice();
    }
    void TearDown() override
    {
        MainDialogThreadTest::TearDown();
        device().reset();
    }
    static ostrel::VirtualController& device() { return ostrel::VirtualController::instance(); }

    // The stand-in as the example RAM image has it, its first handle next.
    static void freshDevice()
    {
        device().reset();
        std::string error;
        ASSERT_TRUE(device().loadRamImage(fixturePath("virtual_ostrel.ram"), error))
            << error;
    }

    // A set-up dialog with the given settings files and its progress window;
    // with `table` the example on-line table loaded as the on-line loader
    // names it in field 1013. The call log starts empty.
    CLundraxDlg& ready(const std::string& queryRecal = "False", bool table = true, const std::string& offlineIni = "")
    {
        writeFile("onlinetool.ini", "[BootFlow]\nQueryRecal=" + queryRecal + "\n");
        writeFile("offlinetool.ini", offlineIni);
        make();
        log.clear();
        progressWindow = std::make_unique<RecordingProgressWindow>(ui, log);
        dlg->setProgressWindowMaker([this] { return progressWindow.get(); });
        dlg->onInitDialog();
        if (table) {
            EXPECT_TRUE(dlg->controller.loadOnlineTable(copyExample("online.csv").c_str()));
            dlg->setItemText(kOnlineTableName, "online_S2.csv");
        }
        device().clearCalls();
        prompt.clear();
        return *dlg;
    }

    // Runs the UI thread's calls until the worker has ended and nothing is
    // left to run; "dialog done" goes into the log when the dialog's busy
    // flag drops. `between` runs after each call.
    void finishWorker(const std::function<void()>& between = nullptr)
    {
        int busy = dlg->busy;
        ui.runUntil([&] { return !dlg->workerRunning() && ui.pending() == 0; },
                    [&] {
                        if (busy != 0 && dlg->busy == 0)
                            log.push_back("dialog done");
                        if (between)
                            between();
                        busy = dlg->busy;
                    });
        dlg->waitForWorker();
    }

    void connectAndRead()
    {
        dlg->dispatch(kConnect, ControlEvent::Clicked);
        finishWorker();
    }

    FwRecord record(const std::string& name) const
    {
        const int index = dlg->controller.getRecordTable()->indexOfName(name);
        EXPECT_GE(index, 0) << name;
        return dlg->controller.getRecord(index);
    }

    // Gives a record a new value to write, as the page's edit does.
    void setNewValue(const std::string& name, const char* value)
    {
        const int index = dlg->controller.getRecordTable()->indexOfName(name);
        FwRecord r = dlg->controller.getRecord(index);
        setText(r.newValue, value);
        r.changed = true;
        dlg->controller.getRecordTable()->setRecord(index, r, true);
    }

    // Types `typed` as the New Value of the record of that name in the "All"
    // page's form, opened by a double click, and presses Ok; false when the
    // form refused it or the record has no row there.
    bool typeNewValueOnPage(const std::string& name, const std::string& typed)
    {
        RegisterShowPage* all = nullptr;
        for (const auto& p : dlg->controller.pages) {
            if (p->getName() == "All")
                all = RegisterShowPageFactory::pageOf(p.get());
        }
        if (!all)
            return false;
        int row = -1;
        for (int r = 0; r < all->grid().rowCount(); ++r) {
            if (all->grid().cell(r, kColName) == name)
                row = r;
        }
        if (row < 0)
            return false;
        all->grid().selectOnly({row});
        bool taken = false;
        prompt.scriptModal([&taken, typed](ModalForm& modal) {
            auto& form = dynamic_cast<ParameterSettingForm&>(modal);
            form.initDialog();
            form.setFieldText(FormField::NewValue, typed);
            taken = form.okClicked();
            return taken ? PromptAnswer::Ok : PromptAnswer::Cancel;
        });
        all->onDoubleClick();
        ui.runUntil([this] { return ui.pending() == 0; });
        return taken;
    }

    // "new/current/past" and the two flags of a record.
    std::string ramTexts(const std::string& name) const
    {
        const FwRecord r = record(name);
        return std::string(r.newValue) + "/" + r.currentValue + "/" + r.pastValue + (r.changed ? " changed" : "")
            + (r.written ? " written" : "");
    }

    // Stores an edit of record `name` as the page's Ok does: one undoable
    // edit through the controller.
    void editAsPage(const std::string& name, const std::function<void(FwRecord&)>& change)
    {
        const int index = dlg->controller.getRecordTable()->indexOfName(name);
        ASSERT_GE(index, 0) << name;
        FwRecord r = dlg->controller.getRecord(index);
        change(r);
        dlg->controller.editRecord(index, r);
    }

    // Holds the worker in the first library call that `at` picks: the worker
    // has the UI thread carry out `edit` and waits for it there, then goes on
    // with that call. `editsMade` counts the edits so made.
    void editDuringCall(std::function<bool(const ostrel::Call&)> at, std::function<void()> edit)
    {
        auto taken = std::make_shared<std::atomic<bool>>(false);
        device().setCallHook([this, at = std::move(at), edit = std::move(edit), taken](const ostrel::Call& call) {
            if (ui.isUiThread() || !at(call) || taken->exchange(true))
                return;
            ui.invokeAndWait(edit);
            ++editsMade;
        });
    }

    static bool isRead(const ostrel::Call& call, uint32_t address)
    {
        return call.function == Function::ReadWriteMemData && call.args.at(1) == address && call.args.at(3) == 0;
    }
    static bool isWrite(const ostrel::Call& call)
    {
        return call.function == Function::ReadWriteMemData && call.args.at(3) != 0;
    }

    bool deviceButtonsEnabled() const
    {
        for (int id : {kReinitial, kWriteNewValue, kDumpChangedValue, kCopyRomToBin}) {
            if (!dlg->controls().get(id).enabled)
                return false;
        }
        return true;
    }

    Texts log;
    std::unique_ptr<RecordingProgressWindow> progressWindow;
    std::atomic<int> editsMade{0};
};

// What an edit on a page may change besides the RAM texts, and those texts
// with the two flags.
std::string edited(const FwRecord& r)
{
    std::string values;
    for (int v : r.values)
        values += " " + std::to_string(v);
    return std::string(r.description) + " |" + values + " | " + r.newValue + "/" + r.currentValue + "/" + r.pastValue
        + (r.changed ? " changed" : "") + (r.written ? " written" : "");
}

std::string ramTextsOf(const FwRecord& r)
{
    return std::string(r.newValue) + "/" + r.currentValue + "/" + r.pastValue;
}

Texts readWorkerMessages(int records)
{
    Texts out = {std::string("text ") + kReadingText, "pos 0", "range " + std::to_string(records), "show"};
    for (int i = 0; i < records; ++i)
        out.push_back("step " + std::to_string(i));
    out.push_back("done");
    out.push_back("dialog done");
    return out;
}

TEST_F(DeviceCommandsTest, ConnectOpensSelectsTheChipAsksAndReadsTheFirmwareId)
{
    struct Case {
        const char* what;
        std::string queryRecal;
        std::function<void()> arrange;
        Texts messages;
        Texts calls;   // before the read worker's
        bool connected;
    };
    const Texts opened = {"IO_SetChipIndex(7)", "IO_OpenDevice(0)", report(1, 0)};
    const std::string readId = "IO_ReadData(1, 0xa0008004, 0)";
    const Texts closed = {report(1, 1), "IO_CloseDevice(1)"};
    const Case cases[] = {
        {"no device", "True", [] { device().unplug(); }, {"Device connection failed"},
         {"IO_SetChipIndex(7)", "IO_OpenDevice(0)"}, false},
        {"recalibration pending", "TRUE", [] { device().setRecalibrationWord(0); },
         {"Recalibration not done. Please wait"}, joined(joined(opened, {rw(0x70000001)}), closed), false},
        {"recalibration done", "tRuE", [] {}, {}, joined(opened, {rw(0x70000001), readId}), true},
        {"QueryRecal off", "False", [] { device().setRecalibrationWord(0); }, {}, joined(opened, {readId}), true},
        {"QueryRecal other text", "yes", [] { device().setRecalibrationWord(0); }, {}, joined(opened, {readId}), true},
        {"firmware id NACK", "False", [] { device().failCall(Function::ReadData, 1, -2); },
         {"Read firmware id failed, error type = Read Memory cmd failed with NACK"},
         joined(joined(opened, {readId}), closed), false},
        {"firmware id error", "False", [] { device().failCall(Function::ReadData, 1, -1); },
         {"Read firmware id failed, error type = Read Memory cmd failed with Error"},
         joined(joined(opened, {readId}), closed), false},
        {"firmware id other failure", "False", [] { device().failCall(Function::ReadData, 1, -7); },
         {"Read firmware id failed, error type = "}, joined(joined(opened, {readId}), closed), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshDevice();
        CLundraxDlg& d = ready(c.queryRecal);
        c.arrange();
        connectAndRead();
        EXPECT_EQ(prompt.texts(), c.messages);
        EXPECT_EQ(device().callTexts(), c.connected ? joined(c.calls, readWorkerCalls()) : c.calls);
        EXPECT_EQ(d.controls().text(kFirmwareIdText), c.connected ? kFirmwareId : "Firmware ID: ");
        EXPECT_EQ(deviceButtonsEnabled(), c.connected);
        EXPECT_EQ(d.controller.isDeviceOpen(), c.connected);
        EXPECT_EQ(log, c.connected ? readWorkerMessages(10) : Texts{});
        EXPECT_EQ(d.busy, 0);
    }
}

TEST_F(DeviceCommandsTest, TheReadWorkerStoresEveryRecordAndEmptiesTheHistory)
{
    CLundraxDlg& d = ready();
    d.controller.editRecord(0, d.controller.getRecord(0));
    ASSERT_EQ(d.controller.undoStack.size(), 1u);

    connectAndRead();
    EXPECT_EQ(log, readWorkerMessages(10));
    for (const auto& [name, value] : kExampleRam)
        EXPECT_EQ(ramTexts(name), "/" + value + "/") << name;
    EXPECT_TRUE(d.controller.undoStack.empty());
    EXPECT_TRUE(d.controller.redoStack.empty());
    EXPECT_TRUE(prompt.texts().empty());
    EXPECT_TRUE(device().isReportingToOs());

    // A read that fails is neither stored nor told; the loop goes on. The
    // Connect empties the texts first.
    device().failCall(Function::ReadWriteMemData, 3, -1);   // TouchCount
    connectAndRead();
    EXPECT_EQ(log, joined(readWorkerMessages(10), readWorkerMessages(10)));
    for (const auto& [name, value] : kExampleRam)
        EXPECT_EQ(ramTexts(name), name == "TouchCount" ? "//" : "/" + value + "/") << name;
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DeviceCommandsTest, TheWriteWorkerWritesTheChangedRecordsUntilTheFirstFailure)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        Texts messages;
        Texts steps;
        Texts texts;        // MaxY, TouchCount, FrameCounter
        uint32_t words[3];  // at 0, 4 and 8
    };
    const Case cases[] = {
        {"all written", [] {}, {}, {"step 0", "step 1", "step 2"},
         {"/700/600 written", "/5/2 written", "/99/123456 written"}, {0x040002bc, 0x05000000, 99}},
        // Writing MaxY, reading it back, then writing TouchCount.
        {"second write fails", [] { device().failCall(Function::ReadWriteMemData, 3, -1); },
         {"Write Failed 0x00000004, error type = Read Memory cmd failed with Error"}, {"step 0"},
         {"/700/600 written", "5/2/ changed", "99/123456/ changed"}, {0x040002bc, 0x02000000, 123456}},
        // The device went away: nothing is written, nothing is lost.
        {"device gone", [this] {
             dlg->controller.closeDevice();
             device().unplug();
         },
         {"Open Device Fail!"}, {}, {"700/600/ changed", "5/2/ changed", "99/123456/ changed"},
         {0x04000258, 0x02000000, 123456}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshDevice();
        CLundraxDlg& d = ready();
        connectAndRead();
        setNewValue("MaxY", "700");
        setNewValue("TouchCount", "5");
        setNewValue("FrameCounter", "99");
        c.arrange();
        log.clear();
        d.dispatch(kWriteNewValue, ControlEvent::Clicked);
        finishWorker();

        EXPECT_EQ(prompt.texts(), c.messages);
        EXPECT_EQ(log, joined(joined({std::string("text ") + kWritingText, "pos 0", "range 3", "show"}, c.steps),
                              {"done", "dialog done"}));
        EXPECT_EQ((Texts{ramTexts("MaxY"), ramTexts("TouchCount"), ramTexts("FrameCounter")}), c.texts);
        EXPECT_EQ((std::vector<uint32_t>{device().word(0), device().word(4), device().word(8)}),
                  (std::vector<uint32_t>{c.words[0], c.words[1], c.words[2]}));
        // One undo entry per record written.
        EXPECT_EQ(d.controller.undoStack.size(), c.steps.size());
        EXPECT_EQ(d.busy, 0);
    }
}

TEST_F(DeviceCommandsTest, UndoAndRedoOfAWrittenRecordWriteItsTwoValuesIntoTheDevice)
{
    CLundraxDlg& d = ready();
    connectAndRead();
    setNewValue("MaxY", "700");
    d.dispatch(kWriteNewValue, ControlEvent::Clicked);
    finishWorker();
    ASSERT_EQ(ramTexts("MaxY"), "/700/600 written");
    device().clearCalls();

    // Undo brings back the state before the write: the value written as the
    // new one, the RAM value before as the current one, which goes back into
    // the device. Redo writes the new value again.
    d.dispatch(kUndo, ControlEvent::Clicked);
    EXPECT_EQ(ramTexts("MaxY"), "700/600/ written");
    EXPECT_EQ(device().callTexts(), Texts{rw(0x00, 600, 0x0000ffff)});
    EXPECT_EQ(device().word(0), 0x04000258u);
    device().clearCalls();
    d.dispatch(kRedo, ControlEvent::Clicked);
    EXPECT_EQ(ramTexts("MaxY"), "/700/600 written");
    EXPECT_EQ(device().callTexts(), Texts{rw(0x00, 700, 0x0000ffff)});
    EXPECT_EQ(device().word(0), 0x040002bcu);
}

TEST_F(DeviceCommandsTest, ANewValueTypedWithLeadingZerosOrASignIsTheValueWritten)
{
    CLundraxDlg& d = ready();
    connectAndRead();
    const struct {
        const char* typed;
        uint32_t written;
    } cases[] = {
        {"00000000042", 42},
        {"000000065535", 65535},
        {"+00000000043", 43},
        {"0000000000000000000044", 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(typeNewValueOnPage("MaxY", c.typed));
        EXPECT_EQ(std::string(record("MaxY").newValue), std::to_string(c.written));
        d.dispatch(kWriteNewValue, ControlEvent::Clicked);
        finishWorker();
        EXPECT_EQ(prompt.texts(), Texts{});
        // MaxY is the low half of the word at 0; MaxX above it stays.
        EXPECT_EQ(device().word(0), 0x04000000u | c.written);
        EXPECT_EQ(std::string(record("MaxY").currentValue), std::to_string(c.written));
    }
}

TEST_F(DeviceCommandsTest, AnEditStoredWhileTheReadWorkerReadsItsRecordSurvivesTheRead)
{
    struct Case {
        const char* what;
        std::function<void(FwRecord&)> edit;
    };
    const Case cases[] = {
        {"description", [](FwRecord& r) { setText(r.description, "Edited while read"); }},
        {"Bin Value", [](FwRecord& r) { r.values.at(0) = 1500; }},
        {"New Value", [](FwRecord& r) {
             setText(r.newValue, "800");
             r.changed = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshDevice();
        CLundraxDlg& d = ready();
        ASSERT_TRUE(d.loadOfflineTableAndRefresh(copyExample("offline_pins.csv")));
        prompt.scriptFiles({copyExample("offline_pins.bin")});
        d.dispatch(kLoadImages, ControlEvent::Clicked);
        // The worker reads record 0 first: MaxX, from the word at 0.
        FwRecord expected = d.controller.getRecord(0);
        ASSERT_STREQ(expected.name, "MaxX");
        ASSERT_EQ(expected.values.size(), 1u);
        c.edit(expected);
        setText(expected.currentValue, "1024");
        editsMade = 0;
        editDuringCall([](const ostrel::Call& call) { return isRead(call, 0); },
                       [&] { editAsPage("MaxX", c.edit); });

        connectAndRead();
        device().setCallHook(nullptr);
        ASSERT_EQ(editsMade.load(), 1);
        // The read changed the Current Value alone; the edit stays, and so
        // does its undo entry.
        EXPECT_EQ(edited(record("MaxX")), edited(expected));
        EXPECT_EQ(d.controller.undoStack.size(), 1u);
        EXPECT_TRUE(prompt.texts().empty());
        EXPECT_EQ(d.busy, 0);
    }
}

TEST_F(DeviceCommandsTest, ANewValueTypedWhileItsRecordIsWrittenStaysForTheNextWrite)
{
    struct Case {
        const char* what;
        std::function<bool(const ostrel::Call&)> at;   // the call the value is typed in
        const char* typed;
        bool typedChanged;
        std::string afterWrite;   // MaxY's texts and flags
        std::string entryNew;     // the write's undo entry: the record it leaves
        bool pending;             // the next Write New Value to Ram has a record to write
        std::string afterNextWrite;
        uint32_t wordAfterNextWrite;
    };
    const auto duringWrite = [](const ostrel::Call& call) { return isWrite(call); };
    const auto duringReadBack = [](const ostrel::Call& call) { return isRead(call, 0); };
    const Case cases[] = {
        {"another value, during the write", duringWrite, "800", true, "800/700/600 changed written", "800/700/600",
         true, "/800/700 written", 0x04000320},
        {"another value, during the read-back", duringReadBack, "800", true, "800/700/600 changed written",
         "800/700/600", true, "/800/700 written", 0x04000320},
        // As without the race: the value written is no longer pending.
        {"the value written", duringWrite, "700", true, "/700/600 written", "/700/600", false, "/700/600 written",
         0x040002bc},
        {"the New Value emptied", duringReadBack, "", false, "/700/600 written", "/700/600", false,
         "/700/600 written", 0x040002bc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshDevice();
        CLundraxDlg& d = ready();
        connectAndRead();
        setNewValue("MaxY", "700");
        editsMade = 0;
        editDuringCall(c.at, [&] {
            editAsPage("MaxY", [&](FwRecord& r) {
                setText(r.newValue, c.typed);
                r.changed = c.typedChanged;
            });
        });
        d.dispatch(kWriteNewValue, ControlEvent::Clicked);
        finishWorker();
        device().setCallHook(nullptr);
        ASSERT_EQ(editsMade.load(), 1);

        EXPECT_EQ(ramTexts("MaxY"), c.afterWrite);
        EXPECT_EQ(device().word(0), 0x040002bcu);
        // The write's undo entry, last on the stack, still describes the
        // write: 700 written over 600.
        ASSERT_FALSE(d.controller.undoStack.empty());
        EXPECT_EQ(ramTextsOf(d.controller.undoStack.back()->getOldRecord()), "700/600/");
        EXPECT_EQ(ramTextsOf(d.controller.undoStack.back()->getNewRecord()), c.entryNew);

        // The next Write New Value to Ram writes what is pending.
        log.clear();
        d.dispatch(kWriteNewValue, ControlEvent::Clicked);
        finishWorker();
        EXPECT_EQ(ramTexts("MaxY"), c.afterNextWrite);
        EXPECT_EQ(device().word(0), c.wordAfterNextWrite);
        EXPECT_EQ(log.empty(), !c.pending);
        EXPECT_TRUE(prompt.texts().empty());
        EXPECT_EQ(d.busy, 0);
    }
}

TEST_F(DeviceCommandsTest, NothingStartsWithoutWorkOrWhileBusy)
{
    CLundraxDlg& d = ready();
    connectAndRead();
    log.clear();
    const Texts before = device().callTexts();

    // No changed record.
    d.dispatch(kWriteNewValue, ControlEvent::Clicked);
    EXPECT_FALSE(d.workerRunning());

    // Busy: neither worker starts; Connect itself still runs.
    setNewValue("MaxY", "700");
    d.busy = 1;
    d.dispatch(kWriteNewValue, ControlEvent::Clicked);
    d.startReadValues();
    EXPECT_FALSE(d.workerRunning());
    device().clearCalls();
    d.dispatch(kConnect, ControlEvent::Clicked);
    EXPECT_FALSE(d.workerRunning());
    EXPECT_EQ(device().callTexts(), (Texts{report(1, 1), "IO_CloseDevice(1)", "IO_SetChipIndex(7)", "IO_OpenDevice(0)",
                                           report(2, 0), "IO_ReadData(2, 0xa0008004, 0)"}));
    EXPECT_EQ(log, Texts{});
    EXPECT_EQ(d.busy, 1);

    // Closed device or no records: no read worker.
    d.busy = 0;
    d.dispatch(kCloseDevice, ControlEvent::Clicked);
    d.startReadValues();
    EXPECT_FALSE(d.workerRunning());
    d.controller.reset();
    ASSERT_TRUE(d.controller.openDevice());
    d.startReadValues();
    EXPECT_FALSE(d.workerRunning());
    EXPECT_EQ(log, Texts{});
    EXPECT_EQ(d.busy, 0);
}

TEST_F(DeviceCommandsTest, ConnectDuringAReadReopensTheDeviceButStartsNoSecondWorker)
{
    CLundraxDlg& d = ready();
    d.dispatch(kConnect, ControlEvent::Clicked);
    // The worker waits for the UI thread to reload the pages at its end.
    ASSERT_TRUE(d.workerRunning());
    d.dispatch(kConnect, ControlEvent::Clicked);
    finishWorker();

    EXPECT_EQ(std::count(log.begin(), log.end(), "show"), 1);
    EXPECT_EQ(log.back(), "dialog done");
    const Texts calls = device().callTexts();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "IO_OpenDevice(0)"), 2);
    EXPECT_EQ(device().openHandleCount(), 1);
    EXPECT_TRUE(d.controller.isDeviceOpen());
    EXPECT_EQ(d.busy, 0);
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DeviceCommandsTest, AWorkerStartedAsTheDoneMessageArrivesWaitsForTheOneBefore)
{
    CLundraxDlg& d = ready();
    d.dispatch(kConnect, ControlEvent::Clicked);
    bool clicked = false;
    // The read worker's done message comes before its last page reload and
    // its switching reporting back on: Write is pressed right then.
    finishWorker([&] {
        if (clicked || d.busy != 0)
            return;
        clicked = true;
        setNewValue("MaxY", "700");
        d.dispatch(kWriteNewValue, ControlEvent::Clicked);
    });
    ASSERT_TRUE(clicked);

    const Texts connect = {"IO_SetChipIndex(7)", "IO_OpenDevice(0)", report(1, 0), "IO_ReadData(1, 0xa0008004, 0)"};
    const Texts write = {report(1, 0), rw(0x00, 700, 0x0000ffff), rw(0x00), report(1, 1)};
    EXPECT_EQ(device().callTexts(), joined(joined(connect, readWorkerCalls()), write));
    EXPECT_EQ(log, joined(readWorkerMessages(10), {std::string("text ") + kWritingText, "pos 0", "range 1", "show",
                                                   "step 0", "done", "dialog done"}));
    EXPECT_EQ(ramTexts("MaxY"), "/700/600 written");
}

TEST_F(DeviceCommandsTest, ClosingOrDestroyingTheDialogWaitsForTheWorker)
{
    CLundraxDlg& d = ready();
    d.dispatch(kConnect, ControlEvent::Clicked);
    ASSERT_TRUE(d.workerRunning());
    d.onClose();
    EXPECT_TRUE(d.window().ended);
    EXPECT_FALSE(d.workerRunning());
    EXPECT_EQ(d.busy, 0);
    EXPECT_EQ(device().callTexts().back(), report(1, 1));
    for (const auto& [name, value] : kExampleRam)
        EXPECT_EQ(std::string(record(name).currentValue), value) << name;

    freshDevice();
    ready();
    dlg->dispatch(kConnect, ControlEvent::Clicked);
    ASSERT_TRUE(dlg->workerRunning());
    dlg.reset();
    // Every read was made before the controller closed the device.
    const Texts calls = device().callTexts();
    const Texts tail(calls.end() - static_cast<long>(readWorkerCalls().size()) - 2, calls.end());
    EXPECT_EQ(tail, joined(readWorkerCalls(), {report(1, 1), "IO_CloseDevice(1)"}));
}

TEST_F(DeviceCommandsTest, ResetAndATableLoadWaitForTheWorker)
{
    const std::string table = copyExample("online.csv");
    for (int button : {kReset, kLoadOnlineTable}) {
        freshDevice();
        CLundraxDlg& d = ready();
        d.dispatch(kConnect, ControlEvent::Clicked);
        ASSERT_TRUE(d.workerRunning());
        prompt.scriptFiles({table});
        d.dispatch(button, ControlEvent::Clicked);
        EXPECT_FALSE(d.workerRunning()) << button;
        EXPECT_EQ(d.busy, 0) << button;
        // The read ran to its end before the records went.
        const Texts calls = device().callTexts();
        const Texts read = readWorkerCalls();
        EXPECT_NE(std::search(calls.begin(), calls.end(), read.begin(), read.end()), calls.end()) << button;
        EXPECT_EQ(d.controller.isOnlineTableLoaded(), button == kLoadOnlineTable) << button;
    }
}

TEST_F(DeviceCommandsTest, ReinitialReinitialisesClosesPausesAndConnects)
{
    std::vector<int> pauses;
    std::size_t callsBeforePause = 0;
    platform::ScopedSleep sleep([&](int ms) {
        pauses.push_back(ms);
        callsBeforePause = device().calls().size();
    });
    CLundraxDlg& d = ready("False", false);
    ASSERT_TRUE(d.controller.openDevice());
    device().clearCalls();
    d.dispatch(kReinitial, ControlEvent::Clicked);
    EXPECT_EQ(pauses, std::vector<int>{2000});
    EXPECT_EQ(callsBeforePause, 5u);
    EXPECT_EQ(device().callTexts(), (Texts{report(1, 0), "IO_GetDeviceType()", rw(0x80000001), report(1, 1),
                                           "IO_CloseDevice(1)", "IO_OpenDevice(0)", report(2, 0),
                                           "IO_ReadData(2, 0xa0008004, 0)", report(2, 1)}));
    EXPECT_EQ(device().reinitCount(), 1);
    EXPECT_EQ(d.controls().text(kFirmwareIdText), kFirmwareId);
    // Without an on-line table no worker reads.
    EXPECT_FALSE(d.workerRunning());
    EXPECT_TRUE(prompt.texts().empty());
}

TEST_F(DeviceCommandsTest, ConnectWarnsOfTableLimitsBelowTheLastRamValues)
{
    struct Case {
        const char* what;
        std::string ini;
        int tableType;
        std::array<int, 3> limits;   // MAX_ITO_LINE, MAX_W_SIZE, MAX_H_SIZE
        std::array<int, 3> ram;      // ItoLines, PanelLength[AXIS_NUM][0], [1]
        std::string warning;
    };
    const std::string on = "[ShowWarning]\nChannel_OverStd=1\n";
    const Case cases[] = {
        {"all three", on, 1, {30, 1900, 1000}, {31, 1920, 1080},
         "MAX_ITO_LINE  < ItoLines\nMAX_W_SIZE  < PanelLength[AXIS_NUM][0]\nMAX_H_SIZE  < PanelLength[AXIS_NUM][1]\n"},
        {"height only", on, 1, {30, 1920, 1000}, {30, 1920, 1080}, "MAX_H_SIZE  < PanelLength[AXIS_NUM][1]\n"},
        {"signed", on, 1, {-1, 0, 0}, {0, 0, 0}, "MAX_ITO_LINE  < ItoLines\n"},
        {"within the limits", on, 1, {30, 1920, 1080}, {30, 1920, 1080}, ""},
        {"warning off", "[ShowWarning]\nChannel_OverStd=0\n", 1, {30, 1900, 1000}, {31, 1920, 1080}, ""},
        {"warning 2", "[ShowWarning]\nChannel_OverStd=2\n", 1, {30, 1900, 1000}, {31, 1920, 1080}, ""},
        {"no key", "", 1, {30, 1900, 1000}, {31, 1920, 1080}, ""},
        {"section table", on, 0, {30, 1900, 1000}, {31, 1920, 1080}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLundraxDlg& d = ready("False", true, c.ini);
        FwRecordController& ctl = d.controller;
        ctl.onlineTableType = c.tableType;
        ctl.maxItoLine = c.limits[0];
        ctl.maxWSize = c.limits[1];
        ctl.maxHSize = c.limits[2];
        ctl.ramItoLines = c.ram[0];
        ctl.ramPanelWidth = c.ram[1];
        ctl.ramPanelHeight = c.ram[2];
        connectAndRead();
        EXPECT_EQ(prompt.texts(), c.warning.empty() ? Texts{} : Texts{c.warning});
    }
    // Only after a Connect that leaves the device open.
    CLundraxDlg& d = ready("False", true, on);
    d.controller.maxItoLine = 0;
    d.controller.ramItoLines = 1;
    device().unplug();
    connectAndRead();
    EXPECT_EQ(prompt.texts(), Texts{"Device connection failed"});
}

// What the RAM workers store changes no value an image holds, so nothing is
// written into the images: not even an order entry that reads -1 (an Rx
// byte the image's chip has no pin for, a Tx byte likewise). Nothing counts
// as unsaved, and a save writes the image with its stamps only.
TEST_F(DeviceCommandsTest, RamReadsAndWritesChangeNoImageByte)
{
    platform::ScopedSleep noPause([](int) {});
    const Bytes example = fileBytes(fixturePath("offline_pins.bin"));
    // a as the example has it; b with TxOrder2 on a byte no Tx pin has; c on
    // the three-pin chip, whose ItoOrder2 byte names no pin of it.
    std::map<std::string, Bytes> images = {{"a.bin", example}, {"b.bin", example}, {"c.bin", example}};
    images["b.bin"].at(0x800E) = 0x30;
    images["c.bin"].at(0x9F00) = 0x29;
    const std::string online = files.write("online_S2.csv", TempFiles::read(fixturePath("online.csv")));

    const struct {
        const char* what;
        std::function<void(CLundraxDlg&)> then;
    } cases[] = {
        {"Connect alone", [](CLundraxDlg&) {}},
        {"Write New Value to Ram, Undo and Redo",
         [this](CLundraxDlg& d) {
             ASSERT_TRUE(typeNewValueOnPage("MaxY", "700"));
             d.dispatch(kWriteNewValue, ControlEvent::Clicked);
             finishWorker();
             ASSERT_EQ(ramTexts("MaxY"), "/700/600 written");
             d.dispatch(kUndo, ControlEvent::Clicked);
             d.dispatch(kRedo, ControlEvent::Clicked);
             ui.runUntil([this] { return ui.pending() == 0; });
         }},
        {"Reinitial",
         [this](CLundraxDlg& d) {
             d.dispatch(kReinitial, ControlEvent::Clicked);
             finishWorker();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        freshDevice();
        CLundraxDlg& d = ready("False", false);
        prompt.scriptFiles({copyExample("offline_pins.csv")});
        d.dispatch(kLoadOfflineTable, ControlEvent::Clicked);
        for (const auto& [name, bytes] : images)
            writeBytes(path(name), bytes);
        prompt.scriptFiles({path("a.bin"), path("b.bin")});
        d.dispatch(kLoadImages, ControlEvent::Clicked);
        prompt.scriptFiles({path("c.bin")});
        d.dispatch(kLoadImages, ControlEvent::Clicked);
        prompt.scriptFiles({online});
        d.dispatch(kLoadOnlineTable, ControlEvent::Clicked);
        ui.runUntil([this] { return ui.pending() == 0; });
        ASSERT_EQ(d.controller.imageCount(), 3);
        ASSERT_EQ(d.controller.getRecord(d.controller.getRecordTable()->indexOfName("TxOrder2")).values,
                  (std::vector<int>{11, -1, 11}));
        ASSERT_EQ(d.controller.getRecord(d.controller.getRecordTable()->indexOfName("ItoOrder2")).values,
                  (std::vector<int>{3, 3, -1}));
        prompt.clear();

        connectAndRead();
        ASSERT_EQ(ramTexts("MaxY"), "/600/");
        c.then(d);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        for (int b = 0; b < 3; ++b)
            EXPECT_TRUE(sameImageBytes(fileBytes(d.controller.workBinPaths.at(static_cast<std::size_t>(b))),
                                       images.at(d.controller.binNames.at(static_cast<std::size_t>(b)))))
                << d.controller.binNames.at(static_cast<std::size_t>(b));
        // Closing asks nothing: no image holds a change.
        prompt.script({PromptAnswer::No});
        d.onCancel();
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();

        prompt.clear();
        d.dispatch(kSaveImages, ControlEvent::Clicked);
        EXPECT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        for (const auto& [name, bytes] : images) {
            const Bytes saved = fileBytes(path(name));
            EXPECT_TRUE(sameImageBytes(saved, savedImage(bytes, saved, d.controller))) << name;
        }
    }
}

} // namespace
