#pragma once

// The logic of the dialog "Select parameter tabs to copy" (dialog 141): the
// user picks a source image, destination images and parameter groups for
// the main dialog's "Parm Copy", which hands the choice to
// FwRecordController::copyParamGroups.
//
// Use: construct it over the controller, run it modally
// (UserPrompt::runModal); on OK take getSourceIndex, getDestinations and
// getGroupNames. Its view (app/ui/ParameterCopyDlg) calls initDialog when it
// opens, forwards the source choice, the lists' selections and the buttons;
// a test plays the user on the form the same way.
//
// The lists allow several selected entries and are never sorted.

#include "app/model/UserPrompt.h"

#include <string>
#include <vector>

class FwRecordController;

// The four lists, numbered as the dialog's controls.
enum class CopyList : int {
    AvailableImages = 1114,   // "Destination Bin File", left
    ChosenImages = 1120,      // "Destination Bin File", right
    AvailableGroups = 1115,   // "Parameter Type", left
    ChosenGroups = 1117,      // "Parameter Type", right
};

class ParameterCopyForm : public ModalForm {
public:
    static constexpr int kDialogId = 141;
    static constexpr const char* kCaption = "Select parameter tabs to copy";
    static constexpr int kSourceCombo = 1006;

    // The move buttons, numbered as the dialog's controls.
    static constexpr int kAddImages = 1005;
    static constexpr int kRemoveImages = 1007;
    static constexpr int kAddAllImages = 1008;
    static constexpr int kRemoveAllImages = 1009;
    static constexpr int kAddGroups = 1010;
    static constexpr int kRemoveGroups = 1011;
    static constexpr int kAddAllGroups = 1012;
    static constexpr int kRemoveAllGroups = 1013;
    static constexpr int kMoveButtons[] = {kAddImages, kRemoveImages, kAddAllImages, kRemoveAllImages,
                                           kAddGroups, kRemoveGroups, kAddAllGroups, kRemoveAllGroups};
    // The caption of a move button.
    static const char* captionOf(int button);

    // The controller must outlive the form; nothing is read from it before
    // initDialog.
    explicit ParameterCopyForm(const FwRecordController& controller);

    // ---- The dialog ----
    // Opening the dialog: the source combo and the left image list get the
    // images' file names in image order (the current image chosen as the
    // source), the left group list the names of the controller's pages but
    // "ALL", "All", "DefineTable" and "DefineData". The right lists start
    // empty, nothing selected.
    void initDialog();

    const std::vector<std::string>& sourceNames() const { return sourceNames_; }
    // The source combo's entry; -1 when none is chosen.
    int sourceSelection() const { return sourceSelection_; }
    // The user chose a source entry (-1 or out of range: none).
    void selectSource(int entry);

    // A list's entries, top to bottom.
    std::vector<std::string> entries(CopyList list) const;
    // The selected rows of a list, in list order.
    std::vector<int> selectedRows(CopyList list) const;
    // The user's selection in a list: exactly these rows (rows out of range
    // are ignored).
    void setSelectedRows(CopyList list, const std::vector<int>& rows);

    // Appends the selected entries of `from`, in list order, to the end of
    // `to` (unselected there), then deletes them from `from`.
    void moveSelected(CopyList from, CopyList to);
    // The same for every entry of `from`.
    void moveAll(CopyList from, CopyList to);
    // A move button; false for an id that is none.
    bool buttonClicked(int button);

    // "Copy": the source entry, every image whose file name equals an entry
    // of the right image list (an entry that names two images adds both), and
    // the entries of the right group list become the result; true, and the
    // dialog ends with OK. With no source chosen nothing happens (false) and
    // the dialog stays open. Nothing else is checked: empty lists are handed
    // on.
    bool copyClicked();

    // ---- The result, read by the caller after OK ----
    int getSourceIndex() const { return sourceIndex_; }
    std::vector<int> getDestinations() const { return destinations_; }
    std::vector<std::string> getGroupNames() const { return groupNames_; }

private:
    struct Entry {
        std::string text;
        bool selected = false;
    };
    std::vector<Entry>& list(CopyList list);
    const std::vector<Entry>& list(CopyList list) const;
    // Moves the entries of `from` for which `take` holds.
    template <class Take>
    void move(CopyList from, CopyList to, Take take);

    const FwRecordController& controller_;
    std::vector<std::string> sourceNames_;
    int sourceSelection_ = -1;
    std::vector<Entry> availableImages_;
    std::vector<Entry> chosenImages_;
    std::vector<Entry> availableGroups_;
    std::vector<Entry> chosenGroups_;
    int sourceIndex_ = -1;
    std::vector<int> destinations_;
    std::vector<std::string> groupNames_;
};
