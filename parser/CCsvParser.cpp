/*
 * Reads a register table row by row into table_, and can also read only its header rows or walk a
 * folder tree until a table fits a given id and build time. initParser opens the file, then
 * startParse has checkFileType consume the header rows and hands each later row to the section,
 * pin or register code. These steps share reader_, the current row in row_ and table_, so each row
 * must be used before the next one is fetched. Negative results stop a parse: -3 means the id or
 * time filter refused the table, the others that no usable type was found.
 */
#include "parser/CCsvParser.h"

#include "common/textfile/CsvReader.h"
#include "parser/TableText.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>
#include <unordered_map>
#include <sys/stat.h>

using ambrel::cellAt;
using ambrel::copyField;
using ambrel::startsWith;

namespace {

// Pin cell: "CIN" and a number. The text is split at the letters C, I and N
// and the first piece read as decimal; an empty cell, or one made only of
// these letters, gives 0. Rx and Tx sections add 1, so 0 means no pin.
int pinValue(const std::string& cell, int addend)
{
    // For "CIN12" b is 3 and e is npos, so "12" is read: 12 in a plain section, 13 with an addend
    // of 1.
    size_t b = cell.find_first_not_of("CIN");
    // Returns before the addend is applied, so an empty Rx cell stays 0 while "CIN0" becomes 1.
    if (b == std::string::npos)
        return 0;
    size_t e = cell.find_first_of("CIN", b);
    // The sum is made in long long because INT_MAX plus 1 would overflow an int; the result is
    // then capped at INT_MAX.
    const long long value =
        static_cast<long long>(ambrel::decimalCell(cell.substr(b, e == std::string::npos ? std::string::npos : e - b)))
        + addend;
    return static_cast<int>(std::min<long long>(value, INT_MAX));
}

// A folder by its device and inode, whatever path leads to it.
struct FolderId {
    unsigned long long device;
    unsigned long long inode;
    bool operator<(const FolderId& other) const
    {
        // Inode numbers are unique only within one device, so they are compared only when the
        // devices are equal.
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// A define name as the key of the define index: a type of this file, so that
// nothing of the index is exported with the parser.
struct DefineName {
    std::string text;
    bool operator==(const DefineName& other) const { return text == other.text; }
};

// Hashes the same text that operator== compares, so equal names always land in the same bucket.
struct DefineNameHash {
    std::size_t operator()(const DefineName& name) const { return std::hash<std::string>()(name.text); }
};

} // namespace

// Bytes read at a time for the header rows alone; they are seldom longer.
constexpr std::size_t kHeaderBuffer = 512;

// Lives for one search. Inserting an id both tests and records a folder.
struct CCsvParser::VisitedFolders {
    std::set<FolderId> ids;
};

// Maps a correlation text to indices into table_.registers. Indices, unlike copies, let a define
// change the stored registers; they are only good for the current parse.
struct CCsvParser::DefineIndex {
    std::unordered_map<DefineName, std::vector<int>, DefineNameHash> byCorrelation;
};

CCsvParser::CCsvParser()
{
    // Leaves reader_ null, so isParserReady reports false until a file is given to init.
    initData();
}

// The result of init is dropped. A file that cannot be opened leaves fileType at -2, while a
// refused name ending leaves the -1 set by clearTable.
CCsvParser::CCsvParser(const char* file)
{
    initData();
    init(file);
}

// The bool only selects this overload and its value is not read. checkFileType does not run here,
// so fileType stays -1 even when the header was read well.
CCsvParser::CCsvParser(const char* file, bool /*headerOnly*/)
{
    initData();
    if (!initParser(file)) {
        std::printf("%s : init csv parser failed!\n", file ? file : "");
        return;
    }
    getMainCodeIdAndBuildTime();
}

// A null id or build time is not compared, so passing null for both accepts the first table that
// parses.
CCsvParser::CCsvParser(const char* dir, const char* mainCodeId, const char* buildTime)
{
    initData();
    if (!findMatchFile(dir ? dir : "", mainCodeId, buildTime))
        std::printf("%s cannot find any matching file!\n", dir ? dir : "");
}

CCsvParser::~CCsvParser()
{
    // reader_ is still null when no file was ever given; delete accepts that.
    delete reader_;
    delete row_;
    freeData();
}

// For constructors only: a second call would overwrite row_ and the array pointers without freeing
// them. The arrays must all be allocated before clearTable runs, because it saves, restores and
// fills them.
void CCsvParser::initData()
{
    reader_ = nullptr;
    verbose_ = 0;
    row_ = new std::vector<std::string>;
    std::memset(static_cast<void*>(&table_), 0, sizeof table_);
    for (int i = 0; i < kMaxChips; ++i) {
        table_.pinAssign[i].pinList = new int[kMaxPinRows]();
        table_.pinAssignRx[i].pinList = new int[kMaxPinRows]();
        table_.pinAssignTx[i].pinList = new int[kMaxPinRows]();
        table_.ctrlPins[i].values = new int[kMaxPinRows]();
    }
    table_.ctrlRowNames = new std::string[kMaxPinRows];
    clearTable();
}

void CCsvParser::clearTable()
{
    // Everything but the per-chip arrays, which stay allocated and are emptied.
    int* pinLists[3][kMaxChips];
    int* ctrlValues[kMaxChips];
    for (int i = 0; i < kMaxChips; ++i) {
        pinLists[0][i] = table_.pinAssign[i].pinList;
        pinLists[1][i] = table_.pinAssignRx[i].pinList;
        pinLists[2][i] = table_.pinAssignTx[i].pinList;
        ctrlValues[i] = table_.ctrlPins[i].values;
    }
    std::string* rowNames = table_.ctrlRowNames;
    // This wipes the array pointers too, which is why they were saved above; without that the
    // arrays would leak and the fills below would write through null.
    std::memset(static_cast<void*>(&table_), 0, sizeof table_);
    // 0 is a real file type (a section table) and could be a real address, so -1 stands for "not
    // known" in both fields.
    table_.fileType = -1;
    table_.idAddress = -1;
    for (int i = 0; i < kMaxRegisters; ++i)
        table_.registers[i].enabled = true;
    for (int i = 0; i < kMaxChips; ++i) {
        table_.pinAssign[i].pinList = pinLists[0][i];
        table_.pinAssignRx[i].pinList = pinLists[1][i];
        table_.pinAssignTx[i].pinList = pinLists[2][i];
        table_.ctrlPins[i].values = ctrlValues[i];
        for (int* list : {pinLists[0][i], pinLists[1][i], pinLists[2][i], ctrlValues[i]})
            std::fill(list, list + kMaxPinRows, 0);
    }
    table_.ctrlRowNames = rowNames;
    // The strings own memory, so they are emptied by assignment and not by memset.
    std::fill(rowNames, rowNames + kMaxPinRows, std::string());
}

// The pointers are not reset afterwards, so the table must not be used or freed again; only the
// destructor calls this.
void CCsvParser::freeData()
{
    for (int i = 0; i < kMaxChips; ++i) {
        delete[] table_.pinAssign[i].pinList;
        delete[] table_.pinAssignRx[i].pinList;
        delete[] table_.pinAssignTx[i].pinList;
        delete[] table_.ctrlPins[i].values;
    }
    delete[] table_.ctrlRowNames;
}

bool CCsvParser::init(const char* file)
{
    if (!initParser(file)) {
        std::printf("%s : init csv parser failed!\n", file ? file : "");
        return false;
    }
    // With both filters null the result is never -3, so a negative value here means the format was
    // not accepted.
    if (startParse(nullptr, nullptr) < 0) {
        std::printf("The format of %s is incorrect!\n", file);
        return false;
    }
    return true;
}

RegisterTable CCsvParser::getTable() const
{
    return table_;
}

unsigned int CCsvParser::getStartAddr() const
{
    return table_.startAddr;
}

Register* CCsvParser::lookUp(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // registerCount goes on counting past the array when a table has too many registers, so it
    // must be capped before it serves as a bound.
    const int stored = std::min(table_.registerCount, kMaxRegisters);
    for (int i = 0; i < stored; ++i)
        if (strcasecmp(table_.registers[i].name, name) == 0)
            return &table_.registers[i];
    return nullptr;
}

// The address is kept as text and read back here: "0x00000010" with a startAddr of 0x1000 gives
// 0x1010. The sum is unsigned and wraps. A known register can also add up to 0, so use lookUp to
// tell it from an unknown name.
unsigned int CCsvParser::getParamAddress(const char* name)
{
    const Register* reg = lookUp(name);
    if (reg == nullptr)
        return 0;
    return ambrel::hexCell(reg->address) + table_.startAddr;
}

void CCsvParser::setVerbose(int verbose)
{
    // Kept here as well, because initParser makes a new reader for each file and passes this value
    // on.
    verbose_ = verbose;
    if (reader_)
        reader_->verbose = verbose;
}

bool CCsvParser::isParserReady() const
{
    return reader_ != nullptr;
}

// Replaces the reader of an earlier file. Only a failed open sets fileType to -2; a refused name
// ending leaves it as it was.
bool CCsvParser::initParser(const char* file)
{
    delete reader_;
    reader_ = new CsvReader;
    reader_->verbose = verbose_;
    if (!reader_->open(file)) {
        table_.fileType = -2;
        return false;
    }
    return setUpReader(*reader_, file);
}

bool CCsvParser::setUpReader(CsvReader& reader, const char* file)
{
    // Takes the last dot of the whole path, so "v1.2/table" yields "2/table" and is refused. The
    // comparison is case-sensitive: "CSV" is refused too.
    const char* dot = std::strrchr(file, '.');
    if (dot == nullptr)
        return false;
    if (std::strcmp(dot + 1, "csv") == 0)
        reader.isTbl = false;
    else if (std::strcmp(dot + 1, "tbl") == 0)
        reader.isTbl = true;
    else
        return false;
    reader.setEnclosure('"', 3);
    reader.setFieldSeparator(',');
    reader.setLineTerminator('\n');
    return true;
}

bool CCsvParser::readHeader(const char* file, TableHeader& header, std::FILE* opened)
{
    // Reset first, so that each failing return leaves both texts empty.
    header = TableHeader();
    // The header rows come first: the file is read in small pieces.
    char buffer[kHeaderBuffer];   // outlives the reader, which closes the file
    CsvReader reader;
    bool ready;
    if (opened) {
        // setvbuf must come before the first read of a stream, which is why a file passed in must
        // still be untouched.
        std::setvbuf(opened, buffer, _IOFBF, sizeof buffer);
        ready = reader.openFreshStream(opened);
    } else {
        ready = reader.open(file);
        if (ready)
            std::setvbuf(reader.file, buffer, _IOFBF, sizeof buffer);
    }
    // A null name becomes "", which has no ending, so the call fails even when an open stream was
    // passed.
    if (!ready || !setUpReader(reader, file ? file : "")) {
        std::printf("%s : init csv parser failed!\n", file ? file : "");
        return false;
    }
    std::vector<std::string> row;
    return readHeaderRows(reader, row, header);
}

Register CCsvParser::createData()
{
    Register reg;
    // Zeroing makes every text field an empty string and every flag false; enabled is then the one
    // flag that starts true.
    std::memset(static_cast<void*>(&reg), 0, sizeof reg);
    reg.enabled = true;
    return reg;
}

int CCsvParser::getRowSize() const
{
    return ambrel::filledCount(*row_);
}

bool CCsvParser::getNonEmptyLine(int& count)
{
    return nonEmptyLine(*reader_, *row_, count);
}

// Fetches at least one row without asking whether there is one. When the rows run out on a blank
// one, count is below 1, so callers may ignore the result and test count instead.
bool CCsvParser::nonEmptyLine(CsvReader& reader, std::vector<std::string>& row, int& count)
{
    do {
        reader.getRow(row);
        count = ambrel::filledCount(row);
    } while (count < 1 && reader.hasMoreRows());
    return count > 0;
}

// "0 12.34-1" gives the bytes 0, 12, 34, 1, the text "00 12 34 01" and type 3. Numbers that are
// missing stay 0, so "0 12" gives "00 12 00 00" and type 2.
int CCsvParser::parseMainCodeID(const std::string& text, char (&mainCodeId)[kMainCodeIdLen])
{
    // The first number ends at a blank, the others at a blank, ',', '.' or '-'.
    int bytes[4] = {0, 0, 0, 0};
    size_t i = text.find_first_not_of(' ');
    if (i != std::string::npos) {
        size_t e = text.find(' ', i);
        // Only the low eight bits are kept: 300 becomes 44.
        bytes[0] = ambrel::decimalCell(text.substr(i, e == std::string::npos ? std::string::npos : e - i)) & 0xFF;
        i = e == std::string::npos ? text.size() : e + 1;
        for (int k = 1; k < 4; ++k) {
            i = text.find_first_not_of(" ,.-", i);
            if (i == std::string::npos)
                break;
            e = text.find_first_of(" ,.-", i);
            bytes[k] = ambrel::decimalCell(text.substr(i, e == std::string::npos ? std::string::npos : e - i)) & 0xFF;
            i = e == std::string::npos ? text.size() : e + 1;
        }
    }
    // Bytes above 99 take three digits; the field holds four of them.
    static_assert(kMainCodeIdLen >= sizeof "255 255 255 255");
    std::snprintf(mainCodeId, sizeof mainCodeId, "%02d %02d %02d %02d", bytes[0], bytes[1], bytes[2], bytes[3]);
    // A first byte other than 0, or four zeros, means type 5. Otherwise the last byte decides: 1
    // gives 3, 0 gives 2, and anything else gives -1.
    if (bytes[0] != 0 || (bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0))
        return 5;
    if (bytes[3] == 1)
        return 3;
    if (bytes[3] == 0)
        return 2;
    return -1;
}

int CCsvParser::readIdCells(const std::vector<std::string>& row, size_t idCell, size_t timeCell,
                            TableHeader& header)
{
    const std::string& id = cellAt(row, idCell);
    const std::string& time = cellAt(row, timeCell);
    if (id.empty() || time.empty()) {
        // Both fields become "None" even when only one cell is empty, so a table never carries an
        // id without a time.
        copyField(header.mainCodeId, sizeof header.mainCodeId, "None");
        copyField(header.buildTime, sizeof header.buildTime, "None");
        return -1;
    }
    const int type = parseMainCodeID(id, header.mainCodeId);
    // The build-time filter is compared with this shortened text, not with the whole cell.
    copyField(header.buildTime, sizeof header.buildTime, ambrel::firstWord(time));
    return type;
}

int CCsvParser::readIdCells(size_t idCell, size_t timeCell)
{
    TableHeader header;
    const int type = readIdCells(*row_, idCell, timeCell, header);
    storeHeader(header);
    return type;
}

void CCsvParser::storeHeader(const TableHeader& header)
{
    // The sizes are those of the table's fields, so the arrays in TableHeader must be at least as
    // long.
    std::memcpy(table_.mainCodeId, header.mainCodeId, sizeof table_.mainCodeId);
    std::memcpy(table_.buildTime, header.buildTime, sizeof table_.buildTime);
}

void CCsvParser::parseUSBDescID(const std::string& text)
{
    std::string id = text;
    ParserRemoveSpaceAndTab(id);
    // Four pairs are read, at indices 0 to 7, so after the blanks are removed eight characters are
    // the least that will do. A shorter text leaves hasUsbDescId as it was.
    if (id.size() < 8)
        return;   // too short to hold an id
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return static_cast<unsigned char>(c);
    };
    for (int k = 0; k < 4; ++k)
        table_.usbDescId[k] = static_cast<char>((value(id[2 * k]) * 16 + value(id[2 * k + 1])) & 0xFF);
    table_.usbDescId[4] = '\0';
    table_.hasUsbDescId = true;
}

void CCsvParser::ParserRemoveSpaceAndTab(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
}

// Uses up the header rows and leaves the reader before the first data row. A section table is the
// exception: its first row is already a section row and stays in row_ for startParse.
int CCsvParser::checkFileType(const char* mainCodeId, const char* buildTime)
{
    int count = 0;
    if (!getNonEmptyLine(count))
        return -2;
    const std::string first = cellAt(*row_, 0);
    // Compares with what readIdCells stored, so it must be called after it. The match is exact, so
    // an id has to be given in the stored form, such as "00 12 34 01".
    auto filtered = [&]() {
        return (mainCodeId && std::strcmp(mainCodeId, table_.mainCodeId) != 0)
            || (buildTime && std::strcmp(buildTime, table_.buildTime) != 0);
    };

    if (first == "Lundrax" || first == "Offline Lundrax") {
        getNonEmptyLine(count);
        if (count < 2)
            return -2;
        const std::vector<std::string>& r = *row_;
        table_.startAddr = ambrel::hexCell(cellAt(r, 1));
        if (count >= 6) {
            unsigned int id = 0;
            // idAddress keeps its -1 when the cell holds no hexadecimal number.
            if (ambrel::readHexCell(cellAt(r, 4), id))
                table_.idAddress = static_cast<int>(id);
            table_.idLength = ambrel::decimalCell(cellAt(r, 5));
        }
        const int type = readIdCells(7, 9);
        if (r.size() >= 14 && !r[13].empty())
            parseUSBDescID(r[13]);
        if (filtered())
            return -3;

        getNonEmptyLine(count);
        // Without a units cell to check against, the type from the id is taken as it stands, -1
        // included.
        if (count < 3)
            return type;
        const std::string& units = cellAt(*row_, 2);
        const bool bytes = startsWith(units, "\tByte");
        const bool bits = startsWith(units, "\tBits");
        // The id and the units must agree: type 3 with "\tByte" is accepted, type 3 with "\tBits"
        // gives -2. When the id gave -1 the units decide alone, "\tByte" for 3 and "\tBits" for 2.
        // Type 5 needs an id that says so.
        if (type == 5 && bytes)
            return 5;
        if ((type == -1 || type == 3) && bytes)
            return 3;
        if ((type == -1 || type == 2) && bits)
            return 2;
        return -2;
    }

    if (first == "Online Lundrax") {
        getNonEmptyLine(count);
        const std::vector<std::string>& r = *row_;
        // The type from the id is ignored here, as an online table is type 1 whatever its id says.
        if (count >= 4)
            readIdCells(1, 3);
        if (r.size() >= 8 && !r[7].empty())
            parseUSBDescID(r[7]);
        if (filtered())
            return -3;
        getNonEmptyLine(count);   // column headers
        return 1;
    }

    if (startsWith(first, "////"))
        return (mainCodeId || buildTime) ? -3 : 0;

    return -2;
}

// Needs a reader set up by initParser. Returns the file type, or a negative value when the header,
// a pin section or the control table is refused; registers stored before such a failure remain in
// the table.
int CCsvParser::startParse(const char* mainCodeId, const char* buildTime)
{
    table_.registerCount = 0;
    table_.itoOrderCount = 0;
    table_.txOrderCount = 0;
    table_.itoOrderStart = 0;
    table_.txOrderStart = 0;
    table_.nonReservedCount = 0;
    // The index refers to registers of the previous table, whose slots are about to be
    // overwritten.
    dependents_.reset();

    const int type = checkFileType(mainCodeId, buildTime);
    // A table that was merely filtered out does not change fileType.
    if (type != -3)
        table_.fileType = type;
    if (type < 0)
        return type;

    std::string section;
    int defineMode = 0;
    bool pending = (type == 0);   // a section table's first row is its first section row
    for (;;) {
        int count = 0;
        if (pending) {
            pending = false;
            count = getRowSize();
        } else {
            if (!reader_->hasMoreRows() || !getNonEmptyLine(count))
                break;
        }
        const std::string cell0 = cellAt(*row_, 0);

        if (startsWith(cell0, "////")) {
            // startsWith has ensured four characters, so substr cannot throw. The name is cut to
            // leave room for the terminator in a field of kNameLen.
            section = cell0.substr(4, kNameLen - 1);
            // 1 makes the rows defines, 2 makes them plain data that is neither a define nor an
            // order row, and 0 is an ordinary register section.
            defineMode = startsWith(section, "DefineTable") ? 1 : startsWith(section, "DefineData") ? 2 : 0;
            continue;
        }
        // Tested after "////", which also starts with "///". The text continues the description of
        // the latest register.
        if (startsWith(cell0, "///") && table_.registerCount > 0) {
            // Above the limit the latest register was counted but not stored, so its continuation
            // text is dropped and not added to another register.
            if (table_.registerCount <= kMaxRegisters) {
                Register& last = table_.registers[table_.registerCount - 1];
                std::string description = last.description;
                description += ' ';
                description += cell0.substr(3);
                copyField(last.description, sizeof last.description, description);
            }
            continue;
        }
        if (cell0 == "Pin Assignment") {
            bool ok = true;
            bool isRegister = false;
            // The heading alone means the plain section, and "Rx" or "Tx" in the second cell one
            // of the others. Any other second cell makes this a register row, which goes on to
            // parseRegisterRow.
            if (count < 2)
                ok = parsePinAssign();
            else if (cellAt(*row_, 1) == "Rx")
                ok = parsePinAssignRX();
            else if (cellAt(*row_, 1) == "Tx")
                ok = parsePinAssignTX();
            else
                isRegister = true;
            if (!ok) {
                table_.fileType = -2;
                return -2;
            }
            if (!isRegister)
                continue;
        } else if (cell0 == "Ctrl Pin Table") {
            // Reads to the end of the file, so the loop ends after this when it succeeds.
            if (!parseCtrlPinTable()) {
                table_.fileType = -2;
                return -2;
            }
            continue;
        }
        parseRegisterRow(count, defineMode, section);
    }
    return table_.fileType;
}

void CCsvParser::parseRegisterRow(int count, int defineMode, const std::string& section)
{
    const bool sectionTable = table_.fileType == 0 || table_.fileType == 1;
    // Here the first cell holds type and name: "char Foo", 0x10, 0, 1 becomes type char, name Foo,
    // address "0x00000010", offset 0, length 1. The other layout starts with the address, has the
    // name in the fourth cell and a default value in the fifth.
    const bool layoutB = sectionTable && defineMode == 0 && count >= 4;
    if (!layoutB && count < 5)
        return;   // too few cells for a register
    if (table_.registerCount >= kMaxRegisters) {
        ++table_.registerCount;   // counted, not stored: the caller sees the overflow
        return;
    }

    const std::vector<std::string>& r = *row_;
    Register reg = createData();
    unsigned int address = 0;
    if (layoutB) {
        const std::vector<std::string> w = ambrel::words(cellAt(r, 0));
        if (!w.empty())
            copyField(reg.type, sizeof reg.type, w[0]);
        if (w.size() > 1)
            copyField(reg.name, sizeof reg.name, w[1]);
        address = ambrel::hexCell(cellAt(r, 1));
        reg.lsbOrOffset = ambrel::decimalCell(cellAt(r, 2));
        reg.length = ambrel::decimalCell(cellAt(r, 3));
    } else {
        address = ambrel::hexCell(cellAt(r, 0));
        reg.lsbOrOffset = ambrel::decimalCell(cellAt(r, 1));
        reg.length = ambrel::decimalCell(cellAt(r, 2));
        copyField(reg.name, sizeof reg.name, ambrel::firstWord(cellAt(r, 3)));
        reg.defaultValue = ambrel::decimalCell(cellAt(r, 4));
    }
    // A fixed form of ten characters, whatever the cell looked like; getParamAddress reads it
    // back.
    std::snprintf(reg.address, sizeof reg.address, "0x%08x", address);

    const size_t descCell = sectionTable ? 4 : 5;
    if (count >= static_cast<int>(descCell) + 1)
        copyField(reg.description, sizeof reg.description, ambrel::rightTrim(cellAt(r, descCell)));
    if (count >= static_cast<int>(descCell) + 2)
        copyField(reg.defineCorrelation, sizeof reg.defineCorrelation, ambrel::rightTrim(cellAt(r, descCell + 1)));
    copyField(reg.section, sizeof reg.section, section);

    const int index = table_.registerCount;
    const std::string name = reg.name;
    if (defineMode == 1) {
        reg.isDefine = true;
        // A define is stored like a register but never enabled. A default value of 0 also switches
        // off the registers tied to its name.
        reg.enabled = false;
        if (reg.defaultValue == 0)
            checkDefineEffectedItems(reg, index);
    } else if (defineMode == 0) {
        // Scrambled tables locate the order rows among the non-reserved registers.
        const int position = reader_->isTbl ? table_.nonReservedCount : index;
        if (startsWith(name, "ItoOrder")) {
            reg.isItoOrder = true;
            // Only the first order row sets the start; later ones just raise the count.
            if (table_.itoOrderCount == 0)
                table_.itoOrderStart = position;
            ++table_.itoOrderCount;
        } else if (startsWith(name, "TxOrder")) {
            reg.isTxOrder = true;
            if (table_.txOrderCount == 0)
                table_.txOrderStart = position;
            ++table_.txOrderCount;
        }
    }
    table_.registers[index] = reg;
    // Once the index exists, each new register must be added to it, or a later define would miss
    // it.
    if (dependents_)
        dependents_->byCorrelation[DefineName{reg.defineCorrelation}].push_back(index);
    ++table_.registerCount;
    // Raised after the position was taken above, so that position counts only the registers before
    // this one.
    if (reader_->isTbl && name != "reserved")
        ++table_.nonReservedCount;
}

// Disables the registers stored before the define whose correlation text equals its name exactly.
// It runs once, at the define's own row, so registers that follow the define are not affected.
void CCsvParser::checkDefineEffectedItems(const Register& define, int count)
{
    const int stored = std::min(count, kMaxRegisters);
    // Built on first need from the registers stored so far; parseRegisterRow keeps it up to date
    // from then on.
    if (!dependents_) {
        dependents_ = std::make_unique<DefineIndex>();
        for (int i = 0; i < stored; ++i)
            dependents_->byCorrelation[DefineName{table_.registers[i].defineCorrelation}].push_back(i);
    }
    const auto it = dependents_->byCorrelation.find(DefineName{define.name});
    if (it == dependents_->byCorrelation.end())
        return;
    for (const int i : it->second)
        if (i < stored)
            table_.registers[i].enabled = false;
}

// A type other than these three is reported in the same way as a wrong length. The register is not
// changed.
bool CCsvParser::checkParmType(const Register& reg) const
{
    const std::string type = reg.type;
    if ((type == "char" && reg.length == 1) || (type == "short" && reg.length == 2)
        || (type == "int" && reg.length == 4))
        return true;
    std::printf("The type and length of %s is not consistent!\n", reg.name);
    return false;
}

// Expects three rows in this order: "chip", "id" (hexadecimal) and "pins" (decimal). On success
// the three lists have the same length, set by the "chip" row, and hold at least one entry.
bool CCsvParser::parseChipHeader(std::vector<std::string>& names, std::vector<int>& ids, std::vector<int>& pins)
{
    int count = 0;
    getNonEmptyLine(count);
    if (count < 2 || cellAt(*row_, 0) != "chip")
        return false;
    const size_t chips = static_cast<size_t>(count - 1);
    names.clear();
    for (size_t k = 1; k <= chips; ++k)
        names.push_back(cellAt(*row_, k));

    getNonEmptyLine(count);
    if (count < 2 || cellAt(*row_, 0) != "id")
        return false;
    ids.clear();
    for (size_t k = 1; k <= chips; ++k)
        ids.push_back(static_cast<int>(ambrel::hexCell(cellAt(*row_, k))));

    getNonEmptyLine(count);
    if (count < 2 || cellAt(*row_, 0) != "pins")
        return false;
    pins.clear();
    for (size_t k = 1; k <= chips; ++k)
        pins.push_back(ambrel::decimalCell(cellAt(*row_, k)));
    return true;
}

// With an addend of 0, "CIN0" and an empty cell both read as 0 in this section; the Rx and Tx
// sections tell them apart.
bool CCsvParser::parsePinAssign()
{
    return parsePinSection(table_.pinAssign, table_.pinAssignCount, 0);
}

bool CCsvParser::parsePinAssignRX()
{
    return parsePinSection(table_.pinAssignRx, table_.pinAssignRxCount, 1);
}

bool CCsvParser::parsePinAssignTX()
{
    return parsePinSection(table_.pinAssignTx, table_.pinAssignTxCount, 1);
}

bool CCsvParser::parsePinSection(ChipPin* chips, int& chipCount, int addend)
{
    std::vector<std::string> names;
    std::vector<int> ids;
    std::vector<int> pins;
    if (!parseChipHeader(names, ids, pins))
        return false;
    const int total = static_cast<int>(names.size());
    // Chips beyond kMaxChips are not stored, but total still counts them, so that their cells do
    // not make a row look too wide.
    const int stored = std::min(total, kMaxChips);
    for (int k = 0; k < stored; ++k) {
        copyField(chips[k].name, sizeof chips[k].name, names[k]);
        chips[k].id = ids[k];
        chips[k].pins = pins[k];
    }
    chipCount = stored;

    // The longest chip sets the number of rows: pins of 3 and 5 read five rows, and the first
    // chip's empty cells give 0 in the last two. max_element needs a non-empty list, which
    // parseChipHeader ensures.
    const int rows = std::clamp(*std::max_element(pins.begin(), pins.end()), 0, kMaxPinRows);
    for (int r = 0; r < rows; ++r) {
        int count = 0;
        // A file that ends early is accepted; the entries not reached keep what they held.
        if (!reader_->hasMoreRows() || !getNonEmptyLine(count))
            break;
        // The first cell is not read as a pin, hence one more than the chips. Fewer cells are
        // allowed here, unlike in the control table.
        if (count > total + 1)
            return false;
        for (int k = 0; k < stored; ++k)
            chips[k].pinList[r] = pinValue(cellAt(*row_, static_cast<size_t>(k) + 1), addend);
    }
    return true;
}

bool CCsvParser::parseCtrlPinTable()
{
    std::vector<std::string> names;
    std::vector<int> ids;
    std::vector<int> pins;
    if (!parseChipHeader(names, ids, pins))
        return false;
    const int total = static_cast<int>(names.size());
    const int stored = std::min(total, kMaxChips);
    for (int k = 0; k < stored; ++k) {
        copyField(table_.ctrlPins[k].name, sizeof table_.ctrlPins[k].name, names[k]);
        table_.ctrlPins[k].id = ids[k];
    }
    table_.ctrlPinCount = stored;

    // Every remaining row is a control row of exactly chips + 1 cells; blank
    // rows are not skipped here.
    int rowCount = 0;
    while (reader_->hasMoreRows()) {
        reader_->getRow(*row_);
        // A blank row between the control rows therefore fails the whole table.
        if (getRowSize() != total + 1)
            return false;
        // Rows beyond the limit are still checked for their width but not stored.
        if (rowCount < kMaxPinRows) {
            table_.ctrlRowNames[rowCount] = cellAt(*row_, 0);
            for (int k = 0; k < stored; ++k)
                table_.ctrlPins[k].values[rowCount] = pinValue(cellAt(*row_, static_cast<size_t>(k) + 1), 0);
            ++rowCount;
        }
    }
    // Set only on success, whereas ctrlPinCount is already set when a row fails.
    table_.ctrlRowCount = rowCount;
    return true;
}

bool CCsvParser::getMainCodeIdAndBuildTime()
{
    TableHeader header;
    const bool found = readHeaderRows(*reader_, *row_, header);
    // Stored even when no row was found; both table fields are then empty.
    storeHeader(header);
    return found;
}

// Takes the id and time from the same cells as checkFileType, so the two must be changed together.
// An unknown first cell still returns true, with the header left as it was.
bool CCsvParser::readHeaderRows(CsvReader& reader, std::vector<std::string>& row, TableHeader& header)
{
    int count = 0;
    if (!nonEmptyLine(reader, row, count))
        return false;
    const std::string first = cellAt(row, 0);
    if (first == "Lundrax" || first == "Offline Lundrax") {
        nonEmptyLine(reader, row, count);
        readIdCells(row, 7, 9, header);
    } else if (first == "Online Lundrax") {
        nonEmptyLine(reader, row, count);
        if (count >= 4)
            readIdCells(row, 1, 3, header);
    }
    return true;
}

// Starts each search with an empty set of visited folders. On success the table and reader of the
// matching file stay in the parser.
bool CCsvParser::findMatchFile(const std::string& dir, const char* mainCodeId, const char* buildTime)
{
    VisitedFolders visited;
    if (findMatchFile(dir, mainCodeId, buildTime, visited))
        return true;
    clearTable();   // nothing of a file passed over stays
    return false;
}

bool CCsvParser::findMatchFile(const std::string& dir, const char* mainCodeId, const char* buildTime,
                               VisitedFolders& visited)
{
    // A folder reached again through a symbolic link was searched already
    // (or is being searched further up): it holds no match.
    struct stat st {};
    // insert reports false in second when the folder is already known. If stat fails, the folder
    // is not recorded but is still listed.
    if (::stat(dir.c_str(), &st) == 0 && !visited.ids.insert(FolderId{st.st_dev, st.st_ino}).second)
        return false;
    for (const platform::DirEntry& entry : platform::listDir(dir)) {
        const std::string path = platform::joinPath(dir, entry.name);
        if (entry.isDirectory) {
            if (findMatchFile(path, mainCodeId, buildTime, visited))
                return true;
            continue;
        }
        // Each candidate starts from a clean table, so that the match holds
        // nothing of the files passed over (USB id, ID block, pin tables).
        clearTable();
        // initParser comes first, as startParse reads through the reader it sets up; a name ending
        // other than csv or tbl stops here.
        if (initParser(path.c_str()) && startParse(mainCodeId, buildTime) >= 0) {
            if (verbose_)
                std::printf("%s\n", path.c_str());
            return true;
        }
    }
    return false;
}

ChipPin getChipPin(const RegisterTable& table, int index)
{
    // Tests the size of the array, not pinAssignCount: an index between the two gives an unused
    // slot that still has its allocated pinList, while an index outside the array gives a null
    // pinList.
    if (index < 0 || index >= kMaxChips) {
        ChipPin empty{};
        return empty;
    }
    return table.pinAssign[index];
}
