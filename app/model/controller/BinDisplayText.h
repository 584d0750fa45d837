#pragma once

#include <string>

// The three texts the main dialog shows for one loaded image: its firmware
// id, its chip and its file name. All three start empty.
struct BinDisplayText {
    std::string fwIdText;
    std::string chipText;
    std::string fileNameText;

    BinDisplayText() = default;
};
