// Firmware image access: where a parameter's value lies in an image, loading
// an image as a working copy, reading every record's value from it, and
// writing edited values back into the working copies of the selected images.

#include "app/model/FwRecordController.h"

#include "app/model/ImageFile.h"
#include "app/model/ParamWord.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

constexpr long kMainCodeIdOffset = 0x8040;

// Working copies of one image name that one folder offers: "tmpBinary_<name>"
// and "tmpBinary_1_<name>" to "tmpBinary_<this>_<name>".
constexpr int kMaxWorkingCopies = 999;

bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The number k of a name like "ItoOrder[k]"; 0 when the name does not have
// that form.
int orderIndex(const char* name, const char* format)
{
    int k = 0;
    if (std::sscanf(name, format, &k) != 1)
        return 0;
    return k;
}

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

// Main-code id bytes of a table text "dd dd dd dd".
void mainCodeBytes(const char* text, unsigned char out[4])
{
    const size_t n = strnlen(text, 12);
    for (size_t k = 0; k < 4; ++k) {
        const int hi = 3 * k < n ? text[3 * k] - '0' : 0;
        const int lo = 3 * k + 1 < n ? text[3 * k + 1] - '0' : 0;
        out[k] = static_cast<unsigned char>(hi * 10 + lo);
    }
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
    if (!anyTableLoaded || offlineTableType == 0)
        return true;
    unsigned char b[4] = {};
    {
        ImageFile image;
        // An image that cannot be read is refused by loadBin with its own message.
        if (!image.open(path, false))
            return true;
        image.readAt(kMainCodeIdOffset, b, 4);
    }
    if (offlineTableType == 2) {
        if (b[3] != 1) {
            prompt.show("The last byte of MainCodeID in Bin is not equal to 1!");
            return false;
        }
        if (std::strcmp(mainCodeId, "None") != 0) {
            unsigned char t[4];
            mainCodeBytes(mainCodeId, t);
            const unsigned binId = b[1] * 256u + b[2];
            const unsigned tableId = t[1] * 256u + t[2];
            if (binId > tableId) {
                prompt.show("The table ID in Bin is newer than one in csv table!");
                return false;
            }
        }
    } else if (offlineTableType == 1 && b[3] == 1) {
        prompt.show("The last byte of MainCodeID in Bin is 1!!");
        return false;
    }
    return true;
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
        {
            std::lock_guard<std::recursive_mutex> lock(binFileMutex);
            binTexts.resize(static_cast<size_t>(image) + 1);
            binTexts[static_cast<size_t>(image)] = BinDisplayText();
            fwIds.resize(static_cast<size_t>(image) + 1);
            fwIds[static_cast<size_t>(image)].clear();
            readBuildCount();
            readFwId();
            readValuesFromBin(path);
        }
        reloadPages();
        updateSelectedBins();

        if (offlineTableType == 5
            && platform::profileGetInt(settingsFile, "ShowWarning", "Channel_OverStd", 0) == 1) {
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

bool FwRecordController::readValuesFromBin(const char* path)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    ImageFile file;
    if (!file.open(path, false))
        return false;
    // The image this reading belongs to: the one loaded last.
    const int image = workBinPaths.empty() ? 0 : static_cast<int>(workBinPaths.size()) - 1;

    table->detach(this);
    binLoaded = true;
    setPagesBinValuesRead(true);

    uint32_t word = 0;
    auto fieldValue = [&](const FwRecord& r) -> int {
        if (paramword::hasAddress(r.offlineAddress)) {
            unsigned char bytes[4];
            file.readAt(wordOffset(startAddress, r.offlineAddress), bytes, 4);
            word = paramword::readBigEndian32(bytes);
        }
        return static_cast<int>(paramword::extractField(word, paramword::kindOf(r.isDefine, byteMode), r.lsb, r.bits));
    };

    // Panel width and height of this image first; 0 when the table lacks them.
    const int widthIndex = table->indexOfName("PanelLength[0]");
    const int heightIndex = table->indexOfName("PanelLength[1]");
    setAt(panelWidthPerBin, image, widthIndex >= 0 ? fieldValue(table->getRecord(widthIndex)) : 0);
    setAt(panelHeightPerBin, image, heightIndex >= 0 ? fieldValue(table->getRecord(heightIndex)) : 0);
    const int width = panelWidthPerBin[static_cast<size_t>(image)];
    const int height = panelHeightPerBin[static_cast<size_t>(image)];

    word = 0;
    const int count = table->getCount();
    for (int i = 0; i < count; ++i) {
        FwRecord r = table->getRecord(i);
        int v = fieldValue(r);
        if (offlineTableType == 5) {
            const PinAssignment* pins = nullptr;
            int k = 0;
            bool beyond = false;
            if (startsWith(r.name, "ItoOrder")) {
                pins = &rxPins;
                k = orderIndex(r.name, "ItoOrder[%d]");
                beyond = heightIndex >= 0 && k >= height;
            } else if (startsWith(r.name, "TxOrder")) {
                pins = &txPins;
                k = orderIndex(r.name, "TxOrder[%d]");
                beyond = widthIndex >= 0 && k >= width;
            } else if (std::strcmp(r.defineCorrelation, "_HV_MODE") == 0) {
                pins = &rxPins;
                k = orderIndex(r.name, "ItoOrder[%d]");
                beyond = heightIndex >= 0 && k >= height;
                r.isItoOrder = true;
            }
            if (pins) {
                v = beyond ? -1 : pins->readingMap(true, v);
                r.defaultValue = beyond ? -1 : pins->readingMap(true, r.tableDefault);
            }
        } else if (offlineTableType == 2 || offlineTableType == 3) {
            if (r.isItoOrder)
                v = rxPins.readingMap(true, v);
        }
        if (std::strcmp(r.name, "ItoLines") == 0)
            setAt(itoLinesPerBin, image, v);
        setAt(r.values, image, v);
        r.value = v;
        table->setRecord(i, r, false);
    }
    file.close();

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
            table->setRecord(i, r, false);
        }
    }

    table->attach(this);
    return true;
}

bool FwRecordController::composeWord(const unsigned char* current, const FwRecord& record, int value,
                                     unsigned char* out) const
{
    int v = value;
    if (offlineTableType == 5) {
        if (record.isTxOrder)
            v = txPins.writingMap(true, v);
        else
            v = rxPins.writingMap(record.isItoOrder, v);
    } else {
        v = rxPins.writingMap(record.isItoOrder, v);
    }
    if (record.isDefine)
        return false;
    uint32_t word = 0;
    if (!paramword::insertField(paramword::readBigEndian32(current), static_cast<uint32_t>(v),
                                paramword::kindOf(false, byteMode), record.lsb, record.bits, &word))
        return false;
    paramword::writeBigEndian32(word, out);
    return true;
}

namespace {

// Makes image b's chips current while its words are composed, so that pin
// numbers go through b's own chip; the choice before is restored afterwards.
class ImageChipScope {
public:
    ImageChipScope(PinAssignment& rx, PinAssignment& tx, int image)
        : rx_(rx), tx_(tx), rxCurrent_(rx.current), rxId_(rx.chipId), txCurrent_(tx.current), txId_(tx.chipId)
    {
        rx_.selectForBin(image);
        tx_.selectForBin(image);
    }
    ~ImageChipScope()
    {
        rx_.current = rxCurrent_;
        rx_.chipId = rxId_;
        tx_.current = txCurrent_;
        tx_.chipId = txId_;
    }

private:
    PinAssignment& rx_;
    PinAssignment& tx_;
    int rxCurrent_, rxId_, txCurrent_, txId_;
};

} // namespace

namespace fwimages {

// Writes the value of image b of table record `index` into the open working
// copy of b. A record without address stands for the nearest earlier record
// that has one.
void writeRecordWord(FwRecordController& c, ImageFile& file, int b, int index)
{
    FwRecord r = c.table->getRecord(index);
    if (!paramword::hasAddress(r.offlineAddress)) {
        int j = index - 1;
        while (j >= 0) {
            r = c.table->getRecord(j);
            if (paramword::hasAddress(r.offlineAddress))
                break;
            --j;
        }
        if (j < 0)
            return;
    }
    if (r.isDefine || b < 0 || static_cast<size_t>(b) >= r.values.size())
        return;
    const long offset = wordOffset(c.startAddress, r.offlineAddress);
    if (!file.contains(offset, 4))
        return;
    unsigned char current[4];
    unsigned char word[4];
    file.readAt(offset, current, 4);
    if (c.composeWord(current, r, r.values[static_cast<size_t>(b)], word))
        file.writeAt(offset, word, 4);
}

} // namespace fwimages

namespace {

// A failure message kept back until the image lock is released.
struct DeferredMessage {
    UserPrompt* prompt;
    std::string text;
};

// Where this thread keeps back its failure messages; null: shown at once.
thread_local std::vector<DeferredMessage>* deferredWriteFailures = nullptr;

// Keeps back this thread's failure messages in `list` until end(); inside an
// outer deferral the outer list keeps them.
class DeferredMessages {
public:
    explicit DeferredMessages(std::vector<DeferredMessage>& list)
        : owner_(deferredWriteFailures == nullptr)
    {
        if (owner_)
            deferredWriteFailures = &list;
    }
    ~DeferredMessages() { end(); }
    DeferredMessages(const DeferredMessages&) = delete;
    DeferredMessages& operator=(const DeferredMessages&) = delete;

    void end()
    {
        if (owner_)
            deferredWriteFailures = nullptr;
        owner_ = false;
    }

private:
    bool owner_;
};

// Opens the working copy of image b and hands it to write(file, b) with b's
// chips current, then closes it. The outcome is reported to the controller:
// a copy that cannot be opened or written is never passed over in silence.
template <typename Write>
bool writeBin(FwRecordController& c, int b, Write write)
{
    if (b < 0 || static_cast<size_t>(b) >= c.workBinPaths.size())
        return false;
    ImageFile file;
    bool written = c.openWorkingCopy(b, true, file);
    if (written) {
        ImageChipScope chips(c.rxPins, c.txPins, b);
        write(file, b);
        written = file.close();
    }
    return c.checkWorkingCopyWrite(b, written);
}

// writeBin for every selected image in turn.
template <typename Write>
void writeSelectedBins(FwRecordController& c, Write write)
{
    for (const int b : std::vector<int>(c.selectedBins))
        writeBin(c, b, write);
}

} // namespace

bool FwRecordController::openWorkingCopy(int image, bool writable, ImageFile& file)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return false;
    return file.open(workingCopies[static_cast<size_t>(image)].file.fd(), writable);
}

bool FwRecordController::checkWorkingCopyWrite(int image, bool written)
{
    if (written)
        return true;
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (image < 0 || static_cast<size_t>(image) >= workingCopies.size())
        return false;
    WorkingCopy& copy = workingCopies[static_cast<size_t>(image)];
    if (copy.outOfStep)
        return false;   // told already
    copy.outOfStep = true;
    const std::string folder = platform::dirOfPath(workBinPaths[static_cast<size_t>(image)]);
    const std::string text =
        "Can not write the firmware image " + platform::joinPath(folder, binNames[static_cast<size_t>(image)]) + ".";
    if (deferredWriteFailures)
        deferredWriteFailures->push_back({&prompt, text});
    else
        prompt.show(text);
    return false;
}

void FwRecordController::writeAllValuesToBins()
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    for (const int b : std::vector<int>(selectedBins))
        writeAllValuesToBin(b);
}

bool FwRecordController::writeAllValuesToBin(int image)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    const bool written = writeBin(*this, image, [this](ImageFile& file, int b) {
        const int n = getRecordCount();
        for (int j = 0; j < n; ++j)
            fwimages::writeRecordWord(*this, file, b, getTableIndex(j));
    });
    if (written)
        workingCopies[static_cast<size_t>(image)].outOfStep = false;
    return written;
}

void FwRecordController::writeRecordToBins(int index)
{
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    if (index < 0 || index >= table->getCount())
        return;
    writeSelectedBins(*this,
                      [this, index](ImageFile& file, int b) { fwimages::writeRecordWord(*this, file, b, index); });
}

namespace {

// The per-image panel caches follow the record, and its values go into the
// selected images.
void updateImages(FwRecordController& c, const FwRecord& record)
{
    const bool ito = std::strcmp(record.name, "ItoLines") == 0;
    const bool width = std::strcmp(record.name, "PanelLength[AXIS_NUM][0]") == 0 || std::strcmp(record.name, "PanelLength[0]") == 0;
    const bool height = std::strcmp(record.name, "PanelLength[AXIS_NUM][1]") == 0 || std::strcmp(record.name, "PanelLength[1]") == 0;
    for (const int b : c.selectedBins) {
        if (b < 0 || static_cast<size_t>(b) >= record.values.size())
            continue;
        const int v = record.values[static_cast<size_t>(b)];
        if (ito && static_cast<size_t>(b) < c.itoLinesPerBin.size())
            c.itoLinesPerBin[static_cast<size_t>(b)] = v;
        if (width && static_cast<size_t>(b) < c.panelWidthPerBin.size())
            c.panelWidthPerBin[static_cast<size_t>(b)] = v;
        if (height && static_cast<size_t>(b) < c.panelHeightPerBin.size())
            c.panelHeightPerBin[static_cast<size_t>(b)] = v;
    }
    c.writeRecordToBins(c.table->indexOfSerialNum(record.serialNum));
}

} // namespace

void FwRecordController::onRecordUpdated(FwRecord record)
{
    if (!binLoaded)
        return;
    // Stores come from the RAM workers too. A worker must not wait for the
    // user's answer while it holds the image lock that the user interface
    // may be waiting for: a failed write is told once the lock is released.
    std::vector<DeferredMessage> failures;
    DeferredMessages defer(failures);
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        updateImages(*this, record);
    }
    defer.end();
    for (const DeferredMessage& m : failures)
        m.prompt->show(m.text);
}
