#include "platform/Files.h"

#include "platform/StagedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

// Links followed at most, as the system itself does.
constexpr int kMaxLinks = 40;

// Renames the finished `temp` over `target` (a final link target), which keeps
// its permissions.
bool renameOver(const std::string& temp, const std::string& target)
{
    if (!canReplaceFile(target))
        return false;
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0)
        ::chmod(temp.c_str(), st.st_mode & 07777);
    return std::rename(temp.c_str(), target.c_str()) == 0;
}

} // namespace

bool writeAt(int fd, const void* data, size_t n, off_t offset)
{
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

bool readAt(int fd, void* data, size_t n, off_t offset)
{
    char* p = static_cast<char*>(data);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, p + done, n - done, offset + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        done += static_cast<size_t>(r);
    }
    return true;
}

namespace {

// openRegularFile; with lookFirst clear the caller has just seen that `path`
// is a regular file (in a directory listing), and it is not looked at again.
int openChecked(const std::string& path, int flags, mode_t mode, bool lookFirst)
{
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    // Looked at before it is opened, so that a device is never opened and a
    // FIFO never waited on; a missing file is left to open() (O_CREAT).
    struct stat st {};
    if (lookFirst && ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return -1;
    }
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // The name may lead elsewhere by now: the file opened decides. Setting
    // the status flags asked for clears O_NONBLOCK.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        errno = ENXIO;
        return -1;
    }
    return fd;
}

std::FILE* fopenChecked(const std::string& path, const char* mode, bool lookFirst)
{
    if (mode == nullptr)
        return nullptr;
    const bool plus = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
    case 'r':
        flags = plus ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        break;
    case 'a':
        flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return nullptr;
    }
    const int fd = openChecked(path, flags, 0666, lookFirst);
    if (fd < 0)
        return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (f == nullptr)
        ::close(fd);
    return f;
}

} // namespace

int openRegularFile(const std::string& path, int flags, mode_t mode)
{
    return openChecked(path, flags, mode, true);
}

std::FILE* fopenRegularFile(const std::string& path, const char* mode)
{
    return fopenChecked(path, mode, true);
}

std::FILE* fopenListedFile(const std::string& path, const char* mode)
{
    return fopenChecked(path, mode, false);
}

std::string linkTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops <= kMaxLinks; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::string text(256, '\0');
        for (;;) {
            const ssize_t n = ::readlink(current.c_str(), text.data(), text.size());
            if (n < 0)
                return current;   // gone since: the name itself is the file
            if (static_cast<size_t>(n) < text.size()) {
                text.resize(static_cast<size_t>(n));
                break;
            }
            text.resize(text.size() * 2);
        }
        if (text.empty())
            return std::string();
        if (text[0] == '/') {
            current = text;
        } else {
            const size_t slash = current.rfind('/');
            current = slash == std::string::npos ? text : current.substr(0, slash + 1) + text;
        }
    }
    errno = ELOOP;
    return std::string();
}

bool readFile(const std::string& path, std::string& bytes)
{
    const int fd = openRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    bytes.clear();
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

std::int64_t fileSize(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::string textModeText(const std::string& bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text.push_back(bytes[i]);
    }
    return text;
}

bool readTextFile(const std::string& path, std::string& text)
{
    std::string bytes;
    if (!readFile(path, bytes))
        return false;
    text = textModeText(bytes);
    return true;
}

bool canReplaceFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return true;   // missing (or not to be looked at): the rename decides
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
        return false;
    }
    // Asked as the user the program runs as: a read-only file, or one on a
    // read-only file system, is refused as the system refuses writing it.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool copyFile(const std::string& src, const std::string& dst, bool overwrite)
{
    std::string bytes;
    if (!readFile(src, bytes))
        return false;
    if (!overwrite && ::access(dst.c_str(), F_OK) == 0)
        return false;
    return writeFileAtomic(dst, bytes);
}

bool writeFileAtomic(const std::string& path, const std::string& bytes)
{
    StagedFile file;
    return file.stage(path, bytes) && file.commit();
}

bool replaceFile(const std::string& path, const std::string& temp)
{
    const std::string target = linkTarget(path);
    return !target.empty() && renameOver(temp, target);
}

std::vector<DirEntry> listDir(const std::string& folder)
{
    std::vector<DirEntry> entries;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return entries;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        const bool directory = it->is_directory(typeError);
        const bool regular = !directory && it->is_regular_file(typeError);
        entries.push_back(DirEntry{it->path().filename().string(), directory, regular});
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

} // namespace platform
