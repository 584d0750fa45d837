/*
 * Stores bytes sparsely: the upper 24 address bits pick a page, which the first write creates, the
 * low 8 bits pick the byte in it, and one bit per byte tells written bytes from gaps.
 */
#include "platform/hid/SparseBytes.h"

namespace platform {

std::uint8_t SparseBytes::get(std::uint32_t address, std::uint8_t fill) const
{
    // Looked up with find, so that reading creates no page.
    auto it = m_pages.find(address >> 8);
    if (it == m_pages.end() || !it->second.written.test(address & 0xFF))
        return fill;
    return it->second.bytes[address & 0xFF];
}

void SparseBytes::set(std::uint32_t address, std::uint8_t value)
{
    Page& page = m_pages[address >> 8];
    page.bytes[address & 0xFF] = value;
    page.written.set(address & 0xFF);
}

void SparseBytes::forEach(const std::function<void(std::uint32_t, std::uint8_t)>& f) const
{
    for (const auto& [number, page] : m_pages)
        for (std::uint32_t i = 0; i < 256; ++i)
            if (page.written.test(i))
                f((number << 8) | i, page.bytes[i]);
}

} // namespace platform
