#pragma once

// Which chip of a cascade the on-line table is for: the two characters after
// the last underscore of its name, "S0" to "S3", select chip index 5 to 8
// (so "_S1b" selects 6). The main dialog passes the index to IO_SetChipIndex
// before it connects and before it edits a parameter.

#include <string>

// 5..8, or 0 when the name selects no chip (no underscore, other characters):
// then nothing is passed and the chip selected before stays.
int chipIndexFromTableName(const std::string& name);
