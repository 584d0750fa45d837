/*
 * Checks a number against the pins of one chip and words the message for a number that is refused.
 * Both the search and the grouping into ranges depend on pins being ascending.
 */
#include "app/model/images/OrderPins.h"

#include <algorithm>

bool OrderPins::allows(int value) const
{
    return value == -1 || std::binary_search(pins.begin(), pins.end(), value);
}

std::string OrderPins::allowedText() const
{
    std::string text = "-1";
    for (std::size_t i = 0; i < pins.size();) {
        std::size_t end = i + 1;
        // Extends end over consecutive numbers. Pins 2, 3, 8, 9, 10 give a run of two, listed
        // singly, and a run of three: "-1, 2, 3, 8 to 10".
        while (end < pins.size() && pins[end] == pins[end - 1] + 1)
            ++end;
        if (end - i >= 3) {
            text += ", " + std::to_string(pins[i]) + " to " + std::to_string(pins[end - 1]);
        } else {
            for (std::size_t j = i; j < end; ++j)
                text += ", " + std::to_string(pins[j]);
        }
        i = end;
    }
    return text;
}

std::string OrderPins::refusal(const std::string& what) const
{
    std::string text = what + " must be -1 or a pin of the chip " + chip;
    if (!image.empty())
        text += " of " + image;
    if (pins.empty())
        return text + ", which has none.";
    // Dropping 4 characters removes the leading "-1, ", already said in the sentence. That
    // separator exists because pins is not empty here.
    return text + ": " + allowedText().substr(4) + ".";
}
