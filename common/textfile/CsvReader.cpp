#include "common/textfile/CsvReader.h"

#include "common/textfile/Scramble.h"
#include "platform/Files.h"

#include <cstdlib>
#include <cstring>

namespace {

// A field is a NUL-terminated text: it ends at the first NUL of [begin, end).
std::string fieldText(const char* begin, const char* end)
{
    const void* nul = std::memchr(begin, '\0', static_cast<size_t>(end - begin));
    return std::string(begin, nul ? static_cast<const char*>(nul) : end);
}

// Modes 1 and 3 cut a line the same way: a field ends at a separator or at
// the terminator, and the end of the file ends the last field of an
// unterminated line. `emit` gets the bounds of each field.
template <class Emit>
void cutFields(const std::string& line, char separator, char terminator, Emit emit)
{
    const char* data = line.data();
    const size_t n = line.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        if (data[i] == separator) {
            emit(start, i);
            start = i + 1;
        } else if (data[i] == terminator) {
            emit(start, i);
            return;
        }
    }
    emit(start, n);
}

} // namespace

CsvReader::~CsvReader()
{
    if (file)
        std::fclose(file);
    std::free(fileName);
    std::free(lineBuffer);
}

char CsvReader::setEnclosure(char quoteChar, int mode)
{
    if (quoteChar == '\0')
        return 0;
    quote = isTbl ? scrambleByte(quoteChar) : quoteChar;
    enclosureMode = mode;
    return static_cast<char>(mode & 0xFF);
}

char CsvReader::setFieldSeparator(char c)
{
    if (c == '\0')
        return 0;
    separator = isTbl ? scrambleByte(c) : c;
    return separator;
}

char CsvReader::setLineTerminator(char c)
{
    if (c == '\0')
        return 0;
    lineTerminator = isTbl ? scrambleByte(c) : c;
    return lineTerminator;
}

bool CsvReader::open(const char* path)
{
    if (path == nullptr || *path == '\0') {
        std::fprintf(stderr, "Fatal error : invalid input file %s\n", path ? path : "");
        return false;
    }
    std::free(fileName);
    const size_t len = std::strlen(path);
    fileName = static_cast<char*>(std::calloc(len + 1, 1));
    if (fileName == nullptr) {
        std::fprintf(stderr, "Fatal error : unable to allocate memory for file name buffer %s\n", path);
        return false;
    }
    std::memcpy(fileName, path, len);
    if (verbose)
        std::printf("Open %s ...\n", path);
    if (file)
        std::fclose(file);
    file = platform::fopenRegularFile(path, "rb");   // nothing but a regular file, without blocking
    if (file == nullptr) {
        std::fprintf(stderr, "Fatal error : unable to open input file %s\n", path);
        std::free(fileName);
        fileName = nullptr;
        return false;
    }
    moreRows = true;
    skipLines();
    return true;
}

bool CsvReader::openStream(FILE* stream)
{
    if (stream != nullptr)
        std::rewind(stream);
    return openFreshStream(stream);
}

bool CsvReader::openFreshStream(FILE* stream)
{
    if (stream == nullptr) {
        std::fprintf(stderr, "Fatal error : unable to open input file from file pointer\n");
        return false;
    }
    if (file && file != stream)
        std::fclose(file);
    file = stream;
    moreRows = true;
    skipLines();
    return true;
}

void CsvReader::skipLines()
{
    // The magnitude in unsigned arithmetic, so that INT_MIN counts too.
    unsigned int n = skipCount < 0 ? 0u - static_cast<unsigned int>(skipCount) : static_cast<unsigned int>(skipCount);
    std::vector<std::string> discarded;
    while (moreRows && n > 0) {
        getRow(discarded);
        --n;
    }
    rowsRead = 0;
}

std::string CsvReader::readRawLine()
{
    std::string line;
    if (file == nullptr) {
        moreRows = false;
        return line;
    }
    const ssize_t n = getdelim(&lineBuffer, &lineCapacity, static_cast<unsigned char>(lineTerminator), file);
    if (n <= 0) {
        moreRows = false;
        return line;
    }
    line.assign(lineBuffer, static_cast<size_t>(n));
    if (line.back() != lineTerminator) {
        moreRows = false;   // the end of the file ended the line
        return line;
    }
    // Look one byte ahead so that a file ending in its terminator reports
    // no further row right after the last one.
    const int c = getc_unlocked(file);
    if (c == EOF)
        moreRows = false;
    else
        std::ungetc(c, file);
    return line;
}

void CsvReader::getRow(std::vector<std::string>& fields)
{
    fields.clear();
    const std::string line = readRawLine();
    if (!line.empty()) {
        if (enclosureMode == 1)
            splitPlain(line, fields);
        else if (enclosureMode == 2)
            splitEnclosed(line, fields);
        else
            splitOptional(line, fields);
    }
    ++rowsRead;

    if (isTbl) {
        for (std::string& f : fields) {
            for (size_t i = 0; i < f.size(); ++i) {
                f[i] = unscrambleByte(f[i]);
                if (f[i] == '\0') {
                    f.resize(i);
                    break;
                }
            }
        }
    } else if (!fields.empty()) {
        std::string& last = fields.back();
        const size_t cr = last.find('\r');
        if (cr != std::string::npos)
            last.resize(cr);
    }
}

// Mode 1: the fields as cut.
void CsvReader::splitPlain(const std::string& line, std::vector<std::string>& fields) const
{
    const char* data = line.data();
    cutFields(line, separator, lineTerminator,
              [&](size_t start, size_t cut) { fields.push_back(fieldText(data + start, data + cut)); });
}

// Mode 3: the fields as cut, with a leading quote and a trailing quote
// stripped. The copy never leaves the field.
void CsvReader::splitOptional(const std::string& line, std::vector<std::string>& fields) const
{
    const char* data = line.data();
    cutFields(line, separator, lineTerminator, [&](size_t start, size_t cut) {
        const size_t n = cut - start;
        const size_t skip = (n > 0 && data[start] == quote) ? 1 : 0;
        size_t copy = (n > 2 && data[cut - 1] == quote) ? n - 2 : n;
        if (skip + copy > n) {
            // A lone quote, two quotes, or an opening quote without a closing
            // one: take what lies between the quotes inside the field.
            copy = n - skip;
            if (copy > 0 && data[cut - 1] == quote)
                --copy;
        }
        fields.push_back(fieldText(data + start + skip, data + start + skip + copy));
    });
}

// Mode 2: fields are the texts between pairs of quotes; an escaped quote is
// not counted and stays in the field with its escape character.
void CsvReader::splitEnclosed(const std::string& line, std::vector<std::string>& fields) const
{
    const char* data = line.data();
    const size_t len = line.size() + 1;   // the closing NUL counts, as in a C buffer
    int count = 0;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (data[i] != quote)
            continue;
        if (i >= 1 && data[i - 1] == escape)
            continue;
        ++count;
        if (count == 1) {
            start = i + 1;
        } else {
            fields.push_back(fieldText(data + start, data + i));
            count = 0;
        }
    }
    if (fields.empty())
        fields.push_back(fieldText(data, data + line.size()));
    if (count == 1)
        fields.push_back(fieldText(data + start, data + len - 1));
}
