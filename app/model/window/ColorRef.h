#pragma once

// A colour as the logic gives it, in the Windows layout 0x00BBGGRR (red in the
// low byte). Views convert it in one place (app/ui/Colors.h).

#include <cstdint>

using ColorRef = std::uint32_t;
