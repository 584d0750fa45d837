#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"

namespace {

TEST(SleepMs, GoesThroughTheInstalledFunction)
{
    std::vector<int> outer, inner;
    {
        platform::ScopedSleep first([&outer](int ms) { outer.push_back(ms); });
        platform::sleepMs(10);
        platform::sleepMs(0);  // no pause at all
        platform::sleepMs(-5);
        {
            platform::ScopedSleep second([&inner](int ms) { inner.push_back(ms); });
            platform::sleepMs(1000);
        }
        platform::sleepMs(20);
        // Every thread pauses through it.
        std::thread([] { platform::sleepMs(30); }).join();
    }
    EXPECT_EQ((std::vector<int>{10, 20, 30}), outer);
    EXPECT_EQ(std::vector<int>{1000}, inner);
    // Without one, the real pause (a short one) returns normally.
    platform::sleepMs(1);
    EXPECT_FALSE(platform::setSleepFunction(nullptr));
}

} // namespace
