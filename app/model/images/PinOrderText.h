#pragma once

// The pin-order text of the pin-order dialog: numbers and ranges separated by
// blanks or commas ("1~3, 7,5 6" gives 1 2 3 7 5 6; "5~3" gives 5 4 3).
// The limits are checked token by token while the list grows, so a huge range
// is refused before anything of it is built.

#include <string>
#include <vector>

struct PinOrderLimit {
    long long maxLength;    // the list may hold at most this many numbers
    std::string message;    // shown when it would hold more
};

struct PinOrderResult {
    enum Status { Ok, NoTokens, Refused };
    Status status = NoTokens;
    std::string message;    // the message to show when Refused
    std::vector<int> list;  // the numbers when Ok
};

// Splits text into tokens and expands them. After each token the limits are
// checked in their order; the first one exceeded refuses the text with its
// message. A token that does not begin with a number refuses the text with
// "Not a valid format \"a~b\".". Empty tokens are skipped.
PinOrderResult expandPinOrder(const std::string& text, const std::vector<PinOrderLimit>& limits);

// The number of non-empty texts plus the empty texts directly followed by a
// non-empty one.
int countRows(const std::vector<std::string>& texts);
