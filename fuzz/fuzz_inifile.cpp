// Fuzzes the INI module on whole files: load, read the settings keys the
// program reads, change two of them (one to a longer text), save, and load
// the saved file again. A file of at most 65536 bytes always loads; values
// come back without trailing blanks; a changed value survives the save.

#include "common/textfile/IniFile.h"
#include "platform/PrivateProfile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string scratchPath(const char* suffix)
{
    static const std::string base = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/fuzz_inifile_" + std::to_string(getpid());
    }();
    return base + suffix;
}

struct Key {
    const char* section;
    const char* key;
};

const Key kKeys[] = {
    {"FwType", "MTU"},        {"FwConsoleToolPath", "STU"},  {"FwConsoleToolPath", "MTU"},
    {"FwConsoleToolPath", "nTool"}, {"UpdateFw", "Cmd"},     {"UpdateFw", "UpdateFwCmd"},
    {"UpdateFw", "UpdateFwCmdParam"}, {"UpdateFw", "TimeoutPerChip"}, {"nUpdateFw", "Cmd"},
    {"nUpdateFw", "TimeoutPerChip"}, {"DEFAULT", "MTU"},
};

void checkValue(const char* value)
{
    if (value == nullptr)
        return;
    const size_t n = std::strlen(value);
    if (n > 0 && (value[n - 1] == ' ' || value[n - 1] == '\t' || value[n - 1] == '\r'))
        std::abort();
    if (std::strchr(value, '\n') != nullptr)
        std::abort();   // a value ends at the line end
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratchPath(".ini");
    const std::string saved = scratchPath("_saved.ini");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    IniFile* ini = iniLoad(path.c_str());
    if (ini == nullptr) {
        if (size <= static_cast<size_t>(kIniMaxFileSize))
            std::abort();
        return 0;
    }
    long sum = 0;
    for (const Key& k : kKeys) {
        checkValue(iniGetString(ini, k.section, k.key));
        sum += iniGetInt(ini, k.section, k.key);
    }
    const std::string longer(300, 'L');
    const bool changed = iniSetString(ini, "UpdateFw", "Cmd", longer.c_str()) != nullptr;
    iniSetInt(ini, "FwType", "MTU", -123);
    if (changed && std::strcmp(iniGetString(ini, "UpdateFw", "Cmd"), longer.c_str()) != 0)
        std::abort();

    std::remove(saved.c_str());
    iniSave(ini, saved.c_str());
    iniFree(ini);
    if (IniFile* again = iniLoad(saved.c_str())) {
        const char* cmd = iniGetString(again, "UpdateFw", "Cmd");
        if (changed && (cmd == nullptr || longer != cmd))
            std::abort();
        for (const Key& k : kKeys)
            checkValue(iniGetString(again, k.section, k.key));
        iniFree(again);
    } else if (changed) {
        std::abort();   // a file with a section was saved
    }
    std::remove(saved.c_str());
    std::remove((saved + ".bak").c_str());
    std::remove(platform::ProfileWriteLock::lockFileOf(saved).c_str());
    std::remove(path.c_str());
    if (sum == 0x7fffffffffffL)
        std::abort();   // keeps the reads
    return 0;
}
