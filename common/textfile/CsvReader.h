#pragma once

// Reads a text table row by row and splits each row into fields. Serves the
// register-table parser for plain (.csv) and scrambled (.tbl) tables.

#include <cstdio>
#include <string>
#include <vector>

class CsvReader {
public:
    CsvReader() = default;
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Each setter ignores NUL (returns 0). With isTbl set, the stored
    // character is shifted by the scramble addend: set isTbl first.
    // setEnclosure returns the mode's low byte, the others the stored character.
    char setEnclosure(char quoteChar, int mode);
    char setFieldSeparator(char c);
    char setLineTerminator(char c);

    // Opens a table file for binary reading; messages on stderr on failure.
    bool open(const char* path);
    // Takes a stream opened by the caller and rewinds it; the reader closes it.
    bool openStream(FILE* stream);
    // The same for a stream the caller has just opened, still at its start:
    // it is not rewound.
    bool openFreshStream(FILE* stream);

    bool hasMoreRows() const { return moreRows; }
    // Empties `fields` and reads the next row into it.
    void getRow(std::vector<std::string>& fields);

    bool isTbl = false;
    char quote = '\0';
    char escape = '\\';
    char separator = ',';
    char lineTerminator = '\n';
    int skipCount = 0;
    int rowsRead = 0;
    FILE* file = nullptr;
    char* fileName = nullptr;
    int enclosureMode = 1;   // 1 none, 2 required, 3 optional
    bool moreRows = false;
    int verbose = 0;

private:
    // The next line with its terminator (if any); empty at the end of the file.
    std::string readRawLine();
    void skipLines();
    void splitPlain(const std::string& line, std::vector<std::string>& fields) const;
    void splitEnclosed(const std::string& line, std::vector<std::string>& fields) const;
    void splitOptional(const std::string& line, std::vector<std::string>& fields) const;

    char* lineBuffer = nullptr;   // reused by readRawLine
    size_t lineCapacity = 0;
};
