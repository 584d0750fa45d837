/*
 * Maps a device type to a maker of operation factories behind one process-wide, mutex-guarded
 * registry. add both registers and removes, returning the displaced maker, and ScopedOpFamily uses
 * that to put things back.
 */
#include "core/facade/OpFamilyRegistry.h"

#include "core/facade/OpInstanceFactory.h"
#include "core/facade/kez/OrvikOpInstanceFactory.h"
#include "core/facade/vyl/SelmOpInstanceFactory.h"

namespace Qel::Model {

OpFamilyRegistry& OpFamilyRegistry::instance()
{
    static OpFamilyRegistry registry;
    return registry;
}

// The chip families the library ships, each under its DeviceType.
OpFamilyRegistry::OpFamilyRegistry()
{
    m_makers["Kez"] = [] { return std::make_unique<OrvikOpInstanceFactory>(); };
    m_makers["Vyl"] = [] { return std::make_unique<SelmOpInstanceFactory>(); };
}

OpFamilyRegistry::Maker OpFamilyRegistry::add(const std::string& deviceType, Maker maker)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Maker previous;
    auto it = m_makers.find(deviceType);
    if (it != m_makers.end()) {
        previous = std::move(it->second);
        m_makers.erase(it);
    }
    // An empty maker is not stored, so after the erase above the family is simply gone.
    if (maker)
        m_makers.emplace(deviceType, std::move(maker));
    return previous;
}

std::unique_ptr<AbstractOpInstanceFactory> OpFamilyRegistry::make(const std::string& deviceType) const
{
    Maker maker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_makers.find(deviceType);
        if (it == m_makers.end())
            return nullptr;
        // Copied under the lock but called after it is released, so a maker may use the registry
        // itself without deadlocking on the non-recursive mutex.
        maker = it->second;
    }
    return maker();
}

bool OpFamilyRegistry::contains(const std::string& deviceType) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_makers.count(deviceType) != 0;
}

ScopedOpFamily::ScopedOpFamily(std::string deviceType, OpFamilyRegistry::Maker maker)
    : m_deviceType(std::move(deviceType)),
      m_previous(OpFamilyRegistry::instance().add(m_deviceType, std::move(maker)))
{
}

// An empty previous maker removes the family again. Nested guards for one type must end in reverse
// order of creation, or an outdated maker is restored.
ScopedOpFamily::~ScopedOpFamily() { OpFamilyRegistry::instance().add(m_deviceType, std::move(m_previous)); }

} // namespace Qel::Model
