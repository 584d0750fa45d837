/*
 * Checks what CCfgParser keeps from small configuration texts and that its copies stand alone. The
 * helpers write a text to a temporary file, parse it in the constructor and turn the stored
 * entries into key and value pairs, in stored order, which the tests compare as a whole.
 */
#include "parser/CCfgParser.h"

#include "tests/parser/ParserFixture.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, int>>;

// Reads the entries through CCfgParserAccess and copies them out, so the result stays valid after
// the parser is gone.
Entries entries(const CCfgParser& parser)
{
    Entries out;
    for (const Config& c : CCfgParserAccess::content(parser))
        out.emplace_back(c.key, c.value);
    return out;
}

Entries parseText(const std::string& text)
{
    TempFiles tmp;
    CCfgParser parser(tmp.write("c.cfg", text).c_str());
    return entries(parser);
}

TEST(CCfgParser, LinesToEntries)
{
    // Hexadecimal values are taken as 32 bits: 0xfffffffe is stored as -2 and 0x80000000 as
    // INT_MIN, while 0xffffffff equals -1 and is dropped like a written -1. The next value up,
    // 0x100000000, is skipped as too large.
    const struct {
        const char* what;
        std::string text;
        Entries expected;
    } cases[] = {
        {"hex and decimal", "A=0x1F\nB = 31\nC=0X10\n", {{"A", 31}, {"B", 31}, {"C", 16}}},
        {"comments are cut", "Gain = 5 # five\nLevel=7;seven\n", {{"Gain", 5}, {"Level", 7}}},
        {"comment lines", ";Skip=1\n#Skip=2\n", {}},
        {"empty key or value", "=5\nKey=\nKey = \t\n", {}},
        {"no number", "Key=abc\nOther=0xZZ\n", {}},
        {"-1 is never stored", "A=-1\nB=0xffffffff\nC=-2\n", {{"C", -2}}},
        {"duplicates stay", "K=1\nK=2\n", {{"K", 1}, {"K", 2}}},
        {"CR LF and no final line end", "A=1\r\nB=2", {{"A", 1}, {"B", 2}}},
        {"a long comment stays a comment", "Note=1 #" + std::string(100, '-') + "=5\n", {{"Note", 1}}},
        {"a long line is one line", std::string(90, 'k') + "=3\n", {{std::string(90, 'k'), 3}}},
        {"value text after the number", "A=12abc\nB= 7 8\n", {{"A", 12}, {"B", 7}}},
        {"decimal values beyond an int are skipped",
         "big=99999999999\nover=2147483648\nunder=-2147483649\nhuge=99999999999999999999999\n"
         "max=2147483647\nmin=-2147483648\n",
         {{"max", INT_MAX}, {"min", INT_MIN}}},
        {"hexadecimal values beyond 32 bits are skipped",
         "hbig=0x1ffffffff0\nnext=0x100000000\nhuge=0xffffffffffffffffff\ntop=0xfffffffe\nsign=0x80000000\n",
         {{"top", -2}, {"sign", INT_MIN}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseText(c.text), c.expected) << c.what;
}

TEST(CCfgParser, MissingFileGivesNoEntries)
{
    TempFiles tmp;
    CCfgParser parser(tmp.path("missing.cfg").c_str());
    EXPECT_TRUE(entries(parser).empty());
}

TEST(CCfgParser, ParsesQuietlyAndCopiesDeeply)
{
    TempFiles tmp;
    const std::string a = tmp.write("a.cfg", "X=1\n");
    const std::string b = tmp.write("b.cfg", "Y=2\nZ=3\n");
    ::testing::internal::CaptureStdout();
    auto* first = new CCfgParser(a.c_str());
    CCfgParser second(b.c_str());
    second.setVerbose(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");

    CCfgParser copy(*first);
    // Assignment replaces the entries Y and Z that second held instead of adding to them.
    second = *first;
    delete first;   // the copies own their entries
    EXPECT_EQ(entries(copy), (Entries{{"X", 1}}));
    EXPECT_EQ(entries(second), (Entries{{"X", 1}}));
}

} // namespace
