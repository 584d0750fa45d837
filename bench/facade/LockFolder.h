#pragma once

// The folder the facade benchmarks keep the sessions' lock files in.

#include <filesystem>

#include "platform/NamedMutex.h"

inline void useBenchLockFolder()
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "lundrax_bench_locks";
    std::filesystem::create_directories(dir);
    platform::NamedMutex::setLockDirectory(dir.string());
}
