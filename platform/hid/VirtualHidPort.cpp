/*
 * Forwards HID port calls to the virtual controller that open() looked up in the registry. Each
 * transfer takes its own shared_ptr copy under the mutex and runs with the lock released. With no
 * controller held, transfers fail with EBADF and discardInput() does nothing.
 */
#include "platform/hid/VirtualHidPort.h"

#include <cerrno>

#include "platform/hid/VirtualController.h"
#include "platform/hid/VirtualHidRegistry.h"

namespace platform {

VirtualHidPort::~VirtualHidPort() = default;

int VirtualHidPort::open(const std::string& path)
{
    auto controller = VirtualHidRegistry::instance().find(path);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the controller held before, so a failed lookup also leaves the port closed.
    m_controller = std::move(controller);
    return m_controller ? 0 : ENODEV;
}

void VirtualHidPort::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops only the port's reference; a transfer already under way keeps its own and is not
    // woken.
    m_controller.reset();
}

bool VirtualHidPort::isOpen() const
{
    return controller() != nullptr;
}

std::shared_ptr<VirtualController> VirtualHidPort::controller() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controller;
}

PortResult VirtualHidPort::write(const std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    // The local copy keeps the controller alive while a write blocks, without making close() wait.
    auto c = controller();
    return c ? c->write(data, length, timeoutMs, wake) : PortResult::failed(EBADF);
}

PortResult VirtualHidPort::read(std::uint8_t* data, int length, int timeoutMs, const WakeUp* wake)
{
    auto c = controller();
    return c ? c->read(data, length, timeoutMs, wake) : PortResult::failed(EBADF);
}

PortResult VirtualHidPort::setFeature(const std::uint8_t* data, int length, const WakeUp* wake)
{
    auto c = controller();
    return c ? c->setFeature(data, length, wake) : PortResult::failed(EBADF);
}

PortResult VirtualHidPort::getFeature(std::uint8_t* data, int length, const WakeUp* wake)
{
    auto c = controller();
    return c ? c->getFeature(data, length, wake) : PortResult::failed(EBADF);
}

void VirtualHidPort::discardInput()
{
    if (auto c = controller())
        c->discardInput();
}

} // namespace platform
