#pragma once

#include <cstdint>

namespace platform {

// The USB vendor id of the virtual controllers, of the example images' VID
// block and of the test fixtures: an id that the public USB id list leaves
// unassigned, so nothing here stands for a real maker's device.
// examples/tools/make_images.py writes the same value.
inline constexpr std::uint16_t kVirtualVendorId = 0x4C44;

} // namespace platform
