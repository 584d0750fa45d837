// Burst reads on each kind of virtual controller, booted with the shipped
// command database, through a port that plays two faults of a real device's
// answers: an answer that comes only after its command was sent again, and
// answers cut short. A read never hands out the bytes of another address.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/LegacyOs.h"
#include "platform/hid/VirtualHidPort.h"
#include "tests/core/facade/ChipOpsTestSupport.h"

using namespace chipops_test;
using platform::PortResult;
using platform::WakeUp;
using virtual_test::sequence;

namespace {

// A port in front of a virtual controller's:
//  - holdNextAnswer(): the answer to the next command written is late: no
//    read sees it until another command has been written (the command sent
//    again); it then comes before that command's own answer;
//  - cutAnswersTo(n): each read and get-feature hands back only the first n
//    bytes of its answer (n < 0: whole answers).
// The writer and the reader may call from two threads, as with the
// worker-thread handlers.
class UnreliablePort : public platform::HidPort {
public:
    explicit UnreliablePort(std::unique_ptr<platform::HidPort> device) : m_device(std::move(device)) {}

    void holdNextAnswer()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = Hold::Next;
    }
    bool heldAnswerCameLate() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_cameLate;
    }
    void cutAnswersTo(int bytes) { m_cut.store(bytes); }

    int open(const std::string& path) override { return m_device->open(path); }
    void close() override { m_device->close(); }
    bool isOpen() const override { return m_device->isOpen(); }

    PortResult write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake) override
    {
        const PortResult r = m_device->write(data, length, timeoutMs, wake);
        if (!r.ok())
            return r;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_hold == Hold::Next) {
            // The answer is on its way: off the device's queue, out of reach.
            Bytes answer(kScratchBytes);
            const PortResult got = m_device->read(answer.data(), kScratchBytes, 0, nullptr);
            m_hold = got.ok() ? Hold::InFlight : Hold::None;
            answer.resize(static_cast<std::size_t>(std::max(got.count, 0)));
            m_held = std::move(answer);
        } else if (m_hold == Hold::InFlight) {
            // It arrives once the command was sent again.
            m_arrived.push_back(std::move(m_held));
            m_hold = Hold::None;
            m_cameLate = true;
        }
        return r;
    }

    PortResult read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_arrived.empty()) {
                const Bytes answer = std::move(m_arrived.front());
                m_arrived.pop_front();
                return deliver(answer, data, length);
            }
        }
        Bytes scratch(static_cast<std::size_t>(std::max(length, 0)));
        const PortResult r = m_device->read(scratch.data(), length, timeoutMs, wake);
        if (!r.ok())
            return r;
        scratch.resize(static_cast<std::size_t>(r.count));
        return deliver(scratch, data, length);
    }

    PortResult setFeature(const std::uint8_t* data, int length, const WakeUp* wake) override
    {
        return m_device->setFeature(data, length, wake);
    }

    PortResult getFeature(std::uint8_t* data, int length, const WakeUp* wake) override
    {
        Bytes scratch(data, data + std::max(length, 0)); // the report id asked for
        const PortResult r = m_device->getFeature(scratch.data(), length, wake);
        if (!r.ok())
            return r;
        scratch.resize(static_cast<std::size_t>(r.count));
        return deliver(scratch, data, length);
    }

    void discardInput() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_arrived.clear(); // an answer still on its way is not here yet
        }
        m_device->discardInput();
    }

private:
    enum class Hold { None, Next, InFlight };
    static constexpr int kScratchBytes = 1024;

    // Copies the answer, cut as set, into the caller's buffer: the bytes cut
    // off never reach it.
    PortResult deliver(const Bytes& answer, std::uint8_t* data, int length) const
    {
        std::size_t n = std::min(answer.size(), static_cast<std::size_t>(std::max(length, 0)));
        const int cut = m_cut.load();
        if (cut >= 0)
            n = std::min(n, static_cast<std::size_t>(cut));
        if (n > 0)
            std::memcpy(data, answer.data(), n);
        return PortResult::done(static_cast<int>(n));
    }

    std::unique_ptr<platform::HidPort> m_device;
    mutable std::mutex m_mutex;
    Hold m_hold = Hold::None;
    Bytes m_held;
    std::deque<Bytes> m_arrived;
    bool m_cameLate = false;
    std::atomic<int> m_cut{-1};
};

const Bytes kAt1000 = sequence(0x10, 104);
const Bytes kAt3000 = sequence(0x90, 104);

class StrayAnswers : public ChipOpsTest {
protected:
    void SetUp() override
    {
        platform::setHidPortFactory([this](const std::string&) -> std::unique_ptr<platform::HidPort> {
            auto made = std::make_unique<UnreliablePort>(std::make_unique<platform::VirtualHidPort>());
            m_port = made.get();
            return made;
        });
    }
    void TearDown() override
    {
        core.shutdown();
        platform::VirtualHidRegistry::instance().clear();
        platform::setHidPortFactory(nullptr);
        platform::setLegacyOs(false);
    }

    // A core on a new controller of this kind; on the old systems' rule the
    // plain-report kinds get the worker-thread handlers.
    void start(ControllerKind kind, bool workerThreads)
    {
        core.shutdown();
        platform::VirtualHidRegistry::instance().clear();
        m_port = nullptr;
        platform::setLegacyOs(workerThreads);
        boot(kind);
        ASSERT_NE(nullptr, m_port);
        noDelays();
        vc->setFlash(0x1000, kAt1000);
        vc->setFlash(0x3000, kAt3000);
    }

    UnreliablePort& port() { return *m_port; }

    // A burst read of count bytes; the bytes read, or none when it failed.
    Bytes burstRead(std::uint32_t at, std::uint32_t count)
    {
        Component* out = buffer(count);
        const int result = run("BURST_READ", address(at), length(count), out);
        if (result != 1)
            return {};
        return Bytes(out->data().begin(), out->data().end());
    }

    static Bytes head(const Bytes& bytes, std::size_t count) { return Bytes(bytes.begin(), bytes.begin() + count); }

private:
    UnreliablePort* m_port = nullptr;
};

struct Wiring {
    ControllerKind kind;
    bool workerThreads;
};

std::string nameOf(const Wiring& s)
{
    return platform::kindName(s.kind) + (s.workerThreads ? " worker threads" : "");
}

// The kinds whose answers are plain input reports, which wait in a queue
// until read (a Vyl USB answer is a feature report that holds only the last
// one), with either pair of handlers.
std::vector<Wiring> plainReportWirings()
{
    std::vector<Wiring> wirings;
    for (ControllerKind kind : {ControllerKind::KezUsb, ControllerKind::KezI2c, ControllerKind::KezBridge,
                                ControllerKind::VylI2c, ControllerKind::VylBridge})
        for (bool worker : {false, true})
            wirings.push_back({kind, worker});
    return wirings;
}

// The first answer of the burst read comes after its request was sent again
// (the analyser's retry). The request is the same, so that answer holds the
// right bytes; the answer to the request sent again must not then be taken
// for the next request's, nor for any later command's.
TEST_F(StrayAnswers, ALateAnswerIsNeverTakenForALaterCommand)
{
    for (const Wiring& s : plainReportWirings()) {
        SCOPED_TRACE(nameOf(s));
        start(s.kind, s.workerThreads);
        port().holdNextAnswer();
        EXPECT_EQ(kAt1000, burstRead(0x1000, 104));
        EXPECT_TRUE(port().heldAnswerCameLate());
        // Later reads, whose answers come at once, each take their own.
        EXPECT_EQ(kAt3000, burstRead(0x3000, 104));
        EXPECT_EQ(head(kAt1000, 52), burstRead(0x1000, 52));
    }
}

// After a good read, answers cut to their report id or to nothing: the
// template the core reads into holds the previous answer, and none of it may
// pass for the bytes that did not come. (The worker threads count the bytes
// alike; the device tests show it.)
TEST_F(StrayAnswers, AnAnswerCutShortFailsTheRead)
{
    const ControllerKind kinds[] = {ControllerKind::KezUsb, ControllerKind::KezI2c, ControllerKind::KezBridge,
                                    ControllerKind::VylUsb, ControllerKind::VylI2c, ControllerKind::VylBridge};
    for (ControllerKind kind : kinds) {
        for (int cut : {1, 0}) {
            SCOPED_TRACE(platform::kindName(kind) + ", answers cut to " + std::to_string(cut) + " bytes");
            start(kind, false);
            ASSERT_EQ(kAt1000, burstRead(0x1000, 104));
            port().cutAnswersTo(cut);
            EXPECT_EQ(Bytes{}, burstRead(0x3000, 104)) << printed;
            // Whole answers again: the read gets its own bytes.
            port().cutAnswersTo(-1);
            EXPECT_EQ(kAt3000, burstRead(0x3000, 104));
        }
    }
}

} // namespace
