/*
 * Reads the descriptor once from front to back, keeping two kinds of parser state: global values
 * that last until overwritten, and local values that last until the next main item. Each data main
 * item turns the current state into a capability of the top-level collection in force. The report
 * items are built only after the last byte, because a button's length depends on every button of
 * its type and page in that collection, including later ones.
 */
#include "platform/hid/HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <utility>

namespace platform {

namespace {

enum ItemType { Main = 0, Global = 1, Local = 2 };
enum MainTag { Input = 0x8, Output = 0x9, Collection = 0xA, Feature = 0xB, EndCollection = 0xC };
enum GlobalTag { UsagePage = 0x0, ReportSize = 0x7, ReportId = 0x8, ReportCount = 0x9, Push = 0xA, Pop = 0xB };
enum LocalTag { Usage = 0x0, UsageMinimum = 0x1, UsageMaximum = 0x2 };

constexpr std::size_t kMaxPushDepth = 64;

// In force until overwritten. Push and Pop save and restore it whole, report id included.
struct GlobalState {
    std::uint32_t usagePage = 0;
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    int reportId = 0;
};

struct LocalState {
    std::size_t usages = 0; // Usage items seen
    std::optional<std::uint32_t> minimum;
    std::optional<std::uint32_t> maximum;
};

// The value items of one data main item.
std::size_t valueItems(const LocalState& local, std::uint32_t reportCount)
{
    // A range counts both ends and wins over single usages: 0x30 to 0x35 gives 6 items, whatever
    // the report count. The cap keeps a huge range from filling memory.
    if (local.minimum && local.maximum && *local.maximum >= *local.minimum)
        return std::min<std::size_t>(std::size_t{*local.maximum - *local.minimum} + 1, kMaxReportItems);
    if (local.usages == 0)
        return 1;
    // Usages beyond the fields have no field to stand for: 3 usages with a report count of 2 give
    // 2 items.
    return std::min<std::size_t>(local.usages, reportCount);
}

struct Capability {
    bool button;
    int reportId;
    std::uint32_t page;
    std::size_t values; // value items this capability gives
};

// The capabilities of one top-level collection, per report type.
class CollectionCaps {
public:
    bool empty() const { return m_caps[0].empty() && m_caps[1].empty() && m_caps[2].empty(); }

    // One data main item of report type kind (0 input, 1 output, 2 feature).
    void add(int kind, const GlobalState& global, const LocalState& local, bool variable)
    {
        if (m_caps[kind].size() >= kMaxReportItems)
            return;
        // Arrays count as buttons whatever their field width; a variable item does so only with
        // one-bit fields.
        const bool button = !variable || global.reportSize == 1;
        m_caps[kind].push_back(
            {button, global.reportId, global.usagePage, button ? 0 : valueItems(local, global.reportCount)});
        // Buttons of one type and page share one sum, so items of 8 and 5 fields both end up with
        // length 13. The cap keeps it inside int for the cast in items().
        if (button) {
            std::size_t& sum = m_usageListLength[{kind, global.usagePage}];
            sum = std::min<std::size_t>(sum + global.reportCount, 0x7FFFFFFF);
        }
    }

    HidReportItems items() const
    {
        HidReportItems items;
        std::vector<ReportItem>* lists[3] = {&items.input, &items.output, &items.feature};
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<ReportItem>& list = *lists[kind];
            // at() finds its key, since add() makes the sum entry for every button it stores.
            for (const Capability& c : m_caps[kind])
                if (c.button && list.size() < kMaxReportItems)
                    list.push_back({c.reportId, static_cast<int>(m_usageListLength.at({kind, c.page}))});
            for (const Capability& c : m_caps[kind])
                for (std::size_t i = 0; !c.button && i < c.values && list.size() < kMaxReportItems; ++i)
                    list.push_back({c.reportId, 0});
        }
        return items;
    }

private:
    std::vector<Capability> m_caps[3];
    std::map<std::pair<int, std::uint32_t>, std::size_t> m_usageListLength; // (type, page) -> buttons
};

} // namespace

std::optional<std::vector<HidReportItems>> parseReportDescriptor(const std::uint8_t* data, std::size_t length)
{
    if (!data && length > 0)
        return std::nullopt;
    GlobalState global;
    std::vector<GlobalState> pushed;
    LocalState local;
    int depth = 0;
    std::vector<CollectionCaps> collections;
    collections.reserve(kMaxCollections); // target stays valid
    CollectionCaps loose;                 // main items before the first collection
    // Where data main items go: the loose ones until the first collection,
    // then the latest top-level collection; nowhere past kMaxCollections.
    CollectionCaps* target = &loose;

    std::size_t at = 0;
    while (at < length) {
        const std::uint8_t prefix = data[at++];
        if (prefix == 0xFE) { // long item: size, tag, data
            if (length - at < 2)
                return std::nullopt;
            const std::size_t size = data[at];
            at += 2;
            if (length - at < size)
                return std::nullopt;
            at += size;
            continue;
        }
        // Size code 3 means four bytes. Prefix 0x75 splits into size 1, type 1 (Global) and tag 7
        // (ReportSize).
        const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // at never passes length, so the subtraction cannot wrap.
        if (length - at < size)
            return std::nullopt;
        std::uint32_t value = 0;
        // Data is little-endian: bytes 0x34 0x12 give 0x1234; an item without data gives 0.
        for (std::size_t i = 0; i < size; ++i)
            value |= std::uint32_t{data[at + i]} << (8 * i);
        at += size;
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;

        if (type == Global) {
            switch (tag) {
            case UsagePage: global.usagePage = value; break;
            case ReportSize: global.reportSize = value; break;
            case ReportId: global.reportId = static_cast<int>(value & 0xFF); break;
            case ReportCount: global.reportCount = value; break;
            case Push:
                if (pushed.size() >= kMaxPushDepth)
                    return std::nullopt;
                pushed.push_back(global);
                break;
            case Pop:
                if (pushed.empty())
                    return std::nullopt;
                global = pushed.back();
                pushed.pop_back();
                break;
            default: break;
            }
            continue;
        }
        if (type == Local) {
            switch (tag) {
            case Usage: ++local.usages; break;
            case UsageMinimum: local.minimum = value; break;
            case UsageMaximum: local.maximum = value; break;
            default: break;
            }
            continue;
        }
        if (type != Main)
            continue; // reserved item type: skipped

        if (tag == Collection) {
            if (depth == 0) {
                if (collections.size() >= kMaxCollections) {
                    // Items of further collections are dropped, but parsing goes on so that depth
                    // and malformed items are still checked.
                    target = nullptr;
                } else {
                    // The items before the first collection belong to it.
                    collections.push_back(collections.empty() ? std::move(loose) : CollectionCaps{});
                    target = &collections.back();
                }
            }
            // Nested collections change only the depth; their items go to the top-level one around
            // them.
            ++depth;
        } else if (tag == EndCollection) {
            if (depth == 0)
                return std::nullopt;
            // target stays as it is, so main items after the end still join this collection.
            --depth;
        } else if (tag == Input || tag == Output || tag == Feature) {
            const int kind = tag == Input ? 0 : tag == Output ? 1 : 2;
            const bool constant = value & 0x1;
            const bool variable = value & 0x2;
            if (!constant && global.reportSize > 0 && global.reportCount > 0 && target)
                target->add(kind, global, local, variable);
        }
        // Collection and EndCollection get here too; otherwise the Usage naming a collection would
        // count as a usage of its first field.
        local = LocalState{}; // local items last until the next main item
    }

    if (collections.empty() && !loose.empty())
        collections.push_back(std::move(loose));
    std::vector<HidReportItems> result;
    result.reserve(collections.size());
    for (const CollectionCaps& c : collections)
        result.push_back(c.items());
    return result;
}

} // namespace platform
