#include "parser/CCfgParser.h"

#include "parser/TableText.h"
#include "platform/Files.h"

#include <cstdio>
#include <cstring>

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
    unsigned int hex = 0;
    int dec = 0;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        if (std::sscanf(text.c_str() + 2, "%x", &hex) != 1)
            return -1;
        return static_cast<int>(hex);
    }
    if (std::sscanf(text.c_str(), "%d", &dec) != 1)
        return -1;
    return dec;
}
