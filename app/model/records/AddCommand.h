#pragma once

// Inserts one record into the table; undoing removes it again.

#include "app/model/records/Command.h"
#include "app/model/records/FwRecordTable.h"

class AddCommand : public Command {
public:
    AddCommand(FwRecordTable* table, int index, const FwRecord& record);

    // Inserts with notification. An index below 0 or above the count appends,
    // and the command then keeps the position the record took, so undoing
    // removes that record and redoing inserts it there again.
    void execute() override;
    // Removes the record at the kept position with notification (only when
    // the insertion took place).
    void unexecute() override;
    FwRecord getNewRecord() const override { return record; }
    FwRecord getOldRecord() const override { return record; }
    bool canExecute() const override;
    bool canUnexecute() const override;

    // record := the record at the kept position, which is then removed.
    void removeStored();
    // Inserts the kept record at the kept position again.
    void reinsertStored();

private:
    FwRecordTable* table;   // not owned
    FwRecord record;
    int index;
    bool executed = false;   // execute ran at least once
    bool inserted = false;   // the last execute put the record in the table
};
