// The page's commands: deleting and copying a record, the favourites, the
// value copies between image columns, and the page's phase.
//
// A row leads to its record through its hidden SerialNum cell; a row whose
// record the table no longer holds is skipped by every command.

#include "app/model/pages/RegisterShowPage.h"

#include "app/model/controller/FwRecordController.h"
#include "app/model/records/FwRecordTable.h"
#include "app/model/settings/SettingsKeys.h"

#include <algorithm>

namespace {

const char* const kNothingSelected = "No items were selected!";

bool hasSlot(const FwRecord& record, int image)
{
    return image >= 0 && image < static_cast<int>(record.values.size());
}

} // namespace

int RegisterShowPage::selectedEnabledIndex()
{
    const int row = grid_.firstSelected();
    if (row < 0) {
        prompt_.show(kNothingSelected);
        return -1;
    }
    // A disabled (grey) record is left alone, silently.
    if (!(statusOf(row) & 1))
        return -1;
    return indexOfRow(row);
}

void RegisterShowPage::deleteSelected()
{
    const int index = selectedEnabledIndex();
    if (index >= 0)
        table_->removeRecord(index, true);
}

void RegisterShowPage::addCopyOfSelected()
{
    const int index = selectedEnabledIndex();
    // A full table takes no copy (and hands out no serial number for one).
    if (index < 0 || table_->getCount() >= kMaxRecords)
        return;
    const FwRecord copy = copyRecordWithNewSerial(table_->getRecord(index));
    table_->insertRecord(index + 1, copy, true);
}

void RegisterShowPage::forEachSelectedRecord(const std::function<void(int index, const std::string& name)>& visit)
{
    if (!controller_)
        return;
    for (int row : grid_.selectedRows()) {
        const int index = indexOfRow(row);
        if (index >= 0)
            visit(index, grid_.cell(row, kColName));
    }
}

void RegisterShowPage::addToFavorites()
{
    forEachSelectedRecord([this](int index, const std::string& name) {
        std::vector<int>& favorites = controller_->favoriteRecords;
        if (std::find(favorites.begin(), favorites.end(), index) != favorites.end())
            return;
        favorites.push_back(index);
        controller_->favoriteNames.push_back(name);
    });
}

void RegisterShowPage::removeFromFavorites()
{
    forEachSelectedRecord([this](int index, const std::string& name) {
        std::vector<int>& favorites = controller_->favoriteRecords;
        auto entry = std::find(favorites.begin(), favorites.end(), index);
        if (entry == favorites.end())
            return;
        favorites.erase(entry);
        // Every entry of the name goes, so that it does not come back at the
        // next start.
        std::vector<std::string>& names = controller_->favoriteNames;
        names.erase(std::remove(names.begin(), names.end(), name), names.end());
    });
}

void RegisterShowPage::copyValueToDefaultColumn()
{
    onUi([this] {
        if (!controller_ || !table_)
            return;
        // The controller's copy gave every record but the defines the current
        // image's value as its default: each Default cell shows its record's.
        const int defaultColumn = getColumnIndex(kColDefault);
        for (int row = 0; row < grid_.rowCount(); ++row) {
            const int index = indexOfRow(row);
            if (index >= 0)
                grid_.setCell(row, defaultColumn, std::to_string(table_->getRecord(index).defaultValue));
        }
    });
}

void RegisterShowPage::copyDefaultToValueColumns()
{
    onUi([this] {
        if (!controller_ || !table_)
            return;
        // The controller's copy gave every record but the defines its default
        // in each selected image, as that image's chip reads it: each of
        // those cells shows its record's value, a define's its image's.
        for (int row = 0; row < grid_.rowCount(); ++row) {
            const int index = indexOfRow(row);
            if (index < 0)
                continue;
            const FwRecord record = table_->getRecord(index);
            for (int b : controller_->selectedBins) {
                const int column = binColumn(b);
                if (column >= 0 && hasSlot(record, b))
                    grid_.setCell(row, column, std::to_string(record.values[static_cast<std::size_t>(b)]));
            }
        }
    });
}

std::vector<ValueNotCopied> RegisterShowPage::copyBinValues(int source, const std::vector<int>& destinations)
{
    std::vector<ValueNotCopied> notCopied;
    onUi([&] {
        if (!controller_ || !table_)
            return;
        // Storing a record tells the pages, which may change this one's rows:
        // the row count is read again on every step.
        for (int row = 0; row < grid_.rowCount(); ++row) {
            const int index = indexOfRow(row);
            if (index < 0)
                continue;
            FwRecord record = controller_->getRecord(index);
            if (!hasSlot(record, source))
                continue;
            const int value = record.values[static_cast<std::size_t>(source)];
            for (int d : destinations) {
                if (!hasSlot(record, d))
                    continue;
                const std::optional<OrderPins> pins = controller_->orderPinsOf(record, d);
                if (pins && !pins->allows(value)) {
                    notCopied.push_back({d, record.name, value, *pins});
                    continue;
                }
                record.values[static_cast<std::size_t>(d)] = value;
            }
            table_->setRecord(index, record, true);
        }
    });
    return notCopied;
}

std::vector<int> RegisterShowPage::valuesOfBin(int image) const
{
    std::vector<int> values;
    onUi([&] {
        if (!controller_)
            return;
        for (int row = 0; row < grid_.rowCount(); ++row) {
            const int index = indexOfRow(row);
            if (index < 0)
                continue;
            const FwRecord record = controller_->getRecord(index);
            if (hasSlot(record, image))
                values.push_back(record.values[static_cast<std::size_t>(image)]);
        }
    });
    return values;
}

void RegisterShowPage::loadParmPhase()
{
    const settings::OfflineToolKeys keys(settingsFile());
    phase_ = keys.parmPhase(name_);
    keys.setParmPhase(name_, phase_);
}
