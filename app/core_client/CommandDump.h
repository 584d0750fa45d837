#pragma once

#include <cstdint>

// Writes `length` bytes of a command as hexadecimal text ("%02x " each, no
// line end) into "cmd88WriteInput.txt" in the working directory, replacing
// the file, then pauses 1000 ms. False, with nothing written, when the file
// cannot be opened.
bool dumpCommand(const unsigned char* data, std::uint8_t length);
