/*
 * Checks that posts made with nobody waiting merge into one signal, and that a waiter on another
 * thread wakes once for each post when the posts are spaced out.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "core/transport/QelBinarySemaphore.h"

namespace {

TEST(QelBinarySemaphore, PostsWithoutAWaiterCoalesceToOneSignal)
{
    Qel::QelBinarySemaphore sem;
    EXPECT_TRUE(sem.post());
    EXPECT_TRUE(sem.postAlias());
    EXPECT_TRUE(sem.wait()); // takes the one signal at once
    std::atomic<bool> second{false};
    std::thread waiter([&] {
        sem.wait();
        second = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(second.load()); // the second post was not kept
    sem.post();
    waiter.join();
    EXPECT_TRUE(second.load());
}

TEST(QelBinarySemaphore, WakesAWaiterPostedFromAnotherThread)
{
    Qel::QelBinarySemaphore sem;
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 100; ++i) {
            sem.wait();
            ++woken;
        }
    });
    for (int i = 0; i < 100; ++i) {
        // Post number i + 1 waits until i wake-ups are counted. Two posts in a row could merge
        // into one, and the waiter would then never reach 100 and join would hang.
        while (woken.load() != i)
            std::this_thread::yield();
        sem.post();
    }
    waiter.join();
    EXPECT_EQ(100, woken.load());
}

} // namespace
