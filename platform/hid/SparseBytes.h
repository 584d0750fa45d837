#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>

namespace platform {

// Bytes by 32-bit address, kept in 256-byte pages, remembering which bytes
// were ever written.
class SparseBytes {
public:
    // The byte at address, or fill when it was never written.
    std::uint8_t get(std::uint32_t address, std::uint8_t fill) const;
    void set(std::uint32_t address, std::uint8_t value);
    void clear() { m_pages.clear(); }
    // Calls f(address, byte) for every byte written, in address order.
    void forEach(const std::function<void(std::uint32_t, std::uint8_t)>& f) const;

private:
    struct Page {
        std::array<std::uint8_t, 256> bytes{};
        std::bitset<256> written;
    };
    std::map<std::uint32_t, Page> m_pages;
};

} // namespace platform
