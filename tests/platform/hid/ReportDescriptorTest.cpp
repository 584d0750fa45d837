// HID report descriptors read into the report items the Windows parser gives,
// one entry per top-level collection.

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
    std::optional<std::vector<HidReportItems>> expected;
};

std::vector<DescriptorCase> cases()
{
    using namespace hid_test;
    // A descriptor of one interface.
    auto one = [](HidReportItems items) { return std::vector<HidReportItems>{std::move(items)}; };
    std::vector<DescriptorCase> list;
    list.push_back({"KezUsb", kezDescriptor(63), one({{{0x0A, 63}}, {{0x09, 63}}, {}})});
    list.push_back({"KezI2c", kezDescriptor(57), one({{{0x0A, 57}}, {{0x09, 57}}, {}})});
    // Button lengths are summed per report type and page, over all reports.
    list.push_back({"VylUsb", vylUsbDescriptor(),
                    one({{}, {}, {{0x21, 1788}, {0x25, 1788}, {0x29, 1788}, {0x2D, 1788}}})});
    list.push_back({"VylI2c", vylI2cDescriptor(), one({{{0x0A, 114}, {0x0C, 114}}, {{0x09, 57}}, {}})});
    list.push_back({"Bridge", bridgeDescriptor(),
                    one({{{0x35, 126}, {0x0A, 126}}, {{0x53, 126}, {0x09, 126}}, {}})});
    {
        // Two pages: each button's length counts only its own page.
        Descriptor d;
        d.logical(0xFF).usagePage(0xFF00).vendorArray(In, 1, 10).usagePage(0xFF01).vendorArray(In, 2, 20);
        list.push_back({"LengthsPerPage", d, one({{{1, 10}, {2, 20}}, {}, {}})});
    }
    {
        // A mouse: eight one-bit buttons, padding, then X, Y and a wheel.
        Descriptor d;
        d.usagePage(1).usage(2).collection().reportId(3);
        d.usagePage(9).usageMin(1).usageMax(8).logical(1).reportSize(1).reportCount(8).input(2);
        d.reportCount(1).reportSize(8).input(1); // constant padding
        d.usagePage(1).usage(0x30).usage(0x31).usage(0x38).logical(0x7F).reportSize(8).reportCount(3).input(6);
        d.endCollection();
        list.push_back({"MouseButtonsThenValues", d, one({{{3, 8}, {3, 0}, {3, 0}, {3, 0}}, {}, {}})});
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
        list.push_back({"ValueItems", d, one({{}, {}, {{0, 5}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}})});
    }
    {
        // Push keeps the report id and size, Pop brings them back; a long
        // item and a report count of 0 give nothing.
        Descriptor d;
        d.usagePage(0xFF00).logical(0xFF).reportId(7).reportSize(8).push();
        d.reportId(8).reportCount(0).input(0);
        d.raw({0xFE, 2, 0x10, 0xAA, 0xBB}); // long item
        d.pop().reportCount(4).input(0);
        list.push_back({"PushPopLongItem", d, one({{{7, 4}}, {}, {}})});
    }
    {
        // Each top-level collection is an interface of its own, with button
        // lengths of its own; a nested collection stays in its top-level one.
        Descriptor d = digitizerDescriptor();
        d.then(kezDescriptor(57)).then(vylI2cDescriptor());
        list.push_back({"CollectionsSideBySide", d,
                        std::vector<HidReportItems>{
                            {{{kTouchReportId, 1}, {1, 0}, {1, 0}, {1, 0}, {1, 0}}, {}, {{kTouchFeatureId, 0}}},
                            {{{0x0A, 57}}, {{0x09, 57}}, {}},
                            {{{0x0A, 114}, {0x0C, 114}}, {{0x09, 57}}, {}}}});
    }
    {
        // Items outside every collection join the one before them, or the
        // first one when none came before.
        Descriptor d;
        d.usagePage(0xFF00).logical(0xFF).vendorArray(In, 1, 4);
        d.usage(1).collection().vendorArray(In, 2, 4).endCollection().vendorArray(Out, 3, 4);
        d.usage(2).collection().vendorArray(In, 4, 4).endCollection();
        list.push_back({"LooseItems", d,
                        std::vector<HidReportItems>{{{{1, 8}, {2, 8}}, {{3, 4}}, {}}, {{{4, 4}}, {}, {}}}});
    }
    // An empty collection is an interface without items; no collection and
    // no items, none.
    list.push_back({"EmptyCollection", Descriptor().collection().endCollection(), one({})});
    list.push_back({"Empty", Descriptor(), std::vector<HidReportItems>{}});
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
        const auto collections = platform::parseReportDescriptor(bytes.data(), bytes.size());
        ASSERT_EQ(c.expected.has_value(), collections.has_value());
        if (!collections)
            continue;
        ASSERT_EQ(c.expected->size(), collections->size());
        for (std::size_t i = 0; i < collections->size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ((*c.expected)[i].input, (*collections)[i].input);
            EXPECT_EQ((*c.expected)[i].output, (*collections)[i].output);
            EXPECT_EQ((*c.expected)[i].feature, (*collections)[i].feature);
        }
    }
}

// A range of 65536 usages in every one of many fields stays bounded, and so
// does the number of collections.
TEST(ReportDescriptor, ItemsPerTypeAndCollectionsAreBounded)
{
    Descriptor d;
    d.usagePage(1).logical(0xFF).reportSize(8).reportCount(1);
    for (int i = 0; i < 4; ++i)
        d.usageMin(0).usageMax(0xFFFF).input(2);
    const auto one = platform::parseReportDescriptor(d.bytes().data(), d.bytes().size());
    ASSERT_TRUE(one);
    ASSERT_EQ(1u, one->size());
    EXPECT_EQ(platform::kMaxReportItems, one->front().input.size());

    Descriptor many;
    many.usagePage(0xFF00).logical(0xFF);
    for (std::size_t i = 0; i < platform::kMaxCollections + 3; ++i)
        many.usage(1).collection().vendorArray(hid_test::In, 0x0A, 57).endCollection();
    many.raw({0x96, 0x01}); // still read to the end: a cut-off item fails it
    EXPECT_FALSE(platform::parseReportDescriptor(many.bytes().data(), many.bytes().size()));
    many = Descriptor();
    many.usagePage(0xFF00).logical(0xFF);
    for (std::size_t i = 0; i < platform::kMaxCollections + 3; ++i)
        many.usage(1).collection().vendorArray(hid_test::In, static_cast<int>(i), 1).endCollection();
    const auto kept = platform::parseReportDescriptor(many.bytes().data(), many.bytes().size());
    ASSERT_TRUE(kept);
    ASSERT_EQ(platform::kMaxCollections, kept->size());
    EXPECT_EQ((Items{{static_cast<int>(platform::kMaxCollections) - 1, 1}}), kept->back().input);
}

} // namespace
