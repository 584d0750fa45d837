#pragma once

// Ambrel's configuration file parser: reads lines of the form key=value, where
// the value is a decimal or 0x-prefixed hexadecimal integer. '#' and ';' start
// a comment that runs to the end of the line.

#include "parser/AmbrelExport.h"

#include <string>
#include <vector>

struct Config {
    std::string key;
    int value;
};

class AMBREL_API CCfgParser {
public:
    // Parses `file` at once (quietly; setVerbose only affects later output).
    explicit CCfgParser(const char* file);
    ~CCfgParser();

    CCfgParser(const CCfgParser& other);
    CCfgParser& operator=(const CCfgParser& other);

    void setVerbose(int verbose);

private:
    friend struct CCfgParserAccess;   // tests

    bool parseFile();
    static void filterComment(std::string& line);
    static bool parseLine(const std::string& line, std::string& key, std::string& value);
    // The number a value text holds; -1 when it holds none or one that does
    // not fit an int.
    static int getValue(const std::string& text);
    const std::vector<Config>* getContent() const;

    std::string fileName_;
    std::vector<Config>* content_;
    int verbose_ = 0;
};
