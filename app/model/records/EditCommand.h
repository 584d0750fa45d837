#pragma once

// Replaces one record of the table; undoing puts the record back as it was.

#include "app/model/records/Command.h"
#include "app/model/records/FwRecordTable.h"

class EditCommand : public Command {
public:
    // Who made the edit. The RAM write worker records each record it wrote
    // after reading it back (see execute), and only its entries write the
    // restored value into the controller on undo and redo; every other edit
    // is plain.
    enum class Kind { Plain, RamWrite };

    EditCommand(FwRecordTable* table, int index, const FwRecord& newRecord, Kind kind = Kind::Plain);
    // The RAM write worker's entry for record `index`, which the table holds
    // written and read back already: its first execute takes the record as
    // it stands and stores nothing, so an edit the user stored since the
    // read-back is kept; a redo stores it as any entry does.
    static EditCommand* ofRamWrite(FwRecordTable* table, int index);

    // Keeps the record standing at the index and stores the new one with
    // notification (images loaded since the edit keep their values). A RAM
    // write entry also shifts the kept record's value history back one step
    // when both agree in all three RAM texts (see the .cpp); a plain edit
    // keeps the record as the table held it.
    void execute() override;
    // Stores the kept record back with notification; images loaded since it
    // was kept keep their values.
    void unexecute() override;
    FwRecord getNewRecord() const override { return newRecord; }
    FwRecord getOldRecord() const override { return oldRecord; }
    bool canExecute() const override;
    bool canUnexecute() const override { return canExecute(); }
    bool restoresRamValue() const override { return kind == Kind::RamWrite; }
    int recordIndex() const override { return index; }

private:
    // `kept` as it goes back into the table: the images loaded since it was
    // taken (beyond its values) keep the values they have now.
    FwRecord withLaterImages(const FwRecord& kept) const;

    FwRecordTable* table;   // not owned
    FwRecord newRecord;
    FwRecord oldRecord;
    int index;
    Kind kind;
    bool stored = false;   // the table holds newRecord when first executed
};
