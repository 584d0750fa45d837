#pragma once

// The full tables the application benchmarks load.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

// Full off-line and on-line tables (1600 registers in 16 groups) with the
// same names, written once into a temporary folder.
struct Tables {
    std::filesystem::path dir;
    std::string offline;
    std::string online;

    Tables()
    {
        dir = std::filesystem::temp_directory_path() / ("lundrax_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        offline = (dir / "full_offline.csv").string();
        online = (dir / "full_online.csv").string();
        std::ofstream off(offline, std::ios::binary);
        off << "Lundrax,,,,,\n\nStart Address,00008000,,ID Address,00009f00,64,MainCodeID,01 02 05 01,"
               "BuildTime,202612011030\n"
               "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n";
        std::ofstream on(online, std::ios::binary);
        on << "Online Lundrax,,,,,\n\nMainCodeID,01 02 05 01,BuildTime,202612011030\n"
              "Type Register Name,\tAddr,\tLSB,\tBytes,\tDescription,\tDefineCorrelation\n";
        char row[200];
        for (int i = 0; i < 1600; ++i) {
            if (i % 100 == 0) {
                off << "////Group " << i / 100 << "\n";
                on << "////Group " << i / 100 << "\n";
            }
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Parameter%d,%d,Description of parameter %d,\n",
                          (i / 4) * 4, i % 4, i, i % 200, i);
            off << row;
            std::snprintf(row, sizeof row, "char Parameter%d,0x%08x,%d,1,Live value of parameter %d\n", i,
                          0x20000000 + (i / 4) * 4, i % 4, i);
            on << row;
        }
    }
    ~Tables() { std::filesystem::remove_all(dir); }
};

inline Tables& tables()
{
    static Tables t;
    return t;
}
