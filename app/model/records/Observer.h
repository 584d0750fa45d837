#pragma once

// The observer pattern between the record table and those who show or store
// its records (the controller and the parameter pages). Records always travel
// by value.

#include "app/model/records/FwRecord.h"

class Observer {
public:
    virtual ~Observer() = default;

    // `previous` is the record now standing before `inserted`; a record with
    // serial number 0 when `inserted` went to the top.
    virtual void onRecordInserted(FwRecord previous, FwRecord inserted) = 0;
    virtual void onRecordRemoved(FwRecord record) = 0;
    virtual void onRecordUpdated(FwRecord record) = 0;
    // The RAM value texts of every record were emptied.
    virtual void onValuesCleared() = 0;
};

class Subject {
public:
    virtual ~Subject() = default;

    virtual void notifyUpdated(const FwRecord& record) = 0;
    virtual void notifyInserted(const FwRecord& previous, const FwRecord& inserted) = 0;
    virtual void notifyRemoved(const FwRecord& record) = 0;
    // Appends, duplicates allowed.
    virtual void attach(Observer* observer) = 0;
    // Removes the first entry equal to `observer`; nothing when absent.
    virtual void detach(Observer* observer) = 0;
    virtual void detachAll() = 0;
};
