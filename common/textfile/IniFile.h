#pragma once

// Small INI reader and writer over a handle. Section names and keys compare
// ignoring case; keys before any section header belong to "DEFAULT". There is
// no comment syntax. Values may be changed, but keys and sections are never
// added.

#include "common/textfile/HashTable.h"

#include <cstddef>

struct IniFile {
    HashTable* sections;   // section name -> HashTable* (key -> char* value)
    char* text;            // the file text, parsed in place
    size_t length;         // bytes of text
};

// Files larger than this are refused.
inline constexpr long long kIniMaxFileSize = 0x10000;

// Loads and parses `path` (CR LF read as LF); null when it is missing, larger
// than kIniMaxFileSize or unreadable.
IniFile* iniLoad(const char* path);
// As iniLoad, but also fails when the text is shorter than the file (CR LF line ends).
IniFile* iniLoadExact(const char* path);
// Parses `ini->text` in place into `ini->sections`.
void iniParse(IniFile* ini);

// The value with trailing blanks, TABs and CRs removed (in place), or null.
char* iniGetString(IniFile* ini, const char* section, const char* key);
// The leading decimal integer of the value, 0 when missing.
int iniGetInt(IniFile* ini, const char* section, const char* key);
// Replaces the value of an existing key and returns the stored text; null
// when the section or the key does not exist.
char* iniSetString(IniFile* ini, const char* section, const char* key, const char* value);
void iniSetInt(IniFile* ini, const char* section, const char* key, int value);

// Writes the content to path + ".bak" and renames it over `path` when it
// begins with '['; otherwise `path` stays as it was and the ".bak" file remains.
// A symbolic link is saved through: its final target (and the ".bak" beside
// it) take the place of `path`, and the link stays a link. Only regular files
// the user may write are written: for any other `path` nothing is written.
// The whole save holds the file's write lock (platform/PrivateProfile.h), as
// every writer of a settings file does; when the lock cannot be had, nothing
// is written.
void iniSave(IniFile* ini, const char* path);
// Prints every entry on standard output.
void iniDump(IniFile* ini);
void iniFree(IniFile* ini);
