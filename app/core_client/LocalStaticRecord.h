#pragma once

#include <string>

// A record of one number and one text, kept in a function-local static
// object made on the first call of localStaticRecord() and destroyed at
// program exit.
struct LocalStaticRecord {
    int number = 0;
    std::string text;

    // Empties the text and releases its storage.
    void clear();
};

LocalStaticRecord& localStaticRecord();
