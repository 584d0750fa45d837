/*
 * Implements a tree of named byte buffers, in which a component owns its children through the raw
 * pointers in m_children and deletes them when it is destroyed. Copying rebuilds the subtree, so a
 * copy shares no child with its source. The static insertValue functions write inside the target's
 * present size, while copyValue may change that size. None of them touches the length attributes,
 * which the caller has to keep in step with the bytes.
 */
#include "core/model/Component.h"

#include <cstring>

#include "core/model/OwnedMap.h"
#include "core/model/QelExceptions.h"

namespace Qel::Model {

namespace {
constexpr char kBigEndian[] = "BigEndian";

// True when [index, index + length) lies inside a buffer of `size` bytes.
bool fits(std::size_t size, std::size_t index, std::size_t length) {
    // Subtracting instead of adding keeps the test free of wraparound. With size 8 and index 6,
    // length 2 passes because 2 <= 8 - 6 and length 3 fails; index 9 is refused before the
    // subtraction could wrap.
    return index <= size && length <= size - index;
}
} // namespace

Component::Component() = default;

Component::Component(const std::string& name, char value, bool /*bigEndian*/)
    : SemiReflectionObj(name), m_bytes{static_cast<unsigned char>(value)} {}

Component::Component(const std::string& name, short value, bool bigEndian) : SemiReflectionObj(name) {
    const auto v = static_cast<unsigned short>(value);
    const unsigned char hi = static_cast<unsigned char>(v >> 8);
    const unsigned char lo = static_cast<unsigned char>(v & 0xFF);
    m_bytes = bigEndian ? std::vector<unsigned char>{hi, lo} : std::vector<unsigned char>{lo, hi};
}

Component::Component(const std::string& name, int value, bool bigEndian) : SemiReflectionObj(name) {
    const auto v = static_cast<unsigned int>(value);
    m_bytes.resize(4);
    for (int i = 0; i < 4; ++i) {
        // Byte i counts from the least significant end. For 0x01020304, i = 0 yields 04, which
        // goes to slot 3 in big-endian order and to slot 0 otherwise.
        const auto byte = static_cast<unsigned char>((v >> (8 * i)) & 0xFF);
        m_bytes[bigEndian ? 3 - i : i] = byte;
    }
}

Component::Component(const std::string& name, const unsigned char* data, int length)
    : SemiReflectionObj(name) {
    if (data == nullptr) throw QelCmdModuleException("empty value pointer in Component ctor");
    m_bytes = createByteArray(data, length);
}

Component::Component(const Component& other)
    : SemiReflectionObj(other), m_bytes(other.m_bytes), m_children(copyChildren(other.m_children)) {}

// The base is built before the body runs, so a null prototype gets an empty name here and is then
// rejected by the check below.
Component::Component(const Component* prototype)
    : SemiReflectionObj(prototype != nullptr ? prototype->name() : std::string()) {
    if (prototype == nullptr) throw QelCmdModuleException("empty prototype in Component ctor");
    m_bytes = prototype->m_bytes;
    // The children go through the full copy constructor, so they keep their attributes and
    // methods; only the top component starts without them.
    m_children = copyChildren(prototype->m_children);
}

std::map<std::string, Component*> Component::copyChildren(const std::map<std::string, Component*>& children) {
    return ownedmap::makeEach<Component>(children,
                                         [](const std::string&, const Component* c) { return new Component(*c); });
}

Component& Component::operator=(const Component& other) {
    if (this == &other) return *this;
    // Copy the source's sub-components first, so a failure changes nothing.
    std::map<std::string, Component*> copies = copyChildren(other.m_children);
    // The copies are still raw pointers held by this function alone, so a throwing base assignment
    // has to delete them before the exception moves on.
    try {
        SemiReflectionObj::operator=(other);
    } catch (...) {
        ownedmap::deleteAll(copies);
        throw;
    }
    m_bytes = other.m_bytes;
    ownedmap::replaceEach(m_children, copies);
    return *this;
}

Component::~Component() { ownedmap::deleteAll(m_children); }

const std::vector<unsigned char>& Component::data() const { return m_bytes; }

unsigned char Component::data(unsigned index) const {
    if (index >= m_bytes.size()) throw QelCmdModuleException("out of range in component " + name());
    return m_bytes[index];
}

std::size_t Component::size() const { return m_bytes.size(); }

void Component::insertValue(const Component* source, Component* target, unsigned index, unsigned length) {
    if (source == nullptr || target == nullptr)
        throw QelCmdModuleException("empty component in insert value");
    if (!fits(target->m_bytes.size(), index, length))
        throw QelCmdModuleException("insert value(" + source->name() + ") out of target(" + target->name() +
                                    ") range");
    // Without this check a source shorter than length would be read past its end.
    if (source->m_bytes.size() < length)
        throw QelCmdModuleException("insert value(" + source->name() + ") holds " +
                                    std::to_string(source->m_bytes.size()) + " bytes, fewer than " +
                                    std::to_string(length) + " to insert into target(" + target->name() + ")");
    // Source and target may be the same component, in which case the ranges can overlap; memmove
    // allows that and memcpy does not.
    if (length > 0) std::memmove(target->m_bytes.data() + index, source->m_bytes.data(), length);
}

void Component::insertValue(unsigned value, Component* target, unsigned index, unsigned count) {
    if (target == nullptr) throw QelCmdModuleException("empty component in insert value");
    if (!fits(target->m_bytes.size(), index, count))
        throw QelCmdModuleException("insert unsinged int value out of target(" + target->name() + ") range");
    if (count > 4) throw QelCmdModuleException("inerst length is bigger than source data(SUInt)");
    unsigned char bytes[4] = {};
    if (target->attribute(kBigEndian) == "1") {
        // Counts 0 and 3 are refused in big-endian order only; the little-endian branch takes 0 to
        // 4.
        if (count != 1 && count != 2 && count != 4)
            throw QelCmdModuleException("insert length is not char/short/int");
        // The low count bytes of value are written and the higher ones dropped. With 0x12345678
        // and count 2, this branch gives 56 78 and the little-endian one 78 56.
        for (unsigned i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>((value >> (8 * (count - 1 - i))) & 0xFF);
    } else {
        for (unsigned i = 0; i < count; ++i) bytes[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
    for (unsigned i = 0; i < count; ++i) target->m_bytes[index + i] = bytes[i];
}

unsigned char* Component::valueInByte(const Component* component) {
    if (component == nullptr) throw QelCmdModuleException("empty component in value in byte");
    // An empty component still yields a non-null pointer that the caller has to free, though it
    // has no byte to read.
    auto* out = new unsigned char[component->m_bytes.size()];
    if (!component->m_bytes.empty()) std::memcpy(out, component->m_bytes.data(), component->m_bytes.size());
    return out;
}

void Component::copyValue(const Component* source, Component* target) {
    if (source == nullptr || target == nullptr) throw QelCmdModuleException("empty component in copy value");
    if (source == target) return;
    target->m_bytes = source->m_bytes;
}

std::vector<unsigned char> Component::createByteArray(const unsigned char* data, int length) {
    if (data == nullptr || length <= 0) return {};
    return std::vector<unsigned char>(data, data + length);
}

bool Component::hasSubComponent(const std::string& name) const {
    return m_children.find(name) != m_children.end();
}

void Component::addComponent(const std::string& name, Component* child) {
    // emplace would leave an existing entry alone and drop the new pointer without an owner, so a
    // taken name is refused first.
    if (m_children.find(name) != m_children.end())
        throw QelCmdModuleException("There is one existd component in " + this->name());
    if (child == nullptr) throw QelCmdModuleException("empty sub-component " + name + " in " + this->name());
    m_children.emplace(name, child);
}

Component* Component::subComponent(const std::string& name) const {
    auto it = m_children.find(name);
    return it == m_children.end() ? nullptr : it->second;
}

std::vector<std::string> Component::listSubComponent() const { return ownedmap::keysOf(m_children); }

} // namespace Qel::Model
