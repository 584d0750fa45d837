/*
 * Drives a firmware ID edit form the way a user would and compares its field texts, the stored
 * record and the messages shown. The fixture loads a record, opens the form, types into a field
 * and then leaves it or presses OK; the fake prompt collects the messages for comparison. Typed
 * text reaches the record when the field is left or confirmed with OK, not while typing. Expected
 * records are built by changing a copy of the starting record, so a side effect on another item
 * fails the comparison too. The form and the prompt are shared by the cases of a test, which is
 * why the table loops clear the prompt and reopen the form.
 */
#include "app/model/images/ChipModel.h"
#include "app/model/dialogs/FwIdEditForm.h"
#include "tests/app/model/dialogs/DialogFormsTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <cstdio>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using F = FwIdField;

// Every item of a record, for comparisons that show what differs.
std::string describe(const FwIdRecord& r)
{
    // std::hex stays in force for the whole stream, so the numbers in the text are hexadecimal.
    // strnlen stops at the array's size, which keeps the read inside a character item that is
    // filled to its end without a terminator.
    std::ostringstream out;
    out << std::hex << "build " << r.buildYear << "-" << r.buildMonth << "-" << r.buildDay << " " << r.buildHour
        << ":" << r.buildMinute << " chip '" << std::string(r.chipId, strnlen(r.chipId, sizeof r.chipId))
        << "' vendor '" << std::string(r.itoVendor, strnlen(r.itoVendor, sizeof r.itoVendor)) << "' size '"
        << std::string(r.itoSize, strnlen(r.itoSize, sizeof r.itoSize)) << "' task " << r.taskId << " type "
        << r.chipType << " version " << r.versionId << "." << r.minorVersionId << " attribute '"
        << std::string(r.attribute, strnlen(r.attribute, sizeof r.attribute)) << "' vid " << r.vid << " pid "
        << r.pid << " rev " << r.revId << " hvdd " << r.hvddChipId << " setting " << r.fwSettingId;
    return out.str();
}

// Holds one form and its prompt per test. GoogleTest builds a new fixture for each TEST_F, so
// nothing typed in one test reaches the next.
class FwIdEditFormTest : public ::testing::Test {
protected:
    // Can be called again on the same form: the table loops use it to put a fresh record over
    // whatever the last case left behind.
    void open(int chipModel = kChipVyl, const FwIdRecord& record = sampleRecord())
    {
        // Record, chip model and build count go in before initDialog, which then shows them in the
        // fields. The chip model also selects the limit that the minor version is checked against.
        form.setRecord(record);
        form.setChipModel(chipModel);
        form.setBuildCount(42);
        form.initDialog();
    }

    // The user types `text` into the field and leaves it.
    bool leave(F field, const std::string& text)
    {
        // Setting the text checks nothing by itself. The check runs in focusOut, whose result says
        // whether the text was accepted.
        form.setFieldText(field, text);
        return form.focusOut(field);
    }

    // Declared before the form because members are built in declaration order and the form's
    // constructor takes the prompt.
    FakeUserPrompt prompt;
    FwIdEditForm form{prompt};
};

} // namespace

// Pins the display formats: Task ID, VID, PID and RevID take four hexadecimal digits and the two
// version fields take two, so version 1 reads "01".
TEST_F(FwIdEditFormTest, OpeningShowsTheRecordWithHexadecimalFieldsInUpperCase)
{
    open();
    const std::vector<std::pair<F, std::string>> shown = {
        {F::ChipId, "VY200S"}, {F::ChipType, "SLV1"},   {F::HvddChipId, "Nolk"}, {F::BuildCount, "42"},
        {F::TaskId, "12AB"},   {F::ItoVendor, "QXO"},   {F::ItoSize, " 5.5"},    {F::VersionId, "01"},
        {F::MinorVersionId, "03"}, {F::Attribute, "D"}, {F::Vid, "4C44"},        {F::Pid, "5678"},
        {F::RevId, "0103"},    {F::FwSettingId, "BEEF"},
    };
    // The enum value is streamed as an int so that a failure names the field.
    for (const auto& [field, text] : shown)
        EXPECT_EQ(form.fieldText(field), text) << static_cast<int>(field);
    // These two texts have getters of their own, which must agree with the fields of the same
    // meaning.
    EXPECT_EQ(form.itoSizeText(), " 5.5");
    EXPECT_EQ(form.versionText(), "01");
    // Collected in the order of fields(), so the comparison below pins the order of the editable
    // fields as well as which ones they are.
    std::vector<F> editable;
    for (F f : FwIdEditForm::fields()) {
        if (FwIdEditForm::isEditable(f))
            editable.push_back(f);
    }
    EXPECT_EQ(editable, (std::vector<F>{F::TaskId, F::ItoVendor, F::ItoSize, F::VersionId, F::MinorVersionId,
                                        F::Attribute, F::Pid}));
    EXPECT_TRUE(prompt.texts().empty());
}

// Chip type 1 has a name of its own, and 2 to 25 read as "SLV" with the number less 2: 2 gives
// "SLV0" and 25 gives "SLV23". The values just outside, 0 and 26, show as plain numbers. An HVDD
// id without a name reads "None".
TEST_F(FwIdEditFormTest, CascadeHvddAndItoSizeNames)
{
    struct Case {
        int chipType;
        int hvdd;
        const char* itoSize;
        const char* type;
        const char* hvddName;
        const char* sizeShown;
    };
    // A size of three characters gets a point before its last one: " 55" shows as " 5.5" and "123"
    // as "12.3". Shorter sizes such as "7" and "12" are shown as they are.
    const std::vector<Case> cases = {
        {1, 32, " 55", "MST", "Mirt", " 5.5"},  {2, 48, "123", "SLV0", "Nolk", "12.3"},
        {25, 0, "7", "SLV23", "None", "7"},     {0, 33, "", "0", "None", ""},
        {26, 16, "12", "26", "None", "12"},
    };
    // The same form is reopened for each row, so a text left over from the previous record would
    // fail here.
    for (const Case& c : cases) {
        FwIdRecord r = sampleRecord();
        r.chipType = c.chipType;
        r.hvddChipId = c.hvdd;
        put(r.itoSize, c.itoSize);
        open(kChipVyl, r);
        EXPECT_EQ(form.fieldText(F::ChipType), c.type) << c.chipType;
        EXPECT_EQ(form.fieldText(F::HvddChipId), c.hvddName) << c.hvdd;
        EXPECT_EQ(form.fieldText(F::ItoSize), c.sizeShown) << c.itoSize;
        EXPECT_EQ(form.itoSizeText(), c.sizeShown) << c.itoSize;
    }
    // A new form's record: empty but for the attribute.
    FwIdEditForm fresh(prompt);
    // Opened without setRecord, so the fields show what the constructor left in the record. A zero
    // Task ID still shows its four digits, while an empty size stays empty.
    fresh.initDialog();
    EXPECT_EQ(fresh.fieldText(F::Attribute), "D");
    EXPECT_EQ(fresh.fieldText(F::ItoSize), "");
    EXPECT_EQ(fresh.fieldText(F::TaskId), "0000");
}

// Leaves one field per row and checks five results: acceptance, message, the text left in the
// field, the whole record and, for the version fields, the RevID shown. An accepted text stays as
// typed, even "ffff" or " 10 ", while a refused one is replaced by the record's value.
TEST_F(FwIdEditFormTest, EachFieldsLimitsMessagesAndRestoredTexts)
{
    struct Case {
        F field;
        int chipModel;
        std::string typed;
        bool accepted;
        std::string message;                           // empty: none
        std::string shown;                             // the field afterwards
        std::function<void(FwIdRecord&)> change;       // the record afterwards
    };
    // For rows where the record must stay as it was. That covers refusals and also "zz" in a
    // version field, which is accepted but changes neither the version nor RevID, unlike in Task
    // ID, where it stores 0.
    const auto none = [](FwIdRecord&) {};
    const std::string vendor = FwIdEditForm::kVendorTooLong;
    const std::string size = FwIdEditForm::kSizeTooLong;
    const std::string task = FwIdEditForm::kTaskIdTooLarge;
    const std::string version = FwIdEditForm::kVersionTooLarge;
    const std::string kez = FwIdEditForm::kMinorTooLargeKez;
    const std::string vyl = FwIdEditForm::kMinorTooLargeVyl;
    const std::string pid = FwIdEditForm::kPidTooLarge;
    // With this model the minor version has no upper limit, so "100", refused on the other two, is
    // accepted.
    const int other = 7;   // neither Kez nor Vyl
    // The size is stored as three characters without the point: "5.5" becomes " 55", "7" becomes "
    // 70" and "12.3" becomes "123". The long Task IDs guard against cut-off values: "100000001"
    // would read as 1 if only its low 32 bits were kept, and must be refused instead. The overlong
    // attribute stays whole in the field although the record keeps 49 characters.
    const std::vector<Case> cases = {
        // ITO vendor: up to four characters.
        {F::ItoVendor, kChipVyl, "ABCD", true, "", "ABCD", [](FwIdRecord& r) { put(r.itoVendor, "ABCD"); }},
        {F::ItoVendor, kChipVyl, "", true, "", "", [](FwIdRecord& r) { put(r.itoVendor, ""); }},
        {F::ItoVendor, kChipVyl, "ABCDE", false, vendor, "QXO", none},
        {F::ItoVendor, kChipVyl, "ABCDEFGHIJKL", false, vendor, "QXO", none},
        // ITO size: 0 to 99 with at most one digit after an optional ".".
        {F::ItoSize, kChipVyl, "5.5", true, "", "5.5", [](FwIdRecord& r) { put(r.itoSize, " 55"); }},
        {F::ItoSize, kChipVyl, " 9.5", true, "", " 9.5", [](FwIdRecord& r) { put(r.itoSize, " 95"); }},
        {F::ItoSize, kChipVyl, "12.3", true, "", "12.3", [](FwIdRecord& r) { put(r.itoSize, "123"); }},
        {F::ItoSize, kChipVyl, "7", true, "", "7", [](FwIdRecord& r) { put(r.itoSize, " 70"); }},
        {F::ItoSize, kChipVyl, "7.", true, "", "7.", [](FwIdRecord& r) { put(r.itoSize, " 70"); }},
        {F::ItoSize, kChipVyl, "0", true, "", "0", [](FwIdRecord& r) { put(r.itoSize, " 00"); }},
        {F::ItoSize, kChipVyl, "", false, FwIdEditForm::kSizeEmpty, " 5.5", none},
        {F::ItoSize, kChipVyl, "12.34", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, "1.23", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, "123", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, "-1.5", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, "+1.5", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, ".5", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, "5.x", false, size, " 5.5", none},
        {F::ItoSize, kChipVyl, "abc", false, size, " 5.5", none},
        // Task ID: hexadecimal up to FFFF; no number at all reads as 0.
        {F::TaskId, kChipVyl, "FFFF", true, "", "FFFF", [](FwIdRecord& r) { r.taskId = 0xFFFF; }},
        {F::TaskId, kChipVyl, "ffff", true, "", "ffff", [](FwIdRecord& r) { r.taskId = 0xFFFF; }},
        {F::TaskId, kChipVyl, "0x1f", true, "", "0x1f", [](FwIdRecord& r) { r.taskId = 0x1F; }},
        {F::TaskId, kChipVyl, " 10 ", true, "", " 10 ", [](FwIdRecord& r) { r.taskId = 0x10; }},
        {F::TaskId, kChipVyl, "zz", true, "", "zz", [](FwIdRecord& r) { r.taskId = 0; }},
        {F::TaskId, kChipVyl, "", true, "", "", [](FwIdRecord& r) { r.taskId = 0; }},
        {F::TaskId, kChipVyl, "10000", false, task, "12AB", none},
        {F::TaskId, kChipVyl, "-1", false, task, "12AB", none},
        {F::TaskId, kChipVyl, "100000001", false, task, "12AB", none},
        {F::TaskId, kChipVyl, "FFFFFFFFFFFF0001", false, task, "12AB", none},
        // Version ID: below 0x100; RevID follows.
        {F::VersionId, kChipVyl, "2", true, "", "2",
         [](FwIdRecord& r) {
             // RevID carries the version in its high byte and the minor version in its low byte:
             // version 2 with the sample's minor version 3 gives 0x0203.
             r.versionId = 2;
             r.revId = 0x0203;
         }},
        {F::VersionId, kChipVyl, "ff", true, "", "ff",
         [](FwIdRecord& r) {
             // 0xFF is the largest version accepted and fills the high byte of RevID; the minor
             // version 3 stays below it.
             r.versionId = 0xFF;
             r.revId = 0xFF03;
         }},
        {F::VersionId, kChipVyl, "zz", true, "", "zz", none},
        {F::VersionId, kChipVyl, "100", false, version, "01", none},
        {F::VersionId, kChipVyl, "-2", false, version, "01", none},
        // Minor version: below 0x10 on Kez, 0x100 on Vyl, else unlimited.
        {F::MinorVersionId, kChipKez, "F", true, "", "F",
         [](FwIdRecord& r) {
             // 0xF is the largest minor version for this chip model. The version 1 in the high
             // byte is untouched, giving 0x010F.
             r.minorVersionId = 0xF;
             r.revId = 0x010F;
         }},
        {F::MinorVersionId, kChipKez, "10", false, kez, "03", none},
        {F::MinorVersionId, kChipKez, "-1", false, kez, "03", none},
        {F::MinorVersionId, kChipVyl, "FF", true, "", "FF",
         [](FwIdRecord& r) {
             r.minorVersionId = 0xFF;
             r.revId = 0x01FF;
         }},
        {F::MinorVersionId, kChipVyl, "100", false, vyl, "03", none},
        {F::MinorVersionId, other, "100", true, "", "100",
         [](FwIdRecord& r) {
             // A minor version of 0x100 reaches into the high byte, where the version 1 has
             // already set the same bit. RevID is therefore 0x0100; adding the two parts would
             // give 0x0200.
             r.minorVersionId = 0x100;
             r.revId = 0x0100;
         }},
        {F::MinorVersionId, kChipKez, "zz", true, "", "zz", none},
        // Attribute: never refused, up to 49 characters kept.
        {F::Attribute, kChipVyl, "Release", true, "", "Release", [](FwIdRecord& r) { put(r.attribute, "Release"); }},
        {F::Attribute, kChipVyl, std::string(60, 'a'), true, "", std::string(60, 'a'),
         [](FwIdRecord& r) { put(r.attribute, std::string(49, 'a').c_str()); }},
        // PID: hexadecimal up to FFFF.
        {F::Pid, kChipVyl, "FFFF", true, "", "FFFF", [](FwIdRecord& r) { r.pid = 0xFFFF; }},
        {F::Pid, kChipVyl, "10000", false, pid, "5678", none},
        {F::Pid, kChipVyl, "-1", false, pid, "5678", none},
        // Read-only fields have no check.
        {F::RevId, kChipVyl, "9999", true, "", "9999", none},
    };
    // Rows don't build on each other. Clearing the prompt and reopening with the sample record
    // undo what the previous row typed, stored or reported.
    for (const Case& c : cases) {
        prompt.clear();
        open(c.chipModel);
        const std::string what = std::to_string(static_cast<int>(c.field)) + " '" + c.typed + "'";
        EXPECT_EQ(leave(c.field, c.typed), c.accepted) << what;
        // Compares the whole list of messages, so a second message for the same refusal fails as
        // well as a missing one.
        EXPECT_EQ(prompt.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << what;
        EXPECT_EQ(form.fieldText(c.field), c.shown) << what;
        // The expected record starts from the sample and takes the row's change, so an item that
        // the row doesn't mention must still have its sample value.
        FwIdRecord expected = sampleRecord();
        c.change(expected);
        EXPECT_EQ(describe(form.getRecord()), describe(expected)) << what;
        // RevID is shown in a field of its own, which must follow a version change without being
        // left itself. The row that types into RevID is excluded, since that field then shows the
        // typed "9999" and not the record's value.
        if (c.field == F::VersionId || c.field == F::MinorVersionId) {
            // Four hexadecimal digits and the terminator fit in the eight characters.
            char rev[8];
            std::snprintf(rev, sizeof rev, "%04X", expected.revId);
            EXPECT_EQ(form.fieldText(F::RevId), rev) << what;
        }
    }
}

// Accepts new values first and then refuses others, to tell the record's present value apart from
// the text shown at opening.
TEST_F(FwIdEditFormTest, ARefusalShowsTheValueTheRecordHolds)
{
    open(kChipKez);
    // ASSERT stops the test here if a value isn't taken, because the expectations that follow rest
    // on these six.
    ASSERT_TRUE(leave(F::VersionId, "2"));
    ASSERT_TRUE(leave(F::MinorVersionId, "5"));
    ASSERT_TRUE(leave(F::TaskId, "beef"));
    ASSERT_TRUE(leave(F::ItoSize, "9.1"));
    ASSERT_TRUE(leave(F::ItoVendor, "CPT"));
    ASSERT_TRUE(leave(F::Pid, "0x4d"));
    EXPECT_EQ(form.fieldText(F::RevId), "0205");

    // Each field shows the last accepted value, not its text at opening.
    struct Refusal {
        F field;
        std::string typed;
        std::string message;
        std::string shown;
    };
    // The restored text is formatted anew from the record and isn't the accepted typing: "beef"
    // comes back as "BEEF", "0x4d" as "004D" and "9.1", stored as " 91", as " 9.1".
    const std::vector<Refusal> refusals = {
        {F::VersionId, "100", FwIdEditForm::kVersionTooLarge, "02"},
        {F::MinorVersionId, "10", FwIdEditForm::kMinorTooLargeKez, "05"},
        {F::TaskId, "10000", FwIdEditForm::kTaskIdTooLarge, "BEEF"},
        {F::ItoSize, "100", FwIdEditForm::kSizeTooLong, " 9.1"},
        {F::ItoVendor, "TOOLONG", FwIdEditForm::kVendorTooLong, "CPT"},
        {F::Pid, "10000", FwIdEditForm::kPidTooLarge, "004D"},
    };
    std::vector<std::string> messages;
    // The refusals run first and the fields are read in a second loop, so a refusal that disturbs
    // a field restored earlier is noticed.
    for (const Refusal& r : refusals) {
        EXPECT_FALSE(leave(r.field, r.typed)) << r.typed;
        messages.push_back(r.message);
    }
    for (const Refusal& r : refusals)
        EXPECT_EQ(form.fieldText(r.field), r.shown) << r.typed;
    EXPECT_EQ(form.itoSizeText(), " 9.1");
    EXPECT_EQ(form.versionText(), "02");
    EXPECT_EQ(prompt.texts(), messages);

    // The record keeps what was accepted, and leaving a field again as the
    // refusal left it is no change: no second message.
    for (const Refusal& r : refusals)
        EXPECT_TRUE(form.focusOut(r.field)) << r.typed;
    // OK must close too, because the field with the focus holds the text the refusal put back.
    EXPECT_TRUE(form.okClicked(F::VersionId));
    EXPECT_EQ(prompt.texts(), messages);
    // RevID is 0x0205 from version 2 and minor version 5. The refused values leave no trace in the
    // record.
    FwIdRecord accepted = sampleRecord();
    accepted.versionId = 2;
    accepted.minorVersionId = 5;
    accepted.revId = 0x0205;
    accepted.taskId = 0xBEEF;
    put(accepted.itoSize, " 91");
    put(accepted.itoVendor, "CPT");
    accepted.pid = 0x4D;
    EXPECT_EQ(describe(form.getRecord()), describe(accepted));
}

// Leaving an unchanged field must have no effect at all, even if the record holds a value that
// couldn't be typed in today.
TEST_F(FwIdEditFormTest, AFieldLeftAsItWasIsNeitherCheckedNorStored)
{
    // Every editable field shows a value that its check would refuse or
    // store differently, and RevID is not version and minor version
    // combined: a check, a store or a RevID recompute would show.
    FwIdRecord odd = sampleRecord();
    // Five hexadecimal digits, above the FFFF that the check allows. A check of the untouched
    // field would refuse it and show a message.
    odd.taskId = 0x12345;
    put(odd.itoVendor, "QXOVX");
    // Shows as "07.0", while storing the value 7 writes " 70". A store would therefore change the
    // record's text.
    put(odd.itoSize, "070");
    odd.minorVersionId = 0x1F;   // Kez: below 0x10
    put(odd.attribute, std::string(49, 'a').c_str());
    odd.pid = 0x10000;
    // The version field shows "01", which passes its check, so this value is what reveals an
    // unwanted recompute: version 1 and minor version 0x1F would give 0x011F.
    odd.revId = 0xBEEF;

    // TypedBack changes the text and then restores it. It must count as unchanged, so what matters
    // is the text at the time of leaving and not whether the user typed.
    enum class Way { Untouched, TypedBack };
    for (F field : FwIdEditForm::fields()) {
        if (!FwIdEditForm::isEditable(field))
            continue;
        for (Way way : {Way::Untouched, Way::TypedBack}) {
            // Both ways of finishing a field are tried, since leaving it and pressing Enter enter
            // the form through different methods.
            for (bool enter : {false, true}) {
                prompt.clear();
                open(kChipKez, odd);
                const std::string what = std::to_string(static_cast<int>(field))
                                         + (way == Way::TypedBack ? " typed back" : " untouched")
                                         + (enter ? " Enter" : " left");
                // Texts of the whole form are kept, not just the one under test, because a
                // recompute would alter the RevID field while another field is being left.
                std::array<std::string, FwIdEditForm::kFieldCount> texts;
                for (std::size_t i = 0; i < texts.size(); ++i)
                    texts[i] = form.fieldText(FwIdEditForm::fields()[i]);
                if (way == Way::TypedBack) {
                    const std::string before = form.fieldText(field);
                    form.setFieldText(field, "1");
                    form.setFieldText(field, before);
                }
                EXPECT_TRUE(enter ? form.okClicked(field) : form.focusOut(field)) << what;
                EXPECT_TRUE(prompt.texts().empty()) << what;
                EXPECT_EQ(describe(form.getRecord()), describe(odd)) << what;
                for (std::size_t i = 0; i < texts.size(); ++i)
                    EXPECT_EQ(form.fieldText(FwIdEditForm::fields()[i]), texts[i]) << what << " " << i;
            }
        }
    }
    // The form still holds the odd record from the last round. This confirms that the unusual
    // values really were on display during the loop.
    EXPECT_EQ(form.fieldText(F::ItoSize), "07.0");
    EXPECT_EQ(form.fieldText(F::RevId), "BEEF");
}

// The counterpart of the test above: once the text differs from the one shown, the normal checks
// and stores apply.
TEST_F(FwIdEditFormTest, AChangedFieldIsCheckedAndStoredAsBefore)
{
    // ITO size "070" and a RevID that is not version and minor version
    // combined: a changed text is checked by its rules, even one that reads
    // as the value already held.
    FwIdRecord odd = sampleRecord();
    put(odd.itoSize, "070");
    odd.revId = 0xBEEF;
    struct Case {
        F field;
        std::string typed;
        std::string message;   // empty: accepted
        std::string shown;     // the field afterwards
        std::function<void(FwIdRecord&)> change;
    };
    const auto none = [](FwIdRecord&) {};
    // "1" differs from the "01" shown, so it is stored and RevID is recomputed from 0xBEEF to
    // 0x0103 although the version itself stays 1. "7" turns the stored "070" into " 70" in the
    // same way. Retyping "12AB" as "12ab" leaves the record equal, and RevID keeps 0xBEEF because
    // Task ID has no part in it.
    const std::vector<Case> cases = {
        {F::ItoSize, "5.5", "", "5.5", [](FwIdRecord& r) { put(r.itoSize, " 55"); }},
        {F::ItoSize, "7", "", "7", [](FwIdRecord& r) { put(r.itoSize, " 70"); }},
        {F::ItoSize, "07.0 ", FwIdEditForm::kSizeTooLong, "07.0", none},
        {F::ItoSize, "", FwIdEditForm::kSizeEmpty, "07.0", none},
        {F::VersionId, "1", "", "1", [](FwIdRecord& r) { r.revId = 0x0103; }},
        {F::VersionId, "2", "", "2",
         [](FwIdRecord& r) {
             r.versionId = 2;
             r.revId = 0x0203;
         }},
        {F::VersionId, "100", FwIdEditForm::kVersionTooLarge, "01", none},
        {F::MinorVersionId, "3", "", "3", [](FwIdRecord& r) { r.revId = 0x0103; }},
        {F::MinorVersionId, "100", FwIdEditForm::kMinorTooLargeVyl, "03", none},
        {F::TaskId, "12ab", "", "12ab", none},
        {F::TaskId, "beef", "", "beef", [](FwIdRecord& r) { r.taskId = 0xBEEF; }},
        {F::Pid, "10000", FwIdEditForm::kPidTooLarge, "5678", none},
    };
    for (const Case& c : cases) {
        prompt.clear();
        open(kChipVyl, odd);
        const std::string what = std::to_string(static_cast<int>(c.field)) + " '" + c.typed + "'";
        EXPECT_EQ(leave(c.field, c.typed), c.message.empty()) << what;
        EXPECT_EQ(prompt.texts(), c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message})
            << what;
        EXPECT_EQ(form.fieldText(c.field), c.shown) << what;
        FwIdRecord expected = odd;
        c.change(expected);
        EXPECT_EQ(describe(form.getRecord()), describe(expected)) << what;
        // Checked for every row here: RevID must read "BEEF" unless a version field was accepted.
        char rev[8];
        std::snprintf(rev, sizeof rev, "%04X", expected.revId);
        EXPECT_EQ(form.fieldText(F::RevId), rev) << what;
    }
}

// OK checks the one field it is told has the focus. Text in other fields was checked when they
// were left, so it isn't looked at again.
TEST_F(FwIdEditFormTest, OkChecksTheFieldThatStillHasTheFocus)
{
    struct Case {
        std::optional<F> focused;
        std::string typed;   // typed into Task ID
        bool closes;
        int taskId;
        std::vector<std::string> messages;
    };
    // In the last row Attribute has the focus and is unchanged, so OK closes without a message
    // even though Task ID shows "10000". The record keeps 0x12AB because Task ID was never left.
    const std::vector<Case> cases = {
        {std::nullopt, "10000", true, 0x12AB, {}},   // focus elsewhere: the typed text was never taken
        {F::TaskId, "10000", false, 0x12AB, {FwIdEditForm::kTaskIdTooLarge}},
        {F::TaskId, "FFFF", true, 0xFFFF, {}},
        {F::Attribute, "10000", true, 0x12AB, {}},
    };
    for (const Case& c : cases) {
        prompt.clear();
        open();
        form.setFieldText(F::TaskId, c.typed);
        EXPECT_EQ(form.okClicked(c.focused), c.closes) << c.typed;
        EXPECT_EQ(form.getRecord().taskId, c.taskId) << c.typed;
        EXPECT_EQ(prompt.texts(), c.messages) << c.typed;
    }
}

// Digits and blanks pass through unchanged, and an empty text gives an empty text.
TEST_F(FwIdEditFormTest, UpperCaseCopy)
{
    EXPECT_EQ(upperCaseCopy("4c44"), "4C44");
    EXPECT_EQ(upperCaseCopy("slv1 x"), "SLV1 X");
    EXPECT_EQ(upperCaseCopy(""), "");
}
