/*
 * Makes ports through a replaceable factory held in one mutex-guarded slot, with a choice by path
 * prefix when the slot is empty.
 */
#include "platform/hid/HidPort.h"

#include <mutex>

#include "platform/hid/HidrawPort.h"
#include "platform/hid/VirtualHidPort.h"

namespace platform {

HidPort::~HidPort() = default;

namespace {
std::mutex& factoryMutex()
{
    static std::mutex m;
    return m;
}
HidPortFactory& factorySlot()
{
    static HidPortFactory f;
    return f;
}
} // namespace

void setHidPortFactory(HidPortFactory factory)
{
    std::lock_guard<std::mutex> lock(factoryMutex());
    factorySlot() = std::move(factory);
}

std::unique_ptr<HidPort> createHidPort(const std::string& path)
{
    HidPortFactory f;
    {
        // Copied under the lock but called outside it, so a factory may itself call
        // setHidPortFactory without deadlock.
        std::lock_guard<std::mutex> lock(factoryMutex());
        f = factorySlot();
    }
    if (f)
        return f(path);
    if (path.rfind(VirtualHidPort::kPathPrefix, 0) == 0)
        return std::make_unique<VirtualHidPort>();
    return std::make_unique<HidrawPort>();
}

} // namespace platform
