// The controller's frame (construction, reset, destruction) and its
// bookkeeping: selected images, the pages and the flags passed to them, the
// records the RAM operations walk, special parameters, per-image texts and the
// address check.

#include "app/model/controller/FwRecordController.h"

#include "platform/Paths.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>

// The size limits start at INT_MAX, so they restrict nothing until they are set. toolFolder is the
// second folder findMatchingTable() searches, after the image's own.
FwRecordController::FwRecordController(UserPrompt& prompt_, PageFactory& pageFactory_)
    : prompt(prompt_)
    , pageFactory(pageFactory_)
    , table(std::make_unique<FwRecordTable>())
    , maxItoLine(INT_MAX)
    , maxWSize(INT_MAX)
    , maxHSize(INT_MAX)
{
    pages.reserve(10);
    toolFolder = platform::programDir();
}

// Working copies go first, while the members they depend on still exist; clearPages() detaches the
// pages from the table before destroying them.
FwRecordController::~FwRecordController()
{
    removeWorkingCopies();
    workBinPaths.clear();
    binNames.clear();
    clearPages();
    clearHistory();
    rxPins.clear();
    txPins.clear();
}

void FwRecordController::removeWorkingCopies()
{
    // Only the copies this controller holds: another controller's or
    // program's copy of the same image stays.
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    for (WorkingCopy& copy : workingCopies)
        copy.file.removeAndRelease();
    workingCopies.clear();
    // Words a batch collected for the copies just removed.
    pendingWrites.writes.clear();
}

// Returns the controller to its state without tables and images. The pages go before the table is
// cleared, so none is still attached when its records disappear. The per-image lists are emptied
// together because they share the image index.
void FwRecordController::reset()
{
    onlineTableLoaded = false;
    offlineTableLoaded = false;
    binLoaded = false;
    removeWorkingCopies();
    buildCounts.clear();
    workBinPaths.clear();
    binNames.clear();
    selectedBins.clear();
    fwIds.clear();
    binTexts.clear();
    panelWidthPerBin.clear();
    panelHeightPerBin.clear();
    itoLinesPerBin.clear();
    clearPages();
    table->clear();
    // The history and the per-image chip choices refer to what was just
    // unloaded; the shown-index map to the records just cleared.
    clearHistory();
    // reset() forgets only the selections; the chip entries themselves stay, unlike with clear().
    rxPins.reset();
    txPins.reset();
    defaultsImage = -1;
    shownIndexCount = 0;
}

FwRecord FwRecordController::getRecord(int index) const
{
    return table->getRecord(index);
}

FwRecord FwRecordController::duplicateRecord(int index)
{
    return table->duplicateRecord(index);
}

void FwRecordController::newRecord(FwRecord& record)
{
    table->newRecord(record);
}

void FwRecordController::setFilter(const std::string& filter)
{
    // The filter text is handed to the pages and not kept in the controller; each page reloads at
    // once.
    for (ParameterPage* page : allPages())
        page->setFilter(filter, true);
}

void FwRecordController::refreshSelection()
{
    updateSelectedBins();
}

// ---- Selected images ----

void FwRecordController::updateSelectedBins()
{
    // binSelection 0 means every loaded image, and k means image k - 1. With three images, 0 gives
    // {0, 1, 2} and 2 gives {1}. The list is a snapshot, so it has to be refreshed after images
    // are loaded or removed.
    selectedBins.clear();
    if (binSelection != 0) {
        selectedBins.push_back(binSelection - 1);
        return;
    }
    for (int i = 0; i < static_cast<int>(workBinPaths.size()); ++i)
        selectedBins.push_back(i);
}

void FwRecordController::setBinSelection(int selection)
{
    binSelection = selection;
    updateSelectedBins();
}

// An empty list is ignored and the old selection stays. binSelection is not changed, so the next
// refreshSelection() replaces the list given here.
void FwRecordController::setSelectedBins(const std::vector<int>& bins)
{
    if (!bins.empty())
        selectedBins = bins;
}

int FwRecordController::getSelectedBin(int i) const
{
    if (i < 0 || i >= static_cast<int>(selectedBins.size()))
        return -1;
    return selectedBins[i];
}

// Call this before mapping an image's pin values: the maps use whichever chip is current, and both
// the receive and transmit assignments must belong to the same image.
void FwRecordController::selectChipsOf(int image)
{
    rxPins.selectForBin(image);
    txPins.selectForBin(image);
}

// ---- Pages ----

std::vector<ParameterPage*> FwRecordController::allPages() const
{
    // The group pages in order, then the favourites page if there is one. The pointers are
    // borrowed and end with clearPages(); the favourites pointer also ends when addFavoritePage()
    // replaces that page.
    std::vector<ParameterPage*> all;
    all.reserve(pages.size() + 1);
    for (const auto& page : pages)
        all.push_back(page.get());
    if (favoritePage)
        all.push_back(favoritePage.get());
    return all;
}

void FwRecordController::addGroupPage(const std::string& name, const std::string& group)
{
    // A name already in use adds nothing, even when the group differs. The favourites page is not
    // searched.
    if (hasPage(name))
        return;
    std::unique_ptr<ParameterPage> page = pageFactory.createPage();
    page->setName(name);
    // No reload yet, because the page has no table until setTable() below. This method does not
    // fill the rows; rebuildPages() does so through reloadPages().
    page->setGroup(group, false);
    page->createWindow();
    // Needs the window from createWindow(), whose fixed columns the image columns follow.
    catchUpPage(*page);
    ParameterPage* raw = page.get();
    pages.push_back(std::move(page));
    table->attach(raw);
    raw->setTable(table.get());
    raw->setController(this);
}

void FwRecordController::addFavoritePage()
{
    std::unique_ptr<ParameterPage> page = pageFactory.createPage();
    page->setName(kFavoritePageName);
    page->setGroup(std::string(), false);
    page->createWindow();
    catchUpPage(*page);
    // The assignment below destroys the old page, so the table must let go of it first.
    if (favoritePage)
        table->detach(favoritePage.get());
    favoritePage = std::move(page);
    table->attach(favoritePage.get());
    favoritePage->setTable(table.get());
    favoritePage->setController(this);
}

void FwRecordController::catchUpPage(ParameterPage& page)
{
    // A page made while images are loaded (a table merged or reloaded after
    // them) gets their columns, so that its rows have a cell for every value.
    for (const std::string& name : binNames)
        page.addBinColumn(name);
    page.setOfflineTableLoaded(offlineTableLoaded);
    page.setOnlineTableLoaded(onlineTableLoaded);
    page.setBinLoaded(binLoaded);
    page.setByteMode(byteMode);
    page.setDeviceOpen(isDeviceOpen());
}

void FwRecordController::clearPages()
{
    // Nobody may reach a page through the table once it is being destroyed.
    table->detachAll();
    pages.clear();
    favoritePage.reset();
}

void FwRecordController::rebuildPages()
{
    // Names and groups are copied out because clearPages() destroys the pages that hold them.
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& page : pages)
        kept.emplace_back(page->getName(), page->getGroup());
    const bool favourites = favoritePage != nullptr;
    clearPages();
    // clearPages() has detached every observer, so the controller attaches itself again while
    // images are loaded.
    if (binLoaded)
        table->attach(this);
    for (const auto& [name, group] : kept)
        addGroupPage(name, group);
    if (favourites)
        addFavoritePage();
    // catchUpPage() does not pass this flag on, so the new pages receive it here, before they
    // reload.
    setPagesBinValuesRead(binLoaded);
    reloadPages();
}

void FwRecordController::reloadPages()
{
    // Covers the group pages only; the favourites page is held outside this list.
    for (const auto& page : pages)
        page->reload();
}

void FwRecordController::setPagesBinValuesRead(bool flag)
{
    for (ParameterPage* page : allPages())
        page->setBinValuesRead(flag);
}

void FwRecordController::setPagesByteMode(bool flag)
{
    for (ParameterPage* page : allPages())
        page->setByteMode(flag);
}

void FwRecordController::copyPagesValueToDefault()
{
    for (ParameterPage* page : allPages())
        page->copyValueToDefaultColumn();
}

void FwRecordController::copyPagesDefaultToValues()
{
    for (ParameterPage* page : allPages())
        page->copyDefaultToValueColumns();
}

void FwRecordController::updatePagesOnlineTableLoaded()
{
    for (ParameterPage* page : allPages())
        page->setOnlineTableLoaded(onlineTableLoaded);
}

void FwRecordController::updatePagesOfflineTableLoaded()
{
    for (ParameterPage* page : allPages())
        page->setOfflineTableLoaded(offlineTableLoaded);
}

void FwRecordController::updatePagesBinLoaded(bool flag)
{
    // Tells the pages only; the controller's own binLoaded is left as it is.
    for (ParameterPage* page : allPages())
        page->setBinLoaded(flag);
}

void FwRecordController::updatePagesDeviceOpen()
{
    // Read once, so that every page is told the same state.
    const bool open = device.isOpen();
    for (ParameterPage* page : allPages())
        page->setDeviceOpen(open);
}

bool FwRecordController::hasPage(const std::string& name) const
{
    for (const auto& page : pages) {
        if (page->getName() == name)
            return true;
    }
    return false;
}

// ---- Records walked by the RAM operations ----

int FwRecordController::getRecordCount() const
{
    // For a CSV table every record counts; otherwise only those fillShownIndexMap() collected, so
    // that must have run after the table was loaded.
    if (offlineTableIsCsv || onlineTableIsCsv)
        return table->getCount();
    return shownIndexCount;
}

int FwRecordController::getTableIndex(int i) const
{
    // The index is passed through without a range check here; only the mapped case answers -1 for
    // an index outside the list.
    if (offlineTableIsCsv)
        return i;
    if (i < 0 || i >= shownIndexCount)
        return -1;
    return shownIndexMap[i];
}

void FwRecordController::fillShownIndexMap()
{
    // Held for the whole walk, so the count and the indexes describe the same table. The lock is
    // recursive, so this thread may already hold it.
    std::lock_guard<std::recursive_mutex> lock(table->mutex());
    shownIndexCount = 0;
    int count = table->getCount();
    // Records named "reserved" are left out: for A, reserved, B the map becomes {0, 2}, and shown
    // index 1 leads to record 2. The limit keeps the writes inside shownIndexMap.
    for (int i = 0; i < count && shownIndexCount < kMaxRecords; ++i) {
        if (std::string(table->getRecord(i).name) != "reserved")
            shownIndexMap[shownIndexCount++] = i;
    }
}

// ---- Special parameters ----

int FwRecordController::getSpecialParamIndex(const std::string& name)
{
    // The lookup adds a name that is not there yet, with index 0, so the caller cannot tell it
    // from a name set to 0. This is also why the method is not const.
    return specialParamIndex[name];
}

void FwRecordController::setSpecialParamIndex(const std::string& name, int index)
{
    specialParamIndex[name] = index;
}

// ---- Per-image texts and records ----

FwIdRecord FwRecordController::getFwIdRecord(int index) const
{
    // An index without an image gives an empty record instead of failing, so callers need not
    // check the number of images first.
    if (index < 0 || index >= static_cast<int>(fwIds.size()))
        return FwIdRecord();
    return fwIds[index];
}

int FwRecordController::getBuildCount(int index) const
{
    if (index < 0 || index >= static_cast<int>(buildCounts.size()))
        return 0;
    return buildCounts[index];
}

BinDisplayText FwRecordController::getBinDisplayText(int index) const
{
    if (index < 0 || index >= static_cast<int>(binTexts.size()))
        return BinDisplayText();
    return binTexts[index];
}

void FwRecordController::resetFwIds()
{
    // Empties the records but keeps their number, so the positions still match the image indexes.
    for (FwIdRecord& id : fwIds)
        id.clear();
}

// ---- Address check ----

bool FwRecordController::checkAddressText(const std::string& text)
{
    const std::string failure = addressTextFailure(text, byteMode);
    if (failure.empty())
        return true;
    // The prompt may wait for the UI thread, so callers must not hold the table's or an image's
    // lock here.
    prompt.show(failure);
    return false;
}

std::string FwRecordController::addressTextFailure(const std::string& text, bool inBytes)
{
    // One trailing newline is tolerated. Ten characters are room for "0x" and eight digits; text
    // without the prefix may use all ten for digits.
    std::size_t length = text.size();
    if (length > 0 && text[length - 1] == '\n')
        --length;
    if (length > 10)
        return "Invalid Address Value.";
    // Only a lower-case "0x" is skipped; in "0X10" the X fails the digit test. Empty text passes
    // and counts as address 0.
    std::size_t start = text.compare(0, 2, "0x") == 0 ? 2 : 0;
    for (std::size_t i = start; i < length; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
            return "Invalid Address Value.";
    }
    if (inBytes)
        return std::string();
    // Outside byte mode addresses must lie on a 4-byte boundary: "0x8040" passes, "0x8042" leaves
    // a remainder of 2 and is refused.
    unsigned long value = std::strtoul(text.substr(0, length).c_str(), nullptr, 16);
    if (value % 4 != 0)
        return "Address value need to be the multiple of four bytes.";
    return std::string();
}

// ---- Others ----

void FwRecordController::deleteOldWorkingCopy()
{
    lastBinPath.clear();
    // Without an image folder there is no working copy to look for.
    if (!binFolder.empty()) {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        std::error_code ec;
        // With the error code, a failed removal throws nothing, and a file that does not exist is
        // no error. binLoaded is cleared whatever the outcome.
        std::filesystem::remove(tmpBinaryPath(), ec);
    }
    binLoaded = false;
}

// The controller observes the table while images are loaded, but these three notifications require
// no action from it.
void FwRecordController::onRecordInserted(FwRecord, FwRecord) {}

void FwRecordController::onRecordRemoved(FwRecord) {}

void FwRecordController::onValuesCleared() {}

int osVersionCode()
{
    // The Windows version table has no entry for this system: "any other".
    return 8;
}
