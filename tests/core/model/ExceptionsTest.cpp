/*
 * Checks that the exception classes keep their message and code, own their text across copies and
 * can be caught as std::exception, and that the log container deletes the sinks added to it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/model/Log.h"
#include "core/model/QelExceptions.h"

using namespace Qel::Model;

TEST(Exceptions, MessageAndCode) {
    QelCmdModuleException a("cmd failed");
    EXPECT_STREQ(a.what(), "cmd failed");
    // The code is optional and reads 0 when left out.
    EXPECT_EQ(a.getErrCode(), 0u);
    QelCoreException b("core failed", 0xDEADBEEFu);
    EXPECT_STREQ(b.what(), "core failed");
    EXPECT_EQ(b.getErrCode(), 0xDEADBEEFu);
    QelDeviceException c("");
    EXPECT_STREQ(c.what(), "");
    EXPECT_EQ(c.getErrCode(), 0u);
}

TEST(Exceptions, CopiesOwnTheirMessage) {
    auto original = std::make_unique<QelCmdModuleException>(std::string("first ") + "text", 7);
    QelCmdModuleException copy(*original);
    QelCoreException assigned("x");
    // The source is a temporary that is gone after this statement.
    assigned = QelCoreException("second", 3);
    auto device = std::make_unique<QelDeviceException>("device");
    QelDeviceException deviceCopy(*device);
    // The sources are destroyed before the copies are read, so a copy that merely shared their
    // text would point to freed memory.
    original.reset();
    device.reset();
    EXPECT_STREQ(copy.what(), "first text");
    EXPECT_EQ(copy.getErrCode(), 7u);
    EXPECT_STREQ(assigned.what(), "second");
    EXPECT_EQ(assigned.getErrCode(), 3u);
    EXPECT_STREQ(deviceCopy.what(), "device");
}

TEST(Exceptions, CaughtAsStandardException) {
    try {
        throw QelCmdModuleException("through base");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "through base");
    }
}

namespace {
// Counts deletions in an outside int, which must outlive the sink.
struct CountingSink : qel::utility::log::LogSink {
    explicit CountingSink(int* counter) : counter(counter) {}
    ~CountingSink() override { ++*counter; }
    int* counter;
};
} // namespace

TEST(LogContainer, StartsEmptyAndDeletesItsSinksSkippingNulls) {
    int deleted = 0;
    {
        // The inner scope destroys the log before the count is read.
        qel::utility::log::Log log;
        EXPECT_EQ(log.sinkCount(), 0u);
        log.addSink(new CountingSink(&deleted));
        log.addSink(nullptr);
        log.addSink(new CountingSink(&deleted));
        // A null entry counts as a sink, yet only two deletions follow.
        EXPECT_EQ(log.sinkCount(), 3u);
    }
    EXPECT_EQ(deleted, 2);
}
