// Finding the register table that best matches a firmware image, by the
// image's main-code id and build time, in the image's folder and in the
// program's folder.

#include "app/model/controller/FwRecordController.h"
#include "app/model/images/ImageFile.h"
#include "app/model/writers/RegisterTableWriter.h"
#include "parser/CCsvParser.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr long kMainCodeIdOffset = 0x8040;
constexpr long kDefaultBuildTimeAddress = 0x8020;

// Among equally good tables of one family, the candidate replaces the best so
// far when both share everything before the candidate's last '_' and the two
// characters after it equal those after the image's last '_' (such as "S1").
// The last '_' of the whole path counts, also when it lies in a folder name.
bool suffixPrefers(const std::string& candidate, const std::string& best, const std::string& binPath)
{
    const std::size_t cu = candidate.rfind('_');
    const std::size_t bu = binPath.rfind('_');
    if (cu == std::string::npos || bu == std::string::npos)
        return false;
    if (best.size() < cu || candidate.compare(0, cu, best, 0, cu) != 0)
        return false;
    return candidate.compare(cu + 1, 2, binPath, bu + 1, 2) == 0;
}

bool isTableName(const std::string& name)
{
    return name.find(".csv") != std::string::npos || name.find(".tbl") != std::string::npos;
}

} // namespace

namespace {

// What an image says about the firmware in it: its main-code id bytes and its
// build time as text.
struct ImageIdentity {
    std::array<unsigned char, 4> mainCode{};
    char buildTime[32] = {};
};

// Reads the n bytes at offset; the part beyond the end of the file is 0.
bool readBytesAt(int fd, unsigned char* buf, std::size_t n, long offset)
{
    std::memset(buf, 0, n);
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, buf + done, n - done, offset + static_cast<off_t>(done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        done += static_cast<std::size_t>(r);
    }
    return true;
}

// Only the bytes scored are read. False when the image cannot be read, as
// for loading it (no regular file, larger than an image can be).
bool readImageIdentity(const char* binPath, long buildTimeAddress, ImageIdentity& out)
{
    const int fd = platform::openRegularFile(binPath, O_RDONLY);
    if (fd < 0)
        return false;
    struct stat st {};
    std::array<unsigned char, 6> time{};
    const bool read = ::fstat(fd, &st) == 0 && st.st_size <= ImageFile::kMaxSize
        && readBytesAt(fd, out.mainCode.data(), out.mainCode.size(), kMainCodeIdOffset)
        && readBytesAt(fd, time.data(), time.size(), buildTimeAddress);
    ::close(fd);
    std::snprintf(out.buildTime, sizeof out.buildTime, "%02x%02x.%02x%02x.%02x%02x", time[0], time[1], time[2],
                  time[3], time[4], time[5]);
    return read;
}

// The score of a table header for an image; null: the image cannot be read.
int scoreHeader(const TableHeader& header, const ImageIdentity* image)
{
    // A header without a main-code id ("None", empty, unreadable) matches nothing.
    const std::optional<std::array<unsigned char, 4>> tableCode = mainCodeIdBytes(textOf(header.mainCodeId).c_str());
    if (!tableCode || !image)
        return 0;
    const std::array<unsigned char, 4>& tableBytes = *tableCode;
    const std::array<unsigned char, 4>& binBytes = image->mainCode;
    int score = tableBytes == binBytes ? 2 : 0;
    const unsigned int tableId = tableBytes[1] * 256u + tableBytes[2];
    const unsigned int binId = binBytes[1] * 256u + binBytes[2];
    if (std::strncmp(header.buildTime, image->buildTime, 14) == 0 && tableId >= binId && tableBytes[3] == binBytes[3])
        score += 1;
    return score;
}

} // namespace

long FwRecordController::scoredBuildTimeAddress() const
{
    // At the address map's "BuildTime" for a loaded type-5 table, else at 0x8020.
    if (offlineTableLoaded && offlineTableType == 5 && fwIdAddressMap)
        return fwIdAddressMap->getAddress("BuildTime");
    return kDefaultBuildTimeAddress;
}

int FwRecordController::scoreTableForBin(const char* tablePath, const char* binPath)
{
    if (!tablePath || !binPath)
        return 0;
    // The table's header rows only, then the image's bytes the score compares.
    TableHeader header;
    CCsvParser::readHeader(tablePath, header);
    if (!isMainCodeIdText(header.mainCodeId))
        return 0;
    ImageIdentity image;
    std::lock_guard<std::recursive_mutex> lock(binFileMutex);
    return scoreHeader(header, readImageIdentity(binPath, scoredBuildTimeAddress(), image) ? &image : nullptr);
}

int FwRecordController::findTableInFolder(const char* folder, std::string& outPath, const char* binPath)
{
    if (!folder || !binPath)
        return -1;
    // Entries in name order, so that ties the suffix rule leaves open are
    // decided the same way on every machine.
    const std::vector<platform::DirEntry> entries = platform::listDir(folder);
    // The image is the same for every candidate: read once, when a candidate
    // first needs it.
    ImageIdentity image;
    bool imageRead = false;
    bool imageReadable = false;
    int best = -1;
    for (const platform::DirEntry& entry : entries) {
        if (entry.isDirectory || entry.name.empty() || entry.name[0] == '.')
            continue;
        if (!isTableName(entry.name))
            continue;
        const std::string path = platform::joinPath(folder, entry.name);
        // A table the listing showed as a regular file is opened here; one
        // gone since is passed over. Anything else is left to the header
        // reader, which says why it cannot be read.
        std::FILE* opened = entry.isRegular ? platform::fopenListedFile(path, "rb") : nullptr;
        if (!opened && (entry.isRegular ? errno == ENOENT : platform::fileSize(path) < 0))
            continue;
        TableHeader header;
        CCsvParser::readHeader(path.c_str(), header, opened);
        if (!imageRead && isMainCodeIdText(header.mainCodeId)) {
            std::lock_guard<std::recursive_mutex> lock(binFileMutex);
            imageReadable = readImageIdentity(binPath, scoredBuildTimeAddress(), image);
            imageRead = true;
        }
        const int score = scoreHeader(header, imageReadable ? &image : nullptr);
        if (score > best) {
            outPath = path;
            best = score;
        } else if (score == best && suffixPrefers(path, outPath, binPath)) {
            outPath = path;
        }
    }
    return best;
}

int FwRecordController::findMatchingTable(std::string& outPath, const char* binPath)
{
    std::string found;
    const int r1 = findTableInFolder(binFolder.c_str(), found, binPath);
    if (r1 >= 0)
        outPath = found;
    const int r2 = findTableInFolder(toolFolder.c_str(), found, binPath);
    if (r1 >= r2)
        return r1;
    outPath = found;
    return r2;
}
