#pragma once

// Helpers shared by the parser tests: table texts, a parse on the heap and
// the key=value parser's entries.

#include "parser/CCfgParser.h"
#include "parser/CCsvParser.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct CCfgParserAccess {
    static const std::vector<Config>& content(const CCfgParser& p) { return *p.getContent(); }
};

// A parser and its table copy, both on the heap (the table is large).
struct Parsed {
    std::unique_ptr<CCsvParser> parser;
    std::unique_ptr<RegisterTable> table;
    std::string out;   // what the parser printed on standard output
};

inline Parsed parseFile(const std::string& path)
{
    Parsed p;
    ::testing::internal::CaptureStdout();
    p.parser = std::make_unique<CCsvParser>(path.c_str());
    p.out = ::testing::internal::GetCapturedStdout();
    p.table.reset(new RegisterTable(p.parser->getTable()));
    return p;
}

// The header rows of an off-line table with the given main-code id cell and
// column-header units ("\tBytes" or "\tBits").
inline std::string offlineHeader(const std::string& mainCode = "01 02 05 01", const std::string& units = "\tBytes",
                                 const std::string& tail = "")
{
    return "Lundrax,,,,,\n\nStart Address,0000c100,,ID Address,0000ff00,32,MainCodeID," + mainCode
        + ",BuildTime,202601021530" + tail + "\nAddr,\tOffset," + units
        + ",\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
}

inline std::string onlineHeader()
{
    return "Online Lundrax,,,,,\n\nMainCodeID,01 02 05 01,BuildTime,202601021530\n"
           "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n";
}

class ParserTest : public ::testing::Test {
protected:
    // Writes `text` as <name> (scrambled when the name ends in .tbl) and parses it.
    Parsed parse(const std::string& text, const std::string& name = "table.csv")
    {
        const bool tbl = name.size() > 4 && name.compare(name.size() - 4, 4, ".tbl") == 0;
        return parseFile(tmp_.write(name, tbl ? scrambled(text) : text));
    }

    TempFiles tmp_;
};
