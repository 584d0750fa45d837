#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/transport/IDeviceSearcher.h"
#include "core/transport/IQelUnderlyingDevice.h"
#include "platform/NamedMutex.h"
#include "platform/hid/HidPort.h"
#include "platform/hid/ScriptedHidPort.h"

namespace transport_test {

// Milliseconds since t on the steady clock.
inline long msSince(std::chrono::steady_clock::time_point t)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
}

// A folder of the test's own for the lock files of the sessions' named
// mutexes, removed again at the end.
class LockFolder {
public:
    explicit LockFolder(const std::string& name = "lundrax_locks")
        : m_path(std::filesystem::path(testing::TempDir()) / (name + "_" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(m_path);
        platform::NamedMutex::setLockDirectory(m_path.string());
    }
    ~LockFolder()
    {
        platform::NamedMutex::setLockDirectory("");
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    LockFolder(const LockFolder&) = delete;
    LockFolder& operator=(const LockFolder&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A device that plays a list of results per direction and counts the calls.
class ScriptedDevice : public Qel::Model::IQelUnderlyingDevice {
public:
    std::deque<Qel::Model::IOResult> writes, reads;
    int writeCalls = 0, readCalls = 0;
    std::map<std::string, std::string> attributes;

    // Only a whole transfer (6) is ok: a device call never ends in a plain
    // success, and its code 0 is the null-buffer refusal.
    static Qel::Model::IOResult result(int code)
    {
        const bool ok = code == 6;
        return Qel::Model::IOResult(ok, "m" + std::to_string(code), code, ok ? 0 : 7);
    }
    void pushWrites(const std::vector<int>& codes)
    {
        for (int c : codes)
            writes.push_back(result(c));
    }
    void pushReads(const std::vector<int>& codes)
    {
        for (int c : codes)
            reads.push_back(result(c));
    }

    Qel::Model::IOResult open(const char*, const std::map<std::string, std::string>& a) override
    {
        attributes = a;
        return Qel::Model::IOResult::success();
    }
    Qel::Model::IOResult write(std::uint8_t*, int, int) override
    {
        ++writeCalls;
        if (writes.empty())
            return result(6);
        auto r = writes.front();
        writes.pop_front();
        return r;
    }
    Qel::Model::IOResult read(std::uint8_t* data, int length, int) override
    {
        ++readCalls;
        if (reads.empty())
            return result(6);
        auto r = reads.front();
        reads.pop_front();
        if (r.code() == 6 && length > 0)
            data[0] = 0xA5;
        return r;
    }
    std::string attribute(const std::string& key) override
    {
        auto it = attributes.find(key);
        return it == attributes.end() ? std::string() : it->second;
    }
    bool setLog(Qel::Model::Log*) override { return true; }
};

// Captures what a block prints to standard output.
class StdoutCapture {
public:
    StdoutCapture() { testing::internal::CaptureStdout(); }
    std::string take()
    {
        if (m_taken)
            return m_text;
        m_taken = true;
        m_text = testing::internal::GetCapturedStdout();
        return m_text;
    }
    ~StdoutCapture() { take(); }

private:
    bool m_taken = false;
    std::string m_text;
};

// A searcher that lists fixed entries (the protocol filter as the platform
// search applies it: "" lists everything).
class FixedSearcher : public Qel::Model::IDeviceSearcher {
public:
    explicit FixedSearcher(std::vector<Qel::Model::DeviceAttributes> entries) : m_entries(std::move(entries)) {}
    std::vector<Qel::Model::DeviceAttributes> listDevice(const std::string& protocol) const override
    {
        if (protocol.empty())
            return m_entries;
        std::vector<Qel::Model::DeviceAttributes> out;
        for (const auto& e : m_entries) {
            auto it = e.find("Protocol");
            if (it != e.end() && it->second == protocol)
                out.push_back(e);
        }
        return out;
    }

private:
    std::vector<Qel::Model::DeviceAttributes> m_entries;
};

// Installs a device search over fixed entries and a port factory that gives
// each device path a scripted port; both are removed again at the end.
class ScriptedBench {
public:
    explicit ScriptedBench(std::vector<Qel::Model::DeviceAttributes> entries)
    {
        for (const auto& e : entries) {
            auto it = e.find("DevicePath");
            if (it != e.end())
                scripts[it->second] = std::make_shared<platform::PortScript>();
        }
        Qel::Model::setDeviceSearcherFactory([entries] { return new FixedSearcher(entries); });
        auto copy = scripts;
        platform::setHidPortFactory([copy](const std::string& path) -> std::unique_ptr<platform::HidPort> {
            auto it = copy.find(path);
            auto script = it != copy.end() ? it->second : std::make_shared<platform::PortScript>();
            return std::make_unique<platform::ScriptedHidPort>(script);
        });
    }
    ~ScriptedBench()
    {
        Qel::Model::setDeviceSearcherFactory(nullptr);
        platform::setHidPortFactory(nullptr);
    }
    std::map<std::string, std::shared_ptr<platform::PortScript>> scripts;
};

inline Qel::Model::DeviceAttributes controller(const std::string& path, const std::string& type,
                                               const std::string& protocol, const std::string& port,
                                               const std::string& hub, const std::string& wrapi = "")
{
    Qel::Model::DeviceAttributes a{{"DevicePath", path}, {"DeviceType", type}, {"Protocol", protocol},
                                   {"Interface", protocol}, {"portId", port}, {"hubId", hub}, {"OS", "Linux"}};
    if (!wrapi.empty())
        a["WRApi"] = wrapi;
    return a;
}

} // namespace transport_test
