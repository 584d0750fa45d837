#include "platform/PrivateProfile.h"

#include "platform/Files.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"

#include <atomic>
#include <cctype>
#include <vector>

#include <unistd.h>

namespace platform {
namespace {

// Settings writes are short; a holder that keeps the lock longer is stuck,
// and the program's own write gives up instead of waiting for ever.
constexpr int kDefaultLockWaitMs = 10000;
std::atomic<int> g_lockWaitMs{kDefaultLockWaitMs};

struct Line {
    std::string text;      // without its line end
    std::string ending;    // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> splitLines(const std::string& content)
{
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t nl = content.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.text = content.substr(pos);
            pos = content.size();
        } else {
            line.text = content.substr(pos, nl - pos);
            line.ending = "\n";
            pos = nl + 1;
        }
        if (!line.text.empty() && line.text.back() == '\r') {
            line.text.pop_back();
            line.ending = "\r" + line.ending;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

bool equalNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The section name of a "[name]" line.
bool sectionOf(const std::string& text, std::string& name)
{
    std::string t = trim(text);
    if (t.empty() || t[0] != '[')
        return false;
    std::size_t close = t.find(']');
    name = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return true;
}

// Key and value of a "key=value" line (comment lines are no keys).
bool keyOf(const std::string& text, std::string& key, std::string& value)
{
    std::string t = trim(text);
    if (t.empty() || t[0] == ';')
        return false;
    std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return false;
    key = trim(t.substr(0, eq));
    value = trim(t.substr(eq + 1));
    return true;
}

// Position of the first line of the section named `section` (its header), or
// -1; `end` is the line after its last line.
int findSection(const std::vector<Line>& lines, const std::string& section, int& end)
{
    std::string name;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        if (sectionOf(lines[i].text, name) && equalNoCase(name, trim(section))) {
            end = i + 1;
            while (end < static_cast<int>(lines.size()) && !sectionOf(lines[end].text, name))
                ++end;
            return i;
        }
    }
    return -1;
}

bool lookUp(const std::string& file, const std::string& section, const std::string& key, std::string& value)
{
    std::string content;
    if (!readFile(file, content))
        return false;
    std::vector<Line> lines = splitLines(content);
    int end = 0;
    int start = findSection(lines, section, end);
    if (start < 0)
        return false;
    std::string k, v;
    for (int i = start + 1; i < end; ++i) {
        if (keyOf(lines[i].text, k, v) && equalNoCase(k, trim(key))) {
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            value = v;
            return true;
        }
    }
    return false;
}

// Sets one key in `lines`; false when nothing changed (the key is missing and
// may not be added).
bool setKey(std::vector<Line>& lines, const ProfileEntry& entry, bool addMissing)
{
    const std::string eol = !lines.empty() && lines[0].ending == "\r\n" ? "\r\n" : "\n";
    const std::string trimmedKey = trim(entry.key);

    int end = 0;
    const int start = findSection(lines, entry.section, end);
    if (start < 0) {
        if (!addMissing)
            return false;
        if (!lines.empty() && lines.back().ending.empty())
            lines.back().ending = eol;
        lines.push_back({"[" + trim(entry.section) + "]", eol});
        lines.push_back({trimmedKey + "=" + entry.value, eol});
        return true;
    }
    std::string k, v;
    int lastFilled = start;
    for (int i = start + 1; i < end; ++i) {
        if (keyOf(lines[i].text, k, v) && equalNoCase(k, trimmedKey)) {
            lines[i].text = k + "=" + entry.value;
            return true;
        }
        if (!trim(lines[i].text).empty())
            lastFilled = i;
    }
    if (!addMissing)
        return false;
    if (lines[lastFilled].ending.empty())
        lines[lastFilled].ending = eol;
    lines.insert(lines.begin() + lastFilled + 1, Line{trimmedKey + "=" + entry.value, eol});
    return true;
}

enum class Rewrite { Refused, Unchanged, Changed };

// The file's text with `entries` set, in `out`, read from the file as it is
// now: Changed when its bytes would differ from the file's.
Rewrite rewriteOf(const std::string& file, const std::vector<ProfileEntry>& entries, bool addMissing, std::string& out)
{
    std::string content;
    // A missing file is written anew only when keys may be added; one that is
    // there but cannot be read (no regular file, no access) is never replaced.
    if (!readFile(file, content) && (!addMissing || ::access(file.c_str(), F_OK) == 0))
        return Rewrite::Refused;
    std::vector<Line> lines = splitLines(content);
    bool changed = false;
    for (const ProfileEntry& entry : entries)
        changed = setKey(lines, entry, addMissing) || changed;
    if (!changed)
        return Rewrite::Unchanged;
    out.clear();
    for (const Line& line : lines)
        out += line.text + line.ending;
    return out == content ? Rewrite::Unchanged : Rewrite::Changed;
}

} // namespace

ProfileWriteLock::ProfileWriteLock(const std::string& file)
{
    const std::string lockFile = lockFileOf(file);
    if (lockFile.empty())
        return;
    try {
        mutex_ = std::make_unique<NamedMutex>(NamedMutex::AtPath{}, lockFile);
    } catch (const NamedMutexError&) {
        return;
    }
    held_ = mutex_->tryLock(profileLockWaitMs());
}

ProfileWriteLock::~ProfileWriteLock()
{
    if (held_)
        mutex_->unlock();
}

std::string ProfileWriteLock::lockFileOf(const std::string& file)
{
    // Beside the file that is finally replaced, so that programs reaching it
    // through different links share one lock.
    const std::string target = linkTarget(file);
    if (target.empty())
        return std::string();
    const std::string name = fileNameOfPath(target);
    return target.substr(0, target.size() - name.size()) + "." + name + ".lock";
}

int profileLockWaitMs()
{
    return g_lockWaitMs.load();
}

int setProfileLockWaitMs(int ms)
{
    return g_lockWaitMs.exchange(ms);
}

std::string profileGetString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& def, std::size_t maxLength)
{
    std::string value;
    if (!lookUp(file, section, key, value))
        value = def;
    if (value.size() > maxLength)
        value.resize(maxLength);
    return value;
}

int profileGetInt(const std::string& file, const std::string& section, const std::string& key, int def)
{
    std::string value;
    if (!lookUp(file, section, key, value) || value.empty())
        return def;
    const char* p = value.c_str();
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    // Accumulate in 32 bits, wrapping as the Windows reader does.
    unsigned int result = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
        result = result * 10u + static_cast<unsigned>(*p - '0');
    if (negative)
        result = 0u - result;
    return static_cast<int>(result);
}

bool profileWriteString(const std::string& file, const std::string& section,
                        const std::string& key, const std::string& value)
{
    return profileWriteStrings(file, {ProfileEntry{section, key, value}}, true);
}

bool profileWriteStrings(const std::string& file, const std::vector<ProfileEntry>& entries, bool addMissing)
{
    // Read first, without the lock: a write that leaves every byte as it was
    // succeeds at once, however long another program holds the lock and even
    // when the file may not be replaced. A file that is refused here (one
    // that cannot be read, a missing one that may not be made) gets nothing,
    // not even a lock file.
    std::string out;
    Rewrite rewrite = rewriteOf(file, entries, addMissing, out);
    if (rewrite != Rewrite::Changed)
        return rewrite == Rewrite::Unchanged;
    if (!canReplaceFile(file))
        return false;
    // Held from reading the file again to the rename: no other writer's
    // change comes in between and is lost.
    const ProfileWriteLock lock(file);
    if (!lock.held())
        return false;
    rewrite = rewriteOf(file, entries, addMissing, out);
    if (rewrite != Rewrite::Changed)
        return rewrite == Rewrite::Unchanged;
    return writeFileAtomic(file, out);
}

} // namespace platform
