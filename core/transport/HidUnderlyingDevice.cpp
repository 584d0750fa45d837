#include "core/transport/HidUnderlyingDevice.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "core/model/AttributeKeys.h"
#include "core/transport/IOAsych.h"
#include "core/transport/IOThread.h"
#include "platform/LegacyOs.h"
#include "platform/hid/CollectionPort.h"
#include "platform/hid/HidPort.h"

namespace Qel::Model {

namespace Keys = AttributeKeys::DeviceKeys;
namespace Values = AttributeKeys::PlatformValues;

namespace {

// The report ids of a "CollectionInputIds" text ("a,c"); empty when the text
// is empty or not such a list, or names id 0 (a device without report ids,
// whose reports cannot be told apart).
std::vector<int> inputIdsOf(const std::string& text)
{
    std::vector<int> ids;
    std::istringstream list(text);
    std::string token;
    while (std::getline(list, token, ',')) {
        if (token.empty() || token.size() > 2
            || !std::all_of(token.begin(), token.end(), [](unsigned char c) { return std::isxdigit(c) != 0; }))
            return {};
        const int id = static_cast<int>(std::strtoul(token.c_str(), nullptr, 16));
        if (id == 0)
            return {};
        ids.push_back(id);
    }
    return ids;
}

} // namespace

HidUnderlyingDevice::HidUnderlyingDevice(std::unique_ptr<platform::HidPort> port)
    : m_port(std::move(port)), m_injectedPort(m_port != nullptr)
{
}

HidUnderlyingDevice::~HidUnderlyingDevice()
{
    release();
}

// Stops the handlers first (their workers use the port), then closes it.
void HidUnderlyingDevice::release()
{
    delete m_writer;
    m_writer = nullptr;
    delete m_reader;
    m_reader = nullptr;
    m_collection.reset();
    if (m_port)
        m_port->close();
}

IOResult HidUnderlyingDevice::open(const char* path, const std::map<std::string, std::string>& attributes)
{
    release();
    if (!path)
        return IOResult(false, "Empty device path", 1, 0);
    if (&attributes != &m_attributes)
        m_attributes = attributes;

    std::string api = attribute(Keys::WRApi);
    if (platform::isLegacyOs() && api != Values::WrSynchHidControl) {
        api = Values::WrSynch;
        m_attributes[Keys::WRApi] = api;
    }
    if (api == Values::WrSynch) {
        m_writer = new IOThread("write", IOHandler::WriteKind, true);
        m_reader = new IOThread("read", IOHandler::ReadKind, true);
    } else if (api == Values::WrSynchHidControl) {
        m_writer = new IOAsych("write", IOHandler::WriteKind, false);
        m_reader = new IOAsych("read", IOHandler::ReadKind, false);
    } else {
        m_writer = new IOAsych("write", IOHandler::WriteKind, true);
        m_reader = new IOAsych("read", IOHandler::ReadKind, true);
    }

    if (!m_injectedPort)
        m_port = platform::createHidPort(path);
    const int error = m_port ? m_port->open(path) : ENODEV;
    if (error != 0)
        return IOResult(false, std::string("Open ") + path + " fail", 1, error);
    std::vector<int> inputIds = inputIdsOf(attribute(Keys::CollectionInputIds));
    if (!inputIds.empty())
        m_collection = std::make_unique<platform::CollectionPort>(*m_port, std::move(inputIds));
    m_writer->start();
    m_reader->start();
    return IOResult::success();
}

IOResult HidUnderlyingDevice::session(IOHandler* handler, const char* name, std::uint8_t* data, int length,
                                      int timeout)
{
    // A device that is not open refuses every transfer, as the system does
    // for a call on an invalid handle.
    if (!handler || !m_port || !m_port->isOpen())
        return IOResult(false, std::string("OS refuse to ") + name, 4, EBADF);
    IOResult r = handler->checkBusy(timeout);
    if (!r.ok())
        return r;
    int done = -1;
    r = handler->submit(transferPort(), data, length, &done);
    if (!r.ok())
        return r;
    r = handler->wait(transferPort(), timeout, &done);
    if (!r.ok())
        return r;
    // A report cut short is no answer: the bytes it lacks would be whatever
    // the buffer held before (the acknowledgement template, which holds the
    // previous answer).
    if (handler->kind() == IOHandler::ReadKind && done < length)
        return IOResult(false, handler->name() + " session fail", 5, EIO);
    return IOResult(true, handler->name() + " session success", 6, 0);
}

platform::HidPort* HidUnderlyingDevice::transferPort() const
{
    return m_collection ? m_collection.get() : m_port.get();
}

IOResult HidUnderlyingDevice::write(std::uint8_t* data, int length, int timeout)
{
    // Only a report that comes after this command can be its answer: a read
    // of an earlier command that is still in progress is called off, and
    // the reports that came before (a late answer to an earlier command) are
    // dropped. Nothing is dropped between the write and its read.
    if (m_writer && m_port && m_port->isOpen()) {
        if (m_reader)
            m_reader->cancel();
        transferPort()->discardInput();
    }
    return session(m_writer, "write", data, length, timeout);
}

IOResult HidUnderlyingDevice::read(std::uint8_t* data, int length, int timeout)
{
    return session(m_reader, "read", data, length, timeout);
}

std::string HidUnderlyingDevice::attribute(const std::string& key)
{
    auto it = m_attributes.find(key);
    return it == m_attributes.end() ? std::string() : it->second;
}

bool HidUnderlyingDevice::setLog(Log* log)
{
    m_log = log;
    return true;
}

} // namespace Qel::Model
