// Threads of one program writing different keys of one settings file at the
// same time wait for each other as programs do (also under ThreadSanitizer).

#include "platform/PrivateProfile.h"

#include "tests/common/textfile/TempFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(PrivateProfileThreads, ThreadsWritingDifferentKeysKeepEachOthersLastValues)
{
    TempFiles tmp;
    const std::string file = tmp.write("offlinetool.ini", "[ParmPhase]\nAll=0\n");
    const int writes = 100;
    const std::vector<std::string> pages = {"Touch", "Palm", "Hover"};
    std::vector<int> failed(pages.size(), 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < pages.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int n = 1; n <= writes; ++n) {
                if (!platform::profileWriteString(file, "ParmPhase", pages[t], std::to_string(n)))
                    ++failed[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t t = 0; t < pages.size(); ++t) {
        EXPECT_EQ(failed[t], 0) << pages[t];
        EXPECT_EQ(platform::profileGetInt(file, "ParmPhase", pages[t], 0), writes) << pages[t];
    }
    EXPECT_EQ(platform::profileGetInt(file, "ParmPhase", "All", -1), 0);
}

} // namespace
