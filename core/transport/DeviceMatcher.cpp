/*
 * Finds controllers by attribute and hands them back already open. A matcher asks its searcher for
 * attribute maps, filters them against the settings and tries to open a device on those left;
 * findDevices and firstDevice wrap a short-lived matcher. The matcher owns its searcher, but the
 * devices it returns belong to the caller and outlive it.
 */
#include "core/transport/DeviceMatcher.h"

#include <cstdio>
#include <iostream>

#include "core/model/AttributeKeys.h"
#include "core/transport/src/QelUnderlyingDevice/QelUnderlyingDevice.h"

namespace Qel::Model {

namespace Keys = AttributeKeys::DeviceKeys;

DeviceMatcher::DeviceMatcher(const std::map<std::string, std::string>& settings)
    : m_settings(settings), m_searcher(createDeviceSearcher())
{
}

DeviceMatcher::DeviceMatcher(const std::map<std::string, std::string>& settings, IDeviceSearcher* searcher)
    : m_settings(settings), m_searcher(searcher)
{
}

DeviceMatcher::~DeviceMatcher()
{
    delete m_searcher;
}

static bool matches(const DeviceAttributes& entry, const std::map<std::string, std::string>& settings)
{
    // Empty settings skip the loop and so fit every entry, which firstDevice relies on; a key the
    // entry lacks counts as a mismatch.
    for (const auto& [key, value] : settings) {
        auto it = entry.find(key);
        if (it == entry.end() || it->second != value)
            return false;
    }
    return true;
}

std::vector<IQelUnderlyingDevice*> DeviceMatcher::match()
{
    std::vector<IQelUnderlyingDevice*> devices;
    if (!m_searcher)
        return devices;
    auto protocol = m_settings.find(Keys::Protocol);
    // The protocol only narrows the search here; matches compares it again along with the other
    // settings.
    const std::string wanted = protocol != m_settings.end() ? protocol->second : std::string();
    const std::vector<DeviceAttributes> entries = m_searcher->listDevice(wanted);

    for (const DeviceAttributes& entry : entries) {
        if (!matches(entry, m_settings))
            continue;
        auto pathIt = entry.find(Keys::DevicePath);
        const std::string path = pathIt != entry.end() ? pathIt->second : std::string();
        auto* device = new QelUnderlyingDevice();
        IOResult r = device->open(path.c_str(), entry);
        if (r.ok()) {
            devices.push_back(device);
            continue;
        }
        std::cout << "initial qel device fail at device path " << path << " : " << r.message() << std::endl;
        std::printf("initial qel device fail at device path %s for %s(%x)", path.c_str(), r.message().c_str(),
                    static_cast<unsigned>(r.detail()));
        std::fflush(stdout);
        delete device;
    }
    return devices;
}

std::vector<IQelUnderlyingDevice*> findDevices(const std::map<std::string, std::string>& settings)
{
    DeviceMatcher matcher(settings);
    return matcher.match();
}

IQelUnderlyingDevice* firstDevice()
{
    DeviceMatcher matcher;
    std::vector<IQelUnderlyingDevice*> devices = matcher.match();
    if (devices.empty())
        return nullptr;
    // match has opened every device in the list, so the surplus ones must be deleted to release
    // them; the loop starts at 1 to spare the one returned.
    for (size_t i = 1; i < devices.size(); ++i)
        delete devices[i];
    return devices.front();
}

} // namespace Qel::Model
