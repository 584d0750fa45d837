#include "parser/CCsvParser.h"

#include "common/textfile/CsvReader.h"
#include "parser/TableText.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

CCsvParser::CCsvParser()
{
    initData();
}

CCsvParser::CCsvParser(const char* file)
{
    initData();
    init(file);
}

CCsvParser::CCsvParser(const char* file, bool /*headerOnly*/)
{
    initData();
    if (!initParser(file)) {
        std::printf("%s : init csv parser failed!\n", file ? file : "");
        return;
    }
    getMainCodeIdAndBuildTime();
}

CCsvParser::CCsvParser(const char* dir, const char* mainCodeId, const char* buildTime)
{
    initData();
    if (!findMatchFile(dir ? dir : "", mainCodeId, buildTime))
        std::printf("%s cannot find any matching file!\n", dir ? dir : "");
}

CCsvParser::~CCsvParser()
{
    delete reader_;
    delete row_;
    freeData();
}

void CCsvParser::initData()
{
    reader_ = nullptr;
    verbose_ = 0;
    row_ = new std::vector<std::string>;
    std::memset(static_cast<void*>(&table_), 0, sizeof table_);
    table_.fileType = -1;
    table_.idAddress = -1;
    for (int i = 0; i < kMaxChips; ++i) {
        table_.pinAssign[i].pinList = new int[kMaxPinRows]();
        table_.pinAssignRx[i].pinList = new int[kMaxPinRows]();
        table_.pinAssignTx[i].pinList = new int[kMaxPinRows]();
        table_.ctrlPins[i].values = new int[kMaxPinRows]();
    }
    table_.ctrlRowNames = new std::string[kMaxPinRows];
}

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
    const int stored = table_.registerCount < kMaxRegisters ? table_.registerCount : kMaxRegisters;
    for (int i = 0; i < stored; ++i)
        if (strcasecmp(table_.registers[i].name, name) == 0)
            return &table_.registers[i];
    return nullptr;
}

unsigned int CCsvParser::getParamAddress(const char* name)
{
    const Register* reg = lookUp(name);
    if (reg == nullptr)
        return 0;
    return ambrel::hexCell(reg->address) + table_.startAddr;
}

void CCsvParser::setVerbose(int verbose)
{
    verbose_ = verbose;
    if (reader_)
        reader_->verbose = verbose;
}

bool CCsvParser::isParserReady() const
{
    return reader_ != nullptr;
}

// Parsing comes next; until then every file is undecided.
bool CCsvParser::initParser(const char*) { return false; }
int CCsvParser::startParse(const char*, const char*) { return -1; }
bool CCsvParser::getMainCodeIdAndBuildTime() { return false; }
bool CCsvParser::findMatchFile(const std::string&, const char*, const char*) { return false; }

ChipPin getChipPin(const RegisterTable& table, int index)
{
    if (index < 0 || index >= kMaxChips) {
        ChipPin empty{};
        return empty;
    }
    return table.pinAssign[index];
}
