#pragma once

// The logic of the dialog "Set Pin Order" (dialog 142): it shows the Rx and
// Tx pin orders of the current image as texts, helps to write them with the
// range buttons, and hands both texts to the main dialog's "Set Value", which
// passes them to FwRecordController::setRxPinOrder and setTxPinOrder (which
// parse and check them; the form does not).
//
// Use: construct it over the controller, run it modally
// (UserPrompt::runModal); on OK take getRxOrderText and getTxOrderText. Its
// view (app/ui/PinOrderSetDlg) calls initDialog when it opens, forwards
// typing and the buttons; a test plays the user on the form the same way.

#include "app/model/UserPrompt.h"

#include <optional>
#include <string>
#include <vector>

class FwRecordController;

// The fields, numbered as the dialog's controls.
enum class PinOrderField : int {
    RxOrder = 1034,   // several lines
    TxOrder = 1035,   // several lines
    FirstRx = 1037,   // integer
    LastRx = 1038,    // integer
    FirstTx = 1039,   // integer
    LastTx = 1040,    // integer
};

class PinOrderSetForm : public ModalForm {
public:
    static constexpr int kDialogId = 142;
    static constexpr const char* kCaption = "Set Pin Order";
    static constexpr int kAutoAssignButton = 1073;    // "Auto Assign", Rx row
    static constexpr int kFirstAssignButton = 1074;   // "First Assign", Tx row
    static constexpr int kAddButton = 1075;           // "Add", Tx row
    static constexpr int kFieldCount = 6;
    // A range longer than this many pins (the most a chip table has) is
    // refused.
    static constexpr long long kMaxRangePins = 300;
    // What the toolkit says when a number field holds no integer at OK.
    static constexpr const char* kNotAnInteger = "Please enter an integer.";

    // Every field in the order the dialog lays them out.
    static const std::vector<PinOrderField>& fields();
    // The field's label as the dialog spells it.
    static const char* labelOf(PinOrderField field);
    static bool isNumberField(PinOrderField field);
    // The caption of a button.
    static const char* captionOf(int button);

    // The numbers first, first + 1, ..., last, joined with ", " ("3, 4, 5");
    // empty when last < first. Nothing when the range holds more than
    // kMaxRangePins numbers.
    static std::optional<std::string> rangeText(int first, int last);
    // The values joined with ", ".
    static std::string joinValues(const std::vector<int>& values);

    // The controller must outlive the form; nothing is read from it before
    // initDialog. Messages go through the controller's prompt.
    explicit PinOrderSetForm(const FwRecordController& controller);

    // ---- The dialog ----
    // Opening the dialog: first 0 and last 255 in both rows; the Rx text
    // from the "ITOOrder" page's values of the current image (as many as its
    // panel height, or as there are), the Tx text from the "TxOrder" page's
    // (panel width).
    void initDialog();
    const std::string& fieldText(PinOrderField field) const;
    // The user typed into the field.
    void setFieldText(PinOrderField field, const std::string& text);

    // "Auto Assign": the Rx text := the range of the Rx row's numbers.
    void autoAssign();
    // "First Assign": the Tx text := the range of the Tx row's numbers.
    void firstAssign();
    // "Add": the Tx text gets ", " and the range of the Tx row's numbers
    // appended (the ", " also when it was empty).
    void add();
    // A button by id; false for an id that is none.
    bool buttonClicked(int button);

    // "Set Value": both texts are taken from their fields; true, and the
    // dialog ends with OK. False, after kNotAnInteger, while a number field
    // holds no integer; the dialog stays open.
    bool okClicked();

    // ---- The result, read by the caller after OK ----
    std::string getRxOrderText() const { return rxOrderText_; }
    std::string getTxOrderText() const { return txOrderText_; }

private:
    std::string& text(PinOrderField field);
    // The number a field holds (decimal; 0 when it is none).
    int numberIn(PinOrderField field) const;

    const FwRecordController& controller_;
    std::string rxOrderText_;
    std::string txOrderText_;
    std::vector<std::string> texts_;
};
