#pragma once

// The program's file version, fixed when the program is built from the
// project's version ("1.0.0"). Empty when the build gave none.

#include <string>

namespace platform {

std::string programFileVersion();

} // namespace platform
