/*
 * Gives a test a folder of its own under the system's temporary directory and moves file contents
 * in and out byte for byte. The folder lives as long as the object, so paths taken from it must
 * not be used after that. A separate helper turns plain table text into its scrambled form, one
 * byte at a time.
 */
#pragma once

// A unique scratch folder for one test, removed with everything in it.

#include "common/textfile/Scramble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class TempFiles {
public:
    TempFiles()
    {
        // The counter separates several objects within one test, and the process id separates test
        // programs that run at the same time.
        static std::atomic<int> serial{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("lundrax-") + (info ? info->name() : "test") + "-"
            + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        // Names of parameterised tests contain slashes, which would otherwise make nested folders.
        for (char& c : name)
            if (c == '/')
                c = '_';
        dir_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    ~TempFiles()
    {
        // With an error code remove_all reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // A copy would delete the same folder a second time, perhaps while the other object still uses
    // it.
    TempFiles(const TempFiles&) = delete;
    TempFiles& operator=(const TempFiles&) = delete;

    std::string dir() const { return dir_.string(); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Writes `bytes` exactly as given (binary) and returns the file's path.
    std::string write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path p = dir_ / name;
        // The name may contain folders, as in "shared/offlinetool.ini".
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }

    static std::string read(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so use exists to tell a missing
        // file from an empty one.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

private:
    std::filesystem::path dir_;
};

// The scrambled (.tbl) form of a plain table text.
inline std::string scrambled(const std::string& plain)
{
    std::string out = plain;
    for (char& c : out)
        c = scrambleByte(c);
    return out;
}
