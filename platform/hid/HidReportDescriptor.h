#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/hid/HidEnumerator.h"

namespace platform {

// The report items of one interface, per report type.
struct HidReportItems {
    std::vector<ReportItem> input;
    std::vector<ReportItem> output;
    std::vector<ReportItem> feature;
};

// Reads a HID report descriptor into the report items the Windows HID
// parser gives for it, one entry per top-level collection: Windows makes
// each top-level collection an interface of its own, while a hidraw node
// carries the whole descriptor. Main items outside every collection belong
// to the collection before them (to the first one when none came before);
// without any collection they make up the one entry. A descriptor without
// data main items and collections gives no entry.
//
// Within a collection, each data main item (constant ones are padding) is a
// button capability when it is an array or its fields are one bit wide,
// else a value capability. Per report type come first the buttons, in
// descriptor order, each as long as the usage lists of its type and usage
// page in that collection can get (the summed report counts of those
// buttons); then one item of length 0 per usage of each value (every usage
// of a range, at least one, at most one per field).
//
// Nothing when the descriptor is malformed (an item cut off, a Pop without
// Push, an End Collection without Collection). At most kMaxReportItems items
// per report type and kMaxCollections collections are kept.
std::optional<std::vector<HidReportItems>> parseReportDescriptor(const std::uint8_t* data, std::size_t length);

inline constexpr std::size_t kMaxReportItems = 4096;
inline constexpr std::size_t kMaxCollections = 64;

} // namespace platform
