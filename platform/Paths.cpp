/*
 * Splits and joins paths as plain strings, and asks the system for the program's folder and the
 * working folder. File system errors come back as an empty string or false, not as exceptions.
 */
#include "platform/Paths.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string programDir()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the working folder stands in, which may itself come back empty.
    if (ec)
        return currentDir();
    return exe.parent_path().string();
}

std::string currentDir()
{
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string() : dir.string();
}

bool setCurrentDir(const std::string& dir)
{
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    return !ec;
}

std::string dirOfPath(const std::string& path)
{
    // "/file" gives an empty string, just as "file" does.
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::string fileNameOfPath(const std::string& path)
{
    const size_t cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string joinPath(const std::string& dir, const std::string& name)
{
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

namespace {

// Position of the dot that starts the file name's extension; npos for none.
size_t extensionDot(const std::string& path)
{
    const size_t nameStart = path.rfind('/');
    const size_t dot = path.rfind('.');
    // In "a.d/file" the dot is at 1 and the slash at 3, so the dot belongs to the folder.
    if (dot == std::string::npos || (nameStart != std::string::npos && dot < nameStart))
        return std::string::npos;
    return dot;
}

} // namespace

std::string extensionOfPath(const std::string& path)
{
    const size_t dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string pathWithoutExtension(const std::string& path)
{
    // With no extension the length is npos, which keeps the whole path.
    return path.substr(0, extensionDot(path));
}

} // namespace platform
