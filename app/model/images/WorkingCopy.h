#pragma once

// The working copy of one loaded image: "tmpBinary_<name>" (or the first free
// "tmpBinary_<n>_<name>") in the image's folder, held open with its lock for as
// long as the image is loaded, so that no other load, in this program or in
// another one, ever shares it.

#include "platform/LockedFile.h"

#include <set>

struct WorkingCopy {
    platform::LockedFile file;
    // A write into the copy failed: it may lack values the records hold until
    // every value is written into it again. The user was told once.
    bool outOfStep = false;
    // The records (by SerialNum) whose values the window has written, or
    // meant to write, into the copy since the image was read: bringing a
    // copy that is out of step back writes these and nothing else.
    std::set<int> editedSerials;
    // The copy holds a change (or lost one in a failed write) that no save of
    // the image has taken since it was loaded: closing would lose it.
    bool unsaved = false;
    // Size of the image when it was loaded. A copy of another size (an update
    // tool given its path cut it short) no longer holds the image: nothing is
    // saved from it.
    long loadedSize = 0;

    bool resized() const { return file.isHeld() && file.size() != loadedSize; }
};
