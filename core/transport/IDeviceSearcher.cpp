/*
 * Keeps one process-wide searcher factory behind a mutex; creating a searcher runs the installed
 * factory or, when none is set, builds a DeviceSearcher.
 */
#include "core/transport/IDeviceSearcher.h"

#include <mutex>

#include "core/transport/DeviceSearcher.h"

namespace Qel::Model {

IDeviceSearcher::~IDeviceSearcher() = default;

namespace {
std::mutex g_factoryMutex;
DeviceSearcherFactory& factorySlot()
{
    static DeviceSearcherFactory f;
    return f;
}
} // namespace

void setDeviceSearcherFactory(DeviceSearcherFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    factorySlot() = std::move(factory);
}

IDeviceSearcher* createDeviceSearcher()
{
    DeviceSearcherFactory f;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        // Copied so that the factory runs unlocked; one that installs another factory would
        // otherwise deadlock here.
        f = factorySlot();
    }
    return f ? f() : new DeviceSearcher();
}

} // namespace Qel::Model
