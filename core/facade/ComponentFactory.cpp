/*
 * Keeps an owning map of prototype components and makes new components by copying them. Prototypes
 * enter the map only through copyAll, which refuses null entries, so create and first can
 * dereference what they find without a check.
 */
#include "core/facade/ComponentFactory.h"

#include "core/model/Component.h"
#include "core/model/OwnedMap.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {

ComponentFactory::Prototypes copyAll(const ComponentFactory::Prototypes& prototypes)
{
    return ownedmap::makeEach<Component>(prototypes, [](const std::string& name, const Component* prototype) {
        if (prototype == nullptr)
            throw QelCmdModuleException("empty prototype " + name + " in Component Factory");
        return new Component(*prototype);
    });
}

} // namespace

ComponentFactory::ComponentFactory() = default;

ComponentFactory::ComponentFactory(const Prototypes& prototypes) : m_prototypes(copyAll(prototypes)) {}

ComponentFactory::ComponentFactory(const ComponentFactory& other) : m_prototypes(copyAll(other.m_prototypes)) {}

ComponentFactory& ComponentFactory::operator=(const ComponentFactory& other)
{
    // The guard only saves work: assign copies before it deletes, so assigning the map to itself
    // would also succeed.
    if (this != &other)
        assign(other.m_prototypes);
    return *this;
}

ComponentFactory::~ComponentFactory() { clear(); }

void ComponentFactory::assign(const Prototypes& prototypes)
{
    // Copied first, so a failing copy leaves the factory as it was.
    Prototypes fresh = copyAll(prototypes);
    // The old prototypes must be deleted before the swap, because fresh is a plain map of pointers
    // whose destructor frees no components.
    clear();
    m_prototypes.swap(fresh);
}

Component* ComponentFactory::create(const std::string& name) const
{
    auto it = m_prototypes.find(name);
    if (it == m_prototypes.end())
        throw QelCmdModuleException("There is no such " + name +
                                    " component in current operation format in Component Factory");
    return new Component(*it->second);
}

bool ComponentFactory::contains(const std::string& name) const { return m_prototypes.count(name) != 0; }

Component* ComponentFactory::first() const
{
    if (m_prototypes.empty())
        throw QelCmdModuleException("Component factory is empty");
    // std::map keeps its keys sorted, so begin() is the lowest name: with "Length" and "Address"
    // held, this copies "Address".
    return new Component(*m_prototypes.begin()->second);
}

void ComponentFactory::clear() { ownedmap::deleteAll(m_prototypes); }

} // namespace Qel::Model
