// Several threads share the virtual controller: masked writes into their own
// byte of one word never lose another thread's byte.

#include "platform/ostrel/Ostrel.h"
#include "platform/ostrel/VirtualController.h"

#include <gtest/gtest.h>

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

} // namespace
