#pragma once

// The command database the benchmarks boot the core with: the one of the
// build folder named by LUNDRAX_BINARY_DIR, else the one this build made.

#include <cstdlib>
#include <string>

inline std::string commandDatabase()
{
    if (const char* dir = std::getenv("LUNDRAX_BINARY_DIR"))
        return std::string(dir) + "/bin/res/Command.db";
    return LUNDRAX_COMMAND_DB;
}
