#pragma once

// The comparison window's logic in a scratch folder: two small byte tables
// that share some names (one twice in the control table) and differ in
// others, images written byte by byte, a fake prompt that picks the files,
// every call on the test's thread, pages without windows.

#include "app/model/diff/CDiffDlg.h"
#include "app/model/dialogs/DiffParmEditForm.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/model/SavedImage.h"
#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace difftest {

using Bytes = std::string;

constexpr int kLeft = CDiffDlg::kExperimentalSide;
constexpr int kRight = CDiffDlg::kControlSide;

// Where the parameters start in an image, and an image's size (past the
// main-code id at 0x8040 that the table search reads).
constexpr std::size_t kStart = 0x1000;
constexpr std::size_t kImageSize = 0x8100;

// An off-line byte table; `buildTime` as the table's BuildTime cell.
inline std::string byteTable(const std::string& registers, const std::string& mainCodeId = "01 02 05 00",
                             const std::string& buildTime = "2026.1115.0915")
{
    return "Lundrax,,,,,\n\nStart Address,00001000,,ID Address,00000f00,16,MainCodeID," + mainCodeId
        + ",BuildTime," + buildTime
        + "\nAddr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n" + registers;
}

// Experimental: Alpha, Beta, Gamma (two bytes), OnlyLeft, Same, Wide (four
// bytes), define EN_X.
inline const std::string kLeftRegisters = "////General\n"
                                          "0x00000000,0,1,Alpha,10,,\n"
                                          "0x00000000,1,1,Beta,20,,\n"
                                          "0x00000000,2,2,Gamma,300,,\n"
                                          "0x00000004,0,1,OnlyLeft,7,,\n"
                                          "0x00000004,1,1,Same,5,,\n"
                                          "0x0000000c,0,4,Wide,0,,\n"
                                          "////DefineTable\n"
                                          "0x00000008,0,1,EN_X,1,,\n";

// Control: the same names but OnlyLeft, with OnlyRight and a second Beta.
inline const std::string kRightRegisters = "////General\n"
                                           "0x00000000,0,1,Alpha,11,,\n"
                                           "0x00000000,1,1,Beta,20,,\n"
                                           "0x00000000,2,2,Gamma,300,,\n"
                                           "0x00000004,0,1,OnlyRight,8,,\n"
                                           "0x00000004,1,1,Beta,21,,\n"
                                           "0x00000004,2,1,Same,5,,\n"
                                           "0x0000000c,0,4,Wide,0,,\n"
                                           "////DefineTable\n"
                                           "0x00000008,0,1,EN_X,0,,\n";

// An image with the given bytes at their offsets from the parameter start.
inline Bytes image(const std::map<std::size_t, unsigned char>& bytes)
{
    Bytes b(kImageSize, '\0');
    for (const auto& [offset, value] : bytes)
        b[kStart + offset] = static_cast<char>(value);
    return b;
}

// Experimental image: Alpha 12, Beta 20, Gamma 0x1234, OnlyLeft 9, Same 6,
// EN_X 1, Wide -1.
inline Bytes leftImage()
{
    return image({{0, 12}, {1, 20}, {2, 0x12}, {3, 0x34}, {4, 9}, {5, 6}, {8, 1},
                  {0xC, 0xFF}, {0xD, 0xFF}, {0xE, 0xFF}, {0xF, 0xFF}});
}

// Control image: Alpha 12, Beta 20, Gamma 0x1234, OnlyRight 3, second Beta
// 22, Same 6, EN_X 0, Wide -2.
inline Bytes rightImage()
{
    return image({{0, 12}, {1, 20}, {2, 0x12}, {3, 0x34}, {4, 3}, {5, 22}, {6, 6},
                  {0xC, 0xFF}, {0xD, 0xFF}, {0xE, 0xFF}, {0xF, 0xFE}});
}

// Bytes with some of them changed.
inline Bytes with(Bytes bytes, const std::map<std::size_t, unsigned char>& changes)
{
    for (const auto& [offset, value] : changes)
        bytes[kStart + offset] = static_cast<char>(value);
    return bytes;
}

// Whole files compared; a difference is told by its first offset, not by
// printing both images.
inline ::testing::AssertionResult sameBytes(const Bytes& actual, const Bytes& expected)
{
    return sameImageBytes(actual, expected);
}

// One row of the list: its six cells and its background.
struct Row {
    std::array<std::string, CDiffDlg::kColumnCount> cells;
    ColorRef color;
    bool operator==(const Row&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Row& row)
{
    out << "{";
    for (const std::string& c : row.cells)
        out << '"' << c << "\" ";
    return out << std::hex << "0x" << row.color << std::dec << "}";
}

} // namespace difftest

class DiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::setSettingsFolder(files.dir());
        std::filesystem::create_directories(path("program"));
        std::filesystem::create_directories(path("left"));
        std::filesystem::create_directories(path("right"));
        fresh();
    }
    void TearDown() override { dlg.reset(); }

    // A new window, set up, in place of the one before (whose working
    // copies go with it); the prompt forgets what it was asked.
    void fresh()
    {
        dlg.reset();
        prompt.clear();
        dlg = std::make_unique<CDiffDlg>(prompt, ui, path("offlinetool.ini"));
        // The program's folder holds no tables.
        diff = dlg.get();
        diff->experimental.toolFolder = path("program");
        diff->control.toolFolder = path("program");
        diff->onInitDialog();
    }

    std::string path(const std::string& name) const { return files.path(name); }
    std::string write(const std::string& name, const std::string& bytes) const { return files.write(name, bytes); }
    static std::string read(const std::string& path) { return TempFiles::read(path); }

    // Loads a table or an image into a side through its Load button, the
    // file dialog answering with `file`.
    void loadTable(int side, const std::string& file)
    {
        prompt.scriptFiles({file});
        diff->userClicked(side == difftest::kLeft ? CDiffDlg::kLoadExperimentalTable : CDiffDlg::kLoadControlTable);
    }
    void loadImage(int side, const std::string& file)
    {
        prompt.scriptFiles({file});
        diff->userClicked(side == difftest::kLeft ? CDiffDlg::kLoadExperimentalImage : CDiffDlg::kLoadControlImage);
    }

    // Both tables, and both images unless told otherwise; the list filled.
    void loadBoth(bool images = true)
    {
        loadTable(difftest::kLeft, write("left/left.csv", difftest::byteTable(difftest::kLeftRegisters)));
        loadTable(difftest::kRight, write("right/right.csv", difftest::byteTable(difftest::kRightRegisters)));
        if (images) {
            loadImage(difftest::kLeft, write("left/left.bin", difftest::leftImage()));
            loadImage(difftest::kRight, write("right/right.bin", difftest::rightImage()));
        }
        ASSERT_TRUE(prompt.texts().empty()) << prompt.texts().front();
        diff->userClicked(CDiffDlg::kStartDiff);
    }

    std::vector<difftest::Row> rows() const
    {
        std::vector<difftest::Row> out;
        for (int r = 0; r < diff->list().rowCount(); ++r) {
            difftest::Row row;
            for (int c = 0; c < CDiffDlg::kColumnCount; ++c)
                row.cells[static_cast<std::size_t>(c)] = diff->list().cell(r, c);
            row.color = diff->rowBackground(r);
            out.push_back(row);
        }
        return out;
    }

    // The SerialNum text of a record named "L:name" or "R:name" (the
    // experimental or control record; "R:name#2" the second of that name),
    // as the list shows it; other texts stay as they are.
    std::string serialText(const std::string& ref) const
    {
        if (ref.size() < 2 || ref[1] != ':')
            return ref;
        const FwRecordController& side = ref[0] == 'L' ? diff->experimental : diff->control;
        std::string name = ref.substr(2);
        int n = 0;
        if (const std::size_t hash = name.find('#'); hash != std::string::npos) {
            n = std::stoi(name.substr(hash + 1)) - 1;
            name.resize(hash);
        }
        for (int i = 0; i < side.getRecordTable()->getCount(); ++i) {
            const FwRecord r = side.getRecord(i);
            if (name == r.name && n-- == 0)
                return std::to_string(r.serialNum);
        }
        return "no record " + ref;
    }

    // Rows given with their records named in the SerialNum cells.
    std::vector<difftest::Row> withSerials(std::vector<difftest::Row> rows) const
    {
        for (difftest::Row& row : rows) {
            for (int c : {CDiffDlg::kColExperimentalSerial, CDiffDlg::kColControlSerial})
                row.cells[static_cast<std::size_t>(c)] = serialText(row.cells[static_cast<std::size_t>(c)]);
        }
        return rows;
    }

    // The row that shows `name` (the n-th such row); -1 for none.
    int rowOf(const std::string& name, int n = 0) const
    {
        for (int r = 0; r < diff->list().rowCount(); ++r) {
            if (diff->list().cell(r, CDiffDlg::kColName) == name && n-- == 0)
                return r;
        }
        return -1;
    }

    void select(const std::vector<std::string>& names)
    {
        std::vector<int> selected;
        for (const std::string& name : names)
            selected.push_back(rowOf(name));
        diff->list().selectOnly(selected);
    }

    // Gives both values of the row `name` through the comparison editor.
    void editBoth(const std::string& name, int experiment, int control)
    {
        select({name});
        prompt.scriptModal([experiment, control](ModalForm& form) {
            auto& editor = dynamic_cast<DiffParmEditForm&>(form);
            editor.experimentValue = experiment;
            editor.controlValue = control;
            return PromptAnswer::Ok;
        });
        diff->userDoubleClicked();
    }

    TempFiles files;
    FakeUserPrompt prompt;
    InlineDispatcher ui;
    std::unique_ptr<CDiffDlg> dlg;
    // The window the helpers work on: dlg's, also once a view owns it.
    CDiffDlg* diff = nullptr;
};
