/*
 * Checks that a table of records keeps its order, its look-ups and its enabled flags right through
 * inserts, updates and removals, and tells its observers the right things in the right order. Most
 * tests build small records with hand-picked serial numbers, attach an observer that logs each
 * call as a short string, change the table, and compare that log and the table's contents with
 * exact expectations. A define's value switches the enabled flag of the records that name it, so
 * many expected logs hold extra updates for those dependents. The last tests run the table from
 * several threads to check that observers run with no lock held and that no update is lost.
 */
#include "app/model/records/FwRecordTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

// Logs every notification as "kind:serial" (inserted: "ins:prev>new").
class LogObserver : public Observer {
public:
    // An insert with nothing before it passes an empty previous record, whose serial number 0
    // gives a log entry such as "ins:0>9".
    void onRecordInserted(FwRecord previous, FwRecord inserted) override
    {
        log.push_back("ins:" + std::to_string(previous.serialNum) + ">" + std::to_string(inserted.serialNum));
    }
    void onRecordRemoved(FwRecord record) override
    {
        log.push_back("rem:" + std::to_string(record.serialNum));
        // Asks the table from inside the call, which shows whether the record can still be found
        // at the moment its removal is told.
        if (table)
            indexAtRemoval = table->indexOfSerialNum(record.serialNum);
    }
    void onRecordUpdated(FwRecord record) override
    {
        // The trailing sign is the enabled flag: "upd:2-" says record 2 was told as disabled,
        // "upd:2+" as enabled.
        log.push_back("upd:" + std::to_string(record.serialNum) + (record.enabled ? "+" : "-"));
        if (table)
            countAtUpdate.push_back(table->getCount());
        // Keeps the whole record as passed, so a test can check fields that the log leaves out.
        lastUpdated = record;
    }
    void onValuesCleared() override { log.push_back("cleared"); }

    std::vector<std::string> log;
    // Must be set by a test that wants the look-ups inside the calls; while it is null only the
    // log and the last record are kept.
    FwRecordTable* table = nullptr;
    // Starts at -2 because -1 is the table's answer for "not found"; the two outcomes stay
    // distinct.
    int indexAtRemoval = -2;
    std::vector<int> countAtUpdate;   // the table's count at each update, when `table` is set
    FwRecord lastUpdated;
};

// The serial number is the caller's choice and takes none from the process counter, so expected
// logs can be written down as constants.
FwRecord named(const char* name, int serial)
{
    FwRecord r;
    setText(r.name, name);
    r.serialNum = serial;
    return r;
}

// The values hold one entry per loaded image. An empty list stands for no image loaded, and such a
// define leaves its dependents as they are.
FwRecord define(const char* name, int serial, std::vector<int> values, int def = 0)
{
    FwRecord r = named(name, serial);
    r.isDefine = true;
    r.values = std::move(values);
    r.defaultValue = def;
    return r;
}

// The record follows the define whose name is exactly `on`. The flag passed here is only its
// starting state, which a later define change can switch.
FwRecord dependent(const char* name, int serial, const char* on, bool enabled = true)
{
    FwRecord r = named(name, serial);
    setText(r.defineCorrelation, on);
    r.enabled = enabled;
    return r;
}

// Reduces the table to its serial numbers in row order, so one comparison checks both the order
// and the count.
std::vector<int> serials(const FwRecordTable& t)
{
    std::vector<int> out;
    for (int i = 0; i < t.getCount(); ++i)
        out.push_back(t.getRecord(i).serialNum);
    return out;
}

TEST(FwRecordSerials, ProcessCounterCountsUpAndSkipsZero)
{
    setNextRecordSerial(5);
    EXPECT_EQ(createRecord().serialNum, 5);
    // A copy draws from the same counter as a new record: 99 is dropped, 6 is taken, and the next
    // new record gets 7.
    EXPECT_EQ(copyRecordWithNewSerial(named("a", 99)).serialNum, 6);
    EXPECT_EQ(createRecord().serialNum, 7);

    // Counting up from -1 would give 0, the serial number of an empty record, so the counter goes
    // on to 1.
    setNextRecordSerial(-1);
    EXPECT_EQ(createRecord().serialNum, -1);
    EXPECT_EQ(createRecord().serialNum, 1);

    // The counter wraps from INT_MAX to INT_MIN, so negative serial numbers are valid and must not
    // be read as "none".
    setNextRecordSerial(INT_MAX);
    EXPECT_EQ(createRecord().serialNum, INT_MAX);
    EXPECT_EQ(createRecord().serialNum, INT_MIN);
}

TEST(FwRecordSerials, FreshRecordIsEmptyAndEnabled)
{
    FwRecord r = createRecord();
    EXPECT_STREQ(r.name, "");
    EXPECT_STREQ(r.offlineAddress, "");
    EXPECT_STREQ(r.newValue, "");
    // An unset value has its own marker, while the table default starts at a plain 0.
    EXPECT_EQ(r.value, kEmptyValue);
    EXPECT_EQ(r.tableDefault, 0);
    EXPECT_TRUE(r.values.empty());
    EXPECT_TRUE(r.enabled);
    EXPECT_FALSE(r.isDefine || r.isItoOrder || r.isTxOrder || r.changed || r.written);
    EXPECT_NE(r.serialNum, 0);

    FwRecord copy = copyRecordWithNewSerial(r);
    EXPECT_NE(copy.serialNum, r.serialNum);
}

TEST(FwRecordSerials, TableCounterAndNewRecordResetsOnlyItsFields)
{
    FwRecordTable t;
    // The table has a counter of its own. Here it hands out -1 to newRecord, then 1 to the
    // duplicate, which leaves 2 as the next.
    t.setNextSerial(-1);
    FwRecord r = named("gain", 42);
    setText(r.offlineAddress, "0x00000010");
    setText(r.onlineAddress, "0x20000000");
    setText(r.group, "Touch");
    setText(r.currentValue, "12");
    r.values = {1, 2};
    r.lsb = 3;
    r.bits = 4;
    r.byteLength = 2;
    r.defaultValue = 9;
    r.changed = r.written = true;

    // Works in place on the caller's record, so every field is filled beforehand to show which
    // ones are reset and which survive.
    t.newRecord(r);
    EXPECT_EQ(r.serialNum, -1);
    EXPECT_STREQ(r.name, "");
    EXPECT_STREQ(r.onlineAddress, "");
    EXPECT_STREQ(r.currentValue, "");
    EXPECT_TRUE(r.values.empty());
    EXPECT_EQ(r.lsb, 0);
    EXPECT_EQ(r.bits, 0);
    EXPECT_FALSE(r.changed || r.written);
    // Untouched fields keep what the caller passed in.
    EXPECT_STREQ(r.offlineAddress, "0x00000010");
    EXPECT_STREQ(r.group, "Touch");
    EXPECT_EQ(r.byteLength, 2);
    EXPECT_EQ(r.defaultValue, 9);

    // Inserting keeps the record's own serial number 7 and does not move the table's counter.
    t.insertRecord(-1, named("x", 7), false);
    FwRecord dup = t.duplicateRecord(0);
    EXPECT_EQ(dup.serialNum, 1);   // after -1 comes 1
    EXPECT_STREQ(dup.name, "x");
    EXPECT_EQ(t.duplicateRecord(5).serialNum, 0);   // bad index: empty, no serial taken
    EXPECT_EQ(t.nextSerial(), 2);
}

TEST(FwRecordTableTest, InsertPositionsAndPreviousRecord)
{
    FwRecordTable t;
    LogObserver o;
    t.attach(&o);

    // -1 appends, and so does an index past the end. The rows grow as 1; 1,3; 1,2,3; 9,1,2,3; and
    // at last 9,8,1,2,3.
    EXPECT_TRUE(t.insertRecord(-1, named("a", 1), true));
    EXPECT_TRUE(t.insertRecord(t.getCount() + 5, named("c", 3), true));
    EXPECT_TRUE(t.insertRecord(1, named("b", 2), true));
    EXPECT_TRUE(t.insertRecord(0, named("z", 9), true));
    // Inserted without notify: the record shows up in the order below but has no entry in the log.
    EXPECT_TRUE(t.insertRecord(1, named("q", 8), false));

    EXPECT_EQ(serials(t), (std::vector<int>{9, 8, 1, 2, 3}));
    EXPECT_EQ(o.log, (std::vector<std::string>{"ins:0>1", "ins:1>3", "ins:1>2", "ins:0>9"}));
}

TEST(FwRecordTableTest, FullTableRefusesInsert)
{
    FwRecordTable t;
    // Serial numbers run from 1 to kMaxRecords, so the first and last rows can be checked for
    // having stayed in place after the refusal.
    for (int i = 0; i < kMaxRecords; ++i)
        ASSERT_TRUE(t.insertRecord(-1, named("r", i + 1), false));
    LogObserver o;
    t.attach(&o);
    // Row 0 is a valid position, so it is the full table alone that refuses. A refused insert
    // shifts no row and tells nobody, even with notify on.
    EXPECT_FALSE(t.insertRecord(0, named("over", 5000), true));
    EXPECT_EQ(t.getCount(), kMaxRecords);
    EXPECT_EQ(t.getRecord(0).serialNum, 1);
    EXPECT_EQ(t.getRecord(kMaxRecords - 1).serialNum, kMaxRecords);
    EXPECT_TRUE(o.log.empty());
}

TEST(FwRecordTableTest, IndexOutOfRangeDoesNothing)
{
    FwRecordTable t;
    LogObserver o;
    t.attach(&o);
    t.insertRecord(-1, named("a", 1), false);
    t.insertRecord(-1, named("b", 2), false);

    // With two records, 2 is the first index past the end. Reading there gives an empty record
    // with serial number 0, and the changes return false.
    for (int bad : {-1, 2, 100}) {
        EXPECT_EQ(t.getRecord(bad).serialNum, 0);
        EXPECT_FALSE(t.setRecord(bad, named("x", 5), true));
        EXPECT_FALSE(t.removeRecord(bad, true));
    }
    EXPECT_EQ(serials(t), (std::vector<int>{1, 2}));
    EXPECT_TRUE(o.log.empty());

    // Records past the count keep nothing visible after clear.
    t.clear();
    EXPECT_EQ(t.getCount(), 0);
    EXPECT_EQ(t.getRecord(0).serialNum, 0);
}

TEST(FwRecordTableTest, SetRecordTellsDependentsFirstThenTheRecord)
{
    FwRecordTable t;
    t.insertRecord(-1, define("DEF_A", 1, {}), false);
    t.insertRecord(-1, dependent("p", 2, "DEF_A", true), false);
    t.insertRecord(-1, dependent("q", 3, "DEF_A", false), false);
    t.insertRecord(-1, dependent("r", 4, "DEF_AB", true), false);   // not an exact match
    LogObserver o;
    t.attach(&o);

    // One image, value 0: p goes off (told), q stays off (not told).
    t.setRecord(0, define("DEF_A", 1, {0}), true);
    // The dependent's entry comes before the define's own, so an observer told of the define
    // already finds its dependents switched.
    EXPECT_EQ(o.log, (std::vector<std::string>{"upd:2-", "upd:1+"}));
    EXPECT_FALSE(t.getRecord(1).enabled);
    EXPECT_TRUE(t.getRecord(3).enabled);

    // Without notify the dependents are still told, the record is not.
    o.log.clear();
    t.setRecord(0, define("DEF_A", 1, {5}), false);
    // The value 5 turns both p and q on, and both are told because both were off. Record r names
    // DEF_AB and is left out, as names must match whole.
    EXPECT_EQ(o.log, (std::vector<std::string>{"upd:2+", "upd:3+"}));
}

TEST(FwRecordTableTest, UpdateChangesOnlyItsFieldsOfTheRecordAsItStands)
{
    FwRecordTable t;
    t.insertRecord(-1, named("a", 1), false);
    t.insertRecord(-1, define("DEF", 2, {1}), false);
    t.insertRecord(-1, dependent("p", 3, "DEF", true), false);
    LogObserver o;
    t.attach(&o);
    const auto setCurrent = [](const char* text) {
        return [text](FwRecord& r) { setText(r.currentValue, text); };
    };

    // A copy taken, then another edit stored: the update keeps that edit.
    const FwRecord copy = t.getRecord(0);
    FwRecord edit = copy;
    setText(edit.description, "edited");
    setText(edit.newValue, "9");
    edit.changed = true;
    edit.values = {4, 5};
    t.setRecord(0, edit, false);
    // The index is only a hint and the serial number identifies the record. The function gets the
    // record as stored, so the description, new value and values written since the copy survive.
    EXPECT_TRUE(t.updateRecord(0, copy.serialNum, setCurrent("42"), true));
    const FwRecord stored = t.getRecord(0);
    EXPECT_STREQ(stored.currentValue, "42");
    EXPECT_STREQ(stored.description, "edited");
    EXPECT_STREQ(stored.newValue, "9");
    EXPECT_TRUE(stored.changed);
    EXPECT_EQ(stored.values, (std::vector<int>{4, 5}));
    // The observers are told of the record as stored.
    EXPECT_EQ(o.log, (std::vector<std::string>{"upd:1+"}));
    EXPECT_STREQ(o.lastUpdated.currentValue, "42");
    EXPECT_STREQ(o.lastUpdated.description, "edited");

    // Without notify nobody hears of it; a define still applies, its
    // dependents told first, as setRecord does.
    o.log.clear();
    EXPECT_TRUE(t.updateRecord(0, 1, setCurrent("43"), false));
    EXPECT_STREQ(t.getRecord(0).currentValue, "43");
    // The function changes the define's values itself, and the new 0 is then applied: record 3
    // goes off and is told before record 2.
    EXPECT_TRUE(t.updateRecord(1, 2, [](FwRecord& r) { r.values = {0}; }, true));
    EXPECT_FALSE(t.getRecord(2).enabled);
    EXPECT_EQ(o.log, (std::vector<std::string>{"upd:3-", "upd:2+"}));

    // The record moved: it is changed where it stands now. Gone, or never
    // there: nothing changes and nobody is told.
    t.insertRecord(0, named("new", 9), false);
    o.log.clear();
    // The insert at row 0 pushed record 1 to row 1. The stale index 0 now points at record 9,
    // which must stay unchanged.
    EXPECT_TRUE(t.updateRecord(0, 1, setCurrent("44"), true));
    EXPECT_STREQ(t.getRecord(1).currentValue, "44");
    EXPECT_STREQ(t.getRecord(0).currentValue, "");
    EXPECT_EQ(o.log, (std::vector<std::string>{"upd:1+"}));
    t.removeRecord(1, false);
    o.log.clear();
    // Rows 0 and 1 exist but hold other records, while -1 and 7 are out of range. Serial number 1
    // was removed and 77 was never used, so each pair must fail.
    for (int index : {0, 1, -1, 7}) {
        EXPECT_FALSE(t.updateRecord(index, 1, setCurrent("45"), true)) << index;
        EXPECT_FALSE(t.updateRecord(index, 77, setCurrent("45"), true)) << index;
    }
    EXPECT_EQ(serials(t), (std::vector<int>{9, 2, 3}));
    for (int i = 0; i < t.getCount(); ++i)
        EXPECT_STREQ(t.getRecord(i).currentValue, "") << i;
    EXPECT_TRUE(o.log.empty());
}

TEST(FwRecordTableTest, DefinePropagationRules)
{
    struct Case {
        const char* what;
        std::vector<int> values;
        int defaultValue;
        bool isDefine;
        bool expectEnabled;
    };
    // INT_MAX in the values stands for "use the default": with default 1 the dependent is on, with
    // default 0 it goes off. With several images the last one wins, so {1, 0} ends disabled.
    const Case cases[] = {
        {"no image loaded: nothing changes", {}, 0, true, true},
        {"not a define: nothing changes", {0}, 0, false, true},
        {"value 0 disables", {0}, 1, true, false},
        {"positive enables", {3}, 0, true, true},
        {"INT_MAX takes the default > 0", {INT_MAX}, 1, true, true},
        {"INT_MAX with default 0 disables", {INT_MAX}, 0, true, false},
        {"the last image decides", {1, 0}, 0, true, false},
        {"the last image decides (on)", {0, 1}, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FwRecordTable t;
        t.insertRecord(-1, dependent("p", 2, "DEF", true), false);
        FwRecord d = define("DEF", 1, c.values, c.defaultValue);
        // The helper marks every record as a define, so the case that needs an ordinary record
        // clears the mark here.
        d.isDefine = c.isDefine;
        // The define is passed in and never inserted; propagation needs only the record given, not
        // its row in the table.
        t.propagateDefine(d, true);
        EXPECT_EQ(t.getRecord(0).enabled, c.expectEnabled);
    }
}

TEST(FwRecordTableTest, ReadValuesApplyOnlyTheLastImage)
{
    // Per row: the define's values, the dependent's flag before; what setRecord
    // and storeReadValues tell and leave.
    struct Case {
        std::vector<int> values;
        bool enabledBefore;
        std::vector<std::string> setRecordTells;
        std::vector<std::string> storeTells;
        bool enabledAfter;
    };
    // setRecord applies the images one by one and tells each flip, while storeReadValues applies
    // just the last. For {0, 1, 0} with the flag off, the first 0 changes nothing, 1 tells on and
    // 0 tells off; the store sees only the last 0 and tells nothing.
    const Case cases[] = {
        {{0, 1}, true, {"upd:2-", "upd:2+"}, {}, true},
        {{1, 0}, true, {"upd:2-"}, {"upd:2-"}, false},
        {{0, 1, 0}, false, {"upd:2+", "upd:2-"}, {}, false},
        {{5}, false, {"upd:2+"}, {"upd:2+"}, true},
    };
    for (const Case& c : cases) {
        for (const bool store : {false, true}) {
            FwRecordTable t;
            t.insertRecord(-1, define("DEF", 1, {}), false);
            t.insertRecord(-1, dependent("p", 2, "DEF", c.enabledBefore), false);
            LogObserver o;
            t.attach(&o);
            if (store)
                t.storeReadValues(0, define("DEF", 1, c.values));
            else
                t.setRecord(0, define("DEF", 1, c.values), false);
            // Both calls run without notify for the define itself, so the log holds the
            // dependent's entries alone.
            EXPECT_EQ(o.log, store ? c.storeTells : c.setRecordTells) << c.values.size() << " values, store " << store;
            EXPECT_EQ(t.getRecord(1).enabled, c.enabledAfter);
            EXPECT_EQ(t.getRecord(0).values, c.values);
        }
    }
}

TEST(FwRecordTableTest, LookUpsFollowEveryChangeOfTheTable)
{
    // After each step, every serial number and every name is found where it
    // first stands, and a define reaches exactly the records that name it.
    FwRecordTable t;
    // Finds the expected row by walking the table and compares it with the table's own look-up.
    // Run after each change, it catches a look-up that still answers for the rows as they were.
    auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        // The range includes numbers that no record has, such as 0 and 12, for which both sides
        // must give -1.
        for (int serial = 0; serial <= 12; ++serial) {
            int first = -1;
            for (int i = 0; i < t.getCount() && first < 0; ++i)
                if (t.getRecord(i).serialNum == serial)
                    first = i;
            EXPECT_EQ(t.indexOfSerialNum(serial), first) << serial;
        }
        for (const char* name : {"r1", "r2", "r3", "r4", "r5", "r6", "r7", "r8", "again", "renamed"}) {
            int first = -1;
            for (int i = 0; i < t.getCount() && first < 0; ++i)
                if (std::strcmp(t.getRecord(i).name, name) == 0)
                    first = i;
            EXPECT_EQ(t.indexOfName(name), first) << name;
        }
        // Off comes before on, so every dependent of A is enabled again when the check ends. The
        // next check relies on this, since it expects records of other defines to be enabled.
        for (const bool on : {false, true}) {
            t.propagateDefine(define("A", 99, {on ? 1 : 0}), false);
            for (int i = 0; i < t.getCount(); ++i) {
                const FwRecord r = t.getRecord(i);
                if (std::strcmp(r.defineCorrelation, "A") == 0)
                    EXPECT_EQ(r.enabled, on) << r.name;
                else
                    EXPECT_TRUE(r.enabled) << r.name;
            }
        }
    };
    // Odd records follow A and even ones B, so a propagation of A must pick out r1 and r3 and skip
    // their neighbours.
    for (int k = 1; k <= 4; ++k)
        t.insertRecord(-1, dependent(("r" + std::to_string(k)).c_str(), k, k % 2 ? "A" : "B"), false);
    check("appended");
    // Moves r2, r3 and r4 down one row, so their remembered positions must change along with the
    // new entry.
    t.insertRecord(1, dependent("r5", 5, "A"), false);
    check("inserted in the middle");
    t.insertRecord(-1, dependent("r6", 6, "A"), false);
    check("appended again");
    t.removeRecord(0, false);
    check("removed the first");
    // Row 2 held r3. Its name, its serial number and its place among A's dependents must all give
    // way to those of r7.
    t.setRecord(2, dependent("r7", 7, "A"), false);
    check("replaced by another serial and define");
    // Name and serial number stay the same and only the define changes, so r5 must no longer react
    // to A.
    t.setRecord(0, dependent("r5", 5, "B"), false);
    check("another define");
    // Serial number 7 now stands in rows 2 and 5, and the look-up must keep answering 2.
    t.insertRecord(-1, dependent("again", 7, "A"), false);
    check("a serial number twice: the first counts");
    // The update changes a name in place: "r2" must no longer be found and "renamed" must be found
    // in row 1.
    t.updateRecord(1, t.getRecord(1).serialNum, [](FwRecord& r) { setText(r.name, "renamed"); }, false);
    t.insertRecord(-1, dependent("r5", 9, "B"), false);
    check("renamed where it stands, and a name twice: the first counts");
    t.clear();
    check("cleared");
    t.insertRecord(-1, dependent("r8", 8, "A"), false);
    check("filled again");
}

TEST(FwRecordTableTest, RemoveNotifiesWhileStillThereThenPropagates)
{
    FwRecordTable t;
    LogObserver o;
    o.table = &t;
    t.insertRecord(-1, dependent("p", 2, "DEF", true), false);
    t.insertRecord(-1, define("DEF", 1, {0}), false);   // inserting propagates: p off
    EXPECT_FALSE(t.getRecord(0).enabled);
    // Switches p back on, since inserting the define turned it off; otherwise the removal would
    // have no flip to tell. The observer is attached afterwards, so its log starts with the
    // removal.
    t.setRecord(0, dependent("p", 2, "DEF", true), false);
    t.attach(&o);

    EXPECT_TRUE(t.removeRecord(1, true));
    EXPECT_EQ(o.indexAtRemoval, 1);   // the record still stood in the table
    EXPECT_EQ(o.log, (std::vector<std::string>{"rem:1", "upd:2-"}));
    // The dependent heard of the define while the define still stood there.
    EXPECT_EQ(o.countAtUpdate, (std::vector<int>{2}));
    // Only p is left, and it stays disabled: removing a define applies its value one last time and
    // does not restore its dependents.
    EXPECT_EQ(serials(t), (std::vector<int>{2}));
    EXPECT_FALSE(t.getRecord(0).enabled);
}

TEST(FwRecordTableTest, NameLookupsAndAliases)
{
    FwRecordTable t;
    t.insertRecord(-1, named("Gain", 1), false);
    t.insertRecord(-1, named("PanelLength[AXIS_NUM][1]", 2), false);
    t.insertRecord(-1, named("PanelLength[1]", 3), false);
    t.insertRecord(-1, named("PanelLength[0]", 4), false);
    t.insertRecord(-1, named("PanelLength[AXIS_NUM][0]", 5), false);

    EXPECT_EQ(t.indexOfName("Gain"), 0);
    EXPECT_EQ(t.indexOfName("gain"), -1);
    // The short and the long spelling find each other, and the lowest row wins: for [1] the long
    // one in row 1 precedes the short one in row 2.
    EXPECT_EQ(t.indexOfName("PanelLength[1]"), 1);   // the long spelling comes first
    EXPECT_EQ(t.indexOfName("PanelLength[0]"), 3);   // the short spelling comes first
    EXPECT_EQ(t.indexOfName("PanelLength[AXIS_NUM][1]"), 1);
    EXPECT_EQ(t.indexOfSerialNum(5), 4);
    EXPECT_EQ(t.indexOfSerialNum(77), -1);
    // The record is found by its serial number 3 alone; the name "other" matches nothing in the
    // table and is ignored.
    EXPECT_EQ(t.indexOfRecord(named("other", 3)), 2);

    LogObserver o;
    t.attach(&o);
    EXPECT_EQ(t.setValueByName("nothing", 1), -1);
    EXPECT_TRUE(o.log.empty());
    // No alias, and the single value is set, not the per-image values.
    EXPECT_EQ(t.setValueByName("PanelLength[0]", 640), 3);
    EXPECT_EQ(t.getRecord(3).value, 640);
    EXPECT_TRUE(t.getRecord(3).values.empty());
    EXPECT_EQ(o.log, (std::vector<std::string>{"upd:4+"}));
}

TEST(FwRecordTableTest, ClearRamValuesAndObserverList)
{
    FwRecordTable t;
    FwRecord r = named("a", 1);
    setText(r.newValue, "1");
    setText(r.currentValue, "2");
    setText(r.pastValue, "3");
    r.changed = r.written = true;
    t.insertRecord(-1, r, false);

    LogObserver a, b;
    t.attach(&a);
    t.attach(&b);
    // Attaching twice makes two entries. The list goes from a, b, a to b, a after the first detach
    // and to a alone after the second.
    t.attach(&a);
    t.detach(&a);   // the first entry only
    t.detach(&b);
    t.detach(&b);   // absent: nothing
    EXPECT_EQ(t.observerCount(), 1);

    t.clearRamValues();
    FwRecord got = t.getRecord(0);
    EXPECT_STREQ(got.newValue, "");
    EXPECT_STREQ(got.currentValue, "");
    EXPECT_STREQ(got.pastValue, "");
    EXPECT_FALSE(got.changed || got.written);
    // One call covers the whole table, with no update per record, and it arrives once because a
    // has one entry left.
    EXPECT_EQ(a.log, (std::vector<std::string>{"cleared"}));
    EXPECT_TRUE(b.log.empty());

    t.detachAll();
    EXPECT_EQ(t.observerCount(), 0);
}

// An observer that, while being told, has another thread read the table. If
// the table held its lock during the call the reader would wait forever.
class CrossThreadObserver : public Observer {
public:
    explicit CrossThreadObserver(FwRecordTable& t)
        : table(t)
    {
    }
    void onRecordInserted(FwRecord, FwRecord) override {}
    void onRecordRemoved(FwRecord) override {}
    void onRecordUpdated(FwRecord) override
    {
        // The async policy forces a real second thread, which the check needs: a read on the
        // calling thread would not show whether other threads are kept out.
        auto f = std::async(std::launch::async, [this] { return table.getCount(); });
        if (f.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
            ++readsDone;
        else
            blocked = true;
    }
    void onValuesCleared() override {}
    FwRecordTable& table;
    int readsDone = 0;
    bool blocked = false;
};

TEST(FwRecordTableThreads, NoLockHeldWhileObserversRun)
{
    FwRecordTable t;
    t.insertRecord(-1, named("a", 1), false);
    CrossThreadObserver o(t);
    t.attach(&o);
    // Notify must be on, because the read from the other thread happens inside the update call.
    t.setRecord(0, named("a", 1), true);
    EXPECT_FALSE(o.blocked);
    EXPECT_EQ(o.readsDone, 1);
    t.detachAll();
}

TEST(FwRecordTableThreads, UpdatesFromTwoThreadsLoseNothing)
{
    // Each thread counts in a field of its own of the same record, with
    // notification; a store of a stale copy would lose counts of the other.
    constexpr int kRounds = 2000;
    FwRecordTable t;
    FwRecord r = named("r", 1);
    // A fresh record holds the empty marker here, so the count needs an explicit start at 0.
    r.value = 0;
    t.insertRecord(-1, r, false);
    // Told on both threads; every update is told once.
    struct Counter : Observer {
        void onRecordInserted(FwRecord, FwRecord) override {}
        void onRecordRemoved(FwRecord) override {}
        void onRecordUpdated(FwRecord) override { ++updates; }
        void onValuesCleared() override {}
        // Atomic because both threads call the observer, possibly at the same moment, with no lock
        // of the table around the call.
        std::atomic<int> updates{0};
    } counter;
    t.attach(&counter);
    std::thread worker([&] {
        for (int i = 0; i < kRounds; ++i)
            t.updateRecord(0, 1, [](FwRecord& x) { ++x.value; }, true);
    });
    for (int i = 0; i < kRounds; ++i)
        t.updateRecord(0, 1, [](FwRecord& x) { ++x.defaultValue; }, true);
    // Both threads must be done before the totals are compared. With 2000 rounds each, the fields
    // must read 2000 and the observer must have counted 4000.
    worker.join();
    EXPECT_EQ(t.getRecord(0).value, kRounds);
    EXPECT_EQ(t.getRecord(0).defaultValue, kRounds);
    EXPECT_EQ(counter.updates.load(), 2 * kRounds);
    t.detachAll();
}

TEST(FwRecordTableThreads, WorkerStoresWhileReaderCopies)
{
    FwRecordTable t;
    for (int i = 0; i < 50; ++i) {
        FwRecord r = named("r", i + 1);
        r.values = {i, i, i};
        t.insertRecord(-1, r, false);
    }
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 50; ++i) {
                FwRecord r = t.getRecord(i);
                // The length changes with the round, from 1 to 5 entries, so a reader copying
                // during a store would meet a list being resized if the table did not guard it.
                r.values.assign(static_cast<std::size_t>(1 + round % 5), round);
                t.setRecord(i, r, true);
            }
        }
        stop = true;
    });
    long total = 0;
    while (!stop) {
        // The worker replaces records and never adds or removes any, so the count stays at 50 and
        // each index remains valid between the two calls.
        for (int i = 0; i < t.getCount(); ++i) {
            FwRecord r = t.getRecord(i);
            for (int v : r.values)
                total += v >= 0 ? 1 : 0;
        }
    }
    worker.join();
    EXPECT_GT(total, 0);
    // The last round is 199, and 1 + 199 % 5 is 5, so the last record ends with five entries of
    // 199.
    EXPECT_EQ(t.getRecord(49).values, std::vector<int>(5, 199));
}

} // namespace
