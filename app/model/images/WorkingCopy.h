#pragma once

// The working copy of one loaded image: "tmpBinary_<name>" (or the first free
// "tmpBinary_<n>_<name>") in the image's folder, held open with its lock for as
// long as the image is loaded, so that no other load, in this program or in
// another one, ever shares it.

#include "platform/LockedFile.h"

#include <algorithm>
#include <iterator>
#include <vector>

struct WorkingCopy {
    platform::LockedFile file;
    // A write into the copy failed: it may lack values the records hold until
    // they are written into it again. The user was told once.
    bool outOfStep = false;
    // The records (by SerialNum, sorted, each once) whose values the window
    // has written, or meant to write, into the copy since the image was
    // read: bringing a copy that is out of step back writes these and
    // nothing else.
    std::vector<int> editedSerials;
    // The copy holds a change (or lost one in a failed write) that no save of
    // the image has taken since it was loaded: closing would lose it.
    bool unsaved = false;
    // Size of the image when it was loaded. A copy of another size (an update
    // tool given its path cut it short) no longer holds the image: nothing is
    // saved from it.
    long loadedSize = 0;

    bool resized() const { return file.isHeld() && file.size() != loadedSize; }

    // Adds a SerialNum, or SerialNums (sorted, each once), to editedSerials.
    void noteEdited(int serial)
    {
        const auto at = std::lower_bound(editedSerials.begin(), editedSerials.end(), serial);
        if (at == editedSerials.end() || *at != serial)
            editedSerials.insert(at, serial);
    }
    void noteEdited(const std::vector<int>& serials)
    {
        std::vector<int> merged;
        merged.reserve(editedSerials.size() + serials.size());
        std::set_union(editedSerials.begin(), editedSerials.end(), serials.begin(), serials.end(),
                       std::back_inserter(merged));
        editedSerials.swap(merged);
    }
    bool edited(int serial) const { return std::binary_search(editedSerials.begin(), editedSerials.end(), serial); }
};
