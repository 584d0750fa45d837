#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Qel::Model {

// One half of a request: an owned copy of the bytes, their count and the
// time-out in milliseconds.
struct RQBuffer {
    std::uint8_t* data = nullptr;
    int length = 0;
    int timeout = 0;
};

// The bytes of one command exchange: buffer 1 is written, buffer 2 is read
// (the read overwrites it in place). Data, length and time-out act on the
// selected buffer.
class RQPackage {
public:
    enum BufferId { WriteBuffer = 1, ReadBuffer = 2 };

    RQPackage();
    virtual ~RQPackage();
    RQPackage(const RQPackage&) = delete;
    RQPackage& operator=(const RQPackage&) = delete;

    // False when the id is taken, data is null or the length is negative.
    bool addBuffer(int id, const std::uint8_t* data, int length, int timeout);
    // Throws std::runtime_error("can't find data in RQPackage\n") when absent.
    RQBuffer* buffer(int id) const;
    // False, keeping the selection, when there is no such buffer.
    bool select(int id);
    int selected() const { return m_selected; }

    virtual std::uint8_t* data();
    virtual int length();
    virtual int timeout();
    virtual void setTimeout(int timeout);

    bool doWrite() const { return m_doWrite; }
    void setDoWrite(bool on) { m_doWrite = on; }
    bool doRead() const { return m_doRead; }
    void setDoRead(bool on) { m_doRead = on; }

    // Releases every buffer.
    void clear();

private:
    std::map<int, RQBuffer*> m_buffers;
    int m_selected = -1;
    bool m_doWrite = true;
    bool m_doRead = true;
};

// A package with buffer 1 = command and buffer 2 = acknowledgement; the caller
// owns it. Null when a buffer cannot be added.
RQPackage* makePackage(const std::vector<std::uint8_t>& command, const std::vector<std::uint8_t>& ack,
                       bool doWrite, bool doRead, int writeTimeout, int readTimeout);

} // namespace Qel::Model
