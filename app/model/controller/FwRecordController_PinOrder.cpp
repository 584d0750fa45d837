// Setting an image's Rx or Tx pin order from the text of the pin-order
// dialog, and the older X/Y/B/D pin-order grammar.

#include "app/model/controller/FwRecordController.h"

#include "app/model/images/PinOrderText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace {

enum class Side { Rx, Tx };

int valueAt(const std::vector<int>& list, int i)
{
    return i >= 0 && static_cast<size_t>(i) < list.size() ? list[static_cast<size_t>(i)] : 0;
}

} // namespace

namespace fwimages {

// Stores v as image's value of order record `position` (counted from the
// first record of the block); false when there is no such record or it holds
// no value for the image.
bool setOrderValue(FwRecordController& c, int position, int image, int v, bool perImage)
{
    const int t = c.getTableIndex(position);
    if (t < 0 || t >= c.table->getCount())
        return false;
    FwRecord r = c.table->getRecord(t);
    if (perImage) {
        if (image < 0 || static_cast<size_t>(image) >= r.values.size())
            return false;
        r.values[static_cast<size_t>(image)] = v;
    } else {
        r.value = v;
    }
    c.table->setRecord(t, r, true);
    c.writeRecordToBins(t);
    return true;
}

// image's value of order record `position`, or 0 when there is none.
bool orderValueIs(FwRecordController& c, int position, int image, int v)
{
    const int t = c.getTableIndex(position);
    if (t < 0 || t >= c.table->getCount())
        return false;
    const FwRecord r = c.table->getRecord(t);
    return image >= 0 && static_cast<size_t>(image) < r.values.size() && r.values[static_cast<size_t>(image)] == v;
}

bool setPinOrder(FwRecordController& c, const std::string& text, Side side)
{
    if (text.empty())
        return false;
    const int image = c.getSelectedBin(0);
    if (image < 0)
        return false;
    const bool rx = side == Side::Rx;
    const int lines = rx ? valueAt(c.panelHeightPerBin, image) : valueAt(c.panelWidthPerBin, image);
    const int start = rx ? c.itoOrderStart : c.txOrderStart;
    const int blockCount = rx ? c.itoOrderCount : c.txOrderCount;
    // The Tx side has no message of its own for a list too long; it shares the
    // older grammar's.
    const char* totalLineError = rx ? "Not a valid pin Rx order string(Total Line Error)."
                                    : "Not a valid pin order string(Total Line Error).";

    char message[80];
    std::snprintf(message, sizeof message, rx ? "The number of total input pin >= height %d"
                                              : "The number of total input pin >= width %d", lines);
    std::vector<PinOrderLimit> limits = {{lines, message}};
    if (rx) {
        if (const PinAssignmentChip* chip = c.rxPins.currentChip())
            limits.push_back({chip->pinCount, totalLineError});
    }
    // Never more numbers than the block has records.
    limits.push_back({blockCount, totalLineError});

    const PinOrderResult result = expandPinOrder(text, limits);
    if (result.status == PinOrderResult::NoTokens)
        return false;
    if (result.status == PinOrderResult::Refused) {
        c.prompt.show(result.message);
        return false;
    }
    const std::vector<int>& list = result.list;
    const int length = static_cast<int>(list.size());
    // Every number must be a pin of the image's chip: any other would go into
    // the image as no pin at all.
    const int first = c.getTableIndex(start);
    if (length > 0 && first >= 0 && first < c.table->getCount()) {
        const std::optional<OrderPins> pins = c.orderPinsOf(c.table->getRecord(first), image);
        const auto refused = std::find_if(list.begin(), list.end(), [&](int v) { return pins && !pins->allows(v); });
        if (refused != list.end()) {
            c.prompt.show(pins->refusal(rx ? "Every number of the Rx pin order" : "Every number of the Tx pin order"));
            return false;
        }
    }
    // Each row is stored with notification and written again; every image
    // is written once, at the end.
    FwRecordController::ImageWriteBatch batch(c);
    for (int i = 0; i < length; ++i)
        setOrderValue(c, start + i, image, list[static_cast<size_t>(i)], true);

    auto fillNoPin = [&](int from) {
        for (int p = from; p < blockCount; ++p) {
            if (orderValueIs(c, start + p, image, -1))
                break;
            if (!setOrderValue(c, start + p, image, -1, true))
                break;
        }
    };
    if (rx) {
        if (length == lines)
            fillNoPin(length);
    } else {
        if (length > 0)
            for (int p = length; p < lines && p < blockCount; ++p)
                setOrderValue(c, start + p, image, list.back(), true);
        fillNoPin(lines < 0 ? 0 : lines);
    }
    return true;
}

bool setPinOrderLegacy(FwRecordController& c, const std::string& text, Side side)
{
    const bool rx = side == Side::Rx;
    auto& lists = rx ? c.rxOrderLists : c.txOrderLists;
    const PinAssignment& pins = rx ? c.rxPins : c.txPins;
    const int start = rx ? c.itoOrderStart : c.txOrderStart;
    const int blockCount = rx ? c.itoOrderCount : c.txOrderCount;
    for (int i = 0; i < 4; ++i)
        lists[static_cast<size_t>(i)].clear();

    long long pos = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        int list = -1;
        if (letter == 'X')
            list = 0;
        else if (letter == 'Y')
            list = 1;
        else if (letter == 'B')
            list = 2;
        else if (letter != 'D') {
            c.prompt.show("Not a valid pin order string.");
            return false;
        }
        ++i;
        if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
            c.prompt.show("Not a valid pin order string.");
            return false;
        }
        unsigned n = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            n = (n * 10 + static_cast<unsigned>(text[i] - '0')) & 0xFFFFu;
            ++i;
        }
        if (list >= 0) {
            lists[static_cast<size_t>(list)].push_back(static_cast<int>(pos + 1));
            lists[static_cast<size_t>(list)].push_back(static_cast<int>(n));
        }
        pos += n;
    }
    const PinAssignmentChip* chip = pins.currentChip();
    if ((chip && pos > chip->pinCount) || pos > blockCount) {
        c.prompt.show("Not a valid pin order string(Total Line Error).");
        return false;
    }
    FwRecordController::ImageWriteBatch batch(c);
    int r = start;
    for (int l = 0; l < 3; ++l) {
        const std::vector<int>& pairs = lists[static_cast<size_t>(l)];
        for (size_t p = 0; p + 1 < pairs.size(); p += 2)
            for (int k = 0; k < pairs[p + 1]; ++k)
                setOrderValue(c, r++, -1, pairs[p] + k, false);
    }
    for (; r < start + blockCount; ++r)
        setOrderValue(c, r, -1, 0, false);
    return true;
}

} // namespace fwimages

bool FwRecordController::setRxPinOrder(const std::string& text)
{
    return fwimages::setPinOrder(*this, text, Side::Rx);
}

bool FwRecordController::setTxPinOrder(const std::string& text)
{
    return fwimages::setPinOrder(*this, text, Side::Tx);
}

bool FwRecordController::setRxPinOrderLegacy(const std::string& text)
{
    return fwimages::setPinOrderLegacy(*this, text, Side::Rx);
}

bool FwRecordController::setTxPinOrderLegacy(const std::string& text)
{
    return fwimages::setPinOrderLegacy(*this, text, Side::Tx);
}
