/*
 * Wraps a platform searcher and tidies its list, so that neighbouring entries for one hub and port
 * are offered once. listDevice fetches the list, sorts it by type and then drops repeats, in that
 * order, because the sort decides which of two entries survives. The searcher passed in is owned
 * and deleted here.
 */
#include "core/transport/DeviceSearcher.h"

#include <algorithm>

#include "core/model/AttributeKeys.h"
#include "core/transport/HidDevSearcher.h"
#include "platform/hid/HidEnumerator.h"

namespace Qel::Model {

namespace Keys = AttributeKeys::DeviceKeys;

namespace {
std::string valueOf(const DeviceAttributes& entry, const char* key)
{
    auto it = entry.find(key);
    return it == entry.end() ? std::string() : it->second;
}
} // namespace

IDeviceSearcher* createPlatformSearcher()
{
    return new HidDevSearcher(platform::createHidEnumerator());
}

DeviceSearcher::DeviceSearcher() : m_platform(createPlatformSearcher()) {}

DeviceSearcher::DeviceSearcher(IDeviceSearcher* platform) : m_platform(platform) {}

DeviceSearcher::~DeviceSearcher()
{
    delete m_platform;
}

std::vector<DeviceAttributes> DeviceSearcher::sortAndDeduplicate(std::vector<DeviceAttributes> entries)
{
    // The sort is stable, so entries of equal type keep the search order and the first found is
    // kept.
    std::stable_sort(entries.begin(), entries.end(), [](const DeviceAttributes& a, const DeviceAttributes& b) {
        return valueOf(a, Keys::DeviceType) > valueOf(b, Keys::DeviceType);
    });
    std::vector<DeviceAttributes> kept;
    for (DeviceAttributes& entry : entries) {
        // Only the last kept entry is compared: hub and port pairs 1/2, 1/2, 3/4, 1/2 leave 1/2,
        // 3/4, 1/2.
        if (!kept.empty() && valueOf(kept.back(), Keys::HubId) == valueOf(entry, Keys::HubId)
            && valueOf(kept.back(), Keys::PortId) == valueOf(entry, Keys::PortId))
            continue;
        kept.push_back(std::move(entry));
    }
    return kept;
}

std::vector<DeviceAttributes> DeviceSearcher::listDevice(const std::string& protocol) const
{
    if (!m_platform)
        return {};
    return sortAndDeduplicate(m_platform->listDevice(protocol));
}

} // namespace Qel::Model
