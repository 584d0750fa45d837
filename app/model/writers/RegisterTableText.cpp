#include "app/model/writers/RegisterTableText.h"

#include "common/textfile/Scramble.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>

int scrambleText(char* text)
{
    if (!text)
        return 0;
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i < n; ++i)
        text[i] = scrambleByte(text[i]);
    return static_cast<int>(n);
}

void scrambleText(std::string& text)
{
    for (char& c : text)
        c = scrambleByte(c);
}

void removeBlanks(char* text)
{
    if (!text)
        return;
    char* out = text;
    for (const char* in = text; *in; ++in) {
        if (*in != ' ')
            *out++ = *in;
    }
    *out = '\0';
}

std::string withoutBlanks(const char* text, std::size_t maxLength)
{
    if (!text)
        return std::string();
    std::string out(text, strnlen(text, maxLength));
    removeBlanks(out.data());
    out.resize(std::strlen(out.c_str()));
    return out;
}

std::string tblTwinPath(const std::string& csvPath)
{
    // Only the file name is searched for its extension: a dot in a folder
    // name must not send the twin into another folder.
    if (platform::fileNameOfPath(csvPath).find('.') == std::string::npos)
        return "tmp.tbl";
    return csvPath.substr(0, csvPath.rfind('.')) + ".tbl";
}

bool convertCsvToTbl(const char* csvPath)
{
    if (!csvPath)
        return false;
    // The conversion reports nothing itself; its result says whether the
    // twin was written.
    std::string bytes;
    if (!platform::readFile(csvPath, bytes))
        return false;
    return platform::writeFileAtomic(tblTwinPath(csvPath), tblTwinText(bytes));
}

std::string tblTwinText(const std::string& csvBytes)
{
    std::string text = platform::textModeText(csvBytes);
    scrambleText(text);
    return text;
}
