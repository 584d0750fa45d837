#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Qel::Model {
class QelCore;
}

// The program's client of the core library: boots a core on the one
// controller present and runs single named operations on it (mode change,
// register write, burst read, image write). Every operation reports what the
// core throws on standard output, without a line end ("Core exception : "
// and the core's text, ...), and then returns false (boot: null).
//
// Argument components: an operation frees the ones it frees when it returns;
// when it throws, the client deletes them all.
class CoreClient {
public:
    CoreClient();
    // Shuts the core down and deletes it.
    ~CoreClient();
    CoreClient(const CoreClient&) = delete;
    CoreClient& operator=(const CoreClient&) = delete;

    // Replaces an earlier core by a new one booted with an empty settings map
    // ("res/Command.db" from the working directory), so exactly one
    // controller must be present. The core is kept even when the boot fails;
    // the device type only after a successful boot.
    Qel::Model::QelCore* boot();
    // CTL_CHANGE_MODE with the mode word 0x2001 (on) or 0x2101 (off).
    bool changeMode(bool on);
    // READ_WRITE of one 32-bit word with an all-zero mask (the whole word is
    // written). On a Vyl core the word read back is taken and dropped; a core
    // without READ_WRITE fails with the core's "No such operation".
    bool writeRegister(std::uint32_t address, const unsigned char data[4]);
    // BURST_READ of length bytes into the buffer.
    bool burstRead(std::uint32_t address, unsigned char* buffer, unsigned length);
    // WRITE of `length` bytes of a firmware image at address (its low 28
    // bits are also the index into the image). The image goes to the core as
    // 128 KiB holding those bytes, zeros elsewhere; a range outside the
    // caller's image or the 128 KiB, and on a Kez core a length that is not
    // a multiple of 4, are refused before anything is sent.
    // Pauses 3000 ms after the write, whatever its result.
    bool writeMemory(std::uint32_t address, std::span<const unsigned char> image, int length);

    Qel::Model::QelCore* core() const { return m_core; }
    // "Kez" or "Vyl" after a successful boot.
    const std::string& deviceType() const { return m_deviceType; }

    // Bytes of the image handed to WRITE.
    static constexpr std::size_t kImageBytes = 0x20000;

private:
    void release();

    Qel::Model::QelCore* m_core = nullptr;
    std::string m_deviceType;
};
