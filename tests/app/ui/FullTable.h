#pragma once

// A full off-line register table (1600 registers) with eight images, written
// into a folder: 15 groups "Group0".."Group14" of 100 one-byte registers
// "Param<i>" (the last of each group depends on the define "EN_<group>"),
// then the group "DefineTable" of 100 defines "EN_0".."EN_99", all off in
// every image. Register i holds imageByte(i, b) in image b.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fulltable {

inline constexpr int kRegisters = 1600;
inline constexpr int kPerGroup = 100;
inline constexpr int kDataGroups = 15;
inline constexpr int kDefines = kRegisters - kDataGroups * kPerGroup;
inline constexpr int kImages = 8;
inline constexpr std::size_t kImageSize = 0xA000;
inline constexpr unsigned kStart = 0x8000;

inline int imageByte(int reg, int image)
{
    return (reg * 7 + image * 13) & 0xFF;
}

inline std::string paramName(int i)
{
    return "Param" + std::to_string(i);
}

inline std::string tableText()
{
    std::string t = "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,16,MainCodeID,01 02 05 01,"
                    "BuildTime,202611150915\n"
                    "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
    char row[160];
    for (int i = 0; i < kDataGroups * kPerGroup; ++i) {
        if (i % kPerGroup == 0)
            t += "////Group" + std::to_string(i / kPerGroup) + "\n";
        const std::string dependsOn = i % kPerGroup == kPerGroup - 1 ? "EN_" + std::to_string(i / kPerGroup) : "";
        std::snprintf(row, sizeof row, "0x%08x,%d,1,%s,%d,Value %d,%s\n", (i / 4) * 4, i % 4, paramName(i).c_str(),
                      i % 100, i, dependsOn.c_str());
        t += row;
    }
    t += "////DefineTable\n";
    for (int j = 0; j < kDefines; ++j) {
        std::snprintf(row, sizeof row, "0x%08x,%d,1,EN_%d,0,,\n", 0x1000 + (j / 8) * 4, j % 8, j);
        t += row;
    }
    return t;
}

inline std::string imageBytes(int image)
{
    std::string bytes(kImageSize, '\0');
    for (int i = 0; i < kDataGroups * kPerGroup; ++i)
        bytes[kStart + static_cast<unsigned>(i)] = static_cast<char>(imageByte(i, image));
    return bytes;
}

// The table and the images in `dir`.
struct Files {
    std::string table;
    std::vector<std::string> images;

    explicit Files(const std::filesystem::path& dir)
    {
        table = (dir / "full.csv").string();
        std::ofstream(table, std::ios::binary) << tableText();
        for (int b = 0; b < kImages; ++b) {
            images.push_back((dir / ("image" + std::to_string(b) + ".bin")).string());
            std::ofstream(images.back(), std::ios::binary) << imageBytes(b);
        }
    }
};

} // namespace fulltable
