// The page's columns, rows, table notifications and reload.

#include "app/model/pages/RegisterShowPage.h"

#include "app/model/controller/FwRecordController.h"
#include "app/model/records/FwRecordTable.h"
#include "app/model/text/NumberText.h"

#include <charconv>
#include <cstring>

namespace {

struct ColumnLayout {
    const char* title;
    int width;
};

// The logical columns in creation order, with their widths at creation.
const ColumnLayout kColumns[kLogicalColumnCount] = {
    {"Off-line Address Offset", 100},
    {"On-line Address Offset", 100},
    {"Register Name", 150},
    {"Value(*.bin)", 0},
    {"New Value", 80},
    {"Current Value", 80},
    {"Past Value", 80},
    {"Default", 90},
    {"Description", 200},
    {"Define_Correlation", 200},
    {"Status", 50},
    {"SerialNum", 200},
};

// The texts of "%d", "%x" and "%u", made without the cost of a formatted
// print: the pages write them for every row of every reload and update.
template <typename Number>
std::string numberText(Number v, int base = 10)
{
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, v, base).ptr;
    return std::string(text, end);
}

std::string decimal(int v)
{
    return numberText(v);
}

std::string statusText(const FwRecord& r)
{
    return numberText((r.isDefine ? 2 : 0) + (r.enabled ? 1 : 0), 16);
}

std::string serialText(const FwRecord& r)
{
    return numberText(static_cast<unsigned>(r.serialNum));
}

// A SerialNum cell read back. Written with "%u": read the same way, so serial
// numbers past INT_MAX find their rows too; a cell that holds no number
// reads as 0.
int serialOfCell(const std::string& text)
{
    const auto serial = numbertext::wholeUnsignedDecimal(text);
    return serial ? static_cast<int>(*serial) : 0;
}

} // namespace

RegisterShowPage::RegisterShowPage(UiDispatcher& ui, UserPrompt& prompt, PageWindowFactory* windows)
    : ui_(ui)
    , prompt_(prompt)
    , windowFactory_(windows)
    , settingDlg_(prompt)
{
}

RegisterShowPage::~RegisterShowPage()
{
    // On the UI thread, so that no update queued for the page runs meanwhile;
    // the ones still queued find the page gone.
    onUi([this] {
        alive_.reset();
        window_.reset();
    });
}

// ---- Set-up ----

void RegisterShowPage::setName(const std::string& name)
{
    onUi([&] { name_ = name; });
}

void RegisterShowPage::setGroup(const std::string& group, bool reloadNow)
{
    onUi([&] {
        group_ = group;
        if (reloadNow)
            this->reloadNow();
    });
}

void RegisterShowPage::setFilter(const std::string& filter, bool reloadNow)
{
    onUi([&] {
        filter_ = filter;
        if (reloadNow)
            this->reloadNow();
    });
}

void RegisterShowPage::setTable(FwRecordTable* table)
{
    onUi([&] { table_ = table; });
}

void RegisterShowPage::setController(FwRecordController* controller)
{
    onUi([&] { controller_ = controller; });
}

void RegisterShowPage::createWindow()
{
    onUi([this] {
        if (windowCreated_)
            return;
        initDialog();
        windowCreated_ = true;
        if (windowFactory_)
            window_ = windowFactory_->createWindow(*this);
    });
}

void RegisterShowPage::initDialog()
{
    for (int k = 0; k < kLogicalColumnCount; ++k) {
        const int at = k <= kColNewValue ? k : getColumnIndex(k);
        grid_.insertColumn(at, kColumns[k].title, kColumns[k].width);
        columnTitles_.insert(columnTitles_.begin() + at, kColumns[k].title);
        if (k == kColValue)
            nextBinColumn_ = 3;
    }
    grid_.setColumnWidth(kColOfflineAddress, 0);
    grid_.setColumnWidth(getColumnIndex(kColStatus), 0);
    grid_.setColumnWidth(getColumnIndex(kColSerialNum), 0);
    onlineTableLoaded_ = false;
    offlineTableLoaded_ = false;
    binLoaded_ = false;
    phase_ = 0;
}

// ---- Columns ----

int RegisterShowPage::getColumnIndex(int logical) const
{
    // The image columns the page holds stand between logical 2 and 3. (The
    // table's first record has one value per loaded image, and every page is
    // given a column per loaded image, so this is the number of its values.)
    if (logical < kColValue)
        return logical;
    return logical + binColumnCount();
}

int RegisterShowPage::binColumn(int image) const
{
    if (image < 0 || image >= binColumnCount())
        return -1;
    return binColumns_[static_cast<std::size_t>(image)];
}

void RegisterShowPage::setColumnWidth(int listColumn, int width)
{
    grid_.setColumnWidth(listColumn, width);
}

void RegisterShowPage::addBinColumn(const std::string& title)
{
    onUi([&] {
        if (!windowCreated_)
            return;
        grid_.insertColumn(nextBinColumn_, title, kBinColumnWidth);
        binColumns_.push_back(nextBinColumn_);
        columnTitles_.insert(columnTitles_.begin() + nextBinColumn_, title);
        ++nextBinColumn_;
    });
}

// ---- Rows ----

void RegisterShowPage::setLogicalCell(int row, int logical, const std::string& text)
{
    grid_.setCell(row, getColumnIndex(logical), text);
}

void RegisterShowPage::addRow(int position, const FwRecord& record)
{
    if (!matchesGroup(record) || !matchesFilter(record))
        return;
    if (position == -1 || position > grid_.rowCount())
        position = grid_.rowCount();
    const int row = grid_.insertRow(position);
    noteShown(record.serialNum);
    grid_.setCell(row, kColOfflineAddress, record.offlineAddress);
    grid_.setCell(row, kColOnlineAddress, record.onlineAddress);
    grid_.setCell(row, kColName, record.name);
    if (controller_ && controller_->isBinLoaded()) {
        for (std::size_t i = 0; i < record.values.size(); ++i)
            grid_.setCell(row, binColumn(static_cast<int>(i)), decimal(record.values[i]));
        setLogicalCell(row, kColValue, decimal(record.values.empty() ? record.value : record.values.back()));
    }
    setRecordCells(row, record, controller_ && controller_->isOfflineTableLoaded());
}

void RegisterShowPage::updateRow(int row, const FwRecord& record)
{
    if (!matchesGroup(record) || !matchesFilter(record))
        return;
    for (std::size_t i = 0; i < record.values.size(); ++i)
        grid_.setCell(row, binColumn(static_cast<int>(i)), decimal(record.values[i]));
    setLogicalCell(row, kColValue, record.value == kEmptyValue ? std::string() : decimal(record.value));
    setRecordCells(row, record, true);
}

void RegisterShowPage::setRecordCells(int row, const FwRecord& record, bool withDefault)
{
    setLogicalCell(row, kColNewValue, record.newValue);
    setLogicalCell(row, kColCurrentValue, record.currentValue);
    setLogicalCell(row, kColPastValue, record.pastValue);
    if (withDefault)
        setLogicalCell(row, kColDefault, decimal(record.defaultValue));
    setLogicalCell(row, kColDescription, record.description);
    setLogicalCell(row, kColDefineCorrelation, record.defineCorrelation);
    setLogicalCell(row, kColStatus, statusText(record));
    setLogicalCell(row, kColSerialNum, serialText(record));
}

int RegisterShowPage::findRow(const FwRecord& record) const
{
    if (!matchesGroup(record) || !matchesFilter(record))
        return -1;
    return grid_.findFirst(getColumnIndex(kColSerialNum), serialOfCell, record.serialNum);
}

void RegisterShowPage::deleteRow(int row)
{
    if (row < 0 || row >= grid_.rowCount())
        return;
    noteGone(serialOf(row));
    grid_.deleteRow(row);
    grid_.setSelected(row, true);
}

int RegisterShowPage::statusOf(int row) const
{
    return numbertext::leadingDecimal(grid_.cell(row, getColumnIndex(kColStatus)));
}

int RegisterShowPage::serialOf(int row) const
{
    return serialOfCell(grid_.cell(row, getColumnIndex(kColSerialNum)));
}

int RegisterShowPage::indexOfRow(int row) const
{
    if (!table_ || row < 0 || row >= grid_.rowCount())
        return -1;
    return table_->indexOfSerialNum(serialOf(row));
}

bool RegisterShowPage::matchesGroup(const FwRecord& record) const
{
    return group_.empty() || group_ == record.group;
}

bool RegisterShowPage::matchesFilter(const FwRecord& record) const
{
    if (filter_.empty())
        return true;
    if (std::strstr(record.name, filter_.c_str()) || std::strstr(record.description, filter_.c_str()))
        return true;
    if (!isHexNumber(filter_) || record.offlineAddress[0] == '\0')
        return false;
    const auto wanted = numbertext::leadingHex(filter_, 20, true);
    const auto address = numbertext::leadingHex(record.offlineAddress, 10, true);
    return wanted && address && *wanted == *address;
}

bool RegisterShowPage::isHexNumber(const std::string& text)
{
    if (text.empty())
        return false;
    std::size_t i = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') ? 2 : 0;
    for (; i < text.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

int RegisterShowPage::selectedRowOrWarn()
{
    const int row = grid_.firstSelected();
    if (row >= 0)
        return row;
    prompt_.show("No items were selected!");
    return grid_.rowCount();
}

ColorRef RegisterShowPage::rowBackground(int row) const
{
    return (statusOf(row) & 1) ? kEnabledRowColor : kDisabledRowColor;
}

// ---- Table notifications ----

void RegisterShowPage::onRecordInserted(FwRecord previous, FwRecord inserted)
{
    onUi([&] {
        const int row = findRow(previous);
        addRow(row >= 0 ? row + 1 : -1, inserted);
    });
}

void RegisterShowPage::onRecordRemoved(FwRecord record)
{
    if (!mayShow(record.serialNum))
        return;
    onUi([&] { deleteRow(findRow(record)); });
}

bool RegisterShowPage::mayShow(int serial) const
{
    return shownCounts_[shownBucket(serial)].load(std::memory_order_relaxed) != 0;
}

std::size_t RegisterShowPage::shownBucket(int serial)
{
    // Fibonacci hashing: serial numbers that follow each other spread over
    // the buckets.
    return (static_cast<std::uint32_t>(serial) * 2654435769u) >> (32 - kShownBucketBits);
}

void RegisterShowPage::noteShown(int serial)
{
    shownSerials_.insert(serial);
    shownCounts_[shownBucket(serial)].fetch_add(1, std::memory_order_relaxed);
}

void RegisterShowPage::noteGone(int serial)
{
    const auto shown = shownSerials_.find(serial);
    if (shown == shownSerials_.end())
        return;
    shownSerials_.erase(shown);
    shownCounts_[shownBucket(serial)].fetch_sub(1, std::memory_order_relaxed);
}

void RegisterShowPage::forgetShown()
{
    shownSerials_.clear();
    for (auto& count : shownCounts_)
        count.store(0, std::memory_order_relaxed);
}

void RegisterShowPage::onRecordUpdated(FwRecord record)
{
    // Most pages have no row for a given record: they are spared the trip to
    // the UI thread. (A row added meanwhile is built from the table, which
    // already holds the record.)
    if (!mayShow(record.serialNum))
        return;
    if (ui_.isUiThread()) {
        showUpdate(record);
        return;
    }
    // A RAM worker stores record after record: it queues each update and goes
    // on without waiting for it. The update runs on the UI thread after
    // everything the worker queued before it and before everything it queues
    // later (its progress steps, its next updates, a message box, the reload
    // at its end), so the list passes through the same rows and texts in the
    // same order as if the worker had waited.
    std::weak_ptr<void> alive = alive_;
    ui_.post([this, alive = std::move(alive), record = std::move(record)] {
        if (alive.lock())
            showUpdate(record);
    });
}

void RegisterShowPage::showUpdate(const FwRecord& record)
{
    const int row = findRow(record);
    if (row >= 0)
        updateRow(row, record);
}

void RegisterShowPage::onValuesCleared()
{
    onUi([this] {
        for (int row = 0; row < grid_.rowCount(); ++row) {
            setLogicalCell(row, kColNewValue, std::string());
            setLogicalCell(row, kColCurrentValue, std::string());
            setLogicalCell(row, kColPastValue, std::string());
        }
    });
}

// ---- Reload ----

void RegisterShowPage::reload()
{
    onUi([this] { reloadNow(); });
}

void RegisterShowPage::reloadNow()
{
    if (!windowCreated_)
        return;
    grid_.beginBatch();
    grid_.deleteAllRows();
    forgetShown();
    if (name_ == kFavoritePageName) {
        if (controller_) {
            const std::vector<int> favorites = controller_->favoriteRecords;
            const int count = controller_->getRecordTable()->getCount();
            for (std::size_t k = 0; k < favorites.size(); ++k) {
                // An entry the table no longer holds has no row.
                if (favorites[k] >= 0 && favorites[k] < count)
                    addRow(static_cast<int>(k), controller_->getRecord(favorites[k]));
            }
        }
    } else if (table_) {
        // Rows are built straight from the table's records: a page of one
        // group passes over most of them.
        table_->withRecords([this](const FwRecord* records, int count) {
            for (int i = 0; i < count; ++i)
                addRow(-1, records[i]);
        });
    }
    grid_.endBatch();
}

std::string RegisterShowPage::settingsFile() const
{
    return controller_ ? controller_->settingsFile : settings::offlineToolIni();
}
