#pragma once

// Settings files with the semantics of the Windows private-profile functions:
// "[section]" lines open sections, "key=value" lines hold values; section and
// key names are compared ignoring case and surrounding blanks; the first
// section and the first key of a name count. A write changes or adds lines
// and keeps every other line (comments, blank lines, other keys) as it was.

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The value of key in section, blanks around it removed and one pair of
// enclosing quotes dropped; `def` when the file, the section or the key is
// missing. At most `maxLength` characters are returned (a reader's buffer of
// maxLength + 1 characters), of the value or of the default.
std::string profileGetString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& def,
                             std::size_t maxLength = std::string::npos);

// The value read as a decimal integer: an optional sign, then its leading
// decimal digits (wrapping at 32 bits); 0 when it does not begin with a digit
// ("0x1F" reads as 0). `def` when the key is missing or its value is empty.
int profileGetInt(const std::string& file, const std::string& section,
                  const std::string& key, int def);

// Sets key in section to value: replaces the value of an existing key, adds a
// missing key at the end of its section, and a missing section (or file) at
// the end. The file is replaced atomically; false when it cannot be written.
// A write that would leave the file's bytes as they are does not touch it.
bool profileWriteString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value);

struct ProfileEntry {
    std::string section;
    std::string key;
    std::string value;
};

// Sets several keys with one atomic replacement of the file, in order, each
// as profileWriteString does. With `addMissing` clear only keys the file
// already has are changed: a missing key or section is not added, and a
// missing file is not created (false). False when the file cannot be written.
bool profileWriteStrings(const std::string& file, const std::vector<ProfileEntry>& entries, bool addMissing);

} // namespace platform
