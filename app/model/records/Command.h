#pragma once

// A change of the record table that can be taken back: the controller keeps
// executed commands on its undo stack and undone ones on its redo stack, and
// owns every command on them.

#include "app/model/records/FwRecord.h"

class Command {
public:
    virtual ~Command() = default;
    virtual void execute() = 0;
    virtual void unexecute() = 0;
    // The record as the change leaves it.
    virtual FwRecord getNewRecord() const = 0;
    // The record as it was before the change.
    virtual FwRecord getOldRecord() const = 0;

    // Whether the record the command refers to by index is (still) there:
    // a command kept across a change of the table may point past its end, and
    // the controller then drops it without touching the table.
    virtual bool canExecute() const { return true; }
    virtual bool canUnexecute() const { return true; }

    // Whether undoing and redoing the command put the restored "Current
    // Value" into the controller's RAM: true only for a record the RAM write
    // worker wrote. Any other change reads RAM at unrelated moments (an edit
    // form reads it when it opens and again on OK), so its texts say nothing
    // about what the controller should hold.
    virtual bool restoresRamValue() const { return false; }

    // The table index of the record whose per-image values undoing and
    // redoing the command put back; -1 for a command that puts back none.
    // The controller writes every image whose value they change.
    virtual int recordIndex() const { return -1; }
};
