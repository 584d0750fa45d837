#include "parser/CCfgParser.h"

#include "parser/TableText.h"
#include "platform/Files.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The sign and magnitude of the number at the start of `text` in `base`;
// ULLONG_MAX stands for any magnitude beyond it. False when the text does not
// begin with a number.
bool readMagnitude(const char* text, int base, bool& negative, unsigned long long& magnitude)
{
    // As scanf's %d and %x read: leading white space, one optional sign, then
    // digits (for %x after an optional 0x prefix).
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (!std::isxdigit(static_cast<unsigned char>(*text)))
        return false;
    errno = 0;
    char* end = nullptr;
    magnitude = std::strtoull(text, &end, base);
    if (end == text)
        return false;
    if (errno == ERANGE)
        magnitude = ULLONG_MAX;   // beyond every range
    return true;
}

} // namespace

CCfgParser::CCfgParser(const char* file)
    : fileName_(file ? file : ""), content_(new std::vector<Config>)
{
    parseFile();
}

CCfgParser::~CCfgParser()
{
    delete content_;
}

CCfgParser::CCfgParser(const CCfgParser& other)
    : fileName_(other.fileName_), content_(new std::vector<Config>(*other.content_)), verbose_(other.verbose_)
{
}

CCfgParser& CCfgParser::operator=(const CCfgParser& other)
{
    if (this != &other) {
        fileName_ = other.fileName_;
        *content_ = *other.content_;
        verbose_ = other.verbose_;
    }
    return *this;
}

void CCfgParser::setVerbose(int verbose)
{
    verbose_ = verbose;
}

const std::vector<Config>* CCfgParser::getContent() const
{
    return content_;
}

bool CCfgParser::parseFile()
{
    FILE* f = platform::fopenRegularFile(fileName_, "r");
    if (f == nullptr)
        return false;
    if (verbose_)
        std::printf("\n");

    // Whole lines, however long: a long comment never turns into an entry.
    std::string line;
    bool atEnd = false;
    while (!atEnd) {
        line.clear();
        int c;
        while ((c = std::fgetc(f)) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        atEnd = (c == EOF);
        if (atEnd && line.empty())
            break;
        filterComment(line);
        std::string key;
        std::string value;
        if (!parseLine(line, key, value))
            continue;
        const int number = getValue(value);
        if (number == -1)
            continue;
        if (verbose_)
            std::printf("key = %s, value = %s\n", key.c_str(), value.c_str());
        content_->push_back(Config{key, number});
    }
    std::fclose(f);
    return true;
}

void CCfgParser::filterComment(std::string& line)
{
    const size_t cut = line.find_first_of("#;");
    if (cut != std::string::npos)
        line.resize(cut);
}

bool CCfgParser::parseLine(const std::string& line, std::string& key, std::string& value)
{
    if (line.empty())
        return false;
    const size_t eq = line.find('=');
    if (eq == std::string::npos)
        return false;
    key = ambrel::trim(line.substr(0, eq));
    value = ambrel::trim(line.substr(eq + 1));
    return !key.empty() && !value.empty();
}

int CCfgParser::getValue(const std::string& text)
{
    // A hexadecimal value is a 32-bit pattern (0xffffffff is -1), a decimal
    // one an int. A value beyond that range is no value at all, as text that
    // holds no number, never a wrapped one.
    const bool hex = text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    bool negative = false;
    unsigned long long magnitude = 0;
    if (!readMagnitude(text.c_str() + (hex ? 2 : 0), hex ? 16 : 10, negative, magnitude))
        return -1;
    const unsigned long long negativeLimit = 1ull << 31;   // INT_MIN
    if (negative)
        return magnitude <= negativeLimit ? static_cast<int>(-static_cast<long long>(magnitude)) : -1;
    if (magnitude > (hex ? 0xFFFFFFFFull : static_cast<unsigned long long>(INT_MAX)))
        return -1;
    return static_cast<int>(static_cast<std::uint32_t>(magnitude));
}
