#pragma once

// Helpers for the firmware-image tests: example tables and images copied into
// the scratch folder, whole-file bytes, a fixed clock.

#include "platform/Clock.h"
#include "tests/app/model/ControllerTestSupport.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

using Bytes = std::vector<unsigned char>;

// While it lives, files cannot be written at or beyond `limit` bytes (for
// root as well): the write fails with EFBIG, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        held_ = ::getrlimit(RLIMIT_FSIZE, &previous_) == 0;
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = previous_;
        limited.rlim_cur = limit;
        held_ = held_ && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() { lift(); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool held() const { return held_; }
    void lift()
    {
        if (held_)
            ::setrlimit(RLIMIT_FSIZE, &previous_);
        if (oldHandler_ != SIG_ERR)
            std::signal(SIGXFSZ, oldHandler_);
        held_ = false;
        oldHandler_ = SIG_ERR;
    }

private:
    struct rlimit previous_ {};
    void (*oldHandler_)(int) = SIG_ERR;
    bool held_ = false;
};

inline Bytes fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 40 KiB image of a table starting at 0x8000: its first parameter word
// holds 12 34 56 78 and its main-code id is 00 01 02 01; zeros elsewhere.
inline Bytes firstWordImage()
{
    Bytes b(0xA000, 0);
    const unsigned char word[] = {0x12, 0x34, 0x56, 0x78};
    std::copy(std::begin(word), std::end(word), b.begin() + 0x8000);
    const unsigned char mainCode[] = {0x00, 0x01, 0x02, 0x01};
    std::copy(std::begin(mainCode), std::end(mainCode), b.begin() + 0x8040);
    return b;
}

inline Bytes slice(const Bytes& b, size_t offset, size_t n)
{
    return Bytes(b.begin() + static_cast<long>(offset), b.begin() + static_cast<long>(offset + n));
}

class ImageTest : public ControllerTest {
protected:
    // Copies an example file into the scratch folder; returns the copy's path.
    std::string copyExample(const std::string& name)
    {
        std::filesystem::copy_file(example(name), dir / name, std::filesystem::copy_options::overwrite_existing);
        return path(name);
    }

    // Loads table and image the way the main dialog does.
    bool loadImage(const std::string& image)
    {
        controller->setBinSelection(static_cast<int>(controller->workBinPaths.size()) + 1);
        if (!controller->checkBinMainCodeId(image.c_str()))
            return false;
        return controller->loadBin(image.c_str());
    }

    // Sets image b's value of record `name` as an edit does (with notification).
    void edit(const std::string& name, int value, int b = 0)
    {
        const int index = controller->table->indexOfName(name);
        ASSERT_GE(index, 0) << name;
        FwRecord r = controller->getRecord(index);
        ASSERT_GT(r.values.size(), static_cast<size_t>(b)) << name;
        r.values[static_cast<size_t>(b)] = value;
        controller->table->setRecord(index, r, true);
    }

    int value(const std::string& name, int b = 0) const
    {
        const FwRecord r = record(name);
        return static_cast<size_t>(b) < r.values.size() ? r.values[static_cast<size_t>(b)] : -12345;
    }

    platform::FixedClock clock{{2012, 3, 15, 14, 5, 0}};
    platform::ScopedClock clockScope{&clock};
};

// Byte rows ItoOrder[0..ito) from offset 8 and TxOrder[0..tx) from offset
// 0x10, four to a word, each holding its own index as default.
inline std::string orderRows(int ito, int tx)
{
    std::string t;
    char row[96];
    for (int k = 0; k < ito; ++k) {
        std::snprintf(row, sizeof row, "0x%08x,%d,1,ItoOrder[%d],%d,,\n", 8 + (k / 4) * 4, k % 4, k, k);
        t += row;
    }
    for (int k = 0; k < tx; ++k) {
        std::snprintf(row, sizeof row, "0x%08x,%d,1,TxOrder[%d],%d,,\n", 0x10 + (k / 4) * 4, k % 4, k, k);
        t += row;
    }
    return t;
}

// A byte table with Rx and Tx pin sections: panel 4 x 6, eight ItoOrder and six
// TxOrder records, a field outside its word and two beyond the image's end (one
// whose address would wrap round to just before the start address).
// Chip ALT numbers the reference chip's pins backwards.
inline std::string pinTable(const std::string& idAddress = "00009f00", int idLength = 16,
                            const std::string& altName = "ALT")
{
    std::string t = "Lundrax,,,,,\n\nStart Address,00008000,,ID Address," + idAddress + "," + std::to_string(idLength)
        + ",MainCodeID,01 02 05 01,BuildTime,202611150915\n"
          "Addr,\tOffset,\tBytes,\tRegister Name,\tDefault,\tDescription,    DefineCorrelation\n"
          "////Panel\n"
          "0x00000000,0,1,PanelLength[AXIS_NUM][0],4,Panel width,\n"
          "0x00000000,1,1,PanelLength[AXIS_NUM][1],6,Panel height,\n"
          "0x00000000,2,1,ItoLines,6,ITO lines,\n"
          "0x00000000,3,1,MAX_ITO_LINE,8,,\n"
          "0x00000004,0,1,MAX_W_SIZE,3,,\n"
          "0x00000004,1,1,MAX_H_SIZE,8,,\n"
          "0x00000004,3,2,Outside,0,,\n"
          "0x00002000,0,4,Beyond,0,,\n"
          "0xfffffffc,0,4,Wrapped,0,,\n"
          "////Order\n";
    t += orderRows(8, 6);
    t += "\n\n\nPin Assignment,Rx\nchip,REF," + altName + "\nid,0x28,0x29\npins,8,8\n";
    for (int i = 0; i < 8; ++i)
        t += ",CIN" + std::to_string(i) + ",CIN" + std::to_string(7 - i) + "\n";
    t += "\n\n\nPin Assignment,Tx\nchip,REF,ALT\nid,0x28,0x29\npins,6,6\n";
    for (int i = 0; i < 6; ++i)
        t += ",CIN" + std::to_string(i) + ",CIN" + std::to_string(5 - i) + "\n";
    t += "\n\n\nCtrl Pin Table\nchip,REF,ALT\nid,0x28,0x29\npins,1,1\nINT,CIN1,CIN2\n";
    return t;
}

// The image for pinTable: 0xA000 bytes (the parameter area ends at 0xA000).
inline Bytes pinImage(unsigned char rxChip, unsigned char txChip)
{
    Bytes b(0xA000, 0);
    const unsigned char head[] = {4, 6, 6, 8, 3, 8, 0xAA, 0xBB};
    std::copy(std::begin(head), std::end(head), b.begin() + 0x8000);
    for (int k = 0; k < 8; ++k)
        b[0x8008 + k] = static_cast<unsigned char>(k);
    for (int k = 0; k < 6; ++k)
        b[0x8010 + k] = static_cast<unsigned char>(k);
    const unsigned char beforeStart[] = {0xDE, 0xAD, 0xBE, 0xEF};
    std::copy(std::begin(beforeStart), std::end(beforeStart), b.begin() + 0x7FFC);
    b[0x9F00] = rxChip;
    b[0x4034] = txChip;
    return b;
}
