/*
 * Runs request and answer exchanges with one controller. The constructors obtain an open device by
 * search, by settings or by adoption, and setUp then builds the state machine and the named mutex
 * on it. submit takes a package through its write half, a pause and its read half, steering by the
 * state ids the machine returns. After close the pointers are null, which is how submit,
 * resetStatus and attribute recognise a closed session.
 */
#include "core/transport/DeviceSession.h"

#include <exception>
#include <vector>

#include "core/model/AttributeKeys.h"
#include "core/model/QelExceptions.h"
#include "core/transport/DeviceMatcher.h"
#include "core/transport/IOProxy.h"
#include "core/transport/IORedLeadAlgo.h"
#include "core/transport/IOStates.h"
#include "core/transport/QelMutex.h"
#include "core/transport/RQPackage.h"
#include "platform/Clock.h"

namespace Qel::Model {

namespace Keys = AttributeKeys::DeviceKeys;

DeviceSession::DeviceSession() : m_device(firstDevice())
{
    if (!m_device)
        throw QelDeviceException("create underlying device fail\n");
    setUp();
}

DeviceSession::DeviceSession(const std::map<std::string, std::string>& settings)
{
    std::vector<IQelUnderlyingDevice*> devices = findDevices(settings);
    if (devices.empty())
        throw QelDeviceException("no device match setting\n");
    if (devices.size() > 1) {
        // findDevices returns opened devices that now belong to this constructor, and the
        // destructor does not run after a throw, so they are released here.
        for (IQelUnderlyingDevice* d : devices)
            delete d;
        throw QelDeviceException("more than 1 device match setting\n");
    }
    m_device = devices.front();
    setUp();
}

DeviceSession::DeviceSession(AdoptTag, IQelUnderlyingDevice* device) : m_device(device)
{
    if (!m_device)
        throw QelDeviceException("create underlying device fail\n");
    setUp();
}

DeviceSession::~DeviceSession()
{
    close();
}

void DeviceSession::setUp()
{
    try {
        m_proxy = new IOProxy(m_device, new IORedLeadAlgo());
        try {
            // The name is the port id followed by the hub id, so port 0003 on hub 0001 gives
            // 00030001; sessions on the same pair share the name.
            m_mutex = new Qel::QelLightMutex(m_device->attribute(Keys::PortId) + m_device->attribute(Keys::HubId));
        } catch (const std::exception&) {
            throw QelDeviceException("create mutex fail\n");
        }
    } catch (...) {
        // The constructor does not finish: release what it took.
        close();
        throw;
    }
    m_ioInterval = 0;
}

int DeviceSession::submit(RQPackage* package)
{
    if (!package)
        throw QelDeviceException("empty package in submit\n");
    if (!m_proxy)
        throw QelDeviceException("device session closed\n");
    if (!package->select(RQPackage::WriteBuffer))
        throw QelDeviceException("cast to write package fail\n");

    int result;
    if (package->doWrite()) {
        result = m_proxy->write(package);
    } else {
        // Without a write the machine must still be put where a read may start, as if a write had
        // just succeeded.
        m_proxy->reset(ReadyR);
        result = ReadyR;
    }
    platform::sleepMs(m_ioInterval);

    if (!package->select(RQPackage::ReadBuffer))
        throw QelDeviceException("cast to read package fail\n");
    // The read runs only from ReadyR; a write that ended in another state skips it, and that state
    // is the one returned.
    if (result == ReadyR) {
        if (package->doRead()) {
            result = m_proxy->read(package);
        } else {
            m_proxy->reset(ReadyW);
            result = ReadyW;
        }
    }

    // A request that stopped in an I/O state (the device gave a result no
    // rule handles) or was refused by the rules would leave every later
    // request failing; start the next one from "Ready to write".
    switch (result) {
    case ReadyW:
    case ReadyR:
    case RFinishFailW:
    case RUnFinishW:
    case RUnFinishR:
        break;
    default:
        // Only the machine is reset; result keeps the state that stopped the exchange, for the
        // caller to see.
        m_proxy->reset(ReadyW);
        break;
    }
    return result;
}

bool DeviceSession::resetStatus()
{
    if (!m_proxy)
        return false;
    m_proxy->reset(0);
    return true;
}

std::string DeviceSession::attribute(const std::string& key)
{
    if (key.empty() || !m_device)
        return std::string();
    return m_device->attribute(key);
}

bool DeviceSession::setLog(Log* log)
{
    m_log = log;
    return m_device ? m_device->setLog(log) : false;
}

void DeviceSession::close()
{
    // The machine refers to the device; it goes first.
    delete m_proxy;
    m_proxy = nullptr;
    delete m_device;
    m_device = nullptr;
    delete m_mutex;
    m_mutex = nullptr;
}

} // namespace Qel::Model
