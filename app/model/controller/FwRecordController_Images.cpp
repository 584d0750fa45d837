// Firmware image access: where a parameter's value lies in an image, loading
// an image as a working copy, reading every record's value from it, and
// writing edited values back into the working copies of the selected images.

#include "app/model/controller/FwRecordController.h"

#include "app/model/images/ChipScope.h"
#include "app/model/images/ImageFile.h"
#include "app/model/images/ParamWord.h"
#include "app/model/settings/SettingsKeys.h"
#include "app/model/writers/RegisterTableWriter.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/StagedFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr long kMainCodeIdOffset = 0x8040;

// Working copies of one image name that one folder offers: "tmpBinary_<name>"
// and "tmpBinary_1_<name>" to "tmpBinary_<this>_<name>".
constexpr int kMaxWorkingCopies = 999;

// Sets list[image] := v, growing the list with zeros as needed.
void setAt(std::vector<int>& list, int image, int v)
{
    if (image < 0)
        return;
    if (list.size() <= static_cast<size_t>(image))
        list.resize(static_cast<size_t>(image) + 1, 0);
    list[static_cast<size_t>(image)] = v;
}

int valueAt(const std::vector<int>& list, int image, int fallback)
{
    return image >= 0 && static_cast<size_t>(image) < list.size() ? list[static_cast<size_t>(image)] : fallback;
}

// File offset of a record's word. Summed without wrapping, so that an address
// near the top of the 32-bit range lies beyond the image instead of inside it.
long wordOffset(unsigned startAddress, const char* address)
{
    return static_cast<long>(startAddress) + static_cast<long>(paramword::parseAddress(address));
}

} // namespace

std::string FwRecordController::workingCopyPath(const std::string& name, int n) const
{
    const std::string file = n > 0 ? "tmpBinary_" + std::to_string(n) + "_" + name : "tmpBinary_" + name;
    return binFolder.empty() ? file : binFolder + "/" + file;
}

std::string FwRecordController::tmpBinaryPath() const
{
    return binFolder.empty() ? std::string("tmpBinary.bin") : binFolder + "/tmpBinary.bin";
}

bool FwRecordController::checkBinMainCodeId(const char* path)
{
    const std::string refusal = binMainCodeIdRefusal(path);
    if (refusal.empty())
        return true;
    prompt.show(refusal);
    return false;
}

std::string FwRecordController::binMainCodeIdRefusal(const char* path)
{
    if (!anyTableLoaded || offlineTableType == 0)
        return std::string();
    ImageFile image;
    // An image that cannot be read is refused by loadBin with its own message.
    if (!image.open(path, false))
        return std::string();
    return mainCodeIdRefusal(image, offlineTableType, mainCodeId);
}

std::string FwRecordController::mainCodeIdRefusal(ImageFile& image, int tableType, const char* tableMainCodeId)
{
    unsigned char b[4] = {};
    image.readAt(kMainCodeIdOffset, b, 4);
    if (tableType == 2) {
        if (b[3] != 1)
            return "The last byte of MainCodeID in Bin is not equal to 1!";
        if (std::strcmp(tableMainCodeId, "None") != 0) {
            const auto t = mainCodeIdBytes(tableMainCodeId).value_or(std::array<unsigned char, 4>{});
            const unsigned binId = b[1] * 256u + b[2];
            const unsigned tableId = t[1] * 256u + t[2];
            if (binId > tableId)
                return "The table ID in Bin is newer than one in csv table!";
        }
    } else if (tableType == 1 && b[3] == 1) {
        return "The last byte of MainCodeID in Bin is 1!!";
    }
    return std::string();
}

bool FwRecordController::openBin(const char* path)
{
    const std::string name = platform::fileNameOfPath(path);
    // The first working copy no other load holds: "tmpBinary_<name>", else
    // "tmpBinary_<n>_<name>". One left behind by a program that ended holds
    // no lock and is taken again. The image and its working copy must both be
    // usable before anything of the image is kept, so that every per-image
    // list stays in step. The message and the pages come after the lock:
    // neither may wait for the UI thread while holding it.
    bool made = false;
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        WorkingCopy copy;
        std::string bytes;
        if (platform::readFile(path, bytes) && bytes.size() <= static_cast<size_t>(ImageFile::kMaxSize)) {
            for (int n = 0; n <= kMaxWorkingCopies && !copy.file.isHeld(); ++n)
                copy.file.take(workingCopyPath(name, n));
            made = copy.file.isHeld() && copy.file.replaceContent(bytes);
        }
        if (made) {
            copy.loadedSize = static_cast<long>(bytes.size());
            binNames.push_back(name);
            workBinPaths.push_back(copy.file.path());
            workingCopies.push_back(std::move(copy));
        } else {
            copy.file.removeAndRelease();
        }
    }
    if (!made) {
        prompt.show("Can not open the firmware image " + std::string(path) + " or make its working copy.");
        return false;
    }
    for (auto& page : pages)
        page->addBinColumn(name);
    if (favoritePage)
        favoritePage->addBinColumn(name);
    return true;
}

bool FwRecordController::loadBin(const char* path)
{
    // The image operations below lock the working copies each for itself; the
    // pages and messages in between are reached without the lock.
    {
        ImageFile original;
        if (!original.open(path, false)) {
            prompt.show("Can not open the firmware image " + std::string(path) + ".");
            return false;
        }
    }
    // Temporary files that saves of this image cut short left beside it go.
    platform::removeAbandonedTemporaries(path);
    const std::string previousFolder = binFolder;
    binFolder = platform::dirOfPath(path);
    if (!openBin(path)) {
        binFolder = previousFolder;
        return false;
    }
    lastBinPath = path;
    const int image = static_cast<int>(workBinPaths.size()) - 1;
    if (getSelectedBin(0) != image)
        setBinSelection(image + 1);

    if (offlineTableLoaded) {
        readImage(image);
        reloadPages();
        updateSelectedBins();

        if (offlineTableType == 5
            && settings::OfflineToolKeys(settingsFile).channelOverStdWarning()) {
            const int b = getSelectedBin(0);
            std::string text;
            if (b >= 0 && static_cast<size_t>(b) < itoLinesPerBin.size() && itoLinesPerBin[static_cast<size_t>(b)] > maxItoLine)
                text += "MAX_ITO_LINE  < ItoLines\n";
            if (valueAt(panelWidthPerBin, b, 0) > maxWSize)
                text += "MAX_W_SIZE  < PanelLength[AXIS_NUM][0]\n";
            if (valueAt(panelHeightPerBin, b, 0) > maxHSize)
                text += "MAX_H_SIZE  < PanelLength[AXIS_NUM][1]\n";
            if (!text.empty())
                prompt.show(text);
        }
    }
    binLoaded = true;
    updatePagesBinLoaded(true);
    return true;
}

bool FwRecordController::offlineTableInBytes() const
{
    if (offlineTableLoaded)
        return offlineTableType == 3 || offlineTableType == 5;
    return byteMode;
}

int FwRecordController::imageFieldBits(const FwRecord& record) const
{
    if (!offlineTableLoaded || record.bits <= 0)
        return 0;
    return offlineTableInBytes() && !record.isDefine ? 8 * record.bits : record.bits;
}

void FwRecordController::readImage(int image)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    binTexts.resize(std::max(binTexts.size(), static_cast<size_t>(image) + 1));
    binTexts[static_cast<size_t>(image)] = BinDisplayText();
    fwIds.resize(std::max(fwIds.size(), static_cast<size_t>(image) + 1));
    fwIds[static_cast<size_t>(image)].clear();
    readBuildCount();
    readFwId();
    ImageFile file;
    if (!openWorkingCopy(image, false, file))
        return;
    readValuesFromBin(file, image);
    // The records now hold what the copy holds: no edit of theirs is missing
    // from it.
    WorkingCopy& copy = workingCopies[static_cast<size_t>(image)];
    copy.editedSerials.clear();
    copy.outOfStep = false;
}

void FwRecordController::readValuesFromBin(ImageFile& file, int image)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    table->detach(this);
    binLoaded = true;
    setPagesBinValuesRead(true);

    uint32_t word = 0;
    const bool inBytes = offlineTableInBytes();
    auto fieldValue = [&](const FwRecord& r) -> int {
        if (paramword::hasAddress(r.offlineAddress)) {
            unsigned char bytes[4];
            file.readAt(wordOffset(startAddress, r.offlineAddress), bytes, 4);
            word = paramword::readBigEndian32(bytes);
        }
        return static_cast<int>(paramword::extractField(word, paramword::kindOf(r.isDefine, inBytes), r.lsb, r.bits));
    };

    // Panel width and height of this image first; 0 when the table lacks them.
    const int widthIndex = table->indexOfName("PanelLength[0]");
    const int heightIndex = table->indexOfName("PanelLength[1]");
    setAt(panelWidthPerBin, image, widthIndex >= 0 ? fieldValue(table->getRecord(widthIndex)) : 0);
    setAt(panelHeightPerBin, image, heightIndex >= 0 ? fieldValue(table->getRecord(heightIndex)) : 0);

    word = 0;
    ImagePanels panels(*this);
    const int count = table->getCount();
    for (int i = 0; i < count; ++i) {
        FwRecord r = table->getRecord(i);
        int v = fieldValue(r);
        const OrderReading order = orderReadingOf(r);
        if (order.pins) {
            const bool beyond = panels.beyond(order, image);
            v = beyond ? -1 : order.pins->readingMap(true, v);
            if (order.defaultMapped)
                r.defaultValue = beyond ? -1 : order.pins->readingMap(true, r.tableDefault);
            if (order.hvMode)
                r.isItoOrder = true;
        }
        if (std::strcmp(r.name, "ItoLines") == 0)
            setAt(itoLinesPerBin, image, v);
        setAt(r.values, image, v);
        r.value = v;
        table->storeReadValues(i, r);
    }
    // The order rows' defaults are shown in this image's numbering now.
    if (offlineTableType == 5)
        defaultsImage = image;
    // A run of order rows holding 1 in neighbouring rows reads as no pin.
    for (int i = 0; i + 1 < count; ++i) {
        FwRecord r = table->getRecord(i);
        const FwRecord next = table->getRecord(i + 1);
        bool (*isOrder)(const FwRecord&) = nullptr;
        if (r.isItoOrder)
            isOrder = [](const FwRecord& x) { return x.isItoOrder; };
        else if (r.isTxOrder)
            isOrder = [](const FwRecord& x) { return x.isTxOrder; };
        else
            continue;
        bool change = false;
        if (isOrder(next)) {
            change = r.value == 1 && next.value == 1;
        } else if (i > 0) {
            const FwRecord prev = table->getRecord(i - 1);
            change = isOrder(prev) && r.value == 1 && prev.value == 0;
        }
        if (change) {
            r.value = 0;
            table->storeReadValues(i, r);
        }
    }

    table->attach(this);
}

namespace {

template <typename T>
void eraseAt(std::vector<T>& list, int image)
{
    if (image >= 0 && static_cast<size_t>(image) < list.size())
        list.erase(list.begin() + image);
}

} // namespace

void FwRecordController::unloadImages(std::vector<int> images)
{
    std::sort(images.begin(), images.end());
    images.erase(std::unique(images.begin(), images.end()), images.end());
    images.erase(std::remove_if(images.begin(), images.end(), [this](int b) { return b < 0 || b >= imageCount(); }),
                 images.end());
    if (images.empty())
        return;
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        // From the last, so that the indices still to go stay as they were.
        for (auto it = images.rbegin(); it != images.rend(); ++it) {
            const int b = *it;
            if (defaultsImage == b)
                defaultsImage = -1;
            else if (defaultsImage > b)
                --defaultsImage;
            workingCopies[static_cast<size_t>(b)].file.removeAndRelease();
            eraseAt(workingCopies, b);
            eraseAt(workBinPaths, b);
            eraseAt(binNames, b);
            eraseAt(fwIds, b);
            eraseAt(binTexts, b);
            eraseAt(buildCounts, b);
            eraseAt(itoLinesPerBin, b);
            eraseAt(panelWidthPerBin, b);
            eraseAt(panelHeightPerBin, b);
            rxPins.forgetBin(b);
            txPins.forgetBin(b);
        }
        // The records' values of those images go; nothing is written.
        table->detach(this);
        const int count = table->getCount();
        for (int i = 0; i < count; ++i) {
            FwRecord r = table->getRecord(i);
            for (auto it = images.rbegin(); it != images.rend(); ++it)
                eraseAt(r.values, *it);
            table->storeReadValues(i, r);
        }
    }
    // The entries keep one value per image as it was loaded.
    clearHistory();
    binLoaded = !workBinPaths.empty();
    setBinSelection(0);
    // The pages lose the images' columns (and learn whether any is left).
    rebuildPages();
}

void FwRecordController::readImagesAgain()
{
    const int selection = binSelection;
    const int defaultsShownIn = defaultsImage;
    for (int b = 0; b < imageCount(); ++b) {
        // As when it was loaded: the image is the current one while its
        // identity, chips and values are read.
        setBinSelection(b + 1);
        readImage(b);
    }
    setBinSelection(selection <= imageCount() ? selection : 0);
    // Each read made its image's chips current: the chosen image's are again,
    // as when it is chosen. Each read showed the defaults in its image's
    // numbering: they are shown as before again.
    selectChipsOf(getSelectedBin(0));
    showDefaultsIn(defaultsShownIn >= 0 && defaultsShownIn < imageCount() ? defaultsShownIn : getSelectedBin(0));
    reloadPages();
}

namespace {

// The value as the image stores it: order rows go through the writing map of
// the image's chip (made current by the caller).
int mapToImage(const FwRecordController& c, bool isItoOrder, bool isTxOrder, int value)
{
    if (c.offlineTableType == 5 && isTxOrder)
        return c.txPins.writingMap(true, value);
    return c.rxPins.writingMap(isItoOrder, value);
}

} // namespace

bool FwRecordController::composeWord(const unsigned char* current, const FwRecord& record, int value,
                                     unsigned char* out) const
{
    const int v = mapToImage(*this, record.isItoOrder, record.isTxOrder, value);
    if (record.isDefine)
        return false;
    uint32_t word = 0;
    if (!paramword::insertField(paramword::readBigEndian32(current), static_cast<uint32_t>(v),
                                paramword::kindOf(false, offlineTableInBytes()), record.lsb, record.bits, &word))
        return false;
    paramword::writeBigEndian32(word, out);
    return true;
}

namespace {

// What a record puts into an image word: the word's offset and field, the
// order flags and one value per image. A record without an address stands for
// the nearest earlier record that has one.
struct WordSource {
    long offset = 0;
    int lsb = 0;
    int bits = 0;
    bool isItoOrder = false;
    bool isTxOrder = false;
    FwRecordController::OrderReading order;
    std::vector<int> values;
};

WordSource sourceOf(const FwRecordController& c, const FwRecord& r)
{
    WordSource s;
    // Only a -1 asks how the row reads.
    if (std::find(r.values.begin(), r.values.end(), -1) != r.values.end())
        s.order = c.orderReadingOf(r);
    s.offset = wordOffset(c.startAddress, r.offlineAddress);
    s.lsb = r.lsb;
    s.bits = r.bits;
    s.isItoOrder = r.isItoOrder;
    s.isTxOrder = r.isTxOrder;
    s.values = r.values;
    return s;
}

// The index of the record whose word table index `index` writes: the nearest
// record at or before it with an address (the table's last record stands for
// an index beyond the table); -1 when there is none.
int addressedAtOrBefore(const FwRecord* records, int count, int index)
{
    for (int j = std::min(index, count - 1); j >= 0; --j) {
        if (paramword::hasAddress(records[j].offlineAddress))
            return j;
    }
    return -1;
}

// An order row's -1 (no pin) into image b, b's chip current. An entry beyond
// the image's panel reads -1 whatever it holds: it keeps its bytes. Through a
// chip, a field that reads as no pin already keeps its bytes, and any other
// gets the largest number the field holds that reads as no pin. Without chips
// the number goes in as it is.
void noPinWrite(const FwRecordController::OrderReading& order, FwRecordController::ImagePanels& panels,
                ImageWordWrite& w)
{
    if (panels.beyond(order, w.image)) {
        w.pinFields = std::make_shared<const std::vector<int>>();
        return;
    }
    if (order.pins->count() == 0)
        return;
    std::shared_ptr<const std::vector<int>> fields = order.pins->pinFields();
    const int64_t top = paramword::mask(paramword::fieldPos(w.kind, w.lsb, w.bits).width);
    int64_t noPin = top;
    while (noPin > 0 && std::binary_search(fields->begin(), fields->end(), noPin))
        --noPin;
    w.value = static_cast<uint32_t>(noPin);
    w.pinFields = std::move(fields);
}

// The word write of source s into image b, with b's chip current; false when
// the record has nothing for b.
bool wordWriteFor(const FwRecordController& c, const WordSource& s, int b, FwRecordController::ImagePanels& panels,
                  ImageWordWrite& out)
{
    if (b < 0 || static_cast<size_t>(b) >= s.values.size())
        return false;
    const int value = s.values[static_cast<size_t>(b)];
    out.image = b;
    out.offset = s.offset;
    out.kind = paramword::kindOf(false, c.offlineTableInBytes());
    out.lsb = s.lsb;
    out.bits = s.bits;
    out.value = static_cast<uint32_t>(mapToImage(c, s.isItoOrder, s.isTxOrder, value));
    out.pinFields.reset();
    if (value == -1 && s.order.pins)
        noPinWrite(s.order, panels, out);
    return true;
}

// A failure message kept back until the image lock is released.
struct DeferredMessage {
    UserPrompt* prompt;
    std::string text;
};

// Where this thread keeps back its failure messages; null: shown at once.
thread_local std::vector<DeferredMessage>* deferredWriteFailures = nullptr;

// Keeps back this thread's failure messages until end(), which shows them;
// inside an outer deferral the outer one keeps them.
class DeferredMessages {
public:
    DeferredMessages()
        : owner_(deferredWriteFailures == nullptr)
    {
        if (owner_)
            deferredWriteFailures = &list_;
    }
    ~DeferredMessages() { end(); }
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;

    // Call with the image lock released.
    void end()
    {
        if (!owner_)
            return;
        deferredWriteFailures = nullptr;
        owner_ = false;
        for (const DeferredMessage& m : list_)
            m.prompt->show(m.text);
        list_.clear();
    }

private:
    bool owner_;
    std::vector<DeferredMessage> list_;
};

} // namespace

std::vector<ImageWordWrite> FwRecordController::wordWritesOf(int index, const std::vector<int>& images)
{
    std::vector<ImageWordWrite> writes;
    WordSource s;
    bool found = false;
    table->withRecords([&](const FwRecord* records, int count) {
        if (index < 0 || index >= count)
            return;
        const int j = addressedAtOrBefore(records, count, index);
        if (j < 0 || records[j].isDefine)
            return;
        s = sourceOf(*this, records[j]);
        found = true;
    });
    if (!found)
        return writes;
    ImagePanels panels(*this);
    for (const int b : images) {
        ChipScope chips(rxPins, txPins, b);
        ImageWordWrite w;
        if (wordWriteFor(*this, s, b, panels, w) && w.writable())
            writes.push_back(w);
    }
    return writes;
}

void FwRecordController::writePendingWords()
{
    std::vector<ImageWordWrite> writes;
    writes.swap(pendingWrites.writes);
    // Each image touched, in the order it was first written: read once, its
    // words put in order, written once.
    std::vector<int> images;
    for (const ImageWordWrite& w : writes) {
        if (std::find(images.begin(), images.end(), w.image) == images.end())
            images.push_back(w.image);
    }
    for (const int b : images)
        writeWordsInto(b, writes);
}

bool FwRecordController::writeWordsInto(int image, const std::vector<ImageWordWrite>& writes)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return false;
    ImageFile file;
    bool written = file.open(workingCopies[static_cast<size_t>(image)].file.fd(), true);
    if (written) {
        for (const ImageWordWrite& w : writes) {
            if (w.image == image)
                applyWordWrite(file, w);
        }
        written = file.close();
    }
    return checkWorkingCopyWrite(image, written, file.changed(), file.skipped());
}

void FwRecordController::noteWritten(int index, const std::vector<int>& images)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    int serial = 0;
    bool found = false;
    table->withRecords([&](const FwRecord* records, int count) {
        found = index >= 0 && index < count;
        if (found)
            serial = records[index].serialNum;
    });
    for (const int b : images) {
        if (found && b >= 0 && static_cast<size_t>(b) < workingCopies.size())
            workingCopies[static_cast<size_t>(b)].noteEdited(serial);
    }
}

void FwRecordController::noteWritten(const std::vector<int>& indices, const std::vector<int>& images)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    std::vector<int> serials;
    serials.reserve(indices.size());
    table->withRecords([&](const FwRecord* records, int count) {
        for (const int i : indices) {
            if (i >= 0 && i < count)
                serials.push_back(records[i].serialNum);
        }
    });
    std::sort(serials.begin(), serials.end());
    serials.erase(std::unique(serials.begin(), serials.end()), serials.end());
    for (const int b : images) {
        if (b >= 0 && static_cast<size_t>(b) < workingCopies.size())
            workingCopies[static_cast<size_t>(b)].noteEdited(serials);
    }
}

FwRecordController::ImageWriteBatch::ImageWriteBatch(FwRecordController& controller)
    : controller_(controller)
{
    std::lock_guard<std::recursive_mutex> lock(controller_.binFileMutex);
    PendingWordWrites& p = controller_.pendingWrites;
    // A batch another thread holds open is not joined: this thread's writes
    // go straight into the files.
    joined_ = p.depth == 0 || p.owner == std::this_thread::get_id();
    if (!joined_)
        return;
    if (p.depth == 0)
        p.owner = std::this_thread::get_id();
    ++p.depth;
}

FwRecordController::ImageWriteBatch::~ImageWriteBatch()
{
    if (!joined_)
        return;
    DeferredMessages failures;
    {
        std::lock_guard<std::recursive_mutex> lock(controller_.binFileMutex);
        PendingWordWrites& p = controller_.pendingWrites;
        if (--p.depth > 0)
            return;
        p.owner = std::thread::id();
        controller_.writePendingWords();
    }
    failures.end();
}

bool FwRecordController::openWorkingCopy(int image, bool writable, ImageFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (!pendingWrites.writes.empty())
        writePendingWords();
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return false;
    return file.open(workingCopies[static_cast<size_t>(image)].file.fd(), writable);
}

namespace {

// The image file of a loaded image, as its messages name it.
std::string imagePathOf(const FwRecordController& c, int image)
{
    const std::string folder = platform::dirOfPath(c.workBinPaths[static_cast<size_t>(image)]);
    return platform::joinPath(folder, c.binNames[static_cast<size_t>(image)]);
}

std::string resizedCopyText(const FwRecordController& c, int image)
{
    return "The working copy of " + imagePathOf(c, image) + " changed size; nothing was written.";
}

std::string cannotWriteText(const FwRecordController& c, int image)
{
    return "Can not write the firmware image " + imagePathOf(c, image) + ".";
}

// Shows a failure of a working copy, or keeps it back while this thread
// defers them.
void tellCopyFailure(UserPrompt& prompt, const std::string& text)
{
    if (deferredWriteFailures)
        deferredWriteFailures->push_back({&prompt, text});
    else
        prompt.show(text);
}

} // namespace

bool FwRecordController::checkWorkingCopyWrite(int image, bool written, bool changed, bool skipped)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return written;
    WorkingCopy& copy = workingCopies[static_cast<size_t>(image)];
    // Bytes beyond the end are skipped in an image of its own size (a table
    // may name words an image lacks); in a copy cut short they are lost.
    const bool resized = written && skipped && copy.resized();
    if (resized)
        written = false;
    if (changed || !written)
        copy.unsaved = true;
    if (written)
        return true;
    if (copy.outOfStep)
        return false;   // told already
    copy.outOfStep = true;
    tellCopyFailure(prompt, resized ? resizedCopyText(*this, image) : cannotWriteText(*this, image));
    return false;
}

bool FwRecordController::checkWorkingCopySize(int image, long size)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return true;
    const WorkingCopy& copy = workingCopies[static_cast<size_t>(image)];
    if (size < 0 ? !copy.resized() : size == copy.loadedSize)
        return true;
    tellCopyFailure(prompt, resizedCopyText(*this, image));
    return false;
}

bool FwRecordController::copiesKeepSize(const std::vector<int>& images)
{
    return std::all_of(images.begin(), images.end(), [this](int image) { return checkWorkingCopySize(image); });
}

bool FwRecordController::copiesInStep(const std::vector<int>& images)
{
    int failed = -1;
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        for (const int b : images) {
            if (b >= 0 && static_cast<size_t>(b) < workingCopies.size()
                && workingCopies[static_cast<size_t>(b)].outOfStep && !writeEditsToBin(b)) {
                failed = b;
                break;
            }
        }
    }
    if (failed < 0)
        return true;
    // The copy's first failure was told; this one stops what asked.
    tellCopyFailure(prompt, cannotWriteText(*this, failed));
    return false;
}

namespace {

// The word sources of every shown record, in the order they are written; a
// shown record with nothing to write (a define, or no address at or before
// it) has none, nor has one that would write the word just written.
std::vector<WordSource> shownWordSources(FwRecordController& c)
{
    std::vector<WordSource> sources;
    const int n = c.getRecordCount();
    std::vector<int> indices(static_cast<size_t>(std::max(n, 0)));
    for (int j = 0; j < n; ++j)
        indices[static_cast<size_t>(j)] = c.getTableIndex(j);
    c.table->withRecords([&](const FwRecord* records, int count) {
        // The nearest record with an address at or before each table index.
        std::vector<int> addressed(static_cast<size_t>(count));
        int last = -1;
        for (int i = 0; i < count; ++i) {
            if (paramword::hasAddress(records[i].offlineAddress))
                last = i;
            addressed[static_cast<size_t>(i)] = last;
        }
        sources.reserve(indices.size());
        int previous = -1;
        for (const int t : indices) {
            if (t < 0 || count == 0)
                continue;
            const int j = addressed[static_cast<size_t>(std::min(t, count - 1))];
            // A record written again right after itself (records without an
            // address stand for it) changes nothing.
            if (j < 0 || records[j].isDefine || j == previous)
                continue;
            sources.push_back(sourceOf(c, records[j]));
            previous = j;
        }
    });
    return sources;
}

} // namespace

namespace {

// Writes every shown record's value into the working copy of each image, each
// read once and written once; an image written in full is in step again.
// True when every image was written.
bool writeAllValues(FwRecordController& c, const std::vector<int>& images)
{
    const std::vector<WordSource> sources = shownWordSources(c);
    FwRecordController::ImagePanels panels(c);
    bool all = true;
    for (const int b : images) {
        if (b < 0 || static_cast<size_t>(b) >= c.workBinPaths.size()) {
            all = false;
            continue;
        }
        ImageFile file;
        bool written = c.openWorkingCopy(b, true, file);
        if (written) {
            ChipScope chips(c.rxPins, c.txPins, b);
            ImageWordWrite w;
            for (const WordSource& s : sources) {
                if (wordWriteFor(c, s, b, panels, w))
                    applyWordWrite(file, w);
            }
            written = file.close();
        }
        if (c.checkWorkingCopyWrite(b, written, file.changed(), file.skipped()))
            c.workingCopies[static_cast<size_t>(b)].outOfStep = false;
        else
            all = false;
    }
    return all;
}

} // namespace

std::vector<std::string> FwRecordController::unsavedImageNames()
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    // Words a batch still holds are changes too.
    if (!pendingWrites.writes.empty())
        writePendingWords();
    std::vector<std::string> names;
    for (size_t b = 0; b < workingCopies.size() && b < binNames.size(); ++b) {
        if (workingCopies[b].unsaved)
            names.push_back(binNames[b]);
    }
    return names;
}

void FwRecordController::writeAllValuesToBins()
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const std::vector<int> images(selectedBins);
    std::vector<int> shown(static_cast<size_t>(std::max(getRecordCount(), 0)));
    for (size_t j = 0; j < shown.size(); ++j)
        shown[j] = getTableIndex(static_cast<int>(j));
    noteWritten(shown, images);
    writeAllValues(*this, images);
}

bool FwRecordController::writeEditsToBin(int image)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return false;
    WorkingCopy& copy = workingCopies[static_cast<size_t>(image)];
    // The edited records in table order, each written as an edit writes it.
    std::vector<int> edited;
    table->withRecords([&](const FwRecord* records, int count) {
        for (int i = 0; i < count; ++i) {
            if (copy.edited(records[i].serialNum))
                edited.push_back(i);
        }
    });
    std::vector<ImageWordWrite> writes;
    for (const int i : edited) {
        const std::vector<ImageWordWrite> words = wordWritesOf(i, {image});
        writes.insert(writes.end(), words.begin(), words.end());
    }
    if (!writeWordsInto(image, writes))
        return false;
    copy.outOfStep = false;
    return true;
}

void FwRecordController::writeRecordToBins(int index)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    writeRecordToImages(index, std::vector<int>(selectedBins));
}

void FwRecordController::writeRecordToImages(int index, const std::vector<int>& images)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    noteWritten(index, images);
    const std::vector<ImageWordWrite> writes = wordWritesOf(index, images);
    if (pendingWrites.depth > 0 && pendingWrites.owner == std::this_thread::get_id()) {
        pendingWrites.writes.insert(pendingWrites.writes.end(), writes.begin(), writes.end());
        return;
    }
    if (!pendingWrites.writes.empty())
        writePendingWords();
    for (const ImageWordWrite& w : writes) {
        const int fd = static_cast<size_t>(w.image) < workingCopies.size()
            ? workingCopies[static_cast<size_t>(w.image)].file.fd()
            : -1;
        const WordWriteResult result = writeWordAt(fd, w);
        checkWorkingCopyWrite(w.image, result != WordWriteResult::Failed, result == WordWriteResult::Written,
                              result == WordWriteResult::Skipped);
    }
}

namespace {

} // namespace

void FwRecordController::keepPanelCaches(const FwRecord& record, const std::vector<int>& images)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const bool ito = std::strcmp(record.name, "ItoLines") == 0;
    const bool width = std::strcmp(record.name, "PanelLength[AXIS_NUM][0]") == 0 || std::strcmp(record.name, "PanelLength[0]") == 0;
    const bool height = std::strcmp(record.name, "PanelLength[AXIS_NUM][1]") == 0 || std::strcmp(record.name, "PanelLength[1]") == 0;
    if (!ito && !width && !height)
        return;
    for (const int b : images) {
        if (b < 0 || static_cast<size_t>(b) >= record.values.size())
            continue;
        const int v = record.values[static_cast<size_t>(b)];
        if (ito && static_cast<size_t>(b) < itoLinesPerBin.size())
            itoLinesPerBin[static_cast<size_t>(b)] = v;
        if (width && static_cast<size_t>(b) < panelWidthPerBin.size())
            panelWidthPerBin[static_cast<size_t>(b)] = v;
        if (height && static_cast<size_t>(b) < panelHeightPerBin.size())
            panelHeightPerBin[static_cast<size_t>(b)] = v;
    }
}

namespace {

// The per-image panel caches follow the record, and its values go into the
// given images.
void updateImages(FwRecordController& c, const FwRecord& record, const std::vector<int>& images)
{
    c.keepPanelCaches(record, images);
    c.writeRecordToImages(c.table->indexOfSerialNum(record.serialNum), images);
}

} // namespace

void FwRecordController::onRecordUpdated(FwRecord record)
{
    if (!binLoaded)
        return;
    // Stores come from the RAM workers too. A worker must not wait for the
    // user's answer while it holds the image lock that the user interface
    // may be waiting for: a failed write is told once the lock is released.
    DeferredMessages failures;
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        updateImages(*this, record, std::vector<int>(selectedBins));
    }
    failures.end();
}

void FwRecordController::writeChangedImages(int index, const std::vector<int>& before)
{
    if (!binLoaded || index < 0)
        return;
    const FwRecord record = table->getRecord(index);
    DeferredMessages failures;
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        // The store's notification wrote the selected images already.
        std::vector<int> images;
        for (int b = 0; b < imageCount(); ++b) {
            const size_t i = static_cast<size_t>(b);
            const bool had = i < before.size();
            const bool has = i < record.values.size();
            const bool changed = had != has || (has && before[i] != record.values[i]);
            if (changed && std::find(selectedBins.begin(), selectedBins.end(), b) == selectedBins.end())
                images.push_back(b);
        }
        if (!images.empty())
            updateImages(*this, record, images);
    }
    failures.end();
}
