// Editing one record through the page's edit form: the form is filled from
// the record, run modally through the prompt, and on OK copied into the
// record, which goes to the controller as one undoable edit.

#include "app/model/pages/RegisterShowPage.h"

#include "app/model/controller/FwRecordController.h"
#include "app/model/records/FwRecordTable.h"
#include "app/model/text/NumberText.h"
#include "app/model/settings/SettingsKeys.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kSpecialYShift = "I2CMultiSlaveYShift";

// Names that stand for the same parameter in the two kinds of table; an image
// value set on one is given to the other too.
const char* const kAliases[][2] = {
    {"WIDTH", "PanelLength[AXIS_NUM][0]"},
    {"HEIGHT", "PanelLength[AXIS_NUM][1]"},
    {"USB_PID", "usb_PID"},
    {"USB_VID", "usb_VID"},
    {"I2C_SLV_ADDRESS", "I2C_SLV_ADDR"},
    {"TARGET_VOLTAGE", "TargetVoltage"},
};

const char* aliasOf(const char* name)
{
    for (const auto& pair : kAliases) {
        if (std::strcmp(name, pair[0]) == 0)
            return pair[1];
        if (std::strcmp(name, pair[1]) == 0)
            return pair[0];
    }
    return nullptr;
}

bool uneditableGroup(const char* group)
{
    return std::strcmp(group, "DefineTable") == 0 || std::strcmp(group, "DefineData") == 0;
}

std::string decimal(int v)
{
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    return text;
}

} // namespace

void RegisterShowPage::editSelected()
{
    const bool online = controller_ && controller_->isOnlineTableLoaded();
    if (online)
        controller_->disableReportToOs();
    editParameter();
    if (online)
        controller_->enableReportToOs();
}

void RegisterShowPage::editParameter()
{
    settingDlg_.resetForEdit();
    settingDlg_.setShowRamValues(deviceOpen_);
    settingDlg_.setEditFlags(onlineTableLoaded_, offlineTableLoaded_, binLoaded_);
    const int row = grid_.firstSelected();
    if (row < 0 || !controller_)
        return;
    const int serial = serialOf(row);
    int index = controller_->indexOfSerialNum(serial);
    if (index < 0)
        return;
    const FwRecord record = controller_->getRecord(index);
    if (uneditableGroup(record.group)) {
        prompt_.show("The Param. is uneditable!!");
        return;
    }
    // The table's copy is refreshed from the device; the form shows the
    // record as it was taken.
    controller_->readRecordFromRam(index, false);
    fillEditForm(record);
    if (prompt_.runModal(settingDlg_) != PromptAnswer::Ok)
        return;
    // The record may have moved while the form was open.
    index = controller_->indexOfSerialNum(serial);
    if (index < 0)
        return;
    FwRecord edited = controller_->getRecord(index);
    applyDialog(edited);
    controller_->readParamFromRam(edited, false);
    controller_->editRecord(index, edited);
    if (settingDlg_.getDescription() == kSpecialYShift)
        controller_->setSpecialParamIndex(kSpecialYShift, index);
}

void RegisterShowPage::fillEditForm(const FwRecord& record)
{
    ParameterSettingForm& f = settingDlg_;
    f.setType(record.type);
    f.setName(record.name);
    f.setAddress(record.onlineAddress);
    f.setByteOffset(decimal(record.byteOffset));
    f.setByteLength(decimal(record.byteLength));
    f.setNewValue(record.newValue);
    f.setCurrentValue(record.currentValue);
    f.setPastValue(record.pastValue);
    f.setDescription(record.description);
    if (!record.values.empty() && controller_) {
        const int current = controller_->getSelectedBin(0);
        if (current >= 0 && current < static_cast<int>(record.values.size()))
            f.setBinValue(record.values[static_cast<std::size_t>(current)]);
        // The Bin Value goes into the images that hold a value of the record.
        f.setBinValueBits(controller_->imageFieldBits(record));
        std::vector<OrderPins> pins;
        for (const int b : controller_->selectedBins) {
            if (b >= 0 && b < static_cast<int>(record.values.size())) {
                if (const std::optional<OrderPins> p = controller_->orderPinsOf(record, b))
                    pins.push_back(*p);
            }
        }
        f.setBinValuePins(std::move(pins));
    }
    if (controller_)
        f.setDefaultPins(controller_->defaultPinsOf(record));
    f.setDefaultValue(record.defaultValue);
}

void RegisterShowPage::applyDialog(FwRecord& record)
{
    const ParameterSettingForm& f = settingDlg_;
    setText(record.type, f.getType().c_str());
    setText(record.name, f.getName().substr(0, ParameterSettingForm::kNameLimit).c_str());
    setText(record.onlineAddress, f.getAddress().c_str());
    setText(record.newValue, f.getNewValue().c_str());
    setText(record.currentValue, f.getCurrentValue().c_str());
    setText(record.pastValue, f.getPastValue().c_str());
    setText(record.description, f.getDescription().substr(0, ParameterSettingForm::kDescriptionLimit).c_str());
    record.byteLength = numbertext::leadingDecimal(f.getByteLength());
    record.byteOffset = numbertext::leadingDecimal(f.getByteOffset());
    record.changed = !f.getNewValue().empty();
    if (controller_) {
        const int value = f.getBinValue();
        const std::vector<int> selected = controller_->selectedBins;
        for (int b : selected) {
            // A record without a value for the image (one only the on-line
            // table knows) is not given one.
            if (b < 0 || b >= static_cast<int>(record.values.size()))
                continue;
            record.values[static_cast<std::size_t>(b)] = value;
            if (settings::OfflineToolKeys(settingsFile()).channelOverStdWarning()) {
                if (std::strcmp(record.name, "ItoLines") == 0 && value > controller_->maxItoLine)
                    prompt_.show("The value > MAX_ITO_LINE");
                else if (std::strcmp(record.name, "PanelLength[AXIS_NUM][0]") == 0 && value > controller_->maxWSize)
                    prompt_.show("The value > MAX_W_SIZE");
                else if (std::strcmp(record.name, "PanelLength[AXIS_NUM][1]") == 0 && value > controller_->maxHSize)
                    prompt_.show("The value > MAX_H_SIZE");
            }
            if (const char* alias = aliasOf(record.name))
                controller_->getRecordTable()->setValueByName(alias, value);
        }
    }
    // A default typed here is also the default the table is saved with, in
    // the table's own numbering.
    if (f.getDefaultValue() != record.defaultValue) {
        record.defaultValue = f.getDefaultValue();
        if (controller_)
            record.tableDefault = controller_->tableDefaultOf(record, record.defaultValue);
    }
}
