#pragma once

// A scratch folder for the settings-file tests, whole-file writes and reads
// of the settings files in it, and the tests' copies of the example settings
// files.

#include "tests/Fixtures.h"
#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class SettingsTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return temp.path(name); }

    void write(const std::string& text, const std::string& name = "offlinetool.ini") const { temp.write(name, text); }
    std::string read(const std::string& name = "offlinetool.ini") const { return TempFiles::read(path(name)); }

    static std::string example(const std::string& name)
    {
        return fixturePath(name);
    }

    TempFiles temp;
    const std::filesystem::path dir{temp.dir()};
    const std::string file = path("offlinetool.ini");
};
