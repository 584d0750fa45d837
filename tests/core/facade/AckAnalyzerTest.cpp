// The acknowledgement analysers on acknowledgements built by hand: every
// outcome of each analyser, the printed lines, the retries and the session
// resets.

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade/AckAnalyzerFactory.h"
#include "core/facade/AckAnalyzers.h"
#include "core/facade/AckDtr.h"
#include "core/facade/AckDtrException.h"
#include "core/model/CrcMethods.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/IOProxy.h"
#include "core/transport/IOStates.h"
#include "tests/core/facade/FacadeTestUtil.h"
#include "tests/core/transport/TransportTestUtil.h"

using namespace Qel::Model;
using facade_test::FieldSpec;

namespace {

// The values index the rows in layoutOf, so both lists must keep the same order.
enum Transport { KezUsb, KezI2c, VylUsb, VylUsb832, VylI2c, VylBridge };

// Describes one transport: the attributes by which the factory picks an analyser, the
// acknowledgement's CommandID and size, and where its fields lie.
struct Layout {
    const char* device;
    const char* interface;
    const char* successive;
    const char* ackId;
    int size;
    // Each field is given as name, first byte and number of bytes.
    std::vector<FieldSpec> fields;
    // The words that mean success and a dead command, and the Length of an acknowledgement without
    // data. Vyl over USB expects the two words with their bytes swapped, 0xEFBE for 0xBEEF.
    // plainLength is 0 where the layout has no Length field.
    unsigned okWord, deadWord, plainLength;
};

const Layout& layoutOf(Transport t)
{
    // Shared by Vyl over USB and Vyl through the bridge; the fields fill the 64 bytes exactly,
    // since SerialData starts at 8 and takes 56.
    static const std::vector<FieldSpec> usb8 = {{"HidReportID", 0, 1}, {"Length", 1, 2}, {"CRC", 3, 1},
                                                {"Status", 4, 2},      {"ACK", 6, 2},    {"SerialData", 8, 56}};
    // Shared by both HID over I2C rows. It has no Length, so every later field sits closer to the
    // start, and 6 + 52 gives the 58 bytes of the report.
    static const std::vector<FieldSpec> i2c = {
        {"HidReportID", 0, 1}, {"CRC", 1, 1}, {"Status", 2, 2}, {"ACK", 4, 2}, {"SerialData", 6, 52}};
    // Static, so the returned reference stays valid for the whole run. The last row differs from
    // plain Vyl over USB in Successive_Interface, in the byte order of its words and in its plain
    // length of 7.
    static const std::vector<Layout> layouts = {
        {"Kez", "HID_USB", "NONE", "Kez_ACK", 64,
         {{"HidReportID", 0, 1}, {"Length", 1, 1}, {"CRC", 2, 1}, {"Status", 3, 2}, {"ACK", 5, 2},
          {"SerialData", 7, 52}},
         0xBEEF, 0xDEAD, 6},
        {"Kez", "HID_I2C", "NONE", "Kez_ACK", 58, i2c, 0xBEEF, 0xDEAD, 0},
        {"Vyl", "HID_USB", "NONE", "Vyl_ACK_64B", 64, usb8, 0xEFBE, 0xADDE, 8},
        {"Vyl", "HID_USB", "NONE", "Vyl_ACK_832B", 832,
         {{"HidReportID", 0, 1}, {"Length", 1, 2}, {"CRC", 3, 1}, {"Status", 4, 2}, {"ACK", 6, 2},
          {"SerialData", 8, 768}},
         0xEFBE, 0xADDE, 8},
        {"Vyl", "HID_I2C", "NONE", "Vyl_ACK_64B", 58, i2c, 0xBEEF, 0xDEAD, 0},
        {"Vyl", "HID_USB", "I2C", "Vyl_ACK_64B", 64, usb8, 0xBEEF, 0xDEAD, 7},
    };
    return layouts[static_cast<std::size_t>(t)];
}

std::map<std::string, std::string> frameAttributes(const Layout& l)
{
    // Used for commands and acknowledgements alike, so both sides name the same device and buses.
    // ABSLength is the full report size, not the length of the fields.
    return {{"DeviceID", l.device},   {"OS", "Windows"}, {"Interface", l.interface}, {"Successive_Interface", l.successive},
            {"ABSLength", std::to_string(l.size)}, {"Direction", "IN"}};
}

// What the controller sent.
struct Answer {
    // This default suits Kez, HID over I2C and the bridge; the cases for Vyl over USB set 0x21 or
    // 0x2D instead.
    int reportId = 0x0A;
    unsigned status = 0;
    int word = -1;   // -1: the transport's success word; -2: its dead word
    int length = -1; // -1: the plain acknowledgement's length
    // Damages the checksum after it has been computed, so the other fields keep their values.
    bool badCrc = false;
    int echo = -1;   // SerialData[0..1], when >= 0
    const char* ackId = nullptr; // another CommandID for the acknowledgement
};

// The acknowledgement component after the answer was received into it.
std::unique_ptr<Component> received(Transport t, const Answer& a)
{
    const Layout& l = layoutOf(t);
    // Another CommandID changes only the name; the layout and the attributes stay those of the
    // transport.
    auto ack = facade_test::frame(a.ackId ? a.ackId : l.ackId, frameAttributes(l), l.fields);
    facade_test::setField(ack.get(), "HidReportID", static_cast<unsigned>(a.reportId));
    facade_test::setField(ack.get(), "Status", a.status);
    // Resolves the two markers against the transport's row: -2 becomes 0xDEAD for Kez and 0xADDE
    // for Vyl over USB. Other values go in as they are.
    const unsigned word = a.word == -1 ? l.okWord : a.word == -2 ? l.deadWord : static_cast<unsigned>(a.word);
    facade_test::setField(ack.get(), "ACK", word);
    // The HID over I2C layouts carry no Length, and setting it there would address a missing
    // field.
    if (ack->hasSubComponent("Length"))
        facade_test::setField(ack.get(), "Length", static_cast<unsigned>(a.length >= 0 ? a.length : l.plainLength));
    // High byte first: an echo of 0x40 is sent as the bytes 0x00 and 0x40.
    if (a.echo >= 0)
        facade_test::setBytes(ack.get(), "SerialData", {std::uint8_t(a.echo >> 8), std::uint8_t(a.echo)});
    facade_test::Bytes bytes;
    try {
        bytes = facade_test::serialised(ack.get());
    } catch (const CrcRangeException&) {
        // A Length past the report: the checksum goes where the plain length
        // puts it, then the Length bytes say what the controller sent.
        facade_test::setField(ack.get(), "Length", l.plainLength);
        bytes = facade_test::serialised(ack.get());
        // A Length of 65 becomes 0x00 and 0x41. This fits only layouts whose Length takes bytes 1
        // and 2, as in Vyl over USB; for Kez over USB byte 2 is the checksum.
        bytes[1] = static_cast<std::uint8_t>(a.length >> 8);
        bytes[2] = static_cast<std::uint8_t>(a.length);
    }
    if (a.badCrc) {
        // The position comes from the component, because the checksum lies at byte 1, 2 or 3
        // depending on the layout. XOR with a value other than zero is certain to change the byte.
        const int crcAt = std::stoi(ack->subComponent("CRC")->attribute("StartAddr"));
        bytes[static_cast<std::size_t>(crcAt)] ^= 0x5A;
    }
    // The finished bytes go back into the same component, so the analyser reads what came over the
    // wire, including a damaged checksum or an overlong Length.
    facade_test::receive(ack.get(), bytes);
    return ack;
}

// The command being judged; a Vyl data packet may carry its page in Address.
std::unique_ptr<Component> command(Transport t, const std::string& id, int address = -1)
{
    const Layout& l = layoutOf(t);
    std::vector<FieldSpec> fields = {{"HidReportID", 0, 1}};
    // Without an address the component has no Address field at all, which is different from an
    // Address of 0. One of the cases relies on this.
    if (address >= 0)
        fields.push_back({"Address", 5, 4});
    auto c = facade_test::frame(id, frameAttributes(l), fields);
    if (address >= 0)
        facade_test::setField(c.get(), "Address", static_cast<unsigned>(address));
    return c;
}

class AnalyzerTest : public ::testing::Test {
protected:
    // A scripted device stands behind the session, so the tests can set the proxy's state and see
    // a reset in it without hardware.
    AnalyzerTest() : session(DeviceSession::Adopt, new transport_test::ScriptedDevice()) {}

    // Declared before the session, so it is made first and destroyed last.
    facade_test::LockFolder locks;
    DeviceSession session;
};

// One call of analyze and all that can be seen of it: the stored result, the returned wish to
// retry, the reset of the session and the exact text on standard output.
struct Case {
    const char* what;
    Transport transport;
    std::string commandId;
    // The session's result state as handed to analyze; an acknowledgement in perfect order still
    // counts as failed when this state does.
    int state;
    Answer answer;
    _AckResult result;
    bool retry;
    bool reset;
    std::string printed;
    // The page the command asks for; -1 leaves the Address field out.
    int address = -1;
};

TEST_F(AnalyzerTest, EachOutcomeOfEachAnalyser)
{
    // The answers below are built by copying one another, so a change to one also reaches those
    // derived from it.
    const Answer ok;
    Answer dead;
    dead.word = -2;
    // Keeps the dead word and adds the status that turns ACK_DEAD into ACK_NOT_SUPPORT.
    Answer notSupported = dead;
    notSupported.status = 0x0100;
    Answer badCrc;
    badCrc.badCrc = true;
    // The checksum stays damaged, so a case with this answer passes only if the status makes the
    // analyser skip the check.
    Answer skipCrc = badCrc;
    skipCrc.status = 0xEEEE;
    Answer wrongId;
    wrongId.reportId = 0x0B;
    Answer unknownWord;
    unknownWord.word = 0x1234;
    Answer vyl21;
    vyl21.reportId = 0x21;
    Answer vylDead = vyl21;
    vylDead.word = -2;
    Answer vylBadCrc = vyl21;
    vylBadCrc.badCrc = true;
    Answer vylSkipCrc = vylBadCrc;
    vylSkipCrc.status = 0xEEEE;
    // One byte more than report 0x21 may hold. This takes the path in received that writes the
    // Length bytes by hand.
    Answer vylTooLong = vyl21;
    vylTooLong.length = 65;
    Answer vylOtherId = vyl21;
    vylOtherId.reportId = 0x22;
    // The same success word under the report id that allows long reports; its Length fills the
    // whole 832 byte layout.
    Answer vyl832 = vyl21;
    vyl832.reportId = 0x2D;
    vyl832.length = 832;
    Answer vylUnknown = vyl21;
    vylUnknown.word = 0x1234;
    // Length 10 is the plain 8 bytes plus the two echoed ones, so the checksum covers the echo.
    Answer echo40 = vyl21;
    echo40.echo = 0x40;
    echo40.length = 10;
    Answer echo41 = echo40;
    echo41.echo = 0x41;
    Answer vylScaffold = vyl21;
    vylScaffold.ackId = "Vyl_scaffold_receive";
    Answer kezScaffold;
    kezScaffold.ackId = "Kez_scaffold_receive";
    // A pass-through name together with a damaged checksum shows who looks at the name: Kez over
    // I2C accepts it unchecked, Kez over USB still fails it.
    Answer kezErraticBadCrc = badCrc;
    kezErraticBadCrc.ackId = "Kez_erratic_receive";
    Answer vylErratic = ok;
    vylErratic.ackId = "Vyl_erratic_receive";

    // State 2 lets the acknowledgement decide, while 14, 15 and 16 fail even with a good one.
    // Which command failed then decides on retry and reset: after state 16 Kez_84 gets neither
    // over USB but a reset over I2C, and the Vyl data packets get a reset without a retry. The
    // page echo is compared with the low 16 bits of Address, so 0x10040 matches an echo of 0x40,
    // and only for the packet commands.
    const std::vector<Case> cases = {
        // Kez over USB.
        {"usb ok", KezUsb, "Kez_86", 2, ok, ACK_OK, false, false, ""},
        {"usb dead", KezUsb, "Kez_86", 2, dead, ACK_DEAD, false, false, "ACK is dead\n"},
        {"usb not supported", KezUsb, "Kez_86", 2, notSupported, ACK_NOT_SUPPORT, false, false,
         "cmd not support\nACK is dead\n"},
        {"usb bad crc", KezUsb, "Kez_86", 2, badCrc, ACK_FAIL, true, true, "check crc!\ncrc error!\n"},
        {"usb status EEEE skips the crc", KezUsb, "Kez_86", 2, skipCrc, ACK_OK, false, false, ""},
        {"usb wrong report id", KezUsb, "Kez_86", 2, wrongId, ACK_FAIL, true, true, "HID error with b\n"},
        {"usb unknown word", KezUsb, "Kez_86", 2, unknownWord, ACK_FAIL, true, true, "unknow ack error 1234\n"},
        {"usb 14", KezUsb, "Kez_86", 14, ok, ACK_FAIL, true, true, ""},
        {"usb 15", KezUsb, "Kez_86", 15, ok, ACK_FAIL, true, true, ""},
        {"usb 16", KezUsb, "Kez_86", 16, ok, ACK_FAIL, true, true, ""},
        {"usb 16 Kez_84: no retry, no reset", KezUsb, "Kez_84", 16, ok, ACK_FAIL, false, false, ""},
        {"usb 16 Kez_81: no retry, no reset", KezUsb, "Kez_81", 16, ok, ACK_FAIL, false, false, ""},
        {"usb has no pass-through", KezUsb, "Kez_86", 2, kezErraticBadCrc, ACK_FAIL, true, true,
         "check crc!\ncrc error!\n"},
        // Kez over HID over I2C.
        {"i2c ok", KezI2c, "Kez_86", 2, ok, ACK_OK, false, false, ""},
        {"i2c dead", KezI2c, "Kez_86", 2, dead, ACK_DEAD, false, false, ""},
        {"i2c not supported", KezI2c, "Kez_86", 2, notSupported, ACK_NOT_SUPPORT, false, false, ""},
        {"i2c bad crc", KezI2c, "Kez_86", 2, badCrc, ACK_FAIL, true, true, "check crc!\n"},
        {"i2c status EEEE checks the crc", KezI2c, "Kez_86", 2, skipCrc, ACK_FAIL, true, true, "check crc!\n"},
        {"i2c wrong report id", KezI2c, "Kez_86", 2, wrongId, ACK_FAIL, true, true, ""},
        {"i2c 16 Kez_84: reset, no retry", KezI2c, "Kez_84", 16, ok, ACK_FAIL, false, true, ""},
        {"i2c pass-through", KezI2c, "Kez_86", 2, kezScaffold, ACK_OK, false, false, ""},
        {"i2c pass-through unchecked", KezI2c, "Kez_86", 2, kezErraticBadCrc, ACK_OK, false, false, ""},
        {"i2c pass-through that failed", KezI2c, "Kez_86", 16, kezScaffold, ACK_FAIL, false, false, ""},
        // Vyl over USB.
        {"vyl ok", VylUsb, "Vyl_85", 2, vyl21, ACK_OK, false, false, ""},
        {"vyl dead", VylUsb, "Vyl_85", 2, vylDead, ACK_DEAD, false, false, "ACK is dead\n"},
        {"vyl bad crc", VylUsb, "Vyl_85", 2, vylBadCrc, ACK_FAIL, true, true, "check crc!\ncrc error\n"},
        {"vyl status EEEE checks the crc", VylUsb, "Vyl_85", 2, vylSkipCrc, ACK_FAIL, true, true,
         "check crc!\ncrc error\n"},
        {"vyl Vyl_86_S skips the crc", VylUsb, "Vyl_86_S", 2, vylBadCrc, ACK_OK, false, false, ""},
        {"vyl 0x21 allows 64 bytes", VylUsb, "Vyl_85", 2, vylTooLong, ACK_FAIL, true, true,
         "HID error! command Vyl_85, id = 21, len is 65\n"},
        {"vyl unknown report id", VylUsb, "Vyl_85", 2, vylOtherId, ACK_FAIL, true, true,
         "HID error! command Vyl_85, id = 22, len is 8\n"},
        {"vyl 0x2D allows 832 bytes", VylUsb832, "Vyl_85", 2, vyl832, ACK_OK, false, false, ""},
        {"vyl unknown word", VylUsb, "Vyl_85", 2, vylUnknown, ACK_FAIL, true, true, "unknow ack error\n"},
        {"vyl page echo matches", VylUsb, "Vyl_84_320B", 2, echo40, ACK_OK, false, false, "", 0x40},
        {"vyl wrong page echo", VylUsb, "Vyl_84_320B", 2, echo41, ACK_DEAD, false, false,
         "0x84 Package address is not match\n", 0x40},
        {"vyl echo of the low 16 bits", VylUsb, "Vyl_84_64B_S", 2, echo40, ACK_OK, false, false, "", 0x10040},
        {"vyl packet without Address", VylUsb, "Vyl_84_832B", 2, echo41, ACK_OK, false, false, ""},
        {"vyl echo only for packets", VylUsb, "Vyl_88", 2, echo41, ACK_OK, false, false, "", 0x40},
        {"vyl 16 packet: reset, no retry", VylUsb, "Vyl_84_576B_S", 16, vyl21, ACK_FAIL, false, true, ""},
        {"vyl 16 Vyl_81_S: reset, no retry", VylUsb, "Vyl_81_S", 16, vyl21, ACK_FAIL, false, true, ""},
        {"vyl pass-through", VylUsb, "Vyl_82", 2, vylScaffold, ACK_OK, false, false, ""},
        {"vyl pass-through that failed", VylUsb, "Vyl_82", 14, vylScaffold, ACK_FAIL, false, false, ""},
        // Vyl over HID over I2C.
        {"vyl i2c ok", VylI2c, "Vyl_86", 2, ok, ACK_OK, false, false, ""},
        {"vyl i2c dead", VylI2c, "Vyl_86", 2, dead, ACK_DEAD, false, false, ""},
        {"vyl i2c bad crc", VylI2c, "Vyl_86", 2, badCrc, ACK_FAIL, true, true, "check crc!\n"},
        {"vyl i2c 15 packet: reset, no retry", VylI2c, "Vyl_84_64B_S", 15, ok, ACK_FAIL, false, true, ""},
        {"vyl i2c pass-through that failed", VylI2c, "Vyl_88", 15, vylErratic, ACK_FAIL, false, false, ""},
        // Vyl through the bridge.
        {"bridge ok", VylBridge, "Vyl_86", 2, ok, ACK_OK, false, false, ""},
        {"bridge not supported", VylBridge, "Vyl_86", 2, notSupported, ACK_NOT_SUPPORT, false, false,
         "cmd not support\nACK is dead\n"},
        {"bridge status EEEE skips the crc", VylBridge, "Vyl_86", 2, skipCrc, ACK_OK, false, false, ""},
        {"bridge bad crc", VylBridge, "Vyl_86", 2, badCrc, ACK_FAIL, true, true, "check crc!\ncrc error!\n"},
        {"bridge wrong report id", VylBridge, "Vyl_86", 2, wrongId, ACK_FAIL, true, true, "HID error with b\n"},
        {"bridge unknown word", VylBridge, "Vyl_86", 2, unknownWord, ACK_FAIL, true, true, "unknow ack error\n"},
        {"bridge 16 Vyl_84_64B: reset, no retry", VylBridge, "Vyl_84_64B", 16, ok, ACK_FAIL, false, true, ""},
        {"bridge 16 Vyl_81_S is retried", VylBridge, "Vyl_81_S", 16, ok, ACK_FAIL, true, true, ""},
        {"bridge pass-through", VylBridge, "Vyl_86", 2, vylErratic, ACK_OK, false, false, ""},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Layout& l = layoutOf(c.transport);
        auto cmd = command(c.transport, c.commandId, c.address);
        auto ack = received(c.transport, c.answer);
        // A new analyser for each case, because it counts its retries and would carry the count
        // into the next one.
        std::unique_ptr<IAckAnalyzer> analyzer(
            AckAnalyzerFactory::instance()->create(cmd.get(), l.interface, l.device, l.successive));
        // A reset moves the proxy to ReadyW. Starting from another state makes it visible, and a
        // state left unchanged proves that there was no reset.
        session.proxy()->setState(RUnFinishR);

        // Captures only what analyze prints; the text is taken before the other checks.
        transport_test::StdoutCapture out;
        const bool retry = analyzer->analyze(c.state, ack.get(), &session);
        EXPECT_EQ(c.printed, out.take());
        EXPECT_EQ(c.result, analyzer->result());
        EXPECT_EQ(c.retry, retry);
        EXPECT_EQ(c.reset ? ReadyW : RUnFinishR, session.proxy()->currentStateId());
    }
}

// Returns the message of the exception, or a marker when analyze came back normally. The session
// is null, so this suits only calls that throw or finish without a reset.
std::string errorOf(IAckAnalyzer& analyzer, int state, Component* ack)
{
    try {
        transport_test::StdoutCapture out;
        analyzer.analyze(state, ack, nullptr);
    } catch (const AckDtrException& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(AnalyzerTest, ErrorsAreAckDtrExceptions)
{
    Answer unknownWord;
    unknownWord.word = 0x1234;
    // Only the two HID over I2C analysers treat an unknown word as an error. The USB ones print a
    // line and ask for a retry, as the table above shows.
    for (Transport t : {KezI2c, VylI2c}) {
        const Layout& l = layoutOf(t);
        auto cmd = command(t, "Kez_86");
        auto ack = received(t, unknownWord);
        std::unique_ptr<IAckAnalyzer> a(AckAnalyzerFactory::instance()->create(cmd.get(), l.interface, l.device, ""));
        EXPECT_EQ("Unknow ack format", errorOf(*a, 2, ack.get()));
    }

    const Layout& usb = layoutOf(VylUsb);
    auto cmd = command(VylUsb, "Vyl_85");
    // States outside the handled ones. The acknowledgement is in order, so the state alone causes
    // the error, and its number ends the message.
    for (int state : {0, 3, 8, 9, 17}) {
        auto ack = received(VylUsb, Answer{0x21});
        UsbAckVylAnalyzer a(cmd.get());
        EXPECT_EQ("Unknow session result with state idx " + std::to_string(state), errorOf(a, state, ack.get()));
    }

    // A field the analyser needs is missing: Vyl over USB reads Length.
    auto noLength = facade_test::frame("Vyl_ACK_64B", frameAttributes(usb),
                                       {{"HidReportID", 0, 1}, {"Status", 4, 2}, {"ACK", 6, 2}});
    UsbAckVylAnalyzer a(cmd.get());
    // The fields are read even for the failing state 16, so the missing Length surfaces as an
    // exception instead of a plain ACK_FAIL.
    EXPECT_EQ("Direct ack fail : empty target object in method", errorOf(a, 16, noLength.get()));
    // A pass-through acknowledgement needs no fields, but a stray state is still an error.
    auto scaffold = facade_test::frame("Vyl_scaffold_receive", frameAttributes(usb), {});
    UsbAckVylAnalyzer b(cmd.get());
    EXPECT_EQ("(no error)", errorOf(b, 2, scaffold.get()));
    UsbAckVylAnalyzer c(cmd.get());
    EXPECT_EQ("Unknow session result with state idx 9", errorOf(c, 9, scaffold.get()));
}

TEST_F(AnalyzerTest, AFailingCommandIsSubmittedFourTimesAtMost)
{
    for (Transport t : {KezUsb, KezI2c, VylUsb, VylI2c, VylBridge}) {
        const Layout& l = layoutOf(t);
        // Kez_86 serves for every transport because it is none of the commands that are denied a
        // retry.
        auto cmd = command(t, "Kez_86");
        // The acknowledgement carries the success word; it is the state RUnFinishR that makes each
        // call a failure.
        auto ack = received(t, Answer{});
        std::unique_ptr<IAckAnalyzer> a(AckAnalyzerFactory::instance()->create(cmd.get(), l.interface, l.device,
                                                                               l.successive));
        std::vector<bool> answers;
        // The same analyser judges all five calls, since the count of retries lives in it.
        for (int i = 0; i < 5; ++i)
            answers.push_back(a->analyze(RUnFinishR, ack.get(), &session));
        // Three calls ask for a retry, which with the first submission makes four. The fifth call
        // shows that the count does not start over once it is used up.
        EXPECT_EQ((std::vector<bool>{true, true, true, false, false}), answers) << l.interface;
        EXPECT_EQ(ACK_FAIL, a->result());
    }
}

TEST(AckAnalyzerFactory, ChoosesByBusAndFamily)
{
    struct Row {
        const char* interface;
        const char* device;
        const char* successive;
        // Objects named by typeid last until the program ends, so a reference to one can be kept
        // in the table.
        const std::type_info& type;
    };
    // HID_RAW is treated like HID_USB. Successive_Interface matters only for Vyl on these two; Kez
    // gets the same analyser with I2C and with NONE. For plain I2C the device is not looked at, so
    // even Other is accepted.
    const std::vector<Row> rows = {
        {"HID_USB", "Vyl", "I2C", typeid(UsbBI2CAckVylAnalyzer)}, {"HID_RAW", "Vyl", "I2C", typeid(UsbBI2CAckVylAnalyzer)},
        {"HID_USB", "Vyl", "NONE", typeid(UsbAckVylAnalyzer)},    {"HID_RAW", "Vyl", "", typeid(UsbAckVylAnalyzer)},
        {"HID_USB", "Kez", "I2C", typeid(UsbAckAnalyzer)},        {"HID_RAW", "Kez", "NONE", typeid(UsbAckAnalyzer)},
        {"I2C", "Vyl", "NONE", typeid(I2cAckAnalyzer)},           {"I2C", "Other", "", typeid(I2cAckAnalyzer)},
        {"HID_I2C", "Vyl", "NONE", typeid(I2CAckVylAnalyzer)},    {"HID_I2C", "Kez", "I2C", typeid(I2cAckAnalyzer)},
    };
    for (const Row& r : rows) {
        // The command may be null here because the analyser is only created and compared by type,
        // not run.
        std::unique_ptr<IAckAnalyzer> a(AckAnalyzerFactory::instance()->create(nullptr, r.interface, r.device, r.successive));
        EXPECT_EQ(r.type, typeid(*a)) << r.interface << " " << r.device << " " << r.successive;
    }

    // Hides the function of the same name above. The delete is for the case that create returns an
    // analyser after all, so the marker comes back without a leak.
    const auto errorOf = [](const char* interface, const char* device) {
        try {
            delete AckAnalyzerFactory::instance()->create(nullptr, interface, device, "NONE");
        } catch (const AckDtrException& e) {
            return std::string(e.what());
        }
        return std::string("(no error)");
    };
    EXPECT_EQ("Unknow dev type Xyz", errorOf("HID_USB", "Xyz"));
    // An empty device is reported like an unknown one, so the message ends in a blank.
    EXPECT_EQ("Unknow dev type ", errorOf("HID_I2C", ""));
    EXPECT_EQ("Unknow ack type SPI", errorOf("SPI", "Kez"));
}

TEST_F(AnalyzerTest, TheHolderKeepsOneFreshAnalyserPerCommand)
{
    AckDtr holder;
    // Before an analyser is selected the holder answers with failure, so a command that was not
    // judged cannot pass for a success.
    EXPECT_EQ(ACK_FAIL, holder.result());
    EXPECT_FALSE(holder.isSuccess());

    auto cmd = command(KezUsb, "Kez_86");
    Answer bad;
    bad.badCrc = true;
    auto failing = received(KezUsb, bad);
    // The holder picks the analyser from the command's own attributes, which is why changing
    // Interface further down is enough to make this call fail.
    holder.selectAnalyzer(cmd.get());
    {
        transport_test::StdoutCapture out;
        EXPECT_TRUE(holder.analyze(RUnFinishR, failing.get(), &session));
        EXPECT_TRUE(holder.analyze(RUnFinishR, failing.get(), &session));
    }
    // The count starts at 3 and each of the two failures took one.
    EXPECT_EQ(1, holder.analyzer()->retries());
    EXPECT_EQ(ACK_FAIL, holder.result());

    // The next command starts with a new count and a new result.
    holder.selectAnalyzer(cmd.get());
    EXPECT_EQ(3, holder.analyzer()->retries());
    auto good = received(KezUsb, Answer{});
    // False means that no retry is wanted, which is also the answer when retries have run out;
    // isSuccess tells the two apart.
    EXPECT_FALSE(holder.analyze(ReadyW, good.get(), &session));
    EXPECT_TRUE(holder.isSuccess());

    // An analyser that cannot be made leaves none behind.
    cmd->setAttribute("Interface", "SPI");
    EXPECT_THROW(holder.selectAnalyzer(cmd.get()), AckDtrException);
    // The analyser of the previous command is gone as well, so the next analyze throws instead of
    // judging with a stale one.
    EXPECT_EQ(nullptr, holder.analyzer());
    EXPECT_THROW(holder.analyze(ReadyW, good.get(), &session), AckDtrException);
}

} // namespace
