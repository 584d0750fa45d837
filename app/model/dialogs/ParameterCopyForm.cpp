/*
 * Keeps a copy dialog's choice as four in-memory lists and moves entries between them until the
 * choice is confirmed. initDialog has to run first: it copies the image and page names out of the
 * controller, and the other methods work on those copies alone. buttonClicked maps a button to a
 * pair of lists and calls moveSelected or moveAll, which share the move template. copyClicked then
 * turns the chosen texts back into image positions and fills the result that the getters return.
 */
#include "app/model/dialogs/ParameterCopyForm.h"

#include "app/model/controller/FwRecordController.h"

#include <algorithm>

namespace {

// Pages that are no parameter group of their own (exact names).
bool offeredAsGroup(const std::string& name)
{
    return name != "ALL" && name != "All" && name != "DefineTable" && name != "DefineData";
}

} // namespace

const char* ParameterCopyForm::captionOf(int button)
{
    switch (button) {
    case kAddImages:
    case kAddGroups:
        return "Add";
    case kRemoveImages:
    case kRemoveGroups:
        return "Remove";
    case kAddAllImages:
    case kAddAllGroups:
        return "Add All";
    case kRemoveAllImages:
    case kRemoveAllGroups:
        return "Remove All";
    default:
        return "";
    }
}

ParameterCopyForm::ParameterCopyForm(const FwRecordController& controller)
    : controller_(controller)
{
}

std::vector<ParameterCopyForm::Entry>& ParameterCopyForm::list(CopyList which)
{
    switch (which) {
    case CopyList::AvailableImages: return availableImages_;
    case CopyList::ChosenImages: return chosenImages_;
    case CopyList::AvailableGroups: return availableGroups_;
    case CopyList::ChosenGroups: return chosenGroups_;
    }
    // No enumerator gets here; the return gives a defined result for an int cast to CopyList that
    // names none of the four.
    return availableImages_;
}

// The cast lets the const overload reuse the switch above. This holds as long as the other
// overload only picks a member and changes nothing.
const std::vector<ParameterCopyForm::Entry>& ParameterCopyForm::list(CopyList which) const
{
    return const_cast<ParameterCopyForm*>(this)->list(which);
}

void ParameterCopyForm::initDialog()
{
    sourceNames_ = controller_.binNames;
    // Needs sourceNames_ filled first, since selectSource checks the entry against its size: with
    // no images even entry 0 becomes -1.
    selectSource(controller_.getSelectedBin(0));
    availableImages_.clear();
    for (const std::string& name : sourceNames_)
        availableImages_.push_back({name});
    chosenImages_.clear();
    availableGroups_.clear();
    for (const auto& page : controller_.pages) {
        const std::string name = page->getName();
        if (offeredAsGroup(name))
            availableGroups_.push_back({name});
    }
    chosenGroups_.clear();
}

void ParameterCopyForm::selectSource(int entry)
{
    // With three names, 0 to 2 are kept, while 3 or -1 gives -1, which copyClicked takes as no
    // source.
    sourceSelection_ = entry >= 0 && entry < static_cast<int>(sourceNames_.size()) ? entry : -1;
}

std::vector<std::string> ParameterCopyForm::entries(CopyList which) const
{
    std::vector<std::string> texts;
    for (const Entry& e : list(which))
        texts.push_back(e.text);
    return texts;
}

std::vector<int> ParameterCopyForm::selectedRows(CopyList which) const
{
    std::vector<int> rows;
    const std::vector<Entry>& entries = list(which);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].selected)
            rows.push_back(static_cast<int>(i));
    }
    return rows;
}

void ParameterCopyForm::setSelectedRows(CopyList which, const std::vector<int>& rows)
{
    std::vector<Entry>& entries = list(which);
    // Clearing first makes the call replace the old selection instead of adding to it.
    for (Entry& e : entries)
        e.selected = false;
    for (int row : rows) {
        if (row >= 0 && row < static_cast<int>(entries.size()))
            entries[static_cast<std::size_t>(row)].selected = true;
    }
}

template <class Take>
void ParameterCopyForm::move(CopyList from, CopyList to, Take take)
{
    // Moving a list onto itself would append to the vector being walked, which can reallocate it
    // under the loop.
    if (from == to)
        return;
    std::vector<Entry>& source = list(from);
    std::vector<Entry>& target = list(to);
    for (const Entry& e : source) {
        // Only the text is copied, so the new entry starts unselected.
        if (take(e))
            target.push_back({e.text});
    }
    // Asks `take` about the entries a second time, so it must give the same answers as in the loop
    // above. With a, b, c and b selected, the target gains b and the source keeps a, c in order.
    source.erase(std::remove_if(source.begin(), source.end(), take), source.end());
}

void ParameterCopyForm::moveSelected(CopyList from, CopyList to)
{
    move(from, to, [](const Entry& e) { return e.selected; });
}

void ParameterCopyForm::moveAll(CopyList from, CopyList to)
{
    move(from, to, [](const Entry&) { return true; });
}

bool ParameterCopyForm::buttonClicked(int button)
{
    using L = CopyList;
    switch (button) {
    case kAddImages: moveSelected(L::AvailableImages, L::ChosenImages); return true;
    case kRemoveImages: moveSelected(L::ChosenImages, L::AvailableImages); return true;
    case kAddAllImages: moveAll(L::AvailableImages, L::ChosenImages); return true;
    case kRemoveAllImages: moveAll(L::ChosenImages, L::AvailableImages); return true;
    case kAddGroups: moveSelected(L::AvailableGroups, L::ChosenGroups); return true;
    case kRemoveGroups: moveSelected(L::ChosenGroups, L::AvailableGroups); return true;
    case kAddAllGroups: moveAll(L::AvailableGroups, L::ChosenGroups); return true;
    case kRemoveAllGroups: moveAll(L::ChosenGroups, L::AvailableGroups); return true;
    default: return false;
    }
}

bool ParameterCopyForm::copyClicked()
{
    if (sourceSelection_ < 0)
        return false;
    // The result is written only past the source check, so a refused click leaves the former
    // result as it was.
    sourceIndex_ = sourceSelection_;
    destinations_.clear();
    // The outer loop sets the order: names a, b, c with c then a in the right list give 2, 0.
    for (const Entry& e : chosenImages_) {
        for (std::size_t i = 0; i < sourceNames_.size(); ++i) {
            if (sourceNames_[i] == e.text)
                destinations_.push_back(static_cast<int>(i));
        }
    }
    groupNames_.clear();
    for (const Entry& e : chosenGroups_)
        groupNames_.push_back(e.text);
    return true;
}
