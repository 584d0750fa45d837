// Burst transfers of one RamSize block (Kez over USB: 8 KiB in 56-byte
// packets and 52-byte reads; Vyl over USB: 16 KiB in 768-byte packets and
// 768-byte reads) through the chip operations against the virtual controller,
// beside the raw cost of the same reports written and read through the port
// with nothing of the core in between. The fixed protocol pauses (10 ms after
// every 40th Kez packet, the 0x81 interval) are skipped: this measures what
// the host spends.
//
// Counters: bytes_per_second of the transfer, and of_raw = the raw replay's
// time over the operation's time (1 would be the port's own speed).
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "bench/facade/CommandDatabase.h"
#include "bench/facade/LockFolder.h"
#include "core/facade/CptFactoryFacade.h"
#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/OperationFormatReader.h"
#include "core/transport/VirtualDeviceSearch.h"
#include "platform/Clock.h"
#include "platform/hid/HidPort.h"
#include "platform/hid/VirtualController.h"

using namespace Qel::Model;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Standard output goes to /dev/null for the guard's lifetime (the write
// prints a dot per packet).
class Silence {
public:
    Silence() : m_saved(::dup(STDOUT_FILENO))
    {
        std::fflush(stdout);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    }
    ~Silence()
    {
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved;
};

// A core booted with the shipped database on one virtual controller.
struct Bench {
    explicit Bench(platform::ControllerKind kind)
    {
        useBenchLockFolder();
        controller = devices.add(kind);
        OperationFormatReader reader(commandDatabase());
        if (!reader.init())
            return;
        core.boot(&reader);
        core.setOperationAttr("IOIntervalOf81", "0", "BURST_WRITE");
        ready = true;
    }
    ~Bench() { core.shutdown(); }

    // One BURST_WRITE or BURST_READ of `size` bytes at 0.
    bool transfer(bool write, std::uint32_t size)
    {
        const CptFactoryFacade& provider = *core.componentProvider();
        if (write) {
            int result = doOperation(&core, "BURST_WRITE", provider.address(0), provider.length4Byte(size),
                                     new Component(*image));
            return result == 1;
        }
        const int result = doOperation(&core, "BURST_READ", provider.address(0), provider.length4Byte(size),
                                       readBack.get());
        return result == 1;
    }

    platform::ScopedSleep noPauses{[](int) {}};
    VirtualDeviceSearch devices;
    std::shared_ptr<platform::VirtualController> controller;
    QelCore core;
    bool ready = false;
    std::unique_ptr<Component> image;
    std::unique_ptr<Component> readBack;
};

// The reports one transfer moved, replayed through a port of their own.
struct Replay {
    std::vector<platform::FrameRecord> frames;

    bool run(platform::HidPort& port) const
    {
        std::vector<std::uint8_t> buffer(1024);
        for (const platform::FrameRecord& f : frames) {
            const int n = static_cast<int>(f.bytes.size());
            platform::PortResult r;
            switch (f.call) {
            case platform::FrameRecord::Write: r = port.write(f.bytes.data(), n, 1000); break;
            case platform::FrameRecord::SetFeature: r = port.setFeature(f.bytes.data(), n); break;
            case platform::FrameRecord::Read: r = port.read(buffer.data(), n, 1000); break;
            case platform::FrameRecord::GetFeature:
                buffer[0] = f.bytes[0];
                r = port.getFeature(buffer.data(), n);
                break;
            }
            if (!r.ok())
                return false;
        }
        return true;
    }
};

double secondsOf(const std::function<bool()>& f, int repeats)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i)
        if (!f())
            return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / repeats;
}

void runBurst(benchmark::State& state, platform::ControllerKind kind, bool write, std::uint32_t size)
{
    Bench bench(kind);
    if (!bench.ready) {
        state.SkipWithError("no command database");
        return;
    }
    Bytes bytes(size);
    for (std::uint32_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    bench.image = std::make_unique<Component>("SerialData", bytes.data(), static_cast<int>(size));
    bench.readBack.reset(CptFactoryFacade::serialData(size, 0));
    if (!write)
        bench.controller->setFlash(0, bytes);

    // One transfer with the log on gives the reports to replay.
    Replay replay;
    {
        Silence quiet;
        if (!bench.transfer(write, size)) {
            state.SkipWithError("transfer failed");
            return;
        }
    }
    for (const platform::FrameRecord& f : bench.controller->frames())
        if (f.ok)
            replay.frames.push_back(f);
    bench.controller->setLogging(false);
    bench.controller->clearLog();

    double rawSeconds = 0;
    {
        std::unique_ptr<platform::HidPort> port = platform::createHidPort(bench.controller->path());
        // The core's session holds the device; a second port on a virtual
        // controller is allowed.
        if (port->open(bench.controller->path()) != 0) {
            state.SkipWithError("port not opened");
            return;
        }
        rawSeconds = secondsOf([&] { return replay.run(*port); }, 20);
        port->close();
    }
    if (rawSeconds < 0) {
        state.SkipWithError("replay failed");
        return;
    }

    Silence quiet;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!bench.transfer(write, size)) {
            state.SkipWithError("transfer failed");
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
    if (state.iterations() > 0)
        state.counters["of_raw"] = rawSeconds / (seconds / static_cast<double>(state.iterations()));
    state.counters["reports"] = static_cast<double>(replay.frames.size());
}

void BM_BurstWriteKez8K(benchmark::State& state) { runBurst(state, platform::ControllerKind::KezUsb, true, 8192); }
void BM_BurstReadKez8K(benchmark::State& state) { runBurst(state, platform::ControllerKind::KezUsb, false, 8192); }
void BM_BurstWriteVyl16K(benchmark::State& state) { runBurst(state, platform::ControllerKind::VylUsb, true, 16384); }
void BM_BurstReadVyl16K(benchmark::State& state) { runBurst(state, platform::ControllerKind::VylUsb, false, 16384); }

} // namespace

BENCHMARK(BM_BurstWriteKez8K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstReadKez8K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstWriteVyl16K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BurstReadVyl16K)->Unit(benchmark::kMillisecond);
