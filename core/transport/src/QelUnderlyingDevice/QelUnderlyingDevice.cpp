/*
 * Stands between callers and a platform device that it owns, refusing null paths and buffers
 * before they reach it and dumping the bytes that pass. A write is dumped before it is sent, a
 * read after it returns, when the buffer has been filled. The dumps go to the owner logger; the
 * logger given to setLog is handed on to the platform device.
 */
#include "core/transport/src/QelUnderlyingDevice/QelUnderlyingDevice.h"

#include <algorithm>
#include <cstdio>

#include "core/transport/HidUnderlyingDevice.h"
#include "log/QelLog/qellog.h"

namespace Qel::Model {

namespace {
constexpr int kMaxDumpBytes = 900;
constexpr int kBytesPerLine = 15;
} // namespace

QelUnderlyingDevice::QelUnderlyingDevice(IQelUnderlyingDevice* platform)
    : m_platform(platform ? platform : new HidUnderlyingDevice())
{
}

QelUnderlyingDevice::~QelUnderlyingDevice()
{
    delete m_platform;
}

IOResult QelUnderlyingDevice::open(const char* path, const std::map<std::string, std::string>& attributes)
{
    if (!path)
        return IOResult(false, "Empty device path", 1, 0);
    return m_platform->open(path, attributes);
}

IOResult QelUnderlyingDevice::write(std::uint8_t* data, int length, int timeout)
{
    if (!data)
        return IOResult(false, "invlid writer buffer pointer", 0, 0);
    printBuf(data, length, "Write");
    return m_platform->write(data, length, timeout);
}

IOResult QelUnderlyingDevice::read(std::uint8_t* data, int length, int timeout)
{
    if (!data)
        return IOResult(false, "invlid read buffer pointer", 0, 0);
    IOResult r = m_platform->read(data, length, timeout);
    // Runs whatever the result was, and length is the size asked for, so the dump can show bytes
    // that the device did not send.
    printBuf(data, length, "Read");
    return r;
}

std::string QelUnderlyingDevice::attribute(const std::string& key)
{
    return m_platform->attribute(key);
}

bool QelUnderlyingDevice::setLog(Log* log)
{
    if (!log)
        return false;
    m_log = log;
    m_platform->setLog(log);
    return true;
}

std::string QelUnderlyingDevice::formatBuf(const std::uint8_t* buffer, int length, const std::string& tag)
{
    char piece[64];
    std::snprintf(piece, sizeof piece, "(%d) : \n", length);
    std::string text = tag + piece;
    // The header keeps the full length while the dump is capped: for 1000 bytes it reads (1000)
    // and 900 follow. A null buffer gives the header alone.
    const int count = buffer ? std::min(length, kMaxDumpBytes) : 0;
    text.reserve(text.size() + static_cast<size_t>(std::max(count, 0)) * 3 + count / kBytesPerLine + 2);
    for (int i = 0; i < count; ++i) {
        // The break goes in front of the byte, first at i = 14, so 30 bytes come out as lines of
        // 14, 15 and 1.
        if ((i + 1) % kBytesPerLine == 0)
            text += '\n';
        std::snprintf(piece, sizeof piece, "%02x ", buffer[i]);
        text += piece;
    }
    text += '\n';
    return text;
}

void QelUnderlyingDevice::printBuf(const std::uint8_t* buffer, int length, std::string tag)
{
    Qel::QelLog* owner = Qel::QelLog::getOwnerQel();
    // Tested before formatting, so no dump text is built when debug output is off.
    if (!owner || !owner->isLOG_D())
        return;
    const std::string text = formatBuf(buffer, length, tag);
    owner->printLog("D", "QelCore", "Qel::Model::QelUnderlyingDevice::printBuf",
                    "..\\..\\..\\src\\QelUnderlyingDevice\\QelUnderlyingDevice", 214, "%s", text.c_str());
}

} // namespace Qel::Model
