// A page that keeps nothing and shows nothing: the benchmarks measure the
// model, not a view.
#pragma once

#include "app/model/PageFactory.h"
#include "app/model/ParameterPage.h"

#include <memory>
#include <string>
#include <vector>

// The name is the one thing kept; the other setters drop their arguments and the getters return
// empty results. A benchmark that needs a page to do some work derives from this class and
// overrides just those calls, as ListingPage does with setGroup, setTable and reload.
class NullPage : public ParameterPage {
public:
    void setName(const std::string& name) override { name_ = name; }
    std::string getName() const override { return name_; }
    void setGroup(const std::string&, bool) override {}
    std::string getGroup() const override { return std::string(); }
    void setFilter(const std::string&, bool) override {}
    void setTable(FwRecordTable*) override {}
    void setController(FwRecordController*) override {}
    void createWindow() override {}
    void setBinValuesRead(bool) override {}
    void setByteMode(bool) override {}
    void setDeviceOpen(bool) override {}
    void setOnlineTableLoaded(bool) override {}
    void setOfflineTableLoaded(bool) override {}
    void setBinLoaded(bool) override {}
    void addBinColumn(const std::string&) override {}
    void reload() override {}
    void copyValueToDefaultColumn() override {}
    void copyDefaultToValueColumns() override {}
    std::vector<ValueNotCopied> copyBinValues(int, const std::vector<int>&) override { return {}; }
    std::vector<int> valuesOfBin(int) const override { return {}; }
    // The records arrive by value, so a caller still pays for constructing them although the body
    // is empty.
    void onRecordInserted(FwRecord, FwRecord) override {}
    void onRecordRemoved(FwRecord) override {}
    void onRecordUpdated(FwRecord) override {}
    void onValuesCleared() override {}

private:
    std::string name_;
};

// Page must derive from ParameterPage and be default-constructible. Each call makes a new page,
// which the caller owns.
template <class Page>
class NullPageFactory : public PageFactory {
public:
    std::unique_ptr<ParameterPage> createPage() override { return std::make_unique<Page>(); }
};
