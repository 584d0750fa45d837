#pragma once

// Ambrel's register-table parser: reads one .csv/.tbl register table into a
// RegisterTable, or searches a folder tree for the table that matches a
// main-code id and build time.

#include "parser/AmbrelExport.h"
#include "parser/RegisterTable.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class CsvReader;

// What a table's header rows say about the firmware it describes.
struct TableHeader {
    char mainCodeId[kMainCodeIdLen] = {};   // as in RegisterTable
    char buildTime[kBuildTimeLen] = {};
};

class AMBREL_API CCsvParser {
public:
    // Initialise only.
    CCsvParser();
    // Initialise and parse `file` in full. Failures show in getTable().fileType.
    explicit CCsvParser(const char* file);
    // Initialise and read only the header rows (main-code id and build time).
    CCsvParser(const char* file, bool headerOnly);
    // Initialise and search `dir` depth first for the first table whose
    // main-code id and build time match.
    CCsvParser(const char* dir, const char* mainCodeId, const char* buildTime);
    ~CCsvParser();

    // The parser owns its reader and the per-chip arrays the table points at;
    // it is not copyable.
    CCsvParser(const CCsvParser&) = delete;
    CCsvParser& operator=(const CCsvParser&) = delete;

    // Parse `file` in full on this object; false when the reader cannot be set
    // up or the format is wrong.
    bool init(const char* file);

    // The main-code id and build time of a table's header rows, as the
    // header-only constructor leaves them in its table (empty when the rows
    // name none), read without a table: for the matching-table search, which
    // reads many headers. Prints what that constructor prints. False when the
    // reader cannot be set up or the file has no non-blank row. `opened`, when
    // given, is the file just opened for reading (still at its start), which
    // the reader takes.
    static bool readHeader(const char* file, TableHeader& header, std::FILE* opened = nullptr);

    // A copy of the table. Its pinList, values and ctrlRowNames point into this
    // parser and stay valid while it lives.
    // registerCount above kMaxRegisters reports a table with too many
    // registers: only the first kMaxRegisters are stored.
    RegisterTable getTable() const;
    unsigned int getStartAddr() const;

    // First register whose name equals `name` ignoring ASCII case, or null.
    // The pointer points into this parser's table.
    Register* lookUp(const char* name);
    // The register's address plus startAddr; 0 when the name is unknown.
    unsigned int getParamAddress(const char* name);

    void setVerbose(int verbose);
    // A reader has been set up.
    bool isParserReady() const;

private:
    void initData();
    // The table as initData leaves it; the per-chip arrays are kept, emptied.
    void clearTable();
    void freeData();
    bool initParser(const char* file);
    // Sets an opened reader up for the kind of table the file name gives.
    static bool setUpReader(CsvReader& reader, const char* file);
    static Register createData();
    int getRowSize() const;
    bool getNonEmptyLine(int& count);
    static bool nonEmptyLine(CsvReader& reader, std::vector<std::string>& row, int& count);
    int checkFileType(const char* mainCodeId, const char* buildTime);
    int startParse(const char* mainCodeId, const char* buildTime);
    bool getMainCodeIdAndBuildTime();
    static bool readHeaderRows(CsvReader& reader, std::vector<std::string>& row, TableHeader& header);
    bool findMatchFile(const std::string& dir, const char* mainCodeId, const char* buildTime);
    // Folders already searched, so that a link back to a folder above does
    // not send the search round for ever.
    struct VisitedFolders;
    bool findMatchFile(const std::string& dir, const char* mainCodeId, const char* buildTime,
                       VisitedFolders& visited);
    bool parsePinAssign();
    bool parsePinAssignRX();
    bool parsePinAssignTX();
    bool parsePinSection(ChipPin* chips, int& chipCount, int addend);
    bool parseChipHeader(std::vector<std::string>& names, std::vector<int>& ids, std::vector<int>& pins);
    bool parseCtrlPinTable();
    void parseRegisterRow(int count, int defineMode, const std::string& section);
    void checkDefineEffectedItems(const Register& define, int count);
    bool checkParmType(const Register& reg) const;
    // Writes the id as "%02d %02d %02d %02d" and returns the file type it
    // stands for.
    static int parseMainCodeID(const std::string& text, char (&mainCodeId)[kMainCodeIdLen]);
    // The main-code id and build time from two cells of a row, or "None" for
    // both when either cell is empty or missing. Returns the file type the id
    // stands for, -1 for "None".
    static int readIdCells(const std::vector<std::string>& row, size_t idCell, size_t timeCell, TableHeader& header);
    int readIdCells(size_t idCell, size_t timeCell);
    // Puts a header's id and build time into the table.
    void storeHeader(const TableHeader& header);
    void parseUSBDescID(const std::string& text);
    static void ParserRemoveSpaceAndTab(std::string& text);

    RegisterTable table_;
    CsvReader* reader_ = nullptr;
    std::vector<std::string>* row_ = nullptr;
    int verbose_ = 0;
    // The stored registers by define correlation, made when the first
    // define that disables registers is met, so that a define does not look
    // at every register before it.
    struct DefineIndex;
    std::unique_ptr<DefineIndex> dependents_;
};

// A copy of chip `index` of the table's plain pin-assignment section, its
// pinList pointer included. An index outside the section gives an empty chip.
AMBREL_API ChipPin getChipPin(const RegisterTable& table, int index);
