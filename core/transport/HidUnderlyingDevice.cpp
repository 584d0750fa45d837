#include "core/transport/HidUnderlyingDevice.h"

#include <cerrno>

#include "core/model/AttributeKeys.h"
#include "core/transport/IOAsych.h"
#include "core/transport/IOThread.h"
#include "platform/LegacyOs.h"
#include "platform/hid/HidPort.h"

namespace Qel::Model {

namespace Keys = AttributeKeys::DeviceKeys;
namespace Values = AttributeKeys::PlatformValues;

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
    r = handler->submit(m_port.get(), data, length, &done);
    if (!r.ok())
        return r;
    r = handler->wait(m_port.get(), timeout, &done);
    if (!r.ok())
        return r;
    return IOResult(true, handler->name() + " session success", 6, 0);
}

IOResult HidUnderlyingDevice::write(std::uint8_t* data, int length, int timeout)
{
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
