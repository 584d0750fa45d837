#pragma once

// Device (app/model/device/): the controller reached through the Ostrel
// library, its chip index, the RAM value texts and the worker thread.
//
// The program's one road to a connected controller: opens it through the
// Ostrel USB I/O library, reads and writes 32-bit words of its memory (whole
// or under a mask), reads the firmware id, reinitialises the device and
// switches its reporting of touches to the operating system.
//
// Memory as the program addresses it: a word's bytes are numbered 0..3 from
// the most significant; a field that runs past the end of its word continues
// in the word at address + 1. Negative results are the library's failures
// (-1 error, -2 negative acknowledgement); kFieldRefused is the wrapper's own
// refusal of a field that lies outside what it can read or write.
//
// Thread safety: every operation holds the wrapper's lock, so the RAM worker
// and the UI thread may share one device (a field's two writes are never
// split by a close).

#include "app/model/device/ProgressReporter.h"
#include "platform/ostrel/Ostrel.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// A field offset or length the wrapper refuses without calling the library.
inline constexpr int kFieldRefused = -3;
// Largest field a read may cover.
inline constexpr int kMaxReadBytes = 64;
// Block size of readFirmwareMemory.
inline constexpr int kFirmwareMemoryBlock = 640;

using FirmwareIdBuffer = std::array<unsigned char, kOstrelMaxDataBlock>;

class OstrelDevice {
public:
    OstrelDevice() = default;
    // Closes an open device (reporting resumed first).
    ~OstrelDevice();
    OstrelDevice(const OstrelDevice&) = delete;
    OstrelDevice& operator=(const OstrelDevice&) = delete;

    // Opens device 0 and stops its reporting to the operating system. False,
    // handle 0, when no device opens.
    bool open();
    // Resumes reporting, then closes the handle. True when closed, also when
    // it was closed already; false, handle kept, when the close fails.
    bool close();
    // Closes without resuming reporting.
    void closeHandle();
    bool isOpen() const;
    OstrelHandle handle() const;

    // IO_ReadWriteMemData with a zeroed 64-byte buffer; the library's result.
    int writeMemMasked(uint32_t address, uint32_t value, uint32_t mask);
    // The word at address into buffer[0..3], most significant byte first.
    int readMemWord(uint32_t address, unsigned char* buffer);
    // Writes the byteLength-byte field starting at byte byteOffset of the word
    // at address (into address + 1 for the bytes past the word's end). The
    // result of the last write made; kFieldRefused, nothing written, unless
    // byteOffset is 0..3, byteLength > 0 and the field ends within 8 bytes.
    int writeField(uint32_t address, uint32_t value, int byteOffset, int byteLength);
    // Reads the words holding a field into `out` (64 bytes): byte mode copies
    // `count` bytes from position `offset`; bit mode reads the one word at
    // address and puts bits offset.. offset + count - 1 of its byte at
    // byteAddress into out[0]. The result of the last read, 0 when nothing
    // was read; kFieldRefused, nothing read, for a byte field outside 64
    // bytes or a bit field outside its byte.
    int readBytes(uint32_t address, unsigned char* out, int offset, int count, uint32_t byteAddress, bool bitMode);
    // readBytes, then the field as a number (byte mode big-endian). On a
    // negative result `value` stays as it was.
    int readValue(uint32_t address, uint32_t& value, int offset, int count, uint32_t byteAddress, bool bitMode);
    // IO_ReadData at the firmware-id address; the library's result.
    int readFirmwareId(FirmwareIdBuffer& buffer);
    // Type 4: masked write at 0x80000001; types 6, 9, 13: raw mode 511;
    // other types -1.
    int reinitDevice();
    // True when the library reports success (low byte nonzero).
    bool enableReportToOs();
    bool disableReportToOs();
    // The word at 0x70000001 is 1; a failed read counts as not done.
    bool isRecalibrationDone();
    int setRawMode();
    // Reads `total` bytes of firmware memory (data holds total bytes) in
    // blocks through the given handle, showing its progress. Gives up after
    // three failed reads in all; a read that delivers no bytes counts as a
    // failure. outCount gets the bytes read.
    bool readFirmwareMemory(OstrelHandle handle, uint32_t address, int total, uint16_t& outCount,
                            unsigned char* data);

    // Where readFirmwareMemory gets its progress window (not owned; none:
    // nothing is shown).
    void setProgressFactory(ProgressFactory* factory);

private:
    bool reportToOs(int enable);

    mutable std::recursive_mutex mutex_;
    OstrelHandle handle_ = 0;
    ProgressFactory* progressFactory_ = nullptr;
};

// "Read Memory cmd failed with NACK" (-2), "Read Memory cmd failed with
// Error" (-1), else empty.
std::string readMemoryErrorText(int code);
