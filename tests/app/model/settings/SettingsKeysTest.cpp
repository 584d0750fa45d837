#include "app/model/settings/SettingsKeys.h"
#include "parser/CCsvParser.h"
#include "platform/PrivateProfile.h"
#include "tests/app/model/settings/SettingsTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using SettingsKeysTest = SettingsTest;

// Every directly read key as text: the reading of each, one after another.
std::string describe(const settings::OfflineToolKeys& off, const settings::OnlineToolKeys& on)
{
    return std::to_string(off.direction()) + "|" + std::to_string(off.autoBack()) + "|" + off.myFavorite() + "|"
        + std::to_string(off.channelOverStdWarning()) + "|" + std::to_string(off.usbDescIdMismatchWarning()) + "|"
        + std::to_string(off.parmPhase("Touch")) + "|" + on.queryRecal() + "|" + std::to_string(on.queryRecalEnabled());
}

TEST_F(SettingsKeysTest, EveryKeyReadsItsDefaultWhenAbsentAndItsValueWhenPresent)
{
    const std::string online = path("onlinetool.ini");
    const settings::OfflineToolKeys off(file);
    const settings::OnlineToolKeys on(online);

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
    ASSERT_TRUE(keys.setParmPhase("Touch", 0));
    ASSERT_TRUE(keys.setParmPhase("Hover", 2));
    ASSERT_TRUE(keys.setMyFavorite("Gain"));
    EXPECT_EQ(read(), "; offline settings\r\n"
                      "[Configuration]\r\n"
                      "AutoBack=1\r\n"
                      "MyFavorite=Gain\r\n"
                      "[Other]\r\n"
                      "Key=value\r\n"
                      "[ParmPhase]\r\n"
                      "Touch=0\r\n"
                      "Hover=2\r\n");
    EXPECT_EQ(keys.parmPhase("hover"), 2);
}

TEST_F(SettingsKeysTest, TheExamplesHoldEveryKey)
{
    struct Key {
        const char* file;
        const char* section;
        const char* key;
    };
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
        ASSERT_GT(parsed->registerCount, 0) << table;
        for (int i = 0; i < parsed->registerCount; ++i) {
            const std::string page = parsed->registers[i].section;
            EXPECT_NE(platform::profileGetString(examplePath("offlinetool.ini"), "ParmPhase", page, "<absent>"),
                      "<absent>")
                << table << ": " << page;
        }
    }
}

} // namespace
