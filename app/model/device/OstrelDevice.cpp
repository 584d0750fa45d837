/*
 * Wraps the IO_ library calls around one device handle, where 0 means closed. A recursive mutex
 * guards the handle, so methods can hold the lock over several steps and still call each other.
 * Field writes are split into masked word writes, and values are put together from word reads.
 * Negative results from the library are handed back to the caller unchanged. The firmware memory
 * read differs: it uses the handle it is given and does its transfers without the lock.
 */
#include "app/model/device/OstrelDevice.h"

#include <algorithm>
#include <cstring>

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kAllOnes = 0xFFFFFFFFu;

// Shifts that give 0 once the whole word is shifted out.
uint32_t shiftLeft(uint32_t v, int bits)
{
    return bits >= 32 ? 0 : v << bits;
}

uint32_t shiftRight(uint32_t v, int bits)
{
    // C++ leaves a shift by 32 undefined, and writeField asks for one when a field ends at byte 8.
    return bits >= 32 ? 0 : v >> bits;
}

} // namespace

OstrelDevice::~OstrelDevice()
{
    close();
}

bool OstrelDevice::open()
{
    Lock lock(mutex_);
    const OstrelHandle h = IO_OpenDevice(0);
    // 0 is never a valid handle: keeping it would leave the device "closed"
    // after a successful open.
    if (h == -1 || h == 0) {
        handle_ = 0;
        return false;
    }
    handle_ = h;
    // Turns reporting to the system off while the device is open; close() turns it on again.
    IO_ReportToOS(handle_, 0, 0);
    return true;
}

// Closing a device that is not open counts as success. Reporting is turned back on first, while
// the handle can still be used. If the library refuses to close, the handle is kept and close()
// can be called again.
bool OstrelDevice::close()
{
    Lock lock(mutex_);
    if (handle_ == 0)
        return true;
    IO_ReportToOS(handle_, 1, 0);
    if (IO_CloseDevice(handle_) == 0)
        return false;
    handle_ = 0;
    return true;
}

// Unlike close(), this gives up the handle whatever the library answers and leaves the reporting
// state alone.
void OstrelDevice::closeHandle()
{
    Lock lock(mutex_);
    if (handle_ == 0)
        return;
    IO_CloseDevice(handle_);
    handle_ = 0;
}

bool OstrelDevice::isOpen() const
{
    Lock lock(mutex_);
    return handle_ != 0;
}

OstrelHandle OstrelDevice::handle() const
{
    Lock lock(mutex_);
    return handle_;
}

int OstrelDevice::writeMemMasked(uint32_t address, uint32_t value, uint32_t mask)
{
    Lock lock(mutex_);
    // The library call takes a buffer for writes too; what it holds afterwards is dropped.
    unsigned char buffer[64] = {};
    return IO_ReadWriteMemData(handle_, address, value, mask, buffer);
}

int OstrelDevice::readMemWord(uint32_t address, unsigned char* buffer)
{
    Lock lock(mutex_);
    return IO_ReadWriteMemData(handle_, address, 0, 0, buffer);
}

// Byte 0 is the highest byte of the word. Offset 1, length 2 and value 0xABCD give mask 0x00FFFF00
// and data 0x00ABCD00. At offset 3 the same field crosses into the next word: 0xAB goes out under
// mask 0x000000FF, then 0xCD000000 under mask 0xFF000000.
int OstrelDevice::writeField(uint32_t address, uint32_t value, int byteOffset, int byteLength)
{
    if (byteOffset < 0 || byteOffset > 3 || byteLength <= 0 || byteLength > 8 - byteOffset)
        return kFieldRefused;
    // Held over both writes, so no other thread using this object gets in between the two halves
    // of a field.
    Lock lock(mutex_);
    const int end = byteOffset + byteLength;
    uint32_t mask = shiftRight(kAllOnes, byteOffset * 8);
    if (end <= 4) {
        mask &= shiftLeft(kAllOnes, (4 - end) * 8);
        return writeMemMasked(address, shiftLeft(value, (4 - end) * 8), mask);
    }
    // The last s bytes of the field lie in the next word.
    const int s = end - 4;
    const int first = writeMemMasked(address, shiftRight(value, s * 8), mask);
    if (first < 0)
        return first;
    return writeMemMasked(address + 1, shiftLeft(value, (4 - s) * 8), shiftLeft(kAllOnes, (4 - s) * 8));
}

// In bit mode `offset` and `count` are bits within the byte at `byteAddress`, and the result is
// the single byte out[0]. Otherwise they are bytes counted from the word at `address`. `out` is
// not touched when the read fails or is refused.
int OstrelDevice::readBytes(uint32_t address, unsigned char* out, int offset, int count, uint32_t byteAddress,
                            bool bitMode)
{
    unsigned char buffer[kMaxReadBytes] = {};
    Lock lock(mutex_);
    if (bitMode) {
        // The subtraction is unsigned, so a byte address below `address` wraps to a huge number
        // and is refused as well.
        const uint32_t byteIndex = byteAddress - address;
        if (byteIndex > 3 || offset < 0 || offset > 7)
            return kFieldRefused;
        // A bit field lies within its byte.
        count = std::min(count, 8 - offset);
        const int result = readMemWord(address, buffer);
        if (result < 0)
            return result;
        // Offset 2 and count 3 on byte 0xB4 give 0x2D after the shift and 5 after the mask.
        out[0] = count <= 0 ? 0 : static_cast<unsigned char>((buffer[byteIndex] >> offset) & ((1u << count) - 1));
        return result;
    }
    // Written as a subtraction so that a huge `count` cannot overflow the sum.
    if (offset < 0 || offset > kMaxReadBytes || count > kMaxReadBytes - offset)
        return kFieldRefused;
    const int n = offset + count;
    if (n < 1)
        return 0;
    int result = 0;
    // Reading starts at the first word even when `offset` skips part of it, and each word of 4
    // bytes moves the address by 1. Offset 3 with count 3 needs 6 bytes, so two words are read.
    for (int done = 0, k = 0; done < n; done += 4, ++k) {
        result = readMemWord(address + static_cast<uint32_t>(k), buffer + done);
        if (result < 0)
            return result;
    }
    if (count > 0)
        std::memcpy(out, buffer + offset, static_cast<size_t>(count));
    return result;
}

int OstrelDevice::readValue(uint32_t address, uint32_t& value, int offset, int count, uint32_t byteAddress,
                            bool bitMode)
{
    unsigned char out[kMaxReadBytes] = {};
    const int result = readBytes(address, out, offset, count, byteAddress, bitMode);
    if (result < 0)
        return result;
    if (bitMode) {
        value = out[0];
        return result;
    }
    uint32_t v = 0;
    // The first byte ends up highest: 0x12, 0x34 give 0x1234. With more than four bytes only the
    // last four remain.
    for (int i = 0; i < count; ++i)
        v = (v << 8) | out[i];
    value = v;
    return result;
}

int OstrelDevice::readFirmwareId(FirmwareIdBuffer& buffer)
{
    Lock lock(mutex_);
    int length = 0;
    return IO_ReadData(handle_, kOstrelFirmwareIdAddress, buffer.data(), &length);
}

// The way to reinitialise depends on the device type; a type not listed gives -1 and nothing is
// sent.
int OstrelDevice::reinitDevice()
{
    Lock lock(mutex_);
    switch (IO_GetDeviceType()) {
    case 4:
        return writeMemMasked(kOstrelReinitAddress, 0, 0);
    case 6:
    case 9:
    case 13:
        return IO_SetRawMode(handle_, kOstrelRawModeReinit);
    default:
        return -1;
    }
}

bool OstrelDevice::reportToOs(int enable)
{
    Lock lock(mutex_);
    // Only the low byte of the answer counts, so 0x100 would be false.
    return (IO_ReportToOS(handle_, enable, 0) & 0xFF) != 0;
}

bool OstrelDevice::enableReportToOs()
{
    return reportToOs(1);
}

bool OstrelDevice::disableReportToOs()
{
    return reportToOs(0);
}

bool OstrelDevice::isRecalibrationDone()
{
    uint32_t v = 0;
    const int result = readValue(kOstrelRecalibrationAddress, v, 0, 4, kOstrelRecalibrationAddress, false);
    // A failed read counts as not done.
    return result >= 0 && v == 1;
}

int OstrelDevice::setRawMode()
{
    Lock lock(mutex_);
    return IO_SetRawMode(handle_, kOstrelRawModeReinit);
}

// The factory is not owned. readFirmwareMemory goes on using the pointer after releasing the lock,
// so it must outlive any read in progress.
void OstrelDevice::setProgressFactory(ProgressFactory* factory)
{
    Lock lock(mutex_);
    progressFactory_ = factory;
}

// `data` must have room for `total` bytes. Three failed reads in all, not just in a row, end the
// loop. The result tells whether the last attempt worked, and `outCount` gives the bytes stored
// even after a failure. A `total` of 0 returns false.
bool OstrelDevice::readFirmwareMemory(OstrelHandle handle, uint32_t address, int total, uint16_t& outCount,
                                      unsigned char* data)
{
    outCount = 0;
    const bool wordAddressing = (address & 0xF0000000u) == 0x50000000u;
    ProgressFactory* factory = nullptr;
    {
        Lock lock(mutex_);
        factory = progressFactory_;
    }
    // The progress window is called without the device's lock: it may wait
    // for the UI thread, which may be asking the device something.
    std::unique_ptr<ProgressReporter> progress = factory ? factory->create() : nullptr;
    if (progress)
        progress->start("ReadFirmwareMem...", 0xffff);
    unsigned char block[kFirmwareMemoryBlock];
    int done = 0;
    int failures = 0;
    bool ok = false;
    while (done < total && failures < 3) {
        std::memset(block, 0, sizeof block);
        int length = 0;
        const int result = IO_ReadData(handle, address, block, &length);
        // Limits the reported length to the block, so the copy cannot run past it.
        const int got = std::clamp(length, 0, kFirmwareMemoryBlock);
        const int stored = std::min(got, total - done);
        // Copied before the result is checked, but `done` does not move on a failure, so the next
        // attempt writes over these bytes.
        std::memcpy(data + done, block, static_cast<size_t>(stored));
        // A read that delivers nothing would read the same address forever.
        if (result != 0 || got == 0) {
            ++failures;
            ok = false;
            continue;
        }
        if (progress)
            progress->step(done + got);
        done += stored;
        // Addresses from 0x50000000 to 0x5FFFFFFF count 4-byte words: 64 bytes received move the
        // address by 16 there and by 64 elsewhere.
        address += static_cast<uint32_t>(wordAddressing ? got / 4 : got);
        ok = true;
    }
    if (progress)
        progress->done();
    outCount = static_cast<uint16_t>(done);
    return ok;
}

// Codes other than these two give an empty text.
std::string readMemoryErrorText(int code)
{
    switch (code) {
    case -2: return "Read Memory cmd failed with NACK";
    case -1: return "Read Memory cmd failed with Error";
    default: return std::string();
    }
}
