/*
 * Holds the records in a preallocated array under one recursive mutex and finds them by position,
 * serial number, name or correlated define. The three look-up indices are built on first use,
 * extended on an append and dropped when positions or keys change. Storing or inserting a define
 * also switches the enabled flag of the records correlated with it. Changes are made and copied
 * under the lock, and the observers are called after it is released, so a callback may use the
 * table itself.
 */
#include "app/model/records/FwRecordTable.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// A record's name as the name index keys it: a view of the record's own slot,
// which holds the same bytes until the index is told of a change.
std::string_view nameOf(const FwRecord& r)
{
    // The length is bounded by the slot, so a name that fills all 80 bytes without a terminator is
    // still read correctly.
    return std::string_view(r.name, strnlen(r.name, sizeof r.name));
}

// Hands out `counter` and advances it; 0 is never handed out (after -1 the
// counter goes on with 1).
int advance(int current)
{
    // The addition is done unsigned because signed overflow is undefined: 2147483647 goes on to
    // -2147483648, and -1 reaches 0, which becomes 1.
    int next = static_cast<int>(static_cast<unsigned>(current) + 1u);
    return next == 0 ? 1 : next;
}

// Shared by all tables and threads; the serial numbers a table gives out itself come from its own
// nextSerial_.
std::atomic<int> g_recordSerial{1};

int takeProcessSerial()
{
    int current = g_recordSerial.load();
    // A failed exchange reloads current, so the step is worked out again from the latest value and
    // two threads cannot take the same turn. A plain fetch_add could not skip 0.
    while (!g_recordSerial.compare_exchange_weak(current, advance(current))) {
    }
    return current;
}

} // namespace

FwRecord createRecord()
{
    FwRecord record;
    record.serialNum = takeProcessSerial();
    return record;
}

FwRecord copyRecordWithNewSerial(const FwRecord& record)
{
    FwRecord copy = record;
    copy.serialNum = takeProcessSerial();
    return copy;
}

void setNextRecordSerial(int next)
{
    g_recordSerial.store(next == 0 ? 1 : next);
}

// All kMaxRecords slots exist from the start and count_ says how many are in use. Slots at or
// beyond count_ may hold leftovers and must not be read as records.
FwRecordTable::FwRecordTable()
    : records_(kMaxRecords)
{
    observers_.reserve(10);
}

// Iterating over a copy lets a callback attach or detach observers without upsetting the loop. An
// observer detached during a round can still be called in that round, so it has to outlive it.
std::vector<Observer*> FwRecordTable::observersCopy() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return observers_;
}

void FwRecordTable::notifyUpdated(const FwRecord& record)
{
    for (Observer* o : observersCopy())
        o->onRecordUpdated(record);
}

void FwRecordTable::notifyInserted(const FwRecord& previous, const FwRecord& inserted)
{
    for (Observer* o : observersCopy())
        o->onRecordInserted(previous, inserted);
}

void FwRecordTable::notifyRemoved(const FwRecord& record)
{
    for (Observer* o : observersCopy())
        o->onRecordRemoved(record);
}

void FwRecordTable::notifyValuesCleared()
{
    for (Observer* o : observersCopy())
        o->onValuesCleared();
}

void FwRecordTable::notifyUpdatedAll(const std::vector<FwRecord>& records)
{
    for (const FwRecord& r : records)
        notifyUpdated(r);
}

void FwRecordTable::attach(Observer* observer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    observers_.push_back(observer);
}

// Removes one entry only: an observer attached twice stays attached once. An unknown observer is
// ignored.
void FwRecordTable::detach(Observer* observer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it != observers_.end())
        observers_.erase(it);
}

void FwRecordTable::detachAll()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    observers_.clear();
}

int FwRecordTable::observerCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return static_cast<int>(observers_.size());
}

int FwRecordTable::getCount() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return count_;
}

// The slots keep their old contents, so the indices must go with the count or look-ups would still
// find the former records. No observer is told.
void FwRecordTable::clear()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    count_ = 0;
    forgetIndices();
}

void FwRecordTable::forgetIndices()
{
    byCorrelationBuilt_ = false;
    bySerialBuilt_ = false;
    byNameBuilt_ = false;
    byCorrelation_.clear();
    bySerial_.clear();
    byName_.clear();
}

// Must run before the slot is overwritten, since it compares the old keys with the new ones. A
// replacement moves no record, so an index whose key is unchanged stays valid; the name views
// still point at the same bytes in the slot.
void FwRecordTable::noteReplaced(int index, const FwRecord& record)
{
    const FwRecord& old = records_[index];
    if (old.serialNum != record.serialNum) {
        bySerialBuilt_ = false;
        bySerial_.clear();
    }
    if (std::strncmp(old.defineCorrelation, record.defineCorrelation, sizeof old.defineCorrelation) != 0) {
        byCorrelationBuilt_ = false;
        byCorrelation_.clear();
    }
    if (std::strncmp(old.name, record.name, sizeof old.name) != 0) {
        byNameBuilt_ = false;
        byName_.clear();
    }
}

// Earlier positions do not move on an append, so the built indices can be extended. One that is
// not built yet picks the record up when it is built.
void FwRecordTable::noteAppended(int index)
{
    const FwRecord& r = records_[index];
    if (byCorrelationBuilt_)
        byCorrelation_[textOf(r.defineCorrelation)].push_back(index);
    if (bySerialBuilt_)
        bySerial_.emplace(r.serialNum, index);   // an earlier record of that serial stays first
    if (byNameBuilt_)
        byName_.emplace(nameOf(r), index);   // likewise for a name
}

// Takes no lock, so the caller must hold it, also while using the result: the reference points
// into the index and ends when that is dropped. Positions come in ascending order.
const std::vector<int>& FwRecordTable::correlatedWith(const std::string& define) const
{
    if (!byCorrelationBuilt_) {
        byCorrelation_.clear();
        for (int i = 0; i < count_; ++i)
            byCorrelation_[textOf(records_[i].defineCorrelation)].push_back(i);
        byCorrelationBuilt_ = true;
    }
    static const std::vector<int> none;
    const auto it = byCorrelation_.find(define);
    return it == byCorrelation_.end() ? none : it->second;
}

// Returns a copy. A bad index gives a default record, recognisable by serial number 0, which
// neither counter hands out.
FwRecord FwRecordTable::getRecord(int index) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!validIndex(index))
        return FwRecord();
    return records_[index];
}

bool FwRecordTable::setRecord(int index, const FwRecord& record, bool notify)
{
    return store(index, record, notify, false);
}

// Notifies nobody of the record itself, but records that its define switches on or off are still
// reported.
bool FwRecordTable::storeReadValues(int index, const FwRecord& record)
{
    return store(index, record, false, true);
}

bool FwRecordTable::store(int index, const FwRecord& record, bool notify, bool lastValueOnly)
{
    FwRecord stored;
    std::vector<FwRecord> changed;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!validIndex(index))
            return false;
        replaceLocked(index, record, &changed, lastValueOnly);
        // Copied after the define was applied, so observers get the record as it now stands in the
        // table.
        if (notify)
            stored = records_[index];
    }
    notifyStored(changed, notify, stored);
    return true;
}

bool FwRecordTable::updateRecord(int index, int serial, const std::function<void(FwRecord&)>& change, bool notify)
{
    FwRecord stored;
    std::vector<FwRecord> changed;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Records may have moved since the caller took its copy.
        const int at = validIndex(index) && records_[index].serialNum == serial ? index : indexOfSerialNum(serial);
        if (at < 0)
            return false;
        // The change works on a copy because replaceLocked needs the old record still in its slot
        // to see which keys differ. The callback runs with the lock held, so it should be short.
        FwRecord updated = records_[at];
        change(updated);
        replaceLocked(at, std::move(updated), &changed, false);
        if (notify)
            stored = records_[at];
    }
    notifyStored(changed, notify, stored);
    return true;
}

void FwRecordTable::replaceLocked(int index, FwRecord record, std::vector<FwRecord>* changed, bool lastValueOnly)
{
    noteReplaced(index, record);
    records_[index] = std::move(record);
    applyDefineLocked(records_[index], changed, lastValueOnly);
}

// The notify flag covers only the stored record. Dependent records whose enabled flag changed are
// reported in either case, and before it.
void FwRecordTable::notifyStored(const std::vector<FwRecord>& changed, bool notify, const FwRecord& stored)
{
    notifyUpdatedAll(changed);
    if (notify)
        notifyUpdated(stored);
}

bool FwRecordTable::insertRecord(int position, const FwRecord& record, bool notify)
{
    FwRecord stored;
    FwRecord previous;   // serial number 0: no record before it
    std::vector<FwRecord> changed;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (count_ >= kMaxRecords)
            return false;
        if (position < 0 || position > count_)
            position = count_;
        // An append leaves the rotation nothing to move. With 5 records and position 2, slot 5
        // comes to 2 and records 2 to 4 go to 3 to 5, so every index holding positions is stale.
        const bool append = position == count_;
        // Move the tail up one place; the last slot is recycled as the new one.
        std::rotate(records_.begin() + position, records_.begin() + count_,
                    records_.begin() + count_ + 1);
        records_[position] = record;
        ++count_;
        if (append)
            noteAppended(position);
        else
            forgetIndices();
        applyDefineLocked(records_[position], &changed);
        stored = records_[position];
        if (position > 0)
            previous = records_[position - 1];
    }
    notifyUpdatedAll(changed);
    if (notify)
        notifyInserted(previous, stored);
    return true;
}

// Works in two locked steps with the observers called in between, so they still find the record in
// the table while they hear of its removal.
bool FwRecordTable::removeRecord(int index, bool notify)
{
    FwRecord removed;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        if (!validIndex(index))
            return false;
        removed = records_[index];
    }
    if (notify)
        notifyRemoved(removed);
    // The records that depend on a removed define hear of it while it still
    // stands in the table.
    propagateDefine(removed, true);
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // An observer may have changed the table meanwhile: remove the record
    // where it stands now.
    const int at = validIndex(index) && records_[index].serialNum == removed.serialNum
                       ? index
                       : indexOfSerialNum(removed.serialNum);
    // If an observer has already taken the record out there is nothing left to remove, and the
    // call still returns true.
    if (at >= 0) {
        // With 5 records and at = 1, records 2 to 4 move down to 1 to 3 and the removed one lands
        // in slot 4, just outside the new count.
        std::rotate(records_.begin() + at, records_.begin() + at + 1, records_.begin() + count_);
        --count_;
        forgetIndices();
    }
    return true;
}

// Compares names literally by a scan, so the aliases of indexOfName do not apply here. Sets the
// single value, not the per-image values, and returns -1 for a null or unknown name.
int FwRecordTable::setValueByName(const char* name, int value)
{
    if (!name)
        return -1;
    FwRecord copy;
    int index = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (int i = 0; i < count_; ++i) {
            if (std::strcmp(records_[i].name, name) == 0) {
                index = i;
                break;
            }
        }
        if (index < 0)
            return -1;
        copy = records_[index];
    }
    copy.value = value;
    setRecord(index, copy, true);
    return index;
}

int FwRecordTable::indexOfName(const std::string& name) const
{
    const char* alias = nullptr;
    if (name == "PanelLength[0]")
        alias = "PanelLength[AXIS_NUM][0]";
    else if (name == "PanelLength[1]")
        alias = "PanelLength[AXIS_NUM][1]";
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!byNameBuilt_) {
        byName_.clear();
        for (int i = 0; i < count_; ++i)
            byName_.emplace(nameOf(records_[i]), i);   // the first of a name
        byNameBuilt_ = true;
    }
    auto first = [this](std::string_view n) {
        const auto it = byName_.find(n);
        return it == byName_.end() ? -1 : it->second;
    };
    const int index = first(name);
    const int aliased = alias ? first(std::string_view(alias)) : -1;
    // The earlier of the two records wins: name at 12 and alias at 7 give 7. A missing one counts
    // as -1 and leaves the other's position, or -1 when both are missing.
    return aliased >= 0 && (index < 0 || aliased < index) ? aliased : index;
}

// Locks for itself although updateRecord and removeRecord call it with the lock held; this works
// only because the mutex is recursive.
int FwRecordTable::indexOfSerialNum(int serial) const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!bySerialBuilt_) {
        bySerial_.clear();
        for (int i = 0; i < count_; ++i)
            bySerial_.emplace(records_[i].serialNum, i);   // the first of a serial number
        bySerialBuilt_ = true;
    }
    const auto it = bySerial_.find(serial);
    return it == bySerial_.end() ? -1 : it->second;
}

// Only the serial number counts, so an outdated copy still finds its record.
int FwRecordTable::indexOfRecord(const FwRecord& record) const
{
    return indexOfSerialNum(record.serialNum);
}

// Runs through the values in image order, so the last one decides. Each switch on the way is
// noted: values 0 then 1 turn an enabled record off and on again and add two entries to changed.
void FwRecordTable::applyDefineLocked(const FwRecord& define, std::vector<FwRecord>* changed, bool lastValueOnly)
{
    if (!define.isDefine || define.values.empty())
        return;
    const std::vector<int>& correlated = correlatedWith(textOf(define.name));
    // Starting at size - 1 relies on the check above that values is not empty; with three values
    // only the one at 2 is applied.
    for (size_t k = lastValueOnly ? define.values.size() - 1 : 0; k < define.values.size(); ++k) {
        const int v = define.values[k];
        // The marker is INT_MAX and would pass as a value above 0, so it is tested first and the
        // default decides instead.
        bool on = v == kEmptyValue ? define.defaultValue > 0 : v > 0;
        for (int i : correlated) {
            FwRecord& r = records_[i];
            bool was = r.enabled;
            r.enabled = on;
            if (changed && was != on)
                changed->push_back(r);
        }
    }
}

void FwRecordTable::propagateDefine(const FwRecord& define, bool notify)
{
    std::vector<FwRecord> changed;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        // Without notify the flags are switched all the same, but no copies are collected.
        applyDefineLocked(define, notify ? &changed : nullptr);
    }
    notifyUpdatedAll(changed);
}

// Touches no key field, so the indices stay valid. Observers get one call for the whole table
// instead of one per record.
void FwRecordTable::clearRamValues()
{
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (int i = 0; i < count_; ++i) {
            FwRecord& r = records_[i];
            r.changed = false;
            r.written = false;
            r.newValue[0] = r.currentValue[0] = r.pastValue[0] = '\0';
        }
    }
    notifyValuesCleared();
}

int FwRecordTable::takeSerial()
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int serial = nextSerial_;
    nextSerial_ = advance(nextSerial_);
    return serial;
}

// Prepares the caller's record without inserting it. Fields not reset here, such as type, group
// and defaultValue, keep what the caller passed in.
void FwRecordTable::newRecord(FwRecord& record)
{
    record.values.clear();
    record.name[0] = '\0';
    record.onlineAddress[0] = '\0';
    record.description[0] = '\0';
    record.newValue[0] = record.currentValue[0] = record.pastValue[0] = '\0';
    record.lsb = 0;
    record.bits = 0;
    record.changed = false;
    record.written = false;
    record.serialNum = takeSerial();
}

// The copy is not inserted. A bad index returns a default record and uses up no serial number.
FwRecord FwRecordTable::duplicateRecord(int index)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!validIndex(index))
        return FwRecord();
    FwRecord copy = records_[index];
    copy.serialNum = takeSerial();
    return copy;
}

void FwRecordTable::setNextSerial(int next)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // 0 becomes 1, because insertRecord reports serial number 0 as "no record before it".
    nextSerial_ = next == 0 ? 1 : next;
}

int FwRecordTable::nextSerial() const
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return nextSerial_;
}
