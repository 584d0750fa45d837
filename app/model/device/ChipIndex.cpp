/*
 * Derives the chip index from the two characters after the last underscore and gives 0 as soon as
 * a test fails.
 */
#include "app/model/device/ChipIndex.h"

int chipIndexFromTableName(const std::string& name)
{
    const std::size_t underscore = name.rfind('_');
    // A name ending in "_S1" gives a difference of 3, the least that leaves both characters
    // readable.
    if (underscore == std::string::npos || name.size() - underscore < 3)
        return 0;
    if (name[underscore + 1] != 'S')
        return 0;
    const char chip = name[underscore + 2];
    if (chip < '0' || chip > '3')
        return 0;
    return 5 + (chip - '0');
}
