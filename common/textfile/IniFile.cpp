/*
 * Reads a size-limited INI text into nested hash tables, lets callers read and change existing
 * values, and writes the result back through a temporary file. load builds the handle and runs
 * iniParse, which cuts the text into strings in place and hands each key and value to storeValue.
 * The outer table maps section names to inner tables, whose values are heap strings owned by the
 * table; iniGetString returns those strings themselves, not copies. iniSave writes sections and
 * entries in bucket order.
 */
#include "common/textfile/IniFile.h"

#include "platform/Files.h"
#include "platform/PrivateProfile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Ordinals 0 to 62 each get their own bucket, so up to 63 names are saved in first-seen order. The
// 64th has ordinal 63, and 63 % 63 = 0 chains it behind the first name, so it is written right
// after that one.
constexpr unsigned kBuckets = 63;

bool isWhite(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Creates the section on its first key, so a header without keys leaves no section. A repeated key
// keeps its first spelling and takes the later value. When memory runs out the entry is dropped
// without a report.
void storeValue(IniFile* ini, const char* section, const char* key, const char* value)
{
    HashTable* table = static_cast<HashTable*>(hashTableGet(ini->sections, section));
    if (table == nullptr) {
        table = hashTableNew(kBuckets);
        if (table == nullptr)
            return;
        if (hashTablePut(ini->sections, section, table) != table) {
            // No key has been looked up in the new table yet, so it has no interned names and
            // needs no hashTableForget.
            hashTableFree(table, nullptr);
            return;
        }
    }
    char* copy = ::strdup(value);
    if (copy == nullptr)
        return;
    // hashTablePut gives back copy for a new entry, the old string for a replaced one and null on
    // failure. Values stored here are never null, so the three cases can be told apart.
    void* result = hashTablePut(table, key, copy);
    if (result == nullptr)
        std::free(copy);
    else if (result != copy)
        std::free(result);   // the value it replaced
}

void freeSection(void* value)
{
    HashTable* table = static_cast<HashTable*>(value);
    hashTableFree(table, std::free);
    hashTableForget(table);
}

IniFile* load(const char* path, bool exact)
{
    if (path == nullptr)
        return nullptr;
    const long long size = platform::fileSize(path);
    if (size < 0 || size > kIniMaxFileSize)
        return nullptr;
    std::string content;
    if (!platform::readTextFile(path, content))
        return nullptr;
    if (content.size() > static_cast<size_t>(kIniMaxFileSize))
        return nullptr;   // grew since its size was taken
    // The five bytes of "a=1" with CR LF are read as four characters, so an exact load fails on 4
    // < 5.
    if (exact && static_cast<long long>(content.size()) < size)
        return nullptr;

    // Zeroed fields let iniFree take a handle whose text or sections could not be allocated.
    IniFile* ini = static_cast<IniFile*>(std::calloc(1, sizeof(IniFile)));
    if (ini == nullptr)
        return nullptr;
    ini->text = static_cast<char*>(std::calloc(content.size() + 1, 1));
    ini->sections = hashTableNew(kBuckets);
    if (ini->text == nullptr || ini->sections == nullptr) {
        iniFree(ini);
        return nullptr;
    }
    std::memcpy(ini->text, content.data(), content.size());
    ini->length = content.size();
    iniParse(ini);
    return ini;
}

// `user` is the FILE being written.
void writeEntry(const char* key, void* value, void* user)
{
    std::fprintf(static_cast<FILE*>(user), "%s=%s\n", key, static_cast<const char*>(value));
}

void writeSection(const char* name, void* value, void* user)
{
    std::fprintf(static_cast<FILE*>(user), "[%s]\n", name);
    hashTableForEachWith(static_cast<HashTable*>(value), writeEntry, user);
    std::fprintf(static_cast<FILE*>(user), "\n");
}

void dumpEntry(const char* key, void* value)
{
    std::printf("\t\t%s=%s\n", key, static_cast<const char*>(value));
}

void dumpSection(const char*, void* value)
{
    hashTableForEach(static_cast<HashTable*>(value), dumpEntry);
}

} // namespace

IniFile* iniLoad(const char* path)
{
    return load(path, false);
}

IniFile* iniLoadExact(const char* path)
{
    return load(path, true);
}

// State machine over single bytes that overwrites each terminator with NUL, so section, key and
// value point into the text until the tables copy them. For "path = C:\x" the key ends at the
// blank, AfterKey runs to '=', BeforeValue skips the next blank, and the value runs to the LF,
// colon included. Text after ']' on the same line is parsed like the start of a line.
void iniParse(IniFile* ini)
{
    enum State { LineStart, SectionName, Key, AfterKey, BeforeValue, Value };
    if (ini == nullptr || ini->text == nullptr)
        return;
    char* text = ini->text;
    const size_t length = ini->length;
    const char* section = "DEFAULT";
    const char* key = nullptr;
    const char* value = nullptr;
    const char* sectionStart = nullptr;
    State state = LineStart;

    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        switch (state) {
        case LineStart:
            if (c == '[') {
                sectionStart = text + i + 1;
                state = SectionName;
            } else if (!isWhite(c)) {
                key = text + i;
                state = Key;
                continue;   // the byte belongs to the key
            }
            ++i;
            break;
        case SectionName:
            if (c == ']') {
                text[i] = '\0';
                section = sectionStart;
                state = LineStart;
            }
            ++i;
            break;
        case Key:
            if (isWhite(c) || c == ':' || c == '=') {
                text[i] = '\0';
                state = AfterKey;
                if (isWhite(c))
                    ++i;   // a separator stays to be seen as the NUL it became
            } else {
                ++i;
            }
            break;
        case AfterKey:
            if (c == ':' || c == '=' || c == '\0')
                state = BeforeValue;
            ++i;
            break;
        case BeforeValue:
            if (c == ' ' || c == '\t') {
                ++i;
            } else {
                // An LF here starts the value and at once ends it, so "k=" on a line of its own
                // stores an empty string.
                value = text + i;
                state = Value;   // this byte is the value's first
            }
            break;
        case Value:
            if (c == '\n') {
                text[i] = '\0';
                storeValue(ini, section, key, value);
                state = LineStart;
            }
            ++i;
            break;
        }
    }
    // The end of the text ends a last value that has no LF.
    if (state == Value || state == BeforeValue)
        storeValue(ini, section, key, state == Value ? value : "");
}

char* iniGetString(IniFile* ini, const char* section, const char* key)
{
    if (ini == nullptr || section == nullptr || key == nullptr)
        return nullptr;
    HashTable* table = static_cast<HashTable*>(hashTableGet(ini->sections, section));
    if (table == nullptr)
        return nullptr;
    char* value = static_cast<char*>(hashTableGet(table, key));
    if (value == nullptr)
        return nullptr;
    // Trimming shortens the stored string itself, so a later save writes the trimmed text. The
    // returned pointer belongs to the table and is invalid once iniSetString enlarges the value or
    // iniFree runs.
    size_t n = std::strlen(value);
    while (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\r'))
        value[--n] = '\0';
    return value;
}

int iniGetInt(IniFile* ini, const char* section, const char* key)
{
    const char* value = iniGetString(ini, section, key);
    if (value == nullptr)
        return 0;
    errno = 0;
    // strtol stops at the first non-digit: "12ab" gives 12 and "0x10" gives 0, and text without a
    // number gives 0 like a missing key. The clamps matter where long is wider than int.
    const long v = std::strtol(value, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

char* iniSetString(IniFile* ini, const char* section, const char* key, const char* value)
{
    if (ini == nullptr || section == nullptr || key == nullptr || value == nullptr)
        return nullptr;
    HashTable* table = static_cast<HashTable*>(hashTableGet(ini->sections, section));
    if (table == nullptr)
        return nullptr;
    char* stored = static_cast<char*>(hashTableGet(table, key));
    if (stored == nullptr)
        return nullptr;
    const size_t n = std::strlen(value);
    // Only text longer than the current string needs a new block: "12" overwrites "abc" in place,
    // while "12345" asks for 6 bytes.
    if (n > std::strlen(stored)) {
        char* grown = static_cast<char*>(std::realloc(stored, n + 1));
        if (grown == nullptr)
            return nullptr;
        stored = grown;
        // realloc has released the old block, so the table must get the new pointer. The old one,
        // which hashTablePut returns, must not be freed again.
        hashTablePut(table, key, stored);
    }
    std::memcpy(stored, value, n + 1);
    return stored;
}

void iniSetInt(IniFile* ini, const char* section, const char* key, int value)
{
    // The longest int, "-2147483648", takes 12 bytes with its NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    iniSetString(ini, section, key, text);
}

void iniSave(IniFile* ini, const char* path)
{
    if (ini == nullptr || path == nullptr || ini->sections == nullptr || ini->sections->size == 0)
        return;
    // A link is saved through: its final target is replaced, from a
    // temporary file beside that target. Only a regular file is written.
    const std::string target = platform::linkTarget(path);
    if (target.empty() || !platform::canReplaceFile(target))
        return;   // links in a loop, no regular file, or one the user may not write
    // The settings file's write lock, which every other writer of it holds
    // too, from the first byte of the ".bak" copy to the rename.
    const platform::ProfileWriteLock lock(target);
    if (!lock.held())
        return;
    const std::string temp = target + ".bak";
    FILE* f = platform::fopenRegularFile(temp, "w");
    if (f == nullptr)
        return;
    hashTableForEachWith(ini->sections, writeSection, f);
    const bool written = !std::ferror(f);
    // fclose is evaluated first, so the file is closed even after a write error. Its own result
    // counts because buffered data may be written only now.
    if (std::fclose(f) != 0 || !written)
        return;

    FILE* check = platform::fopenRegularFile(temp, "rb");
    if (check == nullptr)
        return;
    const int first = std::fgetc(check);
    std::fclose(check);
    // With no sections the temporary file is empty, fgetc gives EOF and the target is kept.
    if (first == '[')
        platform::replaceFile(target, temp);   // replaces the old file in one step
}

void iniDump(IniFile* ini)
{
    if (ini == nullptr)
        return;
    std::printf("Config file:\n");
    hashTableForEach(ini->sections, dumpSection);
}

void iniFree(IniFile* ini)
{
    if (ini == nullptr)
        return;
    if (ini->sections) {
        hashTableFree(ini->sections, freeSection);
        hashTableForget(ini->sections);
    }
    std::free(ini->text);
    std::free(ini);
}
