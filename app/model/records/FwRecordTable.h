#pragma once

// Records (app/model/records/): the parameter records, the record table that
// holds them and tells its observers, and the undo and redo commands.
//
// The record table of one controller: up to kMaxRecords parameter records in
// table order, observed by the controller and the parameter pages.
//
// Thread safety: every operation takes the table's recursive mutex, and no
// operation holds it while it calls an observer (the observers are told after
// the table is consistent again). A caller that needs several operations to
// see one consistent table may hold mutex() around them, but must not make
// calls that notify while doing so.

#include "app/model/records/FwRecord.h"
#include "app/model/records/Observer.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

inline constexpr int kMaxRecords = 1600;

class FwRecordTable : public Subject {
public:
    FwRecordTable();
    FwRecordTable(const FwRecordTable&) = delete;
    FwRecordTable& operator=(const FwRecordTable&) = delete;

    // Observers, told in attach order, always with copies.
    void notifyUpdated(const FwRecord& record) override;
    void notifyInserted(const FwRecord& previous, const FwRecord& inserted) override;
    void notifyRemoved(const FwRecord& record) override;
    void attach(Observer* observer) override;
    void detach(Observer* observer) override;
    void detachAll() override;
    void notifyValuesCleared();
    int observerCount() const;

    int getCount() const;
    // Count := 0; the slots keep their contents until overwritten.
    void clear();

    // A copy of record `index`; an empty record (serial number 0) when the
    // index is not below the count.
    FwRecord getRecord(int index) const;
    // Stores the record, applies it as a define, then (when notify) tells the
    // observers: first about the records whose enabled flag changed, then
    // about the record itself. An index not below the count does nothing and
    // gives false.
    bool setRecord(int index, const FwRecord& record, bool notify);
    // Stores a record whose per-image values were just read from an image,
    // without notification. As a define it applies only its last value (the
    // image read last), which decides anyway: the flags end as setRecord
    // leaves them, and the observers hear only of the flags that end changed.
    bool storeReadValues(int index, const FwRecord& record);
    // Changes record `index` where it stands: under the table's lock,
    // `change` gets the record as it is at that moment and alters only the
    // fields its caller owns, so whatever else was stored on the record
    // meanwhile (after the caller took its copy) stays. The record is then
    // applied as a define and, when notify, told as setRecord tells it, after
    // the lock is released. When the record at `index` no longer has serial
    // number `serial`, the record of that serial is changed wherever it
    // stands now; false, and nothing changes, when there is none. `change`
    // must neither keep the reference, call the table, nor wait for another
    // thread.
    bool updateRecord(int index, int serial, const std::function<void(FwRecord&)>& change, bool notify);
    // A negative position or one above the count appends. False, and nothing
    // changes, when the table is full.
    bool insertRecord(int position, const FwRecord& record, bool notify);
    // Tells the observers while the record still stands in the table, applies
    // its values as a define (the records whose flag changes are told, the
    // define still in the table), then removes it. A bad index does nothing.
    bool removeRecord(int index, bool notify);

    // Sets the single value of the first record with exactly this name and
    // stores it with notification. Index, or -1 when no record has the name.
    int setValueByName(const char* name, int value);
    // First record with exactly this name; "PanelLength[0]" and
    // "PanelLength[1]" also find "PanelLength[AXIS_NUM][0]" and "...[1]".
    int indexOfName(const std::string& name) const;
    int indexOfSerialNum(int serial) const;
    // Index of the record with the serial number of `record`, or -1.
    int indexOfRecord(const FwRecord& record) const;

    // For each of the define's per-image values (the last one decides): every
    // record whose defineCorrelation is the define's name gets enabled :=
    // value > 0 (INT_MAX: the define's default > 0). Only for defines with
    // per-image values; observers hear of flags that actually changed.
    void propagateDefine(const FwRecord& define, bool notify);

    // Empties the RAM value texts and flags of every record, then tells the
    // observers.
    void clearRamValues();

    // Resets the per-record fields of `record` in place (values, name,
    // on-line address, description, RAM texts, lsb, bits, flags) and gives it
    // the table's next serial number.
    void newRecord(FwRecord& record);
    // A copy of record `index` with the table's next serial number; an empty
    // record when the index is bad.
    FwRecord duplicateRecord(int index);

    // The table's serial counter (tests set it to see it wrap).
    void setNextSerial(int next);
    int nextSerial() const;

    std::recursive_mutex& mutex() const { return mutex_; }

    // Calls f(records, count) with the records themselves under the table's
    // lock, for a read of many records that need not copy each one. f must
    // neither keep the pointer, change or notify anything, nor wait for
    // another thread.
    template <typename F>
    decltype(auto) withRecords(F&& f) const
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        return f(static_cast<const FwRecord*>(records_.data()), count_);
    }

private:
    bool validIndex(int index) const { return index >= 0 && index < count_; }
    // setRecord, the define applied with each of its values or its last only.
    bool store(int index, const FwRecord& record, bool notify, bool lastValueOnly);
    // Puts `record` into slot `index` under the lock and applies it as a
    // define; the records whose flag changed are appended to `changed`.
    void replaceLocked(int index, FwRecord record, std::vector<FwRecord>* changed, bool lastValueOnly);
    // After a store: the records whose enabled flag changed, then (when
    // notify) the stored record itself.
    void notifyStored(const std::vector<FwRecord>& changed, bool notify, const FwRecord& stored);
    int takeSerial();
    // Record `index` is replaced by `record`: the look-up indices follow.
    void noteReplaced(int index, const FwRecord& record);
    // A record was appended at the end: the look-up indices follow.
    void noteAppended(int index);
    // Records moved or went: the look-up indices are built again when needed.
    void forgetIndices();
    // Indices of the records that name `define` as their define, ascending.
    const std::vector<int>& correlatedWith(const std::string& define) const;
    // Applies a define under the lock, each of its values in turn or only the
    // last; the records whose flag changed are appended to `changed` at each
    // change.
    void applyDefineLocked(const FwRecord& define, std::vector<FwRecord>* changed, bool lastValueOnly = false);
    std::vector<Observer*> observersCopy() const;
    void notifyUpdatedAll(const std::vector<FwRecord>& records);

    mutable std::recursive_mutex mutex_;
    std::vector<Observer*> observers_;
    std::vector<FwRecord> records_;   // kMaxRecords slots
    int count_ = 0;
    int nextSerial_ = 1;
    // Look-up indices over the records, built on first use after a change
    // that moved records or changed a key: the records by define correlation
    // (ascending), and the first record of each serial number and of each
    // name. They keep define propagation and the look-ups by serial number
    // and by name from walking the whole table.
    mutable std::unordered_map<std::string, std::vector<int>> byCorrelation_;
    mutable bool byCorrelationBuilt_ = false;
    mutable std::unordered_map<int, int> bySerial_;
    mutable bool bySerialBuilt_ = false;
    mutable std::unordered_map<std::string_view, int> byName_;   // views of the records' names
    mutable bool byNameBuilt_ = false;
};
