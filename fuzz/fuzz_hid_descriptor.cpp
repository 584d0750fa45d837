// Fuzzes the HID report-descriptor reader (descriptors come from sysfs, so
// from any device plugged in): it must never read past the descriptor, and
// what it gives stays within its bounds, per top-level collection.

#include "platform/hid/HidReportDescriptor.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto collections = platform::parseReportDescriptor(data, size);
    if (!collections)
        return 0;
    if (collections->size() > platform::kMaxCollections)
        std::abort();
    for (const platform::HidReportItems& items : *collections) {
        for (const auto* list : {&items.input, &items.output, &items.feature}) {
            if (list->size() > platform::kMaxReportItems)
                std::abort();
            for (const platform::ReportItem& item : *list)
                if (item.reportId < 0 || item.reportId > 0xFF || item.length < 0)
                    std::abort();
        }
    }
    return 0;
}
