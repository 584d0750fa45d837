// Fuzzes what the core does with a received report: the acknowledgement's
// fields are read from arbitrary bytes (deserialisation), its template is
// serialised again over a received Length, the checksum is checked, and the
// command's analyser judges it. The acknowledgements and commands are built
// from the production command database, as the core builds them.
//
// Input: byte 0 picks the pair of command and acknowledgement, byte 1 the
// state the exchange ended in; the rest is the report (cut or padded with
// zeros to the acknowledgement's size). The analysers may throw their own
// AckDtrException (an unknown state or acknowledgement word); anything else
// that escapes, or a verdict outside the four results, is a finding.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/facade/AckAnalyzerFactory.h"
#include "core/facade/AckDtrException.h"
#include "core/facade/IAckAnalyzer.h"
#include "core/facade/OperationFactory.h"
#include "core/model/Component.h"
#include "core/model/CrcMethods.h"
#include "core/model/Method.h"
#include "core/model/OpFormatNode.h"
#include "core/model/OperationFormatReader.h"
#include "tests/core/model/reader/CommandTree.h"

using namespace Qel::Model;

namespace {

struct Pair {
    std::unique_ptr<Component> command;
    std::unique_ptr<Component> ack;
};

using ReaderTest::findCommand;

std::vector<Pair> loadPairs()
{
    struct Want {
        const char* device;
        const char* interface;
        const char* successive;
        std::vector<std::string> commands;
        std::vector<std::string> acks;
    };
    const std::vector<Want> wanted = {
        {"Kez", "HID_USB", "NONE", {"Kez_86", "Kez_84", "Kez_81"}, {"Kez_ACK"}},
        {"Kez", "HID_I2C", "NONE", {"Kez_86", "Kez_84"}, {"Kez_ACK"}},
        {"Kez", "HID_USB", "I2C", {"Kez_86"}, {"Kez_ACK"}},
        {"Vyl", "HID_USB", "NONE", {"Vyl_85", "Vyl_86_S", "Vyl_84_64B", "Vyl_84_320B_S", "Vyl_84_832B", "Vyl_81"},
         {"Vyl_ACK_64B", "Vyl_ACK_320B", "Vyl_ACK_832B", "Vyl_ACK_DD_WITH_DATA", "Vyl_erratic_receive"}},
        {"Vyl", "HID_I2C", "NONE", {"Vyl_86", "Vyl_84_64B"}, {"Vyl_ACK_64B"}},
        {"Vyl", "HID_USB", "I2C", {"Vyl_86", "Vyl_84_64B"}, {"Vyl_ACK_64B"}},
    };
    const char* path = std::getenv("LUNDRAX_COMMAND_DB");
    OperationFormatReader reader(path ? path : LUNDRAX_COMMAND_DB);
    if (!reader.init())
        std::abort();
    OperationFactory factory;
    std::vector<Pair> pairs;
    for (const Want& w : wanted) {
        std::unique_ptr<OpFormatNode> root(reader.operations(w.device, "Windows", w.interface, w.successive));
        for (const std::string& commandId : w.commands) {
            for (const std::string& ackId : w.acks) {
                const OpFormatNode* commandNode = findCommand(root.get(), commandId);
                const OpFormatNode* ackNode = findCommand(root.get(), ackId);
                if (commandNode == nullptr || ackNode == nullptr) {
                    std::fprintf(stderr, "missing %s or %s for %s %s %s\n", commandId.c_str(), ackId.c_str(),
                                 w.device, w.interface, w.successive);
                    std::abort();
                }
                pairs.push_back({std::unique_ptr<Component>(factory.buildCommand(commandNode)),
                                 std::unique_ptr<Component>(factory.buildCommand(ackNode))});
            }
        }
    }
    return pairs;
}

const std::vector<Pair>& pairs()
{
    static const std::vector<Pair> all = loadPairs();
    return all;
}

int stateOf(std::uint8_t selector)
{
    static const int states[] = {2, 2, 2, 2, 14, 15, 16, 8};
    return selector < 0xF0 ? states[selector % 8] : selector - 0xF0; // now and then any state
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const Pair& pair = pairs()[data[0] % pairs().size()];
    const int state = stateOf(data[1]);

    // The core reuses one acknowledgement component; a copy keeps runs apart.
    Component ack(*pair.ack);
    const int length = std::stoi(ack.attribute("ABSLength"));
    std::vector<std::uint8_t> report(static_cast<std::size_t>(length) + 1, 0);
    for (std::size_t i = 2; i < size && i - 2 < static_cast<std::size_t>(length); ++i)
        report[i - 2] = data[i];

    Component received("ACKData", report.data(), length);
    invokeMethod<int>(&ack, "deserialize", &received);

    // The template serialised again for the next read, as the core does.
    std::vector<std::uint8_t> zeros(report.size(), 0);
    Component buffer("serialdata", zeros.data(), length);
    try {
        invokeMethod<int>(&ack, "serialize", &buffer);
    } catch (const CrcRangeException&) {
    }

    std::unique_ptr<IAckAnalyzer> analyzer(AckAnalyzerFactory::instance()->create(
        pair.command.get(), pair.command->attribute("Interface"), pair.command->attribute("DeviceID"),
        pair.command->attribute("Successive_Interface")));
    std::fflush(stdout);
    try {
        const bool retry = analyzer->analyze(state, &ack, nullptr);
        const int result = analyzer->result();
        if (result < ACK_OK || result > ACK_NOT_SUPPORT || (retry && result != ACK_FAIL))
            std::abort();
    } catch (const AckDtrException&) {
    }
    return 0;
}
