/*
 * Writes a pair of CSV register tables when tables() is first called and gives out their paths
 * from then on. One loop fills both files, so row i of each names the same parameter under the
 * same group number. The streams are locals of the constructor and close when it returns, so a
 * caller gets finished files. The folder is removed when the static object is destroyed at exit.
 */
#pragma once

// The full tables the application benchmarks load.

#include "bench/app/ScratchDir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// Full off-line and on-line tables (1600 registers in 16 groups) with the
// same names, written once into a temporary folder.
struct Tables {
    ScratchDir scratch{"lundrax_bench"};
    std::filesystem::path dir = scratch.path;
    std::string offline;
    std::string online;

    Tables()
    {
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
            // Four registers share a word: i = 1599 gives address 0x0000063c, offset 3 and default
            // 199, and 0x2000063c in the on-line row.
            std::snprintf(row, sizeof row, "0x%08x,%d,1,Parameter%d,%d,Description of parameter %d,\n",
                          (i / 4) * 4, i % 4, i, i % 200, i);
            off << row;
            std::snprintf(row, sizeof row, "char Parameter%d,0x%08x,%d,1,Live value of parameter %d\n", i,
                          0x20000000 + (i / 4) * 4, i % 4, i);
            on << row;
        }
    }
};

inline Tables& tables()
{
    static Tables t;
    return t;
}
