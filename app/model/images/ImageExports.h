#pragma once

// Texts made from a firmware image: the suggested file name, the C header of
// the parameter area and the dump of the values written to the controller.

#include "app/model/images/FwIdRecord.h"
#include "app/model/records/FwRecord.h"

#include <cstddef>
#include <string>

// Size of the parameter area the header export covers.
inline constexpr std::size_t kHeaderExportBytes = 0x800;

// Cascade name of a chip type: 0 "S14", 1 "M", n >= 2 "S" followed by n - 2.
std::string cascadeName(int chipType);

// The chip name cut at its first "A3" (or, when it has none, at its first
// "B0", or else at its first "B1").
std::string cutChipName(const char* chipId);

// The suggested image name (at most 255 characters):
// "FW_<cascade>_<size>_<vendor>_<chip>_V<vv>_[<minor>_]QEL", where every
// slash and backslash of size, vendor and chip reads '_', so that the name
// stays in the folder it is saved in.
std::string fwFileName(const FwIdRecord& id);

// The C header export of the kHeaderExportBytes bytes at data, which lie at
// image offset startAddress. Lines end in '\n'; "#endif" has no line end.
std::string formatHeaderExport(const unsigned char* data, unsigned startAddress);

// The changed-values dump, built one record at a time: a "////<group>" line
// whenever a written row's group differs from the previous written row's
// (the full group text is compared), then the row itself.
class ChangedValuesDump {
public:
    // Adds the record when its written flag is set; true when a row was added.
    bool add(const FwRecord& record);
    const std::string& text() const { return text_; }
    int rows() const { return rows_; }

private:
    std::string text_;
    std::string lastGroup_;
    int rows_ = 0;
};
