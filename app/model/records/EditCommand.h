#pragma once

// Replaces one record of the table; undoing puts the record back as it was.

#include "app/model/records/Command.h"
#include "app/model/records/FwRecordTable.h"

class EditCommand : public Command {
public:
    EditCommand(FwRecordTable* table, int index, const FwRecord& newRecord);

    // Keeps the record standing at the index, stores the new one with
    // notification, and shifts the kept record's value history back one step
    // when both agree in all three RAM texts (see the .cpp).
    void execute() override;
    // Stores the kept record back with notification.
    void unexecute() override;
    FwRecord getNewRecord() const override { return newRecord; }
    FwRecord getOldRecord() const override { return oldRecord; }
    bool canExecute() const override;
    bool canUnexecute() const override { return canExecute(); }

private:
    FwRecordTable* table;   // not owned
    FwRecord newRecord;
    FwRecord oldRecord;
    int index;
};
