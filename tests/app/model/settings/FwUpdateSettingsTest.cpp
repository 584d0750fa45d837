/*
 * Checks how the update-tool settings are read from and saved to offlinetool.ini. Each test puts a
 * file into the fixture's scratch folder or takes the example, builds an FwUpdateSettings from it
 * and compares the whole object through describe, or the whole file as text. The settings folder
 * and the current folder belong to the process, so the test of save puts both back before its
 * first check of the result.
 */
#include "app/model/settings/FwUpdateSettings.h"
#include "app/model/settings/SettingsKeys.h"
#include "platform/Paths.h"
#include "tests/app/model/settings/SettingsTestSupport.h"

#include <string>

namespace {

using FwUpdateSettingsTest = SettingsTest;

// Every member as one text, so a whole object compares in one line.
std::string describe(const FwUpdateSettings& s)
{
    // The full text has twelve fields: four single members and two groups of four. An object with
    // nothing read gives "0|||||||0||||0", where the second and third 0 are the two timeouts.
    auto group = [](const UpdateFwCommand& c) {
        return c.cmd + "|" + c.updateFwCmd + "|" + c.updateFwCmdParam + "|" + std::to_string(c.timeoutPerChip);
    };
    return std::to_string(s.mtu) + "|" + s.stu + "|" + s.mtuPath + "|" + s.nTool + "|" + group(s.updateFw) + "|"
        + group(s.nUpdateFw);
}

TEST_F(FwUpdateSettingsTest, ReadsEveryUpdateToolKeyOfTheExample)
{
    const FwUpdateSettings s(example("offlinetool.ini"));
    EXPECT_TRUE(s.isLoaded());
    EXPECT_EQ(describe(s), "0|/opt/lundrax/update-tool|/opt/lundrax/update-tool-mtu|/opt/lundrax/update-tool-cascade|"
                           "update-tool-launcher.sh|UpdateFwKez||120000|"
                           "update-tool-launcher.sh|nUpdateFw||120000");
}

TEST_F(FwUpdateSettingsTest, KeysTheFileLacksReadAsEmptyAndZero)
{
    struct Case {
        const char* name;
        std::string text;   // empty: no file
        bool loaded;
        std::string expected;
    };
    // "[FwType]\nMTU=2\n", a long key, "=1\n": 15 + n + 3 bytes.
    const std::string header = "[FwType]\nMTU=2\n";
    // Numbers are read as leading decimal digits: 0x1 stops at the x and gives 0, 1500ms gives
    // 1500, and a blank before -5 is skipped. The last two cases stand on either side of the size
    // limit. At 65537 bytes the object counts as not loaded, and even the MTU=2 near the start of
    // the file reads as 0.
    const Case cases[] = {
        {"no file", "", false, "0|||||||0||||0"},
        {"one key", "[FwType]\nMTU=1\n", true, "1|||||||0||||0"},
        {"numbers", "[FwType]\nMTU=0x1\n[UpdateFw]\nTimeoutPerChip=1500ms\n[nUpdateFw]\nTimeoutPerChip= -5\n", true,
         "0|||||||1500||||-5"},
        {"trailing blanks", "[UpdateFw]\nCmd=run.sh \t\nUpdateFwCmd  =  Upd\n", true, "0||||run.sh|Upd||0||||0"},
        {"65536 bytes", header + std::string(65536 - 18, 'k') + "=1\n", true, "2|||||||0||||0"},
        {"65537 bytes", header + std::string(65537 - 18, 'k') + "=1\n", false, "0|||||||0||||0"},
    };
    for (const Case& c : cases) {
        // Without this, the file of the round before would still be there for a case that wants
        // none.
        std::filesystem::remove(file);
        if (!c.text.empty())
            write(c.text);
        const FwUpdateSettings s(file);
        EXPECT_EQ(s.isLoaded(), c.loaded) << c.name;
        EXPECT_EQ(describe(s), c.expected) << c.name;
    }
    // Shows that the last case really was one byte past 65536, so its refusal comes from the size
    // and not from a miscounted text.
    EXPECT_EQ(std::filesystem::file_size(file), 65537u);
}

TEST_F(FwUpdateSettingsTest, SaveChangesItsKeysInTheFileItWasReadFrom)
{
    // The file tests several habits at once: a section and a key in lower case, blanks around an
    // equals sign, the key MTU in two sections with different meanings, and an [updatefw] section
    // without UpdateFwCmdParam.
    write("; Lundrax settings: kept by hand\n"
          "[Configuration]\n"
          "AutoBack=0\n"
          "\n"
          "[FwType]\n"
          "MTU=1\n"
          "[FwConsoleToolPath]\n"
          "STU=/tools/stu\n"
          "MTU=/tools/mtu\n"
          "nTool=/tools/n\n"
          "[updatefw]\n"
          "cmd = run.sh\n"
          "UpdateFwCmd=UpdateFwKez\n"
          "TimeoutPerChip=1000\n"
          "[nUpdateFw]\n"
          "Cmd=run.sh\n"
          "UpdateFwCmd=nUpdate\n"
          "UpdateFwCmdParam=-n\n"
          "TimeoutPerChip=2000\n"
          "[Other]\n"
          "Key=value\n");
    // Remembered so that the settings folder can be put back from this path after the save.
    const std::string before = settings::offlineToolIni();
    settings::setSettingsFolder(dir.string());
    FwUpdateSettings s;   // the file of the settings folder fixed at start-up
    ASSERT_TRUE(s.isLoaded());
    EXPECT_EQ(s.fileName(), file);

    // Written by other parts of the program since the settings were read.
    const settings::OfflineToolKeys keys(file);
    // The object s still holds what it read before these writes. Its save must leave AutoBack at 1
    // and keep the added keys, which it could not do by writing back a full copy of the old file.
    ASSERT_TRUE(keys.setAutoBack(1));
    ASSERT_TRUE(keys.setMyFavorite("Gain#Offset"));
    ASSERT_TRUE(keys.setParmPhase("Touch", 2));

    // Burning has made another folder current.
    const std::filesystem::path other = dir / "program";
    std::filesystem::create_directories(other);
    const std::string cwd = platform::currentDir();
    // The save must go to the file name fixed when s was built. If it looked for offlinetool.ini
    // in the current folder, a file would turn up in "program", which is checked below.
    ASSERT_TRUE(platform::setCurrentDir(other.string()));

    s.mtu = 0;
    s.stu = "/new/stu";
    s.mtuPath = "/new/mtu";
    // The expected text below shows which members reach the file: mtu, stu, mtuPath and three
    // parts of updateFw. nTool, the whole of nUpdateFw and the "-p" parameter do not.
    s.nTool = "/never/written";
    s.updateFw = {"go.sh", "Upd", "-p", 5};
    s.nUpdateFw = {"never", "written", "at", 9};
    // The result is kept and checked later, because a failed ASSERT here would leave the following
    // tests in the wrong folders.
    const bool saved = s.save();
    platform::setCurrentDir(cwd);
    settings::setSettingsFolder(platform::dirOfPath(before));

    ASSERT_TRUE(saved);
    EXPECT_FALSE(std::filesystem::exists(other / "offlinetool.ini"));
    // Changed lines keep the spelling of their key but lose the blanks around the equals sign, so
    // "cmd = run.sh" becomes "cmd=go.sh". Comments, empty lines and unknown sections stay where
    // they were.
    EXPECT_EQ(read(), "; Lundrax settings: kept by hand\n"
                      "[Configuration]\n"
                      "AutoBack=1\n"
                      "MyFavorite=Gain#Offset\n"
                      "\n"
                      "[FwType]\n"
                      "MTU=0\n"
                      "[FwConsoleToolPath]\n"
                      "STU=/new/stu\n"
                      "MTU=/new/mtu\n"
                      "nTool=/tools/n\n"
                      "[updatefw]\n"
                      "cmd=go.sh\n"
                      "UpdateFwCmd=Upd\n"
                      "TimeoutPerChip=5\n"
                      "[nUpdateFw]\n"
                      "Cmd=run.sh\n"
                      "UpdateFwCmd=nUpdate\n"
                      "UpdateFwCmdParam=-n\n"
                      "TimeoutPerChip=2000\n"
                      "[Other]\n"
                      "Key=value\n"
                      "[ParmPhase]\n"
                      "Touch=2\n");

    // What was saved reads back (the parameters key stays missing).
    EXPECT_EQ(describe(FwUpdateSettings(file)), "0|/new/stu|/new/mtu|/tools/n|go.sh|Upd||5|run.sh|nUpdate|-n|2000");
}

TEST_F(FwUpdateSettingsTest, SaveWritesNothingWithoutALoadedFile)
{
    FwUpdateSettings missing(file);
    missing.mtu = 1;
    EXPECT_FALSE(missing.save());
    EXPECT_FALSE(std::filesystem::exists(file));

    write("[FwType]\nMTU=0\n");
    FwUpdateSettings gone(file);
    ASSERT_TRUE(gone.isLoaded());
    std::filesystem::remove(file);
    gone.mtu = 1;
    // The object was loaded, but its file has gone since. Save must report failure and not bring
    // back a file that would hold just the update-tool keys.
    EXPECT_FALSE(gone.save());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(FwUpdateSettingsTest, TheProcessWideSettingsComeFromTheSettingsFolder)
{
    write("[FwType]\nMTU=3\n");
    // The folder has to be set before getInstance is called, since the object is expected to hold
    // the values of this test's file. The second call must return the same object, not an equal
    // copy.
    settings::setSettingsFolder(dir.string());
    const FwUpdateSettings& s = FwUpdateSettings::getInstance();
    EXPECT_EQ(s.fileName(), file);
    EXPECT_EQ(s.mtu, 3);
    EXPECT_EQ(&FwUpdateSettings::getInstance(), &s);
}

} // namespace
