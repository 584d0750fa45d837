#pragma once

// Settings files with the semantics of the Windows private-profile functions:
// "[section]" lines open sections, "key=value" lines hold values; section and
// key names are compared ignoring case and surrounding blanks; the first
// section and the first key of a name count. A write changes or adds one line
// and keeps every other line as it was.

#include <string>

namespace platform {

// The value of key in section, blanks around it removed and one pair of
// enclosing quotes dropped; `def` when the file, the section or the key is
// missing.
std::string profileGetString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& def);

// The value read as a signed integer (decimal, or hexadecimal after "0x"):
// `def` when the key is missing or its value is empty; 0 when the value does
// not begin with a number.
int profileGetInt(const std::string& file, const std::string& section,
                  const std::string& key, int def);

// Sets key in section to value: replaces the value of an existing key, adds a
// missing key at the end of its section, and a missing section (or file) at
// the end. The file is replaced atomically; false when it cannot be written.
bool profileWriteString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

} // namespace platform
