#pragma once

// Builds HID report descriptors item by item for the tests.

#include <cstdint>
#include <vector>

namespace hid_test {

class Descriptor {
public:
    // A short item: tag and type as HID report descriptors code them, the data in
    // the fewest bytes that hold it (or in `size` bytes when given).
    Descriptor& item(int tag, int type, std::uint32_t value, int size = -1)
    {
        if (size < 0)
            size = value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 4;
        const int code = size == 4 ? 3 : size;
        m_bytes.push_back(static_cast<std::uint8_t>((tag << 4) | (type << 2) | code));
        for (int i = 0; i < size; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
    Descriptor& usagePage(std::uint32_t v) { return item(0x0, 1, v); }
    Descriptor& reportSize(std::uint32_t v) { return item(0x7, 1, v); }
    Descriptor& reportId(std::uint32_t v) { return item(0x8, 1, v); }
    Descriptor& reportCount(std::uint32_t v) { return item(0x9, 1, v); }
    Descriptor& push() { return item(0xA, 1, 0, 0); }
    Descriptor& pop() { return item(0xB, 1, 0, 0); }
    Descriptor& usage(std::uint32_t v) { return item(0x0, 2, v); }
    Descriptor& usageMin(std::uint32_t v) { return item(0x1, 2, v); }
    Descriptor& usageMax(std::uint32_t v) { return item(0x2, 2, v); }
    Descriptor& logical(std::uint32_t max) { return item(0x1, 1, 0).item(0x2, 1, max); }
    // Main items; flags bit 0 constant, bit 1 variable.
    Descriptor& input(std::uint32_t flags) { return item(0x8, 0, flags); }
    Descriptor& output(std::uint32_t flags) { return item(0x9, 0, flags); }
    Descriptor& feature(std::uint32_t flags) { return item(0xB, 0, flags); }
    Descriptor& collection(std::uint32_t type = 1) { return item(0xA, 0, type); }
    Descriptor& endCollection() { return item(0xC, 0, 0, 0); }
    Descriptor& raw(std::initializer_list<std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes);
        return *this;
    }

    // A byte array report on the vendor page: report id, count bytes.
    Descriptor& vendorArray(int kind, int id, int count)
    {
        reportId(static_cast<std::uint32_t>(id)).reportSize(8).reportCount(static_cast<std::uint32_t>(count));
        usageMin(0).usageMax(0xFF);
        return kind == 0 ? input(0) : kind == 1 ? output(0) : feature(0);
    }

    // Another descriptor's items after these (collections side by side).
    Descriptor& then(const Descriptor& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }

    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

enum { In = 0, Out = 1, Feat = 2 };

// The descriptors of the controllers, as vendor byte arrays.
inline Descriptor kezDescriptor(int length)
{
    Descriptor d;
    d.usagePage(0xFF00).usage(1).collection().logical(0xFF);
    d.vendorArray(In, 0x0A, length).vendorArray(Out, 0x09, length);
    return d.endCollection();
}

inline Descriptor vylUsbDescriptor()
{
    Descriptor d;
    d.usagePage(0xFF00).usage(1).collection().logical(0xFF);
    d.vendorArray(Feat, 0x21, 63).vendorArray(Feat, 0x25, 319).vendorArray(Feat, 0x29, 575).vendorArray(Feat, 0x2D, 831);
    return d.endCollection();
}

inline Descriptor vylI2cDescriptor()
{
    Descriptor d;
    d.usagePage(0xFF00).usage(1).collection().logical(0xFF);
    d.vendorArray(In, 0x0A, 57).vendorArray(In, 0x0C, 57).vendorArray(Out, 0x09, 57);
    return d.endCollection();
}

inline Descriptor bridgeDescriptor()
{
    Descriptor d;
    d.usagePage(0xFF00).usage(1).collection().logical(0xFF);
    d.vendorArray(In, 0x35, 63).vendorArray(In, 0x0A, 63).vendorArray(Out, 0x53, 63).vendorArray(Out, 0x09, 63);
    return d.endCollection();
}

// The touch digitizer of a HID-over-I2C controller, a collection of its own:
// input report 0x01 (tip switch, contact id, X, Y, contact count) and feature
// report 0x02 (the most contacts).
inline constexpr int kTouchReportId = 0x01;
inline constexpr int kTouchFeatureId = 0x02;

inline Descriptor digitizerDescriptor()
{
    Descriptor d;
    d.usagePage(0x0D).usage(0x04).collection().reportId(kTouchReportId);
    d.usage(0x22).collection(2);
    d.usage(0x42).logical(1).reportSize(1).reportCount(1).input(2);
    d.reportCount(7).input(3); // padding
    d.usage(0x51).logical(0x7F).reportSize(8).reportCount(1).input(2);
    d.usagePage(1).usage(0x30).usage(0x31).logical(0x0FFF).reportSize(16).reportCount(2).input(2);
    d.endCollection();
    d.usagePage(0x0D).usage(0x54).logical(0x7F).reportSize(8).reportCount(1).input(2);
    d.reportId(kTouchFeatureId).usage(0x55).logical(10).feature(2);
    return d.endCollection();
}

} // namespace hid_test
