#pragma once

// Helpers of the chip operation tests: a core booted with the shipped command
// database on one virtual controller, the frames it wrote, the pauses asked
// for, the printed lines, and argument components that tell when they are
// deleted.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/facade/CptFactoryFacade.h"
#include "core/facade/QelCore.h"
#include "core/model/Component.h"
#include "core/model/OperationFormatReader.h"
#include "core/transport/VirtualDeviceSearch.h"
#include "platform/Clock.h"
#include "platform/hid/VirtualController.h"
#include "platform/hid/VirtualHidRegistry.h"
#include "tests/core/model/reader/ReaderTestSupport.h"
#include "tests/core/transport/TransportTestUtil.h"
#include "tests/core/transport/VirtualTestUtil.h"

namespace chipops_test {

using Bytes = std::vector<std::uint8_t>;
using Qel::Model::Component;
using Qel::Model::CptFactoryFacade;
using Qel::Model::QelCore;
using platform::ControllerKind;
using platform::Fault;

// The hex text of bytes without the zeros that fill the rest of a report.
inline std::string frameText(const Bytes& bytes)
{
    std::size_t end = bytes.size();
    while (end > 0 && bytes[end - 1] == 0)
        --end;
    std::string text = virtual_test::show(Bytes(bytes.begin(), bytes.begin() + static_cast<long>(end)));
    if (!text.empty())
        text.pop_back();
    return text;
}

// The same for an expected frame written as in docs/wire-layout.md.
inline std::string frameText(const std::string& hex) { return frameText(virtual_test::hex(hex)); }

// The frames the controller took (written or set as features) since its log
// was last cleared, as hex text without the report's trailing zeros; clears
// the log.
inline std::vector<std::string> writtenFrames(platform::VirtualController& vc)
{
    std::vector<std::string> out;
    for (const Bytes& frame : virtual_test::written(vc))
        out.push_back(frameText(frame));
    vc.clearLog();
    return out;
}

// A component that records its deletion under its label.
class Tracked : public Component {
public:
    Tracked(const Component& from, std::string label, std::vector<std::string>* deleted)
        : Component(from), m_label(std::move(label)), m_deleted(deleted)
    {
    }
    ~Tracked() override { m_deleted->push_back(m_label); }

private:
    std::string m_label;
    std::vector<std::string>* m_deleted;
};

// Records the pauses asked for through platform::sleepMs and waits for none.
class RecordedSleeps {
public:
    RecordedSleeps()
        : m_guard([this](int ms) {
              std::lock_guard<std::mutex> lock(m_mutex);
              m_pauses.push_back(ms);
          })
    {
    }
    std::vector<int> take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<int> out;
        out.swap(m_pauses);
        return out;
    }

private:
    std::mutex m_mutex;
    std::vector<int> m_pauses;
    platform::ScopedSleep m_guard;
};

// A core booted on one virtual controller with the shipped database.
class ChipOpsTest : public ::testing::Test {
protected:
    void boot(ControllerKind kind)
    {
        platform::VirtualControllerConfig config;
        config.kind = kind;
        boot(config);
    }
    // Shuts the core down, removes the controller and boots on a new one.
    void reboot(ControllerKind kind)
    {
        core.shutdown();
        platform::VirtualHidRegistry::instance().clear();
        boot(kind);
    }
    void boot(const platform::VirtualControllerConfig& config)
    {
        vc = devices.add(config);
        Qel::Model::OperationFormatReader reader(ReaderTest::productionDatabase());
        ASSERT_TRUE(reader.init());
        core.boot(&reader);
        vc->clearLog();
        sleeps.take();
    }

    const CptFactoryFacade& provider() const { return *core.componentProvider(); }

    // An argument component that records its deletion in `deleted`.
    Component* tracked(Component* made, const std::string& label)
    {
        std::unique_ptr<Component> from(made);
        return new Tracked(*from, label, &deleted);
    }
    Component* address(std::uint32_t a) { return tracked(provider().address(a), "Address"); }
    Component* length(std::uint32_t n) { return tracked(provider().length4Byte(n), "SuffixLen"); }
    Component* chip(std::uint32_t c) { return tracked(provider().chipAddress(c), "ChipAddress"); }
    Component* mode(std::int16_t word) { return tracked(provider().mode(&core, word), "Mode"); }
    Component* data(const Bytes& bytes, const std::string& label = "SerialData")
    {
        return tracked(serialData(bytes).release(), label);
    }
    // A component that receives data; the fixture deletes it (not tracked).
    Component* buffer(std::size_t size) { return buffer(Bytes(size, 0)); }
    Component* buffer(const Bytes& bytes)
    {
        m_buffers.push_back(serialData(bytes));
        return m_buffers.back().get();
    }
    Component* isReport(int flag)
    {
        return tracked(new Component("\"IsReport\"", static_cast<char>(flag), true), "IsReport");
    }

    // The labels of the tracked components deleted since the last call, sorted.
    std::vector<std::string> freed()
    {
        std::vector<std::string> out;
        out.swap(deleted);
        std::sort(out.begin(), out.end());
        return out;
    }

    // Runs the operation with its printed lines kept in `printed`.
    template <typename... A>
    int run(const char* name, A... args)
    {
        transport_test::StdoutCapture out;
        int result = -1;
        try {
            result = Qel::Model::doOperation(&core, name, args...);
        } catch (...) {
            printed = out.take();
            throw;
        }
        printed = out.take();
        return result;
    }

    // Runs an operation that is to fail with a QelCoreException and returns
    // its text ("(no error)" when it did not fail). A failed run leaves every
    // argument to the caller: none may have been deleted, and this deletes
    // them. Arguments made by buffer() stay the fixture's.
    template <typename... A>
    std::string refusal(const char* name, A... args)
    {
        freed();
        try {
            run(name, args...);
        } catch (const Qel::Model::QelCoreException& e) {
            EXPECT_TRUE(freed().empty()) << name << " deleted arguments of a failed run";
            (release(args), ...);
            freed();
            return e.what();
        }
        return "(no error)";
    }

    // The frames written (or set as features) since the last call, as hex
    // text without the report's trailing zeros.
    std::vector<std::string> written() { return writtenFrames(*vc); }

    // The command codes the controller took since the last clear.
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const platform::CommandRecord& c : vc->commands())
            out.push_back(c.code);
        return out;
    }

    // Zero pauses in the operations that have them.
    void noDelays()
    {
        for (const char* key : {"DelayRetry", "DelaySetting", "IOIntervalOf81", "DelayInterval", "TimeOfWaitSetting"})
            core.setOperationAttr(key, "0", "");
    }

    void release(Component* argument)
    {
        for (const auto& kept : m_buffers)
            if (kept.get() == argument)
                return;
        delete argument;
    }

    transport_test::LockFolder locks;
    RecordedSleeps sleeps;
    Qel::Model::VirtualDeviceSearch devices;
    std::shared_ptr<platform::VirtualController> vc;
    QelCore core;
    std::vector<std::string> deleted;
    std::string printed;

private:
    // A SerialData component holding the bytes.
    static std::unique_ptr<Component> serialData(const Bytes& bytes)
    {
        std::unique_ptr<Component> made(CptFactoryFacade::serialData(static_cast<std::uint32_t>(bytes.size()), 0));
        if (!bytes.empty()) {
            const Component source("source", bytes.data(), static_cast<int>(bytes.size()));
            Component::copyValue(&source, made.get());
        }
        return made;
    }

    std::vector<std::unique_ptr<Component>> m_buffers;
};

} // namespace chipops_test
