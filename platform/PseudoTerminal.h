#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A pseudo-terminal pair: the master side stays here, the slave side is a
// serial device path others open (/dev/pts/N). The slave is kept open and in
// raw mode, so bytes written before a reader opens it are not echoed or
// translated, and they wait in the terminal until read or flushed.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return m_master >= 0; }
    // The slave's device path; empty when the pair could not be made.
    const std::string& slavePath() const { return m_slavePath; }
    // Writes without blocking; returns the bytes the terminal took (what
    // does not fit is dropped).
    std::size_t write(const std::uint8_t* data, std::size_t length);
    // Reads what the other side wrote, waiting at most timeoutMs for the
    // first byte; returns the byte count (0 on time-out).
    std::size_t read(std::uint8_t* data, std::size_t length, int timeoutMs);
    // Bytes written here that no reader has taken yet.
    std::size_t pending() const;
    // The slave side this object keeps open, for looking at the terminal's
    // settings (they are shared by every descriptor of the slave).
    int slaveFd() const { return m_slave; }

private:
    int m_master = -1;
    int m_slave = -1;
    std::string m_slavePath;
};

} // namespace platform
