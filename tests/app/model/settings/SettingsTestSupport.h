#pragma once

// A scratch folder for the settings-file tests, with whole-file writes and
// reads, and the examples folder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(testing::TempDir())
            / ("lundrax_settings_" + std::to_string(::getpid()) + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        file = path("offlinetool.ini");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    void write(const std::string& text, const std::string& target = std::string()) const
    {
        std::ofstream out(target.empty() ? file : target, std::ios::binary);
        out << text;
    }

    std::string read(const std::string& target = std::string()) const
    {
        std::ifstream in(target.empty() ? file : target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static std::string example(const std::string& name)
    {
        const char* root = std::getenv("LUNDRAX_SOURCE_DIR");
        return std::string(root ? root : LUNDRAX_TEST_SOURCE_DIR) + "/examples/" + name;
    }

    std::filesystem::path dir;
    std::string file;
};
