/*
 * Turns a command into hexadecimal text in a file that each successful open starts anew.
 */
#include "app/core_client/CommandDump.h"

#include <cstdio>

#include "platform/Clock.h"

namespace {
constexpr char kDumpFile[] = "cmd88WriteInput.txt";
constexpr int kPauseAfterDumpMs = 1000;
} // namespace

bool dumpCommand(const unsigned char* data, std::uint8_t length)
{
    // A null pointer passes with length 0 and leaves the file empty.
    if (data == nullptr && length > 0)
        return false;
    std::FILE* file = std::fopen(kDumpFile, "wb");
    if (file == nullptr)
        return false;
    for (unsigned i = 0; i < length; ++i)
        std::fprintf(file, "%02x ", data[i]);
    std::fclose(file);
    platform::sleepMs(kPauseAfterDumpMs);
    return true;
}
