#pragma once

// The two controller families the program knows. A table whose start address is
// 0xC100 belongs to a Kez controller; every other start address means Vyl.
enum ChipModel : int {
    kChipVyl = 0,
    kChipKez = 1,
};
