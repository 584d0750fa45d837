// Fuzzes Ambrel's key=value parser on whole files. Every entry has a
// non-empty key without blanks around it, without "=" and without the comment
// characters; no entry holds -1 (the parser's "no number"); copies hold the
// same entries.

#include "parser/CCfgParser.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// The harness reads the parser's entries only through here. The reference points at the vector the
// parser owns, so it is valid only while that parser lives.
struct CCfgParserAccess {
    static const std::vector<Config>& content(const CCfgParser& p) { return *p.getContent(); }
};

namespace {

// The path is built once per process and reused, so each run overwrites the previous file. The
// process id keeps fuzzers running side by side off each other's file.
std::string scratchPath()
{
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir ? dir : "/tmp") + "/fuzz_cfgparser_" + std::to_string(getpid()) + ".cfg";
    }();
    return path;
}

bool sameEntries(const std::vector<Config>& a, const std::vector<Config>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].value != b[i].value)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = scratchPath();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // Starts at 1 because the last line may lack a line feed: "a=1\nb=2" has one '\n' but gives
    // two entries.
    size_t lines = 1;
    for (size_t i = 0; i < size; ++i)
        lines += data[i] == '\n';

    CCfgParser parser(path.c_str());
    const std::vector<Config>& entries = CCfgParserAccess::content(parser);
    if (entries.size() > lines)
        std::abort();
    for (const Config& c : entries) {
        if (c.key.empty() || c.key.find_first_of("=#;\n") != std::string::npos)
            std::abort();
        if (std::isspace(static_cast<unsigned char>(c.key.front()))
            || std::isspace(static_cast<unsigned char>(c.key.back())))
            std::abort();
        // The parser drops -1 however it was written, so "k=0xffffffff" leaves no entry either.
        if (c.value == -1)
            std::abort();
    }

    CCfgParser copy(parser);
    // Copying and assigning are separate code in the parser. Each object must end up with its own
    // vector, since all three destructors delete theirs.
    CCfgParser assigned("");
    assigned = parser;
    if (!sameEntries(CCfgParserAccess::content(copy), entries)
        || !sameEntries(CCfgParserAccess::content(assigned), entries))
        std::abort();
    std::remove(path.c_str());
    return 0;
}
