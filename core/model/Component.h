#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/model/MalvekExport.h"
#include "core/model/SemiReflectionObj.h"

namespace Qel::Model {

// A named byte field with text attributes, methods and owned sub-components.
// Commands and acknowledgements are trees of components; their layout comes
// from attributes ("StartAddr", "ComponentLength", "BigEndian", ...).
class MALVEK_API Component : public SemiReflectionObj {
public:
    // One byte; the byte-order flag has no effect.
    Component(const std::string& name, char value, bool bigEndian);
    // Two bytes, high byte first when bigEndian.
    Component(const std::string& name, short value, bool bigEndian);
    // Four bytes, most significant first when bigEndian.
    Component(const std::string& name, int value, bool bigEndian);
    // A copy of `length` bytes from `data` (none when length <= 0). The caller
    // guarantees that `data` holds `length` bytes; null data throws.
    Component(const std::string& name, const unsigned char* data, int length);
    // Deep copy: attributes, methods re-made by name, bytes, sub-components.
    Component(const Component& other);
    // The prototype's name, bytes and deep copies of its sub-components, but
    // none of the prototype's own attributes or methods.
    explicit Component(const Component* prototype);
    // Keeps the own name; copies the bytes, deep-copies each source
    // sub-component over the one of the same name (others stay), then assigns
    // attributes and methods as SemiReflectionObj does.
    Component& operator=(const Component& other);
    ~Component() override;

    const std::vector<unsigned char>& data() const;
    // The byte at index; throws "out of range in component <name>" past the end.
    unsigned char data(unsigned index) const;
    std::size_t size() const;

    // Copies the source's first `length` bytes over target[index, index+length).
    static void insertValue(const Component* source, Component* target, unsigned index, unsigned length);
    // Writes `count` bytes of value at target[index]; the target's "BigEndian"
    // attribute ("1" = most significant first) picks the byte order.
    static void insertValue(unsigned value, Component* target, unsigned index, unsigned count);
    // A new[]-allocated copy of the bytes; the caller frees it with delete[].
    static unsigned char* valueInByte(const Component* component);
    // The target's bytes become a copy of the source's.
    static void copyValue(const Component* source, Component* target);

    bool hasSubComponent(const std::string& name) const;
    // Takes ownership; a taken name throws and the child is not taken.
    void addComponent(const std::string& name, Component* child);
    Component* subComponent(const std::string& name) const;
    // Sub-component names in byte-wise name order.
    std::vector<std::string> listSubComponent() const;

private:
    Component();
    static std::vector<unsigned char> createByteArray(const unsigned char* data, int length);
    static std::map<std::string, Component*> copyChildren(const std::map<std::string, Component*>& children);

    std::vector<unsigned char> m_bytes;
    std::map<std::string, Component*> m_children;
};

} // namespace Qel::Model
