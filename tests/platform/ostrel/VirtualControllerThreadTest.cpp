// Several threads share the virtual controller: masked writes into their own
// byte of one word never lose another thread's byte, and threads that open the
// device together take the RAM image the environment names once.

#include "platform/ostrel/Ostrel.h"
#include "platform/ostrel/VirtualController.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(VirtualOstrelThreads, MaskedWritesOfFourThreadsKeepEachByte)
{
    ostrel::VirtualController& device = ostrel::VirtualController::instance();
    device.reset();
    device.plugIn();
    const OstrelHandle h = IO_OpenDevice(0);
    ASSERT_GT(h, 0);
    constexpr int kWrites = 500;
    std::vector<std::thread> threads;
    for (int byte = 0; byte < 4; ++byte) {
        threads.emplace_back([h, byte] {
            const int shift = (3 - byte) * 8;
            for (uint32_t v = 1; v <= kWrites; ++v) {
                unsigned char buffer[64] = {};
                IO_ReadWriteMemData(h, 0x40, ((v + byte) & 0xFF) << shift, 0xFFu << shift, buffer);
                IO_ReadWriteMemData(h, 0x40, 0, 0, buffer);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    uint32_t expected = 0;
    for (int byte = 0; byte < 4; ++byte)
        expected |= ((kWrites + byte) & 0xFFu) << ((3 - byte) * 8);
    EXPECT_EQ(device.word(0x40), expected);
    EXPECT_EQ(device.calls().size(), 1u + 4 * 2 * kWrites);
    device.reset();
}

TEST(VirtualOstrelThreads, ThreadsOpeningTogetherLoadTheRamImageOnce)
{
    TempFiles tmp;
    const std::string image = tmp.write("env.ram", "20 cafe0001\n");
    ostrel::VirtualController& device = ostrel::VirtualController::instance();
    device.reset();
    ASSERT_EQ(::setenv("LUNDRAX_VIRTUAL_OSTREL", image.c_str(), 1), 0);
    device.setEnvironmentLookup(true);
    // Each thread opens the device and writes a word of its own at once: a
    // thread that read the file late must not put its RAM over those words.
    constexpr int kThreads = 4;
    std::vector<OstrelHandle> handles(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&handles, i] {
            handles[static_cast<size_t>(i)] = IO_OpenDevice(0);
            unsigned char buffer[64] = {};
            IO_ReadWriteMemData(handles[static_cast<size_t>(i)], 0x100 + static_cast<uint32_t>(i), 0x11u * (i + 1),
                                0xFFFFFFFFu, buffer);
        });
    }
    for (std::thread& t : threads)
        t.join();
    ::unsetenv("LUNDRAX_VIRTUAL_OSTREL");
    EXPECT_EQ(std::set<OstrelHandle>(handles.begin(), handles.end()), (std::set<OstrelHandle>{1, 2, 3, 4}));
    EXPECT_EQ(device.word(0x20), 0xcafe0001u);
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(device.word(0x100 + static_cast<uint32_t>(i)), 0x11u * static_cast<uint32_t>(i + 1)) << i;
    device.reset();
}

} // namespace
