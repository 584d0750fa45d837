#pragma once

// Shared set-up for controller tests: a scratch folder, table fixtures written
// into it, the example tables, and a controller with a fake prompt and
// recording pages.

#include "app/model/controller/FwRecordController.h"
#include "tests/Fixtures.h"
#include "tests/app/model/FakeUserPrompt.h"
#include "tests/app/model/RecordingPage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

// A command that only counts its destruction.
struct CountingCommand : Command {
    explicit CountingCommand(int* deleted)
        : deleted(deleted)
    {
    }
    ~CountingCommand() override { ++*deleted; }
    void execute() override {}
    void unexecute() override {}
    FwRecord getNewRecord() const override { return FwRecord(); }
    FwRecord getOldRecord() const override { return FwRecord(); }
    int* deleted;
};

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(testing::TempDir())
            / ("lundrax_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        controller = std::make_unique<FwRecordController>(prompt, pageFactory());
        // No settings file unless a test writes one.
        controller->settingsFile = (dir / "offlinetool.ini").string();
    }

    void TearDown() override
    {
        controller.reset();
        std::filesystem::remove_all(dir);
    }

    // The pages the controller gets; fixtures with other pages override it.
    virtual PageFactory& pageFactory() { return pages; }

    // A path in the scratch folder.
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Writes `text` as file `name` in the scratch folder and returns its path.
    std::string writeFile(const std::string& name, const std::string& text) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out << text;
        return path(name);
    }

    // The tests' copy of an example file (tests/fixtures/).
    static std::string example(const std::string& name)
    {
        return fixturePath(name);
    }

    FwRecord record(const std::string& name) const
    {
        return controller->getRecord(controller->table->indexOfName(name));
    }

    // Names of the controller's pages in creation order.
    std::vector<std::string> pageNames() const
    {
        std::vector<std::string> names;
        for (const auto& p : controller->pages)
            names.push_back(p->getName());
        return names;
    }

    RecordingPage* page(const std::string& name) const { return pages.page(name); }

    std::filesystem::path dir;
    FakeUserPrompt prompt;
    RecordingPageFactory pages;
    std::unique_ptr<FwRecordController> controller;
};

// An off-line table header: first row, address row, column-header row.
inline std::string offlineHeader(const std::string& start, const std::string& mainCodeId,
                                 const std::string& usbDescId = std::string(), bool bytes = true,
                                 const std::string& idAddress = "00009f00")
{
    std::string text = "Lundrax,,,,,\n\nStart Address," + start + ",,ID Address," + idAddress + ",64,MainCodeID,"
        + mainCodeId + ",BuildTime,202612011030";
    if (!usbDescId.empty())
        text += ",,,UsbDescId," + usbDescId;
    text += "\n";
    text += bytes ? "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
                  : "Addr,\tLSB,\tBits,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
    return text;
}

// An on-line table header.
inline std::string onlineHeader(const std::string& mainCodeId, const std::string& usbDescId = std::string())
{
    std::string text = "Online Lundrax,,,,,\n\nMainCodeID," + mainCodeId + ",BuildTime,202611150915";
    if (!usbDescId.empty())
        text += ",,,UsbDescId," + usbDescId;
    text += "\nType Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n";
    return text;
}

// `count` off-line byte registers named prefix0, prefix1, ... in groups of
// `perGroup` (titled Group0, Group1, ...).
inline std::string offlineRegisters(int count, const std::string& prefix = "Param", int perGroup = 100)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i % perGroup == 0)
            text += "////Group" + std::to_string(i / perGroup) + "\n";
        char row[160];
        std::snprintf(row, sizeof row, "0x%08x,%d,1,%s%d,%d,Value %d,\n", (i / 4) * 4, i % 4, prefix.c_str(), i,
                      i % 100, i);
        text += row;
    }
    return text;
}

inline std::string onlineRegisters(int count, const std::string& prefix = "Live", int perGroup = 100)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i % perGroup == 0)
            text += "////Live" + std::to_string(i / perGroup) + "\n";
        char row[160];
        std::snprintf(row, sizeof row, "char %s%d,0x%08x,%d,1,Live value %d\n", prefix.c_str(), i, (i / 4) * 4,
                      i % 4, i);
        text += row;
    }
    return text;
}
