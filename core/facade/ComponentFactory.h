#pragma once

#include <map>
#include <string>

#include "core/model/MalvekExport.h"

namespace Qel::Model {

class Component;

// The prototype components of a booted core, one per field name. Every
// prototype and every component made from one is a full copy: bytes,
// attributes, methods and sub-components.
class MALVEK_API ComponentFactory {
public:
    using Prototypes = std::map<std::string, Component*>;

    ComponentFactory();
    // Deep copies of the given prototypes (the caller keeps its own).
    explicit ComponentFactory(const Prototypes& prototypes);
    ComponentFactory(const ComponentFactory& other);
    ComponentFactory& operator=(const ComponentFactory& other);
    ~ComponentFactory();

    // Deletes every prototype, then holds deep copies of the given ones.
    void assign(const Prototypes& prototypes);
    // A new copy of the prototype, owned by the caller; QelCmdModuleException
    // "There is no such <name> component in current operation format in
    // Component Factory" when there is none.
    Component* create(const std::string& name) const;
    bool contains(const std::string& name) const;
    // A new copy of the prototype with the lowest name; QelCmdModuleException
    // "Component factory is empty" when there is none.
    Component* first() const;
    // Deletes every prototype.
    void clear();

    const Prototypes& prototypes() const { return m_prototypes; }

private:
    Prototypes m_prototypes;
};

} // namespace Qel::Model
