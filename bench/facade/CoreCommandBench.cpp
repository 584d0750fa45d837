// Commands through QelCore::doCommand (serialise the command and the
// acknowledgement template, submit, deserialise, check the checksum, judge):
// round trips against the virtual controller, which decodes each command and
// answers it, and the host-side cost against a scripted port that answers at
// once; beside them the bare session request over the scripted port, the
// transport's baseline.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/facade/CommandDatabase.h"
#include "bench/facade/LockFolder.h"
#include "core/facade/OpFamilyRegistry.h"
#include "core/facade/OpInstanceFactory.h"
#include "core/facade/OperationFactory.h"
#include "core/facade/QelCore.h"
#include "core/model/OpFormatNode.h"
#include "core/model/Operation.h"
#include "core/model/OperationFormatReader.h"
#include "tests/core/model/reader/CommandTree.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/IDeviceSearcher.h"
#include "core/transport/RQPackage.h"
#include "core/transport/VirtualDeviceSearch.h"
#include "platform/hid/ScriptedHidPort.h"

using namespace Qel::Model;

namespace {

const DeviceAttributes kKezUsb = {{"DevicePath", "/dev/hidraw-bench"}, {"DeviceType", "Kez"}, {"Protocol", "HID_USB"},
                                  {"Interface", "HID_USB"}, {"Successive_Interface", "NONE"}, {"OS", "Windows"},
                                  {"vid", "1a2b"}, {"pid", "0101"}, {"portId", "0001"}, {"hubId", "0001"}};
const std::vector<std::uint8_t> kKezAck = [] {
    const std::uint8_t head[] = {0x0A, 0x06, 0xC3, 0x00, 0x00, 0xBE, 0xEF};
    std::vector<std::uint8_t> ack(64, 0);
    std::copy(std::begin(head), std::end(head), ack.begin());
    return ack;
}();

class OneDeviceSearcher : public IDeviceSearcher {
public:
    std::vector<DeviceAttributes> listDevice(const std::string&) const override { return {kKezUsb}; }
};

// Every class of the database becomes a bare operation of that name: the
// benchmark sends its commands itself.
class BareFamily : public AbstractOpInstanceFactory {
public:
    Operation* create(const std::string& className) override
    {
        return className.empty() ? nullptr : new Operation(className);
    }
};

using ReaderTest::findCommand;

// A core booted on the scripted Kez controller, with Kez_87 and its acknowledgement.
struct ScriptedCore {
    ScriptedCore()
    {
        useBenchLockFolder();
        script->setRecording(false);
        script->setIdleRead(platform::ScriptStep::ok(kKezAck));
        setDeviceSearcherFactory([] { return new OneDeviceSearcher(); });
        platform::setHidPortFactory([this](const std::string&) -> std::unique_ptr<platform::HidPort> {
            return std::make_unique<platform::ScriptedHidPort>(script);
        });
        OperationFormatReader reader(commandDatabase());
        if (!reader.init())
            return;
        core.boot(&reader);
        std::unique_ptr<OpFormatNode> root(reader.operations("Kez", "Windows", "HID_USB", "NONE"));
        OperationFactory factory;
        command.reset(factory.buildCommand(findCommand(root.get(), "Kez_87")));
        ack.reset(factory.buildCommand(findCommand(root.get(), "Kez_ACK")));
    }
    ~ScriptedCore()
    {
        core.shutdown();
        setDeviceSearcherFactory(nullptr);
        platform::setHidPortFactory(nullptr);
    }

    ScopedOpFamily family{"Kez", [] { return std::make_unique<BareFamily>(); }};
    std::shared_ptr<platform::PortScript> script = std::make_shared<platform::PortScript>();
    QelCore core;
    std::unique_ptr<Component> command, ack;
};

void BM_DoCommandScripted(benchmark::State& state)
{
    ScriptedCore bench;
    if (!bench.command) {
        state.SkipWithError("no command database");
        return;
    }
    for (auto _ : state) {
        if (bench.core.doCommand(bench.command.get(), bench.ack.get()) != ACK_OK) {
            state.SkipWithError("command not acknowledged");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// The same 64-byte write and read as a bare session request.
void BM_SessionRequestScripted(benchmark::State& state)
{
    ScriptedCore bench;
    DeviceSession session;
    std::vector<std::uint8_t> command(64, 0);
    command[0] = 0x09;
    std::unique_ptr<RQPackage> package(makePackage(command, std::vector<std::uint8_t>(64, 0), true, true, 1000, 1000));
    for (auto _ : state) {
        if (session.submit(package.get()) != 2) {
            state.SkipWithError("request did not complete");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// A core booted on a virtual Kez controller over USB, sending the
// recalibration command (the controller counts it) and reading its answer.
void BM_DoCommandVirtual(benchmark::State& state)
{
    useBenchLockFolder();
    ScopedOpFamily family{"Kez", [] { return std::make_unique<BareFamily>(); }};
    VirtualDeviceSearch devices;
    devices.add(platform::ControllerKind::KezUsb);
    OperationFormatReader reader(commandDatabase());
    if (!reader.init()) {
        state.SkipWithError("no command database");
        return;
    }
    QelCore core;
    core.boot(&reader);
    std::unique_ptr<OpFormatNode> root(reader.operations("Kez", "Windows", "HID_USB", "NONE"));
    OperationFactory factory;
    std::unique_ptr<Component> command(factory.buildCommand(findCommand(root.get(), "Kez_87")));
    std::unique_ptr<Component> ack(factory.buildCommand(findCommand(root.get(), "Kez_ACK")));
    for (auto _ : state) {
        if (core.doCommand(command.get(), ack.get()) != ACK_OK) {
            state.SkipWithError("command not acknowledged");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    core.shutdown();
}

} // namespace

BENCHMARK(BM_DoCommandVirtual);
BENCHMARK(BM_DoCommandScripted);
BENCHMARK(BM_SessionRequestScripted);

BENCHMARK_MAIN();
