// The program's client of the core on the virtual controllers, booted with
// the shipped command database from the working directory: each operation's
// frames and result, what it reports when the core throws, the image write's
// range and pause, and the command dump.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_client/CommandDump.h"
#include "app/core_client/CoreClient.h"
#include "app/core_client/LocalStaticRecord.h"
#include "core/facade/QelCore.h"
#include "tests/core/facade/ChipOpsTestSupport.h"
#include "tests/core/facade/CoreTestSupport.h"

using chipops_test::Bytes;
using chipops_test::ControllerKind;
using chipops_test::Fault;
using chipops_test::frameText;
using virtual_test::sequence;
using virtual_test::operator+;

namespace {

// Fixture for the tests that drive a CoreClient. bootOn() adds a virtual controller and boots the
// client on it, quietly() runs an operation and keeps its console text, and written() and the
// controller's own state then show what reached the device. A test that boots on another
// controller clears the registry first, because boot refuses two.
class CoreClientTest : public ::testing::Test {
protected:
    // Runs f with what it prints kept in `printed`.
    template <typename F>
    auto quietly(F&& f)
    {
        // The capture has to exist before f runs and is taken right after, so `printed` holds the
        // text of this one call and replaces the previous call's. The result is stored in a
        // variable, so f must return a value.
        transport_test::StdoutCapture out;
        auto result = f();
        printed = out.take();
        return result;
    }

    // Boots the client on one controller of the kind; true on success.
    bool bootOn(ControllerKind kind)
    {
        // `vc` now points at the newest controller, so faults, logs and flash checks no longer
        // reach one booted on earlier in the test.
        vc = devices.add(kind);
        return quietly([&] { return client.boot() != nullptr; });
    }

    // Needs a controller from bootOn(), since `vc` is null until then. Reading also takes the
    // frames: in the Kez group test a second call returns just the second write's 79 frames,
    // without the first write's six.
    std::vector<std::string> written() { return chipops_test::writtenFrames(*vc); }

    // The zeros are set on the current core, and each boot makes a new one, so this is called
    // again after every bootOn() whose test writes memory.
    void noDelays()
    {
        for (const char* key : {"DelayRetry", "DelaySetting", "IOIntervalOf81", "DelayInterval", "TimeOfWaitSetting"})
            client.core()->setOperationAttr(key, "0", "");
    }

    // Members are destroyed in reverse order: the client goes first, while the virtual devices,
    // the recorded sleeps and the lock folder still exist.
    transport_test::LockFolder locks;
    chipops_test::RecordedSleeps sleeps;
    Qel::Model::VirtualDeviceSearch devices;
    std::shared_ptr<platform::VirtualController> vc;
    CoreClient client;
    std::string printed;
};

TEST_F(CoreClientTest, BootNeedsExactlyOneController)
{
    EXPECT_FALSE(quietly([&] { return client.boot() != nullptr; }));
    // Boot's message ends in a newline, unlike the messages of the other operations checked below.
    EXPECT_EQ("Core exception : Initial qel device fail : no device match setting\n", printed);
    EXPECT_NE(nullptr, client.core()); // kept, half booted
    EXPECT_EQ("", client.deviceType());

    // The registry is still empty here, so these two make the count exactly two. They are of
    // different families, which shows that boot does not choose between them.
    devices.add(ControllerKind::KezUsb);
    devices.add(ControllerKind::VylUsb);
    EXPECT_FALSE(quietly([&] { return client.boot() != nullptr; }));
    EXPECT_EQ("Core exception : Initial qel device fail : more than 1 device match setting\n", printed);
}

TEST_F(CoreClientTest, BootTellsTheFamilyAndCanBeRepeated)
{
    for (ControllerKind kind : {ControllerKind::KezUsb, ControllerKind::VylBridge}) {
        SCOPED_TRACE(platform::kindName(kind));
        // Without this the second round would find the Kez controller as well, and boot would fail
        // with more than one match.
        platform::VirtualHidRegistry::instance().clear();
        ASSERT_TRUE(bootOn(kind));
        EXPECT_EQ(kind == ControllerKind::KezUsb ? "Kez" : "Vyl", client.deviceType());
        // A second boot replaces the first core, whose device is closed.
        Qel::Model::QelCore* core = quietly([&] { return client.boot(); });
        EXPECT_EQ(client.core(), core);
        EXPECT_NE(nullptr, core);
        EXPECT_EQ("", printed);
    }
}

TEST_F(CoreClientTest, ChangeModeSendsTheWord)
{
    struct Row {
        ControllerKind kind;
        bool on;
        std::string frame;
    };
    // On and off differ in the word (20 01 against 21 01) and in the byte before 85; Vyl carries
    // the same word behind a longer prefix.
    const std::vector<Row> rows = {
        {ControllerKind::KezUsb, true, "09 05 6D 85 20 01"},
        {ControllerKind::KezUsb, false, "09 05 5C 85 21 01"},
        {ControllerKind::VylUsb, true, "21 00 07 6D 85 20 01"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.frame);
        platform::VirtualHidRegistry::instance().clear();
        ASSERT_TRUE(bootOn(r.kind));
        EXPECT_TRUE(quietly([&] { return client.changeMode(r.on); }));
        EXPECT_EQ((std::vector<std::string>{frameText(r.frame)}), written());
        // Injected only after the good frame has been checked. The fault stays with this
        // controller, and the next row boots on a fresh one.
        vc->injectFault(Fault::DeadWord);
        EXPECT_FALSE(quietly([&] { return client.changeMode(r.on); }));
    }
    // Through the bridge the Vyl word's bytes are swapped on the wire.
    platform::VirtualHidRegistry::instance().clear();
    ASSERT_TRUE(bootOn(ControllerKind::VylBridge));
    EXPECT_TRUE(quietly([&] { return client.changeMode(true); }));
    // Compares the word as the controller took it, 0x2001, the same 20 01 that the Vyl USB row
    // shows in its frame.
    EXPECT_EQ(std::vector<std::uint16_t>{0x2001}, vc->modeWords());
}

TEST_F(CoreClientTest, WriteRegisterWritesTheWholeWord)
{
    const unsigned char word[4] = {0x11, 0x22, 0x33, 0x44};
    for (ControllerKind kind : {ControllerKind::KezUsb, ControllerKind::VylUsb}) {
        SCOPED_TRACE(platform::kindName(kind));
        platform::VirtualHidRegistry::instance().clear();
        ASSERT_TRUE(bootOn(kind));
        // Starting from all ones makes any byte that the write misses show up as FF in the
        // comparison.
        vc->setRamWord(0x40, 0xFFFFFFFF);
        EXPECT_TRUE(quietly([&] { return client.writeRegister(0x40, word); }));
        // The caller's first byte is the most significant: 11 22 33 44 becomes 0x11223344.
        EXPECT_EQ(0x11223344u, vc->ramWord(0x40));
        vc->injectFault(Fault::DeadWord);
        EXPECT_FALSE(quietly([&] { return client.writeRegister(0x40, word); }));
    }
    // Vyl over HID over I2C has no READ_WRITE.
    platform::VirtualHidRegistry::instance().clear();
    ASSERT_TRUE(bootOn(ControllerKind::VylI2c));
    EXPECT_FALSE(quietly([&] { return client.writeRegister(0x40, word); }));
    EXPECT_EQ("Core exception : No such operation(READ_WRITE) in Qel Core", printed);
}

TEST_F(CoreClientTest, BurstReadCopiesIntoTheBuffer)
{
    ASSERT_TRUE(bootOn(ControllerKind::VylUsb));
    vc->setFlash(0x800, sequence(9, 700));
    // One byte more than is read; the 0xEE at index 700 shows a copy that runs past the requested
    // length.
    std::vector<unsigned char> buffer(701, 0xEE);
    EXPECT_TRUE(quietly([&] { return client.burstRead(0x800, buffer.data(), 700); }));
    EXPECT_EQ(sequence(9, 700), Bytes(buffer.begin(), buffer.begin() + 700));
    EXPECT_EQ(0xEE, buffer[700]);
    // Nothing to read: nothing sent, nothing copied.
    vc->clearLog();
    EXPECT_TRUE(quietly([&] { return client.burstRead(0x800, buffer.data(), 0); }));
    EXPECT_TRUE(written().empty());
    vc->injectFault(Fault::DeadWord);
    EXPECT_FALSE(quietly([&] { return client.burstRead(0x800, buffer.data(), 4); }));
}

TEST_F(CoreClientTest, WriteMemoryWritesTheCallersBytesOnly)
{
    ASSERT_TRUE(bootOn(ControllerKind::VylUsb));
    noDelays();
    // The caller's image holds more than the 16 bytes asked for; the page
    // the controller flashes holds those 16 and zeros.
    const std::vector<unsigned char> image(0x300, 0x77);
    // The address is also the offset into the image: 16 bytes at 0x100 come from image[0x100]
    // onwards, not from its start.
    EXPECT_TRUE(quietly([&] { return client.writeMemory(0x100, image, 16); }));
    EXPECT_EQ(Bytes(16, 0x77) + Bytes(240, 0), vc->flash(0x100, 256));
    // take() empties the record, so each later check sees only the pauses made since this one.
    EXPECT_EQ(std::vector<int>{3000}, sleeps.take());
    EXPECT_EQ(1, vc->resetCount());

    // A refused write also pauses.
    vc->injectFault(Fault::DeadWord, 1, 0x81);
    EXPECT_FALSE(quietly([&] { return client.writeMemory(0x100, image, 16); }));
    EXPECT_EQ(std::vector<int>{3000}, sleeps.take());

    // A range past the caller's image or the 128 KiB is refused at once.
    vc->clearLog();
    struct Row {
        std::uint32_t address;
        std::size_t imageSize;
        int length;
        std::string printed;
    };
    // Row one ends at 0x100 + 0x201 = 0x301, one byte past its 0x300 image. Row two fits its
    // 0x30000 image but ends at 0x20100, past the 0x20000 of the 128 KiB. Row three has a negative
    // length.
    const std::vector<Row> rows = {
        {0x100, 0x300, 0x201, "system exception : image write outside the image"},
        {0x1FF00, 0x30000, 0x200, "system exception : image write outside the image"},
        {0x100, 0x300, -1, "system exception : negative length of the image write"},
    };
    for (const Row& r : rows) {
        const std::vector<unsigned char> caller(r.imageSize, 1);
        EXPECT_FALSE(quietly([&] { return client.writeMemory(r.address, caller, r.length); }));
        EXPECT_EQ(r.printed, printed);
    }
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(sleeps.take().empty());

    // The whole 128 KiB on Kez.
    platform::VirtualHidRegistry::instance().clear();
    ASSERT_TRUE(bootOn(ControllerKind::KezUsb));
    noDelays();
    // Exactly kImageBytes from address 0 is the largest range allowed, so this also checks that
    // the upper limit itself is accepted.
    const Bytes all = sequence(3, static_cast<int>(CoreClient::kImageBytes));
    EXPECT_TRUE(quietly([&] { return client.writeMemory(0, all, static_cast<int>(all.size())); }));
    EXPECT_EQ(all, vc->flash(0, all.size()));
}

TEST_F(CoreClientTest, WriteMemoryOnKezTakesWholeGroupsOnly)
{
    ASSERT_TRUE(bootOn(ControllerKind::KezUsb));
    noDelays();
    const Bytes image = sequence(3, 0x2000);
    // A length ending inside a 4-byte group is refused before anything is sent.
    for (int length : {6, 4099}) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(quietly([&] { return client.writeMemory(0x200, image, length); }));
        EXPECT_EQ("system exception : image write length not a multiple of 4", printed);
        EXPECT_TRUE(written().empty());
        EXPECT_TRUE(sleeps.take().empty());
        // Still FF throughout, so the refusal came before any erase or write; 4100 is 4099 rounded
        // up to a whole group.
        EXPECT_EQ(Bytes(4100, 0xFF), vc->flash(0x200, 4100));
    }

    // Whole groups are written as they always were.
    EXPECT_TRUE(quietly([&] { return client.writeMemory(0x200, image, 4); }));
    // The image bytes at 0x200 are 03 04 05 06, and the data frame carries them as 06 05 04 03:
    // each 4-byte group goes out reversed.
    EXPECT_EQ((std::vector<std::string>{frameText("09 05 E6 85 09 51"), frameText("09 05 D8 85 01 21"),
                                        frameText("09 09 32 83 00 00 02 00 00 01"), frameText("09 07 18 84 06 05 04 03"),
                                        frameText("09 03 A9 81"), frameText("09 03 CA 82")}),
              written());
    EXPECT_EQ((std::vector<int>{10, 3000}), sleeps.take());
    EXPECT_TRUE(quietly([&] { return client.writeMemory(0x200, image, 4096); }));
    const std::vector<std::string> frames = written();
    // 4096 bytes take 73 data frames of 56 bytes and one of 8, so 74 (the 4A that ends frame 2).
    // With three frames before them and two after, that makes 79.
    ASSERT_EQ(79u, frames.size());
    EXPECT_EQ(frameText("09 09 9D 83 00 00 02 00 00 4A"), frames[2]);
    // The last data frame, index 3 + 73 = 76, holds the final 8 bytes FB to FF and 00 to 02, again
    // reversed within each group.
    EXPECT_EQ(frameText("09 0B 0D 84 FE FD FC FB 02 01 00 FF"), frames[76]);
    EXPECT_EQ(Bytes(image.begin() + 0x200, image.begin() + 0x1200), vc->flash(0x200, 4096));

    // Vyl writes whole pages and takes any length.
    platform::VirtualHidRegistry::instance().clear();
    ASSERT_TRUE(bootOn(ControllerKind::VylUsb));
    noDelays();
    EXPECT_TRUE(quietly([&] { return client.writeMemory(0x200, image, 6); }));
    EXPECT_EQ(Bytes(image.begin() + 0x200, image.begin() + 0x206), vc->flash(0x200, 6));
}

TEST_F(CoreClientTest, FailuresOfTheCoreAreReported)
{
    unsigned char buffer[4] = {};
    // No boot has been tried yet in this test, so the client has no core to ask.
    EXPECT_FALSE(quietly([&] { return client.burstRead(0, buffer, 4); }));
    EXPECT_EQ("Core exception : no booted core in client", printed);

    // A database whose READ_WRITE takes other arguments: the command module's error.
    facade_test::TempFolder folder;
    // The changed database is a copy in a scratch folder, so the production one stays as it is for
    // other tests.
    std::filesystem::create_directories(folder.path() / "res");
    const std::string database = (folder.path() / "res" / "Command.db").string();
    std::filesystem::copy_file(ReaderTest::productionDatabase(), database);
    ReaderTest::writeDatabase(database, {"UPDATE UnderlyingOperation SET Input = 'Address,SerialData' "
                                         "WHERE UnderlyingOpID = 'Kez_READ_WRITE'"});
    // Must come before the boot, which loads the database from the working directory. Declared
    // after `folder`, it is also destroyed before it.
    facade_test::WorkingDirectory cwd(folder.path());
    // Boot still succeeds with the altered row; the mismatch shows only when READ_WRITE is called
    // with its three arguments.
    ASSERT_TRUE(bootOn(ControllerKind::KezUsb));
    const unsigned char word[4] = {1, 2, 3, 4};
    EXPECT_FALSE(quietly([&] { return client.writeRegister(0, word); }));
    EXPECT_EQ("Command Module exception : operation(READ_WRITE) takes 2 arguments, 3 given", printed);
}

TEST(CommandDump, WritesHexTextAndPauses)
{
    chipops_test::RecordedSleeps sleeps;
    facade_test::TempFolder folder;
    facade_test::WorkingDirectory cwd(folder.path());
    const unsigned char bytes[] = {0x88, 0x0A};
    EXPECT_TRUE(dumpCommand(bytes, 2));
    std::ifstream in(folder.path() / "cmd88WriteInput.txt", std::ios::binary);
    // Each byte becomes two lower-case hex digits and a space, the last one included, so 0x0A
    // gives "0a " with its leading zero.
    EXPECT_EQ("88 0a ", std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(std::vector<int>{1000}, sleeps.take());

    std::filesystem::remove(folder.path() / "cmd88WriteInput.txt");
    // A folder with the file's name makes opening it for writing fail whatever the user's
    // permissions. The dump then returns false and does not pause.
    std::filesystem::create_directory(folder.path() / "cmd88WriteInput.txt");
    EXPECT_FALSE(dumpCommand(bytes, 2));
    EXPECT_TRUE(sleeps.take().empty());
}

TEST(LocalStaticRecordTest, IsOneObjectAndClearsItsText)
{
    LocalStaticRecord& record = localStaticRecord();
    EXPECT_EQ(&record, &localStaticRecord());
    record.number = 7;
    record.text.assign(200, 'x');
    record.clear();
    EXPECT_TRUE(localStaticRecord().text.empty());
    // Clearing must also give up the text's storage: std::string::clear() alone usually keeps the
    // capacity, which would leave it at 200 or more. The number is not touched.
    EXPECT_LT(localStaticRecord().text.capacity(), 200u);
    EXPECT_EQ(7, localStaticRecord().number);
}

} // namespace
