#pragma once

// What an order row (a row whose image value goes through a chip's pin map)
// may hold in one image: -1 for no pin, or a pin of the image's chip. The
// editors refuse any other number, and the copies leave it out, so that an
// image holds what its rows show.

#include <string>
#include <vector>

struct OrderPins {
    std::string image;       // the image's file name; empty for the defaults
    std::string chip;        // the chip's name
    std::vector<int> pins;   // shown pin numbers, ascending

    bool allows(int value) const;
    // "-1, 0 to 3, 7": -1, then the pins with runs of three or more as ranges.
    std::string allowedText() const;
    // "<what> must be -1 or a pin of the chip <chip> of <image>: <pins>."
    std::string refusal(const std::string& what) const;
};
