// Host-side cost of the device search and of requests answered by virtual
// controllers through the device session (no bus: what the transport, the
// search and the controller model cost on their own).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/transport/DeviceSearcher.h"
#include "core/transport/DeviceSession.h"
#include "core/transport/HidDevSearcher.h"
#include "core/transport/RQPackage.h"
#include "core/transport/VirtualDeviceSearch.h"
#include "platform/NamedMutex.h"
#include "platform/hid/VirtualHidRegistry.h"

using namespace Qel::Model;
using Bytes = std::vector<std::uint8_t>;

namespace {

void runRead(benchmark::State& state, platform::ControllerKind kind, Bytes command, Bytes ackTemplate)
{
    VirtualDeviceSearch devices;
    auto controller = devices.add(kind);
    controller->setLogging(false);
    controller->setFlash(0x1000, Bytes(1024, 0x5A));
    DeviceSession session;
    std::unique_ptr<RQPackage> package(makePackage(command, ackTemplate, true, true, 1000, 1000));
    for (auto _ : state) {
        if (session.submit(package.get()) != 2) {
            state.SkipWithError("request did not complete");
            break;
        }
        benchmark::DoNotOptimize(package->buffer(2)->data[8]);
    }
    state.SetItemsProcessed(state.iterations());
}

Bytes padded(Bytes frame, std::size_t size)
{
    frame.resize(size, 0);
    return frame;
}

// A 52-byte read of a Kez controller over USB (64-byte reports).
void BM_VirtualKezRead52(benchmark::State& state)
{
    runRead(state, platform::ControllerKind::KezUsb, padded({0x09, 0x09, 0xAC, 0x86, 0x00, 0x00, 0x10, 0x00, 0x00, 0x34}, 64),
            padded({0x0A}, 64));
}

// A 768-byte read of a Vyl controller over USB (feature reports of 64 and 832 bytes).
void BM_VirtualVylRead768(benchmark::State& state)
{
    runRead(state, platform::ControllerKind::VylUsb,
            padded({0x21, 0x00, 0x0D, 0x4C, 0x86, 0x00, 0x03, 0x00, 0x00, 0x10, 0x00, 0x03, 0x00}, 64),
            padded({0x2D}, 832));
}

// One search over six controllers of every kind: enumerate, classify, sort.
void BM_DeviceSearch(benchmark::State& state)
{
    platform::VirtualHidRegistry& registry = platform::VirtualHidRegistry::instance();
    registry.clear();
    for (auto kind : {platform::ControllerKind::VylUsb, platform::ControllerKind::KezUsb, platform::ControllerKind::KezI2c,
                      platform::ControllerKind::VylI2c, platform::ControllerKind::KezBridge,
                      platform::ControllerKind::VylBridge})
        registry.add(kind);
    DeviceSearcher search(new HidDevSearcher(std::make_shared<platform::VirtualHidEnumerator>()));
    for (auto _ : state) {
        auto found = search.listDevice("");
        benchmark::DoNotOptimize(found.data());
    }
    registry.clear();
}

} // namespace

BENCHMARK(BM_VirtualKezRead52);
BENCHMARK(BM_VirtualVylRead768);
BENCHMARK(BM_DeviceSearch);

BENCHMARK_MAIN();
