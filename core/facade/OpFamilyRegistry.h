#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Qel::Model {

class AbstractOpInstanceFactory;

// The chip families whose operations a core can build, by the "DeviceType"
// that selects them ("Kez", "Vyl"). OpInstanceFactory asks it for the family
// of the core it builds for. The families the library ships are registered
// when the registry is first used; tests add families of their own (see
// ScopedOpFamily). Safe to use from several threads.
class OpFamilyRegistry {
public:
    using Maker = std::function<std::unique_ptr<AbstractOpInstanceFactory>()>;

    static OpFamilyRegistry& instance();

    // Registers the maker of a family; an empty maker removes the family.
    // Returns the maker registered before (empty when there was none).
    Maker add(const std::string& deviceType, Maker maker);
    // A new family factory, or null when no family has that type.
    std::unique_ptr<AbstractOpInstanceFactory> make(const std::string& deviceType) const;
    bool contains(const std::string& deviceType) const;

    OpFamilyRegistry(const OpFamilyRegistry&) = delete;
    OpFamilyRegistry& operator=(const OpFamilyRegistry&) = delete;

private:
    OpFamilyRegistry();

    mutable std::mutex m_mutex;
    std::map<std::string, Maker> m_makers;
};

// Registers a family for the lifetime of the guard, then restores the one
// registered before under that type (or none).
class ScopedOpFamily {
public:
    ScopedOpFamily(std::string deviceType, OpFamilyRegistry::Maker maker);
    ~ScopedOpFamily();
    ScopedOpFamily(const ScopedOpFamily&) = delete;
    ScopedOpFamily& operator=(const ScopedOpFamily&) = delete;

private:
    std::string m_deviceType;
    OpFamilyRegistry::Maker m_previous;
};

} // namespace Qel::Model
