#include "app/model/records/EditCommand.h"

#include <cstring>

EditCommand::EditCommand(FwRecordTable* table_, int index_, const FwRecord& newRecord_, Kind kind_)
    : table(table_)
    , newRecord(newRecord_)
    , index(index_)
    , kind(kind_)
{
}

bool EditCommand::canExecute() const
{
    return index >= 0 && index < table->getCount();
}

EditCommand* EditCommand::ofRamWrite(FwRecordTable* table, int index)
{
    auto* command = new EditCommand(table, index, FwRecord{}, Kind::RamWrite);
    command->stored = true;
    return command;
}

void EditCommand::execute()
{
    oldRecord = table->getRecord(index);
    if (stored) {
        // One read of the table, no store: nothing the user stored meanwhile
        // is overwritten.
        stored = false;
        newRecord = oldRecord;
    } else {
        table->setRecord(index, withLaterImages(newRecord), true);
    }
    if (kind != Kind::RamWrite)
        return;
    // The RAM write worker stores the record it read back (past := the RAM
    // value before, current := the value read back, new empty) before it
    // records the edit, so old and new agree in all three texts. Shifting
    // the kept record back one step makes it the state before the write:
    // new = the value written, current = the RAM value before, past empty.
    // A page edit re-reads RAM too, so its texts may agree as well; it is not
    // shifted, or undoing it would write the RAM value before into the
    // controller.
    if (std::strcmp(oldRecord.newValue, newRecord.newValue) == 0
        && std::strcmp(oldRecord.currentValue, newRecord.currentValue) == 0
        && std::strcmp(oldRecord.pastValue, newRecord.pastValue) == 0) {
        setText(oldRecord.newValue, oldRecord.currentValue);
        setText(oldRecord.currentValue, oldRecord.pastValue);
        setText(oldRecord.pastValue, "");
    }
}

void EditCommand::unexecute()
{
    table->setRecord(index, withLaterImages(oldRecord), true);
}

FwRecord EditCommand::withLaterImages(const FwRecord& kept) const
{
    FwRecord restored = kept;
    const std::vector<int> now = table->getRecord(index).values;
    if (now.size() > restored.values.size())
        restored.values.insert(restored.values.end(), now.begin() + static_cast<long>(restored.values.size()),
                               now.end());
    return restored;
}
