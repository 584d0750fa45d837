/*
 * Lets tests see what the program does to its parameter pages. createPage gives the page to the
 * caller and keeps a plain pointer to it, which the page's destructor has removed again, so the
 * factory must outlive its pages. A page's list is built by reload from the table or the
 * controller's favourites, narrowed by group and filter, and then kept current by the insert,
 * remove and update notifications. The rows, the shown copies and the call log share one mutex,
 * and their readers return copies.
 */
#pragma once

// A parameter page without a window, for tests: it keeps its rows as the
// serial numbers of the records it lists, follows the table's notifications
// like a real page, and records every call it gets.

#include "app/model/controller/FwRecordController.h"
#include "app/model/PageFactory.h"
#include "app/model/ParameterPage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RecordingPageFactory;

class RecordingPage : public ParameterPage {
public:
    explicit RecordingPage(RecordingPageFactory* factory)
        : factory_(factory)
    {
    }
    // Defined below the factory, because its body calls a factory method and needs the complete
    // type.
    ~RecordingPage() override;

    void setName(const std::string& name) override { name_ = name; log("setName " + name); }
    std::string getName() const override { return name_; }
    // The group is stored before any reload, so matches already judges by it. Without reloadNow
    // the old rows stay listed, while records inserted from then on are held to the new group.
    void setGroup(const std::string& group, bool reloadNow) override
    {
        group_ = group;
        if (reloadNow)
            reload();
    }
    std::string getGroup() const override { return group_; }
    void setFilter(const std::string& filter, bool reloadNow) override
    {
        filter_ = filter;
        log("setFilter " + filter);
        if (reloadNow)
            reload();
    }
    void setTable(FwRecordTable* table) override { table_ = table; }
    void setController(FwRecordController* controller) override { controller_ = controller; }
    void createWindow() override { windowCreated = true; }

    void setBinValuesRead(bool f) override { binValuesRead = f; log(std::string("binValuesRead ") + (f ? "1" : "0")); }
    void setByteMode(bool f) override { byteMode = f; }
    void setDeviceOpen(bool f) override { deviceOpen = f; }
    void setOnlineTableLoaded(bool f) override { onlineTableLoaded = f; }
    void setOfflineTableLoaded(bool f) override { offlineTableLoaded = f; }
    void setBinLoaded(bool f) override { binLoaded = f; }

    void addBinColumn(const std::string& title) override { binColumns.push_back(title); }

    // Records are gathered into a local list before the mutex is taken: std::mutex is not
    // recursive, so a notification reaching this page from one of those calls would otherwise
    // deadlock. Without a table, or without a controller on the favourites page, the list ends up
    // empty.
    void reload() override
    {
        ++reloads;
        std::vector<FwRecord> listed;
        if (name_ == kFavoritePageName) {
            if (controller_) {
                for (int index : controller_->favoriteRecords)
                    addRow(listed, controller_->getRecord(index));
            }
        } else if (table_) {
            int n = table_->getCount();
            for (int i = 0; i < n; ++i)
                addRow(listed, table_->getRecord(i));
        }
        std::lock_guard<std::mutex> lock(mutex_);
        rows_.clear();
        shown_.clear();
        for (const FwRecord& r : listed) {
            rows_.push_back(r.serialNum);
            shown_[r.serialNum] = r;
        }
    }

    void copyValueToDefaultColumn() override { log("copyValueToDefaultColumn"); }
    void copyDefaultToValueColumns() override { log("copyDefaultToValueColumns"); }

    // rows() returns a copy and releases the mutex, so the notifying setRecord below can reach
    // onRecordUpdated without a deadlock. With values {5, 7, 9}, source 0 and destinations {1, 3},
    // the record becomes {5, 5, 9}, as index 3 is out of range and skipped.
    std::vector<ValueNotCopied> copyBinValues(int source, const std::vector<int>& destinations) override
    {
        log("copyBinValues");
        for (int serial : rows()) {
            int index = table_->indexOfSerialNum(serial);
            FwRecord r = controller_->getRecord(index);
            for (int d : destinations) {
                if (source >= 0 && d >= 0 && source < static_cast<int>(r.values.size())
                    && d < static_cast<int>(r.values.size()))
                    r.values[d] = r.values[source];
            }
            // Stored once per record, after its last destination, and even when nothing was
            // copied.
            table_->setRecord(index, r, true);
        }
        return {};
    }

    // Gives one entry per row, in row order, with 0 for an image the record has no value for:
    // values {4, 8} give 8 for image 1 and 0 for image 2.
    std::vector<int> valuesOfBin(int image) const override
    {
        std::vector<int> out;
        for (int serial : rows()) {
            FwRecord r = table_->getRecord(table_->indexOfSerialNum(serial));
            out.push_back(image >= 0 && image < static_cast<int>(r.values.size()) ? r.values[image] : 0);
        }
        return out;
    }

    // The count rises even for a record that group or filter keeps off the page. With rows {3, 5,
    // 8}, previous 5 and inserted 9, the rows become {3, 5, 9, 8}. If the previous serial is 0 or
    // not listed here, the new row goes to the end.
    void onRecordInserted(FwRecord previous, FwRecord inserted) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++insertedCount;
        if (!matches(inserted))
            return;
        auto it = std::find(rows_.begin(), rows_.end(), previous.serialNum);
        if (previous.serialNum != 0 && it != rows_.end())
            rows_.insert(it + 1, inserted.serialNum);
        else
            rows_.push_back(inserted.serialNum);
        shown_[inserted.serialNum] = inserted;
    }
    void onRecordRemoved(FwRecord record) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++removedCount;
        rows_.erase(std::remove(rows_.begin(), rows_.end(), record.serialNum), rows_.end());
        shown_.erase(record.serialNum);
    }
    // Updates are kept for records not listed here too. Group and filter are not applied again, so
    // a row that no longer matches stays until the next reload.
    void onRecordUpdated(FwRecord record) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        updated.push_back(record);
        // A row of the page shows the record as it was told.
        if (std::find(rows_.begin(), rows_.end(), record.serialNum) != rows_.end())
            shown_[record.serialNum] = record;
    }
    void onValuesCleared() override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++valuesCleared;
    }

    std::vector<int> rows() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return rows_;
    }
    // What the page shows: each row's record as the last reload or update
    // gave it, in row order.
    std::vector<FwRecord> shown() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<FwRecord> out;
        for (int serial : rows_) {
            auto it = shown_.find(serial);
            // An empty record fills in for a missing copy, so the result has as many entries as
            // there are rows.
            out.push_back(it != shown_.end() ? it->second : FwRecord());
        }
        return out;
    }
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    FwRecordController* controller() const { return controller_; }
    FwRecordTable* table() const { return table_; }

    bool windowCreated = false;
    bool binValuesRead = false;
    bool byteMode = false;
    bool deviceOpen = false;
    bool onlineTableLoaded = false;
    bool offlineTableLoaded = false;
    bool binLoaded = false;
    int reloads = 0;
    int insertedCount = 0;
    int removedCount = 0;
    int valuesCleared = 0;
    std::vector<FwRecord> updated;
    std::vector<std::string> binColumns;

private:
    // The group must be equal, while the filter is a case-sensitive substring: "P1" also lets
    // "P10" through. It takes no lock, since onRecordInserted calls it with the mutex held.
    bool matches(const FwRecord& r) const
    {
        if (!group_.empty() && group_ != r.group)
            return false;
        if (filter_.empty())
            return true;
        return std::string(r.name).find(filter_) != std::string::npos
            || std::string(r.description).find(filter_) != std::string::npos;
    }
    void addRow(std::vector<FwRecord>& rows, const FwRecord& r) const
    {
        if (matches(r))
            rows.push_back(r);
    }
    // Takes the mutex itself, so it must not be called by code that already holds it.
    void log(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
    }

    RecordingPageFactory* factory_;
    std::string name_;
    std::string group_;
    std::string filter_;
    FwRecordTable* table_ = nullptr;
    FwRecordController* controller_ = nullptr;
    mutable std::mutex mutex_;
    // Carries the order of the list; shown_ holds the matching records and changes under the same
    // lock.
    std::vector<int> rows_;
    std::map<int, FwRecord> shown_;   // by serial number
    std::vector<std::string> calls_;
};

// Makes RecordingPages and keeps track of the live ones.
class RecordingPageFactory : public PageFactory {
public:
    std::unique_ptr<ParameterPage> createPage() override
    {
        auto page = std::make_unique<RecordingPage>(this);
        live_.push_back(page.get());
        ++created;
        return page;
    }

    void pageDestroyed(RecordingPage* page)
    {
        // The pointer is only compared here, as the page is already being destroyed.
        live_.erase(std::remove(live_.begin(), live_.end(), page), live_.end());
        ++destroyed;
    }

    // The live page of that name, or nullptr.
    RecordingPage* page(const std::string& name) const
    {
        // Pages are searched in the order they were made, so the oldest wins if two share a name.
        for (RecordingPage* p : live_) {
            if (p->getName() == name)
                return p;
        }
        return nullptr;
    }
    // A reference to the list itself: a loop over it must not create or destroy pages.
    const std::vector<RecordingPage*>& live() const { return live_; }

    int created = 0;
    int destroyed = 0;

private:
    std::vector<RecordingPage*> live_;
};

inline RecordingPage::~RecordingPage()
{
    if (factory_)
        factory_->pageDestroyed(this);
}
