// A stand-in for the console update tool, started by the burning tests.
//
// It writes what it got to the file named by LUNDRAX_STANDIN_RECORD (when
// set), one item a line:
//   program <its own path as started>
//   cwd <its current folder>
//   file <name>        each entry of its current folder, in name order
//   arg <argument>     each argument after the program path, in order
// Then, when LUNDRAX_STANDIN_COPIES is set, it does that to every argument
// that names a working copy (a file whose name begins with "tmpBinary_"):
//   empty     cuts it to 0 bytes
//   half      cuts it to half its size
//   grow      appends one 0xFF byte
//   delete    removes it
//   replace   puts a new file of the same size, all 0xFF, in its place
// Then, when LUNDRAX_STANDIN_HOLD is set, it reads its standard input until
// that ends (the test holds it there). Last it exits with the decimal code in
// LUNDRAX_STANDIN_EXIT (0 when unset), or, when LUNDRAX_STANDIN_SIGNAL is set,
// kills itself with that signal.

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void treatWorkingCopy(const std::string& path, const std::string& action)
{
    struct stat st {};
    if (std::filesystem::path(path).filename().string().rfind("tmpBinary_", 0) != 0 || ::stat(path.c_str(), &st) != 0)
        return;
    if (action == "empty" || action == "half") {
        ::truncate(path.c_str(), action == "empty" ? 0 : st.st_size / 2);
    } else if (action == "grow") {
        std::ofstream(path, std::ios::binary | std::ios::app) << '\xFF';
    } else if (action == "delete") {
        ::unlink(path.c_str());
    } else if (action == "replace") {
        const std::string fresh = path + ".new";
        {
            std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
            out << std::string(static_cast<size_t>(st.st_size), '\xFF');
        }
        ::rename(fresh.c_str(), path.c_str());
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (const char* record = std::getenv("LUNDRAX_STANDIN_RECORD")) {
        std::ofstream out(record, std::ios::binary | std::ios::trunc);
        out << "program " << argv[0] << "\n";
        std::error_code ec;
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        out << "cwd " << cwd.string() << "\n";
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(cwd, ec))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            out << "file " << name << "\n";
        for (int i = 1; i < argc; ++i)
            out << "arg " << argv[i] << "\n";
    }
    if (const char* action = std::getenv("LUNDRAX_STANDIN_COPIES")) {
        for (int i = 1; i < argc; ++i)
            treatWorkingCopy(argv[i], action);
    }
    if (std::getenv("LUNDRAX_STANDIN_HOLD") != nullptr) {
        char buffer[64];
        while (::read(0, buffer, sizeof buffer) > 0) {
        }
    }
    if (const char* sig = std::getenv("LUNDRAX_STANDIN_SIGNAL"))
        std::raise(std::atoi(sig));
    const char* code = std::getenv("LUNDRAX_STANDIN_EXIT");
    return code ? std::atoi(code) : 0;
}
