#include "app/model/records/AddCommand.h"

AddCommand::AddCommand(FwRecordTable* table_, int index_, const FwRecord& record_)
    : table(table_)
    , record(record_)
    , index(index_)
{
}

bool AddCommand::canExecute() const
{
    // A new command appends when its index is out of range; redoing needs
    // the position the record had.
    return !executed || (!inserted && index >= 0 && index <= table->getCount());
}

bool AddCommand::canUnexecute() const
{
    return inserted && index >= 0 && index < table->getCount();
}

void AddCommand::execute()
{
    executed = true;
    const int count = table->getCount();
    if (index < 0 || index > count)
        index = count;
    // A full table refuses the record; undoing must not then remove another.
    inserted = table->insertRecord(index, record, true);
}

void AddCommand::unexecute()
{
    if (inserted)
        table->removeRecord(index, true);
    inserted = false;
}

void AddCommand::removeStored()
{
    record = table->getRecord(index);
    table->removeRecord(index, true);
}

void AddCommand::reinsertStored()
{
    table->insertRecord(index, record, true);
}
