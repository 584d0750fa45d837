/*
 * Keeps owned copies of an exchange's bytes in a map from id to buffer. makePackage fills the
 * write and read buffers; a user then selects one, and data, length and time-out act on it. The
 * selection starts at -1, so these accessors throw until select succeeds, unless a buffer was
 * added under that very id.
 */
#include "core/transport/RQPackage.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace Qel::Model {

RQPackage::RQPackage() = default;

RQPackage::~RQPackage()
{
    clear();
}

bool RQPackage::addBuffer(int id, const std::uint8_t* data, int length, int timeout)
{
    if (!data || length < 0 || m_buffers.count(id) != 0)
        return false;
    // Even an empty buffer gets an array, so its data pointer is never null.
    auto* bytes = new (std::nothrow) std::uint8_t[length > 0 ? length : 1];
    if (!bytes)
        return false;
    if (length > 0)
        std::memcpy(bytes, data, static_cast<size_t>(length));
    auto* buffer = new RQBuffer{bytes, length, timeout};
    m_buffers.emplace(id, buffer);
    return true;
}

RQBuffer* RQPackage::buffer(int id) const
{
    auto it = m_buffers.find(id);
    if (it == m_buffers.end() || !it->second)
        throw std::runtime_error("can't find data in RQPackage\n");
    return it->second;
}

bool RQPackage::select(int id)
{
    if (m_buffers.count(id) == 0)
        return false;
    m_selected = id;
    return true;
}

std::uint8_t* RQPackage::data() { return buffer(m_selected)->data; }
int RQPackage::length() { return buffer(m_selected)->length; }
int RQPackage::timeout() { return buffer(m_selected)->timeout; }
void RQPackage::setTimeout(int timeout) { buffer(m_selected)->timeout = timeout; }

void RQPackage::clear()
{
    for (auto& [id, buffer] : m_buffers) {
        if (buffer) {
            delete[] buffer->data;
            delete buffer;
        }
    }
    // Emptying the map drops the freed pointers, so a second clear, such as the destructor's,
    // deletes nothing twice. The write and read flags keep their values.
    m_buffers.clear();
    m_selected = -1;
}

RQPackage* makePackage(const std::vector<std::uint8_t>& command, const std::vector<std::uint8_t>& ack,
                       bool doWrite, bool doRead, int writeTimeout, int readTimeout)
{
    // An empty vector's data() may be null, which addBuffer refuses; this byte's address takes its
    // place, and with length 0 it is never read.
    static const std::uint8_t kEmpty = 0;
    auto* package = new RQPackage();
    const std::uint8_t* cmd = command.empty() ? &kEmpty : command.data();
    const std::uint8_t* rsp = ack.empty() ? &kEmpty : ack.data();
    // The sizes are checked before they are narrowed to int. Evaluation stops at the first
    // failure, and deleting the package frees a write buffer that was already added.
    if (command.size() > static_cast<size_t>(INT32_MAX) || ack.size() > static_cast<size_t>(INT32_MAX)
        || !package->addBuffer(RQPackage::WriteBuffer, cmd, static_cast<int>(command.size()), writeTimeout)
        || !package->addBuffer(RQPackage::ReadBuffer, rsp, static_cast<int>(ack.size()), readTimeout)) {
        delete package;
        return nullptr;
    }
    package->setDoWrite(doWrite);
    package->setDoRead(doRead);
    return package;
}

} // namespace Qel::Model

