// HID report descriptors read into the report items the Windows parser gives.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/hid/HidReportDescriptor.h"
#include "tests/platform/hid/DescriptorBuilder.h"

using hid_test::Descriptor;
using platform::HidReportItems;
using platform::ReportItem;
using Items = std::vector<ReportItem>;

namespace {

struct DescriptorCase {
    const char* name;
    Descriptor descriptor;
    std::optional<HidReportItems> expected;
};

bool operator==(const HidReportItems& a, const HidReportItems& b)
{
    return a.input == b.input && a.output == b.output && a.feature == b.feature;
}

std::vector<DescriptorCase> cases()
{
    using namespace hid_test;
    std::vector<DescriptorCase> list;
    list.push_back({"KezUsb", kezDescriptor(63), HidReportItems{{{0x0A, 63}}, {{0x09, 63}}, {}}});
    list.push_back({"KezI2c", kezDescriptor(57), HidReportItems{{{0x0A, 57}}, {{0x09, 57}}, {}}});
    // Button lengths are summed per report type and page, over all reports.
    list.push_back({"VylUsb", vylUsbDescriptor(),
                    HidReportItems{{}, {}, {{0x21, 1788}, {0x25, 1788}, {0x29, 1788}, {0x2D, 1788}}}});
    list.push_back({"VylI2c", vylI2cDescriptor(), HidReportItems{{{0x0A, 114}, {0x0C, 114}}, {{0x09, 57}}, {}}});
    list.push_back({"Bridge", bridgeDescriptor(),
                    HidReportItems{{{0x35, 126}, {0x0A, 126}}, {{0x53, 126}, {0x09, 126}}, {}}});
    {
        // Two pages: each button's length counts only its own page.
        Descriptor d;
        d.logical(0xFF).usagePage(0xFF00).vendorArray(In, 1, 10).usagePage(0xFF01).vendorArray(In, 2, 20);
        list.push_back({"LengthsPerPage", d, HidReportItems{{{1, 10}, {2, 20}}, {}, {}}});
    }
    {
        // A mouse: eight one-bit buttons, padding, then X, Y and a wheel.
        Descriptor d;
        d.usagePage(1).usage(2).collection().reportId(3);
        d.usagePage(9).usageMin(1).usageMax(8).logical(1).reportSize(1).reportCount(8).input(2);
        d.reportCount(1).reportSize(8).input(1); // constant padding
        d.usagePage(1).usage(0x30).usage(0x31).usage(0x38).logical(0x7F).reportSize(8).reportCount(3).input(6);
        d.endCollection();
        list.push_back({"MouseButtonsThenValues", d, HidReportItems{{{3, 8}, {3, 0}, {3, 0}, {3, 0}}, {}, {}}});
    }
    {
        // Values: a range gives one item per usage, listed usages at most one
        // per field, no usage one item; buttons still come first.
        Descriptor d;
        d.usagePage(1).logical(0xFF).reportSize(8);
        d.reportCount(3).usageMin(0x30).usageMax(0x32).feature(2);
        d.reportCount(2).usage(0x30).usage(0x31).usage(0x32).feature(2);
        d.reportCount(4).feature(2);
        d.usagePage(0xFF00).reportCount(5).usage(1).feature(0);
        list.push_back({"ValueItems", d, HidReportItems{{}, {}, {{0, 5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}}});
    }
    {
        // Push keeps the report id and size, Pop brings them back; a long
        // item and a report count of 0 give nothing.
        Descriptor d;
        d.usagePage(0xFF00).logical(0xFF).reportId(7).reportSize(8).push();
        d.reportId(8).reportCount(0).input(0);
        d.raw({0xFE, 2, 0x10, 0xAA, 0xBB}); // long item
        d.pop().reportCount(4).input(0);
        list.push_back({"PushPopLongItem", d, HidReportItems{{{7, 4}}, {}, {}}});
    }
    list.push_back({"Empty", Descriptor(), HidReportItems{}});
    list.push_back({"CutOffItem", Descriptor().usagePage(0xFF00).raw({0x96, 0x01}), std::nullopt});
    list.push_back({"CutOffLongItem", Descriptor().raw({0xFE, 4, 0x10, 0xAA}), std::nullopt});
    list.push_back({"PopWithoutPush", Descriptor().pop(), std::nullopt});
    list.push_back({"EndWithoutCollection", Descriptor().collection().endCollection().endCollection(), std::nullopt});
    return list;
}

TEST(ReportDescriptor, ItemsAsTheWindowsParserGivesThem)
{
    for (const DescriptorCase& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto& bytes = c.descriptor.bytes();
        const auto items = platform::parseReportDescriptor(bytes.data(), bytes.size());
        ASSERT_EQ(c.expected.has_value(), items.has_value());
        if (items) {
            EXPECT_EQ(c.expected->input, items->input);
            EXPECT_EQ(c.expected->output, items->output);
            EXPECT_EQ(c.expected->feature, items->feature);
        }
    }
}

// A range of 65536 usages in every one of many fields stays bounded.
TEST(ReportDescriptor, ItemsPerTypeAreBounded)
{
    Descriptor d;
    d.usagePage(1).logical(0xFF).reportSize(8).reportCount(1);
    for (int i = 0; i < 4; ++i)
        d.usageMin(0).usageMax(0xFFFF).input(2);
    const auto items = platform::parseReportDescriptor(d.bytes().data(), d.bytes().size());
    ASSERT_TRUE(items);
    EXPECT_EQ(platform::kMaxReportItems, items->input.size());
}

} // namespace
