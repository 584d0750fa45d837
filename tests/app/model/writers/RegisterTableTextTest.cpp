/*
 * Checks the text steps behind a .tbl file: adding a fixed number to every byte, removing blanks,
 * choosing the name of the twin file, and the conversion that reads a .csv and writes its
 * scrambled twin. The small functions are tested on strings, the conversion on real files in a
 * folder made for each test. Expected contents are built with a separate scrambled helper, so a
 * mistake in scrambleText cannot hide itself. Files are compared byte for byte, which makes line
 * ends part of the result.
 */
#include "app/model/writers/RegisterTableText.h"

#include "common/textfile/Scramble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The process id separates test programs running at the same time, and the counter separates
// folders within one program. A leftover folder under the same name, possible once a process id is
// used again, is cleared first. The caller removes the folder at the end of its test.
fs::path makeTempDir(const char* tag)
{
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("lundrax_writers_" + std::string(tag) + "_" + std::to_string(::getpid()) + "_" +
                    std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readBytes(const fs::path& path)
{
    // A file that cannot be opened gives an empty string, so a missing twin shows up as a
    // difference from the expected text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string scrambled(const std::string& plain)
{
    std::string s = plain;
    // The sum is cut back to one byte, so high values wrap round to the low ones.
    for (char& c : s)
        c = static_cast<char>(static_cast<unsigned char>(c) + kScrambleAddend);
    return s;
}

} // namespace

TEST(ScrambleText, AddsTheAddendToEveryByteAndCountsBytesNotTheScrambledLength)
{
    // The text is scrambled in place, so a second copy is needed to compare with.
    char text[] = "Ab,\n\xff" "z";
    const char original[] = "Ab,\n\xff" "z";
    int count = scrambleText(text);
    ASSERT_EQ(count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(static_cast<unsigned char>(text[i]),
                  static_cast<unsigned char>(static_cast<unsigned char>(original[i]) + kScrambleAddend))
            << "byte " << i;
    // 0xFF wraps to NUL: the count, not strlen, tells how much to write.
    EXPECT_LT(std::strlen(text), 6u);
    // An array and not a literal, since the function takes a text it may write to.
    char empty[] = "";
    EXPECT_EQ(scrambleText(empty), 0);
}

TEST(RemoveBlanks, RemovesOnlyBlanksKeepingOrderAndTabs)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Panel Length [0]", "PanelLength[0]"},
        {"  lead and trail  ", "leadandtrail"},
        {"tab\tstays here", "tab\tstayshere"},
        {"", ""},
        {"   ", ""},
    };
    for (const Case& c : cases) {
        // removeBlanks shortens the text in its own buffer. Every input above fits in 64
        // characters, which strcpy relies on.
        char buffer[64];
        std::strcpy(buffer, c.in);
        removeBlanks(buffer);
        EXPECT_STREQ(buffer, c.out) << "input \"" << c.in << "\"";
        // The copying form that table loading uses gives the same text.
        EXPECT_EQ(withoutBlanks(c.in, 64), c.out) << "input \"" << c.in << "\"";
    }
    // It reads no further than the field: an unterminated field stops at its size.
    const char field[4] = {'a', ' ', 'b', 'c'};
    EXPECT_EQ(withoutBlanks(field, sizeof field), "abc");
}

TEST(TblTwinPath, LooksForTheDotOnlyInTheFileName)
{
    struct Case { const char* in; const char* out; };
    // The part after the last dot of the file name is replaced, so a.b.csv keeps its "a.b". A name
    // without a dot gives plain tmp.tbl with no folder in front. For .hidden the dot comes first,
    // and everything after it is taken as the ending.
    const Case cases[] = {
        {"a.csv", "a.tbl"},
        {"/x/y/table.csv", "/x/y/table.tbl"},
        {"/x/y/a.b.csv", "/x/y/a.b.tbl"},
        {"/home/u.v/table", "tmp.tbl"},        // the dot belongs to a folder
        // A backslash is part of the file name, and so is a dot before it.
        {"/x/v1.2\\table", "/x/v1.tbl"},
        {"/x/old\\table.csv", "/x/old\\table.tbl"},
        {"/x.d/old\\table", "tmp.tbl"},
        {"table", "tmp.tbl"},
        {"/x/.hidden", "/x/.tbl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tblTwinPath(c.in), c.out) << "input " << c.in;
}

TEST(ConvertCsvToTbl, WritesTheScrambledTwinOfTheTextWithLfLineEnds)
{
    fs::path dir = makeTempDir("convert");
    fs::path csv = dir / "table.csv";
    // The source has CR LF line ends, an empty line, a last line without a line end, and a byte
    // 0xFF. The twin must drop the CRs, keep the empty line and not add a final line end.
    writeBytes(csv, "Lundrax,,,,,\r\n\r\nStart Address,4100\r\nlast\xff");
    writeBytes(dir / "table.tbl", "old twin that must be replaced entirely, longer than the new one ...........");

    ASSERT_TRUE(convertCsvToTbl(csv.string().c_str()));
    EXPECT_EQ(readBytes(dir / "table.tbl"), scrambled("Lundrax,,,,,\n\nStart Address,4100\nlast\xff"));
    EXPECT_EQ(readBytes(csv), "Lundrax,,,,,\r\n\r\nStart Address,4100\r\nlast\xff");   // source untouched
    fs::remove_all(dir);
}

TEST(ConvertCsvToTbl, DotInFolderNameWritesTmpTblInTheCurrentFolder)
{
    fs::path dir = makeTempDir("convert_dot");
    fs::create_directories(dir / "u.v");
    fs::create_directories(dir / "cwd");
    fs::path csv = dir / "u.v" / "table";
    writeBytes(csv, "x,y\n");
    writeBytes(dir / "u.tbl", "unrelated");   // what the old code would have overwritten

    fs::path before = fs::current_path();
    // The fallback name tmp.tbl has no folder, so it lands in the current one. A folder of its own
    // keeps it out of the place the tests are run from.
    fs::current_path(dir / "cwd");
    bool ok = convertCsvToTbl(csv.string().c_str());
    // Put back before any ASSERT can leave the test, since later tests share the current folder
    // and this one is about to be removed.
    fs::current_path(before);

    ASSERT_TRUE(ok);
    EXPECT_EQ(readBytes(dir / "cwd" / "tmp.tbl"), scrambled("x,y\n"));
    // Cutting the full path at the dot of the folder u.v would give u.tbl, so this file must stay
    // as it was.
    EXPECT_EQ(readBytes(dir / "u.tbl"), "unrelated");
    fs::remove_all(dir);
}

TEST(ConvertCsvToTbl, UnreadableSourceOrUnwritableTargetWritesNothing)
{
    fs::path dir = makeTempDir("convert_fail");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(convertCsvToTbl((dir / "missing.csv").string().c_str()));
    // The source has to be opened first: a failed conversion must not leave an empty twin behind.
    EXPECT_FALSE(fs::exists(dir / "missing.tbl"));

    // The twin's folder does not exist: nothing may be half-written.
    fs::path csv = dir / "sub" / "t.csv";
    fs::create_directories(dir / "sub");
    writeBytes(csv, "a\n");
    fs::path twin = dir / "sub" / "t.tbl";
    // A folder cannot be opened for writing as a file, even by root, so this fails whatever user
    // runs the tests.
    fs::create_directories(twin);   // a folder where the twin should go
    EXPECT_FALSE(convertCsvToTbl(csv.string().c_str()));
    // Only the writers print; the conversion tells by its result.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(fs::is_directory(twin));
    fs::remove_all(dir);
}
