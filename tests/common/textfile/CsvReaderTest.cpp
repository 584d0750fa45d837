/*
 * Drives CsvReader over small files and streams and compares the rows, counters and messages it
 * gives back. Splitting is table-driven: each case goes through one helper that writes a file,
 * configures a reader and collects rows until hasMoreRows turns false. The remaining tests handle
 * a reader directly, to look at its state between calls. Throughout, options that affect opening
 * are set before the open call, and hasMoreRows is the test for whether another getRow will bring
 * a row.
 */
#include "common/textfile/CsvReader.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Reads every row of `bytes` the way the register-table parser sets up its reader.
Rows readAll(const std::string& bytes, int mode, bool tbl = false)
{
    TempFiles tmp;
    const std::string path = tmp.write(tbl ? "t.tbl" : "t.csv", tbl ? scrambled(bytes) : bytes);
    CsvReader reader;
    // Must come before the setters below: they shift their character by one at the moment they are
    // called if isTbl is set, so a later change would leave plain delimiters for scrambled bytes.
    reader.isTbl = tbl;
    reader.setEnclosure('"', mode);
    reader.setFieldSeparator(',');
    reader.setLineTerminator('\n');
    // EXPECT rather than ASSERT, since a fatal assertion returns without a value and this function
    // returns Rows.
    EXPECT_TRUE(reader.open(path.c_str()));
    Rows rows;
    std::vector<std::string> row;
    // Caps the loop at 1000 rows, so a reader that never reports its end gives a failed comparison
    // instead of a hanging test.
    int guard = 0;
    while (reader.hasMoreRows() && guard++ < 1000) {
        reader.getRow(row);
        rows.push_back(row);
    }
    return rows;
}

struct SplitCase {
    const char* what;
    // A std::string, so that a case can carry a NUL byte inside its input; a plain char pointer
    // would be cut there.
    std::string input;
    int mode;
    bool tbl;
    Rows expected;
};

class CsvSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CsvSplit, GivesTheExpectedRows)
{
    const SplitCase& c = GetParam();
    EXPECT_EQ(readAll(c.input, c.mode, c.tbl), c.expected) << c.what;
}

// In mode 3 separators cut before quotes are looked at: "y,z" in quotes splits into two pieces, of
// which the first loses its opening quote and the second, only two bytes long, keeps its closing
// one. At three bytes, ab" comes back as a. Mode 2 instead takes the text between quotes, and
// where no closing quote is found the result keeps the line feed. Scrambling raises each byte by
// one, so 0xFF wraps to NUL. That literal is split after \xff because the b would otherwise be
// read as another hex digit.
const SplitCase kSplitCases[] = {
    // Optional enclosure (the parser's mode).
    {"CR LF: the CR is cut from the last field", "a,b,c\r\n", 3, false, {{"a", "b", "c"}}},
    {"scrambled rows keep a CR", "a,b,c\r\n", 3, true, {{"a", "b", "c\r"}}},
    {"quotes are stripped", "\"x\",\"long text\"\n", 3, false, {{"x", "long text"}}},
    {"a comma between quotes still cuts", "\"y,z\"\n", 3, false, {{"y", "z\""}}},
    {"closing quote only stripped past two bytes", "ab\"\n", 3, false, {{"a"}}},
    {"a lone quote is an empty field", "\",a\n", 3, false, {{"", "a"}}},
    {"two quotes are an empty field", "\"\",a\n", 3, false, {{"", "a"}}},
    {"an unclosed quote stays inside its field", "\"abc,d\n", 3, false, {{"abc", "d"}}},
    {"an unclosed quote on an unterminated last line", "x\n\"abc", 3, false, {{"x"}, {"abc"}}},
    {"the end of the file ends the last field", "a,b\nc,d", 3, false, {{"a", "b"}, {"c", "d"}}},
    {"a single unterminated cell", "only", 3, false, {{"only"}}},
    {"a trailing separator gives an empty field", "a,\n", 3, false, {{"a", ""}}},
    {"an empty line is one empty field", "a\n\nb\n", 3, false, {{"a"}, {""}, {"b"}}},
    {"an embedded NUL ends its field", std::string("a\0b,c\n", 6), 3, false, {{"a", "c"}}},
    {"scrambled 0xFF becomes NUL and ends its field", "a\xff" "b,c\n", 3, true, {{"a", "c"}}},
    {"scrambled rows decode every byte", "Lundrax,,\n\xe4\xb8\xad,1\n", 3, true,
     {{"Lundrax", "", ""}, {"\xe4\xb8\xad", "1"}}},
    // No enclosure.
    {"mode 1 keeps quotes", "\"a\",b\n", 1, false, {{"\"a\"", "b"}}},
    {"mode 1 unterminated last line", "a,b", 1, false, {{"a", "b"}}},
    // Enclosure required.
    {"mode 2 takes the quoted texts and keeps escapes", "\"ab\\\"c\",\"d\"\n", 2, false, {{"ab\\\"c", "d"}}},
    {"mode 2 without quotes gives the whole line", "plain,row\n", 2, false, {{"plain,row\n"}}},
    {"mode 2 open quote runs to the end", "\"x\",\"open,end\n", 2, false, {{"x", "open,end\n"}}},
};

// The generated test names end in the position of the case in the table, so inserting a case
// renumbers the ones after it.
INSTANTIATE_TEST_SUITE_P(Rows, CsvSplit, ::testing::ValuesIn(kSplitCases));

// Whether or not the last line has a terminator, hasMoreRows must turn false directly after the
// second row, without another getRow to discover the end.
TEST(CsvReader, LookAheadEndsRightAfterTheLastRow)
{
    TempFiles tmp;
    for (const std::string& text : {std::string("a\nb\n"), std::string("a\nb")}) {
        CsvReader reader;
        reader.setEnclosure('"', 3);
        ASSERT_TRUE(reader.open(tmp.write("r.csv", text).c_str()));
        std::vector<std::string> row;
        reader.getRow(row);
        EXPECT_TRUE(reader.hasMoreRows());
        reader.getRow(row);
        EXPECT_EQ(row, std::vector<std::string>{"b"});
        EXPECT_FALSE(reader.hasMoreRows()) << "no phantom row after the last one";
        EXPECT_EQ(reader.rowsRead, 2);
        // The vector still holds "b" from the previous call, so finding it empty shows that getRow
        // clears old fields even when nothing is left to read.
        reader.getRow(row);
        EXPECT_TRUE(row.empty()) << "reading past the end gives no fields";
    }
}

// An empty file still reports a row before the first read, and that row has zero fields. This
// differs from an empty line, which gives one empty field.
TEST(CsvReader, EmptyFileGivesOneRowWithoutFields)
{
    EXPECT_EQ(readAll("", 3), Rows{{}});
}

TEST(CsvReader, SettersShiftForScrambledInputAndIgnoreNul)
{
    CsvReader plain;
    // The return value is the low byte of the mode, 0x103 giving 0x03, while the field keeps the
    // full number.
    EXPECT_EQ(plain.setEnclosure('"', 0x103), 0x03);
    EXPECT_EQ(plain.quote, '"');
    EXPECT_EQ(plain.enclosureMode, 0x103);
    EXPECT_EQ(plain.setFieldSeparator(';'), ';');
    // A NUL character makes the call a no-op that returns 0: the mode passed along with it is
    // dropped too, so 0x103 survives.
    EXPECT_EQ(plain.setEnclosure('\0', 2), 0);
    EXPECT_EQ(plain.enclosureMode, 0x103);
    EXPECT_EQ(plain.setFieldSeparator('\0'), 0);
    EXPECT_EQ(plain.separator, ';');
    EXPECT_EQ(plain.setLineTerminator('\0'), 0);
    EXPECT_EQ(plain.lineTerminator, '\n');

    CsvReader tbl;
    tbl.isTbl = true;
    // Only the quote is shifted here; the returned mode stays 3. The escape character, checked
    // last, is not shifted either.
    EXPECT_EQ(tbl.setEnclosure('"', 3), 3);
    EXPECT_EQ(tbl.quote, '"' + 1);
    EXPECT_EQ(tbl.setFieldSeparator(','), ',' + 1);
    EXPECT_EQ(tbl.setLineTerminator('\n'), '\n' + 1);
    EXPECT_EQ(tbl.escape, '\\');
}

// The sign of skipCount makes no difference: -2 and 2 both pass over h1 and h2. A magnitude above
// the three rows of the file, such as -7, leaves nothing to read. INT_MIN is listed because
// negating it overflows int, so its magnitude can't be taken with a plain minus.
TEST(CsvReader, SkipCountMagnitudeSkipsRows)
{
    TempFiles tmp;
    const std::string path = tmp.write("s.csv", "h1\nh2\nbody\n");
    struct Case {
        int skip;
        bool more;
        const char* first;
    } cases[] = {{-2, true, "body"}, {2, true, "body"}, {0, true, "h1"}, {-7, false, nullptr},
                 // Counts whose magnitude is beyond any file, the one without
                 // a negation in int among them.
                 {INT_MIN, false, nullptr}, {INT_MIN + 1, false, nullptr}, {INT_MAX, false, nullptr}};
    for (const Case& c : cases) {
        for (const bool stream : {false, true}) {
            CsvReader reader;
            // Set before opening, since the checks right after it already expect the rows to be
            // gone, with no getRow in between.
            reader.skipCount = c.skip;
            if (stream)
                ASSERT_TRUE(reader.openStream(std::fopen(path.c_str(), "rb")));
            else
                ASSERT_TRUE(reader.open(path.c_str()));
            // Skipped rows don't count as read, so the counter starts at zero even with a skip of
            // two.
            EXPECT_EQ(reader.rowsRead, 0);
            EXPECT_EQ(reader.hasMoreRows(), c.more) << c.skip << (stream ? " stream" : " path");
            std::vector<std::string> row;
            reader.getRow(row);
            if (c.first)
                EXPECT_EQ(row, std::vector<std::string>{c.first}) << c.skip;
            else
                EXPECT_TRUE(row.empty()) << c.skip << ": every row was skipped";
        }
    }
}

// Each failure has its own message, and an empty path is told apart from a path that can't be
// opened. After a failed open by path the reader reports no rows, so a caller's read loop ends at
// once.
TEST(CsvReader, OpeningFailuresReportOnStandardError)
{
    TempFiles tmp;
    const std::string missing = tmp.path("missing.csv");
    {
        CsvReader reader;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(reader.open(""));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error : invalid input file \n");
        EXPECT_FALSE(reader.hasMoreRows());
    }
    {
        CsvReader reader;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(reader.open(missing.c_str()));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error : unable to open input file " + missing + "\n");
        // The name of a file that could not be opened is not kept.
        EXPECT_EQ(reader.fileName, nullptr);
        EXPECT_FALSE(reader.hasMoreRows());
    }
    {
        CsvReader reader;
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(reader.openStream(nullptr));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error : unable to open input file from file pointer\n");
    }
}

TEST(CsvReader, VerboseOpenAnnouncesTheFile)
{
    TempFiles tmp;
    const std::string path = tmp.write("v.csv", "a\n");
    CsvReader reader;
    // Has to be set before open, which prints the line itself. The announcement goes to standard
    // output, unlike the failure messages.
    reader.verbose = 1;
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(reader.open(path.c_str()));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Open " + path + " ...\n");
    EXPECT_STREQ(reader.fileName, path.c_str());
}

TEST(CsvReader, OpenStreamRewindsAndTakesTheStream)
{
    // A stream one byte in: openStream starts from the beginning again,
    // openFreshStream (for a stream just opened) where the stream stands.
    static const char text[] = "a,b\nc\n";
    for (const bool fresh : {false, true}) {
        // The size leaves out the literal's closing NUL, which would otherwise be one more byte of
        // data after the last line feed. Dropping const is fine because mode "r" never writes to
        // the buffer.
        FILE* stream = fmemopen(const_cast<char*>(text), sizeof text - 1, "r");
        ASSERT_NE(stream, nullptr);
        // Consumes the "a". A fresh open then sees ",b" and gives an empty first field, while
        // openStream goes back and gives "a" and "b".
        std::fgetc(stream);
        CsvReader reader;
        reader.setEnclosure('"', 3);
        // The reader owns the stream from here on, so an fclose in the test would close it twice.
        ASSERT_TRUE(fresh ? reader.openFreshStream(stream) : reader.openStream(stream));   // the reader closes it
        std::vector<std::string> row;
        reader.getRow(row);
        EXPECT_EQ(row, fresh ? (std::vector<std::string>{"", "b"}) : (std::vector<std::string>{"a", "b"}));
        reader.getRow(row);
        EXPECT_EQ(row, std::vector<std::string>{"c"});
        EXPECT_FALSE(reader.hasMoreRows());
    }
    CsvReader reader;
    ::testing::internal::CaptureStderr();
    // A null stream is refused with the same message as in openStream.
    EXPECT_FALSE(reader.openFreshStream(nullptr));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error : unable to open input file from file pointer\n");
}

} // namespace
