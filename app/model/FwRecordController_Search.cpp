// Finding the register table that best matches a firmware image, by the
// image's main-code id and build time, in the image's folder and in the
// program's folder.

#include "app/model/FwRecordController.h"
#include "app/model/ImageFile.h"
#include "app/model/RegisterTableWriter.h"
#include "parser/CCsvParser.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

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

int FwRecordController::scoreTableForBin(const char* tablePath, const char* binPath)
{
    if (!tablePath || !binPath)
        return 0;

    // The table's header only.
    std::string tableMainCode;
    std::string tableBuildTime;
    {
        auto parser = std::make_unique<CCsvParser>(tablePath, true);
        std::unique_ptr<RegisterTable> t(new RegisterTable(parser->getTable()));
        tableMainCode.assign(t->mainCodeId, strnlen(t->mainCodeId, sizeof t->mainCodeId));
        tableBuildTime.assign(t->buildTime, strnlen(t->buildTime, sizeof t->buildTime));
    }
    // A header without a main-code id ("None", empty, unreadable) matches nothing.
    if (!isMainCodeIdText(tableMainCode.c_str()))
        return 0;
    std::array<unsigned char, 4> tableBytes{};
    for (int k = 0; k < 4; ++k)
        tableBytes[static_cast<std::size_t>(k)] =
            static_cast<unsigned char>((tableMainCode[static_cast<std::size_t>(3 * k)] - '0') * 10 +
                                       (tableMainCode[static_cast<std::size_t>(3 * k + 1)] - '0'));

    // The image's main-code id and build time. The build time lies at the
    // address map's "BuildTime" for a loaded type-5 table, else at 0x8020.
    long buildTimeAddress = kDefaultBuildTimeAddress;
    if (offlineTableLoaded && offlineTableType == 5 && fwIdAddressMap)
        buildTimeAddress = fwIdAddressMap->getAddress("BuildTime");
    std::array<unsigned char, 4> binBytes{};
    std::array<unsigned char, 6> time{};
    {
        std::lock_guard<std::recursive_mutex> lock(binFileMutex);
        ImageFile image;
        if (!image.open(binPath, false))
            return 0;
        image.readAt(kMainCodeIdOffset, binBytes.data(), binBytes.size());
        image.readAt(buildTimeAddress, time.data(), time.size());
    }
    char binBuildTime[32];
    std::snprintf(binBuildTime, sizeof binBuildTime, "%02x%02x.%02x%02x.%02x%02x", time[0], time[1], time[2],
                  time[3], time[4], time[5]);

    int score = tableBytes == binBytes ? 2 : 0;
    const unsigned int tableId = tableBytes[1] * 256u + tableBytes[2];
    const unsigned int binId = binBytes[1] * 256u + binBytes[2];
    if (std::strncmp(tableBuildTime.c_str(), binBuildTime, 14) == 0 && tableId >= binId &&
        tableBytes[3] == binBytes[3])
        score += 1;
    return score;
}

int FwRecordController::findTableInFolder(const char* folder, std::string& outPath, const char* binPath)
{
    if (!folder || !binPath)
        return -1;
    // Entries in name order, so that ties the suffix rule leaves open are
    // decided the same way on every machine.
    const std::vector<platform::DirEntry> entries = platform::listDir(folder);
    int best = -1;
    for (const platform::DirEntry& entry : entries) {
        if (entry.isDirectory || entry.name.empty() || entry.name[0] == '.')
            continue;
        if (!isTableName(entry.name))
            continue;
        const std::string path = platform::joinPath(folder, entry.name);
        if (platform::fileSize(path) < 0)
            continue;   // gone since the listing
        const int score = scoreTableForBin(path.c_str(), binPath);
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
