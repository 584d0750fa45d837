/*
 * Turns raw HID interfaces into attribute maps for the controllers it recognises. listDevice picks
 * the attribute that a protocol name selects on, enumerate walks a fresh interface list, and
 * classify decides from report ids, lengths and, for bridges, the product id what an interface is.
 * DeviceMatcher compares settings with these maps as exact text, so a changed key or value here
 * changes which settings match.
 */
#include "core/transport/HidDevSearcher.h"

#include <algorithm>
#include <cstdint>

#include "core/model/AttributeKeys.h"
#include "core/model/Conversions.h"

namespace Qel::Model {

namespace Keys = AttributeKeys::DeviceKeys;
namespace Values = AttributeKeys::PlatformValues;

namespace {

constexpr char kPortMarker[] = "Port_#";
constexpr char kHubMarker[] = "Hub_#";
constexpr std::size_t kIdLength = 4;
// Longer device paths are left out, as the system's own search does.
constexpr std::size_t kMaxPathLength = 1023;

// Report ids as lower-case hexadecimal without padding ("a", "35", "0").
std::string idText(int id) { return toHexString<unsigned int>(static_cast<unsigned>(id)); }

// The Vid and Pid attributes and the bridge check in classify share this text form, so a change
// here affects both.
std::string hex4(std::uint16_t value) { return zeroPad4(toHexString<unsigned short>(value)); }

bool idsAre(const std::vector<platform::ReportItem>& items, std::initializer_list<int> ids)
{
    // Order, count and repeats matter: items 0x0C, 0x0A do not equal the list 0x0A, 0x0C.
    if (items.size() != ids.size())
        return false;
    std::size_t i = 0;
    for (int id : ids)
        if (items[i++].reportId != id)
            return false;
    return true;
}

// The distinct report ids of the items, in order, as "a,c".
std::string inputIdList(const std::vector<platform::ReportItem>& items)
{
    std::vector<int> ids;
    std::string text;
    for (const platform::ReportItem& item : items) {
        // Input ids 0x0A, 0x0C and again 0x0A give the text a,c.
        if (std::find(ids.begin(), ids.end(), item.reportId) != ids.end())
            continue;
        ids.push_back(item.reportId);
        text += (text.empty() ? "" : ",") + idText(item.reportId);
    }
    return text;
}

bool hasBothMarkers(const std::string& text)
{
    return text.find(kPortMarker) != std::string::npos && text.find(kHubMarker) != std::string::npos;
}

// The four characters after a marker (fewer at the end of the text).
std::string after(const std::string& text, const char* marker)
{
    // The marker must be present, which location checks through hasBothMarkers; otherwise find
    // gives npos and the sum wraps to a wrong position. In Port_#0003.Hub_#0001 the port marker
    // yields 0003 and the hub marker 0001.
    const std::size_t at = text.find(marker) + std::char_traits<char>::length(marker);
    return text.substr(at, kIdLength);
}

} // namespace

HidDevSearcher::HidDevSearcher(std::shared_ptr<const platform::HidEnumerator> enumerator)
    : m_enumerator(std::move(enumerator))
{
}

DeviceAttributes HidDevSearcher::location(const std::string& location1, const std::string& location2)
{
    DeviceAttributes keys;
    const std::string* source = nullptr;
    if (!location1.empty()) {
        // Both ids must come from one text, so a first text with a single marker is passed over
        // for the second. When the first text is empty the second is not looked at: the ids become
        // the unknown values and PhysLocation stays unset.
        if (hasBothMarkers(location1)) {
            source = &location1;
            keys[Keys::PhysLocation] = location1;
        } else {
            keys[Keys::PhysLocation] = location2;
            if (hasBothMarkers(location2))
                source = &location2;
        }
    }
    keys[Keys::HubId] = source ? after(*source, kHubMarker) : Values::UnknownHubId;
    keys[Keys::PortId] = source ? after(*source, kPortMarker) : Values::UnknownPortId;
    return keys;
}

std::optional<DeviceAttributes> HidDevSearcher::classify(const platform::RawHidInterface& hid)
{
    DeviceAttributes a;
    const auto& in = hid.input;
    const auto& out = hid.output;
    auto kezPair = [&](int length) {
        // idsAre runs first, so element 0 is reached only when both lists hold exactly one item.
        return idsAre(in, {0x0A}) && idsAre(out, {0x09}) && in[0].length == length && out[0].length == length;
    };
    // The rules are tried in order and the first fit wins. This one looks only at the feature
    // reports, so an interface without input or output items still fits and gets report id 0.
    if (idsAre(hid.feature, {0x2D, 0x21, 0x25, 0x29})) {
        a[Keys::Protocol] = Values::HidUsb;
        a[Keys::SuccessiveInterface] = Values::None;
        a[Keys::DeviceType] = Values::DeviceTypeVyl;
        a[Keys::WRApi] = Values::WrSynchHidControl;
        if (!hid.comNumber.empty())
            a[Keys::ComportNumber] = hid.comNumber;
        a[Keys::ReportIdIn] = idText(in.empty() ? 0 : in.front().reportId);
        a[Keys::ReportIdOut] = idText(out.empty() ? 0 : out.front().reportId);
    } else if (kezPair(63) || kezPair(57)) {
        // Both connections use the same report ids; length 63 means USB and 57 means I2C.
        a[Keys::Protocol] = kezPair(63) ? Values::HidUsb : Values::HidI2C;
        a[Keys::SuccessiveInterface] = Values::None;
        a[Keys::DeviceType] = Values::DeviceTypeKez;
        a[Keys::ReportIdIn] = idText(0x0A);
        a[Keys::ReportIdOut] = idText(0x09);
    } else if (idsAre(in, {0x0A, 0x0C}) && out.size() == 1) {
        a[Keys::Protocol] = Values::HidI2C;
        a[Keys::SuccessiveInterface] = Values::None;
        a[Keys::DeviceType] = Values::DeviceTypeVyl;
        a[Keys::ReportIdIn] = idText(0);
        a[Keys::ReportIdOut] = idText(0);
    } else if (idsAre(in, {0x35, 0x0A}) && idsAre(out, {0x53, 0x09})) {
        // The report ids are the same for both bridge types, so the product id decides the device
        // type; another product id is rejected.
        const std::string pid = hex4(hid.pid);
        if (pid == Values::VylBridgePid)
            a[Keys::DeviceType] = Values::DeviceTypeVyl;
        else if (pid == Values::KezBridgePid)
            a[Keys::DeviceType] = Values::DeviceTypeKez;
        else
            return std::nullopt;
        a[Keys::Protocol] = Values::HidUsb;
        a[Keys::SuccessiveInterface] = Values::I2C;
        a[Keys::SubProtocol] = Values::HidUsbBridge;
        a[Keys::ReportIdIn] = idText(0x35);
        a[Keys::ReportIdOut] = idText(0x53);
    } else {
        return std::nullopt;
    }
    a[Keys::Interface] = a[Keys::Protocol];
    a[Keys::DevicePath] = hid.path;
    a[Keys::OS] = Values::Windows;
    a[Keys::Vid] = hex4(hid.vid);
    a[Keys::Pid] = hex4(hid.pid);
    a.merge(location(hid.location1, hid.location2));
    if (hid.sharedNode) {
        const std::string ids = inputIdList(hid.input);
        if (!ids.empty())
            a[Keys::CollectionInputIds] = ids;
    }
    return a;
}

std::vector<DeviceAttributes> HidDevSearcher::enumerate(const std::string& key, const std::string& value) const
{
    std::vector<DeviceAttributes> found;
    if (!m_enumerator)
        return found;
    for (const platform::RawHidInterface& hid : m_enumerator->list()) {
        if (hid.path.size() > kMaxPathLength)
            continue;
        std::optional<DeviceAttributes> a = classify(hid);
        if (!a)
            continue;
        auto it = a->find(key);
        // A key the map lacks, such as SubProtocol on a controller that is no bridge, is no match.
        // The map is moved out only after the comparison, since the iterator points into it.
        if (it != a->end() && it->second == value)
            found.push_back(std::move(*a));
    }
    return found;
}

std::vector<DeviceAttributes> HidDevSearcher::listDevice(const std::string& protocol) const
{
    if (protocol == Values::HidUsb || protocol == Values::HidI2C)
        return enumerate(Keys::Protocol, protocol);
    if (protocol == Values::HidUsbBridge)
        return enumerate(Keys::SubProtocol, protocol);
    if (!protocol.empty())
        return {};
    // classify sets Protocol to one of these two values, so the two lists together cover the
    // controllers it accepts.
    std::vector<DeviceAttributes> all = enumerate(Keys::Protocol, Values::HidUsb);
    std::vector<DeviceAttributes> i2c = enumerate(Keys::Protocol, Values::HidI2C);
    all.insert(all.end(), std::make_move_iterator(i2c.begin()), std::make_move_iterator(i2c.end()));
    return all;
}

} // namespace Qel::Model
