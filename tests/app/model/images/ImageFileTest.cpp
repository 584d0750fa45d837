/*
 * Exercises ImageFile against real files in the test temp folder, and the replaceable local clock.
 * The image tests create a file, open it through ImageFile, then read the bytes back independently
 * to see what really reached the disk. They fix the rule that an image keeps its size: reads
 * beyond the end are filled with zeros and writes beyond it are refused.
 */
#include "app/model/images/ImageFile.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test runs in parallel processes apart. The stream is a
// temporary, so it is flushed and closed before the path is returned.
fs::path tempFile(const char* tag, const std::vector<unsigned char>& bytes)
{
    const fs::path p = fs::path(testing::TempDir()) / (std::string("lundrax_imagefile_") + tag + "_" + std::to_string(::getpid()));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::vector<unsigned char> contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST(ImageFile, ReadsPastTheEndAsZeroAndNeverGrows)
{
    const fs::path p = tempFile("grow", {1, 2, 3, 4, 5, 6});
    ImageFile f;
    ASSERT_TRUE(f.open(p.string(), true));
    EXPECT_EQ(f.size(), 6);
    // Filled with nines so that the zeros seen after a short read must come from readAt.
    unsigned char buf[4] = {9, 9, 9, 9};
    EXPECT_EQ(f.readAt(4, buf, 4), 2u);
    EXPECT_EQ(buf[0], 5);
    EXPECT_EQ(buf[1], 6);
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(buf[3], 0);
    EXPECT_EQ(f.readAt(100, buf, 4), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(f.readAt(-1, buf, 4), 0u);

    const unsigned char w[4] = {0xA, 0xB, 0xC, 0xD};
    EXPECT_TRUE(f.writeAt(2, w, 4));      // ends exactly at the end
    EXPECT_FALSE(f.skipped());
    // Refused as a whole: bytes 4 and 5 would fit, but the contents compared below still hold 0xC
    // and 0xD there.
    EXPECT_FALSE(f.writeAt(4, w, 4));     // would reach past the end: skipped
    EXPECT_TRUE(f.skipped());
    EXPECT_FALSE(f.writeAt(-2, w, 4));
    f.close();
    EXPECT_TRUE(f.skipped()) << "still told after closing";
    EXPECT_EQ(contents(p), (std::vector<unsigned char>{1, 2, 0xA, 0xB, 0xC, 0xD}));

    ImageFile ro;
    ASSERT_TRUE(ro.open(p.string(), false));
    EXPECT_FALSE(ro.writeAt(0, w, 1));    // opened for reading only
    EXPECT_FALSE(ro.skipped()) << "nothing lay beyond the end";
    EXPECT_FALSE(ImageFile().open((p.string() + ".missing"), false));
    EXPECT_FALSE(ImageFile().open(testing::TempDir(), false));   // a folder is no image
    fs::remove(p);
}

TEST(ImageFile, RefusesAFileLargerThanAnyImage)
{
    // Sparse files: nothing of their size is written to disk.
    const fs::path p = tempFile("huge", {});
    // The cast comes before the addition, so the sum is formed in the wider unsigned type. One
    // byte over the limit is refused, the limit itself accepted.
    fs::resize_file(p, static_cast<std::uintmax_t>(ImageFile::kMaxSize) + 1);
    EXPECT_FALSE(ImageFile().open(p.string(), false));
    fs::resize_file(p, static_cast<std::uintmax_t>(ImageFile::kMaxSize));
    ImageFile largest;
    EXPECT_TRUE(largest.open(p.string(), false));
    EXPECT_EQ(largest.size(), ImageFile::kMaxSize);
    largest.close();
    fs::remove(p);
}

TEST(Clock, TestsSetTheLocalTime)
{
    // Declared outside the inner block because ScopedClock is given its address and must not
    // outlive it.
    platform::FixedClock fixed({2012, 3, 15, 14, 5, 0});
    {
        platform::ScopedClock scope(&fixed);
        const platform::LocalTime t = platform::localTime();
        EXPECT_EQ(t.year, 2012);
        EXPECT_EQ(t.minute, 5);
        fixed.set({2030, 1, 2, 3, 4, 5});
        EXPECT_EQ(platform::localTime().year, 2030);
    }
    const platform::LocalTime sys = platform::localTime();   // the system clock again
    EXPECT_GE(sys.year, 2024);
    EXPECT_GE(sys.month, 1);
    EXPECT_LE(sys.month, 12);
}
