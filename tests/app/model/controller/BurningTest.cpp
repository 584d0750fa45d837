// Burning with the stand-in update tool: what it is started with, where, what
// is deleted first, and the message its exit code gives; the batch-file
// burning; the exact command line through a scripted process.

#include "app/model/settings/FwUpdateSettings.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "tests/app/model/images/ImageTestSupport.h"
#include "tests/tools/StandInTool.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The burn tests compare whole lists of shown messages with this text, so an extra message beside
// it fails them as well.
const char* const kSuccess = "Update Firmware Success !";
const char* const kStartFailed = "Could not run the Burning FW program.";

class BurnTest : public ImageTest {
protected:
    void SetUp() override
    {
        ImageTest::SetUp();
        cwd = platform::currentDir();
        programDir = dir / "program";
        fs::create_directories(programDir);
        controller->toolFolder = programDir.string();
        toolDir = platform::dirOfPath(standInTool());
        toolName = platform::fileNameOfPath(standInTool());
        standIn = std::make_unique<StandInSettings>(path("record.txt"));
        useSettings("[FwType]\nMTU=0\n"
                    "[FwConsoleToolPath]\nSTU=" + toolDir + "\nMTU=/nowhere/mtu\nnTool=" + toolDir + "\n"
                    "[UpdateFw]\nCmd=" + toolName + "\nUpdateFwCmd=UpdateFwKez\nUpdateFwCmdParam=-speed 400\n"
                    "TimeoutPerChip=30000\n"
                    "[nUpdateFw]\nCmd=" + toolName + "\nUpdateFwCmd=nUpdateFw\nUpdateFwCmdParam=-cascade\n"
                    "TimeoutPerChip=30000\n");
    }

    void TearDown() override
    {
        // A burn leaves the process inside the scratch folder, so the old folder is restored
        // before the base class tears down.
        platform::setCurrentDir(cwd);
        standIn.reset();
        ImageTest::TearDown();
    }

    // Reads the update-tool settings the controller burns with from `text`.
    void useSettings(const std::string& text)
    {
        // The fixture owns the settings and the controller gets a plain pointer to them. A second
        // call frees the former object, so the pointer has to be set again each time. Tests may
        // also change fields through `settings`, and the next burn uses the new values.
        settings = std::make_unique<FwUpdateSettings>(writeFile("offlinetool.ini", text));
        ASSERT_TRUE(settings->isLoaded());
        controller->updateSettings = settings.get();
    }

    // Loads an example table and copies of its image under `names`, all selected.
    void load(const std::string& table, const std::string& image, const std::vector<std::string>& names)
    {
        ASSERT_TRUE(controller->loadOfflineTable(copyExample(table).c_str()));
        for (const std::string& name : names) {
            // A name may hold a folder, as in "tail\/c.bin", so the parent is made first.
            // Overwriting lets a test load the same names again after a reset and start from an
            // unchanged image.
            fs::create_directories((dir / name).parent_path());
            fs::copy_file(example(image), dir / name, fs::copy_options::overwrite_existing);
            ASSERT_TRUE(loadImage(path(name))) << name;
        }
        // 0 selects all loaded images. A positive number selects one, counted from 1: with a.bin,
        // b.bin and c.bin loaded, 2 burns b.bin alone.
        controller->setBinSelection(0);
    }
    void loadKez(const std::vector<std::string>& names) { load("offline_bits.csv", "offline_bits.bin", names); }
    // Vyl images with the given cascade indices.
    void loadVyl(const std::vector<std::string>& names, const std::vector<int>& chipTypes)
    {
        load("offline_pins.csv", "offline_pins.bin", names);
        // The index into chipTypes is also the index of the image, so both lists must be in the
        // same order. Each record is read first and written back whole, so that chipType is the
        // one field that changes.
        for (size_t i = 0; i < chipTypes.size(); ++i) {
            FwIdRecord id = controller->getFwIdRecord(static_cast<int>(i));
            id.chipType = chipTypes[i];
            controller->writeFwIdBlock(id, static_cast<int>(i));
        }
    }

    // The prefix goes before the file name, beside the image. This holds for names without a
    // folder; for "sub/a.bin" the prefix would land on the folder, so a test with folders has to
    // build the path itself.
    std::string workingCopy(const std::string& name) const { return path("tmpBinary_" + name); }

    // The result and log files of earlier runs, in the program's folder.
    void leaveToolFiles() const
    {
        for (const char* name : {"UpdateFirmwareResult.txt", "UpdateFWKez.log", "nUpdateFW.log"})
            std::ofstream(programDir / name) << "old\n";
    }

    // Removes the record after reading it, so each call tells of the runs since the last one. With
    // no run in between, `present` is false, which is how tests prove that nothing was started.
    StandInRecord ran()
    {
        StandInRecord r = readStandInRecord(path("record.txt"));
        fs::remove(path("record.txt"));
        return r;
    }

    std::string cwd;
    fs::path programDir;
    std::string toolDir;
    std::string toolName;
    std::unique_ptr<StandInSettings> standIn;
    std::unique_ptr<FwUpdateSettings> settings;
    std::vector<int> pauses;   // pauses asked for, with the messages shown before each
    // Each pause adds two entries: its length, then the number of messages shown so far. {3000, 0}
    // is thus one pause of 3000 ms before the first message. This member stands after `pauses`
    // because members are destroyed in reverse order, so the hook goes before the list it writes
    // to.
    platform::ScopedSleep sleeps{[this](int ms) {
        pauses.push_back(ms);
        pauses.push_back(static_cast<int>(prompt.texts().size()));
    }};
};

TEST_F(BurnTest, KezBurnStartsTheToolWithTheSelectedWorkingCopies)
{
    loadKez({"a.bin", "b c.bin"});
    // The order of the selection is the order on the command line: index 1 first puts "b c.bin"
    // before "a.bin". The space in that name also checks that the path stays one argument.
    controller->setSelectedBins({1, 0});
    for (bool paramOnly : {false, true}) {
        leaveToolFiles();
        prompt.clear();
        // The burn of the previous round left the process in the program folder. Going back makes
        // the check at the end of this round prove something again.
        platform::setCurrentDir(cwd);
        EXPECT_TRUE(controller->burn(false, paramOnly));

        Args expected = {"/C", toolDir + "/UpdateFwKez", workingCopy("b c.bin"), workingCopy("a.bin")};
        // The switch for a parameter-only burn stands between the image paths and the parameters
        // from the settings, and the order is compared exactly.
        if (paramOnly)
            expected.push_back("/r");
        expected.insert(expected.end(), {"-speed", "400"});
        const StandInRecord r = ran();
        // The program started is Cmd from the settings. UpdateFwCmd is not started by the
        // controller but handed over as the argument after /C.
        EXPECT_EQ(r.program, toolDir + "/" + toolName);
        EXPECT_EQ(r.args, expected) << paramOnly;
        EXPECT_EQ(fs::path(r.cwd), programDir);
        // The result file and this tool's own log are gone when the tool starts, while the log of
        // the cascade tool stays.
        EXPECT_FALSE(r.sawFile("UpdateFirmwareResult.txt"));
        EXPECT_FALSE(r.sawFile("UpdateFWKez.log"));
        EXPECT_TRUE(r.sawFile("nUpdateFW.log"));
        EXPECT_EQ(prompt.texts(), Texts{kSuccess});
        EXPECT_EQ(fs::path(platform::currentDir()), programDir);   // left there
    }
    // A burn with this tool does not pause before its message; the cascade burn does.
    EXPECT_TRUE(pauses.empty());
}

// Paths a file system allows that the command line must not split, shorten or
// turn into switches. Image names cannot hold a backslash (it separates like
// '/'), so the backslashes sit in folder names.
TEST_F(BurnTest, EveryWorkingCopyPathReachesTheToolAsOneArgument)
{
    struct Row {
        std::string folder;   // below the scratch folder; "" for itself
        std::string name;
    };
    // The names hold quotes, blanks, a tab, a dollar sign and a leading dash. Without the C++
    // escapes, the folders put one backslash before a quote (one\"q), two (two\\"q), three (mix
    // \\\" -r), and one at the end of the name (tail\), since backslashes before a quote are where
    // quoting rules most easily go wrong.
    const Row rows[] = {
        {"", "quote\".bin"},
        {"", "a\" -r \"b.bin"},
        {"", "x\" \"y.bin"},
        {"", "\"\".bin"},
        {"", "a b\tc.bin"},
        {"", "$(x).bin"},
        {"", "-r.bin"},
        {"one\\\"q", "a.bin"},
        {"two\\\\\"q", "b.bin"},
        {"tail\\", "c.bin"},
        {"mix \\\\\\\" -r", "d.bin"},
    };
    std::vector<std::string> names;
    Args copies;
    for (const Row& row : rows) {
        const std::string relative = row.folder.empty() ? row.name : row.folder + "/" + row.name;
        names.push_back(relative);
        // With a folder the prefix belongs to the file name: "tail\" and "c.bin" give
        // "tail\/tmpBinary_c.bin" below the scratch folder.
        copies.push_back(row.folder.empty() ? workingCopy(row.name)
                                            : path(row.folder + "/tmpBinary_" + row.name));
    }
    // Builds the argument list both tools should get: /C, the tool's path, the copies in load
    // order, /r if asked for, then the parameters. It captures `copies` by reference, so it sees
    // the full list.
    auto expected = [&](const char* tool, bool paramOnly, const Args& params) {
        Args args = {"/C", toolDir + "/" + tool};
        args.insert(args.end(), copies.begin(), copies.end());
        if (paramOnly)
            args.push_back("/r");
        args.insert(args.end(), params.begin(), params.end());
        return args;
    };

    loadKez(names);
    for (bool paramOnly : {false, true}) {
        EXPECT_TRUE(controller->burn(false, paramOnly));
        EXPECT_EQ(ran().args, expected("UpdateFwKez", paramOnly, {"-speed", "400"})) << paramOnly;
    }

    // The loaded table decides which tool burns, so the first table and its images must go before
    // the Vyl ones are loaded.
    controller->reset();
    std::vector<int> chipTypes;   // master, then the slaves in table order
    // Rising chip types, 1 for the first row, 2 for the second and so on, make the cascade order
    // equal to the table order. The same expected list therefore serves both tools.
    for (size_t i = 0; i < names.size(); ++i)
        chipTypes.push_back(static_cast<int>(i) + 1);
    loadVyl(names, chipTypes);
    // A parameter-only burn is asked for, yet /r is not expected: the cascade burn does not pass
    // that switch on.
    EXPECT_TRUE(controller->burn(false, true));
    EXPECT_EQ(ran().args, expected("nUpdateFw", false, {"-cascade"}));
}

TEST_F(BurnTest, TheMtuSettingPicksTheToolFolder)
{
    loadKez({"a.bin"});
    // `texts` holds the expected messages and also tells the outcome: one message means the tool
    // ran, two mean that it could not be started.
    struct Case {
        int mtu;
        std::string stu;
        std::string mtuPath;
        Texts texts;
    };
    // The command line as it is shown when the tool folder is empty, so the tool's path shrinks to
    // "/UpdateFwKez". The image path is quoted, the other parts are not.
    const std::string commandLine = " /C /UpdateFwKez \"" + workingCopy("a.bin") + "\" -speed 400";
    const Case cases[] = {
        {0, toolDir, "/nowhere", {kSuccess}},
        {1, "/nowhere", toolDir, {kSuccess}},
        {-1, "/nowhere", toolDir, {kSuccess}},
        // An empty MTU folder is still the MTU folder: nothing there to start.
        {1, toolDir, "", {"/" + toolName + commandLine, kStartFailed}},
    };
    for (const Case& c : cases) {
        prompt.clear();
        settings->mtu = c.mtu;
        settings->stu = c.stu;
        settings->mtuPath = c.mtuPath;
        EXPECT_EQ(controller->burn(false, false), c.texts.size() == 1) << c.mtu << " " << c.mtuPath;
        EXPECT_EQ(prompt.texts(), c.texts) << c.mtu << " " << c.mtuPath;
        const StandInRecord r = ran();
        EXPECT_EQ(r.present, c.texts.size() == 1);
        if (r.present)
            EXPECT_EQ(r.args.at(1), toolDir + "/UpdateFwKez");
    }
}

TEST_F(BurnTest, ExitCodesOfBothToolsBecomeTheirMessages)
{
    struct Row {
        int exit;        // or the signal that kills the tool, below
        int signal;
        const char* text;
    };
    // The codes -2 to -7 have their own texts. 1 and -8 lie outside that range and are reported by
    // number. A tool killed by SIGKILL gives 137, which is 128 plus the signal number 9, together
    // with a failed wait.
    const Row kez[] = {
        {0, 0, kSuccess},
        {-2, 0, "Some bin files with the same chip type!"},
        {-3, 0, "Can not Open FW File / FW File Content Error !"},
        {-4, 0, "USB IO Command Error !"},
        {-5, 0, "Broken FW detected !"},
        {-6, 0, "User Stop !"},
        {-7, 0, "CRC Error !"},
        {1, 0, "Unknown Error. WAIT_OBJECT_0, exitCode = 1"},
        {-8, 0, "Unknown Error. WAIT_OBJECT_0, exitCode = -8"},
        {0, SIGKILL, "Unknown Error. returnCode = -1, exitCode = 137"},
    };
    // The same number means different things for the two tools: 1 to 3 have texts here but are
    // unknown above, and -2 is the other way round.
    const Row vyl[] = {
        {0, 0, kSuccess},
        {1, 0, "CT_EXIT_CHIP_COMMUNICATION_ERROR"},
        {2, 0, "CT_EXIT_AP_FLOW_ERROR"},
        {3, 0, "CT_EXIT_FAIL"},
        {-2, 0, "Unknown Error. WAIT_OBJECT_0, exitCode = -2"},
        {4, 0, "Unknown Error. WAIT_OBJECT_0, exitCode = 4"},
        {0, SIGKILL, "Unknown Error. returnCode = -1, exitCode = 137"},
    };
    auto run = [&](const Row& row) {
        prompt.clear();
        // The SIGKILL row ends the first table and the next run must succeed, so exitWith has to
        // undo an earlier killBy. That is why it is called first for each row.
        standIn->exitWith(row.exit);
        if (row.signal != 0)
            standIn->killBy(row.signal);
        EXPECT_EQ(controller->burn(false, false), row.exit == 0 && row.signal == 0) << row.text;
        EXPECT_EQ(prompt.texts(), Texts{row.text});
        EXPECT_TRUE(ran().present) << row.text;
    };

    loadKez({"a.bin"});
    for (const Row& row : kez)
        run(row);
    EXPECT_TRUE(pauses.empty());

    controller->reset();
    loadVyl({"m.bin"}, {1});
    for (const Row& row : vyl)
        run(row);
    // Each pause leaves two entries, so seven rows give 14: the cascade burn pauses once per run,
    // also when the tool fails or is killed.
    EXPECT_EQ(pauses.size(), 2 * std::size(vyl));
}

TEST_F(BurnTest, CascadeBurnsInChipTypeOrderWithoutParameterSwitch)
{
    struct Case {
        std::vector<std::string> names;   // in selection order
        std::vector<int> chipTypes;
        std::vector<std::string> burnt;   // in command-line order
    };
    const Case cases[] = {
        {{"s0.bin", "m.bin", "s1.bin"}, {2, 1, 3}, {"m.bin", "s0.bin", "s1.bin"}},
        // Equal chip types keep the order the exchange sort leaves.
        {{"A.bin", "B.bin", "C.bin", "D.bin"}, {2, 1, 2, 1}, {"B.bin", "D.bin", "C.bin", "A.bin"}},
    };
    for (const Case& c : cases) {
        controller->reset();
        loadVyl(c.names, c.chipTypes);
        leaveToolFiles();
        prompt.clear();
        pauses.clear();
        EXPECT_TRUE(controller->burn(false, true));

        Args expected = {"/C", toolDir + "/nUpdateFw"};
        for (const std::string& name : c.burnt)
            expected.push_back(workingCopy(name));
        expected.push_back("-cascade");
        const StandInRecord r = ran();
        EXPECT_EQ(r.program, toolDir + "/" + toolName);
        EXPECT_EQ(r.args, expected);
        EXPECT_EQ(fs::path(r.cwd), programDir);
        // The cascade burn deletes its own log and leaves the result file and the other tool's log
        // alone, the reverse of the plain burn.
        EXPECT_TRUE(r.sawFile("UpdateFirmwareResult.txt"));
        EXPECT_TRUE(r.sawFile("UpdateFWKez.log"));
        EXPECT_FALSE(r.sawFile("nUpdateFW.log"));
        // 3000 ms pause before the message.
        EXPECT_EQ(pauses, (std::vector<int>{3000, 0}));
        EXPECT_EQ(prompt.texts(), Texts{kSuccess});
    }
}

// The tool is handed the working copies' paths and may cut them short. The
// next edit and every save of such a copy say so and write nothing: the image
// file stays byte for byte as it was. A copy the tool removed, or replaced by
// one of the same size, is held open and goes on as before.
TEST_F(BurnTest, AWorkingCopyTheToolCutShortIsNeverSaved)
{
    struct Case {
        const char* action;
        bool refused;
    };
    // Cutting a copy to nothing or to half changes the size of the open file, so it is refused.
    // Deleting or replacing changes what the path leads to, not the file held open.
    const Case cases[] = {{"empty", true}, {"half", true}, {"delete", false}, {"replace", false}};
    const std::string image = path("a.bin");
    const std::string other = path("copy.bin");
    // ScanRate is the low byte of the table's first word, at 0xc100.
    const size_t scanRate = 0xc103;
    for (const Case& c : cases) {
        controller->reset();
        loadKez({"a.bin"});
        const Bytes original = fileBytes(image);
        // Taken before the burn, since a successful save raises the build count in the image.
        const int count = controller->getBuildCount(0);
        standIn->treatCopies(c.action);
        prompt.clear();
        EXPECT_TRUE(controller->burn(false, false)) << c.action;
        edit("ScanRate", 99);
        const int saved = controller->saveBin(image.c_str(), 0);
        const int savedAs = controller->saveBin(other.c_str(), 0);

        if (c.refused) {
            const std::string told = "The working copy of " + image + " changed size; nothing was written.";
            // The three equal messages come from the edit, the save to the image's own path and
            // the save under another name. The burn itself succeeded, because the copy was changed
            // after the tool had started.
            EXPECT_EQ(prompt.texts(), (Texts{kSuccess, told, told, told})) << c.action << ": the edit, then each save";
            EXPECT_EQ(saved, 0) << c.action;
            EXPECT_EQ(savedAs, 0) << c.action;
            EXPECT_EQ(fileBytes(image), original) << c.action;
            EXPECT_FALSE(fs::exists(other)) << c.action;
            EXPECT_EQ(controller->getBuildCount(0), count) << c.action;
            // A refused save must not leave a temporary file beside the image either.
            for (const auto& entry : fs::directory_iterator(dir))
                EXPECT_EQ(entry.path().filename().string().find("~lundrax-"), std::string::npos) << c.action;
        } else {
            EXPECT_EQ(prompt.texts(), Texts{kSuccess}) << c.action;
            EXPECT_EQ(saved, 1) << c.action;
            EXPECT_EQ(savedAs, 1) << c.action;
            EXPECT_EQ(fileBytes(image).size(), original.size()) << c.action;
            EXPECT_EQ(fileBytes(image).at(scanRate), 99) << c.action;
            EXPECT_EQ(fileBytes(other).at(scanRate), 99) << c.action;
            // Each of the two saves adds one, and the count wraps at 16 bits: from 0xFFFF it goes
            // to 1.
            EXPECT_EQ(controller->getBuildCount(0), (count + 2) & 0xFFFF) << c.action;
        }
        // Removed so that the next case can prove that no file was made. Removing a missing file
        // is not an error, so this also fits the refused cases.
        fs::remove(other);
    }
}

// Neither burn hands the tool a working copy of another size than its image
// had when loaded: the first such copy it would hand over is named, no file
// of the tool's is deleted, nothing is started and the burn fails. A copy not
// handed over does not matter, and a copy with its size back burns again.
TEST_F(BurnTest, AWorkingCopyOfAnotherSizeIsNotHandedToTheTool)
{
    struct Case {
        const char* action;   // what the first burn's tool does to the copies
        bool cascade;
        int first;            // the image handed over first: a.bin or b.bin
    };
    const Case cases[] = {
        {"empty", false, 0}, {"half", false, 0}, {"grow", false, 0},
        // b.bin is the master: the cascade hands it over first.
        {"empty", true, 1}, {"half", true, 1}, {"grow", true, 1},
    };
    const std::vector<std::string> names = {"a.bin", "b.bin"};
    auto told = [&](int image) {
        return "The working copy of " + path(names[static_cast<size_t>(image)])
               + " changed size; nothing was written.";
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.action) + (c.cascade ? " cascade" : " plain");
        controller->reset();
        if (c.cascade)
            loadVyl(names, {2, 1});
        else
            loadKez(names);
        const auto size = fs::file_size(path("a.bin"));
        standIn->treatCopies(c.action);
        // The first burn succeeds although the tool spoils the copies, because the sizes are
        // compared before the tool is started.
        EXPECT_TRUE(controller->burn(false, false)) << label;
        ASSERT_TRUE(ran().present) << label;
        standIn->treatCopies("");
        for (const std::string& name : names)
            ASSERT_NE(fs::file_size(workingCopy(name)), size) << label << " " << name;

        // Expects a refusal that names image `named`, for both kinds of burn. The tool files are
        // laid out afresh each time, so finding all three afterwards proves that the refusal came
        // before any deletion.
        auto refused = [&](int named, const std::string& when) {
            for (bool paramOnly : {false, true}) {
                leaveToolFiles();
                prompt.clear();
                pauses.clear();
                EXPECT_FALSE(controller->burn(false, paramOnly)) << label << when;
                EXPECT_EQ(prompt.texts(), Texts{told(named)}) << label << when;
                EXPECT_FALSE(ran().present) << label << when << ": the tool was started";
                for (const char* file : {"UpdateFirmwareResult.txt", "UpdateFWKez.log", "nUpdateFW.log"})
                    EXPECT_TRUE(fs::exists(programDir / file)) << label << when << " " << file;
                EXPECT_TRUE(pauses.empty()) << label << when;
            }
        };
        // Burns the selected images, which the tool gets in the order handed.
        auto burnt = [&](const std::vector<int>& selected, const std::vector<int>& handed, const std::string& when) {
            prompt.clear();
            controller->setSelectedBins(selected);
            EXPECT_TRUE(controller->burn(false, false)) << label << when;
            EXPECT_EQ(prompt.texts(), Texts{kSuccess}) << label << when;
            Args expected = {"/C", toolDir + (c.cascade ? "/nUpdateFw" : "/UpdateFwKez")};
            for (int image : handed)
                expected.push_back(workingCopy(names[static_cast<size_t>(image)]));
            const Args params = c.cascade ? Args{"-cascade"} : Args{"-speed", "400"};
            expected.insert(expected.end(), params.begin(), params.end());
            EXPECT_EQ(ran().args, expected) << label << when;
        };

        controller->setSelectedBins({0, 1});
        refused(c.first, ", both changed");
        // Only the size is put back. A copy that was emptied is now filled with zeros and still
        // burns, so the contents play no part in the check.
        fs::resize_file(workingCopy(names[static_cast<size_t>(c.first)]), size);
        controller->setSelectedBins({0, 1});
        // 1 - c.first is the other image, 0 for 1 and 1 for 0. With the first copy restored, the
        // message must now name this one.
        refused(1 - c.first, ", one back");
        burnt({c.first}, {c.first}, ", the one back alone");
        fs::resize_file(workingCopy(names[static_cast<size_t>(1 - c.first)]), size);
        // Both are selected in table order, but the tool gets them as handed: a.bin, b.bin for the
        // plain burn and b.bin, a.bin for the cascade, where b.bin has the lower chip type.
        burnt({0, 1}, {c.first, 1 - c.first}, ", both back");
    }
}

TEST_F(BurnTest, TheToolStillRunningAtTheTimeOutIsLeftRunning)
{
    struct Case {
        int perChipMs;
        std::vector<std::string> images;   // none: the time-out is 0
    };
    // The time-out is the time per chip multiplied by the number of images: 1 ms for two images is
    // 2 ms, and 60000 ms for none is 0. The second case also shows that a burn without images
    // still starts the tool.
    const Case cases[] = {{1, {"a.bin", "b.bin"}}, {60000, {}}};
    standIn->hold(true);
    for (const Case& c : cases) {
        controller->reset();
        loadKez(c.images);
        settings->updateFw.timeoutPerChip = c.perChipMs;
        prompt.clear();
        HeldStdin input;
        const bool result = controller->burn(false, false);
        input.restore();
        EXPECT_FALSE(result);
        EXPECT_EQ(prompt.texts(), Texts{"Update Firmware Timeout !"});
        EXPECT_TRUE(input.held()) << "the tool was stopped";
        // The tool is let go only after the checks, so the burn must have returned while it was
        // still running. Waiting for its end keeps it out of the next case.
        input.release();
        EXPECT_TRUE(input.waitEnded(10000));
    }
}

TEST_F(BurnTest, ACascadeToolThatCannotStartGetsOneMessage)
{
    loadVyl({"m.bin"}, {1});
    // The folder does not exist, so the start fails. Unlike the plain burn, the cascade does not
    // show the command line first, and it does not pause.
    settings->nTool = (dir / "missing").string();
    EXPECT_FALSE(controller->burn(false, false));
    EXPECT_EQ(prompt.texts(), Texts{kStartFailed});
    EXPECT_TRUE(pauses.empty());
    EXPECT_FALSE(ran().present);
}

TEST_F(BurnTest, TheExampleLauncherRunsTheUpdateToolOnLinux)
{
    const fs::path tools = dir / "tools";
    fs::create_directories(tools);
    fs::create_symlink(examplePath("tools/update-tool-launcher.sh"), tools / "update-tool-launcher.sh");
    fs::create_symlink(standInTool(), tools / "UpdateFwKez");
    settings->stu = tools.string();
    settings->updateFw.cmd = "update-tool-launcher.sh";
    loadKez({"a.bin"});
    // Linux keeps eight bits of an exit status, so -4 leaves the tool as 252. The expected message
    // shows that it comes back through the launcher and is read as -4.
    standIn->exitWith(-4);

    EXPECT_FALSE(controller->burn(false, true));
    EXPECT_EQ(prompt.texts(), Texts{"USB IO Command Error !"});
    const StandInRecord r = ran();
    EXPECT_EQ(r.program, (tools / "UpdateFwKez").string());
    EXPECT_EQ(r.args, (Args{workingCopy("a.bin"), "/r", "-speed", "400"}));
}

// The exact command line and time-out, through a scripted process.
TEST_F(BurnTest, TheCommandLineAndTimeOutAreBuiltExactly)
{
    struct Started {
        std::string program;
        std::string commandLine;
        std::vector<int> waits;
    };
    std::vector<Started> started;
    // Stands in for the child process: it notes each time-out it is asked to wait for, then
    // reports a failed wait and a process still active, which gives the message "Exception Occurs
    // !".
    struct Scripted : platform::Process {
        explicit Scripted(std::vector<int>& waits) : waits(waits) {}
        int wait(int timeoutMs) override
        {
            waits.push_back(timeoutMs);
            return platform::kWaitFailed;
        }
        int exitCode() override { return platform::kStillActive; }
        std::vector<int>& waits;
    };
    const platform::ProcessStarter before = platform::setProcessStarter(
        [&](const std::string& program, const std::string& line) -> std::unique_ptr<platform::Process> {
            started.push_back({program, line, {}});
            return std::make_unique<Scripted>(started.back().waits);
        });
    // Puts the former starter back when the test ends, also when an ASSERT leaves it early.
    // Otherwise later tests would call a lambda whose captured variables are gone.
    struct Reset {
        platform::ProcessStarter before;
        ~Reset() { platform::setProcessStarter(before); }
    } reset{before};

    loadKez({"a.bin", "b.bin", "c.bin"});
    settings->stu = "/t";
    settings->updateFw = {"run", "Upd", "", 250};
    // Each scripted process keeps a reference into an element of `started`. Reserving room first
    // keeps the second start from moving the elements and leaving that reference dangling.
    started.reserve(3);
    EXPECT_FALSE(controller->burn(false, true));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "/t/run");
    // The parameter text is empty, but the blank before it stays, so the line ends in "/r " here
    // and in a blank after the last path below.
    EXPECT_EQ(started[0].commandLine, " /C /t/Upd \"" + workingCopy("a.bin") + "\" \"" + workingCopy("b.bin")
                                          + "\" \"" + workingCopy("c.bin") + "\" /r ");
    // 250 ms per chip for three images.
    EXPECT_EQ(started[0].waits, std::vector<int>{750});
    EXPECT_EQ(prompt.texts(), Texts{"Exception Occurs !"});

    // A negative time-out waits without limit.
    settings->updateFw.timeoutPerChip = -1;
    controller->setBinSelection(2);
    controller->burn(false, false);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(started[1].commandLine, " /C /t/Upd \"" + workingCopy("b.bin") + "\" ");
    EXPECT_EQ(started[1].waits, std::vector<int>{-1});
}

class BatchBurnTest : public BurnTest {
protected:
    void SetUp() override
    {
        BurnTest::SetUp();
        load("offline_pins.csv", "offline_pins.bin", {"a.bin"});
        std::ofstream(programDir / "UpdateFirmwareResult.txt") << "old\n";
        for (const char* batch : {"BurnFW.bat", "BurnPara.bat", "BurnPara_all.bat"})
            fs::create_symlink(standInTool(), programDir / batch);
    }
};

TEST_F(BatchBurnTest, WithoutTheOlderWorkingCopyNothingStarts)
{
    // Loading made tmpBinary_a.bin, which does not count here. The check comes before the change
    // of folder, so the process stays where it was.
    EXPECT_FALSE(controller->burnFirmwareBat(false));
    EXPECT_EQ(prompt.texts(), Texts{"FW Bin File not found."});
    EXPECT_EQ(platform::currentDir(), cwd);
    EXPECT_FALSE(ran().present);
}

TEST_F(BatchBurnTest, FirmwareBatchRunsBesideACopyOfTheWorkingCopy)
{
    fs::copy_file(path("a.bin"), path("tmpBinary.bin"));
    const std::string name = controller->makeFwFileName(true);
    ASSERT_FALSE(name.empty());

    EXPECT_TRUE(controller->burnFirmwareBat(true));
    // The return value tells that the batch file ran, not that the update worked: it is true here
    // together with a message of failure.
    EXPECT_EQ(prompt.texts(), Texts{"UpdateFirmware failed. Please check console output for detail."});
    const StandInRecord r = ran();
    EXPECT_EQ(r.program, (programDir / "BurnFW.bat").string());
    EXPECT_TRUE(r.args.empty());
    EXPECT_EQ(fs::path(r.cwd), programDir);
    // The copy lies in the program folder while the batch file runs and is removed afterwards, and
    // the old result file is deleted before the start.
    EXPECT_TRUE(r.sawFile("tmpBinary.bin"));
    EXPECT_FALSE(r.sawFile("UpdateFirmwareResult.txt"));

    // Afterwards the copy is gone and the folder is as before.
    EXPECT_FALSE(fs::exists(programDir / "tmpBinary.bin"));
    EXPECT_EQ(platform::currentDir(), cwd);
    // Saved first: the image under its suggested name, and the table.
    EXPECT_EQ(fileBytes(path(name + ".bin")), fileBytes(path("tmpBinary.bin")));
    EXPECT_TRUE(fs::exists(path(name + ".csv")));
}

TEST_F(BatchBurnTest, TheBackUpCopiesStayInTheImageFolderWhatTheIdentityHolds)
{
    fs::copy_file(path("a.bin"), path("tmpBinary.bin"));
    FwIdRecord id = controller->getFwIdRecord(0);
    // Both fields are used in the suggested file name. Taken as they stand, these values would
    // lead the back-up files out of the image folder.
    std::strcpy(id.itoVendor, "../");
    std::strcpy(id.itoSize, "..\\");
    controller->writeFwIdBlock(id, 0);
    const std::string name = controller->makeFwFileName(true);
    ASSERT_EQ(name.find_first_of("/\\"), std::string::npos) << name;

    EXPECT_TRUE(controller->burnFirmwareBat(true));
    std::set<std::string> copies;
    // Searches the whole scratch folder, so a copy that landed in a subfolder would show up.
    // Comparing the complete set also catches a missing or an extra file.
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename().string().rfind("FW_", 0) == 0)
            copies.insert(entry.path().string());
    EXPECT_EQ(copies, (std::set<std::string>{path(name + ".bin"), path(name + ".csv"), path(name + ".tbl")}));
}

TEST_F(BatchBurnTest, ParameterBatchDependsOnTheIdentityBlock)
{
    fs::copy_file(path("a.bin"), path("tmpBinary.bin"));
    EXPECT_TRUE(controller->burnParameterBat(false));
    EXPECT_EQ(ran().program, (programDir / "BurnPara.bat").string());

    FwIdRecord id = controller->getFwIdRecord(0);
    // Flips one bit in each of the two low bytes, so the identity differs from the loaded one
    // whatever it was. That makes the burn choose BurnPara_all.bat.
    id.taskId ^= 0x0101;
    controller->writeFwIdBlock(id, 0);
    ASSERT_TRUE(controller->idBlockChanged());
    EXPECT_TRUE(controller->burnParameterBat(false));
    EXPECT_EQ(ran().program, (programDir / "BurnPara_all.bat").string());
    EXPECT_FALSE(fs::exists(path(controller->makeFwFileName(true) + ".bin")));   // nothing saved
}

TEST_F(BatchBurnTest, AMissingBatchFileGetsOneMessage)
{
    fs::copy_file(path("a.bin"), path("tmpBinary.bin"));
    fs::remove(programDir / "BurnFW.bat");
    EXPECT_FALSE(controller->burnFirmwareBat(false));
    EXPECT_EQ(prompt.texts(), Texts{kStartFailed});
    // The copy was made before the start was tried, so a failed start has to remove it and restore
    // the folder too.
    EXPECT_FALSE(fs::exists(programDir / "tmpBinary.bin"));
    EXPECT_EQ(platform::currentDir(), cwd);
}

} // namespace
