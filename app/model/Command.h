#pragma once

// A change of the record table that can be taken back: the controller keeps
// executed commands on its undo stack and undone ones on its redo stack, and
// owns every command on them.

#include "app/model/FwRecord.h"

class Command {
public:
    virtual ~Command() = default;
    virtual void execute() = 0;
    virtual void unexecute() = 0;
    // The record as the change leaves it.
    virtual FwRecord getNewRecord() const = 0;
    // The record as it was before the change.
    virtual FwRecord getOldRecord() const = 0;
};
