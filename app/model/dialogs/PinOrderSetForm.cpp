/*
 * Keeps the pin order dialog as one text per field and turns pairs of numbers into comma separated
 * ranges. initDialog fills the texts from the current image's pages; typing then comes in through
 * setFieldText and the buttons through buttonClicked. The two order texts are held twice: in
 * texts_, which the fields show, and in rxOrderText_ and txOrderText_, which the caller collects.
 * The buttons write both copies, while typed text reaches the result only when okClicked accepts
 * the number fields.
 */
#include "app/model/dialogs/PinOrderSetForm.h"

#include "app/model/controller/FwRecordController.h"
#include "app/model/text/NumberText.h"

#include <algorithm>

namespace {

// The position of a field in fields() is also its index in texts_. A value outside that list would
// give the list's size, one past the last text, so a new enumerator must be added to fields() as
// well.
std::size_t slotOf(PinOrderField f)
{
    const auto& all = PinOrderSetForm::fields();
    return static_cast<std::size_t>(std::find(all.begin(), all.end(), f) - all.begin());
}

// The first `count` values (as many as there are) of the page named `name`
// for `image`; none when there is no such page.
std::vector<int> orderValues(const FwRecordController& controller, const char* name, int image, int count)
{
    for (const auto& page : controller.pages) {
        if (page->getName() != name)
            continue;
        std::vector<int> values = page->valuesOfBin(image);
        // A negative count becomes 0 before the cast, which would otherwise turn it into a huge
        // size. Of 20 values a count of 16 keeps 16, and a count of 30 keeps the 20.
        values.resize(std::min(values.size(), static_cast<std::size_t>(std::max(count, 0))));
        return values;
    }
    return {};
}

// An image number outside the list, such as -1, gives 0. As a count this makes orderValues return
// no values, so the order text comes out empty.
int valueFor(const std::vector<int>& perImage, int image)
{
    return image >= 0 && image < static_cast<int>(perImage.size()) ? perImage[static_cast<std::size_t>(image)] : 0;
}

} // namespace

const std::vector<PinOrderField>& PinOrderSetForm::fields()
{
    static const std::vector<PinOrderField> all = {PinOrderField::RxOrder, PinOrderField::TxOrder,
                                                   PinOrderField::FirstRx, PinOrderField::LastRx,
                                                   PinOrderField::FirstTx, PinOrderField::LastTx};
    return all;
}

const char* PinOrderSetForm::labelOf(PinOrderField field)
{
    switch (field) {
    case PinOrderField::RxOrder: return "Rx";
    case PinOrderField::TxOrder: return "Tx";
    case PinOrderField::FirstRx: return "Frist Rx :";
    case PinOrderField::LastRx: return "Last Rx :";
    case PinOrderField::FirstTx: return "Frist Tx :";
    case PinOrderField::LastTx: return "Last Tx :";
    }
    return "";
}

bool PinOrderSetForm::isNumberField(PinOrderField field)
{
    return field != PinOrderField::RxOrder && field != PinOrderField::TxOrder;
}

const char* PinOrderSetForm::captionOf(int button)
{
    switch (button) {
    case kAutoAssignButton: return "Auto Assign";
    case kFirstAssignButton: return "First Assign";
    case kAddButton: return "Add";
    default: return "";
    }
}

std::optional<std::string> PinOrderSetForm::rangeText(int first, int last)
{
    // Worked out in 64 bits, as the difference of two ints can overflow an int. 0 to 255 gives 256
    // pins and passes; 0 to 300 gives 301 and is refused.
    const long long count = static_cast<long long>(last) - first + 1;
    if (count > kMaxRangePins)
        return std::nullopt;
    std::string text;
    // The 64-bit counter can step past last even when last is the largest int, so the loop ends.
    for (long long pin = first; pin <= last; ++pin) {
        if (!text.empty())
            text += ", ";
        text += std::to_string(pin);
    }
    return text;
}

std::string PinOrderSetForm::joinValues(const std::vector<int>& values)
{
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(values[i]);
    }
    return text;
}

PinOrderSetForm::PinOrderSetForm(const FwRecordController& controller)
    : controller_(controller)
    , texts_(fields().size())
{
}

std::string& PinOrderSetForm::text(PinOrderField field)
{
    return texts_[slotOf(field)];
}

const std::string& PinOrderSetForm::fieldText(PinOrderField field) const
{
    return texts_[slotOf(field)];
}

void PinOrderSetForm::setFieldText(PinOrderField field, const std::string& value)
{
    text(field) = value;
}

int PinOrderSetForm::numberIn(PinOrderField field) const
{
    return numbertext::leadingDecimal(fieldText(field));
}

void PinOrderSetForm::initDialog()
{
    text(PinOrderField::FirstRx) = "0";
    text(PinOrderField::LastRx) = "255";
    text(PinOrderField::FirstTx) = "0";
    text(PinOrderField::LastTx) = "255";
    const int image = controller_.getSelectedBin(0);
    rxOrderText_ = joinValues(orderValues(controller_, "ITOOrder", image, valueFor(controller_.panelHeightPerBin, image)));
    txOrderText_ = joinValues(orderValues(controller_, "TxOrder", image, valueFor(controller_.panelWidthPerBin, image)));
    text(PinOrderField::RxOrder) = rxOrderText_;
    text(PinOrderField::TxOrder) = txOrderText_;
}

// A refused range leaves both the field and the result as they were; an empty one, with last below
// first, clears them.
void PinOrderSetForm::autoAssign()
{
    if (auto range = rangeText(numberIn(PinOrderField::FirstRx), numberIn(PinOrderField::LastRx))) {
        rxOrderText_ = *range;
        text(PinOrderField::RxOrder) = rxOrderText_;
    }
}

void PinOrderSetForm::firstAssign()
{
    if (auto range = rangeText(numberIn(PinOrderField::FirstTx), numberIn(PinOrderField::LastTx))) {
        txOrderText_ = *range;
        text(PinOrderField::TxOrder) = txOrderText_;
    }
}

void PinOrderSetForm::add()
{
    // Appends to what the field shows, so that a text typed by hand is kept.
    if (auto range = rangeText(numberIn(PinOrderField::FirstTx), numberIn(PinOrderField::LastTx))) {
        // With "1, 2" in the field and 3 to 4 in the Tx row the text becomes "1, 2, 3, 4".
        txOrderText_ = fieldText(PinOrderField::TxOrder) + ", " + *range;
        text(PinOrderField::TxOrder) = txOrderText_;
    }
}

bool PinOrderSetForm::buttonClicked(int button)
{
    switch (button) {
    case kAutoAssignButton: autoAssign(); return true;
    case kFirstAssignButton: firstAssign(); return true;
    case kAddButton: add(); return true;
    default: return false;
    }
}

bool PinOrderSetForm::okClicked()
{
    // The number fields are checked before either result is taken, so a refused OK leaves
    // rxOrderText_ and txOrderText_ unchanged.
    for (PinOrderField f : fields()) {
        if (isNumberField(f) && !numbertext::wholeDecimal(fieldText(f))) {
            controller_.prompt.show(kNotAnInteger);
            return false;
        }
    }
    rxOrderText_ = fieldText(PinOrderField::RxOrder);
    txOrderText_ = fieldText(PinOrderField::TxOrder);
    return true;
}
