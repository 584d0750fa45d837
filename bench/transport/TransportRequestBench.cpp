// Host-side cost of one request (write, then read) through the device
// session, against the scripted port that answers at once.
#include <memory>

#include <benchmark/benchmark.h>

#include "core/transport/DeviceSession.h"
#include "core/transport/HidUnderlyingDevice.h"
#include "core/transport/RQPackage.h"
#include "core/transport/src/QelUnderlyingDevice/QelUnderlyingDevice.h"
#include "platform/hid/ScriptedHidPort.h"

using namespace Qel::Model;

namespace {

std::unique_ptr<DeviceSession> openSession(const std::shared_ptr<platform::PortScript>& script, const char* wrapi)
{
    script->setRecording(false);
    script->setIdleRead(platform::ScriptStep::ok({0x0A, 0xEF, 0xBE, 0x00, 0x00, 0x00, 0x00, 0x00}));
    auto* device = new QelUnderlyingDevice(new HidUnderlyingDevice(std::make_unique<platform::ScriptedHidPort>(script)));
    std::map<std::string, std::string> attrs{{"portId", "0001"}, {"hubId", "0001"}};
    if (wrapi)
        attrs["WRApi"] = wrapi;
    device->open("/dev/hidraw0", attrs);
    return std::make_unique<DeviceSession>(DeviceSession::Adopt, device);
}

void runRequests(benchmark::State& state, const char* wrapi)
{
    auto script = std::make_shared<platform::PortScript>();
    auto session = openSession(script, wrapi);
    std::vector<std::uint8_t> command(64, 0x5A);
    command[0] = 0x09;
    std::unique_ptr<RQPackage> package(makePackage(command, std::vector<std::uint8_t>(64, 0), true, true, 100, 100));
    for (auto _ : state) {
        int result = session->submit(package.get());
        if (result != 2) {
            state.SkipWithError("request did not complete");
            break;
        }
        benchmark::DoNotOptimize(package->buffer(2)->data[1]);
    }
    state.SetItemsProcessed(state.iterations());
}

// Caller-thread handlers (the default pair): the cost of the transport itself.
void BM_SessionRequest(benchmark::State& state) { runRequests(state, nullptr); }
// Worker-thread handlers: dominated by their 2 ms pickup polling.
void BM_SessionRequestThreaded(benchmark::State& state) { runRequests(state, "WR_SYNCH"); }

} // namespace

BENCHMARK(BM_SessionRequest);
BENCHMARK(BM_SessionRequestThreaded)->Iterations(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
