// The main dialog's commands: loading tables and images, choosing an image,
// saving, exports, the firmware identity, pin order and parameter copies,
// burning, editing and the favourites, Reset, and which controls each step
// enables. Each handler checks what it needs, says so in a message when it
// is missing, calls the controller and refreshes the controls it touched.

#include "app/model/maindialog/CLundraxDlg.h"

#include "app/model/dialogs/FwIdEditForm.h"
#include "app/model/text/FixedText.h"
#include "app/model/text/NumberText.h"
#include "app/model/dialogs/ParameterCopyForm.h"
#include "app/model/dialogs/PinOrderSetForm.h"
#include "app/model/pages/RegisterShowPageFactory.h"
#include "app/model/settings/SettingsKeys.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <vector>

namespace {

// Messages.
const char* const kNeedTableAndImage = "Please load FW Register Table and Bin file first.";
const char* const kSelectOneImage = "Please select a bin file.";
const char* const kNeedImage = "Please load the FW Bin file first.";
const char* const kImageNotRead = "FW Bin File not read.";
const char* const kNeedOfflineTable = "Please load an offline table file first.";
const char* const kInvalidTable = "Not a valid FW Register Table";
const char* const kSaveBinFailed = "Save Bin file failed!";
const char* const kSaveHeaderFailed = "Save Header file failed!";
const char* const kChipIdsDiffer = "The chip IDs are different";
const char* const kCannotOpenFile = "can not open file!!!\n.";

// File dialogs: titles and filters.
const char* const kLoadOfflineTitle = "Load FW Register Table";
const char* const kLoadOnlineTitle = "Load On-Line Table";
const char* const kTableFilter = " FW table(*.csv; *.tbl)|*.csv; *.tbl||";
const char* const kLoadImagesTitle = "Load FW Binary File";
const char* const kImageFilter = " FW Bin File(*.bin)|*.bin||";
const char* const kSaveTableTitle = "Save FW Register Table";
const char* const kCsvTableFilter = " FW Register Table(*.csv)|*.csv||";
const char* const kTblTableFilter = " FW Register Table(*.tbl)|*.tbl||";
const char* const kSaveAsTitle = "Save As";
const char* const kImageOrHeaderFilter = " FW Bin File(*.bin)|*.bin| FW Header File(*.h)|*.h||";

// The texts the identity fields show with no table.
const char* const kMainCodeIdLabel = "MainCodeID : ";
const char* const kBuildTimeLabel = "BuildTime : ";
const char* const kFirmwareIdLabel = "Firmware ID:";
const char* const kFwFileNameLabel = "(FWID File Format)";

// The prefix of the suggested image names that saving all images leaves out.
const char* const kSuggestedNamePrefix = "FW_";
// The longest file name, in bytes, that the file systems take.
constexpr std::size_t kLongestFileName = 255;

// The save dialog for a register table of the kind it came from.
std::optional<std::string> askTablePath(UserPrompt& prompt, bool csv)
{
    return csv ? prompt.saveFile(kSaveTableTitle, kCsvTableFilter, "csv", "*.csv")
               : prompt.saveFile(kSaveTableTitle, kTblTableFilter, "tbl", "*.tbl");
}

void enableAll(ControlStates& controls, std::initializer_list<int> ids, bool enabled)
{
    for (int id : ids)
        controls.enable(id, enabled);
}

void selectCurrentChip(ControlStates& controls, int id, const PinAssignment& pins)
{
    controls.setCurrent(id, pins.entries.empty() ? -1 : pins.current);
}

// Fills a chip combo with the table's chips and selects the current one.
void fillChipCombo(ControlStates& controls, int id, const PinAssignment& pins)
{
    controls.resetItems(id);
    for (const PinAssignmentChip& chip : pins.entries)
        controls.addItem(id, chip.name);
    selectCurrentChip(controls, id, pins);
}

// Fields 1032, 1037 and 1041 := the display texts of image `image`.
void showTextsOf(CLundraxDlg& dlg, int image)
{
    const BinDisplayText texts = dlg.controller.getBinDisplayText(image);
    dlg.setItemText(kFirmwareIdText, texts.fwIdText);
    dlg.setItemText(kChipName, texts.chipText);
    dlg.setItemText(kFwFileName, texts.fileNameText);
}

// The start address and the identity fields as they stand without a table.
void showNoTableTexts(CLundraxDlg& dlg)
{
    dlg.setItemText(kStartAddress, "");
    dlg.setItemText(kMainCodeIdText, kMainCodeIdLabel);
    dlg.setItemText(kBuildTimeText, kBuildTimeLabel);
    dlg.setItemText(kFirmwareIdText, kFirmwareIdLabel);
    dlg.setItemText(kChipName, "");
    dlg.setItemText(kFwFileName, kFwFileNameLabel);
}

} // namespace

void CLundraxDlg::registerCommandHandlers()
{
    auto onClick = [this](int id, Handler handler) { setHandler(id, ControlEvent::Clicked, std::move(handler)); };

    // Tables.
    onClick(kLoadOfflineTable, [this] {
        if (!askAndLoadTable(false))
            return;
        // The groups open, as the program opens them (the tree's own
        // expanding, which switches the tabs, does not run).
        for (Group g : {kGroupPhase1, kGroupPhase2, kGroupPhase3, kGroupUnknown, kGroupAll})
            tree_.setExpanded(groupItems_[g], true);
    });
    onClick(kLoadOnlineTable, [this] { askAndLoadTable(true); });
    onClick(kSaveOfflineTable, [this] { saveTable(false); });
    onClick(kSaveOnlineTable, [this] { saveTable(true); });

    // Images.
    onClick(kLoadImages, [this] { loadImages(); });
    onClick(kSaveImages, [this] { saveImagesInPlace(); });
    onClick(kSaveImagesAs, [this] { saveImagesAs(); });
    onClick(kDumpChangedValue, [this] { dumpChangedValue(); });
    onClick(kEditId, [this] { editFwId(); });
    onClick(kSetPinOrder, [this] { setPinOrder(); });
    onClick(kParmCopy, [this] { copyParameters(); });
    setHandler(kImageCombo, ControlEvent::SelectionChanged, [this] { selectImage(controls_.current(kImageCombo)); });
    setHandler(kRxChip, ControlEvent::SelectionChanged, [this] {
        controller.selectRxChip(controls_.current(kRxChip));
        showImageTexts();
    });
    setHandler(kTxChip, ControlEvent::SelectionChanged, [this] {
        controller.selectTxChip(controls_.current(kTxChip));
        showImageTexts();
    });

    // Values.
    onClick(kCopyValueAllToDefault, [this] {
        if (!controller.isOfflineTableLoaded() || !controller.isBinLoaded() || !oneImageSelected())
            return;
        controller.copyValueAllToDefault();
    });
    onClick(kCopyDefaultAllToValue, [this] {
        if (controller.isOfflineTableLoaded() && controller.isBinLoaded())
            controller.copyDefaultAllToValue();
    });
    setHandler(kStartAddress, ControlEvent::TextChanged, [this] {
        // At most 14 characters are looked at, and a number of at most 10.
        const std::string text = controls_.text(kStartAddress).substr(0, 14);
        if (const std::optional<std::uint32_t> address = numbertext::leadingHex(text, 10))
            controller.startAddress = *address;
    });
    setHandler(kStartAddress, ControlEvent::FocusLost, [this] {
        if (!controller.checkAddressText(controls_.text(kStartAddress)))
            setItemText(kStartAddress, "");
    });
    setHandler(kFilter, ControlEvent::TextChanged, [this] { controller.setFilter(controls_.text(kFilter)); });

    // Burning and its settings.
    onClick(kBurnFirmware, [this] { burnImages(false); });
    onClick(kBurnParameter, [this] { burnImages(true); });
    onClick(kAutoBackUp, [this] {
        autoBack = controls_.isChecked(kAutoBackUp) ? 1 : 0;
        settings::OfflineToolKeys(offlineSettingsFile()).setAutoBack(autoBack);
    });
    onClick(kMtu, [this] {
        FwUpdateSettings& updates = controller.burnSettings();
        updates.mtu = controls_.isChecked(kMtu) ? 1 : 0;
        updates.save();
    });

    // Editing.
    onClick(kEditRecord, [this] {
        setChipIndexFromTableName();
        RegisterShowPage* page = commandPage();
        if (!page && !controls_.isChecked(kAllMode) && tabs_.current() < 0)
            page = RegisterShowPageFactory::pageOf(controller.favoritePage.get());
        if (page)
            page->editSelected();
    });
    onClick(kUndo, [this] { controller.undo(); });
    onClick(kRedo, [this] { controller.redo(); });
    onClick(kCopyRomToBin, [this] { controller.copyRomToBin(); });
    onClick(kAddRecord, [this] {
        if (RegisterShowPage* page = commandPage(); page && tabs_.current() >= 0)
            page->addCopyOfSelected();
    });
    onClick(kDeleteRecord, [this] {
        if (RegisterShowPage* page = commandPage(); page && tabs_.current() >= 0)
            page->deleteSelected();
    });

    // Favourites.
    onClick(kAddToFavorites, [this] {
        if (RegisterShowPage* page = commandPage())
            page->addToFavorites();
    });
    onClick(kRemoveFromFavorites, [this] { removeFromFavorites(); });
    onClick(kMyFavorites, [this] { toggleFavoritesView(); });

    onClick(kReset, [this] { resetDialog(); });
}

// ---------------------------------------------------------------------------
// Checks

bool CLundraxDlg::tableAndImageLoaded()
{
    if (controller.isOfflineTableLoaded() && controller.isBinLoaded())
        return true;
    prompt.show(kNeedTableAndImage);
    return false;
}

bool CLundraxDlg::oneImageSelected()
{
    if (controller.binSelection != 0)
        return true;
    prompt.show(kSelectOneImage);
    return false;
}

bool CLundraxDlg::chipIdsAgree() const
{
    const int images = static_cast<int>(controller.binNames.size());
    if (images == 0)
        return true;
    const std::string first = textOf(controller.getFwIdRecord(0).chipId);
    const bool masterOrSlave = !first.empty() && (first.back() == 'M' || first.back() == 'S');
    for (int j = 1; j < images; ++j) {
        const std::string id = textOf(controller.getFwIdRecord(j).chipId);
        const bool agrees = masterOrSlave ? id.size() == first.size() && id.compare(0, id.size() - 1, first, 0,
                                                                                     first.size() - 1) == 0
                                          : id == first;
        if (!agrees)
            return false;
    }
    return true;
}

RegisterShowPage* CLundraxDlg::commandPage() const
{
    if (controls_.isChecked(kAllMode))
        return pageArea_.shown.empty() ? nullptr : RegisterShowPageFactory::pageOf(pageArea_.shown.front());
    const int tab = tabs_.current();
    if (tab < 0 || tab >= static_cast<int>(pageArea_.shown.size()))
        return nullptr;
    return RegisterShowPageFactory::pageOf(pageArea_.shown[static_cast<std::size_t>(tab)]);
}

// ---------------------------------------------------------------------------
// Tables

bool CLundraxDlg::askAndLoadTable(bool online)
{
    const std::optional<std::string> path =
        prompt.openFile(online ? kLoadOnlineTitle : kLoadOfflineTitle, kTableFilter);
    if (!path)
        return false;
    enableAll(controls_, {kEditRecord, kUndo, kRedo}, false);
    loadTableAndRefresh(*path, online);
    return true;
}

bool CLundraxDlg::loadOfflineTableAndRefresh(const std::string& path)
{
    return loadTableAndRefresh(path, false);
}

bool CLundraxDlg::loadOnlineTableAndRefresh(const std::string& path)
{
    return loadTableAndRefresh(path, true);
}

void CLundraxDlg::unloadRefusedImages(const std::vector<int>& refused)
{
    if (refused.empty())
        return;
    controller.unloadImages(refused);
    for (auto it = refused.rbegin(); it != refused.rend(); ++it)
        imagePaths.erase(imagePaths.begin() + *it);
    resetImageCombo();
    for (const std::string& image : imagePaths)
        controls_.addItem(kImageCombo, platform::fileNameOfPath(image));
    controls_.enable(kImageCombo, !imagePaths.empty());
    // Without an image there is nothing to copy between images.
    if (imagePaths.empty())
        controls_.enable(kParmCopy, false);
    showCaption();
}

bool CLundraxDlg::loadTableAndRefresh(const std::string& path, bool online)
{
    // A RAM worker still running uses the records and pages that go now.
    waitForWorker();
    // The images an off-line table refuses go; the user is asked about
    // unsaved changes before anything changes, and No keeps everything.
    std::vector<int> refused;
    if (!online && controller.isBinLoaded() && !controller.confirmTableOverImages(path.c_str(), refused)) {
        enableAll(controls_, {kEditRecord, kUndo, kRedo}, true);
        return false;
    }
    tablePath = path;
    clearTabsAndTree(true);
    unloadRefusedImages(refused);
    const bool loaded =
        online ? controller.loadOnlineTable(path.c_str()) : controller.loadOfflineTable(path.c_str());
    const int nameField = online ? kOnlineTableName : kOfflineTableName;
    // Loaded or not, the image commands and the chip lists wait for an image;
    // images an off-line table read again get them back below.
    enableAll(controls_,
              {kCopyDefaultAllToValue, kCopyValueAllToDefault, kEditId, kSetPinOrder, kPinOrderLabel, kRxPinOrder,
               kTxPinOrder},
              false);
    controls_.resetItems(kRxChip);
    controls_.resetItems(kTxChip);

    if (!loaded) {
        setItemText(nameField, "");
        showCaption();
        showNoTableTexts(*this);
        enableAll(controls_, {kAllMode, kAddRecord, kDeleteRecord, kStartAddress}, false);
        prompt.show(kInvalidTable);
        return false;
    }

    setItemText(nameField, platform::fileNameOfPath(path));
    showCaption();
    char address[16];
    std::snprintf(address, sizeof address, "%x", controller.startAddress);
    setItemText(kStartAddress, address);
    setItemText(kMainCodeIdText, kMainCodeIdLabel + textOf(controller.mainCodeId));
    setItemText(kBuildTimeText, kBuildTimeLabel + textOf(controller.buildTime));
    setItemText(kFirmwareIdText, kFirmwareIdLabel);
    setItemText(kChipName, "");
    setItemText(kFwFileName, kFwFileNameLabel);

    enableAll(controls_, {kAllMode, kMyFavorites, kStartAddress}, true);
    onPaint();

    if (favoritesView_) {
        controls_.setChecked(kMyFavorites, false);
        favoritesView_ = false;
        pageArea_.favoriteVisible = false;
        notify(kTabControl);
    }

    buildTabsAndTree();
    controller.setFilter(controls_.text(kFilter));

    // A small screen shows one page only.
    if (prompt.workArea().height() <= 600) {
        controls_.setChecked(kAllMode, true);
        if (!allMode_)
            toggleAllMode();
    }

    enableAll(controls_, {kEditRecord, kUndo, kRedo}, true);
    if (online)
        enableAll(controls_, {kConnect, kCloseDevice, kReinitial, kWriteNewValue, kDumpChangedValue}, true);
    else if (controller.isBinLoaded()) {
        // The images, read again under the table, with the chosen one's
        // columns, texts, chips and panel as when it is chosen.
        showImageControls();
        controls_.enable(kImageCombo, true);
        controls_.setCurrent(kImageCombo, controller.binSelection);
        selectImage(controller.binSelection);
    }
    return true;
}

void CLundraxDlg::saveTable(bool online)
{
    const bool loaded = online ? controller.isOnlineTableLoaded() : controller.isOfflineTableLoaded();
    if (!loaded) {
        prompt.show(kNeedImage);
        return;
    }
    if (!online && !controller.validateTable())
        return;
    const bool csv = online ? controller.onlineTableIsCsv : controller.isOfflineTableCsv();
    const std::optional<std::string> path = askTablePath(prompt, csv);
    if (!path)
        return;
    // An on-line table read from a ".tbl" file is not written back.
    if (online && !csv)
        return;
    const bool written =
        online ? controller.writeOnlineTable(path->c_str()) : controller.writeOfflineTable(path->c_str());
    if (!written) {
        prompt.show(kCannotOpenFile);
        return;
    }
    setItemText(online ? kOnlineTableName : kOfflineTableName, platform::fileNameOfPath(*path));
    showCaption();
}

// ---------------------------------------------------------------------------
// Images

void CLundraxDlg::showImageTexts()
{
    showTextsOf(*this, controller.getSelectedBin(0));
}

void CLundraxDlg::fillChipCombos()
{
    const PinAssignmentChip* rx = controller.rxPins.currentChip();
    setItemText(kChipName, rx ? rx->name : "");
    fillChipCombo(controls_, kRxChip, controller.rxPins);
    fillChipCombo(controls_, kTxChip, controller.txPins);
}

void CLundraxDlg::loadImages()
{
    if (!controller.isOfflineTableLoaded()) {
        prompt.show(kNeedOfflineTable);
        return;
    }
    if (!controller.validateTable())
        return;
    const std::vector<std::string> files = prompt.openFiles(kLoadImagesTitle, kImageFilter);
    if (files.empty())
        return;
    // Loading reads every record's value of the image; a RAM worker must not
    // store records meanwhile.
    waitForWorker();
    controls_.enable(kImageCombo, true);

    for (const std::string& file : files) {
        // The first image refused ends the load; the images before it stay.
        if (!controller.checkBinMainCodeId(file.c_str()))
            break;
        const int loadedBefore = static_cast<int>(imagePaths.size());
        controller.setBinSelection(loadedBefore + 1);
        if (!controller.loadBin(file.c_str())) {
            controller.setBinSelection(0);
            break;
        }
        imagePaths.push_back(file);
        showCaption();
        controls_.addItem(kImageCombo, platform::fileNameOfPath(file));
        controls_.setCurrent(kImageCombo, loadedBefore + 1);
        controller.checkUsbDescId(file.c_str());

        showImageControls();

        controls_.setCurrent(kImageCombo, 0);
        controller.setBinSelection(0);
    }
    // "All bin files" is chosen again: every image's column shows.
    setImageColumnWidths(0);
}

void CLundraxDlg::showImageControls()
{
    showImageTexts();
    setItemText(kRxPinOrder, "");
    setItemText(kTxPinOrder, "");
    enableAll(controls_, {kAddRecord, kDeleteRecord, kStartAddress}, false);
    enableAll(controls_,
              {kCopyDefaultAllToValue, kCopyValueAllToDefault, kEditId, kSetPinOrder, kPinOrderLabel, kParmCopy}, true);
    fillChipCombos();
}

void CLundraxDlg::setImageColumnWidths(int selection)
{
    const int images = static_cast<int>(controller.binNames.size());
    for (ParameterPage* shown : pageArea_.shown) {
        RegisterShowPage* page = RegisterShowPageFactory::pageOf(shown);
        if (!page)
            continue;
        for (int i = 0; i < images; ++i) {
            const int column = page->binColumn(i);
            if (column >= 0)
                page->setColumnWidth(column,
                                     selection == 0 || i == selection - 1 ? RegisterShowPage::kBinColumnWidth : 0);
        }
    }
}

void CLundraxDlg::selectImage(int selection)
{
    if (selection < 0)
        return;
    setImageColumnWidths(selection);
    controller.setBinSelection(selection);
    const int image = controller.getSelectedBin(0);
    controller.selectChipsOf(image);
    selectCurrentChip(controls_, kRxChip, controller.rxPins);
    selectCurrentChip(controls_, kTxChip, controller.txPins);
    showImageTexts();

    if (selection == 0 || image < 0) {
        setItemText(kRxPinOrder, "");
        setItemText(kTxPinOrder, "");
        return;
    }
    auto panelText = [image](const std::vector<int>& perImage) {
        return image < static_cast<int>(perImage.size()) ? std::to_string(perImage[static_cast<std::size_t>(image)])
                                                         : std::string();
    };
    setItemText(kRxPinOrder, panelText(controller.panelHeightPerBin));
    setItemText(kTxPinOrder, panelText(controller.panelWidthPerBin));
}

void CLundraxDlg::saveImagesInPlace()
{
    if (!controller.isBinLoaded()) {
        prompt.show(kNeedImage);
        return;
    }
    const int count = static_cast<int>(controller.selectedBins.size());
    for (int i = 0; i < count; ++i) {
        const int image = controller.getSelectedBin(i);
        if (image < 0 || image >= static_cast<int>(imagePaths.size()))
            return;
        const std::string& path = imagePaths[static_cast<std::size_t>(image)];
        if (!controller.saveBin(path.c_str(), i)) {
            prompt.show("Save " + platform::fileNameOfPath(path) + " file failed! ");
            return;
        }
        showCaption();
        controller.readFwIdOfBin(image);
        showTextsOf(*this, image);
    }
}

void CLundraxDlg::saveImagesAs()
{
    if (!controller.isBinLoaded()) {
        prompt.show(kNeedImage);
        return;
    }
    if (controller.binSelection != 0)
        saveOneImageAs();
    else
        saveAllImagesAs();
}

void CLundraxDlg::saveOneImageAs()
{
    const std::string suggested = controller.makeFwFileName(false) + ".bin";
    const std::optional<std::string> path = prompt.saveFile(kSaveAsTitle, kImageOrHeaderFilter, "bin", suggested);
    if (!path)
        return;
    // The extension of the file chosen decides, as typed.
    const std::string extension = platform::extensionOfPath(*path);
    if (extension == "h") {
        if (!controller.saveHeader(path->c_str())) {
            prompt.show(kSaveHeaderFailed);
            return;
        }
        prompt.show("Save Header file \"" + *path + "\" success!");
    } else if (extension == "bin") {
        if (!controller.saveBin(path->c_str(), 0)) {
            prompt.show(kSaveBinFailed);
            return;
        }
    } else {
        return;
    }
    showCaption();
    controller.readFwId();
    showImageTexts();
}

std::optional<std::vector<std::string>> CLundraxDlg::saveAllTargets(const std::string& base)
{
    // Asked with the build time kept: the check writes nothing into a working
    // copy. Saving stamps the build time itself.
    std::vector<std::string> targets;
    std::vector<std::filesystem::path> files;
    const int images = static_cast<int>(controller.binNames.size());
    for (int i = 0; i < images; ++i) {
        // A working copy cut short (or grown) by another program would save a
        // broken image: no image is saved then.
        if (!controller.checkWorkingCopySize(i))
            return std::nullopt;
        std::string name = controller.makeFwFileNameOfBin(true, i);
        if (name.empty()) {
            prompt.show("The suggested file name of " + controller.binNames[static_cast<std::size_t>(i)]
                        + " is empty; nothing was saved.");
            return std::nullopt;
        }
        if (name.rfind(kSuggestedNamePrefix, 0) == 0)
            name.erase(0, std::strlen(kSuggestedNamePrefix));
        const std::string target = base + "_" + name + ".bin";
        // The folder's file system would refuse each such save alike.
        if (platform::fileNameOfPath(target).size() > kLongestFileName) {
            prompt.show("The file name for " + controller.binNames[static_cast<std::size_t>(i)]
                        + " would be longer than " + std::to_string(kLongestFileName) + " bytes; nothing was saved.");
            return std::nullopt;
        }
        // One file under two spellings counts as the same name.
        const std::filesystem::path file = std::filesystem::path(target).lexically_normal();
        if (std::find(files.begin(), files.end(), file) != files.end()) {
            prompt.show("Two images would be saved as " + target + "; nothing was saved.");
            return std::nullopt;
        }
        targets.push_back(target);
        files.push_back(file);
    }
    return targets;
}

void CLundraxDlg::saveAllImagesAs()
{
    if (!chipIdsAgree()) {
        prompt.show(kChipIdsDiffer);
        return;
    }
    const std::optional<std::string> path = prompt.saveFile(kSaveAsTitle, kImageFilter, "", "");
    if (!path || platform::extensionOfPath(*path) != "bin")
        return;
    // Each image goes beside the chosen name, the chosen name's extension
    // replaced by "_" and the image's suggested name. Every name is checked
    // before the first image is written, so that no image replaces another.
    const std::optional<std::vector<std::string>> targets = saveAllTargets(platform::pathWithoutExtension(*path));
    if (!targets)
        return;
    const int images = static_cast<int>(targets->size());
    for (int i = 0; i < images; ++i) {
        const std::string& target = (*targets)[static_cast<std::size_t>(i)];
        if (!controller.saveBin(target.c_str(), i)) {
            prompt.show(kSaveBinFailed);
            continue;
        }
        showCaption();
        controller.readFwIdOfBin(i);
        const BinDisplayText texts = controller.getBinDisplayText(controller.getSelectedBin(0));
        setItemText(kFirmwareIdText, texts.fwIdText);
        setItemText(kChipName, texts.chipText);
    }
}

void CLundraxDlg::dumpChangedValue()
{
    if (!controller.isDeviceOpen())
        return;
    const bool csv = controller.onlineTableIsCsv;
    const std::optional<std::string> path = askTablePath(prompt, csv);
    if (!path || !csv)
        return;
    if (controller.dumpChangedValues(path->c_str()) == -1)
        prompt.show(kCannotOpenFile);
}

// ---------------------------------------------------------------------------
// The identity, pin order and parameter copies, through their dialogs

void CLundraxDlg::editFwId()
{
    if (!tableAndImageLoaded())
        return;
    // A working copy of another size takes no identity, as it takes no
    // save: it is refused before the dialog opens.
    if (!controller.copiesKeepSize(controller.selectedBins))
        return;
    // The dialog starts from the current image (with all images: the first).
    const int current = controller.getSelectedBin(0);
    const FwIdRecord given = controller.getFwIdRecord(current);
    FwIdEditForm form(prompt);
    form.setRecord(given);
    form.setChipModel(controller.getChipModel());
    form.setBuildCount(controller.getBuildCount(current));

    if (controller.binSelection != 0) {
        if (prompt.runModal(form) != PromptAnswer::Ok)
            return;
        // OK with nothing changed writes nothing: the image keeps the bytes
        // its identity does not read (0xFF padding, a 0 between letters),
        // and gets no change to save.
        if (form.getRecord() == given)
            return;
        controller.writeFwId(form.getRecord());
        controller.readFwId();
        showImageTexts();
        return;
    }

    if (!chipIdsAgree()) {
        prompt.show(kChipIdsDiffer);
        return;
    }
    if (prompt.runModal(form) != PromptAnswer::Ok)
        return;
    // Every image takes the first one's shared fields; one that holds them
    // already (the first, when nothing was changed) is not written.
    const FwIdRecord edited = form.getRecord();
    const int images = static_cast<int>(controller.binNames.size());
    for (int i = 0; i < images; ++i) {
        const int image = controller.getSelectedBin(i);
        controller.selectChipsOf(image);
        controller.writeFwIdCommonFields(edited, image);
        controller.readFwIdOfBin(image);
    }
    showImageTexts();
}

void CLundraxDlg::setPinOrder()
{
    if (!tableAndImageLoaded() || !oneImageSelected())
        return;
    PinOrderSetForm form(controller);
    if (prompt.runModal(form) != PromptAnswer::Ok)
        return;
    controller.setRxPinOrder(form.getRxOrderText());
    controller.setTxPinOrder(form.getTxOrderText());
}

void CLundraxDlg::copyParameters()
{
    ParameterCopyForm form(controller);
    if (prompt.runModal(form) != PromptAnswer::Ok)
        return;
    // Without a source image there is nothing to copy from.
    if (form.getSourceIndex() < 0)
        return;
    controller.copyParamGroups(form.getSourceIndex(), form.getDestinations(), form.getGroupNames());
}

// ---------------------------------------------------------------------------
// Burning

void CLundraxDlg::burnImages(bool paramOnly)
{
    if (!controller.isBinLoaded()) {
        prompt.show(kImageNotRead);
        return;
    }
    controller.burn(autoBack != 0, paramOnly);
    if (autoBack != 0)
        setItemText(kBackUpPath, controller.binFolder);
}

// ---------------------------------------------------------------------------
// Favourites

void CLundraxDlg::removeFromFavorites()
{
    if (controls_.isChecked(kAllMode) || tabs_.current() >= 0) {
        if (RegisterShowPage* page = commandPage())
            page->removeFromFavorites();
        return;
    }
    // The favourites view: its page shows what is left.
    if (RegisterShowPage* favorites = RegisterShowPageFactory::pageOf(controller.favoritePage.get())) {
        favorites->removeFromFavorites();
        favorites->reload();
    }
}

void CLundraxDlg::toggleFavoritesView()
{
    controls_.setChecked(kAllMode, false);
    allMode_ = false;
    favoritesView_ = !favoritesView_;
    if (!favoritesView_) {
        pageArea_.favoriteVisible = false;
        notify(kTabControl);
        buildTabsAndTree();
        return;
    }
    clearTabsAndTree(true);
    ParameterPage* favorites = controller.favoritePage.get();
    if (!favorites)
        return;
    favorites->reload();
    setColumn0Width(favorites);
    pageArea_.favoriteInTabs = true;
    layoutPages();
    pageArea_.favoriteVisible = true;
    notify(kTabControl);
}

// ---------------------------------------------------------------------------
// Reset

void CLundraxDlg::resetDialog()
{
    // Everything a RAM worker uses goes.
    waitForWorker();
    enableAll(controls_, {kEditRecord, kUndo, kRedo, kParmCopy}, false);
    setItemText(kOfflineTableName, "");
    setItemText(kOnlineTableName, "");
    showNoTableTexts(*this);
    enableAll(controls_, {kEditId, kMyFavorites, kAllMode}, false);

    resetImageCombo();

    clearTabsAndTree(true);
    imagePaths.clear();
    controller.reset();
    closeDeviceAndClear();
    // The caption names no table any more.
    showCaption();
}
