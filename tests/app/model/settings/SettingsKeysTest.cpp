/*
 * Checks the single keys that the program reads and writes directly in offlinetool.ini and
 * onlinetool.ini. The key objects are given a path and follow the file as it changes, so a test
 * can build them once and rewrite the file underneath. The first tests cover defaults and how
 * values are understood, the next ones what a write leaves alone. A table of writes, kKeyWrites,
 * is then run against a held lock and a read-only file to show that a write of the value already
 * present needs neither the lock nor write permission. The last test compares the example files
 * with the keys and page names the program uses.
 */
#include "app/model/settings/SettingsKeys.h"
#include "app/model/settings/FwUpdateSettings.h"
#include "parser/CCsvParser.h"
#include "platform/PrivateProfile.h"
#include "tests/app/model/settings/SettingsTestSupport.h"
#include "tests/common/textfile/Unprivileged.h"
#include "tests/platform/HeldProfileLock.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using SettingsKeysTest = SettingsTest;

// Every directly read key as text: the reading of each, one after another.
std::string describe(const settings::OfflineToolKeys& off, const settings::OnlineToolKeys& on)
{
    // The yes/no readings go through to_string as well, so they show as 1 or 0. QueryRecal appears
    // twice, first as its raw text and then as the decision taken from it.
    return std::to_string(off.direction()) + "|" + std::to_string(off.autoBack()) + "|" + off.myFavorite() + "|"
        + std::to_string(off.channelOverStdWarning()) + "|" + std::to_string(off.usbDescIdMismatchWarning()) + "|"
        + std::to_string(off.parmPhase("Touch")) + "|" + on.queryRecal() + "|" + std::to_string(on.queryRecalEnabled());
}

TEST_F(SettingsKeysTest, EveryKeyReadsItsDefaultWhenAbsentAndItsValueWhenPresent)
{
    const std::string online = path("onlinetool.ini");
    // Both objects are built before any file exists and used for all three states, so the readings
    // must come from the file at the time of each call.
    const settings::OfflineToolKeys off(file);
    const settings::OnlineToolKeys on(online);

    // In order: direction, AutoBack, no favourites, two warnings off, phase 0, then the text False
    // and its reading as off.
    EXPECT_EQ(describe(off, on), "0|0||0|0|0|False|0");   // no files

    write("[Other]\nDirection=5\n");
    write("[Other]\nQueryRecal=true\n", "onlinetool.ini");
    EXPECT_EQ(describe(off, on), "0|0||0|0|0|False|0");   // files without the keys

    write("[DisplayMode]\nDirection=1\n"
          "[Configuration]\nAutoBack=1\nMyFavorite=Gain#Offset#\n"
          "[ShowWarning]\nChannel_OverStd=1\nUSBDescId_Mismatch=1\n"
          "[ParmPhase]\nTouch=3\n");
    write("[BootFlow]\nQueryRecal=TRUE\n", "onlinetool.ini");
    EXPECT_EQ(describe(off, on), "1|1|Gain#Offset#|1|1|3|TRUE|1");
}

TEST_F(SettingsKeysTest, WarningsNeedExactlyOne)
{
    // The value is read as a leading decimal number and compared with 1. So "01" and "1st" are on,
    // while "0x1" reads as 0, and 2 and -1 are off although they are not zero.
    const std::pair<std::string, bool> cases[] = {
        {"1", true}, {" 1 ", true}, {"01", true}, {"1st", true}, {"0", false},
        {"2", false}, {"-1", false}, {"0x1", false}, {"", false}, {"yes", false},
    };
    const settings::OfflineToolKeys keys(file);
    for (const auto& [value, on] : cases) {
        write("[ShowWarning]\nChannel_OverStd=" + value + "\nUSBDescId_Mismatch=" + value + "\n");
        EXPECT_EQ(keys.channelOverStdWarning(), on) << "[" << value << "]";
        EXPECT_EQ(keys.usbDescIdMismatchWarning(), on) << "[" << value << "]";
    }
}

TEST_F(SettingsKeysTest, QueryRecalIsTrueInAnyCaseOnly)
{
    // Outer blanks and a pair of quotes are dropped, and the rest must be the whole word. The case
    // "true      x" is tied to the ten-character limit: the cut falls just before the x and leaves
    // "true" with six blanks, which must still not count as true.
    const std::pair<std::string, bool> cases[] = {
        {"true", true},  {"TRUE", true},   {"tRuE", true},         {" True ", true},
        {"\"true\"", true}, {"yes", false}, {"1", false},          {"False", false},
        {"true1", false}, {"", false},     {"true      x", false}, {"truetruetrue", false},
    };
    const std::string online = path("onlinetool.ini");
    const settings::OnlineToolKeys keys(online);
    for (const auto& [value, on] : cases) {
        write("[BootFlow]\nQueryRecal=" + value + "\n", "onlinetool.ini");
        EXPECT_EQ(keys.queryRecalEnabled(), on) << "[" << value << "]";
    }
    // At most ten characters are read.
    EXPECT_EQ(keys.queryRecal(), "truetruetr");
}

TEST_F(SettingsKeysTest, FavouritesAreReadWholeHoweverLong)
{
    // 4000 + 1 + 999 makes 5000 characters. Unlike QueryRecal, this value must not be cut to a
    // fixed length.
    const std::string names = std::string(4000, 'a') + "#" + std::string(999, 'b');
    const settings::OfflineToolKeys keys(file);
    ASSERT_TRUE(keys.setMyFavorite(names));
    EXPECT_EQ(keys.myFavorite(), names);
}

TEST_F(SettingsKeysTest, WritesKeepEverythingElse)
{
    write("; offline settings\r\n"
          "[Configuration]\r\n"
          "AutoBack=0\r\n"
          "[Other]\r\n"
          "Key=value\r\n");
    const settings::OfflineToolKeys keys(file);
    ASSERT_TRUE(keys.setAutoBack(1));
    // Phase 0 is also what a missing key reads as, yet the write must still add the line.
    ASSERT_TRUE(keys.setParmPhase("Touch", 0));
    ASSERT_TRUE(keys.setParmPhase("Hover", 2));
    ASSERT_TRUE(keys.setMyFavorite("Gain"));
    // A new key goes to the end of its section and a new section to the end of the file. Added
    // lines take the CR LF line ends the file already uses.
    EXPECT_EQ(read(), "; offline settings\r\n"
                      "[Configuration]\r\n"
                      "AutoBack=1\r\n"
                      "MyFavorite=Gain\r\n"
                      "[Other]\r\n"
                      "Key=value\r\n"
                      "[ParmPhase]\r\n"
                      "Touch=0\r\n"
                      "Hover=2\r\n");
    // The key was written as Hover, so this shows that key names are found in any case.
    EXPECT_EQ(keys.parmPhase("hover"), 2);
}

// A write of each key the program writes, once with the value the file below
// holds and once with another.
struct KeyWrite {
    const char* name;
    // With change false it writes the value kHeldValues already holds, with true a different one.
    // The return value is the success the program itself would see.
    std::function<bool(const std::string& file, bool change)> write;
};

// These values and the unchanged values in kKeyWrites must agree. If one is edited alone, the
// "unchanged" write becomes a real change and the lock and read-only tests fail.
const std::string kHeldValues = "[Configuration]\nAutoBack=1\nMyFavorite=Gain#Offset#\n"
                                "[ParmPhase]\nTouch=2\n[FwType]\nMTU=1\n";

const KeyWrite kKeyWrites[] = {
    {"AutoBack",
     [](const std::string& f, bool change) { return settings::OfflineToolKeys(f).setAutoBack(change ? 0 : 1); }},
    {"MyFavorite",
     [](const std::string& f, bool change) {
         return settings::OfflineToolKeys(f).setMyFavorite(change ? "Gain#" : "Gain#Offset#");
     }},
    {"page phase",
     [](const std::string& f, bool change) { return settings::OfflineToolKeys(f).setParmPhase("Touch", change ? 3 : 2); }},
    {"update-tool keys",
     [](const std::string& f, bool change) {
         // The held file has no tool paths and no [UpdateFw] section. Saving the empty values read
         // for them must count as no change too.
         FwUpdateSettings update(f);
         update.mtu = change ? 0 : 1;
         return update.save();
     }},
};

TEST_F(SettingsKeysTest, AWriteThatChangesNothingSucceedsWhileAnotherProgramHoldsTheLock)
{
    for (const KeyWrite& w : kKeyWrites) {
        // Each round starts from the same text, so a result does not depend on the write tested
        // before it.
        write(kHeldValues);
        // The holder also makes this process give up on the lock at once: a
        // write that took it could not succeed.
        HeldProfileLock other(file);
        ASSERT_TRUE(other.held()) << w.name;
        EXPECT_TRUE(w.write(file, false)) << w.name << " unchanged";
        // The failing change proves that the lock really is held. Without it, the success of the
        // unchanged write would say nothing.
        EXPECT_FALSE(w.write(file, true)) << w.name << " changed";
        EXPECT_EQ(read(), kHeldValues) << w.name;
    }
}

TEST_F(SettingsKeysTest, AWriteThatChangesNothingSucceedsOnAReadOnlyFile)
{
    write(kHeldValues);
    ::chmod(file.c_str(), 0444);
    // Root may write to a file whatever its mode bits say, so the writes have to run without that
    // privilege. The results come back as one text and are checked outside.
    const auto results = runUnprivileged(temp.dir(), [&] {
        std::string out;
        for (const KeyWrite& w : kKeyWrites)
            out += std::string(w.name) + ":" + (w.write(file, false) ? "1" : "0") + (w.write(file, true) ? "1" : "0")
                + " ";
        return out;
    });
    ASSERT_TRUE(results.has_value());
    // Each pair reads unchanged then changed, so "10" means that the first succeeded and the
    // second was refused.
    EXPECT_EQ(*results, "AutoBack:10 MyFavorite:10 page phase:10 update-tool keys:10 ");
    EXPECT_EQ(read(), kHeldValues);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mode shows that the refused write did not replace the file by a new one or loosen its
    // permissions.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    // Neither write took the lock: no lock file was made.
    EXPECT_FALSE(TempFiles::exists(platform::ProfileWriteLock::lockFileOf(file)));
}

TEST_F(SettingsKeysTest, TheExamplesHoldEveryKey)
{
    struct Key {
        const char* file;
        const char* section;
        const char* key;
    };
    // MTU is listed under two sections because these are separate keys: a number in [FwType] and a
    // tool path in [FwConsoleToolPath].
    const Key keys[] = {
        {"offlinetool.ini", "DisplayMode", "Direction"},
        {"offlinetool.ini", "Configuration", "AutoBack"},
        {"offlinetool.ini", "Configuration", "MyFavorite"},
        {"offlinetool.ini", "ShowWarning", "Channel_OverStd"},
        {"offlinetool.ini", "ShowWarning", "USBDescId_Mismatch"},
        {"offlinetool.ini", "ParmPhase", "All"},
        {"offlinetool.ini", "FwType", "MTU"},
        {"offlinetool.ini", "FwConsoleToolPath", "STU"},
        {"offlinetool.ini", "FwConsoleToolPath", "MTU"},
        {"offlinetool.ini", "FwConsoleToolPath", "nTool"},
        {"offlinetool.ini", "UpdateFw", "Cmd"},
        {"offlinetool.ini", "UpdateFw", "UpdateFwCmd"},
        {"offlinetool.ini", "UpdateFw", "UpdateFwCmdParam"},
        {"offlinetool.ini", "UpdateFw", "TimeoutPerChip"},
        {"offlinetool.ini", "nUpdateFw", "Cmd"},
        {"offlinetool.ini", "nUpdateFw", "UpdateFwCmd"},
        {"offlinetool.ini", "nUpdateFw", "UpdateFwCmdParam"},
        {"offlinetool.ini", "nUpdateFw", "TimeoutPerChip"},
        {"onlinetool.ini", "BootFlow", "QueryRecal"},
    };
    // examples/ itself: a save in the program adds keys but never drops one.
    for (const Key& k : keys)
        EXPECT_NE(platform::profileGetString(examplePath(k.file), k.section, k.key, "<absent>"), "<absent>")
            << k.file << " [" << k.section << "] " << k.key;
    // A page phase for every group of the example off-line tables.
    for (const char* table : {"offline_bits.csv", "offline_pins.csv"}) {
        const auto parser = std::make_unique<CCsvParser>(examplePath(table).c_str());
        const auto parsed = std::make_unique<RegisterTable>(parser->getTable());
        // A table that failed to load would otherwise pass, as the loop below would have nothing
        // to check.
        ASSERT_GT(parsed->registerCount, 0) << table;
        for (int i = 0; i < parsed->registerCount; ++i) {
            // The group name of a register is itself the key looked up in [ParmPhase]. A new group
            // in an example table therefore needs a line of its own in offlinetool.ini.
            const std::string page = parsed->registers[i].section;
            EXPECT_NE(platform::profileGetString(examplePath("offlinetool.ini"), "ParmPhase", page, "<absent>"),
                      "<absent>")
                << table << ": " << page;
        }
    }
}

} // namespace
