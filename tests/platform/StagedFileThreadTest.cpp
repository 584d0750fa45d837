// Saves while other threads of the program create files: the umask belongs to
// the whole process, and a save must never change it, not even for a moment.

#include "platform/Files.h"
#include "platform/StagedFile.h"

#include "tests/common/textfile/TempFiles.h"
#include "tests/platform/ScopedUmask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Saves made, and files the other thread makes during them at the least.
constexpr int kSaves = 1000;

TEST(StagedFileThreads, FilesCreatedBesideSavesGetNoWiderModeThanTheUmaskAllows)
{
    TempFiles tmp;
    std::filesystem::create_directory(tmp.path("made"));
    std::filesystem::create_directory(tmp.path("saved"));
    const std::string made = tmp.path("made/file");
    constexpr mode_t kMask = 027;
    constexpr mode_t kExpected = 0666 & ~kMask;
    ScopedUmask mask(kMask);

    // Another thread creates a file as open() does everywhere in a program,
    // looks at its mode and removes it again, until the saves are done.
    std::atomic<bool> savesDone{false};
    std::atomic<int> created{0};
    std::atomic<int> wider{0};
    std::atomic<int> failed{0};
    std::thread creator([&] {
        while (!savesDone.load()) {
            const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            struct stat st {};
            if (fd < 0 || ::fstat(fd, &st) != 0) {
                failed.fetch_add(1);
            } else if ((st.st_mode & 0777) != kExpected) {
                wider.fetch_add(1);
            }
            if (fd >= 0)
                ::close(fd);
            ::unlink(made.c_str());
            created.fetch_add(1);
        }
    });
    // The saves start once the other thread is creating files, and go on
    // until it has created at least as many files as there were saves.
    while (created.load() == 0)
        std::this_thread::yield();
    int saves = 0;
    int savedWrongly = 0;
    while (saves < kSaves || created.load() < kSaves) {
        // A new file, which gets the mode any new file gets.
        const std::string saved = tmp.path("saved/" + std::to_string(saves % 8));
        struct stat st {};
        if (!platform::writeFileAtomic(saved, "new") || ::stat(saved.c_str(), &st) != 0
            || (st.st_mode & 0777) != kExpected)
            ++savedWrongly;
        ::unlink(saved.c_str());
        ++saves;
    }
    savesDone.store(true);
    creator.join();

    EXPECT_EQ(wider.load(), 0) << "of " << created.load() << " files created during " << saves << " saves";
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(savedWrongly, 0);
    EXPECT_EQ(::umask(kMask), kMask) << "the umask was left changed";
    // No temporary file was left.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path("saved")));
}

} // namespace
